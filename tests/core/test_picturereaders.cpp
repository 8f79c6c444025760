// The BMP and PNG readers, each fault on a small hand-made file.
#include "picturefiles/bitmapfile.h"

#include <QFile>
#include <QTemporaryDir>
#include <QtEndian>
#include <gtest/gtest.h>
#include <string>
#include <vector>

namespace {

// Appends v as 2 little-endian bytes, the order BMP fields use.
void put16(QByteArray &b, quint16 v)
{
    char c[2];
    qToLittleEndian(v, c);
    b.append(c, 2);
}

// Appends v as 4 little-endian bytes.
void put32(QByteArray &b, quint32 v)
{
    char c[4];
    qToLittleEndian(v, c);
    b.append(c, 4);
}

// Builds a BMP in memory: the 14-byte file header, an info header of `header` bytes, the palette
// and then the pixels exactly as given, so each row's padding must already be in `pixels`.
struct Bmp {
    qint32 width = 1, height = 1;
    quint16 bitsPerPixel = 24;
    quint32 compression = 0;
    std::vector<quint32> masks; // R, G, B[, A], in a V5 header
    std::vector<QRgb> palette;
    QByteArray pixels;
    quint32 header = 0; // the header's size: 40, or 124 with masks, when 0

    QByteArray file() const
    {
        // An explicit `header` wins. Otherwise 40 bytes, or 124 so that there is room for the
        // masks.
        const quint32 headerSize = header ? header : masks.empty() ? 40 : 124;
        QByteArray h;
        put32(h, headerSize);
        put32(h, quint32(width));
        put32(h, quint32(height));
        put16(h, 1);
        put16(h, bitsPerPixel);
        put32(h, compression);
        // The image size is the byte count of `pixels` as given.
        put32(h, quint32(pixels.size()));
        // The horizontal and vertical densities, in pixels a metre.
        put32(h, 2835);
        put32(h, 2835);
        // The count of palette colours used, followed by the count of important colours, left at
        // 0.
        put32(h, quint32(palette.size()));
        put32(h, 0);
        for (quint32 m : masks)
            put32(h, m);
        // Pads the header with zeros to its declared size. Masks written after the first 40 bytes
        // land at offset 40, where a V4 or V5 header keeps them.
        h.append(QByteArray(int(headerSize) - h.size(), '\0'));
        for (QRgb c : palette)
            put32(h, c & 0xFFFFFF);
        QByteArray f("BM");
        // The file's total size, and then the offset of the pixels: 14 + header + palette.
        put32(f, quint32(14 + h.size() + pixels.size()));
        put32(f, 0);
        put32(f, quint32(14 + h.size()));
        return f + h + pixels;
    }
};

// The bitwise, reflected CRC-32 with polynomial 0xEDB88320 that PNG uses. `0u - (c & 1)` is all
// ones when the low bit is set, so the polynomial is XORed in only then.
quint32 crc32(const QByteArray &b)
{
    quint32 c = 0xFFFFFFFFu;
    for (char ch : b) {
        c ^= quint8(ch);
        for (int k = 0; k < 8; ++k)
            c = (c >> 1) ^ (0xEDB88320u & (0u - (c & 1)));
    }
    return ~c;
}

// Writes a PNG chunk: a big-endian data length, the type and data, then the CRC over the type and
// data only.
QByteArray chunk(const char *type, const QByteArray &data)
{
    QByteArray out;
    char n[4];
    qToBigEndian(quint32(data.size()), n);
    out.append(n, 4);
    const QByteArray body = QByteArray(type) + data;
    out += body;
    qToBigEndian(crc32(body), n);
    out.append(n, 4);
    return out;
}

// Packs each value as 2 big-endian bytes, the order of PNG samples.
QByteArray big16(std::initializer_list<quint16> values)
{
    QByteArray out;
    for (quint16 v : values) {
        out.append(char(v >> 8));
        out.append(char(v & 0xFF));
    }
    return out;
}

// A PNG of one row per entry of `rows` (filter byte 0 added), colour type
// and depth as given, with extra chunks before the pixel data.
QByteArray png(int width, int height, int depth, int colourType, const QByteArray &raw, const QByteArray &extra = {})
{
    QByteArray ihdr;
    char n[4];
    qToBigEndian(quint32(width), n);
    ihdr.append(n, 4);
    qToBigEndian(quint32(height), n);
    ihdr.append(n, 4);
    ihdr += char(depth);
    ihdr += char(colourType);
    // Compression, filter method and interlace are all 0.
    ihdr += QByteArray(3, '\0');
    // qCompress puts the length in front of a zlib stream.
    const QByteArray zlib = qCompress(raw).mid(4);
    // The eight-byte PNG signature, then IHDR, any extra chunks, IDAT and an empty IEND.
    return QByteArray("\x89PNG\r\n\x1a\n", 8) + chunk("IHDR", ihdr) + extra + chunk("IDAT", zlib) + chunk("IEND", {});
}

// Bits written as '0' and '1' (spaces between codes for reading), packed
// first bit highest, the last byte filled with zeros.
QByteArray packBits(const std::string &bits)
{
    QByteArray out;
    int count = 0;
    quint8 byte = 0;
    for (char c : bits) {
        if (c == ' ')
            continue;
        byte = quint8((byte << 1) | (c == '1' ? 1 : 0));
        if (++count == 8) {
            out.append(char(byte));
            byte = 0;
            count = 0;
        }
    }
    // The last partial byte is shifted up so its bits come first and the rest are zeros.
    if (count)
        out.append(char(byte << (8 - count)));
    return out;
}

class PictureReaders : public ::testing::Test {
protected:
    // Writes the bytes to `name` in the temporary folder and loads them, passing 4096 as
    // LoadPicture's second argument. The file's name carries the extension.
    PictureLoad load(const QByteArray &bytes, const char *name = "p.bmp")
    {
        QFile file(dir.filePath(QString::fromLatin1(name)));
        EXPECT_TRUE(file.open(QIODevice::WriteOnly));
        file.write(bytes);
        file.close();
        return LoadPicture(file.fileName(), 4096);
    }
    QTemporaryDir dir;
};

} // namespace

