/*
 * Checks what assistive technology reads from and changes in the buffer editor of a full window
 * set up by WindowTest, through Qt's QAccessible text and editable-text interfaces. The
 * BufferReader helpers ask QAccessible for the interface of the editor or its frame on every call
 * and return its text, caret, selection or name, so each check takes the path a screen reader
 * takes. Tests that count notifications create an A11yListener before acting. They clear
 * A11yListener::heard() between steps, so A11yListener::of returns only the events of the step
 * under test.
 */
#include "windowtest.h"

#include "a11ylistener.h"
#include "widgets/bufferaccessible.h"
#include "widgets/bufferedit.h"
#include "widgets/captionframe.h"
#include "widgets/graphcanvas.h"

#include <QCheckBox>
#include <QLineEdit>
#include <functional>

namespace {

// Holds no state of its own; every helper reaches the widgets through the window owned by
// WindowTest.
class BufferReader : public WindowTest {
protected:
    BufferEdit *buffer() const { return window->Buffer; }
    // Each helper asks QAccessible again on every call, so no interface pointer is kept between
    // steps of a test.
    QAccessibleInterface *iface() const { return QAccessible::queryAccessibleInterface(window->Buffer); }
    QAccessibleTextInterface *text() const { return iface()->textInterface(); }
    QAccessibleEditableTextInterface *editable() const { return iface()->editableTextInterface(); }
    // Reads from 0 to characterCount, which gives the whole text as the interface reports it;
    // tests cut their expected ranges out of it with mid.
    QString all() const { return text()->text(0, text()->characterCount()); }
    // The name of the frame BufferF, not of the editor: the byte count is read from the frame's
    // caption.
    QString caption() const { return QAccessible::queryAccessibleInterface(window->BufferF)->text(QAccessible::Name); }
};

} // namespace

TEST_F(BufferReader, ReadsTextCaretAndSelectionAfterTyping)
{
    // Later calls dereference both interfaces without checking, so the test stops here if either
    // is missing.
    ASSERT_NE(text(), nullptr);
    ASSERT_NE(editable(), nullptr);
    buffer()->setFocus();
    type(buffer(), "0A1B2C");
    EXPECT_EQ(all(), "0A1B2C");
    EXPECT_EQ(text()->characterCount(), 6);
    EXPECT_EQ(text()->cursorPosition(), 6);
    EXPECT_EQ(text()->selectionCount(), 0);

    // Two Shift+Left presses from the end at 6 leave the anchor at 6 and move the caret to 4,
    // giving the single selection 4..6.
    QTest::keyClick(buffer(), Qt::Key_Left, Qt::ShiftModifier);
    QTest::keyClick(buffer(), Qt::Key_Left, Qt::ShiftModifier);
    int start = -1, end = -1;
    EXPECT_EQ(text()->selectionCount(), 1);
    text()->selection(0, &start, &end);
    EXPECT_EQ(std::pair(start, end), std::pair(4, 6));
    EXPECT_EQ(text()->cursorPosition(), 4);

    // The focused flag holds because of setFocus above; the flags are read again after
    // setReadOnly, where readOnly turns on and editable turns off together.
    const QAccessible::State state = iface()->state();
    EXPECT_TRUE(state.editable && state.multiLine && state.focusable && state.focused && state.selectableText);
    EXPECT_FALSE(state.readOnly);
    buffer()->setReadOnly(true);
    EXPECT_TRUE(iface()->state().readOnly);
    EXPECT_FALSE(iface()->state().editable);
}

