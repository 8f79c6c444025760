/*
 * Tests the byte codec of the fixed layouts (pages, pages-msb, rows, rows-lsb, columns) against
 * hand-worked bytes for a "G" glyph and for partial bands. It also checks round trips over random
 * bytes, short buffers, inversion and the reading of names. Further tests drive the grid functions
 * (LayoutBufferToGrid, LayoutGridToBytes, LayoutGridIntoText) against the old band decoding and
 * against a TextModel. The last test checks that the map, the graph's grid and CellByteAt all
 * place each single bit at the same pixel. Small helpers move between sets of cells and
 * InkPictures, and count differing bits.
 */
#include "graph/bytelayout.h"
#include "graph/graphsize.h"
#include "graph/cellbyte.h"
#include "graph/layouts.h"
#include "map/mapdecode.h"
#include "support/cells.h"
#include "text/buffertext.h"
#include "text/numbers.h"
#include "text/textmodel.h"

#include <QRandomGenerator>
#include <bit>
#include <gtest/gtest.h>

namespace {

// A "G": asymmetric both ways, so that a mirrored or transposed layout shows.
const char *const Glyph[] = {
    "..####..", //
    ".#....#.", //
    ".#......", //
    ".#..###.", //
    ".#....#.", //
    ".#....#.", //
    "..####..", //
    "........", //
};

// Builds a picture of the given size with exactly the listed cells set.
InkPicture pictureOf(int width, int height, const Cells &ink)
{
    InkPicture picture(width, height);
    for (const auto &[x, y] : ink)
        picture.set(x, y, true);
    return picture;
}

// Reads the glyph table with '#' as ink, shifting every row down by dy.
Cells glyphCells(int dy = 0)
{
    Cells cells;
    for (int y = 0; y < 8; ++y)
        for (int x = 0; x < 8; ++x)
            if (Glyph[y][x] == '#')
                cells.insert({x, y + dy});
    return cells;
}

// Union of two cell sets. The left one is taken by value and extended.
Cells operator+(Cells a, const Cells &b)
{
    a.insert(b.begin(), b.end());
    return a;
}

// The inverse of pictureOf within the picture's bounds: each set pixel becomes one cell.
Cells inkOf(const InkPicture &picture)
{
    Cells cells;
    for (int y = 0; y < picture.height(); ++y)
        for (int x = 0; x < picture.width(); ++x)
            if (picture.at(x, y))
                cells.insert({x, y});
    return cells;
}

// Zero-filled first, then each byte is overwritten with a value from 0 to 255 drawn from the
// global generator.
QByteArray randomBytes(qsizetype n)
{
    QByteArray bytes(n, '\0');
    for (char &b : bytes)
        b = char(QRandomGenerator::global()->bounded(256));
    return bytes;
}

// Flips every bit, which is how an inverted layout stores the same picture.
QByteArray inverted(QByteArray bytes)
{
    for (char &b : bytes)
        b = char(~b);
    return bytes;
}

// Counts set bits in the XOR of the two arrays, byte by byte, over a's length. b must be at least
// as long as a.
int differingBits(const QByteArray &a, const QByteArray &b)
{
    int n = 0;
    for (qsizetype k = 0; k < a.size(); ++k)
        n += std::popcount(unsigned(std::uint8_t(a[k] ^ b[k])));
    return n;
}

} // namespace