TEST_F(PictureReaders, SixteenBitPngWithATransparentColour)
{
    // The transparent colour is matched on all 16 bits: the second pixel
    // differs from it only below the top byte and stays opaque.
    QByteArray raw(1, '\0');
    // One filter byte, then three RGB pixels of 16 bits a sample. The second pixel's top bytes
    // 0x12, 0x56 and 0x9A become its colour, and 0xFFFF as blue becomes 0xFF.
    raw += big16({0x1234, 0x5678, 0x9ABC, 0x1234, 0x5678, 0x9ABD, 0x0000, 0x0000, 0xFFFF});
    const PictureLoad p = load(png(3, 1, 16, 2, raw, chunk("tRNS", big16({0x1234, 0x5678, 0x9ABC}))), "t.png");
    ASSERT_FALSE(p.picture.isNull()) << p.failure.toStdString();
    EXPECT_EQ(qAlpha(p.picture.pixel(0, 0)), 0);
    EXPECT_EQ(p.picture.pixel(1, 0), qRgb(0x12, 0x56, 0x9A));
    EXPECT_EQ(p.picture.pixel(2, 0), qRgb(0, 0, 0xFF));

    // Grey at 16 bits, the same rule.
    QByteArray grey(1, '\0');
    // Grey 0x8000 shares its top byte with the transparent 0x8001 and still stays opaque.
    grey += big16({0x8001, 0x8000});
    const PictureLoad g = load(png(2, 1, 16, 0, grey, chunk("tRNS", big16({0x8001}))), "g.png");
    ASSERT_FALSE(g.picture.isNull()) << g.failure.toStdString();
    EXPECT_EQ(qAlpha(g.picture.pixel(0, 0)), 0);
    EXPECT_EQ(qAlpha(g.picture.pixel(1, 0)), 255);
}

TEST_F(PictureReaders, DamagedPngsAreRefusedWithTheReason)
{
    // One filter byte and one RGB pixel of 0x40 in each sample.
    QByteArray raw(1, '\0');
    raw += QByteArray(3, '\x40');
    const QByteArray good = png(1, 1, 8, 2, raw);
    ASSERT_FALSE(load(good, "good.png").picture.isNull());

    QByteArray badCrc = good;
    // IDAT's type starts at the index found, so +6 is the third byte of the compressed data, which
    // the chunk's CRC covers.
    badCrc[good.indexOf("IDAT") + 6] = char(badCrc[good.indexOf("IDAT") + 6] ^ 1);
    QByteArray badDepth = good;
    // 8 bytes of signature, 8 of IHDR's length and type, and 8 of width and height put the bit
    // depth at offset 24.
    badDepth[8 + 8 + 8] = 3; // an RGB picture of 3 bits a sample
    struct Case {
        const char *name;
        QByteArray bytes;
    };
    // Dropping the last 12 bytes removes the whole IEND chunk: 4 of length, 4 of type and 4 of
    // CRC. The last case's header claims 4 rows but carries the data for 1.
    for (const Case &c : {Case{"pixel data changed under its CRC", badCrc}, Case{"impossible depth", badDepth},
                          Case{"cut before its end", good.left(good.size() - 12)},
                          Case{"too little pixel data", png(1, 4, 8, 2, raw)}}) {
        SCOPED_TRACE(c.name);
        const PictureLoad p = load(c.bytes, "bad.png");
        EXPECT_TRUE(p.picture.isNull());
        EXPECT_TRUE(p.failure.startsWith(QLatin1String("the PNG file is damaged: "))) << p.failure.toStdString();
    }
}

