// One-bit picture files: what the writers put in them (one bit a pixel,
// black ink on white), that our readers and Qt's read the same pixels back,
// and the readers' own rules on files written by other programs.
#include "bitfiles/bitfiles.h"
#include "picturefiles/bitpicturefile.h"
#include "support/bits.h"
#include "support/files.h"

#include <QBuffer>
#include <QImage>
#include <QImageReader>
#include <QTemporaryDir>
#include <QtEndian>
#include <gtest/gtest.h>

namespace {

// A picture from rows of '#' (ink) and '.'.
BitPicture drawn(std::initializer_list<const char *> rows)
{
    // The width is the first row's length and the height the count of rows, so {"#.", ".#"} gives
    // a 2 x 2 picture with ink at (0, 0) and (1, 1).
    BitPicture picture(int(std::strlen(*rows.begin())), int(rows.size()));
    int y = 0;
    for (const char *row : rows) {
        for (int x = 0; row[x]; ++x)
            picture.set(x, y, row[x] == '#');
        ++y;
    }
    return picture;
}

// Sends the file to our own reader for the format, each with 4096 as the limit on a side. The PNG
// and BMP readers give no value for a file they leave to the general reader. That case becomes a
// null picture with the failure "not taken", so a test that compares the failure with an empty
// string names what happened.
BitPictureRead readOwn(BitFormat format, const QByteArray &file)
{
    switch (format) {
    case BitFormat::Png:
        return ReadOneBitPng(file, 4096).value_or(BitPictureRead{BitPicture(), "not taken"});
    case BitFormat::Bmp:
        return ReadOneBitBmp(file, 4096).value_or(BitPictureRead{BitPicture(), "not taken"});
    case BitFormat::Pbm:
    case BitFormat::PlainPbm:
        return ReadPnm(file, 4096);
    case BitFormat::Xbm:
        return ReadXbm(file, 4096);
    }
    return {};
}

const char *nameOf(BitFormat format)
{
    // Indexed by int(format), so the order must follow the enumerators as AllFormats lists them.
    // Except for plain pbm, these also serve as Qt's format names.
    constexpr const char *Names[] = {"png", "bmp", "pbm", "plain pbm", "xbm"};
    return Names[int(format)];
}

constexpr BitFormat AllFormats[] = {BitFormat::Png, BitFormat::Bmp, BitFormat::Pbm, BitFormat::PlainPbm, BitFormat::Xbm};

} // namespace

TEST(BitFiles, EveryFormatReadsBackExactlyByOurReadersAndQts)
{
    struct Size {
        int width, height;
    };
    // Rows cut short of whole bytes, whole bytes at 16 x 2, a single pixel, and a side of 4095,
    // just under the 4096 the readers are given.
    for (const BitFormat format : AllFormats)
        for (const Size size : {Size{1, 1}, Size{7, 9}, Size{4095, 3}, Size{13, 11}, Size{16, 2}, Size{3, 70}}) {
            SCOPED_TRACE(std::string(nameOf(format)) + " " + std::to_string(size.width) + " x "
                         + std::to_string(size.height));
            const BitPicture picture = randomPicture(size.width, size.height);
            const QByteArray file = EncodeBitPicture(picture, format, u"sheet");
            const BitPictureRead own = readOwn(format, file);
            EXPECT_EQ(own.failure, QString());
            EXPECT_EQ(own.picture, picture);

            QImage qt;
            // Qt has no format name for plain PBM, and its pbm reader takes the plain form too.
            ASSERT_TRUE(qt.loadFromData(file, format == BitFormat::PlainPbm ? "pbm" : nameOf(format)));
            EXPECT_EQ(ImageToBits(qt), picture) << "another program reads the same pixels";
        }
}

