/*
 * Checks the path between the cell grid and picture files. GridToImage draws the grid one pixel a
 * cell, SaveBitmap and SavePicture write that image, and LoadPicture reads a file by its content.
 * PictureToGrid then turns the loaded picture's ink, as IsInk judges it, back into cells. The
 * fixture gives each test a temporary folder where raw bytes can be written and read, so damaged
 * files can be made by hand. The last tests cover the open and save filters as the file dialog
 * gets them, and the InkPicture conversions.
 */
#include "dialogs/filedialogsettings.h"
#include "picturefiles/bitmapfile.h"
#include "support/bmp.h"
#include "support/cells.h"

#include <QElapsedTimer>
#include <QFile>
#include <QImageReader>
#include <QImageWriter>
#include <QTemporaryDir>
#include <gtest/gtest.h>
#include <utility>

namespace {

// Starts from an empty grid and sets each listed cell.
CellGrid gridOf(const Cells &cells)
{
    CellGrid grid;
    for (const auto &[x, y] : cells)
        grid.set(x, y, true);
    return grid;
}

class BitmapFile : public ::testing::Test {
protected:
    QString path(const QString &name) const { return dir.filePath(name); }

    // Returns the path so that a case can be built in one expression. The file is closed when it
    // goes out of scope, before anyone uses that path.
    QString write(const QString &name, const QByteArray &bytes) const
    {
        QFile file(path(name));
        EXPECT_TRUE(file.open(QIODevice::WriteOnly));
        file.write(bytes);
        return file.fileName();
    }

    QByteArray read(const QString &name) const
    {
        QFile file(path(name));
        EXPECT_TRUE(file.open(QIODevice::ReadOnly));
        return file.readAll();
    }

    QTemporaryDir dir;
};

} // namespace

TEST(GridToImage, OnePixelPerCellBlackOnTheBackground)
{
    const QColor background(200, 220, 240);
    // (40, 2) lies beyond every width below and must not show.
    const CellGrid grid = gridOf({{0, 0}, {31, 15}, {5, 9}, {40, 2}, {100, 100}});
    struct Case {
        const char *name;
        int width, height;
    };
    for (const Case c : {Case{"start-up size", 32, 16}, Case{"one cell", 1, 1}, Case{"whole grid", 101, 101}}) {
        SCOPED_TRACE(c.name);
        const QImage image = GridToImage(grid, c.width, c.height, background);
        ASSERT_EQ(image.size(), QSize(c.width, c.height));
        for (int y = 0; y < c.height; ++y)
            for (int x = 0; x < c.width; ++x)
                ASSERT_EQ(image.pixel(x, y), grid.at(x, y) ? qRgb(0, 0, 0) : background.rgb()) << x << "," << y;
    }
    // A side of 0 or below gives a null image.
    EXPECT_TRUE(GridToImage(grid, 0, 16, background).isNull());
    EXPECT_TRUE(GridToImage(grid, 32, -1, background).isNull());
}

TEST(IsInk, OnlyOpaqueColourValueZero)
{
    struct Case {
        const char *name;
        QRgb pixel;
        bool ink;
    };
    // Only exact black at full alpha is ink. One step in any channel, or an alpha of 0 or 128,
    // makes it not ink.
    const Case cases[] = {
        {"black", qRgb(0, 0, 0), true},
        {"white", qRgb(255, 255, 255), false},
        {"dark grey", qRgb(16, 16, 16), false},
        {"one step of red", qRgb(1, 0, 0), false},
        {"one step of blue", qRgb(0, 0, 1), false},
        {"transparent black", qRgba(0, 0, 0, 0), false},
        {"half transparent black", qRgba(0, 0, 0, 128), false},
    };
    for (const Case &c : cases)
        EXPECT_EQ(IsInk(c.pixel), c.ink) << c.name;
}

