/*
 * Covers the Pictures panel, a named list of pictures in the dump that is saved to a file beside
 * the dump at PictureListPath. Each test starts from cleared settings and a 512-byte patterned
 * dump in a temporary folder, and opens the dump through a scripted file dialog. The tests add,
 * rename, move and remove entries through the panel's widgets, then compare the rows shown with
 * the list read back from disk. Loading an entry by double-click or Enter writes the window's
 * Offset, GSize and layout fields, and the dump map and glyph view draw an outline for each listed
 * picture.
 */
#include "windowtest.h"

#include "app/dumpmap.h"
#include "app/picturepanel.h"
#include "widgets/glyphmapview.h"
#include "widgets/mapview.h"
#include "dump/picturelist.h"
#include "graph/layouts.h"
#include "support/cells.h"
#include "support/failingfs.h"
#include "support/files.h"

#include <QAccessible>

#include <QAction>
#include <QCheckBox>
#include <QLabel>
#include <QLineEdit>
#include <QPushButton>
#include <QSettings>
#include <QSpinBox>
#include <QTemporaryDir>
#include <QTreeWidget>
#include <cerrno>

namespace {

// Every byte is i * 7 + 1 truncated to a char, so any slice such as pattern(512).mid(0x10, 16) is
// known and can be compared with the window's buffer text.
QByteArray pattern(int size)
{
    QByteArray bytes(size, Qt::Uninitialized);
    for (int i = 0; i < size; ++i)
        bytes[i] = char(i * 7 + 1);
    return bytes;
}

void typeInto(QLineEdit *field, const QString &text)
{
    // Ctrl+A makes the typed text replace the whole field.
    QTest::keyClick(field, Qt::Key_A, Qt::ControlModifier);
    QTest::keyClicks(field, text);
}

void typeInto(QSpinBox *field, int value)
{
    field->setFocus();
    QTest::keyClick(field, Qt::Key_A, Qt::ControlModifier);
    QTest::keyClicks(field, QString::number(value));
    // Tab leaves the spin box, finishing the entry as a user would before the next step.
    QTest::keyClick(field, Qt::Key_Tab);
}

class PicturesTest : public WindowTest {
protected:
    void SetUp() override
    {
        // Settings are cleared here and in TearDown, so choices saved by one test do not reach the
        // next.
        QSettings(QStringLiteral("Quillbit"), QStringLiteral("Quillbit")).clear();
        WindowTest::SetUp();
        ASSERT_TRUE(dir.isValid());
        dump = dir.filePath(QStringLiteral("fw.fls"));
        // The dump is 512 patterned bytes, the size that the glyph counts and the "reaches past
        // the end" check below depend on.
        store(dump, pattern(512));
    }
    void TearDown() override { QSettings(QStringLiteral("Quillbit"), QStringLiteral("Quillbit")).clear(); }

    void chooseDump(const QString &path)
    {
        dialogs->fileAnswers.push_back({path, {}});
        // o_file[0] opens the file dialog, which takes the queued answer and makes path the dump.
        window->o_file[0]->trigger();
    }
    // "View:" > "Pictures" through its shortcut, as a user opens it.
    PicturePanel *openPanel()
    {
        window->activateWindow();
        EXPECT_TRUE(QTest::qWaitForWindowActive(window.get()));
        // Ctrl+L opens the panel.
        QTest::keyClick(window.get(), Qt::Key_L, Qt::ControlModifier);
        PicturePanel *panel = window->picturePanel();
        EXPECT_NE(panel, nullptr);
        if (panel) {
            EXPECT_TRUE(QTest::qWaitForWindowExposed(panel));
            // A window of its own to a screen reader, named by its title.
            QAccessibleInterface *a = QAccessible::queryAccessibleInterface(panel);
            EXPECT_EQ(a ? a->role() : QAccessible::NoRole, QAccessible::Window);
            EXPECT_EQ(a ? a->text(QAccessible::Name) : QString(), panel->windowTitle());
        }
        return panel;
    }
    // The fields, size and layout a picture is added from.
    void setPicture(const char *startHex, const char *width, const char *height, int layout)
    {
        // Start is typed in hexadecimal. The layout is chosen by its action's index: the comments
        // below use 0 for pages and 2 for rows.
        typeInto(window->Offset[0], QString::fromLatin1(startHex));
        typeInto(window->GSize[0], QString::fromLatin1(width));
        typeInto(window->GSize[1], QString::fromLatin1(height));
        window->o_layout[std::size_t(layout)]->trigger();
    }
    void add(PicturePanel *panel, const QString &name)
    {
        typeInto(panel->PictureName, name);
        QTest::mouseClick(panel->PictureAdd, Qt::LeftButton);
    }
    void clickRow(PicturePanel *panel, int row)
    {
        QTreeWidget *t = panel->PictureTable;
        // Clicks the centre of the row in viewport coordinates, which is where the tree receives
        // mouse events.
        QTest::mouseClick(t->viewport(), Qt::LeftButton, {}, t->visualItemRect(t->topLevelItem(row)).center());
    }
    QStringList shownNames(PicturePanel *panel) const
    {
        QStringList names;
        for (int i = 0; i < panel->PictureTable->topLevelItemCount(); ++i)
            names << panel->PictureTable->topLevelItem(i)->text(0);
        return names;
    }
    // Reads back the list file beside the dump, which is what the tests take as written.
    PictureList onDisk(const QString &dumpPath) const { return ReadPictureList(PictureListPath(dumpPath), 512).list; }

