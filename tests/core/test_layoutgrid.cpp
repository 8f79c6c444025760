/*
 * Tests that a parsed layout description and an old layout choice give the same grid, bytes and
 * cell bits, and that described layouts decode and encode exactly as the codec does. The helpers
 * turn random bytes into buffer text, decode it through a TextModel into a CellGrid with
 * LayoutBufferToGrid, and write a grid back either as bytes (LayoutGridToBytes) or in place in
 * Latin1 text (LayoutGridIntoText). Each test compares these paths with one another, or with
 * DescribedBytesToBits and BitsToDescribedBytes. Short buffers and Find's graph bytes are checked
 * the same way.
 */
#include "graph/layoutcodec.h"
#include "graph/layoutgrid.h"
#include "map/mapfind.h"
#include "support/bits.h"
#include "text/buffertext.h"
#include "text/textmodel.h"

#include <QRandomGenerator>
#include <gtest/gtest.h>

namespace {

// Each byte comes from the unseeded global generator, bounded to 0..255, so every run draws
// different bytes and every bit pattern can occur.
QByteArray randomBytes(qsizetype n)
{
    QByteArray bytes(n, Qt::Uninitialized);
    for (char &c : bytes)
        c = char(QRandomGenerator::global()->bounded(256));
    return bytes;
}

// A failed parse is reported with the text and the parser's error, but a default description is
// still returned, so the test goes on and its later checks show what differs.
LayoutDescription described(const char *text)
{
    const LayoutParse parse = ParseLayoutDescription(QString::fromLatin1(text));
    EXPECT_TRUE(parse.description) << text << ": " << parse.error.toStdString();
    return parse.description.value_or(LayoutDescription{});
}

// Reads the width and height texts the way the size fields do, with the third field fixed at "4",
// so that "02" or "12.5" keep the meaning the graph gives them.
GraphSize sizeOf(const char *w, const char *h)
{
    return ReadGraphSizeFields(QString::fromLatin1(w), QString::fromLatin1(h), u"4");
}

// Decodes through a TextModel rather than a plain string, so the grid comes from the same route
// the editor's buffer takes.
CellGrid gridFrom(const QByteArray &bytes, const GraphSize &size, const LayoutDescription &layout)
{
    TextModel text;
    text.setText(BytesToBufferText(bytes));
    CellGrid grid;
    LayoutBufferToGrid(text, size, layout, grid);
    return grid;
}

// Same route as the description overload, so the two overloads can be compared on identical text.
CellGrid gridFrom(const QByteArray &bytes, const GraphSize &size, const LayoutChoice &choice)
{
    TextModel text;
    text.setText(BytesToBufferText(bytes));
    CellGrid grid;
    LayoutBufferToGrid(text, size, choice, grid);
    return grid;
}

// Writes the grid into a Latin1 copy of the bytes' text, in that text's own memory, with
// bytes.size() as the byte count. It converts the text back to bytes so the result can be compared
// with LayoutGridToBytes.
QByteArray intoText(const QByteArray &bytes, const GraphSize &size, const LayoutDescription &layout,
                    const CellGrid &grid)
{
    Latin1Text text = BytesToLatin1BufferText(bytes);
    LayoutGridIntoText(text, bytes.size(), size, layout, grid);
    return BufferTextToBytes(QLatin1StringView(text.data(), text.size()));
}

} // namespace