TEST(BitFiles, OutputIsOneBitAPixelBlackOnWhite)
{
    // 10 x 2: ink at the top left and the bottom right, so that a mirrored
    // or upside-down file shows.
    const BitPicture picture = drawn({"#.........", ".........#"});
    QTemporaryDir dir;

    const QByteArray png = EncodeBitPicture(picture, BitFormat::Png);
    // The eight-byte signature is followed by IHDR's length (13), its type, and a four-byte width
    // and height, so bytes 24 and 25 are the bit depth and the colour type, where 0 is grey. A
    // single IDAT means all pixel data sits in one chunk.
    ASSERT_TRUE(png.startsWith("\x89PNG\r\n\x1a\n\0\0\0\x0dIHDR"));
    EXPECT_EQ(png[24], 1) << "bit depth";
    EXPECT_EQ(png[25], 0) << "grey";
    EXPECT_EQ(png.count("IDAT"), 1);

    const QByteArray bmp = EncodeBitPicture(picture, BitFormat::Bmp);
    // The file size sits at offset 2 and the bits a pixel at 28, which is 14 bytes into the
    // 40-byte info header. The two-entry colour table follows at 54, each entry being blue, green,
    // red and a spare byte.
    EXPECT_EQ(qFromLittleEndian<quint16>(bmp.constData() + 28), 1) << "bits a pixel";
    EXPECT_EQ(qFromLittleEndian<quint32>(bmp.constData() + 2), quint32(bmp.size()));
    // Pixel data starts at 14 + 40 + 8 = 62. The bottom row .........# reads 1111 1111 10, since a
    // set bit is white, giving ff 80 plus two bytes of padding. The top row #......... gives 7f
    // c0.
    EXPECT_EQ(bmp.mid(54, 8).toHex(), "00000000ffffff00") << "black, then white";
    // Bottom row first, rows of four bytes, a set bit white, the bits past
    // the width clear.
    EXPECT_EQ(bmp.mid(62).toHex(), "ff800000" "7fc00000");

    // A set bit is ink, with the first pixel in the top bit and each row filled out to whole
    // bytes, so x = 9 in row 1 is 0x40. The length of 12 (8 header characters and 4 bytes) is
    // given because the data holds zero bytes.
    EXPECT_EQ(EncodeBitPicture(picture, BitFormat::Pbm), QByteArray("P4\n10 2\n\x80\x00\x00\x40", 12));
    EXPECT_EQ(EncodeBitPicture(picture, BitFormat::PlainPbm), "P1\n10 2\n1 0 0 0 0 0 0 0 0 0\n0 0 0 0 0 0 0 0 0 1\n");
    // XBM puts the first pixel in the lowest bit, so x = 9 is 0x02 in the second byte. The dash
    // and blank of the name become underscores, and an underscore is put before the leading digit.
    EXPECT_EQ(EncodeBitPicture(picture, BitFormat::Xbm, u"2-up logo"),
              "#define _2_up_logo_width 10\n#define _2_up_logo_height 2\nstatic char _2_up_logo_bits[] = {\n"
              "  0x01, 0x00, 0x00, 0x02 };\n");

    // A plain line holds at most 70 characters.
    const QByteArray plain = EncodeBitPicture(randomPicture(100, 2), BitFormat::PlainPbm);
    // A row of 100 pixels needs 199 characters with its blanks, so the writer must break it over
    // lines. The empty piece after the last newline passes too.
    for (const QByteArray &line : plain.split('\n'))
        EXPECT_LE(line.size(), 70);

    // Saved by name, read back by the reader that goes by content.
    for (const char *name : {"a.png", "b.BMP", "c.pbm", "d.xbm"}) {
        // b.BMP shows that extensions match whatever their case. The reader then goes by the
        // bytes, not by the name.
        const QString path = dir.filePath(QString::fromLatin1(name));
        const std::optional<BitFormat> format = BitFormatOfName(path);
        ASSERT_TRUE(format) << name;
        ASSERT_EQ(SaveBitPicture(picture, *format, path), QString());
        const BitPictureRead back = ReadBitPictureFile(path, 4096);
        EXPECT_EQ(back.picture, picture) << name << " " << back.failure.toStdString();
    }
    // The XBM names are taken from the file's base name.
    EXPECT_TRUE(contents(dir.filePath("d.xbm")).startsWith("#define d_width 10\n"));
    // The second argument picks plain PBM for a .pbm name, and an unknown extension gives no
    // format.
    EXPECT_EQ(BitFormatOfName("x.pbm", true), BitFormat::PlainPbm);
    EXPECT_EQ(BitFormatOfName("x.gif"), std::nullopt);
}

