#include "graph/glyphtable.h"
#include "graph/graphsize.h"
#include "map/glyphmap.h"
#include "text/buffertext.h"

#include <QRandomGenerator>
#include <initializer_list>
#include <string>
#include <gtest/gtest.h>

namespace {

QByteArray randomBytes(qsizetype n, quint32 seed)
{
    QRandomGenerator random(seed);
    QByteArray bytes(n, '\0');
    for (char &b : bytes)
        b = char(random.bounded(256));
    return bytes;
}

// One glyph's cell of the sheet.
InkPicture cellOf(const InkPicture &sheet, const GlyphTable &t, std::int64_t index)
{
    const PixelPlace corner = GlyphCellCorner(t, index);
    InkPicture cell(t.width, t.height);
    for (int y = 0; y < t.height; ++y)
        for (int x = 0; x < t.width; ++x)
            cell.set(x, y, sheet.at(corner.x + x, corner.y + y));
    return cell;
}

// A picture as lines of '#' and '.', for comparing glyphs a reader can see.
std::string art(const InkPicture &picture)
{
    std::string lines;
    for (int y = 0; y < picture.height(); ++y) {
        for (int x = 0; x < picture.width(); ++x)
            lines += picture.at(x, y) ? '#' : '.';
        lines += '\n';
    }
    return lines;
}

std::string lines(std::initializer_list<const char *> rows)
{
    std::string s;
    for (const char *row : rows)
        s += std::string(row) + '\n';
    return s;
}

QString layoutTrace(const GlyphTable &t, const LayoutChoice &choice)
{
    return QStringLiteral("%1 x %2, %3, stride %4").arg(t.width).arg(t.height).arg(LayoutChoiceText(choice)).arg(t.stride);
}

} // namespace

TEST(GlyphTable, PlacesAndCounts)
{
    GlyphTable t;
    t.width = 5;
    t.height = 8;
    t.count = 96;
    // pages: 5 bytes a glyph; rows: one byte a row.
    EXPECT_EQ(GlyphBytes(t, Layout::Columns), 5);
    EXPECT_EQ(GlyphBytes(t, Layout::Rows), 8);
    t.height = 12;
    EXPECT_EQ(GlyphBytes(t, Layout::Pages), 10);
    EXPECT_EQ(GlyphBytes(t, Layout::RowsLsb), 12);
    EXPECT_EQ(GlyphBytes(t, Layout::Columns), 10);
    EXPECT_EQ(GlyphStride(t, Layout::Pages), 10);
    EXPECT_EQ(GlyphOffset(t, Layout::Pages, 3), 30);
    EXPECT_EQ(GlyphTableSpan(t, Layout::Pages), 960);
    t.stride = 11;
    EXPECT_EQ(GlyphOffset(t, Layout::Pages, 3), 33);
    EXPECT_EQ(GlyphTableSpan(t, Layout::Pages), 95 * 11 + 10);

    // The last glyph must end inside the dump; its gap need not.
    EXPECT_EQ(GlyphsThatFit(t, Layout::Pages, 100, 100 + 95 * 11 + 10), 96);
    EXPECT_EQ(GlyphsThatFit(t, Layout::Pages, 100, 100 + 95 * 11 + 9), 95);
    EXPECT_EQ(GlyphsThatFit(t, Layout::Pages, 100, 109), 0);
    EXPECT_EQ(GlyphsThatFit(t, Layout::Pages, 200, 100), 0);

    EXPECT_EQ(GlyphAtOffset(t, Layout::Pages, 0), 0);
    EXPECT_EQ(GlyphAtOffset(t, Layout::Pages, 9), 0);
    EXPECT_EQ(GlyphAtOffset(t, Layout::Pages, 10), std::nullopt); // the gap
    EXPECT_EQ(GlyphAtOffset(t, Layout::Pages, 11), 1);
    EXPECT_EQ(GlyphAtOffset(t, Layout::Pages, 95 * 11 + 9), 95);
    EXPECT_EQ(GlyphAtOffset(t, Layout::Pages, 96 * 11), std::nullopt); // past the last glyph
    EXPECT_EQ(GlyphAtOffset(t, Layout::Pages, -1), std::nullopt);

    // 96 glyphs of 16 a row: 6 rows; 97 need a short seventh.
    EXPECT_EQ(GlyphSheetWidth(t), 80);
    EXPECT_EQ(GlyphSheetHeight(t), 72);
    t.count = 97;
    EXPECT_EQ(GlyphSheetRows(t), 7);
    EXPECT_EQ(GlyphCellCorner(t, 17), (PixelPlace{5, 12}));

    // A huge table saturates instead of wrapping.
    t.count = std::int64_t(1) << 62;
    t.stride = 1 << 20;
    EXPECT_EQ(GlyphTableSpan(t, Layout::Pages), std::numeric_limits<std::int64_t>::max());
}