// The five old layouts, as descriptions, keep every rule of the graph as it
// was: the pages layout's band rules included ("02" never starts a band,
// "12.5" encodes row 12).
TEST(LayoutGrid, OldLayoutsAsDescriptionsKeepTheirRules)
{
    const char *sizes[][2] = {{"8", "8"}, {"13", "11"}, {"02", "16"}, {"12.5", "12.5"}, {"3", "1"}};
    for (const Layout layout : AllLayouts)
        for (const bool inverted : {false, true})
            for (const auto &s : sizes) {
                SCOPED_TRACE(::testing::Message() << LayoutName(layout).toStdString() << " " << inverted << " "
                                                  << s[0] << "x" << s[1]);
                const LayoutChoice choice{layout, inverted};
                const LayoutDescription d = DescriptionOf(choice);
                const GraphSize size = sizeOf(s[0], s[1]);
                // Forty bytes cover most of these sizes. For the larger sizes the decode runs past
                // the buffer's end, which also exercises the short-buffer rule.
                const QByteArray bytes = randomBytes(40);
                const CellGrid grid = gridFrom(bytes, size, d);
                // The description path and the choice path must decode identical text into
                // identical grids.
                EXPECT_EQ(grid, gridFrom(bytes, size, choice));
                EXPECT_EQ(LayoutCoveredBytes(size, d), LayoutCoveredBytes(size, choice));
                CellGrid edited = grid;
                // Flipping two cells makes the written bytes differ from the decoded ones, so the
                // encoder's placing of bits is actually tested.
                edited.set(1, 2, !edited.at(1, 2));
                edited.set(0, 0, !edited.at(0, 0));
                // Fresh old bytes, unrelated to the grid, so any bit holding no pixel must come
                // through from them unchanged on both paths.
                const QByteArray old = randomBytes(40);
                EXPECT_EQ(LayoutGridToBytes(old, size, d, edited), LayoutGridToBytes(old, size, choice, edited));
                Latin1Text text = BytesToLatin1BufferText(old);
                LayoutGridIntoText(text, old.size(), size, choice, edited);
                EXPECT_EQ(intoText(old, size, d, edited),
                          BufferTextToBytes(QLatin1StringView(text.data(), text.size())));
                // (12,0) lies outside the narrower pictures, so both sides must also agree when a
                // cell has no byte.
                for (const auto &[x, y] : {std::pair{0, 0}, {2, 9}, {12, 0}, {7, 7}}) {
                    const std::optional<CellByte> a = CellByteAt(d, x, y, size);
                    const std::optional<CellByte> b = CellByteAt(layout, x, y, size);
                    // ASSERT, not EXPECT, so b is never dereferenced when only a holds a value.
                    ASSERT_EQ(a.has_value(), b.has_value()) << x << "," << y;
                    if (a) {
                        EXPECT_TRUE(a->byte == b->byte && a->bit == b->bit) << x << "," << y;
                    }
                }
            }
}

// Any other description: the grid is the codec's picture of the bytes; "<"
// puts the cells back into their bits and changes no other bit (padding,
// unused high bits, pre and post bytes, bytes past the picture); and the
// byte and bit a cell names are the one bit that turns that cell.
TEST(LayoutGrid, DescribedLayoutsGoThroughTheCodec)
{
    // Named displays and option strings alike, covering padding, word size, pre bytes, rotation,
    // folding and inversion.
    for (const char *text : {"st7920", "hd44780", "t6963-6", "sharp-memory", "packed", "sh1106",
                             "rows,lsb,word=4le,pad=4", "columns,msb,bits=3,pre=2", "pages,flipx,rot=90,invert",
                             "rows,fold=2,flipy,rot=270"})
        for (const auto &s : {std::pair{"13", "11"}, std::pair{"32", "16"}, std::pair{"7.9", "5"}}) {
            SCOPED_TRACE(::testing::Message() << text << " " << s.first << "x" << s.second);
            const LayoutDescription d = described(text);
            const GraphSize size = sizeOf(s.first, s.second);
            const int w = int(size.wholeWidth), h = int(size.wholeHeight);
            // Every described layout at these sizes must take at least one byte, or the checks
            // below would test nothing.
            const std::int64_t count = DescribedByteCount(d, w, h);
            ASSERT_GT(count, 0);
            EXPECT_EQ(LayoutCoveredBytes(size, d), CoveredBytes(count));

            const QByteArray bytes = randomBytes(qsizetype(count) + 3);
            const BitPicture picture = DescribedBytesToBits(bytes, d, w, h);
            const CellGrid grid = gridFrom(bytes, size, d);
            // Compares the whole CellGrid square, not just w by h, so cells outside the picture
            // must also match what the picture reports there.
            for (int y = 0; y < CellGrid::Size; ++y)
                for (int x = 0; x < CellGrid::Size; ++x)
                    ASSERT_EQ(grid.at(x, y), picture.at(x, y)) << x << "," << y;

            // A new picture into other bytes: the codec's bytes, the three
            // past the picture as they were; the text's "<" the same.
            const BitPicture wanted = randomPicture(w, h);
            CellGrid cells;
            for (int y = 0; y < h; ++y)
                for (int x = 0; x < w; ++x)
                    cells.set(x, y, wanted.at(x, y));
            const QByteArray old = randomBytes(bytes.size());
            const QByteArray written = LayoutGridToBytes(old, size, d, cells);
            EXPECT_EQ(written, BitsToDescribedBytes(old, d, wanted));
            EXPECT_EQ(written.right(3), old.right(3));
            EXPECT_EQ(DescribedBytesToBits(written, d, w, h), wanted);
            EXPECT_EQ(intoText(old, size, d, cells), written);
            // Bits that hold no pixel keep their values: writing the bytes'
            // own picture changes nothing.
            EXPECT_EQ(LayoutGridToBytes(bytes, size, d, grid), bytes);

            // A sample of cells (every third row, every second column) whose bit is flipped one at
            // a time.
            for (int y = 0; y < h; y += 3)
                for (int x = 0; x < w; x += 2) {
                    const std::optional<CellByte> cell = CellByteAt(d, x, y, size);
                    ASSERT_TRUE(cell) << x << "," << y;
                    ASSERT_LT(cell->byte, count);
                    QByteArray flipped = bytes;
                    // Toggles exactly the bit CellByteAt named for (x, y).
                    flipped[qsizetype(cell->byte)] = char(flipped[qsizetype(cell->byte)] ^ (1 << cell->bit));
                    const BitPicture changed = DescribedBytesToBits(flipped, d, w, h);
                    int differ = 0;
                    for (int yy = 0; yy < h; ++yy)
                        for (int xx = 0; xx < w; ++xx)
                            differ += changed.at(xx, yy) != picture.at(xx, yy);
                    EXPECT_EQ(differ, 1) << x << "," << y;
                    EXPECT_NE(changed.at(x, y), picture.at(x, y)) << x << "," << y;
                }
            // One past the right edge and one past the bottom edge give no byte.
            EXPECT_FALSE(CellByteAt(d, w, 0, size));
            EXPECT_FALSE(CellByteAt(d, 0, h, size));
        }
}