TEST(Layouts, HandWorkedGlyphInEveryLayout)
{
    struct Case {
        const char *name;
        Layout layout;
        int width, height;
        Cells ink;
        QByteArray bytes;
    };
    // The 8 x 16 pictures add (0, 15) and (7, 8) below the glyph, which only a
    // second band tells apart: columns run down a column first, pages across.
    const Cells below = glyphCells() + Cells{{0, 15}, {7, 8}};
    // QByteArray::fromHex skips the spaces, which only group bands or column pairs. Worked check
    // for pages: byte 1 is 0x3E, bits 1 to 5, and the glyph's column 1 has ink in rows 1 to 5,
    // with the least significant bit at the top.
    const Case cases[] = {
        {"pages", Layout::Pages, 8, 8, glyphCells(), QByteArray::fromHex("003E414149493A00")},
        {"pages-msb", Layout::PagesMsb, 8, 8, glyphCells(), QByteArray::fromHex("007C828292925C00")},
        {"rows", Layout::Rows, 8, 8, glyphCells(), QByteArray::fromHex("3C42404E42423C00")},
        {"rows-lsb", Layout::RowsLsb, 8, 8, glyphCells(), QByteArray::fromHex("3C4202724242 3C00")},
        {"columns", Layout::Columns, 8, 8, glyphCells(), QByteArray::fromHex("003E414149493A00")},
        {"pages, two bands", Layout::Pages, 8, 16, below, QByteArray::fromHex("003E414149493A00 8000000000000001")},
        {"columns, two bands", Layout::Columns, 8, 16, below, QByteArray::fromHex("0080 3E00 4100 4100 4900 4900 3A00 0001")},
    };
    for (const Case &c : cases) {
        SCOPED_TRACE(c.name);
        // The byte count of each layout must match the hand-worked length before the bytes mean
        // anything.
        ASSERT_EQ(LayoutByteCount(c.layout, c.width, c.height), c.bytes.size());
        InkPicture decoded(c.width, c.height);
        BytesToPicture(c.bytes, {c.layout, false}, decoded);
        EXPECT_EQ(inkOf(decoded), c.ink);
        // Every bit here holds a pixel (8 by 8 or 8 by 16), so the 0x5A filler must vanish
        // completely under the encoded picture.
        EXPECT_EQ(PictureToBytes(QByteArray(c.bytes.size(), '\x5A'), {c.layout, false}, pictureOf(c.width, c.height, c.ink)).toHex(),
                  c.bytes.toHex());
        // Inverted, the same picture is every bit flipped.
        BytesToPicture(inverted(c.bytes), {c.layout, true}, decoded);
        EXPECT_EQ(inkOf(decoded), c.ink);
        EXPECT_EQ(PictureToBytes(c.bytes, {c.layout, true}, pictureOf(c.width, c.height, c.ink)).toHex(),
                  inverted(c.bytes).toHex());
    }
}

// In pages, (0,4) is bit 4 of byte 0 (0x10), and (9,0) plus (9,4) are bits 0 and 4 of byte 9
// (0x11). In rows, a 10-wide row takes two bytes, and x = 9 is 0x40 of the second one.
TEST(Layouts, PartialBandsAndBytes)
{
    // 10 x 5 picture with ink in its last column and row only.
    const Cells ink{{9, 0}, {0, 4}, {9, 4}};
    struct Case {
        const char *name;
        Layout layout;
        QByteArray bytes; // encoded over all-zero old bytes
    };
    const Case cases[] = {
        {"pages", Layout::Pages, QByteArray::fromHex("10000000000000000011")},
        {"pages-msb", Layout::PagesMsb, QByteArray::fromHex("08000000000000000088")},
        {"rows", Layout::Rows, QByteArray::fromHex("0040 0000 0000 0000 8040")},
        {"rows-lsb", Layout::RowsLsb, QByteArray::fromHex("0002 0000 0000 0000 0102")},
        {"columns", Layout::Columns, QByteArray::fromHex("10000000000000000011")},
    };
    for (const Case &c : cases) {
        SCOPED_TRACE(c.name);
        const QByteArray encoded = PictureToBytes(QByteArray(c.bytes.size(), '\0'), {c.layout, false}, pictureOf(10, 5, ink));
        EXPECT_EQ(encoded.toHex(), c.bytes.toHex());
        // The bits with no pixel keep what they held: all ones stay ones.
        const QByteArray overOnes = PictureToBytes(QByteArray(c.bytes.size(), '\xFF'), {c.layout, false}, pictureOf(10, 5, ink));
        // The 10 bytes hold 80 bits, 50 of them pixels. Over all ones the 47 clear pixels become 0
        // and the 3 ink pixels stay 1, so 47 bits differ. The 30 bits with no pixel stay 1.
        EXPECT_EQ(differingBits(overOnes, QByteArray(c.bytes.size(), '\xFF')), 50 - 3);
    }
}