TEST_F(PictureReaders, BmpBitFieldsOfAnyWidthAndAlpha)
{
    struct Case {
        const char *name;
        quint16 bits;
        std::vector<quint32> masks;
        quint32 pixel;
        QRgb expected;
    };
    // 10-10-10-2: red 0x3FF gives 255, green 0x200 gives 128 and alpha 1 of 3 gives 85. 3-10-3:
    // red 1 of 7 gives 36, green 0x1FF of 0x3FF gives 127. 4-4-4-4: alpha 8 of 15 gives 136.
    const Case cases[] = {
        // 10-bit channels and a 2-bit alpha: 0x3FF is full, 0x200 just above half.
        {"10-10-10-2", 32, {0x3FF00000, 0x000FFC00, 0x000003FF, 0xC0000000}, 0x3FF80000u | 0x40000000u,
         qRgba(255, 128, 0, 85)},
        // 3-10-3, green ten bits wide in a 16-bit pixel.
        {"3-10-3", 16, {0xE000, 0x1FF8, 0x0007, 0}, 0x2000u | (0x1FFu << 3) | 7u, qRgb(36, 127, 255)},
        // 11-11-10 with no alpha: opaque.
        {"11-11-10", 32, {0xFFE00000, 0x001FFC00, 0x000003FF, 0}, 0xFFE00000u, qRgb(255, 0, 0)},
        // 4-4-4-4 and 1-5-5-5 alpha.
        {"4-4-4-4", 16, {0x0F00, 0x00F0, 0x000F, 0xF000}, 0x8F00u, qRgba(255, 0, 0, 136)},
        {"1-5-5-5 clear", 16, {0x7C00, 0x03E0, 0x001F, 0x8000}, 0x001Fu, qRgba(0, 0, 255, 0)},
        // 7-1-8-7 in 32 bits (alpha off).
        {"7-1-8-7", 32, {0x00FE0000, 0x00010000, 0x0000FF00, 0}, 0x00FE0000u, qRgb(255, 0, 0)},
    };
    for (const Case &c : cases) {
        SCOPED_TRACE(c.name);
        Bmp b;
        b.bitsPerPixel = c.bits;
        b.compression = 3;
        b.masks = c.masks;
        // A given alpha mask of 0 is dropped and then padded back as 0, so every case ends with
        // four masks and therefore the 124-byte header.
        if (c.masks.size() == 4 && c.masks[3] == 0)
            b.masks.pop_back();
        while (b.masks.size() < 4)
            b.masks.push_back(0);
        if (c.bits == 16) {
            // A 16-bit pixel is followed by 2 zero bytes so the row fills 4 bytes.
            put16(b.pixels, quint16(c.pixel));
            put16(b.pixels, 0);
        } else {
            put32(b.pixels, c.pixel);
        }
        const PictureLoad p = load(b.file());
        ASSERT_FALSE(p.picture.isNull()) << p.failure.toStdString();
        const QRgb got = p.picture.pixel(0, 0);
        EXPECT_EQ(qAlpha(got), qAlpha(c.expected));
        // A fully transparent pixel is checked on its alpha only, and its colour is left alone.
        if (qAlpha(c.expected)) {
            EXPECT_EQ(got, c.expected) << std::hex << got;
        }
    }
}

