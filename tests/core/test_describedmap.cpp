/*
 * Tests map shapes built from layout descriptions. Enumerated layouts written as descriptions must
 * give the same shapes as before, with no band codec. Composed layouts decode band by band exactly
 * as the layout codec decodes the same bytes as one picture. With random bytes, the test compares
 * against the codec the pixel-to-byte and byte-to-box lookups, clipping at a partial byte range,
 * resizing and glyph-mode drawing.
 */
#include "graph/layoutcodec.h"
#include "map/glyphmap.h"
#include "map/mapdecode.h"

#include <QRandomGenerator>
#include <gtest/gtest.h>

namespace {

// Decoded pixels get 1 for a set bit, 0 for a clear one, and 2 when their byte lies outside the
// bytes given.
constexpr MapColors Colours{1, 0, 2}; // set, clear, outside

// A description that fails to parse fails the test, and a default description is returned so the
// caller can go on.
LayoutDescription described(const char *text)
{
    const LayoutParse parse = ParseLayoutDescription(QString::fromLatin1(text));
    EXPECT_TRUE(parse.description) << text;
    return parse.description.value_or(LayoutDescription{});
}

QByteArray randomBytes(qsizetype n)
{
    // Every byte is overwritten just below, so the buffer starts uninitialised.
    QByteArray bytes(n, Qt::Uninitialized);
    for (char &c : bytes)
        c = char(QRandomGenerator::global()->bounded(256));
    return bytes;
}

// The list mixes named layouts with composed descriptions that use bit, word, flip, rotation and
// inversion options.
const char *const Layouts[] = {"st7920",        "hd44780",          "t6963-6",           "sharp-memory",
                               "packed",        "sh1106",           "rows,lsb,word=4le", "pages,msb,bits=6,pre=1",
                               "columns,bits=5,word=2be", "packed,bits=5", "rows,word=2le,flipx,rot=90,invert"};

} // namespace

// The five old names are the old shapes, band for band.
TEST(DescribedMap, OldLayoutsKeepTheirShapes)
{
    for (const Layout layout : AllLayouts)
        for (const bool inverted : {false, true}) {
            // A description made from an enumerated layout, plain or inverted, must equal the
            // enum-built shape and keep no band codec.
            const MapShape shape(DescriptionOf(layout, inverted), 13, 3);
            EXPECT_EQ(shape, MapShape(layout, 13, 3));
            EXPECT_FALSE(shape.described());
            EXPECT_EQ(shape.band(), nullptr);
        }
}

// A described map's bands follow one another as the layout's lines do: a
// run of bands is the codec's picture of the same bytes, stacked (rows,
// pages) or side by side (columns); bytes before the lead and past the end
// are outside; and the byte under each pixel is the one whose box holds it.
TEST(DescribedMap, BandsAreTheCodecsPictureOfTheirBytes)
{
    for (const char *text : Layouts)
        for (const int width : {13, 32}) {
            SCOPED_TRACE(::testing::Message() << text << " at " << width);
            const MapShape shape(described(text), width, 2);
            ASSERT_TRUE(shape.described());
            ASSERT_NE(shape.band(), nullptr);
            const LayoutDescription band = *shape.bandLayout();
            // The band layout itself carries no inversion, flips, rotation or fold, so these are
            // handled outside the band.
            EXPECT_FALSE(band.invert || band.flipX || band.flipY || band.rot || band.fold != 1);
            const int rows = shape.bandRows();
            const int bandBytes = shape.bandBytes();
            const bool columns = band.base == LayoutBase::Columns;
            // A band is one picture of width by bandRows, and its byte count must be what the
            // codec needs for that picture.
            ASSERT_EQ(bandBytes, DescribedByteCount(band, width, rows));

            constexpr int Bands = 3;
            const QByteArray bytes = randomBytes(qsizetype(Bands) * bandBytes);
            // The value 99 is none of the three colours, so any pixel the decoder never writes
            // fails the comparison.
            std::vector<std::uint32_t> pixels(std::size_t(width) * rows * Bands, 99);
            DecodeMapBands(shape, reinterpret_cast<const std::uint8_t *>(bytes.constData()), bytes.size(), 0, Bands,
                           pixels.data(), width, Colours);
            // In column layouts the bands sit side by side, so the reference picture is Bands
            // times wider. Other layouts stack the bands, so it is Bands times taller.
            const BitPicture whole = columns ? DescribedBytesToBits(bytes, band, width * Bands, rows)
                                             : DescribedBytesToBits(bytes, band, width, rows * Bands);
            for (int b = 0; b < Bands; ++b)
                for (int y = 0; y < rows; ++y)
                    for (int x = 0; x < width; ++x) {
                        const bool ink = columns ? whole.at(b * width + x, y) : whole.at(x, b * rows + y);
                        // The output is band-major: band b's rows follow those of earlier bands,
                        // and each row is width pixels long.
                        ASSERT_EQ(pixels[std::size_t((b * rows + y) * width + x)], ink ? 1u : 0u)
                            << "band " << b << " pixel " << x << "," << y;
                    }

            // From byte 5 of the first band, 2 bytes short of the third's end.
            const int lead = 5;
            // count leaves out the 5 leading and 2 trailing bytes of the three-band buffer.
            const std::int64_t count = bytes.size() - lead - 2;
            std::vector<std::uint32_t> cut(pixels.size(), 99);
            // The pointer is advanced by lead and lead is passed as its offset, so the decoder
            // still counts bytes from the start of the whole buffer.
            DecodeMapBands(shape, reinterpret_cast<const std::uint8_t *>(bytes.constData()) + lead, count, lead, Bands,
                           cut.data(), width, Colours);
            for (int b = 0; b < Bands; ++b)
                for (int y = 0; y < rows; ++y)
                    for (int x = 0; x < width; ++x) {
                        // k is the absolute byte under this pixel: the band's first byte plus the
                        // in-band byte from byteAt.
                        const std::int64_t k = std::int64_t(b) * bandBytes + shape.byteAt(x, y);
                        const std::size_t i = std::size_t((b * rows + y) * width + x);
                        // A pixel whose byte falls before lead or at or past lead+count gets the
                        // outside colour 2, and every other pixel must match the full decode.
                        ASSERT_EQ(cut[i], k < lead || k >= lead + count ? 2u : pixels[i])
                            << "band " << b << " pixel " << x << "," << y;
                    }

            for (int y = 0; y < rows; ++y)
                for (int x = 0; x < width; ++x) {
                    const int k = shape.byteAt(x, y);
                    ASSERT_GE(k, 0);
                    ASSERT_LT(k, bandBytes);
                    // byteBox gives the rectangle of pixels a byte covers, and the pixel must lie
                    // inside its own byte's box.
                    const MapBox box = shape.byteBox(k);
                    ASSERT_TRUE(x >= box.x && x < box.x + box.width && y >= box.y && y < box.y + box.height)
                        << x << "," << y << " byte " << k;
                    // A span of bytes covers every pixel of its bytes.
                    const int first = std::max(0, k - 3);
                    bool covered = false;
                    for (const MapBox &b : shape.spanBoxes(first, std::min(bandBytes - 1, k + 2)))
                        covered = covered || (x >= b.x && x < b.x + b.width && y >= b.y && y < b.y + b.height);
                    ASSERT_TRUE(covered) << x << "," << y;
                }
        }
}