// A reader moves by the lines it sees: the wrapped visual line, with the line
// break owned by the last line of its paragraph.
TEST_F(BufferReader, LinesAreTheVisualLines)
{
    const int perLine = int(buffer()->charactersPerLine());
    ASSERT_GT(perLine, 4);
    QString longParagraph;
    // Builds 2 * perLine + 3 hex digits, which wrap into two full lines and a third of three
    // digits. With perLine 10 the lines are 0..10 and 10..20, then 20..24, where unit 23 is the
    // line feed added below, and "FF" fills 24..26, so count is 26.
    for (int i = 0; i < 2 * perLine + 3; ++i)
        longParagraph += QChar(u"0123456789ABCDEF"[i % 16]);
    window->setBufferText(longParagraph + "\nFF");
    const int count = text()->characterCount();
    int start = -1, end = -1;

    struct Case {
        const char *name;
        int offset;
        int start, end;
    };
    // Each row gives an offset and the visual line expected around it. An offset on a wrap point
    // belongs to the line it starts, the line feed ends the third line so that line reaches 2 *
    // perLine + 4, and the end offset, count, still reads as the last line.
    const Case cases[] = {
        {"first line", 0, 0, perLine},
        {"last unit of the first line", perLine - 1, 0, perLine},
        {"at a wrap point: the next line", perLine, perLine, 2 * perLine},
        {"the paragraph's end, with its break", 2 * perLine + 1, 2 * perLine, 2 * perLine + 4},
        {"the last line", count - 1, count - 2, count},
        {"the very end", count, count - 2, count},
    };
    for (const Case &c : cases) {
        SCOPED_TRACE(c.name);
        const QString line = text()->textAtOffset(c.offset, QAccessible::LineBoundary, &start, &end);
        EXPECT_EQ(std::pair(start, end), std::pair(c.start, c.end));
        EXPECT_EQ(line, all().mid(c.start, c.end - c.start));
    }
    // Before and after step by whole visual lines; there is no line before offset 0 and none after
    // the last line, so both of those give empty text.
    EXPECT_EQ(text()->textAfterOffset(0, QAccessible::LineBoundary, &start, &end), all().mid(perLine, perLine));
    EXPECT_EQ(text()->textBeforeOffset(perLine, QAccessible::LineBoundary, &start, &end), all().left(perLine));
    EXPECT_EQ(text()->textBeforeOffset(0, QAccessible::LineBoundary, &start, &end), QString());
    EXPECT_EQ(text()->textAfterOffset(count - 1, QAccessible::LineBoundary, &start, &end), QString());
    // A paragraph includes its line feed, however many visual lines it wraps into.
    EXPECT_EQ(text()->textAtOffset(5, QAccessible::ParagraphBoundary, &start, &end), longParagraph + "\n");
    EXPECT_EQ(text()->textAtOffset(5, QAccessible::CharBoundary, &start, &end), all().mid(5, 1));
    EXPECT_EQ(std::pair(start, end), std::pair(5, 6));
    // The hex text is one word; a reader gets the part around the line.
    const QString word = text()->textAtOffset(perLine + 2, QAccessible::WordBoundary, &start, &end);
    // The word may reach past its visual line, but it must stay within about three lines and still
    // contain the offset asked for.
    EXPECT_LE(word.size(), 3 * perLine + 1);
    EXPECT_TRUE(start <= perLine + 2 && perLine + 2 < end);
    EXPECT_EQ(word, all().mid(start, end - start));
}

TEST_F(BufferReader, CharacterRectanglesAndPointsAgree)
{
    // Offsets 0..3 are "0A1B", 4 is the line feed, and 5 and 6 are "2C" on the next line.
    window->setBufferText("0A1B\n2C");
    for (int offset : {0, 3, 4, 5, 6}) {
        SCOPED_TRACE(offset);
        const QRect cell = text()->characterRect(offset);
        ASSERT_FALSE(cell.isEmpty());
        // Hit testing the centre of each cell must give back its offset. The line feed is the one
        // exception: it has a rectangle but no glyph to hit.
        EXPECT_EQ(text()->offsetAtPoint(cell.center()), offset == 4 ? -1 : offset) << "the line break has no glyph";
    }
    EXPECT_GT(text()->characterRect(5).top(), text()->characterRect(0).top());
    // One cell per character: steps differ by rounding only.
    EXPECT_LE(std::abs((text()->characterRect(1).left() - text()->characterRect(0).left())
                       - (text()->characterRect(2).left() - text()->characterRect(1).left())),
              1);
    // The viewport origin is mapped to the screen because characterRect and offsetAtPoint work in
    // screen coordinates; 5 pixels up and left of it lies outside the box.
    const QPoint topLeft = buffer()->viewport()->mapToGlobal(QPoint(0, 0));
    EXPECT_EQ(text()->offsetAtPoint(topLeft - QPoint(5, 5)), -1) << "outside the box";
    // Offset 3 is the last character on its line, so a point three cells further right is past the
    // end of that line.
    EXPECT_EQ(text()->offsetAtPoint(text()->characterRect(3).center() + QPoint(3 * text()->characterRect(3).width(), 0)),
              -1)
        << "past the end of the line";
}