TEST(BitFiles, PnmOfEveryKindAsOtherProgramsWriteIt)
{
    const BitPicture expected = drawn({"#..#", ".##."});
    struct Case {
        const char *name;
        QByteArray file;
    };
    // Only a sample of exactly 0 is ink. In the 16-bit case, 0x0001 out of 65535 is not ink. In
    // raw PBM, 0x9F (1001 1111) gives #..# with its four padding bits ignored.
    const Case cases[] = {
        {"plain, digits without blanks", "P1\n4 2\n1001\n0110\n"},
        {"plain, one line, comments", "P1 # made by hand\n4 # wide\n2\n1 0 0 1 0 1 1 0"},
        {"raw, padding bits set", QByteArray("P4\n4 2\n\x9F\x6F", 9)},
        {"plain grey", "P2\n4 2\n255\n0 255 255 0\n9 0 0 1\n"},
        {"raw grey", QByteArray("P5 4 2 15\n\0\x0f\x0f\0\x0f\0\0\x01", 18)},
        {"raw grey of two bytes a sample", QByteArray("P5\n4 2\n65535\n\0\0\1\0\0\1\0\0" "\0\1\0\0\0\0\xff\xff", 29)},
        {"plain colour: only black is ink", "P3\n4 2\n1\n0 0 0  1 1 1  0 0 1  0 0 0\n1 0 0  0 0 0  0 0 0  0 1 0\n"},
        {"raw colour", QByteArray("P6\n4 2\n255\n\0\0\0\xff\xff\xff\1\1\1\0\0\0\1\0\0\0\0\0\0\0\0\0\0\1", 35)},
    };
    for (const Case &c : cases) {
        SCOPED_TRACE(c.name);
        const BitPictureRead r = ReadPnm(c.file, 4096);
        EXPECT_EQ(r.failure, QString());
        EXPECT_EQ(r.picture, expected);
    }

    struct Refusal {
        const char *name;
        QByteArray file;
        const char *reason;
    };
    // The 9 x 2 raw file needs two bytes a row, four in all, but has three. A side past 4096 is
    // refused from the header before any pixel is looked for, and so is a number too long for any
    // integer. Each reason is matched as part of the failure text.
    const Refusal refusals[] = {
        {"raw, cut short", QByteArray("P4\n9 2\n\xff\xff\xff", 10), "incomplete"},
        {"plain, cut short", "P1\n4 2\n1001\n011", "incomplete"},
        {"plain, a stray character", "P1\n4 2\n1001\n01x0\n", "incomplete"},
        {"a sample above the largest value", "P2\n1 1\n7\n8\n", "incomplete"},
        {"raw sample above the largest value", QByteArray("P5\n1 1\n7\n\x08", 10), "incomplete"},
        {"no pixels", "P1\n0 3\n", "no pixels"},
        {"too wide, before any pixel", "P4\n4097 1\n", "larger than 4096 x 4096"},
        {"a side past any number", "P4\n99999999999999999999999 1\n", "larger than 4096 x 4096"},
        {"no size", "P4\nwide\n", "size"},
        {"largest value 0", "P2\n1 1\n0\n0\n", "largest value"},
    };
    for (const Refusal &c : refusals) {
        SCOPED_TRACE(c.name);
        const BitPictureRead r = ReadPnm(c.file, 4096);
        EXPECT_TRUE(r.picture.isNull());
        EXPECT_TRUE(r.failure.contains(QLatin1String(c.reason))) << r.failure.toStdString();
    }
}

