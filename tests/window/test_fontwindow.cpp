// The "Font" window on the real main window: a font opened from a BDF file
// or from a u8g2 font in a dump, its glyphs chosen by mouse and keyboard and
// edited in the graph, the sample line, adding and removing glyphs, undo,
// saving in place and as a file, and what a screen reader hears.

#include "windowtest.h"

#include "app/dumpmap.h"
#include "app/fontwindow.h"
#include "widgets/mapview.h"
#include "dialogs/fontfromfiledialog.h"
#include "font/bdf.h"
#include "font/u8g2.h"
#include "fontedit/fonteditor.h"
#include "fontrender/fontpreview.h"
#include "support/files.h"
#include "widgets/glyphgridview.h"
#include "widgets/graphcanvas.h"

#include <QAccessible>
#include <QAction>
#include <QComboBox>
#include <QLabel>
#include <QLineEdit>
#include <QMenu>
#include <QPushButton>
#include <QSpinBox>
#include <QTemporaryDir>
#include <QUndoStack>

namespace {

// A glyph from rows of '#' (ink) and '.' (paper), its box standing on the baseline.
FontGlyph glyph(char32_t code, std::initializer_list<const char *> rows, int advance)
{
    FontGlyph g;
    g.code = code;
    const int height = int(rows.size()), width = int(std::strlen(*rows.begin()));
    g.bitmap = BitPicture(width, height);
    int y = 0;
    for (const char *row : rows) {
        for (int x = 0; x < width; ++x)
            g.bitmap.set(x, y, row[x] == '#');
        ++y;
    }
    g.left = 0;
    g.top = -height;
    g.advance = advance;
    g.name = CodeName(code); // as a BDF file names it
    return g;
}

// The glyphs without the names only BDF keeps.
std::vector<FontGlyph> unnamed(std::vector<FontGlyph> glyphs)
{
    for (FontGlyph &g : glyphs)
        g.name.clear();
    return glyphs;
}

// Three glyphs of different boxes, so that the graph's size tells them apart.
Font smallFont()
{
    Font font;
    font.name = "small";
    font.ascent = 7;
    font.descent = 1;
    font.lineHeight = 9;
    font.insert(glyph(U'A', {".###.", "#...#", "#...#", "#####", "#...#", "#...#", "#...#"}, 6));
    font.insert(glyph(U'B', {"####.", "#...#", "####.", "#...#", "####."}, 6));
    font.insert(glyph(U'C', {".##", "#..", "#..", "#..", ".##", "...", "..."}, 4));
    font.find(U'C')->top = -5; // two rows below the baseline
    return font;
}

// The glyph's pixels as the graph's grid holds them in its box.
BitPicture gridPicture(const CellGrid &grid, int width, int height)
{
    BitPicture out(width, height);
    for (int y = 0; y < height; ++y)
        for (int x = 0; x < width; ++x)
            out.set(x, y, grid.at(x, y));
    return out;
}

} // namespace

// Failures show pictures as rows of '#' and '.'.
inline void PrintTo(const BitPicture &picture, std::ostream *os)
{
    *os << picture.width() << " x " << picture.height();
    for (int y = 0; y < picture.height(); ++y) {
        *os << "\n";
        for (int x = 0; x < picture.width(); ++x)
            *os << (picture.at(x, y) ? '#' : '.');
    }
}

namespace {

class FontWindowTest : public WindowTest {
protected:
    void SetUp() override
    {
        WindowTest::SetUp();
        ASSERT_TRUE(dir.isValid());
    }

    QString path(const char *name) const { return dir.filePath(QLatin1String(name)); }

    // "View:" > "Font..." through its shortcut, as a user opens it.
    FontWindow *openWindow()
    {
        window->activateWindow();
        EXPECT_TRUE(QTest::qWaitForWindowActive(window.get()));
        QTest::keyClick(window.get(), Qt::Key_F, Qt::ControlModifier | Qt::ShiftModifier);
        FontWindow *fonts = window->fontWindow();
        EXPECT_NE(fonts, nullptr) << (QApplication::activeWindow() ? QApplication::activeWindow()->objectName().toStdString() : "none")
                                  << " focus " << (QApplication::focusWidget() ? QApplication::focusWidget()->objectName().toStdString() : "none");
        if (fonts) {
            EXPECT_TRUE(QTest::qWaitForWindowExposed(fonts));
        }
        return fonts;
    }

