/*
 * Tests BufferEdit on its own, in a host widget with a QLineEdit after it so focus has somewhere
 * to go. Each test drives the editor with QTest keys and mouse clicks, input method events, the
 * clipboard or the context menu. It then checks the text, selection and cursor, and the number of
 * textChanged signals counted by the fixture's QSignalSpy. Screen points come from a row and
 * column, using the origin and line height of the cursor rectangle at position 0 and the width of
 * '0' in the system fixed font. expectedCells works out the cell of every position one character
 * at a time, and expectLayout compares the editor's drawn cursor against it, including after
 * random edits.
 */
#include "widgets/bufferedit.h"

#include <QApplication>
#include <QClipboard>
#include <QElapsedTimer>
#include <QFontDatabase>
#include <QFontMetricsF>
#include <QImage>
#include <QInputMethodEvent>
#include <QLineEdit>
#include <QMenu>
#include <QPaintEvent>
#include <QScrollBar>
#include <QSignalSpy>
#include <QTest>
#include <QVBoxLayout>
#include <cmath>
#include <functional>
#include <gtest/gtest.h>
#include <limits>
#include <memory>
#include <random>
#include <string>
#include <vector>

namespace {

QString u16(const char16_t *text)
{
    return QString::fromUtf16(text);
}

const QString kGrin = u16(u"\U0001F600"); // one character, two UTF-16 units

// Distinct characters, so a position can be told from the character there.
QString distinct(qsizetype n)
{
    QString text;
    // The letters repeat every 26 units, so position 27 holds 'B' just as position 1 does.
    for (qsizetype i = 0; i < n; ++i)
        text += QChar(char16_t(u'A' + i % 26));
    return text;
}

const QChar kHigh(0xD83D); // the halves of kGrin, each alone
const QChar kLow(0xDE00);

// True only when p lies between a high half and the low half after it, so 0 and the end never
// split a pair; in "A" followed by kGrin and "B", p = 2 does.
bool splitsPair(const QString &t, qsizetype p)
{
    return p > 0 && p < t.size() && t[p - 1].isHighSurrogate() && t[p].isLowSurrogate();
}

// Column and row of every position, worked out character by character.
std::vector<QPoint> expectedCells(const QString &t, qsizetype perLine)
{
    // One cell per position, the end included, hence size + 1. Positions inside a pair are skipped
    // below and keep a default cell, which expectLayout never reads.
    std::vector<QPoint> cells(std::size_t(t.size() + 1));
    int row = 0, column = 0;
    for (qsizetype i = 0;;) {
        // A wrap waits until a character needs the next cell: the line must be full and more text
        // that is not a line feed must follow. With perLine 4, "ABCD" puts its end at column 4 of
        // row 0 and "ABCDE" puts E at row 1, column 0; a line feed after a full line starts just
        // one new row.
        if (column == perLine && i < t.size() && t[i] != u'\n') {
            ++row;
            column = 0;
        }
        cells[std::size_t(i)] = QPoint(column, row);
        if (i == t.size())
            break;
        if (t[i] == u'\n') {
            ++row;
            column = 0;
            ++i;
            continue;
        }
        // A pair takes two units but only one column.
        i += splitsPair(t, i + 1) ? 2 : 1;
        ++column;
    }
    return cells;
}

// A key and its modifiers; press clicks a list of them in order.
struct Key {
    Qt::Key key;
    Qt::KeyboardModifiers modifiers = Qt::NoModifier;
};

class BufferEditTest : public ::testing::Test {
protected:
    // The host must be shown, exposed and active so that key clicks reach the focused editor.
    void SetUp() override
    {
        host = std::make_unique<QWidget>();
        auto *layout = new QVBoxLayout(host.get());
        edit = new BufferEdit(host.get());
        other = new QLineEdit(host.get());
        layout->addWidget(edit);
        layout->addWidget(other);
        host->resize(320, 220);
        host->show();
        ASSERT_TRUE(QTest::qWaitForWindowExposed(host.get()));
        host->activateWindow();
        ASSERT_TRUE(QTest::qWaitForWindowActive(host.get()));
        edit->setFocus();
        // Measured while the editor is still empty, so the cursor rectangle sits in the first cell
        // of the first line.
        origin = edit->cursorRect().topLeft();
        lineHeight = edit->cursorRect().height();
        QFont fixed = QFontDatabase::systemFont(QFontDatabase::FixedFont);
        fixed.setPointSizeF(edit->font().pointSizeF());
        // cellWidth is the advance of '0' in the system fixed font at the editor's point size,
        // measured on the viewport.
        cellWidth = QFontMetricsF(fixed, edit->viewport()).horizontalAdvance(QLatin1Char('0'));
        // The spy is made last, so nothing done during setup is counted.
        changes = std::make_unique<QSignalSpy>(edit, &BufferEdit::textChanged);
    }