TEST(Layouts, DecodeThenEncodeGivesEveryByteBack)
{
    // Whole and partial bands (heights 8, 13, 1) and bytes (widths 8, 10, 1).
    for (const Layout layout : AllLayouts)
        for (const bool inv : {false, true})
            for (const auto &[width, height] : {std::pair{8, 8}, {10, 13}, {1, 1}, {17, 24}, {96, 64}, {3, 100}}) {
                SCOPED_TRACE(LayoutChoiceText({layout, inv}).toStdString() + " " + std::to_string(width) + " x "
                             + std::to_string(height));
                const LayoutChoice choice{layout, inv};
                const QByteArray bytes = randomBytes(LayoutByteCount(layout, width, height));
                InkPicture picture(width, height);
                BytesToPicture(bytes, choice, picture);
                // Decoding and then encoding onto the same bytes must return every byte unchanged,
                // padding bits included.
                EXPECT_EQ(PictureToBytes(bytes, choice, picture).toHex(), bytes.toHex());
                // Onto flipped bytes: exactly the bits without a pixel stay
                // flipped, so each pixel has a bit of its own.
                const QByteArray onFlipped = PictureToBytes(inverted(bytes), choice, picture);
                // For example, rows at 10 by 13 take 26 bytes, or 208 bits. 130 of them are pixels
                // rewritten back to their original values, so 78 stay flipped.
                EXPECT_EQ(differingBits(onFlipped, bytes), bytes.size() * 8 - width * height);
                InkPicture again(width, height);
                BytesToPicture(onFlipped, choice, again);
                // Padding bits that stayed flipped must not change the decoded picture.
                EXPECT_EQ(again, picture);
            }
}

TEST(Layouts, ShortBytesLeaveTheRestClearAndKeepTheirCount)
{
    for (const Layout layout : AllLayouts) {
        SCOPED_TRACE(LayoutName(layout).toStdString());
        InkPicture picture(16, 16);
        // (3,3) lies outside byte 0 in every layout, so the decode must clear it rather than leave
        // it.
        picture.set(3, 3, true);
        BytesToPicture(QByteArray::fromHex("FF"), {layout, false}, picture);
        EXPECT_EQ(inkOf(picture).size(), 8u); // one byte, eight pixels; the old ink is gone
        // Encoding keeps the old bytes' length: one byte stays one byte, and empty input stays
        // empty.
        EXPECT_EQ(PictureToBytes(QByteArray::fromHex("00"), {layout, false}, pictureOf(16, 16, {{0, 0}})).size(), 1);
        EXPECT_EQ(PictureToBytes(QByteArray(), {layout, false}, pictureOf(16, 16, {{0, 0}})), QByteArray());
    }
}

TEST(Layouts, NamesReadBack)
{
    for (const Layout layout : AllLayouts)
        EXPECT_EQ(LayoutNamed(LayoutName(layout)), layout);
    // Names are case-sensitive, whole and exact. A trailing space or an unknown suffix gives no
    // layout.
    for (const char *bad : {"", "Pages", "page", "rows ", "columns-msb"})
        EXPECT_EQ(LayoutNamed(QString::fromLatin1(bad)), std::nullopt) << bad;
    EXPECT_EQ(LayoutChoiceText({Layout::RowsLsb, true}), QStringLiteral("rows-lsb, inverted"));
}

TEST(LayoutBufferToGrid, PagesIsTheBandDecoding)
{
    // Odd width texts keep their rule: "032" never starts a second band when
    // decoding, but does when encoding.
    struct Row {
        const char *width;
        std::optional<std::int64_t> decodeBand, encodeBand;
    };
    // Each row holds the band that the old decode and the old encode give for that width text,
    // where nullopt means no band.
    for (const Row &row : {Row{"2", 2, 2}, Row{"032", std::nullopt, 32}, Row{"12.5", std::nullopt, std::nullopt},
                           Row{"7", 7, 7}}) {
        SCOPED_TRACE(row.width);
        // The text mixes non-hex characters into the hex, so both paths must treat them alike.
        const QString text = QStringLiteral("0180FF1G F");
        CellGrid expected;
        DecodeBufferText(text, row.decodeBand, expected);
        CellGrid grid;
        // An empty layout choice must decode exactly as DecodeBufferText does with the row's band.
        LayoutBufferToGrid(text, ReadGraphSizeFields(QString::fromLatin1(row.width), u"16"), {}, grid);
        EXPECT_EQ(grid, expected);
        const QByteArray old = BufferTextToBytes(text);
        // Encoding uses height 12 rather than 16 and must match GridToBytes with the encode band.
        EXPECT_EQ(LayoutGridToBytes(old, ReadGraphSizeFields(QString::fromLatin1(row.width), u"12"), {}, expected),
                  GridToBytes(old, row.encodeBand, 12, expected));
    }
}