// Edits from assistive technology take the typing path: undo, the byte count
// and "Buffer2Graph" follow.
TEST_F(BufferReader, EditsGoThroughTheTypingPath)
{
    window->AutoHoleBuffer->setChecked(true);
    // Two hex digits make one byte, and the byte FF sets all eight rows of column 0 of the grid.
    editable()->insertText(0, "FF");
    EXPECT_EQ(window->bufferText(), "FF");
    EXPECT_EQ(window->BufferF->caption(), "Buffer: ( 1 Bytes)");
    EXPECT_EQ(caption(), "Buffer: ( 1 Bytes)");
    for (int y = 0; y < 8; ++y)
        EXPECT_TRUE(window->pixelGrid().at(0, y)) << y;

    // Replacing both digits gives the two bytes 01 and 02: column 0 has only row 0 set, and column
    // 1 has row 1 set.
    editable()->replaceText(0, 2, "0102");
    EXPECT_EQ(window->bufferText(), "0102");
    EXPECT_EQ(caption(), "Buffer: ( 2 Bytes)");
    EXPECT_TRUE(window->pixelGrid().at(0, 0));
    EXPECT_FALSE(window->pixelGrid().at(0, 1));
    EXPECT_TRUE(window->pixelGrid().at(1, 1));

    editable()->deleteText(0, 2);
    EXPECT_EQ(window->bufferText(), "02");
    // Each accessibility edit is its own undo step: two undos step back through the delete and the
    // replace to the first insert, and the caption follows the text back.
    buffer()->undo();
    EXPECT_EQ(window->bufferText(), "0102");
    buffer()->undo();
    EXPECT_EQ(window->bufferText(), "FF");
    EXPECT_EQ(caption(), "Buffer: ( 1 Bytes)");
}

TEST_F(BufferReader, RequestsOutsideTheTextGetNothingAndChangeNothing)
{
    window->setBufferText("0A1B");
    buffer()->setCursorPosition(2);
    // Starting the bounds at 7 shows that every refused request still writes -1 to both of them.
    int start = 7, end = 7;
    // A negative start, a start after the end, an end past 4, and a range with no width all give
    // empty text.
    EXPECT_EQ(text()->text(-1, 2), QString());
    EXPECT_EQ(text()->text(3, 1), QString());
    EXPECT_EQ(text()->text(0, 5), QString());
    EXPECT_EQ(text()->text(4, 4), QString());
    // 4 is the end and still a valid offset, so 5 is the first offset past it; 1 << 30 checks a
    // far value.
    for (int offset : {-2, -1, 5, 1 << 30}) {
        SCOPED_TRACE(offset);
        for (auto boundary : {QAccessible::CharBoundary, QAccessible::WordBoundary, QAccessible::LineBoundary,
                              QAccessible::ParagraphBoundary, QAccessible::NoBoundary}) {
            EXPECT_EQ(text()->textAtOffset(offset, boundary, &start, &end), QString());
            EXPECT_EQ(text()->textBeforeOffset(offset, boundary, &start, &end), QString());
            EXPECT_EQ(text()->textAfterOffset(offset, boundary, &start, &end), QString());
            EXPECT_EQ(std::pair(start, end), std::pair(-1, -1));
        }
        EXPECT_TRUE(text()->characterRect(offset).isNull());
    }
    // The end is a valid position but holds no character, so it has no rectangle.
    EXPECT_TRUE(text()->characterRect(4).isNull()) << "no character at the end";

    // Caret moves out of range, a selection index other than 0, and reversed or overlong ranges
    // must not move the caret, select, edit or leave an undo step, as the checks after them show.
    text()->setCursorPosition(-3);
    text()->setCursorPosition(5);
    text()->setSelection(0, -1, 2);
    text()->setSelection(0, 1, 9);
    text()->setSelection(1, 0, 2);
    text()->scrollToSubstring(-4, 99);
    editable()->insertText(-1, "FF");
    editable()->insertText(5, "FF");
    editable()->deleteText(2, 9);
    editable()->deleteText(-1, 2);
    editable()->replaceText(3, 1, "FF");
    EXPECT_EQ(window->bufferText(), "0A1B");
    EXPECT_EQ(buffer()->cursorPosition(), 2);
    EXPECT_FALSE(buffer()->hasSelection());
    EXPECT_FALSE(buffer()->isUndoAvailable());

    // Read-only refuses edits from the accessibility interface and from the keyboard alike, yet
    // setSelection still selects.
    buffer()->setReadOnly(true);
    editable()->replaceText(0, 2, "FF");
    editable()->insertText(0, "FF");
    editable()->deleteText(0, 4);
    type(buffer(), "77");
    EXPECT_EQ(window->bufferText(), "0A1B") << "a read-only box refuses every change";
    text()->setSelection(0, 1, 3);
    EXPECT_EQ(buffer()->selectedText(), "A1") << "but still selects";
}