    template <class T> T *in(FontWindow *fonts, const QString &name) const
    {
        T *found = fonts->findChild<T *>(name);
        EXPECT_NE(found, nullptr) << name.toStdString();
        return found;
    }

    static void retype(QWidget *field, const QString &text)
    {
        field->setFocus();
        QTest::keyClick(field, Qt::Key_A, Qt::ControlModifier);
        QTest::keyClicks(field, text);
    }

    static void pick(QComboBox *box, int index)
    {
        box->setFocus();
        while (box->currentIndex() < index)
            QTest::keyClick(box, Qt::Key_Down);
        while (box->currentIndex() > index)
            QTest::keyClick(box, Qt::Key_Up);
    }

    // Opens a font file ("A file", by its extension) through the fields.
    void openFile(FontWindow *fonts, const QString &file)
    {
        pick(fonts->FontSource, 2);
        retype(fonts->FontFile, file);
        pick(fonts->FontFormat, fonts->FontFormat->count() - 1);
        QTest::mouseClick(fonts->FontOpen, Qt::LeftButton);
    }

    void clickGlyph(FontWindow *fonts, char32_t code)
    {
        const QModelIndex index = fonts->GlyphGrid->model()->index(*rowOf(fonts, code), 0);
        GlyphGridView *grid = fonts->GlyphGrid;
        grid->scrollTo(index);
        QTest::mouseClick(grid->viewport(), Qt::LeftButton, {}, grid->visualRect(index).center());
    }

    static std::optional<int> rowOf(FontWindow *fonts, char32_t code)
    {
        const auto &glyphs = fonts->font().glyphs;
        for (std::size_t i = 0; i < glyphs.size(); ++i)
            if (glyphs[i].code == code)
                return int(i);
        return std::nullopt;
    }

    // Chooses an item of "Edit:" with the mouse, as a user does.
    void chooseEdit(QAction *action)
    {
        QMenu *menu = window->findChild<QMenu *>("o_editm");
        menu->popup(window->mapToGlobal(QPoint(0, 0)));
        ASSERT_TRUE(QTest::qWaitForWindowExposed(menu));
        ASSERT_TRUE(action->isEnabled()) << action->text().toStdString();
        QTest::mouseClick(menu, Qt::LeftButton, {}, menu->actionGeometry(action).center());
        QCoreApplication::processEvents();
    }

    GraphCanvas *graf() const { return control<GraphCanvas>("Graf"); }
    QPoint centre(int x, int y) const { return graf()->cellRect(x, y).center(); }
    void clickCell(int x, int y) { QTest::mouseClick(graf(), Qt::LeftButton, {}, centre(x, y)); }

    // The graph shows this glyph: its box's size in the size fields and its pixels in the grid.
    void expectGraphShows(const FontGlyph &g)
    {
        EXPECT_EQ(window->graphSize().width, double(g.bitmap.width()));
        EXPECT_EQ(window->graphSize().height, double(g.bitmap.height()));
        EXPECT_EQ(gridPicture(window->pixelGrid(), g.bitmap.width(), g.bitmap.height()), g.bitmap);
        EXPECT_EQ(graf()->baseline(), std::optional<long long>(-g.top));
    }

