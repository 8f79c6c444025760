#include "windowtest.h"

#include "support/cells.h"
#include "widgets/bufferedit.h"
#include "widgets/graphcanvas.h"
#include "text/carray.h"

#include <QAction>
#include <QApplication>
#include <QCheckBox>
#include <QClipboard>
#include <QContextMenuEvent>
#include <QDir>
#include <QTemporaryDir>
#include <QPushButton>
#include <QFile>
#include <QLineEdit>
#include <QMenu>
#include <QMenuBar>
#include <QSettings>
#include <QStandardPaths>

namespace {

// The "G" of the core tests, as rows with bit 7 on the left.
const char *const GlyphRows = "3C42404E42423C00";
const Cells GlyphCells{{2, 0}, {3, 0}, {4, 0}, {5, 0}, {1, 1}, {6, 1}, {1, 2}, {1, 3}, {4, 3}, {5, 3}, {6, 3},
                       {1, 4}, {6, 4}, {1, 5}, {6, 5}, {2, 6}, {3, 6}, {4, 6}, {5, 6}};

void forgetLayout()
{
    QSettings(QStringLiteral("Quillbit"), QStringLiteral("Quillbit")).clear();
}

class Layouts : public WindowTest {
protected:
    void SetUp() override
    {
        forgetLayout();
        WindowTest::SetUp();
    }
    void TearDown() override { forgetLayout(); }

    BufferEdit *buffer() const { return control<BufferEdit>("Buffer"); }
    QLineEdit *size(int i) const { return control<QLineEdit>(QStringLiteral("GSize(%1)").arg(i)); }
    QMenu *menu(const char *name) const { return control<QMenu>(QString::fromLatin1(name)); }

    // Opens a menu of the bar and clicks one of its items with the mouse.
    void choose(const char *menuName, const QString &caption)
    {
        QMenu *m = menu(menuName);
        QMenuBar *bar = window->menuBar();
        QTest::mouseClick(bar, Qt::LeftButton, {}, bar->actionGeometry(m->menuAction()).center());
        ASSERT_TRUE(QTest::qWaitFor([&] { return m->isVisible(); }));
        QAction *item = nullptr;
        for (QAction *a : m->actions())
            if (a->text() == caption)
                item = a;
        ASSERT_NE(item, nullptr) << caption.toStdString();
        QTest::mouseClick(m, Qt::LeftButton, {}, m->actionGeometry(item).center());
        QApplication::processEvents();
    }

    void showBytes(const QString &w, const QString &h, const QString &text)
    {
        size(0)->setText(w);
        size(1)->setText(h);
        control<QCheckBox>("AutoHoleBuffer")->setChecked(true);
        window->setBufferText(text);
    }
};

} // namespace

TEST_F(Layouts, ViewMenuOffersTheLayoutsThenInverted)
{
    QStringList captions;
    QStringList names;
    for (QAction *a : menu("o_viewm")->actions()) {
        captions << (a->isSeparator() ? QStringLiteral("-") : a->text());
        names << a->objectName();
        EXPECT_EQ(a->isCheckable(), !a->isSeparator() && a != window->o_dumpmap && a != window->o_pictures
                                        && a != window->o_layoutdialog && a != window->o_font);
    }
    EXPECT_EQ(captions, QStringList({"Pages, bit 0 on top", "Pages, bit 7 on top", "Rows, bit 7 on the left",
                                     "Rows, bit 0 on the left", "Columns, bit 0 on top", "Layout...", "-", "Inverted",
                                     "-", "Dump map", "Pictures", "Font..."}));
    EXPECT_EQ(names, QStringList({"o_layout(0)", "o_layout(1)", "o_layout(2)", "o_layout(3)", "o_layout(4)",
                                  "o_layoutdialog", "o_viewsep", "o_inverted", "o_mapsep", "o_dumpmap", "o_pictures",
                                  "o_font"}));
    // Pages and not inverted at first; the layouts exclude each other.
    EXPECT_TRUE(window->o_layout[0]->isChecked());
    EXPECT_FALSE(window->o_inverted->isChecked());
    choose("o_viewm", "Columns, bit 0 on top");
    EXPECT_EQ(window->layoutChoice(), (LayoutChoice{Layout::Columns, false}));
    for (int i = 0; i < 5; ++i)
        EXPECT_EQ(window->o_layout[i]->isChecked(), i == 4) << i;
    // Edit: holds the C array items, after File: as before.
    QStringList edit;
    for (QAction *a : menu("o_editm")->actions())
        edit << a->text() + " " + a->objectName();
    // The graph's undo and transforms come first, then the C array items,
    // then the picture import.
    EXPECT_EQ(edit, QStringList({"Undo o_undo", "Redo o_redo", " o_editsep(0)", "Shift left o_transform(0)",
                                 "Shift right o_transform(1)", "Shift up o_transform(2)", "Shift down o_transform(3)",
                                 " o_editsep(1)", "Flip horizontally o_transform(4)", "Flip vertically o_transform(5)",
                                 " o_editsep(2)", "Invert o_transform(6)", "Clear o_transform(7)", " o_editsep(3)",
                                 "Copy as C array o_copyc", "Paste C array o_pastec", " o_importpicsep",
                                 "Import picture... o_importpic"}));
    EXPECT_EQ(window->menuBar()->actions().first()->text(), "File:");
}