TEST_F(BufferReader, FramesAreReadByTheCaptionShown)
{
    auto name = [](QWidget *w) { return QAccessible::queryAccessibleInterface(w)->text(QAccessible::Name); };
    // Created before typing so that it records the name changes of the keystrokes.
    A11yListener listener;
    // Eight hex digits make four bytes.
    type(buffer(), "0A1B2C3D");
    EXPECT_EQ(name(window->BufferF), "Buffer: ( 4 Bytes)");
    const auto bufferNames = A11yListener::of(QAccessible::NameChanged, window->BufferF);
    EXPECT_EQ(bufferNames.size(), 8u) << "one per keystroke";

    // Hovering the cell at 5, 3 puts its coordinates in the graph frame's caption; the frame's
    // accessible name follows, with a NameChanged event.
    const QRect cell = window->Graf->cellRect(5, 3);
    QTest::mouseMove(window->Graf, cell.center());
    EXPECT_EQ(name(window->GraphF), "Graph: (5 X 3 )");
    EXPECT_FALSE(A11yListener::of(QAccessible::NameChanged, window->GraphF).empty());

    // Still only the caption line is repainted.
    EXPECT_EQ(window->GraphF->caption(), "Graph: (5 X 3 )");
    // The coordinates are shown only in the caption; the title keeps its fixed text.
    EXPECT_EQ(window->GraphF->title(), "Graph:");
}

TEST_F(BufferReader, GraphSaysItsSizeInCells)
{
    QAccessibleInterface *graph = QAccessible::queryAccessibleInterface(window->Graf);
    EXPECT_EQ(graph->text(QAccessible::Name), "Graph");
    // The description counts cells, 32 by 16 here, not pixels.
    EXPECT_EQ(graph->text(QAccessible::Description), "32 x 16 cells");
    A11yListener listener;
    // Editing the GSize fields resizes the graph; the description then reads 40 by 8, and a
    // DescriptionChanged event is sent.
    window->GSize[0]->setText("40");
    window->GSize[1]->setText("8");
    EXPECT_EQ(graph->text(QAccessible::Description), "40 x 8 cells");
    EXPECT_FALSE(A11yListener::of(QAccessible::DescriptionChanged, window->Graf).empty());
}

// A listener hears exactly the changed range, and caret and selection moves.
TEST_F(BufferReader, ListenerHearsOnlyWhatChanged)
{
    // With a 4096-unit text, any notification that copied the whole text would stand far apart
    // from the one unit typed.
    window->setBufferText(QString(4096, u'A'));
    buffer()->setFocus();
    buffer()->setCursorPosition(10);
    A11yListener listener;

    type(buffer(), "F");
    auto inserted = A11yListener::of(QAccessible::TextInserted, buffer());
    ASSERT_EQ(inserted.size(), 1u);
    EXPECT_EQ(inserted[0].position, 10);
    EXPECT_EQ(inserted[0].inserted, "F");
    auto caret = A11yListener::of(QAccessible::TextCaretMoved, buffer());
    ASSERT_FALSE(caret.empty());
    // One keystroke may send more than one caret event; the last must sit after the typed unit.
    EXPECT_EQ(caret.back().position, 11);

    QTest::keyClick(buffer(), Qt::Key_Backspace);
    auto removed = A11yListener::of(QAccessible::TextRemoved, buffer());
    ASSERT_EQ(removed.size(), 1u);
    EXPECT_EQ(removed[0].position, 10);
    EXPECT_EQ(removed[0].removed, "F");

    // Each Shift+Right sends its own selection change; the second covers 10..12, two "A" units.
    QTest::keyClick(buffer(), Qt::Key_Right, Qt::ShiftModifier);
    QTest::keyClick(buffer(), Qt::Key_Right, Qt::ShiftModifier);
    auto selected = A11yListener::of(QAccessible::TextSelectionChanged, buffer());
    ASSERT_EQ(selected.size(), 2u);
    EXPECT_EQ(std::pair(selected[1].selectionStart, selected[1].selectionEnd), std::pair(10, 12));

    // Typing over the two selected units is one TextUpdated event that holds both the removed and
    // the inserted text, not a removal followed by an insertion.
    type(buffer(), "7");
    auto updated = A11yListener::of(QAccessible::TextUpdated, buffer());
    ASSERT_EQ(updated.size(), 1u);
    EXPECT_EQ(updated[0].position, 10);
    EXPECT_EQ(updated[0].removed, "AA");
    EXPECT_EQ(updated[0].inserted, "7");

    EXPECT_EQ(A11yListener::of(QAccessible::TextSelectionChanged, buffer()).back().selectionEnd, 0)
        << "typing over the selection ended it";

    // Keys that move nothing tell nothing.
    A11yListener::heard().clear();
    // Moving to 0 is one caret event; Left at 0 moves nothing and adds no event.
    buffer()->setCursorPosition(0);
    QTest::keyClick(buffer(), Qt::Key_Left);
    EXPECT_EQ(A11yListener::of(QAccessible::TextCaretMoved, buffer()).size(), 1u);
    EXPECT_TRUE(A11yListener::of(QAccessible::TextSelectionChanged, buffer()).empty());

    // A new text is one change of the whole.
    A11yListener::heard().clear();
    window->setBufferText("0102");
    updated = A11yListener::of(QAccessible::TextUpdated, buffer());
    ASSERT_EQ(updated.size(), 1u);
    EXPECT_EQ(updated[0].position, 0);
    // 4096 "A" units, less the two typed over, plus the one "7", leave 4095 units, and all of them
    // are reported removed.
    EXPECT_EQ(updated[0].removed.size(), 4096 - 1);
    EXPECT_EQ(updated[0].inserted, "0102");
}

