#include "map/mapdecode.h"

#include "graph/layoutcodec.h"

#include <algorithm>
#include <numeric>
#include <optional>

// A described band, compiled once for a shape: its plan, and the pixels
// each of its bytes covers.
struct DescribedBand {
    DescribedBand(const LayoutDescription &layout, int width, int rows)
        : layout(layout), plan(layout, width, rows), rows(rows)
    {
        if (!plan.isValid() || plan.byteCount() > std::numeric_limits<int>::max() / 2)
            return;
        bytes = int(plan.byteCount());
        boxes.assign(std::size_t(bytes), MapBox{});
        for (int y = 0; y < rows; ++y)
            for (int x = 0; x < width; ++x) {
                const std::int64_t k = plan.bitOf(x, y).byte;
                if (k < 0 || k >= bytes)
                    continue;
                MapBox &box = boxes[std::size_t(k)];
                if (box.width == 0) {
                    box = {x, y, 1, 1};
                    continue;
                }
                const int right = std::max(box.x + box.width, x + 1);
                const int bottom = std::max(box.y + box.height, y + 1);
                box.x = std::min(box.x, x);
                box.y = std::min(box.y, y);
                box.width = right - box.x;
                box.height = bottom - box.y;
            }
    }

    LayoutDescription layout;
    LayoutPlan plan;
    int rows = 8;
    int bytes = 0;
    std::vector<MapBox> boxes; // a byte without a pixel (pre, post, padding) has an empty one
};

namespace {

MapLayout nearestOld(const LayoutDescription &d)
{
    switch (d.base) {
    case LayoutBase::Pages:
        return d.msb ? MapLayout::PagesMsb : MapLayout::Pages;
    case LayoutBase::Rows:
        return d.msb ? MapLayout::Rows : MapLayout::RowsLsb;
    case LayoutBase::Columns:
        break;
    }
    return MapLayout::Columns;
}

// Rows a described band takes: eight rows, one band of pages, or columns
// at least 8 x columnBytes rows tall, in whole words; and as many lines
// more as make the band end on a whole word, so that the next band starts
// where the layout's next line does.
int describedRows(const LayoutDescription &d, int width, int columnBytes)
{
    const int u = std::clamp(d.bits, 1, 8) * std::max(1, d.wordBytes); // rows (slots) of a word
    if (d.base == LayoutBase::Columns)
        return (8 * columnBytes + u - 1) / u * u;
    const int lineRows = d.base == LayoutBase::Pages ? u : 1;
    const int lines = d.base == LayoutBase::Pages ? 1 : 8;
    const LayoutPlan one(d, width, lineRows);
    if (!one.isValid())
        return lines * lineRows;
    const std::int64_t r0 = u / std::gcd(one.lineSlots(), std::int64_t(u));
    return int((lines + r0 - 1) / r0 * r0) * lineRows;
}

} // namespace

MapShape::MapShape(MapLayout layout, int width, int columnBytes)
    : layout_(layout), width_(std::clamp(width, 1, MaxWidth)), columnBytes_(std::clamp(columnBytes, 1, MaxColumnBytes))
{
}

MapShape::MapShape(const LayoutDescription &layout, int width, int columnBytes)
    : MapShape(OldLayoutOf(layout) ? OldLayoutOf(layout)->layout : nearestOld(layout), width, columnBytes)
{
    if (OldLayoutOf(layout))
        return;
    described_ = layout;
    // A band is memory as it holds the picture: the whole picture's fold,
    // mirrors and turns, and the ink, are not the band's.
    LayoutDescription band = layout;
    band.invert = false;
    band.fold = 1;
    band.flipX = band.flipY = false;
    band.rot = 0;
    if (const std::optional<LayoutChoice> old = OldLayoutOf(band)) {
        layout_ = old->layout;
        return;
    }
    auto compiled = std::make_shared<DescribedBand>(band, width_, describedRows(band, width_, columnBytes_));
    // A band too large to draw is drawn as the old layout of its base.
    if (compiled->bytes > 0)
        band_ = std::move(compiled);
}