TEST_F(Layouts, LayoutDrivesTheGraphFromTheBuffer)
{
    showBytes("8", "8", GlyphRows);
    choose("o_viewm", "Rows, bit 7 on the left");
    EXPECT_EQ(setCells(window->pixelGrid()), GlyphCells);

    // The same picture in the other layouts' bytes.
    struct Case {
        int item;
        const char *bytes;
    };
    for (const Case c : {Case{0, "003E414149493A00"}, Case{1, "007C828292925C00"}, Case{3, "3C4202724242 3C00"},
                         Case{4, "003E414149493A00"}}) {
        SCOPED_TRACE(c.item);
        window->o_layout[c.item]->trigger();
        window->setBufferText(QString::fromLatin1(c.bytes).remove(u' '));
        EXPECT_EQ(setCells(window->pixelGrid()), GlyphCells);
    }

    // Inverted on top: every bit flipped shows the same picture.
    window->o_layout[2]->trigger();
    choose("o_viewm", "Inverted");
    EXPECT_EQ(window->layoutChoice(), (LayoutChoice{Layout::Rows, true}));
    window->setBufferText("C3BDBFB1BDBDC3FF");
    EXPECT_EQ(setCells(window->pixelGrid()), GlyphCells);
}

TEST_F(Layouts, PagesInvertedKeepsTheBandRules)
{
    showBytes("2", "16", "018000");
    window->o_inverted->trigger();
    // Bytes FE 7F FF: band 0 is all but (0, 0) and (1, 7); of band 1 only
    // column 0 is reached.
    Cells expected;
    for (int x = 0; x < 2; ++x)
        for (int y = 0; y < 8; ++y)
            expected.insert({x, y});
    expected.erase({0, 0});
    expected.erase({1, 7});
    for (int y = 8; y < 16; ++y)
        expected.insert({0, y});
    EXPECT_EQ(setCells(window->pixelGrid()), expected);
    // A width text of "02" never starts a second band, as without Inverted.
    size(0)->setText("02");
    const Cells shown = setCells(window->pixelGrid());
    EXPECT_EQ(shown.count({2, 0}), 1u);
    EXPECT_EQ(shown.count({0, 8}), 0u);
}

TEST_F(Layouts, EncodingAsksWhenTheLayoutNeedsMoreBytes)
{
    window->o_layout[2]->trigger(); // rows: 8 x 8 takes 8 bytes
    size(0)->setText("8");
    size(1)->setText("8");
    for (const auto &[x, y] : GlyphCells)
        window->pixelGrid().set(x, y, true);

    // 7 bytes: the question; No changes nothing.
    window->setBufferText("FFFFFFFFFFFFFF");
    dialogs->answers.push_back(QMessageBox::No);
    QTest::mouseClick(control<QWidget>("MakeBuffer"), Qt::LeftButton);
    ASSERT_EQ(dialogs->messages.size(), 1u);
    EXPECT_EQ(dialogs->messages[0].text, QStringLiteral("Buffer enthält nicht genügend Vergleichsdaten.\rIgnorieren?"));
    EXPECT_EQ(window->bufferText(), "FFFFFFFFFFFFFF");
    // Yes: the seven rows there are take the picture.
    dialogs->answers.push_back(QMessageBox::Yes);
    QTest::mouseClick(control<QWidget>("MakeBuffer"), Qt::LeftButton);
    EXPECT_EQ(window->bufferText(), "3C42404E42423C");

    // 10 bytes: no question, the two beyond the picture kept and selected.
    window->setBufferText("00000000000000000102");
    QTest::mouseClick(control<QWidget>("MakeBuffer"), Qt::LeftButton);
    EXPECT_EQ(dialogs->messages.size(), 2u);
    EXPECT_EQ(window->bufferText(), QString::fromLatin1(GlyphRows) + "0102");
    EXPECT_EQ(buffer()->selectionStart(), 16);
    EXPECT_EQ(buffer()->selectionEnd(), 20);

    // A width of 6: the two low bits of every row byte are outside and kept.
    size(0)->setText("6");
    window->setBufferText("0303030303030303");
    window->pixelGrid().clear();
    window->pixelGrid().set(0, 0, true);
    QTest::mouseClick(control<QWidget>("MakeBuffer"), Qt::LeftButton);
    EXPECT_EQ(window->bufferText(), "8303030303030303");
}