TEST_F(PictureReaders, BrokenBmpsAreRefusedWithWhatIsWrong)
{
    // A 2 x 2 picture with an 8-bit palette of two colours.
    auto pal8 = [] {
        Bmp b;
        b.width = 2;
        b.height = 2;
        b.bitsPerPixel = 8;
        b.palette = {qRgb(0, 0, 0), qRgb(255, 255, 255)};
        // Each 2-pixel row is padded to 4 bytes, bottom row first, with indices 0 and 1.
        b.pixels = QByteArray::fromHex("00010000" "01000000");
        return b;
    };
    ASSERT_FALSE(load(pal8().file()).picture.isNull());

    Bmp badIndex = pal8();
    // Index 2 is past a palette of 2.
    badIndex.pixels[1] = 2;
    Bmp rleTopDown = pal8();
    rleTopDown.height = -2;
    rleTopDown.compression = 1;
    // Run-length coding combined with a negative, top-down height.
    rleTopDown.pixels = QByteArray::fromHex("0200" "0000" "0201" "0001");
    Bmp rleOverrun = pal8();
    rleOverrun.compression = 1;
    // A run of 3 in a row 2 wide, then the end mark 00 01.
    rleOverrun.pixels = QByteArray::fromHex("0300" "0001");
    Bmp rleNoEnd = pal8();
    rleNoEnd.compression = 1;
    // One run and no end mark.
    rleNoEnd.pixels = QByteArray::fromHex("0200");
    Bmp overlap;
    overlap.bitsPerPixel = 16;
    overlap.compression = 3;
    // Red and green share the bits 0x0F00. The other two layouts have an empty blue mask, and a
    // red mask that is not one run of bits.
    overlap.masks = {0xFF00, 0x0FF0, 0x000F, 0};
    overlap.pixels = QByteArray(4, '\0');
    Bmp noBlue = overlap;
    noBlue.masks = {0xFF00, 0x00FF, 0, 0};
    Bmp gappy = overlap;
    gappy.masks = {0xF00F, 0x0F00, 0x00F0, 0};
    Bmp planes = pal8();
    QByteArray badPlanes = planes.file();
    // Offset 26 is the planes field, 14 + 12 into the file.
    badPlanes[26] = 3;
    QByteArray badDensity = pal8().file();
    // Offset 38 is the horizontal density, 14 + 24 into the file.
    qToLittleEndian<qint32>(30000000, badDensity.data() + 38);
    const QByteArray good = pal8().file();

    struct Case {
        const char *name;
        QByteArray bytes;
        const char *reasonPart;
    };
    const Case cases[] = {
        {"palette index out of range", badIndex.file(), "uses colour 2 of a palette of 2"},
        {"run-length coded, top down", rleTopDown.file(), "top down"},
        {"run past the row", rleOverrun.file(), "passes the picture's edge"},
        {"runs without an end mark", rleNoEnd.file(), "end mark"},
        {"overlapping bit fields", overlap.file(), "overlap"},
        {"an empty colour bit field", noBlue.file(), "blue bit field is empty"},
        {"a bit field with a gap", gappy.file(), "not one run of bits"},
        {"three colour planes", badPlanes, "planes"},
        {"an absurd density", badDensity, "density"},
        {"cut in the pixels", good.left(good.size() - 3), "incomplete"},
    };
    for (const Case &c : cases) {
        SCOPED_TRACE(c.name);
        const PictureLoad p = load(c.bytes);
        EXPECT_TRUE(p.picture.isNull());
        EXPECT_TRUE(p.failure.contains(QLatin1String(c.reasonPart))) << p.failure.toStdString();
    }
}

TEST_F(PictureReaders, RunLengthBmpsLeaveSkippedPixelsTransparent)
{
    // 4 x 2, bottom row first: two black, a move of one right and one up
    // (to the top row's last pixel), one white, end.
    Bmp b;
    b.width = 4;
    b.height = 2;
    b.bitsPerPixel = 8;
    b.compression = 1;
    b.palette = {qRgb(0, 0, 0), qRgb(255, 255, 255)};
    // 02 00 is two pixels of index 0, 00 02 01 01 moves one right and one up, 01 01 is one pixel
    // of index 1 and 00 01 ends the picture. The bottom row is y = 1 in the loaded image.
    b.pixels = QByteArray::fromHex("0200" "00020101" "0101" "0001");
    const PictureLoad p = load(b.file());
    ASSERT_FALSE(p.picture.isNull()) << p.failure.toStdString();
    EXPECT_EQ(p.picture.pixel(0, 1), qRgb(0, 0, 0));
    EXPECT_EQ(p.picture.pixel(1, 1), qRgb(0, 0, 0));
    EXPECT_EQ(qAlpha(p.picture.pixel(2, 1)), 0);
    EXPECT_EQ(qAlpha(p.picture.pixel(0, 0)), 0);
    EXPECT_EQ(p.picture.pixel(3, 0), qRgb(255, 255, 255));
    EXPECT_EQ(qAlpha(p.picture.pixel(2, 0)), 0);
}