// A change is told exactly up to AnnouncedTextLimit units of each of its
// texts; a longer text is told by its first units, at the change's position,
// so that replacing a large buffer does not copy it whole for a listener.
TEST_F(BufferReader, LargeChangesAreToldByTheirStartSmallOnesWhole)
{
    // AnnouncedTextLimit is taken as an int so that it compares directly with offsets and QString
    // sizes.
    constexpr int limit = int(AnnouncedTextLimit);
    // Builds count hex digits in a pattern set by step, so big and whole differ from each other
    // and are not one repeated unit.
    auto digits = [](int count, int step) {
        QString text(count, Qt::Uninitialized);
        for (int i = 0; i < count; ++i)
            text[i] = QChar(u"0123456789ABCDEF"[(i * step + i / 16) % 16]);
        return text;
    };
    const QString small = QStringLiteral("0A1B");
    // big is 100 units over the limit; whole is exactly the limit.
    const QString big = digits(limit + 100, 3);
    const QString whole = digits(limit, 5);
    // A pair of surrogates across the limit is left out rather than split.
    const QString pairAcross = QString(limit - 1, u'7') + QStringLiteral("\U0001F600") + QStringLiteral("FF");

    struct Case {
        const char *name;
        QString before;
        std::function<void()> change;
        QAccessible::Event type;
        int position;
        QString removed, inserted;
    };
    // The small edit far into big is told whole at position limit + 50. The limit bounds the
    // length of each text, not where the change falls.
    const Case cases[] = {
        {"a large text replaces a small one", small, [&] { window->setBufferText(big); }, QAccessible::TextUpdated,
         0, small, big.left(limit)},
        {"a small text replaces a large one", big, [&] { window->setBufferText(small); }, QAccessible::TextUpdated,
         0, big.left(limit), small},
        {"a text of the limit is told whole", small, [&] { window->setBufferText(whole); }, QAccessible::TextUpdated,
         0, small, whole},
        {"a surrogate pair across the limit", small, [&] { window->setBufferText(pairAcross); },
         QAccessible::TextUpdated, 0, small, pairAcross.left(limit - 1)},
        {"a large insertion in the middle", small, [&] { editable()->insertText(2, big); }, QAccessible::TextInserted,
         2, {}, big.left(limit)},
        {"a large removal in the middle", small.left(2) + big + small.mid(2),
         [&] { editable()->deleteText(2, 2 + int(big.size())); }, QAccessible::TextRemoved, 2, big.left(limit), {}},
        {"the undo of a large insertion", small, [&] {
             editable()->insertText(1, big);
             // The insertion's own events are cleared, so only those of the undo are counted.
             A11yListener::heard().clear();
             buffer()->undo();
         }, QAccessible::TextRemoved, 1, big.left(limit), {}},
        {"a small edit far into a large text", big, [&] { editable()->replaceText(limit + 50, limit + 52, "ZZ"); },
         QAccessible::TextUpdated, limit + 50, big.mid(limit + 50, 2), QStringLiteral("ZZ")},
    };
    A11yListener listener;
    for (const Case &c : cases) {
        SCOPED_TRACE(c.name);
        window->setBufferText(c.before);
        A11yListener::heard().clear();
        c.change();
        // Each change must send exactly one event, of its expected type, and none of the other two
        // text-change types.
        for (auto type : {QAccessible::TextInserted, QAccessible::TextRemoved, QAccessible::TextUpdated}) {
            const auto heard = A11yListener::of(type, buffer());
            ASSERT_EQ(heard.size(), type == c.type ? 1u : 0u) << type;
            if (type != c.type)
                continue;
            EXPECT_EQ(heard[0].position, c.position);
            EXPECT_EQ(heard[0].removed, c.removed);
            EXPECT_EQ(heard[0].inserted, c.inserted);
        }
    }
}