TEST_F(Layouts, ChoiceIsRememberedBetweenRuns)
{
    // Remembered in the test run's own folder, never in the user's settings.
    const QString file = QSettings(QStringLiteral("Quillbit"), QStringLiteral("Quillbit")).fileName();
    EXPECT_FALSE(file.startsWith(QDir::homePath() + "/.config")) << file.toStdString();

    choose("o_viewm", "Rows, bit 0 on the left");
    choose("o_viewm", "Inverted");
    window.reset();
    window = std::make_unique<MainWindow>(dialogs);
    EXPECT_EQ(window->layoutChoice(), (LayoutChoice{Layout::RowsLsb, true}));
    EXPECT_TRUE(window->o_layout[3]->isChecked());
    EXPECT_TRUE(window->o_inverted->isChecked());

    // A stored name that is no layout falls back to pages.
    QSettings(QStringLiteral("Quillbit"), QStringLiteral("Quillbit")).setValue("view/layout", "diagonal");
    window = std::make_unique<MainWindow>(dialogs);
    EXPECT_EQ(window->layoutChoice().layout, Layout::Pages);
    EXPECT_TRUE(window->o_layout[0]->isChecked());
}

TEST_F(Layouts, CopyAsCArrayStatesWhereTheBytesCameFrom)
{
    // Typed bytes came from no offset, and the graph does not show them.
    control<QLineEdit>("Offset(0)")->setText("1F0");
    size(0)->setText("12");
    size(1)->setText("9");
    window->o_layout[4]->trigger();
    window->setBufferText(QStringLiteral("00").repeated(17) + "3c4");
    choose("o_editm", "Copy as C array");
    EXPECT_EQ(QGuiApplication::clipboard()->text(),
              "// 19 bytes\n"
              "0x00, 0x00, 0x00, 0x00, 0x00, 0x00, 0x00, 0x00, 0x00, 0x00, 0x00, 0x00, 0x00, 0x00, 0x00, 0x00,\n"
              "0x00, 0x3C, 0x04\n");
    EXPECT_EQ(window->bufferText(), QStringLiteral("00").repeated(17) + "3c4");
}

// Load, ">>", a new Start typed: the comment gives where the buffer's bytes
// came from, and the picture's size only while the graph shows them all.
TEST_F(Layouts, CopyAsCArrayGivesTheBytesOriginAndThePictureOnlyWhenTheGraphIsThem)
{
    QTemporaryDir dir;
    ASSERT_TRUE(dir.isValid());
    const QString path = dir.filePath(QStringLiteral("w.fls"));
    QByteArray bytes(0x2000, Qt::Uninitialized);
    for (int i = 0; i < bytes.size(); ++i)
        bytes[i] = char(i * 7 + 1);
    {
        QFile file(path);
        ASSERT_TRUE(file.open(QIODevice::WriteOnly));
        file.write(bytes);
    }
    dialogs->fileAnswers.push_back({path, {}});
    window->o_file[0]->trigger();
    auto typeInto = [](QLineEdit *field, const QString &text) {
        QTest::keyClick(field, Qt::Key_A, Qt::ControlModifier);
        QTest::keyClicks(field, text);
    };
    QLineEdit *start = control<QLineEdit>("Offset(0)");
    QLineEdit *length = control<QLineEdit>("Offset(2)");
    typeInto(start, "1540");
    QTest::keyClick(start, Qt::Key_Return); // Start fixed, so Length can be typed
    typeInto(length, "A");
    QTest::keyClick(length, Qt::Key_Return); // Length fixed again
    QTest::mouseClick(window->OffsetJ[1], Qt::LeftButton);
    ASSERT_EQ(start->text(), QStringLiteral("154A"));
    typeInto(start, "1540");
    const QString tenBytes = CArrayLines(QByteArrayView(bytes).sliced(0x154A, 10));
    choose("o_editm", "Copy as C array");
    EXPECT_EQ(QGuiApplication::clipboard()->text(), "// offset 0x154A, 10 bytes\n" + tenBytes)
        << "the graph, 32 x 16, shows none of them";

    // 24 bytes loaded, and a 12 x 9 graph in columns: two bytes a column.
    window->o_layout[4]->trigger();
    typeInto(size(0), "12");
    typeInto(size(1), "9");
    QTest::keyClick(start, Qt::Key_Return); // Start fixed, so Length can be typed
    typeInto(length, "18");
    QTest::mouseClick(window->FileC[0], Qt::LeftButton);
    const QString picture = "// offset 0x1540, 24 bytes, 12 x 9, layout columns\n"
                            + CArrayLines(QByteArrayView(bytes).sliced(0x1540, 24));
    choose("o_editm", "Copy as C array");
    EXPECT_EQ(QGuiApplication::clipboard()->text().section(u'\n', 0, 0), "// offset 0x1540, 24 bytes")
        << "\"Buffer2Graph\" unticked: the graph shows other cells";
    QTest::mouseClick(window->AutoHoleBuffer, Qt::LeftButton);
    choose("o_editm", "Copy as C array");
    EXPECT_EQ(QGuiApplication::clipboard()->text(), picture);

    // A cell edited: the graph is no longer the buffer, until "<" makes it so.
    QTest::mouseClick(window->AutoHoleBuffer, Qt::LeftButton);
    const bool ink = window->pixelGrid().at(0, 0);
    QTest::mouseClick(window->Graf, ink ? Qt::RightButton : Qt::LeftButton, {}, window->Graf->cellRect(0, 0).center());
    ASSERT_NE(window->pixelGrid().at(0, 0), ink);
    choose("o_editm", "Copy as C array");
    EXPECT_EQ(QGuiApplication::clipboard()->text().section(u'\n', 0, 0), "// offset 0x1540, 24 bytes");
    QTest::mouseClick(window->MakeBuffer, Qt::LeftButton);
    choose("o_editm", "Copy as C array");
    EXPECT_EQ(QGuiApplication::clipboard()->text().section(u'\n', 0, 0),
              "// offset 0x1540, 24 bytes, 12 x 9, layout columns");
    EXPECT_TRUE(dialogs->messages.empty());
}