TEST(GlyphTable, EverySizeLayoutAndStrideDecodesAsTheGraphDoesAndWritesBackExactly)
{
    const std::pair<int, int> sizes[] = {{8, 8}, {5, 8}, {5, 7}, {12, 10}, {16, 16}, {3, 13}, {1, 1}};
    quint32 seed = 1;
    for (const auto &[width, height] : sizes)
        for (const Layout layout : AllLayouts)
            for (const int extra : {0, 1, 3})
                for (const bool inverted : {false, true}) {
                    GlyphTable t;
                    t.width = width;
                    t.height = height;
                    t.count = 11; // three rows of four: the last one short
                    t.perRow = 4;
                    const LayoutChoice choice{layout, inverted};
                    const std::int64_t glyphBytes = GlyphBytes(t, layout);
                    t.stride = extra ? glyphBytes + extra : 0;
                    SCOPED_TRACE(layoutTrace(t, choice).toStdString());
                    const QByteArray old = randomBytes(qsizetype(GlyphTableSpan(t, layout)), seed++);

                    const InkPicture sheet = GlyphTableToPicture(old, t, choice);
                    ASSERT_EQ(sheet.width(), 4 * width);
                    ASSERT_EQ(sheet.height(), 3 * height);
                    for (std::int64_t i = 0; i < t.count; ++i) {
                        const QByteArray own = old.mid(qsizetype(GlyphOffset(t, layout, i)), qsizetype(glyphBytes));
                        InkPicture glyph(width, height);
                        BytesToPicture(own, choice, glyph);
                        ASSERT_EQ(art(cellOf(sheet, t, i)), art(glyph)) << "glyph " << i;
                        // The graph's own decoding of the glyph's bytes at its size.
                        CellGrid grid;
                        const GraphSize size = ReadGraphSizeFields(QString::number(width), QString::number(height));
                        LayoutBufferToGrid(BytesToBufferText(own), size, choice, grid);
                        for (int y = 0; y < height; ++y)
                            for (int x = 0; x < width; ++x)
                                ASSERT_EQ(grid.at(x, y), glyph.at(x, y)) << "glyph " << i << " at " << x << ", " << y;
                    }
                    // Cells past the last glyph are background.
                    for (std::int64_t i = t.count; i < 12; ++i)
                        EXPECT_EQ(art(cellOf(sheet, t, i)), art(InkPicture(width, height)));

                    // A new sheet written back: each glyph as the graph encodes
                    // it, every byte between glyphs as it was.
                    const QByteArray drawn = randomBytes(qsizetype(GlyphTableSpan(t, layout)), seed++);
                    const InkPicture newSheet = GlyphTableToPicture(drawn, t, choice);
                    QByteArray expected = old;
                    for (std::int64_t i = 0; i < t.count; ++i) {
                        const qsizetype at = qsizetype(GlyphOffset(t, layout, i));
                        const QByteArray glyph = PictureToBytes(old.mid(at, qsizetype(glyphBytes)), choice, cellOf(newSheet, t, i));
                        expected.replace(at, glyph.size(), glyph);
                    }
                    const QByteArray written = PictureToGlyphTable(old, t, choice, newSheet);
                    ASSERT_EQ(written.toHex(), expected.toHex());
                    EXPECT_EQ(art(GlyphTableToPicture(written, t, choice)), art(newSheet));
                }
}

