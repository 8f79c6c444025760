/*
 * Drives the graph's bitmap export and import through the GrSave and GrLoad buttons, with each
 * file dialog answered from a queue instead of a real dialog. The Bitmap fixture keeps the
 * pictures in a temporary folder, queues the next dialog's answer with choose, and types into the
 * size fields as a user would. The tests check the written picture pixel by pixel, and the grid,
 * size fields and canvas after a load. They also check the name each dialog presets, and that a
 * cancel or a failure leaves the grid, the sizes, the canvas and Buffer2Graph as they were.
 */
#include "windowtest.h"

#include "widgets/graphcanvas.h"
#include "support/bmp.h"
#include "support/cells.h"

#include <QCheckBox>
#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QLineEdit>
#include "widgets/bufferedit.h"
#include <QPushButton>
#include <QTemporaryDir>
#include <functional>

namespace {

class Bitmap : public WindowTest {
protected:
    // GSize(0), (1) and (2) are the width, height and zoom fields, as the accessibility table
    // names them.
    QLineEdit *size(int i) const { return control<QLineEdit>(QStringLiteral("GSize(%1)").arg(i)); }
    QCheckBox *autoHole() const { return control<QCheckBox>("AutoHoleBuffer"); }
    GraphCanvas *graf() const { return control<GraphCanvas>("Graf"); }
    QString path(const QString &name) const { return dir.filePath(name); }

    // Queues the answer of the next file dialog. The clicks marked cancelled below have no answer
    // queued.
    void choose(const QString &file) { dialogs->fileAnswers.push_back({file, {}}); }
    void clickSave() { QTest::mouseClick(control<QPushButton>("GrSave"), Qt::LeftButton); }
    void clickLoad() { QTest::mouseClick(control<QPushButton>("GrLoad"), Qt::LeftButton); }

    // Replaces a size field's text by typing, as a user would.
    void setField(int i, const QString &text)
    {
        // Everything is selected first, so the typed text replaces the field's contents instead of
        // being inserted at the cursor.
        size(i)->selectAll();
        QTest::keyClicks(size(i), text);
    }

    QString sizes() const { return size(0)->text() + " x " + size(1)->text(); }

    // Export writes an unset cell in the canvas's Base colour, which need not be white, so
    // expectations compare against this colour.
    QColor background() const { return graf()->palette().color(QPalette::Base); }

    // A picture of the given size, white except where ink says black.
    QString picture(const QString &name, int width, int height, const std::function<bool(int, int)> &ink)
    {
        // White ground with pure black ink. Only qRgb(0, 0, 0) is shown by these tests to set a
        // cell on import.
        QImage image(width, height, QImage::Format_RGB32);
        image.fill(Qt::white);
        for (int y = 0; y < height; ++y)
            for (int x = 0; x < width; ++x)
                if (ink(x, y))
                    image.setPixel(x, y, qRgb(0, 0, 0));
        EXPECT_TRUE(image.save(path(name), "bmp"));
        return path(name);
    }

    // Writes the bytes exactly as given, for files that are no valid picture. gtest's ASSERT
    // macros need a function returning void, so this one, which returns the path, uses EXPECT.
    QString file(const QString &name, const QByteArray &bytes) const
    {
        QFile f(path(name));
        EXPECT_TRUE(f.open(QIODevice::WriteOnly));
        f.write(bytes);
        return path(name);
    }

    Cells setCellsWithin(int width, int height) const { return setCells(window->pixelGrid(), width, height); }

    QTemporaryDir dir;
};

} // namespace