TEST(LayoutBufferToGrid, OtherLayoutsDecodeOnlyThePicture)
{
    CellGrid grid;
    // A cell far outside the picture, which decoding must clear.
    grid.set(50, 50, true);
    // Eight rows of the glyph, then bytes beyond the picture.
    LayoutBufferToGrid(QStringLiteral("3C42404E42423C00FFFF"), ReadGraphSizeFields(u"8", u"8"), {Layout::Rows, false},
                       grid);
    EXPECT_EQ(setCells(grid), glyphCells());
    // Sizes read as whole numbers; 5 rows of a 6-wide picture take 5 bytes.
    LayoutBufferToGrid(QStringLiteral("FFFFFFFFFFFF"), ReadGraphSizeFields(u"6.9", u"5x"), {Layout::RowsLsb, false},
                       grid);
    Cells block;
    for (int x = 0; x < 6; ++x)
        for (int y = 0; y < 5; ++y)
            block.insert({x, y});
    EXPECT_EQ(setCells(grid), block);
    // Inverted: a 00 byte is ink, a missing byte is not.
    LayoutBufferToGrid(QStringLiteral("00"), ReadGraphSizeFields(u"8", u"2"), {Layout::Rows, true}, grid);
    EXPECT_EQ(setCells(grid), (Cells{{0, 0}, {1, 0}, {2, 0}, {3, 0}, {4, 0}, {5, 0}, {6, 0}, {7, 0}}));
}

TEST(LayoutGridToBytes, OtherLayoutsEncodeThePictureOnly)
{
    CellGrid grid;
    for (const auto &[x, y] : glyphCells())
        grid.set(x, y, true);
    grid.set(8, 0, true); // outside the 8 x 8 picture
    // Nine bytes against an 8-byte picture: the trailing AA lies beyond it and must survive.
    const QByteArray old = QByteArray::fromHex("FFFFFFFFFFFFFFFFAA");
    EXPECT_EQ(LayoutGridToBytes(old, ReadGraphSizeFields(u"8", u"8"), {Layout::PagesMsb, false}, grid).toHex(),
              QByteArray("007c828292925c00aa"));
    // Width 4: columns 0..3 only, in the high half of each row byte.
    EXPECT_EQ(LayoutGridToBytes(QByteArray::fromHex("0F0F"), ReadGraphSizeFields(u"4", u"2"), {Layout::Rows, false}, grid)
                  .toHex(),
              QByteArray("3f4f"));
}

TEST(LayoutGridIntoText, EveryLayoutFromTheModelAndInTheTextsOwnMemory)
{
    // The text model's decoding reads only the start of the text, and "<"
    // in the text's own memory gives the text of the copies it replaces.
    QRandomGenerator random(13);
    // Hex digits of both cases plus a space, a newline and a Z, so texts contain characters that
    // are not hex.
    const QString alphabet = QStringLiteral("0123456789abcdefABCDEF \nZ");
    for (int round = 0; round < 40; ++round) {
        QString text;
        const int length = int(random.bounded(4000));
        for (int i = 0; i < length; ++i)
            text += alphabet[random.bounded(int(alphabet.size()))];
        CellGrid grid;
        for (int i = 0; i < 3000; ++i)
            grid.set(random.bounded(101), random.bounded(101), random.bounded(2) == 1);
        const GraphSize size
            = ReadGraphSizeFields(QString::number(random.bounded(1, 110)), QString::number(random.bounded(1, 110)));
        TextModel model;
        model.setText(text);
        for (const Layout layout : AllLayouts) {
            // Odd rounds use the inverted choice, so each layout is tested both ways.
            const LayoutChoice choice{layout, round % 2 == 1};
            SCOPED_TRACE(LayoutName(layout).toStdString() + ", round " + std::to_string(round));
            CellGrid fromText;
            CellGrid fromModel;
            LayoutBufferToGrid(text, size, choice, fromText);
            LayoutBufferToGrid(model, size, choice, fromModel);
            ASSERT_TRUE(fromModel == fromText);

            // Half the text length, the number of whole character pairs.
            const qsizetype bytes = length / 2;
            const QByteArray copies
                = LayoutGridToBytes(BufferTextToBytes(text).first(bytes), size, choice, grid);
            // A separate Latin1 buffer holding the same characters, written in place by
            // LayoutGridIntoText.
            Latin1Text own(length);
            std::copy_n(text.toLatin1().constData(), length, own.data());
            LayoutGridIntoText(own, bytes, size, choice, grid);
            // The text after the in-place write must equal the text made from the bytes written
            // into copies.
            ASSERT_EQ(QString::fromLatin1(own.data(), own.size()), BytesToBufferText(copies));
        }
    }
}

