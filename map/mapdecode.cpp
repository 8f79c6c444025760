#include "map/mapdecode.h"

namespace {

void decodePages(const std::uint8_t *bytes, std::int64_t count, int firstColumn, int width, int bands,
                 std::uint32_t *pixels, std::int64_t stride, const MapColors &colors)
{
    std::int64_t k = -firstColumn; // byte index of the current cell
    for (int b = 0; b < bands; ++b) {
        std::uint32_t *top = pixels + std::int64_t(b) * 8 * stride;
        for (int c = 0; c < width; ++c, ++k) {
            std::uint32_t *p = top + c;
            if (k < 0 || k >= count) {
                for (int i = 0; i < 8; ++i)
                    p[i * stride] = colors.outside;
                continue;
            }
            const unsigned v = bytes[k];
            for (int i = 0; i < 8; ++i)
                p[i * stride] = (v >> i) & 1u ? colors.set : colors.clear;
        }
    }
}

} // namespace

void DecodeMapBands(MapLayout layout, const std::uint8_t *bytes, std::int64_t count, int firstColumn, int width,
                    int bands, std::uint32_t *pixels, std::int64_t stride, const MapColors &colors)
{
    switch (layout) {
    case MapLayout::Pages:
        decodePages(bytes, count, firstColumn, width, bands, pixels, stride, colors);
        break;
    }
}