MapShape MapShape::resized(int width, int columnBytes) const
{
    return described_ ? MapShape(*described_, width, columnBytes) : MapShape(layout_, width, columnBytes);
}

std::optional<LayoutDescription> MapShape::bandLayout() const
{
    if (band_)
        return band_->layout;
    return std::nullopt;
}

// A band is a whole width() x bandRows() picture in the layout: its bytes
// and their pixels are the layout table's.
int MapShape::bandBytes() const
{
    if (band_)
        return band_->bytes;
    return int(LayoutByteCount(layout_, width_, bandRows()));
}

int MapShape::bandRows() const
{
    if (band_)
        return band_->rows;
    return layout_ == MapLayout::Columns ? 8 * columnBytes_ : 8;
}

MapBox MapShape::byteBox(int i) const
{
    if (band_)
        return i >= 0 && i < band_->bytes ? band_->boxes[std::size_t(i)] : MapBox{};
    const std::int64_t n = LayoutLineBytes(layout_, width_, bandRows());
    const PixelPlace corner = LayoutByteCorner(layout_, i / n, i % n);
    const int x = int(corner.x);
    const int y = int(corner.y);
    if (LayoutBitsRunDown(layout_))
        return {x, y, 1, 8};
    return {x, y, std::min(8, width_ - x), 1};
}

int MapShape::byteAt(int x, int y) const
{
    if (band_)
        return int(band_->plan.bitOf(std::clamp(x, 0, width_ - 1), std::clamp(y, 0, band_->rows - 1)).byte);
    return int(LayoutBitOfPixel(layout_, LayoutLineBytes(layout_, width_, bandRows()), x, y).byte);
}

std::vector<MapBox> MapShape::spanBoxes(int first, int last) const
{
    if (first > last)
        return {};
    if (band_) {
        // The bytes' boxes, joined where they run on across or down.
        std::vector<MapBox> boxes;
        for (int i = std::max(first, 0); i <= std::min(last, band_->bytes - 1); ++i) {
            const MapBox &b = band_->boxes[std::size_t(i)];
            if (b.width == 0)
                continue;
            if (!boxes.empty()) {
                MapBox &p = boxes.back();
                if (p.y == b.y && p.height == b.height && p.x + p.width == b.x) {
                    p.width += b.width;
                    continue;
                }
                if (p.x == b.x && p.width == b.width && p.y + p.height == b.y) {
                    p.height += b.height;
                    continue;
                }
            }
            boxes.push_back(b);
        }
        return boxes;
    }
    const MapBox a = byteBox(first);
    const MapBox b = byteBox(last);
    switch (layout_) {
    case MapLayout::Rows:
    case MapLayout::RowsLsb:
        // Lines of bytes: a piece of the first row, whole rows, a piece of
        // the last.
        if (a.y == b.y)
            return {{a.x, a.y, b.x + b.width - a.x, 1}};
        {
            std::vector<MapBox> boxes{{a.x, a.y, width_ - a.x, 1}};
            if (b.y > a.y + 1)
                boxes.push_back({0, a.y + 1, width_, b.y - a.y - 1});
            boxes.push_back({0, b.y, b.x + b.width, 1});
            return boxes;
        }
    case MapLayout::Columns:
        // The same down the columns.
        if (a.x == b.x)
            return {{a.x, a.y, 1, b.y + 8 - a.y}};
        {
            const int rows = bandRows();
            std::vector<MapBox> boxes{{a.x, a.y, 1, rows - a.y}};
            if (b.x > a.x + 1)
                boxes.push_back({a.x + 1, 0, b.x - a.x - 1, rows});
            boxes.push_back({b.x, 0, 1, b.y + 8});
            return boxes;
        }
    default:
        return {{a.x, 0, b.x - a.x + 1, 8}};
    }
}

