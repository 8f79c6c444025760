#pragma once
// Bytes of a dump as pixels of the map, one function per byte layout so that
// the map and the graph can never disagree about where a bit goes.

#include <cstdint>

enum class MapLayout {
    // The graph's layout: each byte a column of eight pixels, bit 0 on top,
    // bytes left to right along a band of eight rows.
    Pages,
    // The same bands with bit 7 on top.
    PagesMsb,
};

struct MapColors {
    std::uint32_t set = 0xff000000;     // a 1 bit
    std::uint32_t clear = 0xffffffff;   // a 0 bit
    std::uint32_t outside = 0xffc8c8c8; // no byte of the file there
};

// Inverted pictures (ink is a 0 bit) swap `set` and `clear`.
// Paints `bands` bands of `width` columns into pixels (32 bits each, rows
// `stride` pixels apart, 8 * bands rows, `width` columns). `bytes` holds the
// bytes of the first band's column `firstColumn` onwards: byte k is the
// k-th cell from there in reading order. Cells before `firstColumn` of the
// first band and cells past `count` bytes are painted `outside`.
void DecodeMapBands(MapLayout layout, const std::uint8_t *bytes, std::int64_t count, int firstColumn, int width,
                    int bands, std::uint32_t *pixels, std::int64_t stride, const MapColors &colors = {});