TEST(GlyphTable, ShortBytesAndAWrongSheet)
{
    GlyphTable t;
    t.count = 3;
    t.perRow = 3;
    // Glyph 1 is cut after its third byte, glyph 2 is missing: their rest is clear.
    const QByteArray bytes = QByteArray(8, '\xFF') + QByteArray(3, '\xFF');
    const InkPicture sheet = GlyphTableToPicture(bytes, t, {Layout::Rows, false});
    EXPECT_EQ(art(cellOf(sheet, t, 1)),
              lines({"########", "########", "########", "........", "........", "........", "........", "........"}));
    EXPECT_EQ(art(cellOf(sheet, t, 2)), art(InkPicture(8, 8)));
    // Written back, only the bytes given come back, and a sheet of other sides changes nothing.
    EXPECT_EQ(PictureToGlyphTable(QByteArray(11, '\x00'), t, {Layout::Rows, false}, sheet).toHex(), bytes.toHex());
    EXPECT_EQ(PictureToGlyphTable(bytes, t, {Layout::Rows, false}, InkPicture(16, 8)).toHex(), bytes.toHex());
}

TEST(GlyphTable, FiveByEightColumnFont)
{
    // ' ', 'A', 'B', 'C' of the classic 5 x 7 LCD font, a column a byte, bit 0 on top.
    const QByteArray font = QByteArray::fromHex("0000000000" "7C1211127C" "7F49494936" "3E41414122");
    GlyphTable t;
    t.width = 5;
    t.height = 8;
    t.count = 4;
    t.perRow = 4;
    const LayoutChoice columns{Layout::Columns, false};
    const InkPicture sheet = GlyphTableToPicture(font, t, columns);
    EXPECT_EQ(art(sheet), lines({
                              ".......#..####..###.",
                              "......#.#.#...##...#",
                              ".....#...##...##....",
                              ".....#...#####.#....",
                              ".....######...##....",
                              ".....#...##...##...#",
                              ".....#...#####..###.",
                              "....................",
                          }));
    // Drawn from the sheet, the same bytes come back over anything.
    EXPECT_EQ(PictureToGlyphTable(QByteArray(20, '\x55'), t, columns, sheet).toHex(), font.toHex());
}

TEST(GlyphTable, EightByEightRowFontAtAnOddOffsetWithAHeaderByteAGlyph)
{
    // Each glyph: one header byte (its advance), then eight rows, the
    // leftmost pixel in the top bit. The first glyph's rows start at 5.
    const QByteArray dump = QByteArray::fromHex("DEADBEEF"
                                                "08" "183C66667E666600"  // A
                                                "06" "3C18181818183C00"  // I
                                                "77");
    const qsizetype start = 5;
    GlyphTable t;
    t.count = 2;
    t.perRow = 2;
    t.stride = 9;
    const LayoutChoice rows{Layout::Rows, false};
    EXPECT_EQ(GlyphsThatFit(t, Layout::Rows, start, dump.size()), 2);
    EXPECT_EQ(GlyphsThatFit(t, Layout::Rows, start + 2, dump.size()), 1);
    const QByteArray table = dump.mid(start, qsizetype(GlyphTableSpan(t, Layout::Rows)));
    ASSERT_EQ(table.size(), 17);
    const InkPicture sheet = GlyphTableToPicture(table, t, rows);
    EXPECT_EQ(art(sheet), lines({
                              "...##.....####..",
                              "..####.....##...",
                              ".##..##....##...",
                              ".##..##....##...",
                              ".######....##...",
                              ".##..##....##...",
                              ".##..##...####..",
                              "................",
                          }));

    // The A gets a bar on top and the I a dot at its foot; the I's header stays.
    InkPicture edited = sheet;
    for (int x = 0; x < 8; ++x)
        edited.set(x, 0, true);
    edited.set(15, 7, true);
    EXPECT_EQ(PictureToGlyphTable(table, t, rows, edited).toHex(),
              QByteArray::fromHex("FF3C66667E666600" "06" "3C18181818183C01").toHex());
}