TEST(BitFiles, XbmInBothFormsAndItsRefusals)
{
    const BitPicture expected = drawn({"#........#", ".#.#......"});
    struct Case {
        const char *name;
        QByteArray file;
    };
    // The hot spot is ignored, and the height may come before the width. X10 files hold one 16-bit
    // short a row: 513 is 0x0201, bits 0 and 9, so x = 0 and x = 9, and 10 sets bits 1 and 3.
    const Case cases[] = {
        {"X11, hot spot, comments",
         "/* icon */\n#define icon_width 10\n#define icon_height 2\n#define icon_x_hot 1\n#define icon_y_hot 1\n"
         "static unsigned char icon_bits[] = {\n 0x01, 0x02, /* row 2 */ 0x0a,0x00 };\n"},
        {"X10 shorts, decimal", "#define i_height 2\n#define i_width 10\nstatic short i_bits[] = {513, 10};"},
        {"no hot spot written as -1", "#define p_width 10\n#define p_height 2\n#define p_x_hot -1\n#define p_y_hot -1\n"
                                      "static char p_bits[] = {0x01, 0x02, 0x0a, 0x00};"},
    };
    for (const Case &c : cases) {
        SCOPED_TRACE(c.name);
        const BitPictureRead r = ReadXbm(c.file, 4096);
        EXPECT_EQ(r.failure, QString());
        EXPECT_EQ(r.picture, expected);
    }

    struct Refusal {
        const char *name;
        QByteArray file;
        const char *reason;
    };
    // 10 x 2 needs four bytes but gets three, and 0x100 does not fit a byte. The 5000 rows are
    // refused from the defines alone, though the array is never closed.
    const Refusal refusals[] = {
        {"too few numbers", "#define a_width 10\n#define a_height 2\nstatic char a_bits[] = { 0x01, 0x02, 0x0a };", "incomplete"},
        {"a number past a byte", "#define a_width 8\n#define a_height 1\nstatic char a_bits[] = { 0x100 };", "incomplete"},
        {"no array", "#define a_width 8\n#define a_height 1\n", "incomplete"},
        {"too tall", "#define a_width 8\n#define a_height 5000\nstatic char a_bits[] = {", "larger than 4096 x 4096"},
        {"no height", "#define a_width 8\nstatic char a_bits[] = { 0 };", "size"},
    };
    for (const Refusal &c : refusals) {
        SCOPED_TRACE(c.name);
        const BitPictureRead r = ReadXbm(c.file, 4096);
        EXPECT_TRUE(r.picture.isNull());
        EXPECT_TRUE(r.failure.contains(QLatin1String(c.reason))) << r.failure.toStdString();
    }
}