TEST_F(BitmapFile, SavedBitmapReadsBackToTheSameCells)
{
    const Cells cells{{0, 0}, {31, 0}, {0, 15}, {31, 15}, {7, 8}, {8, 7}};
    const QString file = path("graph.bmp");
    ASSERT_EQ(SaveBitmap(GridToImage(gridOf(cells), 32, 16, Qt::white), file), QString());
    EXPECT_TRUE(read("graph.bmp").startsWith("BM")) << "a Windows bitmap";

    const PictureLoad load = LoadPicture(file);
    ASSERT_EQ(load.failure, QString());
    EXPECT_EQ(load.picture.size(), QSize(32, 16));
    // PictureToGrid leaves cells outside the picture as they were, and (50, 50) lies outside the
    // 32 x 16 picture.
    CellGrid grid = gridOf({{50, 50}}); // outside the picture: kept
    PictureToGrid(load.picture, grid);
    Cells expected = cells;
    expected.insert({50, 50});
    EXPECT_EQ(setCells(grid), expected);
}

TEST_F(BitmapFile, ReadsPictureFormatsByTheirContent)
{
    // Each picture: black at (1, 2), white elsewhere, plus a pixel at (3, 0)
    // that is black in colour but transparent where the format has alpha.
    // Every file is named .bmp, so its content decides how it is read.
    struct Case {
        const char *name;
        QImage::Format format;
        const char *fileFormat;
        bool transparentBlackIsInk; // false wherever the format keeps alpha
    };
    const Case cases[] = {
        {"24-bit bitmap", QImage::Format_RGB32, "bmp", true},
        {"1-bit bitmap", QImage::Format_Mono, "bmp", true},
        {"palette bitmap", QImage::Format_Indexed8, "bmp", true},
        {"png with alpha", QImage::Format_ARGB32, "png", false},
        {"png without alpha", QImage::Format_RGB32, "png", true},
    };
    for (const Case &c : cases) {
        SCOPED_TRACE(c.name);
        QImage source(6, 4, QImage::Format_ARGB32);
        source.fill(Qt::white);
        source.setPixel(1, 2, qRgb(0, 0, 0));
        source.setPixel(3, 0, qRgba(0, 0, 0, 0));
        // Threshold dithering with AvoidDither keeps black and white exact in the one-bit and
        // palette forms. Formats without alpha drop it, so the transparent black at (3, 0) becomes
        // opaque black and therefore ink.
        const QImage image = source.convertToFormat(c.format, Qt::ThresholdDither | Qt::AvoidDither);
        const QString file = path(QString::fromLatin1(c.name) + ".bmp");
        ASSERT_TRUE(image.save(file, c.fileFormat));

        const PictureLoad load = LoadPicture(file);
        ASSERT_EQ(load.failure, QString());
        CellGrid grid;
        PictureToGrid(load.picture, grid);
        Cells expected{{1, 2}};
        if (c.transparentBlackIsInk)
            expected.insert({3, 0});
        EXPECT_EQ(setCells(grid), expected);
    }
}

TEST_F(BitmapFile, KeepsThePartThatFitsTheGrid)
{
    QImage source(150, 120, QImage::Format_RGB32);
    source.fill(Qt::white);
    // Only (0, 0) and (100, 100) fall inside the grid, while 101 on either axis and (149, 119) are
    // cut off. The loaded picture is cropped to CellGrid::Size a side.
    for (const auto &[x, y] : {std::pair{100, 100}, {0, 0}, {101, 5}, {5, 101}, {149, 119}})
        source.setPixel(x, y, qRgb(0, 0, 0));
    ASSERT_TRUE(source.save(path("wide.bmp")));

    const PictureLoad load = LoadPicture(path("wide.bmp"));
    ASSERT_EQ(load.failure, QString());
    EXPECT_EQ(load.picture.size(), QSize(CellGrid::Size, CellGrid::Size));
    CellGrid grid;
    PictureToGrid(load.picture, grid);
    EXPECT_EQ(setCells(grid), (Cells{{0, 0}, {100, 100}}));
}