TEST_F(Layouts, PasteCArrayReplacesTheBufferOrRefusesWithWhatAndWhere)
{
    window->setBufferText("AABB");
    QGuiApplication::clipboard()->setText("static const uint8_t logo[] = {\n  0x3C, 0b01000010, 074, 60 };");
    choose("o_editm", "Paste C array");
    EXPECT_EQ(window->bufferText(), "3C423C3C");
    EXPECT_TRUE(dialogs->messages.empty());
    // One step the box undoes.
    buffer()->setFocus();
    QTest::keyClick(buffer(), Qt::Key_Z, Qt::ControlModifier);
    EXPECT_EQ(window->bufferText(), "AABB");

    struct Case {
        const char *clipboard;
        const char *named;
    };
    for (const Case c : {Case{"{ 0x01,\n  0x100 }", "\"0x100\" at line 2, column 3 is above 255"},
                         Case{"0x3C, 0x4G", "\"0x4G\" at line 1, column 7 is not a number"},
                         Case{"// nothing here", "no numbers"}}) {
        SCOPED_TRACE(c.clipboard);
        dialogs->messages.clear();
        QGuiApplication::clipboard()->setText(QString::fromLatin1(c.clipboard));
        choose("o_editm", "Paste C array");
        ASSERT_EQ(dialogs->messages.size(), 1u);
        EXPECT_EQ(dialogs->messages[0].title, "Fehler");
        EXPECT_TRUE(dialogs->messages[0].text.contains(QString::fromLatin1(c.named))) << dialogs->messages[0].text.toStdString();
        EXPECT_EQ(window->bufferText(), "AABB");
    }
}

TEST_F(Layouts, BufferContextMenuHasTheCArrayItems)
{
    window->setBufferText("0102");
    QGuiApplication::clipboard()->setText("7, 8, 9");
    const QPoint at = buffer()->viewport()->rect().center();
    QContextMenuEvent event(QContextMenuEvent::Mouse, at, buffer()->viewport()->mapToGlobal(at));
    QApplication::sendEvent(buffer()->viewport(), &event);
    auto *popup = qobject_cast<QMenu *>(QApplication::activePopupWidget());
    ASSERT_NE(popup, nullptr);
    QStringList labels;
    QAction *paste = nullptr;
    for (QAction *a : popup->actions()) {
        labels << a->text().section(u'\t', 0, 0).remove(u'&');
        if (a->text() == "Paste C array")
            paste = a;
    }
    // The box's own items first, whatever they are; the window's below them.
    ASSERT_GE(labels.size(), 4);
    EXPECT_TRUE(labels.contains("Paste"));
    EXPECT_EQ(labels.mid(labels.size() - 3), QStringList({"", "Copy as C array", "Paste C array"}));
    ASSERT_NE(paste, nullptr);
    QTest::mouseClick(popup, Qt::LeftButton, {}, popup->actionGeometry(paste).center());
    QApplication::processEvents();
    EXPECT_EQ(window->bufferText(), "070809");
}