// Fewer bytes than the picture takes: the missing pixels are clear, and "<"
// writes only the bytes there are.
TEST(LayoutGrid, ShortBuffersDecodeClearAndEncodeOnlyTheirBytes)
{
    const LayoutDescription d = described("st7920");
    const GraphSize size = sizeOf("32", "8");
    // Three 0xFF bytes against a 32 by 8 picture: 3 times 8 bits gives the 24 ink pixels counted
    // below, and every other pixel must be clear.
    const QByteArray bytes("\xFF\xFF\xFF", 3);
    const CellGrid grid = gridFrom(bytes, size, d);
    const BitPicture picture = DescribedBytesToBits(bytes, d, 32, 8);
    int ink = 0;
    for (int y = 0; y < 8; ++y)
        for (int x = 0; x < 32; ++x) {
            EXPECT_EQ(grid.at(x, y), picture.at(x, y));
            ink += grid.at(x, y);
        }
    EXPECT_EQ(ink, 24);
    CellGrid full;
    for (int y = 0; y < 8; ++y)
        for (int x = 0; x < 32; ++x)
            full.set(x, y, true);
    // An all-ink grid encoded over three zero bytes gives three 0xFF bytes. The output never grows
    // past the bytes it was given.
    EXPECT_EQ(LayoutGridToBytes(QByteArray(3, '\0'), size, d, full), QByteArray("\xFF\xFF\xFF", 3));
    EXPECT_EQ(intoText(QByteArray(3, '\0'), size, d, full), QByteArray("\xFF\xFF\xFF", 3));
}

// Find's "graph's bytes": what "<" writes into zero bytes, in any layout.
TEST(LayoutGrid, FindsGraphBytesAreWhatEncodingWritesIntoZeros)
{
    CellGrid grid;
    // Sixteen cells at x = i, y = 5i mod 11 (i = 3 gives (3, 4)), all inside the 16 by 11 picture.
    for (int i = 0; i < 16; ++i)
        grid.set(i, (i * 5) % 11, true);
    for (const char *text : {"st7920", "sharp-memory", "columns,bits=4,flipy", "rows", "pages-msb,invert"}) {
        SCOPED_TRACE(text);
        const LayoutDescription d = described(text);
        const GraphSize size = sizeOf("16", "11");
        const CoveredCharacters covered = LayoutCoveredBytes(size, d);
        // Takes covered.selectFrom halved and rounded up as the number of zero bytes, so 33 would
        // give 17.
        const QByteArray zeros(qsizetype((covered.selectFrom + 1) / 2), '\0');
        const QByteArray found = GraphFindBytes(size, d, grid);
        ASSERT_FALSE(found.isEmpty());
        EXPECT_EQ(found, LayoutGridToBytes(zeros, size, d, grid));
        // Decoding what Find produced must show exactly the grid, cell for cell.
        const BitPicture shown = DescribedBytesToBits(found, d, 16, 11);
        for (int y = 0; y < 11; ++y)
            for (int x = 0; x < 16; ++x)
                ASSERT_EQ(shown.at(x, y), grid.at(x, y)) << x << "," << y;
    }
}