TEST_F(Bitmap, ExportIsOnePixelPerCellAtEveryZoomAndReadsBackTheSame)
{
    const Cells cells{{0, 0}, {31, 15}, {4, 9}, {20, 3}};
    for (const auto &[x, y] : cells)
        window->pixelGrid().set(x, y, true);
    window->pixelGrid().set(40, 2, true); // beyond the width: not in the file

    // Zoom 1, 2 and 30 reach both ends of the zoom field's range. The file must still be 32 x 16
    // pixels, one pixel per cell of the default grid.
    for (const char *zoom : {"1", "2", "30"}) {
        SCOPED_TRACE(zoom);
        setField(2, zoom);
        // Recorded before the save so the canvas size afterwards can be compared with it.
        const QSize shown = graf()->size();
        const QString saved = path(QStringLiteral("zoom%1.bmp").arg(zoom));
        choose(saved);
        clickSave();

        QFile raw(saved);
        ASSERT_TRUE(raw.open(QIODevice::ReadOnly));
        EXPECT_TRUE(raw.read(2) == "BM") << "a Windows bitmap";
        const QImage image(saved);
        ASSERT_EQ(image.size(), QSize(32, 16));
        for (int y = 0; y < 16; ++y)
            for (int x = 0; x < 32; ++x)
                ASSERT_EQ(image.pixel(x, y), cells.count({x, y}) ? qRgb(0, 0, 0) : background().rgb()) << x << "," << y;
        EXPECT_EQ(graf()->size(), shown) << "the zoomed graph is restored";
        EXPECT_EQ(graf()->scaleWidth(), 32);
        EXPECT_EQ(graf()->scaleHeight(), 16);
    }

    // Read back over a cleared grid and a different size.
    for (const auto &[x, y] : cells)
        window->pixelGrid().set(x, y, false);
    // Shrinking the fields to 10 x 5 before loading shows that the import sets them back from the
    // picture, to 32 x 16.
    setField(0, "10");
    setField(1, "5");
    choose(path("zoom30.bmp"));
    clickLoad();
    EXPECT_EQ(sizes(), "32 x 16");
    EXPECT_EQ(setCellsWithin(32, 16), cells);
    // (40,2) lies outside the 32 x 16 picture, so the import leaves it set.
    EXPECT_TRUE(window->pixelGrid().at(40, 2)) << "outside the picture";
    EXPECT_EQ(graf()->look(31, 15), GraphCanvas::Look::Filled);
    EXPECT_TRUE(dialogs->messages.empty());
}

TEST_F(Bitmap, DialogsAskForBitmapsAndRememberTheirOwnNames)
{
    const QString saved = path("saved.bmp");
    const QString loaded = picture("loaded.bmp", 4, 4, [](int, int) { return false; });
    choose(saved);
    clickSave();
    choose(loaded);
    clickLoad();
    clickSave(); // cancelled
    clickLoad(); // cancelled
    // Save and load alternate, and the two middle clicks have no queued answer. Each preset is the
    // last file accepted in that same kind of dialog, and a cancel does not change it.
    clickSave();
    clickLoad();

    ASSERT_EQ(dialogs->fileRequests.size(), 6u);
    // Saves are requests 0, 2 and 4; loads are 1, 3 and 5. The first of each kind has no preset,
    // and later ones show that kind's last accepted file even after a cancel.
    const QString presets[] = {"", "", saved, loaded, saved, loaded};
    for (std::size_t i = 0; i < 6; ++i) {
        SCOPED_TRACE(i);
        const FileDialogRequest &request = dialogs->fileRequests[i];
        EXPECT_EQ(request.presetName, presets[i]);
        // Every request carries the same flag value, save and open alike.
        EXPECT_EQ(request.flags, 2625542u);
        // Bitmaps stay the first and preset filter; the other formats follow.
        EXPECT_TRUE(request.filter.startsWith("Bitmap|*.bmp|")) << request.filter.toStdString();
        EXPECT_EQ(request.kind, i % 2 == 0 ? FileDialogKind::Save : FileDialogKind::Open);
    }
}

