#pragma once
// Bytes of a dump as pixels of the map. Bytes and bits are placed by the
// layout table of graph/layouttable.h, as the graph places them, so the map
// and the graph can never disagree about where a bit goes.
//
// The map is a run of bands, each the same number of bytes and pixel rows:
//   pages, pages-msb  W bytes, 8 rows: each byte a column of eight pixels
//   rows, rows-lsb    8 ceil(W/8) bytes, 8 rows of ceil(W/8) bytes each,
//                     each byte eight pixels across
//   columns           W p bytes, 8p rows: W columns of p bytes each, a
//                     strip of a columns picture p bytes tall
// where W is the map's width in pixels. Every band is a whole picture in its
// layout, so the bands of a block are exactly what the graph shows of it.

//
// Any other layout description is drawn as memory holds it: bands of whole
// rows (8 of them), whole bands of pages, or columns as tall as the columns
// layout's, each band a picture of the description without its fold,
// mirrors and turns (those apply to a whole picture, not to a band), so
// that the bands follow one another in the file as the layout's lines do.

#include "graph/layoutdescription.h"

#include <cstdint>
#include <memory>
#include <optional>
#include <vector>

struct DescribedBand;

// The graph's layouts, nothing of the map's own.
using MapLayout = Layout;

struct MapBox {
    int x = 0;
    int y = 0;
    int width = 0;
    int height = 0;
    bool operator==(const MapBox &) const = default;
};

struct MapShape {
    static constexpr int MaxWidth = 4096;
    static constexpr int MaxColumnBytes = 64;

    MapShape() = default;
    // Width held to 1..MaxWidth, column bytes to 1..MaxColumnBytes (used
    // only by the columns layout).
    MapShape(MapLayout layout, int width, int columnBytes = 1);
    // One of the five old descriptions is that layout's shape (its ink
    // apart, which the colours carry); any other is drawn as said above.
    MapShape(const LayoutDescription &layout, int width, int columnBytes = 1);
    // The same layout at another width or column height.
    MapShape resized(int width, int columnBytes) const;

    // For a described shape, the old layout of its base and bit order:
    // what bands lie side by side (columns) or one under the other.
    MapLayout layout() const { return layout_; }
    // The description drawn when it is none of the five old layouts.
    const std::optional<LayoutDescription> &described() const { return described_; }
    // The description's band as drawn: without ink, fold, mirrors and turns.
    std::optional<LayoutDescription> bandLayout() const;
    int width() const { return width_; }
    int columnBytes() const { return layout_ == MapLayout::Columns ? columnBytes_ : 1; }
    int rowBytes() const { return (width_ + 7) / 8; }
    int bandBytes() const;
    int bandRows() const;
    // The pixels of the i-th byte of a band (0 <= i < bandBytes()), in band
    // pixels; the part of a byte past the width is not shown.
    MapBox byteBox(int i) const;
    // The byte of a band pixel (0 <= x < width, 0 <= y < bandRows()).
    int byteAt(int x, int y) const;
    // The pixel boxes that cover bytes first..last of one band, in reading
    // order of the layout (at most three).
    std::vector<MapBox> spanBoxes(int first, int last) const;

    bool operator==(const MapShape &other) const
    {
        return layout_ == other.layout_ && width_ == other.width_ && columnBytes_ == other.columnBytes_
               && described_ == other.described_;
    }

    // The compiled band of a described shape; none for the five.
    const DescribedBand *band() const { return band_.get(); }

private:
    MapLayout layout_ = MapLayout::Pages;
    int width_ = 32;
    int columnBytes_ = 1;
    std::optional<LayoutDescription> described_;
    std::shared_ptr<const DescribedBand> band_; // follows from the above
};

struct MapColors {
    std::uint32_t set = 0xff000000;     // a 1 bit
    std::uint32_t clear = 0xffffffff;   // a 0 bit
    std::uint32_t outside = 0xffc8c8c8; // no byte of the file there
};

// Inverted pictures (ink is a 0 bit) swap `set` and `clear`.
// Paints `bands` bands of the shape into pixels (32 bits each, rows `stride`
// pixels apart, bands x bandRows() rows, width() columns). `bytes` holds the
// bytes of the first band from its byte `lead` onwards: byte k is the band's
// byte lead + k in the layout's order. Pixels of the first `lead` bytes and
// of bytes past `count` are painted `outside`.
void DecodeMapBands(const MapShape &shape, const std::uint8_t *bytes, std::int64_t count, int lead, int bands,
                    std::uint32_t *pixels, std::int64_t stride, const MapColors &colors = {});