    QTemporaryDir dir;
    QString dump;
};

TEST_F(PicturesTest, AddRenameMoveRemoveAndLoad)
{
    chooseDump(dump);
    PicturePanel *panel = openPanel();
    ASSERT_NE(panel, nullptr);
    setPicture("10", "16", "8", 2); // rows
    add(panel, QStringLiteral("logo"));
    setPicture("40", "8", "16", 0); // pages
    add(panel, QStringLiteral("icon"));
    ASSERT_TRUE(dialogs->messages.empty()) << dialogs->messages.front().text.toStdString();
    EXPECT_EQ(shownNames(panel), (QStringList{"logo", "icon"}));
    PictureList list = onDisk(dump);
    ASSERT_EQ(list.pictures.size(), 2u);
    EXPECT_EQ(list.pictures[0].start, 0x10);
    EXPECT_EQ(list.pictures[0].width, 16);
    EXPECT_EQ(list.pictures[0].height, 8);
    // Layouts are stored as the text that DescriptionOf gives.
    EXPECT_EQ(list.pictures[0].layout, DescriptionOf(Layout::Rows));
    EXPECT_EQ(list.pictures[1].layout, DescriptionOf(Layout::Pages));

    // Refused names change nothing and say why.
    for (const char *bad : {"a/b", "..", "", "logo"}) {
        SCOPED_TRACE(bad);
        dialogs->messages.clear();
        add(panel, QString::fromLatin1(bad));
        ASSERT_EQ(dialogs->messages.size(), 1u);
        EXPECT_TRUE(dialogs->messages[0].text.startsWith(QStringLiteral("Cannot add"))) << dialogs->messages[0].text.toStdString();
    }
    // Nothing refused reached the file.
    EXPECT_EQ(onDisk(dump), list);
    dialogs->messages.clear();

    // Selects "icon", renames it and moves it up. It becomes row 0 and stays chosen.
    clickRow(panel, 1);
    typeInto(panel->PictureName, QStringLiteral("icon 8x16"));
    QTest::mouseClick(panel->PictureRename, Qt::LeftButton);
    QTest::mouseClick(panel->PictureUp, Qt::LeftButton);
    EXPECT_EQ(shownNames(panel), (QStringList{"icon 8x16", "logo"}));
    EXPECT_EQ(panel->chosen(), std::optional<std::size_t>(0));
    add(panel, QStringLiteral("spare"));
    // Remove takes away the row just added, leaving the two earlier pictures both shown and on
    // disk.
    QTest::mouseClick(panel->PictureRemove, Qt::LeftButton);
    EXPECT_EQ(shownNames(panel), (QStringList{"icon 8x16", "logo"}));
    EXPECT_EQ(onDisk(dump).pictures.size(), 2u);
    EXPECT_EQ(onDisk(dump).pictures[0].name, QStringLiteral("icon 8x16"));

    // A double-click sets the fields, the size and the layout and loads.
    setPicture("0", "32", "16", 0);
    QTreeWidget *t = panel->PictureTable;
    const QPoint logoRow = t->visualItemRect(t->topLevelItem(1)).center();
    QTest::mouseClick(t->viewport(), Qt::LeftButton, {}, logoRow);
    QTest::mouseDClick(t->viewport(), Qt::LeftButton, {}, logoRow);
    EXPECT_EQ(window->Offset[0]->text(), QStringLiteral("10"));
    // 16 pixels wide in rows is two bytes a row, times 8 rows, which makes 16 = 0x10 bytes.
    EXPECT_EQ(window->Offset[2]->text(), QStringLiteral("10")); // 16 x 8 in rows: two bytes a row
    EXPECT_EQ(window->GSize[0]->text(), QStringLiteral("16"));
    EXPECT_EQ(window->GSize[1]->text(), QStringLiteral("8"));
    EXPECT_TRUE(window->o_layout[2]->isChecked());
    EXPECT_EQ(window->layoutChoice().layout, Layout::Rows);
    // The buffer holds the 16 bytes from 0x10 as upper-case hexadecimal.
    EXPECT_EQ(window->bufferText(), QString::fromLatin1(pattern(512).mid(0x10, 16).toHex().toUpper()));
    EXPECT_TRUE(dialogs->messages.empty());
    // The graph shows the picture loaded, "Buffer2Graph" left as it was.
    EXPECT_FALSE(window->AutoHoleBuffer->isChecked());
    CellGrid shown;
    // The expected grid is computed from the buffer with the same layout, independently of the
    // window.
    LayoutBufferToGrid(window->bufferText(), window->graphSize(), window->layoutChoice(), shown);
    EXPECT_EQ(window->pixelGrid(), shown);
    // The grid has at least one set cell, so the comparison above cannot pass on two empty grids.
    EXPECT_FALSE(setCells(shown).empty());

    // Enter on the chosen row loads too.
    clickRow(panel, 0);
    // Row 0 is now "icon 8x16", stored at 0x40.
    QTest::keyClick(t, Qt::Key_Return);
    EXPECT_EQ(window->Offset[0]->text(), QStringLiteral("40"));
    EXPECT_EQ(window->bufferText(), QString::fromLatin1(pattern(512).mid(0x40, 16).toHex().toUpper()));
}

TEST_F(PicturesTest, TheListIsReadWithTheDumpAndABadOneIsKept)
{
    // The second entry starts at byte 500 of the 512-byte dump and is expected to be refused as
    // reaching past the end.
    const QByteArray bad = R"({"format": "quillbit-pictures", "version": 1, "pictures": [
        {"name": "logo", "start": 16, "width": 16, "height": 8, "layout": "rows"},
        {"name": "tail", "start": 500, "width": 32, "height": 8}]})";
    store(PictureListPath(dump), bad);
    PicturePanel *panel = openPanel();
    ASSERT_NE(panel, nullptr);
    // No dump is open yet, so the panel is empty and Add is disabled.
    EXPECT_EQ(shownNames(panel), QStringList());
    EXPECT_FALSE(panel->PictureAdd->isEnabled()); // no dump: no list to keep
    ASSERT_TRUE(window->openDumpFile(dump)); // as a drop or the command line opens it
    ASSERT_EQ(dialogs->messages.size(), 1u);
    EXPECT_TRUE(dialogs->messages[0].text.contains(QStringLiteral("picture 2 \"tail\": reaches past the end")))
        << dialogs->messages[0].text.toStdString();
    // The readable entry is kept and the bad one dropped. Because the file is not rewritten, the
    // note warns that the list lasts for this session only.
    EXPECT_EQ(shownNames(panel), QStringList{"logo"});
    EXPECT_TRUE(panel->PictureListNote->text().contains(QStringLiteral("this session only")));

    setPicture("0", "8", "8", 0);
    add(panel, QStringLiteral("icon"));
    EXPECT_EQ(shownNames(panel), (QStringList{"logo", "icon"}));
    EXPECT_EQ(dialogs->messages.size(), 1u);
    // Adding "icon" raised no new message, and the bad file is left byte for byte as it was.
    EXPECT_EQ(contents(PictureListPath(dump)), bad);

    // Another dump, through "Set": its own list, which can be written.
    const QString other = dir.filePath(QStringLiteral("other.fls"));
    store(other, pattern(64));
    chooseDump(other);
    // The other dump has no list file, so the panel is empty and the session-only note is gone.
    EXPECT_EQ(shownNames(panel), QStringList());
    EXPECT_FALSE(panel->PictureListNote->text().contains(QStringLiteral("session")));
}