TEST_F(Bitmap, CancelChangesNothing)
{
    // A load comes first, so the open dialogs have a remembered name while the save dialogs have
    // none.
    const QString earlier = picture("earlier.bmp", 4, 4, [](int x, int y) { return x == y; });
    choose(earlier);
    clickLoad();
    setField(0, "32");
    setField(1, "16");
    window->pixelGrid().set(9, 9, true);
    // Space on the checkbox ticks Buffer2Graph, and the ASSERT confirms that it took.
    QTest::keyClick(autoHole(), Qt::Key_Space);
    ASSERT_TRUE(autoHole()->isChecked());
    const CellGrid grid = window->pixelGrid();
    const QSize shown = graf()->size();

    // An answer with no file and a reason stands for a dialog the user cancelled.
    dialogs->fileAnswers.push_back({std::nullopt, QStringLiteral("cancelled")});
    clickSave();
    dialogs->fileAnswers.push_back({std::nullopt, QStringLiteral("cancelled")});
    clickLoad();
    EXPECT_EQ(window->pixelGrid(), grid);
    EXPECT_EQ(sizes(), "32 x 16");
    EXPECT_EQ(graf()->size(), shown);
    EXPECT_TRUE(autoHole()->isChecked());
    EXPECT_TRUE(QDir(dir.path()).entryList(QDir::Files) == QStringList{"earlier.bmp"}) << "no file written";
    EXPECT_TRUE(dialogs->messages.empty());

    clickSave();
    clickLoad();
    // Requests 3 and 4 are the save and the load just made. A cancelled dialog remembers no name,
    // so the save preset is still empty and the load preset is still earlier.
    ASSERT_EQ(dialogs->fileRequests.size(), 5u);
    EXPECT_EQ(dialogs->fileRequests[3].presetName, "") << "nothing was ever saved";
    EXPECT_EQ(dialogs->fileRequests[4].presetName, earlier);
}

TEST_F(Bitmap, DarkGreyPixelsSetNothing)
{
    // A grey ground, a white top row, and two pixels one step from black. None is pure black, so
    // no cell is set, yet the fields still take the picture's 20 x 10 size.
    QImage image(20, 10, QImage::Format_RGB32);
    image.fill(qRgb(64, 64, 64));
    for (int x = 0; x < 20; ++x)
        image.setPixel(x, 0, qRgb(255, 255, 255));
    image.setPixel(3, 3, qRgb(1, 1, 1));
    image.setPixel(4, 4, qRgb(0, 0, 1));
    ASSERT_TRUE(image.save(path("grey.bmp")));
    window->pixelGrid().set(3, 3, true); // cleared by the import

    choose(path("grey.bmp"));
    clickLoad();
    EXPECT_EQ(sizes(), "20 x 10");
    // The whole grid is checked, so the cell set at (3,3) before the import must have been
    // cleared.
    EXPECT_EQ(setCellsWithin(CellGrid::Size, CellGrid::Size), Cells{});
}

TEST_F(Bitmap, ImportTakesThePictureSizeAsFarAsTheGridGoes)
{
    struct Case {
        const char *name;
        int width, height;
        const char *sizes;
        int shownColumns, shownRows;
    };
    // The expected field values for each picture: 100 x 70 reads 96 x 70, and 150 x 120 reads 96 x
    // 101, with the canvas showing that many columns and rows.
    const Case cases[] = {
        {"100 x 70: width held to 96, height taken as it is", 100, 70, "96 x 70", 96, 70},
        {"150 x 120: the part that fits", 150, 120, "96 x 101", 96, 101},
    };
    // A cell is inked when x + 2y is a multiple of 7, for example (0,0), (7,0), (5,1) and (3,2).
    const auto ink = [](int x, int y) { return (x + 2 * y) % 7 == 0; };
    for (const Case &c : cases) {
        SCOPED_TRACE(c.name);
        // The grid is cleared between cases, so each case sees only its own picture.
        window->pixelGrid().clear();
        choose(picture(QStringLiteral("%1x%2.bmp").arg(c.width).arg(c.height), c.width, c.height, ink));
        clickLoad();
        EXPECT_EQ(sizes(), c.sizes);
        EXPECT_EQ(graf()->scaleWidth(), c.shownColumns);
        EXPECT_EQ(graf()->scaleHeight(), c.shownRows);
        Cells expected;
        // The expected cells are the picture clipped to CellGrid::Size on both axes, whatever part
        // of it the canvas shows.
        for (int x = 0; x < std::min(c.width, CellGrid::Size); ++x)
            for (int y = 0; y < std::min(c.height, CellGrid::Size); ++y)
                if (ink(x, y))
                    expected.insert({x, y});
        EXPECT_EQ(setCellsWithin(CellGrid::Size, CellGrid::Size), expected) << "every cell, shown or not";
        EXPECT_EQ(tagOf(graf()), QString());
    }
}