TEST(BitFiles, OneBitPngAndBmpOfOtherWritersGoByTheirColours)
{
    const BitPicture expected = drawn({"#..#.....", ".##......", "........#"});
    // Writes expected through Qt as a two-colour image with the given colour table. inkIsOne says
    // whether the ink pixels take index 1 or index 0, so the same picture can be stored with black
    // at either index.
    auto encoded = [&](const QList<QRgb> &colours, bool inkIsOne, const char *format) {
        QImage image(expected.width(), expected.height(), QImage::Format_Mono);
        image.setColorTable(colours);
        for (int y = 0; y < expected.height(); ++y)
            for (int x = 0; x < expected.width(); ++x)
                image.setPixel(x, y, expected.at(x, y) == inkIsOne ? 1 : 0);
        QByteArray bytes;
        QBuffer buffer(&bytes);
        buffer.open(QIODevice::WriteOnly);
        EXPECT_TRUE(image.save(&buffer, format));
        return bytes;
    };
    const BitPicture none(expected.width(), expected.height());
    struct Case {
        const char *name;
        QList<QRgb> colours;
        bool inkIsOne;
        const BitPicture &ink;
    };
    // Ink is found by colour, not by index: with no black in the table, nothing is ink, not even
    // (1, 1, 1).
    const Case cases[] = {
        {"black second", {qRgb(255, 255, 255), qRgb(0, 0, 0)}, true, expected},
        {"black first", {qRgb(0, 0, 0), qRgb(255, 255, 255)}, false, expected},
        {"no black: no ink", {qRgb(255, 0, 0), qRgb(1, 1, 1)}, true, none},
    };
    for (const Case &c : cases)
        for (const char *format : {"png", "bmp"}) {
            SCOPED_TRACE(std::string(c.name) + " " + format);
            const QByteArray file = encoded(c.colours, c.inkIsOne, format);
            const std::optional<BitPictureRead> r = std::string(format) == "png" ? ReadOneBitPng(file, 4096)
                                                                                 : ReadOneBitBmp(file, 4096);
            ASSERT_TRUE(r) << "taken on the fast path";
            EXPECT_EQ(r->picture, c.ink);
            // With a limit of 8, the 9-wide picture is refused by value rather than left to the
            // general reader. value_or evaluates its argument first, so ReadOneBitBmp runs on
            // every file, but its result counts only where ReadOneBitPng gives nothing.
            EXPECT_EQ(ReadOneBitPng(file, 8).value_or(ReadOneBitBmp(file, 8).value_or(BitPictureRead{})).failure,
                      PictureTooLargeText(8));
        }

    // Black that is see-through is no ink; a picture of more bits a pixel,
    // or a damaged one, is left to the general reader.
    const QByteArray clear = encoded({qRgba(0, 0, 0, 0), qRgb(255, 255, 255)}, false, "png");
    // Index 0 is black with alpha 0 and holds the ink pixels, so nothing reads as ink.
    EXPECT_EQ(ReadOneBitPng(clear, 4096).value_or(BitPictureRead{}).picture, none);
    QByteArray grey;
    QBuffer buffer(&grey);
    buffer.open(QIODevice::WriteOnly);
    ASSERT_TRUE(BitsToImage(expected).convertToFormat(QImage::Format_Grayscale8).save(&buffer, "png"));
    // Each of these files gives no value rather than a failure.
    EXPECT_FALSE(ReadOneBitPng(grey, 4096));
    const QByteArray png = EncodeBitPicture(expected, BitFormat::Png);
    EXPECT_FALSE(ReadOneBitPng(png.left(png.size() - 20), 4096));
    const QByteArray bmp = EncodeBitPicture(expected, BitFormat::Bmp);
    EXPECT_FALSE(ReadOneBitBmp(bmp.left(bmp.size() - 1), 4096));
}

TEST(BitFiles, AnyOtherPictureGoesThroughTheGeneralReaderAndItsInkRule)
{
    QTemporaryDir dir;
    // Grey, see-through black and opaque black: only the last is ink.
    QImage image(3, 1, QImage::Format_ARGB32);
    // An alpha of 254 is already enough to make black not ink.
    image.setPixel(0, 0, qRgb(1, 1, 1));
    image.setPixel(1, 0, qRgba(0, 0, 0, 254));
    image.setPixel(2, 0, qRgb(0, 0, 0));
    ASSERT_TRUE(image.save(dir.filePath("rgba.png")));
    const BitPictureRead r = ReadBitPictureFile(dir.filePath("rgba.png"), 4096);
    EXPECT_EQ(r.picture, drawn({"..#"}));

    // A file that is no picture fails with some message, and a missing file and a folder fail with
    // the system's texts for ENOENT and EISDIR. A width of 20 with a limit of 16 is refused in the
    // same words the one-bit readers use.
    store(dir.filePath("words.png"), "no picture here\n");
    EXPECT_FALSE(ReadBitPictureFile(dir.filePath("words.png"), 4096).failure.isEmpty());
    EXPECT_EQ(ReadBitPictureFile(dir.filePath("missing.pbm"), 4096).failure, systemText(ENOENT));
    EXPECT_EQ(ReadBitPictureFile(dir.path(), 4096).failure, systemText(EISDIR));
    QImage wide(20, 2, QImage::Format_RGB32);
    wide.fill(Qt::black);
    ASSERT_TRUE(wide.save(dir.filePath("wide.bmp")));
    EXPECT_EQ(ReadBitPictureFile(dir.filePath("wide.bmp"), 16).failure, PictureTooLargeText(16));
}