TEST_F(PicturesTest, AFolderThatRefusesTheListIsToldOnce)
{
    // The window's file system refuses to write, as a folder without write permission would.
    auto refusing = std::make_shared<RefusingFolder>();
    window->useFileSystem(refusing);
    chooseDump(dump);
    PicturePanel *panel = openPanel();
    ASSERT_NE(panel, nullptr);
    setPicture("0", "8", "8", 0);
    add(panel, QStringLiteral("one"));
    add(panel, QStringLiteral("two"));
    // Two adds give a single message, which includes the system's text for EACCES.
    ASSERT_EQ(dialogs->messages.size(), 1u);
    EXPECT_TRUE(dialogs->messages[0].text.contains(QStringLiteral("cannot be written")));
    EXPECT_TRUE(dialogs->messages[0].text.contains(systemText(EACCES)));
    EXPECT_EQ(shownNames(panel), (QStringList{"one", "two"}));
    EXPECT_TRUE(panel->PictureListNote->text().contains(QStringLiteral("this session only")));
    // The list lives on in the session only, and no file was created.
    EXPECT_FALSE(QFileInfo::exists(PictureListPath(dump)));
}

TEST_F(PicturesTest, CopyItTakesTheListAlong)
{
    chooseDump(dump);
    PicturePanel *panel = openPanel();
    ASSERT_NE(panel, nullptr);
    setPicture("10", "16", "8", 2);
    add(panel, QStringLiteral("logo"));
    const QString copy = dir.filePath(QStringLiteral("copy.fls"));
    dialogs->fileAnswers.push_back({copy, {}});
    // o_file[1] copies the dump to the queued path and makes the copy the open dump.
    window->o_file[1]->trigger();
    ASSERT_EQ(window->dumpPath(), copy);
    // The list file was copied with it, identical to the original's.
    EXPECT_EQ(contents(PictureListPath(copy)), contents(PictureListPath(dump)));
    EXPECT_EQ(shownNames(panel), QStringList{"logo"});
    EXPECT_TRUE(dialogs->messages.empty());
}

