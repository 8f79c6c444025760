/*
 * Lays a table of glyphs out as a grid of cells. GlyphMapGeometry turns a file range into glyphs
 * of one stride and rows of perRow glyphs, and maps between glyph indices and pixel boxes from a
 * top row. GlyphFlow spreads those rows over the view's columns through flow_, with one row of
 * cells as a band, and shifts the geometry's boxes and hits by each column's x and first band.
 * DecodeGlyphCells paints a run of glyphs from bytes already read, placing each bit by
 * GlyphBitPixels.
 */
#include "map/glyphmap.h"

#include <algorithm>

GlyphMapGeometry::GlyphMapGeometry(std::int64_t fileSize, std::int64_t start, const GlyphTable &table, Layout layout,
                                   int scale)
    : GlyphMapGeometry(fileSize, start, table, DescriptionOf(layout), scale)
{
}

GlyphMapGeometry::GlyphMapGeometry(std::int64_t fileSize, std::int64_t start, const GlyphTable &table,
                                   const LayoutDescription &layout, int scale)
    : size_(std::max<std::int64_t>(fileSize, 0)), start_(std::max<std::int64_t>(start, 0)), table_(table),
      layout_(layout), scale_(std::clamp(scale, 1, 16))
{
    // Sides and glyphs a row are held to at least 1, so the divisions by perRow never divide by 0;
    // the table's count is dropped, and glyphCount derives it from the file.
    table_.width = std::clamp(table_.width, 1, MaxSide);
    table_.height = std::clamp(table_.height, 1, MaxSide);
    table_.perRow = std::clamp(table_.perRow, 1, MaxPerRow);
    table_.stride = std::max<std::int64_t>(table_.stride, 0);
    table_.count = 0;
}

std::int64_t GlyphMapGeometry::glyphCount() const
{
    if (start_ >= size_)
        return 0;
    const std::int64_t s = stride();
    // Ceiling division: a last glyph cut short by the file's end still counts. Size 100, start 4
    // and stride 8 give (96 + 7) / 8 = 12.
    return (size_ - start_ + s - 1) / s;
}

std::int64_t GlyphMapGeometry::rowCount() const
{
    return (glyphCount() + table_.perRow - 1) / table_.perRow;
}

std::optional<std::int64_t> GlyphMapGeometry::glyphOfOffset(std::int64_t offset) const
{
    if (offset < start_ || offset >= size_)
        return std::nullopt;
    return (offset - start_) / stride();
}

std::optional<std::int64_t> GlyphMapGeometry::glyphAt(int x, int y, std::int64_t top) const
{
    if (x < 0 || y < 0)
        return std::nullopt;
    const int column = x / cellWidth();
    // Points in the separator right of or below a glyph, or right of the last column, hit no
    // glyph.
    if (column >= table_.perRow || x % cellWidth() >= table_.width * scale_ || y % cellHeight() >= table_.height * scale_)
        return std::nullopt;
    // top is the first row shown: with perRow 4 and top 10, column 1 of the third row down is
    // glyph (10 + 2) * 4 + 1 = 49.
    const std::int64_t index = (top + y / cellHeight()) * table_.perRow + column;
    if (index >= glyphCount())
        return std::nullopt;
    return index;
}

MapBox GlyphMapGeometry::glyphBox(std::int64_t index, std::int64_t top) const
{
    const std::int64_t row = index / table_.perRow - top;
    const int column = int(index % table_.perRow);
    // Rows far off screen are held where an int still reaches.
    const std::int64_t y = std::clamp<std::int64_t>(row * cellHeight(), -(std::int64_t(1) << 30), std::int64_t(1) << 30);
    return {column * cellWidth(), int(y), table_.width * scale_, table_.height * scale_};
}

std::int64_t GlyphMapGeometry::lastTop(std::int64_t visibleRows) const
{
    // The top that puts the last row at the view's bottom, or 0 when all rows fit: 10 rows with 4
    // visible give 6.
    return std::max<std::int64_t>(0, rowCount() - std::max<std::int64_t>(visibleRows, 1));
}

GlyphFlow::GlyphFlow(const GlyphMapGeometry &geometry, int choice, int viewWidth, int viewHeight)
    : geometry_(geometry),
      // Screen pixels: a row of cells is a band one cell high, at scale 1.
      flow_(choice, geometry.table().perRow * geometry.cellWidth(), geometry.cellHeight(), 1, viewWidth, viewHeight)
{
}

std::int64_t GlyphFlow::rowsPainted() const
{
    // Every column but the last is full: 3 columns of 20 bands, with 7 rows in the last, give 2 *
    // 20 + 7 = 47.
    return std::int64_t(flow_.columns() - 1) * flow_.bandsPerColumn() + flow_.rowsPainted(flow_.columns() - 1);
}