TEST_F(Bitmap, SmallImportKeepsTheCellsOutsideIt)
{
    window->pixelGrid().set(20, 3, true);
    window->pixelGrid().set(20, 12, true);
    choose(picture("small.bmp", 8, 8, [](int x, int y) { return x == 1 && y == 1; }));
    clickLoad();
    // The 8 x 8 picture sets the fields to 8 x 8. Cells (20,3) and (20,12) lie outside it and are
    // still filled once the fields are back at 32 x 16.
    EXPECT_EQ(sizes(), "8 x 8");
    EXPECT_TRUE(window->pixelGrid().at(1, 1));

    setField(0, "32");
    setField(1, "16");
    EXPECT_EQ(graf()->look(20, 3), GraphCanvas::Look::Filled);
    EXPECT_EQ(graf()->look(20, 12), GraphCanvas::Look::Filled);
}

TEST_F(Bitmap, ImportUnticksBuffer2GraphAndLeavesTheBuffer)
{
    // Typing FF and ticking Buffer2Graph fills the grid from the buffer, so (0,0) is set before
    // the import.
    QTest::keyClicks(control<BufferEdit>("Buffer"), "FF");
    QTest::keyClick(autoHole(), Qt::Key_Space);
    ASSERT_TRUE(window->pixelGrid().at(0, 0));

    choose(picture("one.bmp", 10, 10, [](int x, int y) { return x == 5 && y == 5; }));
    clickLoad();
    // Loading unticks Buffer2Graph and keeps the buffer text. The grid now holds the picture's
    // single cell, so (0,0) is only outlined.
    EXPECT_FALSE(autoHole()->isChecked());
    EXPECT_EQ(window->bufferText(), "FF");
    EXPECT_EQ(setCellsWithin(10, 10), (Cells{{5, 5}})) << "the picture, not the buffer";
    EXPECT_EQ(graf()->look(5, 5), GraphCanvas::Look::Filled);
    EXPECT_EQ(graf()->look(0, 0), GraphCanvas::Look::Outline);
}

TEST_F(Bitmap, ExportWithBuffer2GraphTickedWritesTheEditsThenShowsTheBuffer)
{
    QTest::keyClicks(control<BufferEdit>("Buffer"), "01");
    QTest::keyClick(autoHole(), Qt::Key_Space);
    // With buffer 01 and Buffer2Graph ticked, a click at the centre of cell (5,5) sets that cell
    // in the grid.
    QTest::mouseClick(graf(), Qt::LeftButton, {}, graf()->cellRect(5, 5).center());
    ASSERT_TRUE(window->pixelGrid().at(5, 5));

    choose(path("edited.bmp"));
    clickSave();
    const QImage image(path("edited.bmp"));
    ASSERT_EQ(image.size(), QSize(32, 16));
    // The saved picture holds both the clicked cell and (0,0), which comes from the buffer.
    EXPECT_EQ(image.pixel(5, 5), qRgb(0, 0, 0));
    EXPECT_EQ(image.pixel(0, 0), qRgb(0, 0, 0));

    // After the save the grid is rebuilt from the buffer, which drops the click at (5,5).
    EXPECT_FALSE(window->pixelGrid().at(5, 5)) << "rebuilt from the buffer";
    EXPECT_EQ(graf()->look(5, 5), GraphCanvas::Look::Outline);
    EXPECT_EQ(graf()->look(0, 0), GraphCanvas::Look::Filled);
}