TEST_F(PicturesTest, TheMapOutlinesEveryListedPictureWithItsName)
{
    const QByteArray json = R"({"format": "quillbit-pictures", "version": 1, "pictures": [
        {"name": "logo", "start": 32, "width": 16, "height": 16},
        {"name": "font", "start": 160, "width": 8, "height": 8,
         "glyphs": {"width": 8, "height": 8, "count": 4}}]})";
    // The dump is now all zero bytes, so the map shows no ink.
    store(dump, QByteArray(512, '\0')); // white, so that only the outlines have colour
    store(PictureListPath(dump), json);
    chooseDump(dump);
    window->activateWindow();
    // Ctrl+M opens the dump map.
    QTest::keyClick(window.get(), Qt::Key_M, Qt::ControlModifier);
    DumpMap *map = window->dumpMap();
    ASSERT_NE(map, nullptr);
    ASSERT_TRUE(QTest::qWaitForWindowExposed(map));
    map->MapWidth->setValue(16);
    MapView *view = map->view();
    ASSERT_EQ(window->document().pictures()->pictures().size(), 2u) << (dialogs->messages.empty() ? std::string() : dialogs->messages[0].text.toStdString());
    ASSERT_EQ(view->outlines().size(), 2u);
    EXPECT_EQ(view->outlines()[1].length, 32); // the glyph table, not its first glyph

    // The outline colour. outlined counts the pixels of a fresh grab that have it exactly.
    const QRgb outline = qRgb(0, 120, 90);
    const auto outlined = [&] {
        const QImage shot = view->grab().toImage().convertToFormat(QImage::Format_RGB32);
        int count = 0;
        for (int y = 0; y < shot.height(); ++y)
            for (int x = 0; x < shot.width(); ++x)
                count += shot.pixel(x, y) == outline;
        return count;
    };
    // Each name's label sits on the picture's first byte.
    const QImage shot = view->grab().toImage().convertToFormat(QImage::Format_RGB32);
    // The pixel just inside each picture's first byte belongs to its name label.
    for (const std::int64_t start : {32, 160})
        EXPECT_EQ(shot.pixel(view->byteRect(start).topLeft() + QPoint(1, 1)), outline) << start;
    // Byte 0 is in no listed picture.
    EXPECT_NE(shot.pixel(view->byteRect(0).center()), outline);
    EXPECT_TRUE(view->describe().endsWith(QStringLiteral("pictures in view: logo, font"))) << view->describe().toStdString();
    EXPECT_GT(outlined(), 0);

    // The outlines follow the list (the map has the focus: the menu item opens the list).
    window->o_pictures->trigger();
    PicturePanel *panel = window->picturePanel();
    ASSERT_NE(panel, nullptr);
    ASSERT_TRUE(QTest::qWaitForWindowExposed(panel));
    clickRow(panel, 0);
    typeInto(panel->PictureName, QStringLiteral("boot logo"));
    QTest::mouseClick(panel->PictureRename, Qt::LeftButton);
    // Renaming in the panel reaches the map's outline at once.
    EXPECT_EQ(view->outlines()[0].name, QStringLiteral("boot logo"));
    EXPECT_TRUE(panel->PictureRemove->isEnabled());
    EXPECT_EQ(panel->chosen(), std::optional<std::size_t>(0));
    QTest::mouseClick(panel->PictureRemove, Qt::LeftButton);
    EXPECT_EQ(shownNames(panel), QStringList{"font"});
    // After the removal, "font" is row 0. It is chosen again before the next removal.
    clickRow(panel, 0);
    EXPECT_EQ(panel->chosen(), std::optional<std::size_t>(0));
    QTest::mouseClick(panel->PictureRemove, Qt::LeftButton);
    EXPECT_EQ(shownNames(panel), QStringList());
    EXPECT_TRUE(view->outlines().empty());
    // With the list empty, the map shows neither outlines nor outline pixels.
    EXPECT_EQ(outlined(), 0);
}