TEST(GlyphMapGeometry, GlyphUnderAPointAndOfAnOffset)
{
    GlyphTable t;
    t.width = 5;
    t.height = 8;
    t.perRow = 4;
    t.stride = 6;
    // 64 GiB from 3 on, scale 2: cells 11 x 17 screen pixels with their separators.
    const std::int64_t size = std::int64_t(64) << 30;
    const GlyphMapGeometry g(size, 3, t, Layout::Columns, 2);
    const std::int64_t glyphs = (size - 3 + 5) / 6; // the last one cut by the end
    EXPECT_EQ(g.glyphCount(), glyphs);
    EXPECT_EQ(g.rowCount(), (glyphs + 3) / 4);
    ASSERT_EQ(g.cellWidth(), 11);
    ASSERT_EQ(g.cellHeight(), 17);
    struct Case {
        const char *name;
        int x, y;
        std::int64_t top;
        std::optional<std::int64_t> glyph;
    };
    const std::int64_t lastRow = g.rowCount() - 1;
    ASSERT_EQ(glyphs % 4, 3); // the last row is short by a cell
    const Case cases[] = {
        {"first pixel", 0, 0, 0, 0},
        {"last pixel of glyph 0", 9, 15, 0, 0},
        {"separator right", 10, 5, 0, std::nullopt},
        {"separator below", 5, 16, 0, std::nullopt},
        {"second row, last column", 3 * 11 + 1, 17 + 1, 0, 7},
        {"beside the table", 4 * 11 + 1, 1, 0, std::nullopt},
        {"rows scrolled", 1, 1, 1000, 4000},
        {"far down the file", 1, 17, lastRow - 1, lastRow * 4},
        {"past the last glyph", 3 * 11 + 1, 17, lastRow - 1, std::nullopt},
        {"above", 1, -1, 0, std::nullopt},
    };
    for (const Case &c : cases)
        EXPECT_EQ(g.glyphAt(c.x, c.y, c.top), c.glyph) << c.name;

    EXPECT_EQ(g.glyphOfOffset(2), std::nullopt); // before the start
    EXPECT_EQ(g.glyphOfOffset(3), 0);
    EXPECT_EQ(g.glyphOfOffset(3 + 5), 0); // the gap after glyph 0 shows with it
    EXPECT_EQ(g.glyphOfOffset(3 + 6), 1);
    EXPECT_EQ(g.glyphOfOffset(size - 1), glyphs - 1);
    EXPECT_EQ(g.glyphOfOffset(size), std::nullopt);
    EXPECT_EQ(g.glyphOffset(glyphs - 1), 3 + (glyphs - 1) * 6);
    EXPECT_EQ(g.glyphBox(7, 0), (MapBox{33, 17, 10, 16}));
    EXPECT_EQ(g.lastTop(10), g.rowCount() - 10);
}