std::optional<std::int64_t> GlyphFlow::glyphAt(int x, int y, std::int64_t top) const
{
    const std::optional<int> column = flow_.columnAt(x);
    // A y below the rows that column paints hits nothing; otherwise the geometry is asked with x
    // from the column's left and top moved by the column's first band.
    if (!column || y < 0 || y / geometry_.cellHeight() >= flow_.rowsPainted(*column))
        return std::nullopt;
    return geometry_.glyphAt(x - flow_.columnX(*column), y, top + flow_.bandAt(*column, 0));
}

std::optional<MapBox> GlyphFlow::glyphBox(std::int64_t index, std::int64_t top) const
{
    if (index < 0)
        return std::nullopt;
    const std::int64_t row = index / geometry_.table().perRow;
    const std::optional<MapSlot> slot = flow_.slotOf(row - top);
    if (!slot)
        return std::nullopt;
    // Passing row - slot->row as the top makes the geometry's row slot->row, the row within the
    // column.
    MapBox box = geometry_.glyphBox(index, row - slot->row);
    box.x += flow_.columnX(slot->column);
    return box;
}

void DecodeGlyphCells(const GlyphMapGeometry &g, bool inverted, const GlyphBitPixels &bits, const std::uint8_t *bytes,
                      std::int64_t got, std::int64_t first, std::int64_t count, std::uint32_t *pixels,
                      std::int64_t stride, int left, int width, int height, const MapColors &colors,
                      std::uint32_t separator)
{
    const int perRow = g.table().perRow;
    const int s = g.scale();
    const int cellW = g.cellWidth();
    const int cellH = g.cellHeight();
    const int glyphW = cellW - 1;
    const int glyphH = cellH - 1;
    // When inverted, the two colours swap, so a clear bit shows as ink.
    const std::uint32_t set = inverted ? colors.clear : colors.set;
    const std::uint32_t clear = inverted ? colors.set : colors.clear;
    const std::int64_t glyphs = g.glyphCount();
    const std::int64_t glyphBytes = g.glyphBytes();
    const std::int64_t step = g.stride();
    // Clips to the buffer's left, right and bottom; y is never negative here, since cells start at
    // y 0.
    const auto fill = [&](int x, int y, int w, int h, std::uint32_t colour) {
        if (x < 0) {
            w += x;
            x = 0;
        }
        w = std::min(w, width - x);
        h = std::min(h, height - y);
        for (int r = 0; r < h; ++r)
            std::fill_n(pixels + (y + r) * stride + x, std::max(w, 0), colour);
    };
    for (std::int64_t i = 0; i < count; ++i) {
        const int x0 = int(i % perRow) * cellW - left;
        const int y0 = int(i / perRow) * cellH;
        // Cells wholly left or right of the buffer, or below it, are skipped.
        if (x0 >= width || x0 + cellW <= 0 || y0 >= height)
            continue;
        // The separators right of and below the cell; a cell past the last glyph is all separator.
        fill(x0 + glyphW, y0, 1, cellH, separator);
        fill(x0, y0 + glyphH, glyphW, 1, separator);
        if (first + i >= glyphs) {
            fill(x0, y0, glyphW, glyphH, separator);
            continue;
        }
        // bytes begins at glyph `first`, so glyph first + i starts i strides in; only `got` bytes
        // were read, and bits past them show in colors.outside.
        const std::int64_t at = i * step; // the glyph's bytes in `bytes`
        for (std::int64_t k = 0; k < glyphBytes; ++k) {
            const bool held = at + k < got;
            const std::uint8_t v = held ? bytes[at + k] : 0;
            const std::size_t n0 = std::size_t(8 * k);
            for (int b = 0; b < 8; ++b) {
                const int bx = bits.x[n0 + std::size_t(b)];
                // A negative x marks a bit with no pixel in the glyph.
                if (bx < 0)
                    continue;
                const std::uint32_t colour = !held ? colors.outside : ((v >> b) & 1) ? set : clear;
                const int px = x0 + bx * s;
                const int py = y0 + bits.y[n0 + std::size_t(b)] * s;
                // At scale 1 the pixel is set directly; otherwise a scale x scale square is
                // filled.
                if (s == 1) {
                    if (px >= 0 && px < width && py < height)
                        pixels[py * stride + px] = colour;
                } else {
                    fill(px, py, s, s, colour);
                }
            }
        }
    }
    // Right of the last column the frame is left as it is: the view paints
    // its background there.
}