    // Middle of a character cell, counted from the top visible line.
    QPoint cell(qsizetype row, qsizetype column) const
    {
        // For example, row 1, column 3 lies 3.5 cell widths right of the origin and 1.5 line
        // heights below it.
        return QPoint(int(origin.x() + (column + 0.5) * cellWidth), int(origin.y() + (row + 0.5) * lineHeight));
    }
    // Row (from the first text line) and column of the drawn cursor.
    QPoint cursorCell() const
    {
        // Rows add the vertical scroll bar's value, so a scrolled view still reports rows from the
        // first text line; this works because the bar counts lines, as TheCursorStaysInView
        // checks.
        const QRect r = edit->cursorRect();
        return QPoint(int(std::lround((r.x() - origin.x()) / cellWidth)),
                      (r.y() - origin.y()) / lineHeight + edit->verticalScrollBar()->value());
    }
    void press(const std::vector<Key> &keys)
    {
        for (const Key &k : keys)
            QTest::keyClick(edit, k.key, k.modifiers);
    }
    void start(const QString &text)
    {
        // Clears the spy after setText, so a test counts only the changes it makes itself.
        edit->setText(text);
        changes->clear();
    }
    // Every position of the text shows where a layout worked out character
    // by character puts it.
    void expectLayout(const std::string &context)
    {
        const QString text = edit->text();
        const auto cells = expectedCells(text, edit->charactersPerLine());
        for (qsizetype p = 0; p <= text.size(); ++p) {
            // A position inside a pair has no cell of its own.
            if (splitsPair(text, p))
                continue;
            edit->setCursorPosition(p);
            // ASSERT stops at the first wrong position; callers that loop check HasFatalFailure
            // after it.
            ASSERT_EQ(cursorCell(), cells[std::size_t(p)]) << context << ", position " << p;
        }
    }
    void click(QPoint at, Qt::KeyboardModifiers modifiers = Qt::NoModifier)
    {
        QTest::mouseClick(edit->viewport(), Qt::LeftButton, modifiers, at);
    }