TEST(GlyphFlow, RowsOfGlyphsFlowDownEachColumnThenOnInTheNext)
{
    GlyphTable t;
    t.width = 5;
    t.height = 8;
    t.perRow = 4;
    t.stride = 6;
    // Cells 11 x 17 screen pixels: a column is 44 pixels across, 8 between
    // columns. A view of 150 x 60 holds three columns of three whole rows,
    // and the last column also the row its foot cuts.
    const GlyphMapGeometry g(std::int64_t(64) << 30, 3, t, Layout::Columns, 2);
    const GlyphFlow f(g, 0, 150, 60);
    ASSERT_EQ(f.flow().columns(), 3);
    ASSERT_EQ(f.flow().bandsPerColumn(), 3);
    EXPECT_EQ(f.visibleRows(), 9);
    EXPECT_EQ(f.rowsPainted(), 10);
    const std::int64_t lastRow = g.rowCount() - 1;
    struct Case {
        const char *name;
        int x, y;
        std::int64_t top;
        std::optional<std::int64_t> glyph;
    };
    const Case cases[] = {
        {"first column, first pixel", 0, 0, 0, 0},
        {"second column heads on from the first's foot", 52, 0, 0, 12},
        {"third column, second row, last cell", 104 + 33 + 1, 17 + 1, 0, 31},
        {"gap between columns", 45, 1, 0, std::nullopt},
        {"separator at a column's right", 52 + 43, 1, 0, std::nullopt},
        {"below the first column's whole rows", 1, 3 * 17 + 1, 0, std::nullopt},
        {"the row the foot cuts, last column", 105, 3 * 17 + 1, 0, 36},
        {"past the last column", 156, 1, 0, std::nullopt},
        {"rows scrolled, second column", 53, 1, 1000, 1003 * 4},
        {"past the last glyph", 104 + 33 + 1, 1, lastRow - 6, std::nullopt},
    };
    for (const Case &c : cases)
        EXPECT_EQ(f.glyphAt(c.x, c.y, c.top), c.glyph) << c.name;
    // And back: each glyph's box holds the point that names it.
    EXPECT_EQ(f.glyphBox(31, 0), (MapBox{104 + 33, 17, 10, 16}));
    EXPECT_EQ(f.glyphBox(12, 0), (MapBox{52, 0, 10, 16}));
    EXPECT_EQ(f.glyphBox(36, 0), (MapBox{104, 51, 10, 16}));
    EXPECT_EQ(f.glyphBox(40, 0), std::nullopt); // below the cut row
    EXPECT_EQ(f.glyphBox(3, 1), std::nullopt);  // above the top row
    for (std::int64_t i = 0; i < 40; ++i) {
        const std::optional<MapBox> box = f.glyphBox(i, 0);
        ASSERT_TRUE(box) << i;
        EXPECT_EQ(f.glyphAt(box->x + box->width - 1, box->y + box->height - 1, 0), i);
    }

    // A choice of columns is kept; a column wider than the view stays one.
    EXPECT_EQ(GlyphFlow(g, 2, 150, 60).visibleRows(), 6);
    EXPECT_EQ(GlyphFlow(g, 2, 150, 60).rowsPainted(), 7);
    EXPECT_EQ(GlyphFlow(g, 0, 30, 60).flow().columns(), 1);
}

TEST(GlyphFlow, CellsDecodedFromAPixelAcrossMatchTheWholeRow)
{
    GlyphTable t;
    t.width = 6;
    t.height = 5;
    t.perRow = 5;
    std::vector<std::uint8_t> bytes(200);
    QRandomGenerator random(3);
    for (std::uint8_t &b : bytes)
        b = std::uint8_t(random.bounded(256));
    for (const int scale : {1, 3}) {
        const GlyphMapGeometry g(std::int64_t(bytes.size()), 0, t, Layout::Rows, scale);
        const GlyphBitPixels bits = GlyphBitPlaces(g.table(), Layout::Rows);
        const int w = 5 * g.cellWidth();
        const int h = 2 * g.cellHeight();
        std::vector<std::uint32_t> whole(std::size_t(w * h), 0), part(std::size_t(w * h), 0);
        DecodeGlyphCells(g, false, bits, bytes.data(), std::int64_t(bytes.size()), 0, 10, whole.data(), w, 0, w, h, {},
                         0xff00ff00);
        // From inside a cell to inside another, as a column half scrolled across shows it.
        const int left = g.cellWidth() + 2;
        const int width = 2 * g.cellWidth();
        DecodeGlyphCells(g, false, bits, bytes.data(), std::int64_t(bytes.size()), 0, 10, part.data(), w, left, width,
                         h, {}, 0xff00ff00);
        for (int y = 0; y < h; ++y)
            for (int x = 0; x < width; ++x)
                ASSERT_EQ(part[std::size_t(y * w + x)], whole[std::size_t(y * w + left + x)]) << scale << " " << x << ", " << y;
        EXPECT_EQ(part[std::size_t(width)], 0u) << scale; // nothing past the width
    }
}