TEST_F(BitmapFile, RefusesWhatIsNoCompletePicture)
{
    QImage source(32, 16, QImage::Format_RGB32);
    source.fill(Qt::white);
    ASSERT_TRUE(source.save(path("good.bmp")));
    const QByteArray good = read("good.bmp");
    // Garbage after the header, in place of the pixel data.
    QByteArray scrambled = good;
    // Bytes 14 to 53 are the 40-byte info header that follows the 14-byte file header, so the size
    // and format fields become garbage.
    scrambled.replace(14, 40, QByteArray(40, '\xA5'));

    struct Case {
        const char *name;
        QString file;
        const char *reasonPart; // what the reason must say, when it is ours
    };
    // An empty reasonPart matches any failure, since every string contains the empty one. Only the
    // data cut short and the 16000 x 16000 header must give our own words.
    const Case cases[] = {
        {"cut short in the pixel data", write("short.bmp", good.left(good.size() / 2)), "incomplete"},
        {"cut short in the header", write("header.bmp", good.left(30)), ""},
        {"damaged header", write("scrambled.bmp", scrambled), ""},
        {"not a picture", write("text.bmp", "just some words\n"), ""},
        {"empty file", write("empty.bmp", {}), ""},
        {"0 x 0 picture", write("zero.bmp", bmpHeader(0, 0, 24)), ""},
        {"header claims 16000 x 16000", write("big.bmp", bmpHeader(16000, 16000, 24)), "too large"},
        {"header claims 60000 x 60000", write("huge.bmp", bmpHeader(60000, 60000, 24)), ""},
        {"a folder", dir.path(), ""},
        {"a vanished path", path("gone/none.bmp"), ""},
    };
    for (const Case &c : cases) {
        SCOPED_TRACE(c.name);
        QElapsedTimer clock;
        clock.start();
        const PictureLoad load = LoadPicture(c.file);
        // A header that claims a huge size must be refused at once, not after working through the
        // size it claims.
        EXPECT_LT(clock.elapsed(), 2000) << "refused at once";
        EXPECT_TRUE(load.picture.isNull());
        EXPECT_FALSE(load.failure.isEmpty());
        EXPECT_TRUE(load.failure.contains(QLatin1String(c.reasonPart))) << load.failure.toStdString();
    }
}

TEST_F(BitmapFile, SaveNamesWhyAFileCannotBeWritten)
{
    const QImage image = GridToImage(CellGrid(), 4, 4, Qt::white);
    struct Case {
        const char *name;
        QString file;
    };
    const Case cases[] = {
        {"a folder", dir.path()},
        {"in a vanished folder", path("gone/out.bmp")},
    };
    for (const Case &c : cases)
        EXPECT_FALSE(SaveBitmap(image, c.file).isEmpty()) << c.name;
    // A null image is refused, and no file is left behind.
    EXPECT_FALSE(SaveBitmap(QImage(), path("nothing.bmp")).isEmpty());
    EXPECT_FALSE(QFile::exists(path("nothing.bmp")));
}

TEST_F(BitmapFile, SaveReplacesAnExistingFile)
{
    // The 5000 bytes of 'x' must give way, so that the file reads back as the new 3 x 2 picture.
    write("old.bmp", QByteArray(5000, 'x'));
    ASSERT_EQ(SaveBitmap(GridToImage(gridOf({{1, 1}}), 3, 2, Qt::white), path("old.bmp")), QString());
    const QImage back(path("old.bmp"));
    EXPECT_EQ(back.size(), QSize(3, 2));
    EXPECT_EQ(back.pixel(1, 1), qRgb(0, 0, 0));
}

TEST_F(BitmapFile, EverySaveFormatReadsBackToTheSameCells)
{
    // A grey background: in the two-colour formats it must come out white,
    // never as ink.
    const Cells cells{{0, 0}, {8, 0}, {9, 1}, {0, 10}, {16, 10}, {3, 5}};
    struct Case {
        const char *file;
        const char *magic; // how the file starts
    };
    // The format follows the extension whatever its case, and a name without one is saved as a
    // bitmap. The XBM names come from the file's base name.
    const Case cases[] = {
        {"graph.bmp", "BM"}, {"graph.PNG", "\x89PNG"}, {"graph.pbm", "P"}, {"graph.xbm", "#define"}, {"graph", "BM"},
    };
    for (const Case &c : cases) {
        SCOPED_TRACE(c.file);
        ASSERT_EQ(SavePicture(GridToImage(gridOf(cells), 17, 11, QColor(200, 200, 200)), path(c.file)), QString());
        EXPECT_TRUE(read(c.file).startsWith(c.magic)) << read(c.file).left(16).toStdString();
        if (QByteArray(c.magic) == "#define") {
            EXPECT_TRUE(read(c.file).startsWith("#define graph_width 17\n")) << "named after the file";
        }
        const PictureLoad load = LoadPicture(path(c.file));
        ASSERT_EQ(load.failure, QString());
        EXPECT_EQ(load.picture.size(), QSize(17, 11));
        CellGrid grid;
        PictureToGrid(load.picture, grid);
        EXPECT_EQ(setCells(grid), cells);
    }
}

