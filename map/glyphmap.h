#pragma once
// The dump map's glyph mode: the file from a start offset on drawn as a table
// of glyphs (graph/glyphtable.h), perRow cells a row. Cells are the glyph's
// pixels at the map's scale with a one-pixel separator right of and below
// each, which belongs to no picture. Positions are screen pixels of the view
// and 64-bit glyph rows: a large file holds more rows than an int counts.

#include "graph/glyphtable.h"
#include "graph/layoutdescription.h"
#include "map/mapdecode.h"
#include "map/mapflow.h"

#include <cstdint>
#include <optional>

class GlyphMapGeometry {
public:
    static constexpr int MaxSide = 256; // pixels of a glyph the map draws, across or down
    static constexpr int MaxPerRow = 256;

    GlyphMapGeometry() = default;
    // The table's count is ignored: the table runs to the end of the file.
    // Sides held to 1..MaxSide, glyphs a row to 1..MaxPerRow, the scale to 1..16.
    GlyphMapGeometry(std::int64_t fileSize, std::int64_t start, const GlyphTable &table, Layout layout, int scale);
    // Glyphs in any described layout (its ink aside, which the colours carry).
    GlyphMapGeometry(std::int64_t fileSize, std::int64_t start, const GlyphTable &table,
                     const LayoutDescription &layout, int scale);

    const GlyphTable &table() const { return table_; }
    const LayoutDescription &layout() const { return layout_; }
    std::int64_t fileSize() const { return size_; }
    std::int64_t start() const { return start_; }
    int scale() const { return scale_; }
    std::int64_t glyphBytes() const { return GlyphBytes(table_, layout_); }
    std::int64_t stride() const { return GlyphStride(table_, layout_); }

    // Glyphs that start inside the file (the last may be cut by its end).
    std::int64_t glyphCount() const;
    std::int64_t rowCount() const;
    std::int64_t glyphOffset(std::int64_t index) const { return start_ + GlyphOffset(table_, layout_, index); }
    // The glyph shown for an offset: the one whose bytes up to the next
    // glyph hold it; none before the start or past the end of the file.
    std::optional<std::int64_t> glyphOfOffset(std::int64_t offset) const;

    // Screen pixels of a cell with its separator.
    int cellWidth() const { return table_.width * scale_ + 1; }
    int cellHeight() const { return table_.height * scale_ + 1; }
    // The glyph whose pixels lie under a view position with row `top` at the
    // top; none on a separator, beside the table or past the last glyph.
    std::optional<std::int64_t> glyphAt(int x, int y, std::int64_t top) const;
    // The glyph's pixels in the view with row `top` at the top (may lie
    // outside the view).
    MapBox glyphBox(std::int64_t index, std::int64_t top) const;
    // The top row that shows the last row at the bottom of `visibleRows`.
    std::int64_t lastTop(std::int64_t visibleRows) const;

private:
    std::int64_t size_ = 0;
    std::int64_t start_ = 0;
    GlyphTable table_;
    LayoutDescription layout_;
    int scale_ = 1;
};

// The table flowed through the view as the map's bands flow (MapFlow): rows
// of glyphs down the first column, then on in the next, a gap between
// columns. Each column is a piece of the table, perRow cells wide; positions
// across are pixels of the whole row of columns, down pixels of the view,
// with row `top` heading the first column.
class GlyphFlow {
public:
    GlyphFlow() = default;
    // `choice` 0 for as many columns as fit, otherwise that many (1..MapFlow::MaxColumns).
    GlyphFlow(const GlyphMapGeometry &geometry, int choice, int viewWidth, int viewHeight);

    const MapFlow &flow() const { return flow_; }
    // Pixels across one column: its cells with their separators.
    int tableWidth() const { return flow_.bandWidth(); }
    // Rows in view: whole ones in every column (at least 1), and those
    // painted, with the one the view's foot cuts in the last column.
    std::int64_t visibleRows() const { return flow_.visibleBands(); }
    std::int64_t rowsPainted() const;
    // The glyph whose pixels lie under a position; none on a separator, in a
    // gap, below a column's rows or past the last glyph.
    std::optional<std::int64_t> glyphAt(int x, int y, std::int64_t top) const;
    // The glyph's pixels; none when its row is not painted.
    std::optional<MapBox> glyphBox(std::int64_t index, std::int64_t top) const;

private:
    GlyphMapGeometry geometry_;
    MapFlow flow_;
};

// Paints glyphs first .. first + count - 1 into screen pixels (32 bits each,
// rows `stride` pixels apart), glyph first + i in cell i of rows perRow cells
// wide, the cells' separators in `separator`. The frame's left edge is pixel
// `left` of the table's rows; pixels left of it and at or past left + `width`
// are left out, and so is the frame right of the last column. `bytes` holds the file's bytes from glyph first's offset on, `got`
// of them; pixels of bytes past those are painted `outside`. Cells past the
// last glyph are painted `separator` whole.
void DecodeGlyphCells(const GlyphMapGeometry &geometry, bool inverted, const GlyphBitPixels &bits,
                      const std::uint8_t *bytes, std::int64_t got, std::int64_t first, std::int64_t count,
                      std::uint32_t *pixels, std::int64_t stride, int left, int width, int height,
                      const MapColors &colors, std::uint32_t separator);