    QTemporaryDir dir;
};

TEST_F(FontWindowTest, GlyphsChosenByClickAndKeysGoIntoTheGraph)
{
    const Font font = smallFont();
    store(path("small.bdf"), QByteArray::fromStdString(WriteBdf(font)));
    FontWindow *fonts = openWindow();
    ASSERT_TRUE(fonts);
    openFile(fonts, path("small.bdf"));
    ASSERT_EQ(fonts->font().glyphs, font.glyphs);
    EXPECT_EQ(fonts->GlyphGrid->model()->rowCount(), 3);
    // The first glyph is chosen at once.
    EXPECT_EQ(fonts->chosenGlyph(), std::optional<char32_t>(U'A'));
    expectGraphShows(*font.find(U'A'));

    clickGlyph(fonts, U'C');
    EXPECT_EQ(fonts->chosenGlyph(), std::optional<char32_t>(U'C'));
    EXPECT_EQ(fonts->glyphInGraph(), std::optional<char32_t>(U'C'));
    expectGraphShows(*font.find(U'C')); // 3 x 7, the baseline under row 5
    // A reader hears where the red line runs.
    QAccessibleInterface *grafA11y = QAccessible::queryAccessibleInterface(graf());
    ASSERT_NE(grafA11y, nullptr);
    EXPECT_TRUE(grafA11y->text(QAccessible::Description).contains(QStringLiteral("the baseline under row 5")))
        << grafA11y->text(QAccessible::Description).toStdString();
    EXPECT_EQ(fonts->GlyphField[0]->value(), 4);
    EXPECT_EQ(fonts->GlyphField[2]->value(), -5);

    fonts->GlyphGrid->setFocus();
    QTest::keyClick(fonts->GlyphGrid, Qt::Key_Left);
    EXPECT_EQ(fonts->chosenGlyph(), std::optional<char32_t>(U'B'));
    expectGraphShows(*font.find(U'B'));
    QTest::keyClick(fonts->GlyphGrid, Qt::Key_Home);
    expectGraphShows(*font.find(U'A'));

    // Closing the window takes the baseline away; the graph keeps its cells.
    fonts->close();
    EXPECT_EQ(graf()->baseline(), std::nullopt);
    EXPECT_FALSE(grafA11y->text(QAccessible::Description).contains(QStringLiteral("baseline")));
}

TEST_F(FontWindowTest, AnEditInTheGraphIsTheGlyphsAndOneUndoTakesItBack)
{
    const Font font = smallFont();
    store(path("small.bdf"), QByteArray::fromStdString(WriteBdf(font)));
    FontWindow *fonts = openWindow();
    ASSERT_TRUE(fonts);
    openFile(fonts, path("small.bdf"));
    clickGlyph(fonts, U'B');
    const BitPicture sampleBefore = fonts->samplePicture();
    retype(fonts->SampleText, QStringLiteral("ABBA"));
    const BitPicture lineBefore = fonts->samplePicture();
    EXPECT_NE(lineBefore, sampleBefore);
    EXPECT_EQ(lineBefore, FontTextLine(font, U"ABBA"));

    // A click on B's paper cell at (4, 0) inks it in the glyph and in the sample line.
    clickCell(4, 0);
    Font edited = font;
    edited.find(U'B')->bitmap.set(4, 0, true);
    EXPECT_EQ(fonts->font().glyphs, edited.glyphs);
    EXPECT_EQ(fonts->samplePicture(), FontTextLine(edited, U"ABBA"));
    EXPECT_EQ(fonts->editor()->undoStack()->count(), 1);

    // One undo of the graph ("Edit:" > "Undo stroke") is one undo of the glyph.
    chooseEdit(window->o_undo);
    EXPECT_EQ(fonts->font().glyphs, font.glyphs);
    EXPECT_EQ(fonts->samplePicture(), lineBefore);
    expectGraphShows(*font.find(U'B'));
    EXPECT_EQ(fonts->editor()->undoStack()->index(), 0);
    // And the redo too.
    chooseEdit(window->o_redo);
    EXPECT_EQ(fonts->font().glyphs, edited.glyphs);
    EXPECT_EQ(fonts->editor()->undoStack()->index(), 1);

    // The font window's own Undo: the glyph and the graph go back together,
    // also after another glyph was chosen.
    clickGlyph(fonts, U'A');
    QTest::mouseClick(fonts->FontUndo, Qt::LeftButton);
    EXPECT_EQ(fonts->font().glyphs, font.glyphs);
    EXPECT_EQ(fonts->chosenGlyph(), std::optional<char32_t>(U'B'));
    expectGraphShows(*font.find(U'B'));
    EXPECT_EQ(fonts->samplePicture(), lineBefore);

    // An undo in the graph past C's arrival puts B's cells back: C must not take them.
    clickGlyph(fonts, U'C');
    ASSERT_EQ(fonts->glyphInGraph(), std::optional<char32_t>(U'C'));
    chooseEdit(window->o_undo);
    EXPECT_EQ(fonts->glyphInGraph(), std::nullopt);
    EXPECT_EQ(graf()->baseline(), std::nullopt);
    EXPECT_EQ(fonts->font().glyphs, font.glyphs);
    clickCell(0, 0); // the graph is the graph's own again
    EXPECT_EQ(fonts->font().glyphs, font.glyphs);
}

TEST_F(FontWindowTest, FieldsAndGraphSizeEditTheGlyphAStepEach)
{
    const Font font = smallFont();
    store(path("small.bdf"), QByteArray::fromStdString(WriteBdf(font)));
    FontWindow *fonts = openWindow();
    ASSERT_TRUE(fonts);
    openFile(fonts, path("small.bdf"));
    retype(fonts->SampleText, QStringLiteral("AB"));
    const int lineWidth = fonts->samplePicture().width();

    // "12" typed digit by digit is one step.
    retype(fonts->GlyphField[0], QStringLiteral("12"));
    EXPECT_EQ(fonts->font().find(U'A')->advance, 12);
    EXPECT_EQ(fonts->samplePicture().width(), lineWidth + 6);
    EXPECT_EQ(fonts->editor()->undoStack()->count(), 1);
    retype(fonts->GlyphField[2], QStringLiteral("-6"));
    EXPECT_EQ(fonts->font().find(U'A')->top, -6);
    EXPECT_EQ(graf()->baseline(), std::optional<long long>(6)); // the last row hangs below the baseline
    retype(fonts->GlyphField[1], QStringLiteral("1"));
    EXPECT_EQ(fonts->font().find(U'A')->left, 1);
    EXPECT_EQ(fonts->editor()->undoStack()->count(), 3);

    // The graph's width field sizes the glyph's box; the new column is paper.
    QLineEdit *width = control<QLineEdit>("GSize(0)");
    retype(width, QStringLiteral("7"));
    const FontGlyph *a = fonts->font().find(U'A');
    EXPECT_EQ(a->bitmap.width(), 7);
    EXPECT_EQ(a->bitmap.height(), 7);
    EXPECT_FALSE(a->bitmap.at(6, 3));
    EXPECT_TRUE(a->bitmap.at(4, 3));

    for (int i = 0; i < 4; ++i)
        QTest::mouseClick(fonts->FontUndo, Qt::LeftButton);
    EXPECT_EQ(fonts->font().glyphs, font.glyphs);
    expectGraphShows(*font.find(U'A'));
    EXPECT_FALSE(fonts->FontUndo->isEnabled());
}

// A glyph wider than the graph can show is listed but kept out of the graph, which says why.
TEST_F(FontWindowTest, AGlyphLargerThanTheGraphStaysOut)
{
    Font font = smallFont();
    FontGlyph wide = glyph(U'W', {"#"}, 100);
    wide.bitmap = BitPicture(97, 3);
    wide.bitmap.set(96, 2, true);
    font.insert(wide);
    store(path("wide.bdf"), QByteArray::fromStdString(WriteBdf(font)));
    FontWindow *fonts = openWindow();
    ASSERT_TRUE(fonts);
    openFile(fonts, path("wide.bdf"));
    clickGlyph(fonts, U'W');
    EXPECT_EQ(fonts->chosenGlyph(), std::optional<char32_t>(U'W'));
    EXPECT_EQ(fonts->glyphInGraph(), std::nullopt);
    EXPECT_EQ(graf()->baseline(), std::nullopt);
    EXPECT_TRUE(fonts->GlyphInGraph->text().contains(QStringLiteral("97 x 3"))) << fonts->GlyphInGraph->text().toStdString();
    // A click in the graph now is the graph's own: the wide glyph keeps its pixels.
    clickCell(0, 0);
    EXPECT_EQ(fonts->font().glyphs, font.glyphs);
    // Its advance can still be set.
    retype(fonts->GlyphField[0], QStringLiteral("90"));
    EXPECT_EQ(fonts->font().find(U'W')->advance, 90);
}

TEST_F(FontWindowTest, GlyphsAddedAndRemoved)
{
    const Font font = smallFont();
    store(path("small.bdf"), QByteArray::fromStdString(WriteBdf(font)));
    FontWindow *fonts = openWindow();
    ASSERT_TRUE(fonts);
    openFile(fonts, path("small.bdf"));

    retype(fonts->GlyphNewCode, QStringLiteral("0x44"));
    QTest::mouseClick(fonts->GlyphAdd, Qt::LeftButton);
    ASSERT_NE(fonts->font().find(U'D'), nullptr);
    EXPECT_EQ(fonts->GlyphGrid->model()->rowCount(), 4);
    EXPECT_EQ(fonts->chosenGlyph(), std::optional<char32_t>(U'D'));
    // A blank glyph is drawn in a box as wide as its advance and as high as the line.
    EXPECT_EQ(window->graphSize().width, 6.0);
    EXPECT_EQ(window->graphSize().height, 9.0); // 7 above the baseline, 2 below (C reaches there)
    EXPECT_EQ(graf()->baseline(), std::optional<long long>(7));
    clickCell(2, 6);
    const FontGlyph *d = fonts->font().find(U'D');
    ASSERT_EQ(d->bitmap.width(), 6);
    EXPECT_TRUE(d->bitmap.at(2, 6));
    EXPECT_EQ(d->top, -7);

    // A code the font has, or no code at all, is refused and changes nothing.
    for (const char *typed : {"A", "0x110000", "zz"}) {
        const std::size_t messages = dialogs->messages.size();
        retype(fonts->GlyphNewCode, QString::fromLatin1(typed));
        QTest::mouseClick(fonts->GlyphAdd, Qt::LeftButton);
        EXPECT_EQ(dialogs->messages.size(), messages + 1) << typed;
        EXPECT_EQ(fonts->font().glyphs.size(), 4u) << typed;
    }

    clickGlyph(fonts, U'B');
    QTest::mouseClick(fonts->GlyphRemove, Qt::LeftButton);
    EXPECT_EQ(fonts->font().find(U'B'), nullptr);
    EXPECT_EQ(fonts->GlyphGrid->model()->rowCount(), 3);
    EXPECT_EQ(fonts->chosenGlyph(), std::optional<char32_t>(U'C'));
    expectGraphShows(*font.find(U'C'));
    QTest::mouseClick(fonts->FontUndo, Qt::LeftButton);
    EXPECT_EQ(*fonts->font().find(U'B'), *font.find(U'B'));
    EXPECT_EQ(fonts->chosenGlyph(), std::optional<char32_t>(U'B'));

    // Closing with changes not saved asks first; "No" keeps the window.
    dialogs->messages.clear();
    dialogs->answers = {QMessageBox::No};
    EXPECT_FALSE(fonts->close());
    ASSERT_EQ(dialogs->messages.size(), 1u);
    EXPECT_TRUE(fonts->isVisible());
    dialogs->answers = {QMessageBox::Yes};
    EXPECT_TRUE(fonts->close());
}

// A u8g2 font between random bytes of a dump: written back in place (the
// bytes around it unchanged), refused when it grows, saved as BDF.
TEST_F(FontWindowTest, SavedInPlaceIntoTheDumpAndAsBdf)
{
    const Font font = smallFont();
    const U8g2Bytes encoded = WriteU8g2(font);
    ASSERT_TRUE(encoded.ok()) << encoded.failure;
    const QByteArray before = QByteArray(100, '\x5A');
    const QByteArray after = QByteArray(100, '\xA5');
    const QString dump = path("fw.bin");
    const QByteArray original = before + QByteArray::fromStdString(encoded.bytes) + after;
    store(dump, original);
    dialogs->fileAnswers.push_back({dump, {}});
    window->o_file[0]->trigger();

    FontWindow *fonts = openWindow();
    ASSERT_TRUE(fonts);
    EXPECT_EQ(fonts->FontSource->currentIndex(), 0); // the dump map's pointer
    EXPECT_EQ(fonts->FontFile->text(), dump);
    // The font's first byte clicked in the dump map: "Open" reads the font there.
    window->o_dumpmap->trigger();
    ASSERT_NE(window->dumpMap(), nullptr);
    MapView *map = window->dumpMap()->view();
    ASSERT_TRUE(QTest::qWaitForWindowExposed(window->dumpMap()));
    ASSERT_FALSE(map->placeRect(100).isEmpty());
    QTest::mouseClick(map, Qt::LeftButton, {}, map->placeRect(100).center());
    ASSERT_EQ(map->mark(), std::optional<std::int64_t>(100));
    pick(fonts->FontFormat, 1); // u8g2
    QTest::mouseClick(fonts->FontOpen, Qt::LeftButton);
    EXPECT_EQ(fonts->FontOffset->text(), QStringLiteral("0x64"));
    ASSERT_EQ(fonts->font().glyphs, unnamed(font.glyphs));
    EXPECT_TRUE(fonts->FontSaveInPlace->isEnabled());

    // Smaller advances encode in no more bytes.
    retype(fonts->GlyphField[0], QStringLiteral("5"));
    EXPECT_EQ(fonts->font().find(U'A')->advance, 5);
    QTest::mouseClick(fonts->FontSaveInPlace, Qt::LeftButton);
    EXPECT_TRUE(dialogs->messages.empty()) << dialogs->messages.back().text.toStdString();
    const QByteArray written = contents(dump);
    ASSERT_EQ(written.size(), original.size());
    EXPECT_EQ(written.first(100), before);
    EXPECT_EQ(written.last(100), after);
    const FontRead back = ReadU8g2(std::string_view(written.constData() + 100, std::size_t(written.size() - 100)));
    ASSERT_TRUE(back.ok()) << back.failure;
    EXPECT_EQ(back.font.glyphs, fonts->font().glyphs);

    // A glyph more needs more room than the font has: refused with both sizes, nothing written.
    retype(fonts->GlyphNewCode, QStringLiteral("Z"));
    QTest::mouseClick(fonts->GlyphAdd, Qt::LeftButton);
    clickCell(1, 1);
    const std::size_t grown = WriteU8g2(fonts->font()).bytes.size();
    ASSERT_GT(grown, encoded.bytes.size());
    QTest::mouseClick(fonts->FontSaveInPlace, Qt::LeftButton);
    ASSERT_EQ(dialogs->messages.size(), 1u);
    const QString refusal = dialogs->messages.back().text;
    EXPECT_TRUE(refusal.contains(QString::number(grown))) << refusal.toStdString();
    EXPECT_TRUE(refusal.contains(QString::number(encoded.bytes.size()))) << refusal.toStdString();
    EXPECT_TRUE(refusal.contains(QStringLiteral("fw.bin"))) << refusal.toStdString();
    EXPECT_EQ(contents(dump), written);

    // "Save as..." BDF: a name without extension gets the chosen type's.
    dialogs->fileAnswers.push_back({path("edited"), {}, 0});
    QTest::mouseClick(fonts->FontSaveAs, Qt::LeftButton);
    ASSERT_EQ(dialogs->fileRequests.back().kind, FileDialogKind::Save);
    const BdfRead bdf = ReadBdf(contents(path("edited.bdf")).toStdString());
    ASSERT_TRUE(bdf.ok()) << bdf.failure;
    EXPECT_EQ(unnamed(bdf.font.glyphs), fonts->font().glyphs);
    // As u8g2 C source, the type chosen in the dialog.
    dialogs->fileAnswers.push_back({path("edited.h"), {}, 3});
    QTest::mouseClick(fonts->FontSaveAs, Qt::LeftButton);
    const FontRead source = ReadU8g2Source(contents(path("edited.h")).toStdString(), {});
    ASSERT_TRUE(source.ok()) << source.failure;
    EXPECT_EQ(source.font.glyphs, fonts->font().glyphs);
}

TEST_F(FontWindowTest, ABrokenPlaceIsRefusedAndTheFontStays)
{
    const Font font = smallFont();
    store(path("small.bdf"), QByteArray::fromStdString(WriteBdf(font)));
    store(path("zeros.bin"), QByteArray(64, '\0'));
    FontWindow *fonts = openWindow();
    ASSERT_TRUE(fonts);
    openFile(fonts, path("small.bdf"));
    // No font where the fields say, an offset past the end, an offset that is no number.
    for (const char *offset : {"0", "0x1000", "x"}) {
        const std::size_t messages = dialogs->messages.size();
        retype(fonts->FontFile, path("zeros.bin"));
        pick(fonts->FontFormat, 1);
        retype(fonts->FontOffset, QString::fromLatin1(offset));
        QTest::mouseClick(fonts->FontOpen, Qt::LeftButton);
        ASSERT_EQ(dialogs->messages.size(), messages + 1) << offset;
        EXPECT_TRUE(dialogs->messages.back().text.startsWith(QStringLiteral("Cannot open the font"))) << offset;
        EXPECT_EQ(fonts->font().glyphs, font.glyphs) << offset;
    }
    // A font from a file saves only as a file.
    EXPECT_FALSE(fonts->FontSaveInPlace->isEnabled());

    // The range's start without a dump file: said, and the font stays.
    pick(fonts->FontSource, 1);
    const std::size_t messages = dialogs->messages.size();
    QTest::mouseClick(fonts->FontOpen, Qt::LeftButton);
    ASSERT_EQ(dialogs->messages.size(), messages + 1);
    EXPECT_TRUE(dialogs->messages.back().text.contains(QStringLiteral("dump file"))) << dialogs->messages.back().text.toStdString();
    EXPECT_EQ(fonts->font().glyphs, font.glyphs);
    // With one, the offset the Start field gives ("64", hexadecimal).
    dialogs->fileAnswers.push_back({path("zeros.bin"), {}});
    window->o_file[0]->trigger();
    retype(control<QLineEdit>("Offset(0)"), QStringLiteral("20"));
    pick(fonts->FontSource, 0);
    pick(fonts->FontSource, 1);
    EXPECT_EQ(fonts->FontFile->text(), path("zeros.bin"));
    EXPECT_EQ(fonts->FontOffset->text(), QStringLiteral("0x20"));
    EXPECT_TRUE(fonts->FontOffset->isReadOnly());
}

TEST_F(FontWindowTest, NewFromFontFileOpensTheRenderedFont)
{
    FontWindow *fonts = openWindow();
    ASSERT_TRUE(fonts);
    QTest::mouseClick(fonts->FontNew, Qt::LeftButton);
    FontFromFileDialog *dialog = fonts->newFontDialog();
    ASSERT_NE(dialog, nullptr);
    ASSERT_TRUE(QTest::qWaitForWindowExposed(dialog));
    const Font made = dialog->result();
    ASSERT_FALSE(made.glyphs.empty());
    QTest::mouseClick(dialog->findChild<QPushButton *>(QStringLiteral("FontOk")), Qt::LeftButton);
    EXPECT_EQ(fonts->font(), made);
    EXPECT_FALSE(fonts->FontSaveInPlace->isEnabled());
    EXPECT_EQ(fonts->chosenGlyph(), std::optional<char32_t>(made.glyphs.front().code));

    // Written into a dump in place of a u8g2 font one glyph larger, at the offset typed for the file.
    Font larger = made;
    larger.insert(glyph(0x2588, {"##", "##"}, 3));
    const U8g2Bytes old = WriteU8g2(larger);
    ASSERT_TRUE(old.ok()) << old.failure;
    const QByteArray around(32, '\x77');
    store(path("fw.bin"), around + QByteArray::fromStdString(old.bytes) + around);
    pick(fonts->FontSource, 2);
    retype(fonts->FontFile, path("fw.bin"));
    pick(fonts->FontFormat, 1); // u8g2
    retype(fonts->FontOffset, QStringLiteral("32"));
    QTest::mouseClick(fonts->FontWriteInto, Qt::LeftButton);
    ASSERT_TRUE(dialogs->messages.empty()) << dialogs->messages.back().text.toStdString();
    const QByteArray written = contents(path("fw.bin"));
    EXPECT_EQ(written.first(32), around);
    EXPECT_EQ(written.last(32), around);
    const FontRead back = ReadU8g2(std::string_view(written.constData() + 32, std::size_t(written.size() - 32)));
    ASSERT_TRUE(back.ok()) << back.failure;
    EXPECT_EQ(back.font.glyphs, unnamed(made.glyphs));
    // From then on "Save in place" writes there.
    EXPECT_TRUE(fonts->FontSaveInPlace->isEnabled());
}

TEST_F(FontWindowTest, AScreenReaderHearsEveryGlyphAndField)
{
    Font font = smallFont();
    font.insert(glyph(U' ', {"."}, 3));
    font.insert(glyph(0x416, {"#"}, 2)); // Cyrillic Zhe
    store(path("small.bdf"), QByteArray::fromStdString(WriteBdf(font)));
    FontWindow *fonts = openWindow();
    ASSERT_TRUE(fonts);
    QAction *item = window->findChild<QAction *>(QStringLiteral("o_font"));
    ASSERT_NE(item, nullptr);
    EXPECT_EQ(item->text(), QStringLiteral("Font..."));
    QAccessibleInterface *windowA11y = QAccessible::queryAccessibleInterface(fonts);
    ASSERT_NE(windowA11y, nullptr);
    EXPECT_EQ(windowA11y->role(), QAccessible::Window);
    EXPECT_EQ(windowA11y->text(QAccessible::Name), QStringLiteral("Font"));
    openFile(fonts, path("small.bdf"));

    QAccessibleInterface *grid = QAccessible::queryAccessibleInterface(fonts->GlyphGrid);
    ASSERT_NE(grid, nullptr);
    EXPECT_EQ(grid->text(QAccessible::Name), QStringLiteral("Glyphs"));
    QStringList names;
    for (int i = 0; i < grid->childCount(); ++i)
        if (QAccessibleInterface *cell = grid->child(i); cell && cell->role() == QAccessible::ListItem)
            names << cell->text(QAccessible::Name);
    EXPECT_EQ(names, (QStringList{QStringLiteral("0x20 space"), QStringLiteral("0x41 A"), QStringLiteral("0x42 B"),
                                  QStringLiteral("0x43 C"), QStringLiteral("0x416 Ж")}));

    const std::vector<std::pair<QWidget *, QString>> fields{
        {fonts->GlyphField[0], QStringLiteral("Advance")},   {fonts->GlyphField[1], QStringLiteral("X offset")},
        {fonts->GlyphField[2], QStringLiteral("Y offset")},  {fonts->SampleText, QStringLiteral("Sample text")},
        {fonts->SampleLine, QStringLiteral("Sample line")},  {fonts->FontOffset, QStringLiteral("Offset")},
        {fonts->FontFormat, QStringLiteral("Format")},       {fonts->GlyphNewCode, QStringLiteral("New glyph's character")},
        {fonts->FontSaveInPlace, QStringLiteral("Save in place")}};
    for (const auto &[widget, name] : fields) {
        QAccessibleInterface *a = QAccessible::queryAccessibleInterface(widget);
        ASSERT_NE(a, nullptr);
        EXPECT_EQ(a->text(QAccessible::Name), name) << widget->objectName().toStdString();
    }
    // Every control has an object name.
    for (QWidget *w : fonts->findChildren<QWidget *>())
        if (w->focusPolicy() != Qt::NoFocus && w->isVisible() && w->parentWidget() == fonts) {
            EXPECT_FALSE(w->objectName().isEmpty()) << w->metaObject()->className();
        }
}

} // namespace