    std::unique_ptr<QWidget> host;
    BufferEdit *edit = nullptr;
    QLineEdit *other = nullptr;
    std::unique_ptr<QSignalSpy> changes;
    QPoint origin;
    int lineHeight = 1;
    qreal cellWidth = 1;
};

TEST_F(BufferEditTest, TypingSignalsEachChangeAndNothingElse)
{
    // One textChanged signal per typed character.
    QTest::keyClicks(edit, QStringLiteral("00fF"));
    EXPECT_EQ(edit->text(), QStringLiteral("00fF"));
    EXPECT_EQ(edit->cursorPosition(), 4);
    EXPECT_EQ(changes->count(), 4);

    // Cursor moves, a Shift selection and setSelection are all made here, and none of them counts
    // as a change.
    press({{Qt::Key_Left}, {Qt::Key_Home}, {Qt::Key_Right, Qt::ShiftModifier}, {Qt::Key_End}});
    edit->setCursorPosition(1);
    edit->setSelection(0, 2);
    EXPECT_EQ(changes->count(), 4) << "moving the cursor or the selection changes no text";

    // Keys that are not characters type nothing.
    press({{Qt::Key_F5}, {Qt::Key_Escape}, {Qt::Key_B, Qt::ControlModifier}});
    EXPECT_EQ(edit->text(), QStringLiteral("00fF"));
    EXPECT_EQ(changes->count(), 4);
}

TEST_F(BufferEditTest, SetTextSignalsOnlyARealChange)
{
    edit->setText(QStringLiteral("00FF"));
    EXPECT_EQ(changes->count(), 1);
    edit->setCursorPosition(3);
    edit->setText(QStringLiteral("00FF"));
    EXPECT_EQ(changes->count(), 1) << "the same text again is no change";
    // Setting the same text sends no signal, yet the cursor still goes back from 3 to 0.
    EXPECT_EQ(edit->cursorPosition(), 0);

    // Characters are held exactly, line breaks and carriage returns included.
    const QString raw = u16(u"A\r\nB\u2029C\tD\U0001F600");
    edit->setText(raw);
    EXPECT_EQ(changes->count(), 2);
    EXPECT_EQ(edit->text(), raw);
    // Length counts UTF-16 units, so the pair at the end counts as two.
    EXPECT_EQ(edit->length(), raw.size());
    EXPECT_EQ(edit->cursorPosition(), 0);
    EXPECT_FALSE(edit->hasSelection());

    // Clearing the text is a real change and is signalled.
    edit->setText(QString());
    EXPECT_EQ(changes->count(), 3);
    EXPECT_EQ(edit->length(), 0);
}

TEST_F(BufferEditTest, KeyEditsAndMoves)
{
    struct Case {
        const char *name;
        QString text;
        qsizetype anchor, cursor;
        std::vector<Key> keys;
        QString typed;
        QString expected;
        qsizetype expectedStart, expectedEnd; // selection after; equal for a plain cursor
        int expectedChanges;
    };
    // Positions 0, 1, 3 and 4 lie outside the pair; position 2 would split it.
    const QString pair = u16(u"A\U0001F600B");
    // WordStepLimit bounds how far one Ctrl move or one Ctrl+Backspace goes inside a run; longRun
    // is 100 units longer than a step, then a blank and "11".
    const qsizetype step = BufferEdit::WordStepLimit;
    const QString longRun = QString(step + 100, u'0') + QStringLiteral(" 11");
    // In "up and down keep the column", the first Down from column 3 lands at the end of the
    // one-unit line, 6, and the second returns to column 3 of the next line, 7 + 3 = 10. In the
    // long-run cases, the first Ctrl+Right stops at step and the second crosses the last 100 zeros
    // and the blank to step + 101.
    const std::vector<Case> cases = {
        {"backspace in the middle", "0011", 2, 2, {{Qt::Key_Backspace}}, "", "011", 1, 1, 1},
        {"backspace at the start", "0011", 0, 0, {{Qt::Key_Backspace}}, "", "0011", 0, 0, 0},
        {"delete in the middle", "0011", 1, 1, {{Qt::Key_Delete}}, "", "011", 1, 1, 1},
        {"delete at the end", "0011", 4, 4, {{Qt::Key_Delete}}, "", "0011", 4, 4, 0},
        {"backspace after a surrogate pair", pair, 3, 3, {{Qt::Key_Backspace}}, "", "AB", 1, 1, 1},
        {"delete before a surrogate pair", pair, 1, 1, {{Qt::Key_Delete}}, "", "AB", 1, 1, 1},
        {"right steps over a pair", pair, 1, 1, {{Qt::Key_Right}}, "", pair, 3, 3, 0},
        {"left steps over a pair", pair, 3, 3, {{Qt::Key_Left}}, "", pair, 1, 1, 0},
        {"shift+left selects a pair", pair, 3, 3, {{Qt::Key_Left, Qt::ShiftModifier}}, "", pair, 1, 3, 0},
        {"typing replaces the selection",
         "00112233",
         2,
         2,
         {{Qt::Key_Right, Qt::ShiftModifier}, {Qt::Key_Right, Qt::ShiftModifier}},
         "AB",
         "00AB2233",
         4,
         4,
         2},
        {"backspace removes the selection", "00112233", 6, 2, {{Qt::Key_Backspace}}, "", "0033", 2, 2, 1},
        {"delete removes the selection", "00112233", 2, 6, {{Qt::Key_Delete}}, "", "0033", 2, 2, 1},
        {"left collapses a selection to its start", "00112233", 2, 6, {{Qt::Key_Left}}, "", "00112233", 2, 2, 0},
        {"right collapses a selection to its end", "00112233", 6, 2, {{Qt::Key_Right}}, "", "00112233", 6, 6, 0},
        {"ctrl+a then typing replaces everything",
         "00112233",
         3,
         3,
         {{Qt::Key_A, Qt::ControlModifier}},
         "F",
         "F",
         1,
         1,
         1},
        {"ctrl+home and ctrl+end",
         "00\n11\n22",
         4,
         4,
         {{Qt::Key_End, Qt::ControlModifier}, {Qt::Key_Home, Qt::ControlModifier | Qt::ShiftModifier}},
         "",
         "00\n11\n22",
         0,
         8,
         0},
        {"return inserts a line feed", "0011", 2, 2, {{Qt::Key_Return}}, "", "00\n11", 3, 3, 1},
        {"keypad enter inserts a line feed",
         "0011",
         2,
         2,
         {{Qt::Key_Enter, Qt::KeypadModifier}},
         "",
         "00\n11",
         3,
         3,
         1},
        {"backspace joins lines", "00\n11", 3, 3, {{Qt::Key_Backspace}}, "", "0011", 2, 2, 1},
        {"home and end stop at a line feed",
         "00\n11\n22",
         4,
         4,
         {{Qt::Key_Home}, {Qt::Key_End, Qt::ShiftModifier}},
         "",
         "00\n11\n22",
         3,
         5,
         0},
        {"up and down keep the column",
         "0011\n2\n334455",
         3,
         3,
         {{Qt::Key_Down}, {Qt::Key_Down}},
         "",
         "0011\n2\n334455",
         10,
         10,
         0},
        {"ctrl+backspace removes a run",
         "00 1122",
         7,
         7,
         {{Qt::Key_Backspace, Qt::ControlModifier}},
         "",
         "00 ",
         3,
         3,
         1},
        {"ctrl+right moves past a run and blanks",
         "00 11 22",
         0,
         0,
         {{Qt::Key_Right, Qt::ControlModifier}},
         "",
         "00 11 22",
         3,
         3,
         0},
        {"ctrl+right crosses a very long run in steps",
         longRun,
         0,
         0,
         {{Qt::Key_Right, Qt::ControlModifier}, {Qt::Key_Right, Qt::ControlModifier}},
         "",
         longRun,
         step + 101,
         step + 101,
         0},
        {"ctrl+left likewise", longRun, step + 100, step + 100, {{Qt::Key_Left, Qt::ControlModifier}}, "", longRun, 100, 100, 0},
        {"ctrl+backspace removes at most a step",
         longRun,
         step + 100,
         step + 100,
         {{Qt::Key_Backspace, Qt::ControlModifier}},
         "",
         QString(100, u'0') + QStringLiteral(" 11"),
         100,
         100,
         1},
    };
    for (const Case &c : cases) {
        SCOPED_TRACE(c.name);
        start(c.text);
        // A negative length puts the anchor after the cursor, so each case gives anchor and cursor
        // directly; anchor 6 with cursor 2 is a length of -4.
        edit->setSelection(c.anchor, c.cursor - c.anchor);
        press(c.keys);
        QTest::keyClicks(edit, c.typed);
        EXPECT_EQ(edit->text(), c.expected);
        EXPECT_EQ(edit->selectionStart(), c.expectedStart);
        EXPECT_EQ(edit->selectionEnd(), c.expectedEnd);
        // Typed text counts one change per character, as the two changes of "typing replaces the
        // selection" show.
        EXPECT_EQ(changes->count(), c.expectedChanges);
    }
}

TEST_F(BufferEditTest, TabMovesTheFocusInsteadOfTyping)
{
    start(QStringLiteral("00"));
    // Tab moves the focus to other and Backtab brings it back; neither key reaches the text.
    QTest::keyClick(edit, Qt::Key_Tab);
    EXPECT_TRUE(other->hasFocus());
    QTest::keyClick(other, Qt::Key_Backtab, Qt::ShiftModifier);
    EXPECT_TRUE(edit->hasFocus());
    EXPECT_EQ(edit->text(), QStringLiteral("00"));
    EXPECT_EQ(changes->count(), 0);
}

TEST_F(BufferEditTest, InputMethodCommitsReplaceLikeTyping)
{
    start(QStringLiteral("00112233"));
    edit->setSelection(2, 2);
    QInputMethodEvent commit;
    // The commit replaces the selected "11" with three units, the ü and the pair, so the cursor
    // ends at 2 + 3 = 5.
    commit.setCommitString(u16(u"\u00FC\U0001F600"));
    QApplication::sendEvent(edit, &commit);
    EXPECT_EQ(edit->text(), u16(u"00\u00FC\U0001F6002233"));
    EXPECT_EQ(edit->cursorPosition(), 5);

    // A commit may replace text before the cursor (as a composing input does).
    QInputMethodEvent replace;
    // Removes the three units before the cursor at 5, that is 2..5 (the ü and the pair), and puts
    // "X" in their place.
    replace.setCommitString(QStringLiteral("X"), -3, 3);
    QApplication::sendEvent(edit, &replace);
    EXPECT_EQ(edit->text(), QStringLiteral("00X2233"));
    // One change for each commit.
    EXPECT_EQ(changes->count(), 2);
}

TEST_F(BufferEditTest, SetSelectionClampsToTheText)
{
    struct Case {
        const char *name;
        qsizetype start, length;
        qsizetype anchor, cursor;
    };
    // "A" + pair + "BCD": positions 1..3 hold the pair.
    const std::vector<Case> cases = {
        {"inside", 1, 3, 1, 4},
        {"backwards", 5, -2, 5, 3},
        {"past the end", 4, 100, 4, 6},
        {"before the start", -5, 8, 0, 3},
        {"wholly before", -9, 2, 0, 0},
        {"wholly after", 50, 2, 6, 6},
        {"end inside a pair", 0, 2, 0, 1},
        {"start inside a pair", 2, 2, 1, 4},
        {"huge length", 2, std::numeric_limits<qsizetype>::max(), 1, 6},
        {"huge negative length", 4, std::numeric_limits<qsizetype>::min(), 4, 0},
    };
    // Each start and end is clamped to 0..6 and moved off the middle of the pair back to 1: start
    // 2 with length 2 gives anchor 1 and cursor 4, and 0 with length 2 ends at 1. The extreme
    // lengths must not overflow: 2 plus the largest length clamps to 6, and 4 plus the smallest
    // clamps to 0.
    for (const Case &c : cases) {
        SCOPED_TRACE(c.name);
        start(u16(u"A\U0001F600BCD"));
        edit->setSelection(c.start, c.length);
        EXPECT_EQ(edit->cursorPosition(), c.cursor);
        EXPECT_EQ(edit->selectionStart(), std::min(c.anchor, c.cursor));
        EXPECT_EQ(edit->selectionEnd(), std::max(c.anchor, c.cursor));
        EXPECT_EQ(edit->hasSelection(), c.anchor != c.cursor);
        // The selected text must match the text between the reported bounds.
        EXPECT_EQ(edit->selectedText(),
                  edit->text().mid(edit->selectionStart(), edit->selectionEnd() - edit->selectionStart()));
    }
    // setCursorPosition clamps in the same way and drops the selection.
    edit->setCursorPosition(-3);
    EXPECT_EQ(edit->cursorPosition(), 0);
    edit->setCursorPosition(99);
    EXPECT_EQ(edit->cursorPosition(), 6);
    EXPECT_FALSE(edit->hasSelection());
}

TEST_F(BufferEditTest, LongLinesWrapAtTheRightEdge)
{
    const qsizetype perLine = edit->charactersPerLine();
    // The text area is the viewport width less origin.x on each side; perLine is the number of
    // whole cells that fit in it.
    const int usable = edit->viewport()->width() - 2 * origin.x();
    EXPECT_EQ(perLine, qsizetype(usable / cellWidth));
    // 3 * perLine + 2 units make three full visual lines and a fourth line of two.
    start(distinct(3 * perLine + 2));

    // Row 1 starts at perLine, so its column 3 is perLine + 3.
    click(cell(1, 3));
    EXPECT_EQ(edit->cursorPosition(), perLine + 3);
    click(cell(3, 1));
    EXPECT_EQ(edit->cursorPosition(), 3 * perLine + 1);
    click(cell(3, 20)); // right of the short last line
    EXPECT_EQ(edit->cursorPosition(), 3 * perLine + 2);
    click(cell(4, 0)); // below the text
    EXPECT_EQ(edit->cursorPosition(), 3 * perLine + 2);

    // End of a wrapped line shows at its right end, and Home goes back along
    // the same line, not the next one.
    edit->setCursorPosition(perLine + 2);
    QTest::keyClick(edit, Qt::Key_End);
    // End from perLine + 2 stops at 2 * perLine, the wrap point, and draws it at column perLine of
    // row 1 rather than at the start of row 2.
    EXPECT_EQ(edit->cursorPosition(), 2 * perLine);
    EXPECT_EQ(cursorCell(), QPoint(int(perLine), 1));
    QTest::keyClick(edit, Qt::Key_Home);
    EXPECT_EQ(edit->cursorPosition(), perLine);
    // Down from perLine at column 0 reaches 2 * perLine on row 2, Right makes it 2 * perLine + 1,
    // and Up keeps column 1, back to perLine + 1.
    QTest::keyClick(edit, Qt::Key_Down);
    QTest::keyClick(edit, Qt::Key_Right);
    EXPECT_EQ(cursorCell(), QPoint(1, 2));
    QTest::keyClick(edit, Qt::Key_Up);
    EXPECT_EQ(edit->cursorPosition(), perLine + 1);

    // A wider box puts more characters on a line.
    host->resize(host->width() + 200, host->height());
    QApplication::processEvents();
    EXPECT_GT(edit->charactersPerLine(), perLine);
    click(cell(1, 3));
    EXPECT_EQ(edit->cursorPosition(), edit->charactersPerLine() + 3);
}

TEST_F(BufferEditTest, LineFeedsStartNewLines)
{
    const qsizetype perLine = edit->charactersPerLine();
    // A line exactly as wide as the box takes one line, not two.
    const QString full = distinct(perLine);
    // The full line's line feed takes no row of its own. "12" is row 1 from perLine + 1, the empty
    // line is row 2 at perLine + 4, and "345" is row 3 from perLine + 5.
    start(full + u'\n' + QStringLiteral("12\n\n345"));
    click(cell(1, 1));
    EXPECT_EQ(edit->cursorPosition(), perLine + 2);
    click(cell(2, 5));
    // A click anywhere on an empty line lands on its only position.
    EXPECT_EQ(edit->cursorPosition(), perLine + 4) << "empty line";
    click(cell(3, 2));
    EXPECT_EQ(edit->cursorPosition(), perLine + 7);
    // A click near the right edge of row 0 stays before the line feed, with the cursor drawn at
    // column perLine.
    click(QPoint(edit->viewport()->width() - 2, cell(0, 0).y())); // right of the full line
    EXPECT_EQ(edit->cursorPosition(), perLine) << "the end of the full line, before its line feed";
    EXPECT_EQ(cursorCell(), QPoint(int(perLine), 0));
}

TEST_F(BufferEditTest, SurrogatePairsTakeOneCell)
{
    const qsizetype perLine = edit->charactersPerLine();
    // perLine pairs fill row 0 with 2 * perLine units, and "AB" makes row 1. Column 1 of row 1 is
    // then 2 * perLine + 1, and column 2 of row 0 is unit 4, after two pairs.
    QString wide;
    for (qsizetype i = 0; i < perLine; ++i)
        wide += kGrin;
    start(wide + QStringLiteral("AB"));
    click(cell(1, 1));
    EXPECT_EQ(edit->cursorPosition(), 2 * perLine + 1);
    click(cell(0, 2));
    EXPECT_EQ(edit->cursorPosition(), 4);
    EXPECT_EQ(cursorCell(), QPoint(2, 0));
}

TEST_F(BufferEditTest, HalvesOfPairsJoinAndPartWithEdits)
{
    const qsizetype perLine = edit->charactersPerLine();
    struct Case {
        const char *name;
        QString text;
        std::function<void()> change;
        QString changed;
        qsizetype cursor; // never between two halves
    };
    // line is exactly one visual line, so joining or parting a pair also moves where the text
    // after it wraps, which expectLayout checks.
    const QString line = distinct(perLine);
    const std::vector<Case> cases = {
        {"a deletion joins lone halves", kHigh + QStringLiteral("-") + kLow + line,
         [&] {
             // Removing "-" at 1 brings the two halves together into one character; the cursor
             // ends after the pair at 2, not between its halves.
             edit->setCursorPosition(2);
             QTest::keyClick(edit, Qt::Key_Backspace);
         },
         kGrin + line, 2},
        {"a low half typed after a high half", QStringLiteral("X") + kHigh + line,
         [&] {
             edit->setCursorPosition(2);
             // A low half typed right after the lone high half completes the pair; the cursor ends
             // at 4, after the pair and "Z".
             edit->insertText(QString(kLow) + u'Z');
         },
         QStringLiteral("X") + kGrin + u'Z' + line, 4},
        {"undo parts them at the start of the change", QStringLiteral("ABC") + kHigh + line,
         [&] {
             edit->setCursorPosition(4);
             edit->insertText(QString(kLow) + u'Z');
             // Undo restores the lone high half, with the cursor after it at 4.
             edit->undo();
         },
         QStringLiteral("ABC") + kHigh + line, 4},
        {"undo parts them at the end of the change", line + kLow + u'Q',
         [&] {
             edit->setCursorPosition(perLine);
             // The typed high half meets the low half that follows it and forms a pair; undo takes
             // back the typed text and leaves that low half alone again.
             edit->insertText(QStringLiteral("Z") + kHigh);
             edit->undo();
         },
         line + kLow + u'Q', perLine},
        {"redo joins them again", line + kLow + u'Q',
         [&] {
             edit->setCursorPosition(perLine);
             edit->insertText(QStringLiteral("Z") + kHigh);
             edit->undo();
             // Redo rebuilds the pair; the cursor ends at perLine + 3, past both halves.
             edit->redo();
         },
         line + u'Z' + kGrin + u'Q', perLine + 3},
    };
    for (const Case &c : cases) {
        SCOPED_TRACE(c.name);
        start(c.text);
        c.change();
        EXPECT_EQ(edit->text(), c.changed);
        EXPECT_EQ(edit->cursorPosition(), c.cursor);
        // Checks the drawn cell of every position after each change, so the layout must follow the
        // pairs as they join and part.
        expectLayout(c.name);
    }
}

TEST_F(BufferEditTest, MouseSelects)
{
    const qsizetype perLine = edit->charactersPerLine();
    start(distinct(2 * perLine + 4));

    // A drag from row 0, column 2 to row 1, column 5 selects 2..perLine + 5, with the cursor where
    // the button was released.
    QTest::mousePress(edit->viewport(), Qt::LeftButton, {}, cell(0, 2));
    QTest::mouseMove(edit->viewport(), cell(1, 5));
    QTest::mouseRelease(edit->viewport(), Qt::LeftButton, {}, cell(1, 5));
    EXPECT_EQ(edit->selectionStart(), 2);
    EXPECT_EQ(edit->selectionEnd(), perLine + 5);
    EXPECT_EQ(edit->cursorPosition(), perLine + 5);

    // Shift+click keeps the anchor at 2 and moves the other end to 2 * perLine + 1.
    click(cell(2, 1), Qt::ShiftModifier);
    EXPECT_EQ(edit->selectionStart(), 2);
    EXPECT_EQ(edit->selectionEnd(), 2 * perLine + 1);

    // A plain click drops the selection; none of these mouse actions changes the text.
    click(cell(0, 0));
    EXPECT_FALSE(edit->hasSelection());
    EXPECT_EQ(changes->count(), 0);
}

TEST_F(BufferEditTest, DoubleClickSelectsARunOfNonBlanks)
{
    const qsizetype perLine = edit->charactersPerLine();
    struct Case {
        const char *name;
        QString text;
        QPoint at;
        qsizetype start, end;
    };
    const std::vector<Case> cases = {
        {"a word between blanks", "12 ABCD 34", cell(0, 4), 3, 7},
        {"the first word", "12 ABCD 34", cell(0, 0), 0, 2},
        {"a run over wrapped lines", distinct(perLine + 5), cell(1, 2), 0, perLine + 5},
        {"a run ending at a line feed", "AB\nCD", cell(1, 1), 3, 5},
        {"a blank selects nothing", "12 ABCD 34", cell(0, 2), 2, 2},
    };
    // A run ends at a blank or a line feed but not at a wrap, so a run spread over two visual
    // lines is selected whole; double-clicking a blank leaves an empty selection at 2.
    for (const Case &c : cases) {
        SCOPED_TRACE(c.name);
        start(c.text);
        click(c.at);
        QTest::mouseDClick(edit->viewport(), Qt::LeftButton, {}, c.at);
        QTest::mouseRelease(edit->viewport(), Qt::LeftButton, {}, c.at);
        EXPECT_EQ(edit->selectionStart(), c.start);
        EXPECT_EQ(edit->selectionEnd(), c.end);
    }
}

TEST_F(BufferEditTest, ClipboardKeys)
{
    QClipboard *clipboard = QGuiApplication::clipboard();
    start(QStringLiteral("00112233"));
    // Selects "1122"; copying it changes nothing.
    edit->setSelection(2, 4);
    QTest::keyClick(edit, Qt::Key_C, Qt::ControlModifier);
    EXPECT_EQ(clipboard->text(), QStringLiteral("1122"));
    EXPECT_EQ(changes->count(), 0);

    // Cut removes the selection as one change.
    QTest::keyClick(edit, Qt::Key_X, Qt::ControlModifier);
    EXPECT_EQ(edit->text(), QStringLiteral("0033"));
    EXPECT_EQ(changes->count(), 1);

    // Pasting replaces the selection and keeps every character as it is.
    const QString pasted = u16(u"A\r\nB\U0001F600");
    clipboard->setText(pasted);
    edit->setSelection(0, 2);
    QTest::keyClick(edit, Qt::Key_V, Qt::ControlModifier);
    EXPECT_EQ(edit->text(), pasted + QStringLiteral("33"));
    // The cursor ends after the pasted text, whose pair counts two units, so pasted.size() is 6.
    EXPECT_EQ(edit->cursorPosition(), pasted.size());
    EXPECT_EQ(changes->count(), 2);

    // Copy without a selection leaves the clipboard alone.
    QTest::keyClick(edit, Qt::Key_C, Qt::ControlModifier);
    EXPECT_EQ(clipboard->text(), pasted);
}

TEST_F(BufferEditTest, ContextMenuActsOnTheBox)
{
    start(QStringLiteral("00112233"));
    // Opens the menu at column 1 of row 0, finds it as the active popup, checks the full list of
    // entries and clicks the one whose label matches.
    auto chooseFromMenu = [&](const QString &label) {
        QContextMenuEvent event(QContextMenuEvent::Mouse, cell(0, 1), edit->viewport()->mapToGlobal(cell(0, 1)));
        QApplication::sendEvent(edit->viewport(), &event);
        auto *menu = qobject_cast<QMenu *>(QApplication::activePopupWidget());
        ASSERT_NE(menu, nullptr);
        QAction *chosen = nullptr;
        QStringList labels;
        for (QAction *action : menu->actions()) {
            // Strips the shortcut after a tab and the "&" mnemonic markers so that labels compare
            // as plain words; separators read as empty strings.
            const QString text = action->text().section(u'\t', 0, 0).remove(u'&');
            labels << text;
            if (text == label)
                chosen = action;
        }
        EXPECT_EQ(labels, QStringList({"Undo", "Redo", "", "Cut", "Copy", "Paste", "Delete", "", "Select All"}));
        ASSERT_NE(chosen, nullptr) << label.toStdString();
        // Entries must be enabled in the state the previous choice left: Cut after Select All, and
        // Undo after Cut.
        ASSERT_TRUE(chosen->isEnabled()) << label.toStdString();
        QTest::mouseClick(menu, Qt::LeftButton, {}, menu->actionGeometry(chosen).center());
        QApplication::processEvents();
    };
    chooseFromMenu(QStringLiteral("Select All"));
    EXPECT_EQ(edit->selectedText(), QStringLiteral("00112233"));
    chooseFromMenu(QStringLiteral("Cut"));
    EXPECT_EQ(edit->text(), QString());
    EXPECT_EQ(QGuiApplication::clipboard()->text(), QStringLiteral("00112233"));
    chooseFromMenu(QStringLiteral("Undo"));
    EXPECT_EQ(edit->text(), QStringLiteral("00112233"));
    // Cut and Undo make the two changes; Select All changes no text.
    EXPECT_EQ(changes->count(), 2);
}

TEST_F(BufferEditTest, UndoAndRedo)
{
    struct Case {
        const char *name;
        std::function<void()> change;
        QString changed;
        QString undone; // one undo takes back the whole change
    };
    const std::vector<Case> cases = {
        {"typing a run", [&] { QTest::keyClicks(edit, QStringLiteral("AB")); }, "00AB11", "0011"},
        {"backspaces in a row",
         [&] {
             press({{Qt::Key_Backspace}, {Qt::Key_Backspace}});
         },
         "11", "0011"},
        {"deletes in a row",
         [&] {
             press({{Qt::Key_Delete}, {Qt::Key_Delete}});
         },
         "00", "0011"},
        {"typing over a selection",
         [&] {
             press({{Qt::Key_Right, Qt::ShiftModifier}});
             QTest::keyClicks(edit, QStringLiteral("X"));
         },
         "00X1", "0011"},
        {"a line feed", [&] { press({{Qt::Key_Return}}); }, "00\n11", "0011"},
        {"a paste",
         [&] {
             QGuiApplication::clipboard()->setText(QStringLiteral("FF\nEE"));
             press({{Qt::Key_V, Qt::ControlModifier}});
         },
         "00FF\nEE11", "0011"},
    };
    // Each case starts from "0011" with the cursor at 2. Ctrl+Z must take the whole change back in
    // one step and Ctrl+Shift+Z must redo it, adding exactly two changes.
    for (const Case &c : cases) {
        SCOPED_TRACE(c.name);
        start(QStringLiteral("0011"));
        edit->setCursorPosition(2);
        c.change();
        EXPECT_EQ(edit->text(), c.changed);
        const int made = int(changes->count());
        QTest::keyClick(edit, Qt::Key_Z, Qt::ControlModifier);
        EXPECT_EQ(edit->text(), c.undone);
        QTest::keyClick(edit, Qt::Key_Z, Qt::ControlModifier | Qt::ShiftModifier);
        EXPECT_EQ(edit->text(), c.changed);
        EXPECT_EQ(changes->count(), made + 2);
    }

    // Steps come back one by one, and a new change drops what could be redone.
    start(QStringLiteral("00"));
    edit->setCursorPosition(2);
    QTest::keyClicks(edit, QStringLiteral("11"));
    // Moving the cursor ends the typing run, so "2" is a step of its own: the first undo removes
    // it, and the second removes "11".
    QTest::keyClick(edit, Qt::Key_Left);
    QTest::keyClicks(edit, QStringLiteral("2"));
    EXPECT_EQ(edit->text(), QStringLiteral("00121"));
    QTest::keyClick(edit, Qt::Key_Z, Qt::ControlModifier);
    EXPECT_EQ(edit->text(), QStringLiteral("0011"));
    QTest::keyClick(edit, Qt::Key_Z, Qt::ControlModifier);
    EXPECT_EQ(edit->text(), QStringLiteral("00"));
    // A new edit after an undo drops what could be redone, so Ctrl+Shift+Z leaves "003" as it is.
    QTest::keyClicks(edit, QStringLiteral("3"));
    QTest::keyClick(edit, Qt::Key_Z, Qt::ControlModifier | Qt::ShiftModifier);
    EXPECT_EQ(edit->text(), QStringLiteral("003"));

    // The program's own setText starts a new history.
    edit->setText(QStringLiteral("AA"));
    QTest::keyClick(edit, Qt::Key_Z, Qt::ControlModifier);
    EXPECT_EQ(edit->text(), QStringLiteral("AA"));
}

TEST_F(BufferEditTest, PaintsTextAndSelection)
{
    const qsizetype perLine = edit->charactersPerLine();
    // Three full lines of '8', with units perLine + 2..perLine + 5 selected, that is row 1,
    // columns 2 to 4.
    start(QString(3 * perLine, u'8'));
    edit->setSelection(perLine + 2, 3);
    const QImage image = edit->viewport()->grab().toImage();
    const QColor highlight = edit->palette().color(QPalette::Highlight);
    const QColor base = edit->palette().color(QPalette::Base);
    // Counts the pixels of the given colour in the middle third of a cell each way, away from the
    // neighbouring cells.
    auto count = [&](qsizetype row, qsizetype column, const QColor &colour) {
        const QPoint centre = cell(row, column);
        int n = 0;
        for (int dy = -lineHeight / 3; dy <= lineHeight / 3; ++dy)
            for (int dx = -int(cellWidth / 3); dx <= int(cellWidth / 3); ++dx)
                n += image.pixelColor(centre + QPoint(dx, dy)) == colour;
        return n;
    };
    EXPECT_GT(count(1, 3, highlight), 0) << "selected cell";
    EXPECT_EQ(count(1, 1, highlight), 0) << "cell before the selection";
    EXPECT_EQ(count(0, 3, highlight), 0) << "same column, line above";
    // cellArea is the number of pixels that count samples, so a count equal to it means the whole
    // sample is that colour.
    const int cellArea = (2 * (lineHeight / 3) + 1) * (2 * int(cellWidth / 3) + 1);
    EXPECT_LT(count(2, perLine - 1, base), cellArea) << "the last line's last cell shows its character";
    EXPECT_EQ(count(3, 0, base), cellArea) << "nothing below the text";
}

TEST_F(BufferEditTest, TheCursorStaysInView)
{
    QStringList lines;
    // 100 lines from "000" to "099", three units each.
    for (int i = 0; i < 100; ++i)
        lines << QStringLiteral("%1").arg(i, 3, 10, QLatin1Char('0'));
    start(lines.join(u'\n'));
    const QRect view = edit->viewport()->rect();
    QScrollBar *bar = edit->verticalScrollBar();
    // The bar counts lines, and its maximum lets the last of the 100 lines reach the bottom of a
    // page.
    EXPECT_EQ(bar->maximum(), 100 - bar->pageStep()) << "the last line can come to the bottom, no further";

    // Ctrl+End goes to row 99, column 3 and scrolls that row into view.
    QTest::keyClick(edit, Qt::Key_End, Qt::ControlModifier);
    EXPECT_GT(bar->value(), 0);
    EXPECT_TRUE(view.contains(edit->cursorRect()));
    EXPECT_EQ(cursorCell(), QPoint(3, 99));

    // Page Up moves up by the bar's page step and keeps column 3; Page Down brings the cursor
    // back.
    QTest::keyClick(edit, Qt::Key_PageUp);
    EXPECT_EQ(cursorCell(), QPoint(3, 99 - bar->pageStep()));
    EXPECT_TRUE(view.contains(edit->cursorRect()));
    QTest::keyClick(edit, Qt::Key_PageDown);
    EXPECT_EQ(cursorCell(), QPoint(3, 99));

    QTest::keyClick(edit, Qt::Key_Home, Qt::ControlModifier);
    EXPECT_EQ(bar->value(), 0);
    EXPECT_EQ(edit->cursorPosition(), 0);
    EXPECT_EQ(changes->count(), 0);
}

TEST_F(BufferEditTest, BlinkingRepaintsOnlyTheCursor)
{
    // Records the rectangle of each paint event that reaches the viewport and lets the event
    // through.
    struct PaintLog : QObject {
        QVector<QRect> rects;
        bool eventFilter(QObject *, QEvent *event) override
        {
            if (event->type() == QEvent::Paint)
                rects << static_cast<QPaintEvent *>(event)->rect();
            return false;
        }
    } log;
    const int flashTime = QApplication::cursorFlashTime();
    // A 60 ms flash time gives several blink repaints within the 200 ms wait; the old flash time
    // is put back afterwards.
    QApplication::setCursorFlashTime(60);
    start(QString(500, u'0'));
    edit->setCursorPosition(7); // restarts the blinking at the new pace
    // Paints still pending from setText and the cursor move run before the filter is installed, so
    // only blinking is logged.
    QApplication::processEvents();
    edit->viewport()->installEventFilter(&log);
    QTest::qWait(200);
    edit->viewport()->removeEventFilter(&log);
    QApplication::setCursorFlashTime(flashTime);

    EXPECT_GE(log.rects.size(), 2);
    // Each logged repaint must lie within the cursor rectangle widened by one pixel on each side.
    const QRect around = edit->cursorRect().adjusted(-1, 0, 1, 0);
    for (const QRect &r : log.rects)
        EXPECT_TRUE(around.contains(r)) << r.x() << "," << r.y() << " " << r.width() << "x" << r.height();
}

TEST_F(BufferEditTest, EditsKeepTheLayoutOfEveryPosition)
{
    // A narrow box and random edits with line feeds and surrogates, compared
    // position by position with a layout worked out character by character.
    host->resize(120, 400);
    // A 120-pixel width gives only a few cells per line, so the edits cause many wraps.
    QApplication::processEvents();
    const qsizetype perLine = edit->charactersPerLine();
    ASSERT_GE(perLine, 3);

    const QStringList pieces = {"",     "A",   "0123456789ABCDEF",  "\n",           "AB\nCD",
                                "\n\n", kGrin, "X" + kGrin + "\nY", QString(kHigh), QString(kLow)};
    // The fixed seed makes a failing step repeat from run to run.
    std::mt19937 random(7);
    // model is the expected text; undone and redone hold whole earlier and later texts, mirroring
    // the editor's undo and redo.
    QString model = QStringLiteral("00112233\n44");
    QStringList undone;
    QStringList redone;
    edit->setText(model);
    for (int step = 0; step < 400; ++step) {
        // pick(n) returns a value from 0 to n inclusive.
        const auto pick = [&](qsizetype n) { return qsizetype(random() % std::uint32_t(n + 1)); };
        const qsizetype from = pick(model.size());
        // Short removals let the text grow to several wrapped lines, then it is held there.
        const qsizetype to = std::min(model.size(), from + pick(model.size() > 80 ? 20 : 4));
        // setSelection moves an end that falls inside a pair, which would leave the model out of
        // step, so such steps are skipped.
        if (splitsPair(model, from) || splitsPair(model, to))
            continue;
        const auto action = random() % 8;
        if (action == 0 && !undone.empty()) {
            // Undo may cut through a pair that the change had joined.
            redone.push_back(model);
            model = undone.back();
            undone.pop_back();
            edit->undo();
        } else if (action == 1 && !redone.empty()) {
            undone.push_back(model);
            model = redone.back();
            redone.pop_back();
            edit->redo();
        } else {
            const QString piece = pieces[int(random() % pieces.size())];
            edit->setSelection(from, to - from);
            edit->insertText(piece);
            // Replacing text with the same text is no change, so the model takes a step only when
            // the piece differs; this keeps its stacks in line with the editor's history.
            if (model.mid(from, to - from) != piece) {
                undone.push_back(model);
                redone.clear();
                model.replace(from, to - from, piece);
            }
        }
        ASSERT_EQ(edit->text(), model) << "step " << step;

        expectLayout("step " + std::to_string(step));
        // An assertion inside expectLayout ends only that helper; this check ends the whole test.
        if (HasFatalFailure())
            return;
    }
}

TEST_F(BufferEditTest, StaysQuickWithMillionsOfCharacters)
{
    // 2 * 1024 * 1024 zeros, with an F at every seventh unit starting from 1.
    QString pairs(2 * 1024 * 1024, u'0');
    for (qsizetype i = 1; i < pairs.size(); i += 7)
        pairs[i] = u'F';
    edit->setText(pairs);
    edit->setCursorPosition(pairs.size() / 2);
    // The first paint of the large text happens before the timer starts.
    edit->viewport()->repaint();

    QElapsedTimer timer;
    timer.start();
    QTest::keyClick(edit, Qt::Key_A);
    edit->viewport()->repaint();
    // Each time covers the key and a full repaint of the viewport.
    const qint64 typeMs = timer.restart();
    QTest::keyClick(edit, Qt::Key_Backspace);
    edit->viewport()->repaint();
    const qint64 backspaceMs = timer.elapsed();

    // Typing then backspacing must give back the original text.
    EXPECT_EQ(edit->text(), pairs);
    EXPECT_LT(typeMs, 200);
    EXPECT_LT(backspaceMs, 200);
    // RecordProperty adds both times to the test's report.
    RecordProperty("type_ms", int(typeMs));
    RecordProperty("backspace_ms", int(backspaceMs));

    // Keys still land where the view shows the cursor.
    QTest::keyClick(edit, Qt::Key_End, Qt::ControlModifier);
    QTest::keyClicks(edit, QStringLiteral("EE"));
    // The last unit is 2097151, and 2097150 is not a multiple of 7, so that unit is a '0'; "EE"
    // after it shows the keys reached the end.
    EXPECT_EQ(edit->text().right(3), QStringLiteral("0EE"));
    EXPECT_EQ(edit->length(), pairs.size() + 2);
}

} // namespace