TEST_F(Bitmap, BadPictureGetsTheFailureBoxAndChangesNothingElse)
{
    QTest::keyClicks(control<BufferEdit>("Buffer"), "0F");
    QTest::keyClick(autoHole(), Qt::Key_Space);
    const CellGrid grid = window->pixelGrid();
    const QSize shown = graf()->size();

    // The bytes of a valid 32 x 16 bitmap, which the bad cases below cut short or overwrite.
    const QByteArray good = [this] {
        picture("good.bmp", 32, 16, [](int x, int) { return x == 3; });
        QFile f(path("good.bmp"));
        return f.open(QIODevice::ReadOnly) ? f.readAll() : QByteArray();
    }();
    ASSERT_FALSE(good.isEmpty());
    QByteArray scrambled = good;
    // Overwrites the 40 bytes from offset 14, where bmpHeader lays out the 40-byte info header.
    scrambled.replace(14, 40, QByteArray(40, '\xA5'));
    // Made and then removed at once, so nothing is at this path when the dialog returns it.
    const QString vanished = picture("vanished.bmp", 4, 4, [](int, int) { return true; });
    ASSERT_TRUE(QFile::remove(vanished));

    struct Case {
        const char *name;
        QString file;
    };
    // Every case is a file the import must refuse: cut short, garbled, not an image, empty or
    // oversized as its header claims, a folder, or a missing path.
    const Case cases[] = {
        {"truncated bitmap", file("short.bmp", good.left(good.size() * 2 / 3))},
        {"corrupt bitmap header", file("corrupt.bmp", scrambled)},
        {"not a picture", file("words.bmp", "Quillbit keeps pictures as bytes.\n")},
        {"0 x 0 picture", file("zero.bmp", bmpHeader(0, 0))},
        {"header claims 16000 x 16000", file("large.bmp", bmpHeader(16000, 16000))},
        {"header claims 60000 x 60000", file("huge.bmp", bmpHeader(60000, 60000))},
        {"a folder", dir.path()},
        {"a path that vanished", vanished},
    };
    for (const Case &c : cases) {
        SCOPED_TRACE(c.name);
        const std::size_t before = dialogs->messages.size();
        choose(c.file);
        clickLoad();
        // Each bad load must add exactly one message box.
        ASSERT_EQ(dialogs->messages.size(), before + 1);
        const MessageRequest &box = dialogs->messages.back();
        EXPECT_EQ(box.title, "Fehler");
        EXPECT_EQ(box.icon, QMessageBox::Warning);
        EXPECT_EQ(box.buttons, QMessageBox::Ok);
        EXPECT_FALSE(box.text.isEmpty());

        // The canvas carries no tag after the failure, and together with the working size fields
        // below this shows the busy mark was removed.
        EXPECT_EQ(tagOf(graf()), QString());
        EXPECT_EQ(sizes(), "32 x 16");
        EXPECT_EQ(window->pixelGrid(), grid);
        EXPECT_EQ(graf()->size(), shown);
        EXPECT_TRUE(autoHole()->isChecked());
        EXPECT_EQ(window->bufferText(), "0F");

        // The size fields still work: the busy mark is gone.
        setField(0, "40");
        // Width 40 must show 40 columns. Typing 32 afterwards restores the state the next case
        // expects.
        EXPECT_EQ(graf()->scaleWidth(), 40);
        setField(0, "32");
    }
    // No answer is queued for this load. Its dialog presets the last chosen name, even though that
    // load failed.
    clickLoad();
    EXPECT_EQ(dialogs->fileRequests.back().presetName, vanished) << "the chosen name is kept";
}

TEST_F(Bitmap, ExportThatCannotWriteGetsTheFailureBoxAndRestoresTheGraph)
{
    struct Case {
        const char *name;
        QString file;
        const char *width;
    };
    // Each case makes the save fail: a folder as the target, a folder that does not exist, or a
    // width field holding 12a.
    const Case cases[] = {
        {"a folder", dir.path(), "32"},
        {"in a vanished folder", path("gone/out.bmp"), "32"},
        {"width that is no number", path("odd.bmp"), "12a"},
    };
    for (const Case &c : cases) {
        SCOPED_TRACE(c.name);
        setField(0, c.width);
        const QSize shown = graf()->size();
        const double columns = graf()->scaleWidth();
        const std::size_t before = dialogs->messages.size();
        choose(c.file);
        clickSave();
        ASSERT_EQ(dialogs->messages.size(), before + 1);
        EXPECT_EQ(dialogs->messages.back().title, "Fehler");
        EXPECT_FALSE(dialogs->messages.back().text.isEmpty());
        // No regular file appears at the chosen path after the failed save.
        EXPECT_FALSE(QFileInfo(c.file).isFile());
        EXPECT_EQ(graf()->size(), shown);
        EXPECT_EQ(graf()->scaleWidth(), columns);
        EXPECT_EQ(tagOf(graf()), QString());
        clickSave(); // cancelled: shows the remembered name
        // A failed save still remembers the chosen name as the next save's preset.
        EXPECT_EQ(dialogs->fileRequests.back().presetName, c.file);
    }
}
