#include "map/glyphmap.h"

#include <algorithm>

GlyphMapGeometry::GlyphMapGeometry(std::int64_t fileSize, std::int64_t start, const GlyphTable &table, Layout layout,
                                   int scale)
    : size_(std::max<std::int64_t>(fileSize, 0)), start_(std::max<std::int64_t>(start, 0)), table_(table),
      layout_(layout), scale_(std::clamp(scale, 1, 16))
{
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
    return (size_ - start_ + s - 1) / s;
}

std::int64_t GlyphMapGeometry::rowCount() const
{
    return (glyphCount() + table_.perRow - 1) / table_.perRow;
}

std::optional<std::int64_t> GlyphMapGeometry::glyphOfOffset(std::int64_t offset) const
{
    if (offset < start_)
        return std::nullopt;
    const std::int64_t index = (offset - start_) / stride();
    if (index >= glyphCount())
        return std::nullopt;
    return index;
}

std::optional<std::int64_t> GlyphMapGeometry::glyphAt(int x, int y, std::int64_t top) const
{
    if (x < 0 || y < 0)
        return std::nullopt;
    const int column = x / cellWidth();
    if (column >= table_.perRow || x % cellWidth() >= table_.width * scale_ || y % cellHeight() >= table_.height * scale_)
        return std::nullopt;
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
    return std::max<std::int64_t>(0, rowCount() - std::max<std::int64_t>(visibleRows, 1));
}

void DecodeGlyphCells(const GlyphMapGeometry &g, bool inverted, const GlyphBitPixels &bits, const std::uint8_t *bytes,
                      std::int64_t got, std::int64_t first, std::int64_t count, std::uint32_t *pixels,
                      std::int64_t stride, int width, int height, const MapColors &colors, std::uint32_t separator)
{
    const int perRow = g.table().perRow;
    const int s = g.scale();
    const int cellW = g.cellWidth();
    const int cellH = g.cellHeight();
    const std::uint32_t set = inverted ? colors.clear : colors.set;
    const std::uint32_t clear = inverted ? colors.set : colors.clear;
    const std::int64_t glyphs = g.glyphCount();
    const std::int64_t glyphBytes = g.glyphBytes();
    const std::int64_t step = g.stride();
    for (int y = 0; y < height; ++y)
        std::fill_n(pixels + y * stride, width, separator);
    for (std::int64_t i = 0; i < count && first + i < glyphs; ++i) {
        const int x0 = int(i % perRow) * cellW;
        const int y0 = int(i / perRow) * cellH;
        if (x0 >= width || y0 >= height)
            continue;
        const std::int64_t at = i * step; // the glyph's bytes in `bytes`
        for (std::int64_t k = 0; k < glyphBytes; ++k) {
            const bool held = at + k < got;
            const std::uint8_t v = held ? bytes[at + k] : 0;
            for (int b = 0; b < 8; ++b) {
                const std::size_t n = std::size_t(8 * k + b);
                if (bits.x[n] < 0)
                    continue;
                const std::uint32_t colour = !held ? colors.outside : ((v >> b) & 1) ? set : clear;
                const int px = x0 + bits.x[n] * s;
                const int py = y0 + bits.y[n] * s;
                const int w = std::min(s, width - px);
                for (int dy = 0; dy < s && py + dy < height; ++dy)
                    if (w > 0)
                        std::fill_n(pixels + (py + dy) * stride + px, w, colour);
            }
        }
    }
}