namespace {

// Each pixel row is written front to back, which is what keeps a
// full-screen map fast; the rows of a band read the same few kilobytes.

struct Painter {
    const std::uint8_t *bytes;
    std::int64_t count;
    std::int64_t first; // index into `bytes` of the band's byte 0 (may be negative)
    const MapColors &colors;
    std::uint32_t flip;
    // From the first byte of one pixel row (rows) or byte row (columns) of
    // the band to the first byte of the next, as the table places them.
    std::int64_t rowStep;
};

// Bands of columns one byte tall: byte c of the band is column c, its bit
// bits[i] on pixel row i.
void decodePages(const Painter &band, int width, std::uint32_t *pixels, std::int64_t stride, const int (&bits)[8])
{
    // Columns whose byte exists: [c0, c1).
    const int c0 = int(std::clamp<std::int64_t>(-band.first, 0, width));
    const int c1 = int(std::clamp<std::int64_t>(band.count - band.first, c0, width));
    const std::uint8_t *row = band.bytes + (band.first + c0);
    for (int i = 0; i < 8; ++i) {
        std::uint32_t *p = pixels + i * stride;
        const int bit = bits[i];
        std::fill(p, p + c0, band.colors.outside);
        for (int c = c0; c < c1; ++c)
            p[c] = band.colors.clear ^ (band.flip & (0u - ((unsigned(row[c - c0]) >> bit) & 1u)));
        std::fill(p + c1, p + width, band.colors.outside);
    }
}

// The eight pixels of every byte value, in the order a row shows them.
struct ByteLooks {
    std::uint32_t pixels[256][8];
    ByteLooks(const MapColors &colors, const int (&bits)[8])
    {
        for (unsigned v = 0; v < 256; ++v)
            for (int i = 0; i < 8; ++i)
                pixels[v][i] = ((v >> bits[i]) & 1u) ? colors.set : colors.clear;
    }
};

// Bands of eight pixel rows of rowBytes() bytes each, byte c of a row
// across pixels 8c..8c+7.
void decodeRows(const Painter &band, const MapShape &shape, const ByteLooks &looks, std::uint32_t *pixels,
                std::int64_t stride)
{
    const int rowBytes = shape.rowBytes();
    const int width = shape.width();
    const int whole = width / 8; // bytes shown with all eight pixels
    for (int y = 0; y < 8; ++y) {
        std::uint32_t *p = pixels + y * stride;
        const std::int64_t rowStart = band.first + y * band.rowStep;
        // Bytes of this row that exist: [c0, c1).
        const int c0 = int(std::clamp<std::int64_t>(-rowStart, 0, rowBytes));
        const int c1 = int(std::clamp<std::int64_t>(band.count - rowStart, c0, rowBytes));
        std::fill(p, p + std::min(width, 8 * c0), band.colors.outside);
        const int full = std::min(c1, whole);
        for (int c = c0; c < full; ++c)
            std::copy_n(looks.pixels[band.bytes[rowStart + c]], 8, p + 8 * c);
        if (whole >= c0 && whole < c1) // the last byte, cut at the width
            std::copy_n(looks.pixels[band.bytes[rowStart + whole]], width - 8 * whole, p + 8 * whole);
        if (8 * c1 < width)
            std::fill(p + 8 * c1, p + width, band.colors.outside);
    }
}

// Bands of columns columnBytes() bytes tall: byte j of column x is byte
// x columnBytes() + j of the band, its bit bits[i] on pixel row 8j + i.
void decodeColumns(const Painter &band, const MapShape &shape, std::uint32_t *pixels, std::int64_t stride,
                   std::vector<std::uint8_t> &line, const int (&bits)[8])
{
    const int columnBytes = shape.columnBytes();
    const int width = shape.width();
    line.resize(std::size_t(width));
    for (int j = 0; j < columnBytes; ++j) {
        // The j-th byte of every column, gathered once into a line so that
        // its eight pixel rows are written as the page layouts write theirs.
        const std::int64_t at = band.first + j * band.rowStep;
        const int x0 = int(std::clamp<std::int64_t>((-at + columnBytes - 1) / columnBytes, 0, width));
        const int x1 = int(std::clamp<std::int64_t>(band.count - at <= 0 ? 0 : (band.count - at + columnBytes - 1) / columnBytes,
                                                    x0, width));
        for (int x = x0; x < x1; ++x)
            line[std::size_t(x)] = band.bytes[at + std::int64_t(x) * columnBytes];
        for (int i = 0; i < 8; ++i) {
            std::uint32_t *p = pixels + (8 * j + i) * stride;
            const int bit = bits[i];
            std::fill(p, p + x0, band.colors.outside);
            for (int x = x0; x < x1; ++x)
                p[x] = band.colors.clear ^ (band.flip & (0u - ((unsigned(line[std::size_t(x)]) >> bit) & 1u)));
            std::fill(p + x1, p + width, band.colors.outside);
        }
    }
}

// A described band through the codec: bits of the band's picture to
// pixels, then the pixels of bytes that are not there marked outside.
void decodeDescribed(const MapShape &shape, const std::uint8_t *bytes, std::int64_t count, int lead, int bands,
                     std::uint32_t *pixels, std::int64_t stride, const MapColors &colors)
{
    const DescribedBand &d = *shape.band();
    const int width = shape.width();
    std::vector<std::uint8_t> gathered;
    for (int b = 0; b < bands; ++b) {
        const std::int64_t first = std::int64_t(b) * d.bytes - lead; // index of the band's byte 0
        const bool whole = first >= 0 && first + d.bytes <= count;
        const std::uint8_t *source = bytes + (whole ? first : 0);
        if (!whole) {
            gathered.assign(std::size_t(d.bytes), 0);
            for (int j = 0; j < d.bytes; ++j)
                if (first + j >= 0 && first + j < count)
                    gathered[std::size_t(j)] = bytes[first + j];
            source = gathered.data();
        }
        const BitPicture picture = d.plan.decode(source, d.bytes);
        std::uint32_t *top = pixels + std::int64_t(b) * d.rows * stride;
        for (int y = 0; y < d.rows; ++y) {
            const std::uint8_t *row = picture.row(y);
            std::uint32_t *p = top + y * stride;
            for (int x = 0; x < width; ++x)
                p[x] = (row[x >> 3] >> (7 - (x & 7))) & 1 ? colors.set : colors.clear;
            if (whole)
                continue;
            for (int x = 0; x < width; ++x) {
                const std::int64_t at = first + d.plan.bitOf(x, y).byte;
                if (at < 0 || at >= count)
                    p[x] = colors.outside;
            }
        }
    }
}

} // namespace