// A new width or column height keeps the description.
TEST(DescribedMap, ResizingKeepsTheDescription)
{
    const MapShape shape(described("st7920,invert"), 64, 1);
    const MapShape wider = shape.resized(128, 4);
    EXPECT_EQ(wider, MapShape(described("st7920,invert"), 128, 4));
    EXPECT_EQ(wider.bandBytes(), 8 * 16);
    // A shape built from the enum resizes the same way, matching a shape built at the new size.
    EXPECT_EQ(MapShape(Layout::Rows, 64).resized(128, 4), MapShape(Layout::Rows, 128, 4));
}

// Glyph mode in a described layout: each glyph is a whole picture in it
// (fold, mirrors and turns included), drawn as the command line's sheet
// shows it; the five old layouts keep their bit places.
TEST(DescribedMap, GlyphsAreTheCodecsGlyphs)
{
    for (const Layout layout : AllLayouts) {
        // The GlyphTable fields in order are width, height, count, glyphs per row, stride and an
        // optional.
        const GlyphTable table{5, 11, 0, 4, 0, std::nullopt};
        // Bit places computed from the description and from the enum must agree in both x and y.
        const GlyphBitPixels a = GlyphBitPlaces(table, DescriptionOf(layout));
        const GlyphBitPixels b = GlyphBitPlaces(table, layout);
        EXPECT_TRUE(a.x == b.x && a.y == b.y) << LayoutName(layout).toStdString();
    }
    for (const char *text : {"st7920", "hd44780", "sharp-memory", "columns,bits=5,word=2be", "rows,flipx,rot=90"})
        for (const std::int64_t stride : {std::int64_t(0), std::int64_t(40)}) {
            SCOPED_TRACE(::testing::Message() << text << " stride " << stride);
            const LayoutDescription d = described(text);
            constexpr int W = 12, H = 10, PerRow = 3, Count = 7;
            GlyphTable table{W, H, Count, PerRow, stride, std::nullopt};
            const std::int64_t step = GlyphStride(table, d);
            // The buffer holds Count glyphs: six steps reach the last glyph's start, plus one
            // glyph's bytes.
            const QByteArray bytes = randomBytes(qsizetype(step * (Count - 1) + GlyphBytes(table, d)));
            const BitPicture sheet = GlyphTableToBits(bytes, table, d);

            const GlyphMapGeometry geometry(bytes.size(), 0, table, d, 1);
            ASSERT_EQ(geometry.glyphCount(), Count);
            // Seven glyphs at three per row need three rows of cells.
            const int rows = (Count + PerRow - 1) / PerRow;
            // Each cell is W+1 by H+1 pixels, and the extra row and column are left out of the
            // check.
            const int across = PerRow * (W + 1), down = rows * (H + 1);
            std::vector<std::uint32_t> pixels(std::size_t(across) * down, 99);
            DecodeGlyphCells(geometry, false, GlyphBitPlaces(table, d),
                             reinterpret_cast<const std::uint8_t *>(bytes.constData()), bytes.size(), 0, Count,
                             pixels.data(), across, 0, across, down, Colours, 7);
            for (int i = 0; i < Count; ++i)
                for (int y = 0; y < H; ++y)
                    for (int x = 0; x < W; ++x) {
                        const int cx = i % PerRow, cy = i / PerRow;
                        // The codec's sheet places glyph i at column i%PerRow and row i/PerRow
                        // with no gaps. So its pixel sits at (cx*W+x, cy*H+y), while the map draws
                        // it at (cx*(W+1)+x, cy*(H+1)+y).
                        const bool ink = sheet.at(cx * W + x, cy * H + y);
                        ASSERT_EQ(pixels[std::size_t((cy * (H + 1) + y) * across + cx * (W + 1) + x)], ink ? 1u : 0u)
                            << "glyph " << i << " pixel " << x << "," << y;
                    }
        }
}
