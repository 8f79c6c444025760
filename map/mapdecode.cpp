#include "map/mapdecode.h"

#include <algorithm>

namespace {

void decodePages(const std::uint8_t *bytes, std::int64_t count, int firstColumn, int width, int bands,
                 std::uint32_t *pixels, std::int64_t stride, const MapColors &colors, bool msbOnTop)
{
    // Row by row: each pixel row is written front to back, which is what
    // keeps a full-screen map fast; the eight rows of a band read the same
    // few kilobytes of bytes.
    const std::uint32_t flip = colors.set ^ colors.clear;
    for (int b = 0; b < bands; ++b) {
        const std::int64_t k0 = std::int64_t(b) * width - firstColumn; // byte of column 0
        // Columns whose byte exists: [c0, c1).
        const int c0 = int(std::clamp<std::int64_t>(-k0, 0, width));
        const int c1 = int(std::clamp<std::int64_t>(count - k0, c0, width));
        const std::uint8_t *row = bytes + (k0 + c0); // the byte of column c0
        for (int i = 0; i < 8; ++i) {
            std::uint32_t *p = pixels + (std::int64_t(b) * 8 + i) * stride;
            const int bit = msbOnTop ? 7 - i : i;
            std::fill(p, p + c0, colors.outside);
            for (int c = c0; c < c1; ++c)
                p[c] = colors.clear ^ (flip & (0u - ((unsigned(row[c - c0]) >> bit) & 1u)));
            std::fill(p + c1, p + width, colors.outside);
        }
    }
}

} // namespace

void DecodeMapBands(MapLayout layout, const std::uint8_t *bytes, std::int64_t count, int firstColumn, int width,
                    int bands, std::uint32_t *pixels, std::int64_t stride, const MapColors &colors)
{
    switch (layout) {
    case MapLayout::Pages:
    case MapLayout::PagesMsb:
        decodePages(bytes, count, firstColumn, width, bands, pixels, stride, colors, layout == MapLayout::PagesMsb);
        break;
    }
}