TEST_F(PictureReaders, HuffmanCodedOs2Bmp)
{
    // 70 x 2 in fax Group 3's one-dimensional code, bottom row first, each
    // row after an EOL, white runs first; the codes from ITU-T T.4's tables.
    const std::string eol = "000000000001 ";
    // 1 black and 69 white pixels make up the bottom row's 70.
    const std::string bottom = "00110101 010 11011 1100 ";        // white 0, black 1, white 64 + 5
    // 3 + 66 + 1 make the top row's 70.
    const std::string top = "1000 0000001111 11 000111 ";          // white 3, black 64 + 2, white 1
    std::string pageEnd;
    // Six EOLs in a row mark the page's end.
    for (int i = 0; i < 6; ++i)
        pageEnd += eol;
    const auto huffman = [](const std::string &bits) {
        Bmp b;
        b.header = 64; // OS/2 2.x
        b.width = 70;
        b.height = 2;
        b.bitsPerPixel = 1;
        b.compression = 3;
        // Index 0 (white runs) and 1 (black runs) as the palette colours them.
        b.palette = {qRgb(255, 255, 0), qRgb(0, 0, 128)};
        b.pixels = packBits(bits);
        return b;
    };

    // Zero fill bits before the second EOL, as writers that align EOLs put.
    const PictureLoad p = load(huffman(eol + bottom + "0000" + eol + top + pageEnd).file());
    ASSERT_FALSE(p.picture.isNull()) << p.failure.toStdString();
    ASSERT_EQ(p.picture.size(), QSize(70, 2));
    const auto row = [&](int y) {
        std::string s;
        for (int x = 0; x < 70; ++x) {
            const QRgb c = p.picture.pixel(x, y);
            s += c == qRgb(255, 255, 0) ? 'w' : c == qRgb(0, 0, 128) ? 'b' : '?';
        }
        return s;
    };
    // Row 0 of the image is the top row, coded second.
    EXPECT_EQ(row(0), std::string(3, 'w') + std::string(66, 'b') + "w");
    EXPECT_EQ(row(1), "b" + std::string(69, 'w'));

    // Each variant breaks a single field of a stream that otherwise decodes.
    Bmp fourBits = huffman(eol + bottom + eol + top);
    fourBits.bitsPerPixel = 4;
    Bmp topDown = huffman(eol + bottom + eol + top);
    topDown.height = -2;
    Bmp onePaletteColour = huffman(eol + bottom + eol + top);
    onePaletteColour.palette.pop_back();
    struct Case {
        const char *name;
        QByteArray bytes;
        const char *reasonPart;
    };
    // The first case's top row ends in "0111", white 2 instead of white 1, making 71 pixels. The
    // messages number rows from the top, so the bottom row, coded first, is row 1, and its "white
    // 0, black 1" before an EOL is 1 of 70 pixels.
    const Case cases[] = {
        {"a row longer than the width", huffman(eol + bottom + eol + "1000 0000001111 11 0111 " + pageEnd).file(),
         "row 0 of the Huffman-coded data runs past the picture's width of 70"},
        {"data ending after a row", huffman(eol + bottom).file(), "ends after 1 of 2 rows"},
        {"the page's end too early", huffman(eol + bottom + pageEnd).file(), "page's end after 1 of 2 rows"},
        {"data ending inside a row", huffman(eol + bottom + eol + "1000 0000001111").file(), "ends inside row 0"},
        {"eight zeros are no code", huffman(eol + "00000000 1000 " + eol + top).file(), "row 1 of the Huffman-coded data holds a bit pattern that is no white run's code"},
        {"an EOL inside a row", huffman(eol + "00110101 010 " + eol + top).file(), "row 1 of the Huffman-coded data ends after 1 of 70 pixels"},
        {"four bits a pixel", fourBits.file(), "needs 1 bit per pixel, not 4"},
        {"top down", topDown.file(), "top down"},
        {"a black run with one palette colour", onePaletteColour.file(), "uses colour 1 of a palette of 1"},
    };
    for (const Case &c : cases) {
        SCOPED_TRACE(c.name);
        const PictureLoad bad = load(c.bytes);
        EXPECT_TRUE(bad.picture.isNull());
        EXPECT_TRUE(bad.failure.contains(QLatin1String(c.reasonPart))) << bad.failure.toStdString();
    }
}