TEST(LayoutTable, TheGraphTheCellUnderThePointerAndTheMapPlaceEveryBitAlike)
{
    // One bit set at a time in a picture the map shows as one band: the
    // layout's pixel of that bit is the one pixel the map paints, the one
    // cell the graph decodes, the bit the encoding writes for that cell alone,
    // and the cell's byte and bit read backwards.
    constexpr MapColors colours{1, 0, 2}; // set, clear, outside
    for (const Layout layout : AllLayouts) {
        for (const int width : {5, 13, 16}) {
            const MapShape shape(layout, width, 2);
            // The height is one band of this shape, so every byte of the layout lies in that band.
            const int height = shape.bandRows();
            const GraphSize size = ReadGraphSizeFields(QString::number(width), QString::number(height));
            const std::int64_t count = LayoutByteCount(layout, width, height);
            // The layout's byte count and the map shape's band size must agree, or the bit loop
            // would cover different bytes.
            ASSERT_EQ(count, shape.bandBytes());
            for (std::int64_t k = 0; k < count; ++k) {
                for (int b = 0; b < 8; ++b) {
                    SCOPED_TRACE(LayoutName(layout).toStdString() + " " + std::to_string(width) + " x "
                                 + std::to_string(height) + ", byte " + std::to_string(k) + " bit " + std::to_string(b));
                    QByteArray bytes(qsizetype(count), '\0');
                    bytes[qsizetype(k)] = char(1u << b);
                    // Bits that hold no pixel have a place outside the picture, and for them no
                    // cell may show.
                    const PixelPlace p = PixelOfBit(layout, width, height, k, b);
                    const bool shown = p.x < width && p.y < height;

                    // Every pixel starts as 99, a value none of the three colours use, so a pixel
                    // counts as set only if the map wrote 1 there.
                    std::vector<std::uint32_t> pixels(std::size_t(width) * height, 99);
                    DecodeMapBands(shape, reinterpret_cast<const std::uint8_t *>(bytes.constData()), count, 0, 1,
                                   pixels.data(), width, colours);
                    Cells map;
                    for (int y = 0; y < height; ++y)
                        for (int x = 0; x < width; ++x)
                            if (pixels[std::size_t(y) * width + x] == 1)
                                map.insert({x, y});
                    const Cells one = shown ? Cells{{int(p.x), int(p.y)}} : Cells{};
                    EXPECT_EQ(map, one);

                    CellGrid grid;
                    LayoutBufferToGrid(BytesToBufferText(bytes), size, {layout, false}, grid);
                    EXPECT_EQ(setCells(grid), one);
                    // A bit with no pixel has no cell to encode or look up.
                    if (!shown)
                        continue;
                    EXPECT_EQ(shape.byteAt(int(p.x), int(p.y)), k);
                    // Encoding the one decoded cell over zeros must write exactly the one bit set
                    // above.
                    EXPECT_EQ(LayoutGridToBytes(QByteArray(qsizetype(count), '\0'), size, {layout, false}, grid).toHex(),
                              bytes.toHex());
                    // Read backwards, the pixel must name the same byte and bit.
                    const std::optional<CellByte> cell = CellByteAt(layout, p.x, p.y, size);
                    ASSERT_TRUE(cell);
                    EXPECT_EQ(cell->byte, k);
                    EXPECT_EQ(cell->bit, b);
                }
            }
        }
    }
}
