#pragma once
// A glyph table: glyphs of one size stored one after the other in a dump,
// each a picture of its own in the picture's layout (fonts, sprite and icon
// sets).
//
// Glyph i starts i x stride bytes after the table's start and takes the
// bytes of a width x height picture in the layout. Drawn as one picture (a
// sheet), the table is perRow glyph cells a row, cells abutting, as many rows
// as the count needs; cells past the last glyph are background.

#include "graph/bitpicture.h"
#include "graph/layouts.h"

#include <QByteArray>
#include <QByteArrayView>
#include <cstdint>
#include <optional>
#include <vector>

struct LayoutDescription;

struct GlyphTable {
    int width = 8;              // pixels of one glyph
    int height = 8;
    std::int64_t count = 0;     // glyphs in the table
    int perRow = 16;            // glyph cells a row when the table is drawn
    std::int64_t stride = 0;    // bytes from one glyph's start to the next; 0: the glyph's own bytes
    std::optional<int> firstChar; // the character of glyph 0, when the table is a font
    bool operator==(const GlyphTable &) const = default;
};

// Bytes of one glyph in the layout; 0 when a side is below 1.
std::int64_t GlyphBytes(const GlyphTable &table, Layout layout);
// The stride in effect: the table's, or the glyph's own bytes when it has none.
std::int64_t GlyphStride(const GlyphTable &table, Layout layout);
// Where glyph `index` starts, from the table's start.
std::int64_t GlyphOffset(const GlyphTable &table, Layout layout, std::int64_t index);
// Bytes from the table's start to the end of its last glyph; 0 without glyphs.
// Saturates at INT64_MAX rather than wrapping.
std::int64_t GlyphTableSpan(const GlyphTable &table, Layout layout);
// Whole glyphs that lie between `start` and the end of a dump of `dumpSize` bytes.
std::int64_t GlyphsThatFit(const GlyphTable &table, Layout layout, std::int64_t start, std::int64_t dumpSize);
// The glyph whose bytes (its own, not the gap after it) hold the byte at
// `offset` from the table's start; none between glyphs or outside the table.
// With count 0 the table runs on without end.
std::optional<std::int64_t> GlyphAtOffset(const GlyphTable &table, Layout layout, std::int64_t offset);

// Rows of glyph cells, and the sheet's sides in pixels (0 without glyphs).
std::int64_t GlyphSheetRows(const GlyphTable &table);
std::int64_t GlyphSheetWidth(const GlyphTable &table);
std::int64_t GlyphSheetHeight(const GlyphTable &table);
// The top left pixel of glyph `index`'s cell on the sheet.
PixelPlace GlyphCellCorner(const GlyphTable &table, std::int64_t index);

// The pixel of each bit of a glyph's bytes, bit b of byte k at 8k + b; x is
// -1 for a bit without a pixel. Every glyph of a table shares it, so the
// layout's arithmetic runs once a table, not once a glyph.
struct GlyphBitPixels {
    std::vector<int> x;
    std::vector<int> y;
};
GlyphBitPixels GlyphBitPlaces(const GlyphTable &table, Layout layout);

// The table as one sheet. `bytes` starts at glyph 0; glyph pixels whose byte
// lies past its end are clear (ink when inverted is not asked for).
InkPicture GlyphTableToPicture(QByteArrayView bytes, const GlyphTable &table, const LayoutChoice &choice);
// The same sheet as packed bits, for the command line's one-bit writers.
BitPicture GlyphTableToBits(QByteArrayView bytes, const GlyphTable &table, const LayoutChoice &choice);

// The old bytes (from glyph 0 on) with every glyph's pixels taken from the
// sheet's cells; every bit outside the glyphs' pixels and every byte between
// glyphs keeps its value. As many bytes as given; the sheet must have the
// table's sides (GlyphSheetWidth x GlyphSheetHeight), else nothing changes.
QByteArray PictureToGlyphTable(const QByteArray &oldBytes, const GlyphTable &table, const LayoutChoice &choice,
                               const InkPicture &sheet);
QByteArray PictureToGlyphTable(const QByteArray &oldBytes, const GlyphTable &table, const LayoutChoice &choice,
                               const BitPicture &sheet);

// The same for a table in any described layout (graph/layoutdescription.h):
// every glyph a picture of its own in the layout, a glyph's own bytes as the
// layout counts them.
std::int64_t GlyphBytes(const GlyphTable &table, const LayoutDescription &layout);
std::int64_t GlyphStride(const GlyphTable &table, const LayoutDescription &layout);
std::int64_t GlyphTableSpan(const GlyphTable &table, const LayoutDescription &layout);
std::int64_t GlyphsThatFit(const GlyphTable &table, const LayoutDescription &layout, std::int64_t start,
                           std::int64_t dumpSize);
std::int64_t GlyphOffset(const GlyphTable &table, const LayoutDescription &layout, std::int64_t index);
// The five old layouts' own places; any other layout's from its plan, its
// fold, mirrors and turns included (a glyph is a whole picture).
GlyphBitPixels GlyphBitPlaces(const GlyphTable &table, const LayoutDescription &layout);
BitPicture GlyphTableToBits(QByteArrayView bytes, const GlyphTable &table, const LayoutDescription &layout);
QByteArray PictureToGlyphTable(const QByteArray &oldBytes, const GlyphTable &table, const LayoutDescription &layout,
                               const BitPicture &sheet);