void DecodeMapBands(const MapShape &shape, const std::uint8_t *bytes, std::int64_t count, int lead, int bands,
                    std::uint32_t *pixels, std::int64_t stride, const MapColors &colors)
{
    if (shape.band())
        return decodeDescribed(shape, bytes, count, lead, bands, pixels, stride, colors);
    // The bit on each pixel of a byte's run, the top or left one first.
    int bits[8];
    for (int i = 0; i < 8; ++i)
        bits[i] = LayoutBitAt(shape.layout(), i);
    const bool down = LayoutBitsRunDown(shape.layout());
    // The byte below the first one: one pixel row down, or one byte row
    // down when there is one.
    const int nextRow = down ? 8 : 1;
    const std::int64_t rowStep = nextRow < shape.bandRows() ? shape.byteAt(0, nextRow) - shape.byteAt(0, 0) : 0;
    const std::int64_t bandBytes = shape.bandBytes();
    std::optional<ByteLooks> looks;
    std::vector<std::uint8_t> line;
    if (!down)
        looks.emplace(colors, bits);
    for (int b = 0; b < bands; ++b) {
        const Painter band{bytes, count, std::int64_t(b) * bandBytes - lead, colors, colors.set ^ colors.clear, rowStep};
        std::uint32_t *top = pixels + std::int64_t(b) * shape.bandRows() * stride;
        switch (shape.layout()) {
        case MapLayout::Pages:
        case MapLayout::PagesMsb:
            decodePages(band, shape.width(), top, stride, bits);
            break;
        case MapLayout::Rows:
        case MapLayout::RowsLsb:
            decodeRows(band, shape, *looks, top, stride);
            break;
        case MapLayout::Columns:
            decodeColumns(band, shape, top, stride, line, bits);
            break;
        }
    }
}