TEST_F(BitmapFile, EveryLosslessFormatQtWritesIsReadByTheInkRule)
{
    // Black is ink; dark grey is not. JPEG is left out: it is lossy, and
    // whether its black stays exactly 0 is the encoder's affair.
    QImage source(5, 3, QImage::Format_RGB32);
    source.fill(Qt::white);
    source.setPixel(1, 1, qRgb(0, 0, 0));
    source.setPixel(4, 2, qRgb(0, 0, 0));
    source.setPixel(2, 0, qRgb(16, 16, 16));
    const QList<QByteArray> readable = QImageReader::supportedImageFormats();
    int tried = 0;
    // Covers every format Qt can both write and read, except the lossy ones, and reads each file
    // back through LoadPicture.
    for (const QByteArray &format : QImageWriter::supportedImageFormats()) {
        if (format == "jpg" || format == "jpeg" || format == "webp" || !readable.contains(format))
            continue;
        SCOPED_TRACE(format.toStdString());
        const QString file = path(QStringLiteral("picture.") + QString::fromLatin1(format));
        ASSERT_TRUE(source.save(file, format.constData()));
        const PictureLoad load = LoadPicture(file);
        ASSERT_EQ(load.failure, QString());
        CellGrid grid;
        PictureToGrid(load.picture, grid);
        const bool twoColours = format == "pbm" || format == "xbm";
        // The two-colour formats turn dark grey into black on their own.
        const Cells expected = twoColours ? Cells{{1, 1}, {4, 2}, {2, 0}} : Cells{{1, 1}, {4, 2}};
        EXPECT_EQ(setCells(grid), expected);
        ++tried;
    }
    EXPECT_GE(tried, 4) << "bmp, png, pbm and xbm at least";
}

TEST(PictureFilters, BitmapFirstThenTheOtherFormats)
{
    // Each filter is a name and its patterns joined by '|'. The load filter adds an All pictures
    // entry and a pattern for each format Qt reads.
    EXPECT_EQ(PictureSaveFilter(), QStringLiteral("Bitmap|*.bmp|PNG|*.png|PBM|*.pbm|XBM|*.xbm"));
    const QString load = PictureLoadFilter();
    EXPECT_TRUE(load.startsWith(QStringLiteral("Bitmap|*.bmp|All pictures|"))) << load.toStdString();
    for (const QByteArray &format : QImageReader::supportedImageFormats())
        EXPECT_TRUE(load.contains(QStringLiteral("*.") + QString::fromLatin1(format))) << format.toStdString();
    // As the file dialog gets them: bitmaps first, so preset.
    const QStringList filters = ToFileDialogSettings(0, load, false).nameFilters;
    // ToFileDialogSettings turns each pair into "Name (patterns)". The count is one more than the
    // number of formats Qt reads.
    ASSERT_GE(filters.size(), 3);
    EXPECT_EQ(filters[0], QStringLiteral("Bitmap (*.bmp)"));
    EXPECT_TRUE(filters[1].startsWith(QStringLiteral("All pictures (*.bmp *."))) << filters[1].toStdString();
    EXPECT_EQ(filters.size(), QImageReader::supportedImageFormats().size() + 1);
    EXPECT_EQ(ToFileDialogSettings(0, PictureSaveFilter(), true).nameFilters,
              QStringList({"Bitmap (*.bmp)", "PNG (*.png)", "PBM (*.pbm)", "XBM (*.xbm)"}));
}

TEST(InkPictures, ImageToInkAndBackKeepEveryPixel)
{
    // Uses two corners and a middle pixel. The image is white wherever there is no ink, and
    // reading it back must give the same ink.
    InkPicture ink(300, 200);
    for (const auto &[x, y] : {std::pair{0, 0}, {299, 199}, {150, 3}})
        ink.set(x, y, true);
    const QImage image = InkToImage(ink);
    EXPECT_EQ(image.size(), QSize(300, 200));
    EXPECT_EQ(image.pixel(1, 0), qRgb(255, 255, 255));
    EXPECT_EQ(ImageToInk(image), ink);
}