TEST_F(PicturesTest, AGlyphTableIsAddedFromTheMapAndLoadsBackIntoGlyphMode)
{
    chooseDump(dump);
    PicturePanel *panel = openPanel();
    ASSERT_NE(panel, nullptr);
    window->o_layout[2]->trigger(); // rows: 8 bytes an 8 x 8 glyph
    typeInto(window->Offset[0], QStringLiteral("1F0")); // the Start field is not the table's start
    window->o_dumpmap->trigger();
    DumpMap *map = window->dumpMap();
    ASSERT_NE(map, nullptr);
    ASSERT_TRUE(QTest::qWaitForWindowExposed(map));
    // Turns on glyph mode. The phase field sets the table's start at 0x20, with a stride of 9
    // bytes, first character 65, 4 glyphs a row and 20 glyphs.
    QTest::mouseClick(map->MapGlyphs, Qt::LeftButton);
    typeInto(map->MapGlyphStride, 9);
    typeInto(map->MapFirstChar, 65);
    typeInto(map->MapGlyphsPerRow, 4);
    typeInto(map->MapPhase, 0x20);
    typeInto(map->MapGlyphCount, 20);

    // The picture is taken from the map's glyph table, not from Start, so it starts at 0x20.
    add(panel, QStringLiteral("font"));
    // "to the end": the whole glyphs from 0x20 to the end of 512 bytes.
    typeInto(map->MapGlyphCount, 0);
    add(panel, QStringLiteral("all"));
    // More glyphs than the dump holds: refused, nothing written.
    typeInto(map->MapGlyphCount, 54);
    dialogs->messages.clear();
    add(panel, QStringLiteral("too many"));
    ASSERT_EQ(dialogs->messages.size(), 1u);
    EXPECT_TRUE(dialogs->messages[0].text.contains(QStringLiteral("holds 53 of them"))) << dialogs->messages[0].text.toStdString();
    dialogs->messages.clear();

    const PictureList list = onDisk(dump);
    ASSERT_EQ(list.pictures.size(), 2u);
    const NamedPicture &font = list.pictures[0];
    EXPECT_EQ(font.start, 0x20);
    EXPECT_EQ(font.width, 8);
    EXPECT_EQ(font.height, 8);
    EXPECT_EQ(font.layout, DescriptionOf(Layout::Rows));
    ASSERT_TRUE(font.glyphs);
    GlyphTable expected;
    expected.count = 20;
    expected.perRow = 4;
    expected.stride = 9;
    expected.firstChar = 65;
    EXPECT_EQ(*font.glyphs, expected);
    ASSERT_TRUE(list.pictures[1].glyphs);
    // (512 - 32 - 8) / 9 = 52 whole strides, plus the first glyph, gives 53.
    EXPECT_EQ(list.pictures[1].glyphs->count, 53); // (512 - 0x20 - 8) / 9 + 1
    EXPECT_TRUE(contents(PictureListPath(dump)).contains("\"glyphs\""));
    // Column 4 shows the glyph size and count.
    EXPECT_EQ(panel->PictureTable->topLevelItem(0)->text(4), QStringLiteral("8 x 8, 20"));

    // Elsewhere, plain map, another layout: a double-click brings the table back.
    QTest::mouseClick(map->MapGlyphs, Qt::LeftButton);
    ASSERT_FALSE(map->glyphMode());
    EXPECT_FALSE(window->document().glyphTable());
    window->o_layout[0]->trigger();
    // The fields and the layout are set to other values, so that the reloading shows.
    setPicture("0", "16", "8", 0);
    QTreeWidget *t = panel->PictureTable;
    const QPoint fontRow = t->visualItemRect(t->topLevelItem(0)).center();
    QTest::mouseClick(t->viewport(), Qt::LeftButton, {}, fontRow);
    // Loading the entry restores glyph mode and every field of the table.
    QTest::mouseDClick(t->viewport(), Qt::LeftButton, {}, fontRow);
    EXPECT_TRUE(dialogs->messages.empty());
    EXPECT_TRUE(map->MapGlyphs->isChecked());
    EXPECT_TRUE(map->glyphView()->isVisible());
    EXPECT_FALSE(map->view()->isVisible());
    EXPECT_EQ(map->MapGlyphWidth->value(), 8);
    EXPECT_EQ(map->MapGlyphHeight->value(), 8);
    EXPECT_EQ(map->MapGlyphsPerRow->value(), 4);
    EXPECT_EQ(map->MapGlyphStride->value(), 9);
    EXPECT_EQ(map->MapGlyphCount->value(), 20);
    EXPECT_EQ(map->MapFirstChar->value(), 65);
    EXPECT_EQ(map->MapPhase->value(), 0x20);
    EXPECT_EQ(map->glyphView()->glyphGeometry().start(), 0x20);
    EXPECT_EQ(map->glyphView()->glyphGeometry().stride(), 9);
    // Glyph 1 starts at 0x29: the map's table is the listed one.
    EXPECT_EQ(map->glyphView()->glyphGeometry().glyphOffset(1), 0x29);
    // The fields, the size and the layout as "L" loads glyph 0.
    EXPECT_EQ(window->Offset[0]->text(), QStringLiteral("20"));
    EXPECT_EQ(window->GSize[0]->text(), QStringLiteral("8"));
    EXPECT_EQ(window->GSize[1]->text(), QStringLiteral("8"));
    EXPECT_TRUE(window->o_layout[2]->isChecked());
    EXPECT_EQ(window->bufferText(), QString::fromLatin1(pattern(512).mid(0x20, 8).toHex().toUpper()));

    // Glyph mode outlines the listed pictures too, each name on its first glyph shown.
    GlyphMapView *glyphs = map->glyphView();
    EXPECT_TRUE(glyphs->describe().endsWith(QStringLiteral("pictures in view: font, all"))) << glyphs->describe().toStdString();
    const QImage shot = glyphs->grab().toImage().convertToFormat(QImage::Format_RGB32);
    // Glyph 0's outline pixel has the same colour as the byte map's.
    EXPECT_EQ(shot.pixel(glyphs->glyphRect(0).topLeft() + QPoint(1, 1)), qRgb(0, 120, 90));
    EXPECT_EQ(glyphs->outlines().size(), 2u);

    // The map's fields keep writing to the table the list brought back.
    typeInto(map->MapGlyphStride, 10);
    ASSERT_TRUE(window->document().glyphTable());
    EXPECT_EQ(window->document().glyphTable()->stride, 10);
    EXPECT_EQ(window->document().glyphTable()->count, 20);
    EXPECT_EQ(window->document().glyphStart(), 0x20);
}

} // namespace
