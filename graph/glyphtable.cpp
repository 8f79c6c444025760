/*
 * Converts between the raw bytes of a glyph table and one sheet picture, both for the fixed Layout
 * values and for described layouts. Byte positions come from stride arithmetic that saturates at
 * INT64_MAX instead of wrapping. For the fixed layouts, GlyphBitPlaces maps every bit of one glyph
 * to a pixel once per table, and tableToSheet and sheetToTable reuse that map for each glyph,
 * offset by the glyph's cell corner. The described-layout versions build one LayoutPlan per table
 * and decode or encode each glyph as a whole picture.
 */
#include "graph/glyphtable.h"

#include "graph/layoutcodec.h"

#include <algorithm>
#include <limits>
#include <vector>

namespace {

constexpr std::int64_t MaxInt64 = std::numeric_limits<std::int64_t>::max();

} // namespace

GlyphBitPixels GlyphBitPlaces(const GlyphTable &t, Layout layout)
{
    const std::int64_t bytes = GlyphBytes(t, layout);
    const std::int64_t lineBytes = LayoutLineBytes(layout, t.width, t.height);
    GlyphBitPixels bits;
    // The map has one slot per bit, bit b of byte k at index 8k + b.
    bits.x.resize(std::size_t(8 * bytes));
    bits.y.resize(std::size_t(8 * bytes));
    for (std::int64_t k = 0; k < bytes; ++k)
        for (int b = 0; b < 8; ++b) {
            const PixelPlace p = LayoutPixelOfBit(layout, lineBytes, k, b);
            // Padding bits whose pixel falls beyond the glyph's width or height get x = -1, so the
            // converters skip them.
            const bool inside = p.x < t.width && p.y < t.height;
            bits.x[std::size_t(8 * k + b)] = inside ? int(p.x) : -1;
            bits.y[std::size_t(8 * k + b)] = int(p.y);
        }
    return bits;
}

std::int64_t GlyphBytes(const GlyphTable &table, Layout layout)
{
    return LayoutByteCount(layout, table.width, table.height);
}

std::int64_t GlyphStride(const GlyphTable &table, Layout layout)
{
    // A stride of 0 or below means the glyphs are packed with no gap between them.
    return table.stride > 0 ? table.stride : GlyphBytes(table, layout);
}

std::int64_t GlyphOffset(const GlyphTable &table, Layout layout, std::int64_t index)
{
    const std::int64_t stride = GlyphStride(table, layout);
    // If index x stride would overflow, the offset saturates to INT64_MAX, which lies past any
    // dump.
    if (index > 0 && stride > MaxInt64 / index)
        return MaxInt64;
    return index * stride;
}

std::int64_t GlyphTableSpan(const GlyphTable &table, Layout layout)
{
    if (table.count <= 0)
        return 0;
    const std::int64_t last = GlyphOffset(table, layout, table.count - 1);
    const std::int64_t bytes = GlyphBytes(table, layout);
    // With count 3, stride 10 and 8 bytes a glyph: last = 20 and the span is 28, so the gap after
    // the last glyph is not counted.
    return last > MaxInt64 - bytes ? MaxInt64 : last + bytes;
}

std::int64_t GlyphsThatFit(const GlyphTable &table, Layout layout, std::int64_t start, std::int64_t dumpSize)
{
    const std::int64_t bytes = GlyphBytes(table, layout);
    if (bytes <= 0 || start < 0 || dumpSize - start < bytes)
        return 0;
    // With 8 bytes, stride 10 and start 0, a dump of 28 bytes gives (28 - 8) / 10 + 1 = 3 glyphs,
    // while 27 bytes gives 2.
    return (dumpSize - start - bytes) / GlyphStride(table, layout) + 1;
}

std::optional<std::int64_t> GlyphAtOffset(const GlyphTable &table, Layout layout, std::int64_t offset)
{
    const std::int64_t bytes = GlyphBytes(table, layout);
    if (offset < 0 || bytes <= 0)
        return std::nullopt;
    const std::int64_t stride = GlyphStride(table, layout);
    const std::int64_t index = offset / stride;
    // With stride 10 and 8 bytes, offset 18 gives index 1 with remainder 8, which falls in the
    // gap, so there is no glyph. A count of 0 sets no upper bound on the index.
    if (offset % stride >= bytes || (table.count > 0 && index >= table.count))
        return std::nullopt;
    return index;
}

std::int64_t GlyphSheetRows(const GlyphTable &table)
{
    if (table.count <= 0 || table.perRow < 1)
        return 0;
    // Ceiling division: 17 glyphs at 16 per row take 2 rows.
    return (table.count + table.perRow - 1) / table.perRow;
}

std::int64_t GlyphSheetWidth(const GlyphTable &table)
{
    // Negative glyph sides count as 0.
    return GlyphSheetRows(table) > 0 ? std::int64_t(table.perRow) * std::max(table.width, 0) : 0;
}

std::int64_t GlyphSheetHeight(const GlyphTable &table)
{
    return GlyphSheetRows(table) * std::max(table.height, 0);
}

PixelPlace GlyphCellCorner(const GlyphTable &table, std::int64_t index)
{
    // A perRow below 1 is taken as 1, which avoids dividing by zero. For example, index 17 at 16
    // per row lands in cell (width, height).
    const int perRow = std::max(table.perRow, 1);
    return {index % perRow * table.width, index / perRow * table.height};
}

namespace {

// The sheet of a table, of either picture type: both set and read a pixel
// by its place.
template <typename Picture>
Picture tableToSheet(QByteArrayView bytes, const GlyphTable &table, const LayoutChoice &choice)
{
    const std::int64_t width = GlyphSheetWidth(table);
    const std::int64_t height = GlyphSheetHeight(table);
    // Both sides must fit an int for the picture constructor; otherwise an empty picture comes
    // back.
    if (width <= 0 || height <= 0 || width > std::numeric_limits<int>::max()
        || height > std::numeric_limits<int>::max())
        return {};
    Picture sheet{int(width), int(height)};
    const GlyphBitPixels bits = GlyphBitPlaces(table, choice.layout);
    const std::int64_t glyphBytes = GlyphBytes(table, choice.layout);
    for (std::int64_t i = 0; i < table.count; ++i) {
        const std::int64_t start = GlyphOffset(table, choice.layout, i);
        const PixelPlace corner = GlyphCellCorner(table, i);
        for (std::int64_t k = 0; k < glyphBytes; ++k) {
            // This check avoids computing start + k. Bytes past the view's end read as 0, and
            // their pixels stay clear whether or not inverted is asked for.
            const bool held = start < bytes.size() && k < bytes.size() - start;
            const auto v = held ? std::uint8_t(bytes[qsizetype(start + k)]) : std::uint8_t(0);
            for (int b = 0; b < 8; ++b) {
                const std::size_t n = std::size_t(8 * k + b);
                if (bits.x[n] >= 0)
                    sheet.set(corner.x + bits.x[n], corner.y + bits.y[n], held && (((v >> b) & 1) != 0) != choice.inverted);
            }
        }
    }
    return sheet;
}

template <typename Picture>
QByteArray sheetToTable(const QByteArray &oldBytes, const GlyphTable &table, const LayoutChoice &choice,
                        const Picture &sheet)
{
    QByteArray out = oldBytes;
    // If the sheet does not have the table's sides, the old bytes come back unchanged.
    if (sheet.width() != GlyphSheetWidth(table) || sheet.height() != GlyphSheetHeight(table))
        return out;
    const GlyphBitPixels bits = GlyphBitPlaces(table, choice.layout);
    const std::int64_t glyphBytes = GlyphBytes(table, choice.layout);
    for (std::int64_t i = 0; i < table.count; ++i) {
        const std::int64_t start = GlyphOffset(table, choice.layout, i);
        const PixelPlace corner = GlyphCellCorner(table, i);
        // The loop stops at the end of out, so nothing is appended; a glyph that runs past the end
        // gets only the bytes that exist.
        for (std::int64_t k = 0; k < glyphBytes && start < out.size() && k < out.size() - start; ++k) {
            auto v = std::uint8_t(out[qsizetype(start + k)]);
            for (int b = 0; b < 8; ++b) {
                const std::size_t n = std::size_t(8 * k + b);
                if (bits.x[n] < 0)
                    continue;
                const auto bit = std::uint8_t(1u << b);
                const bool ink = sheet.at(corner.x + bits.x[n], corner.y + bits.y[n]);
                // Only bits that have a pixel are set or cleared; the padding bits skipped above
                // keep their old value.
                v = ink != choice.inverted ? std::uint8_t(v | bit) : std::uint8_t(v & ~bit);
            }
            out[qsizetype(start + k)] = char(v);
        }
    }
    return out;
}

} // namespace

InkPicture GlyphTableToPicture(QByteArrayView bytes, const GlyphTable &table, const LayoutChoice &choice)
{
    return tableToSheet<InkPicture>(bytes, table, choice);
}

BitPicture GlyphTableToBits(QByteArrayView bytes, const GlyphTable &table, const LayoutChoice &choice)
{
    return tableToSheet<BitPicture>(bytes, table, choice);
}

QByteArray PictureToGlyphTable(const QByteArray &oldBytes, const GlyphTable &table, const LayoutChoice &choice,
                               const InkPicture &sheet)
{
    return sheetToTable(oldBytes, table, choice, sheet);
}

QByteArray PictureToGlyphTable(const QByteArray &oldBytes, const GlyphTable &table, const LayoutChoice &choice,
                               const BitPicture &sheet)
{
    return sheetToTable(oldBytes, table, choice, sheet);
}

namespace {

// Applies the same rule as GlyphStride, but takes the glyph bytes already computed.
std::int64_t strideOf(const GlyphTable &table, std::int64_t glyphBytes)
{
    return table.stride > 0 ? table.stride : glyphBytes;
}

} // namespace

std::int64_t GlyphBytes(const GlyphTable &table, const LayoutDescription &layout)
{
    return DescribedByteCount(layout, table.width, table.height);
}

std::int64_t GlyphStride(const GlyphTable &table, const LayoutDescription &layout)
{
    return strideOf(table, GlyphBytes(table, layout));
}

std::int64_t GlyphTableSpan(const GlyphTable &table, const LayoutDescription &layout)
{
    if (table.count <= 0)
        return 0;
    const std::int64_t bytes = GlyphBytes(table, layout);
    const std::int64_t stride = strideOf(table, bytes);
    const std::int64_t index = table.count - 1;
    // Saturates like GlyphOffset, so a huge count or stride gives INT64_MAX instead of wrapping.
    if (index > 0 && stride > MaxInt64 / index)
        return MaxInt64;
    const std::int64_t last = index * stride;
    return last > MaxInt64 - bytes ? MaxInt64 : last + bytes;
}

std::int64_t GlyphsThatFit(const GlyphTable &table, const LayoutDescription &layout, std::int64_t start,
                           std::int64_t dumpSize)
{
    const std::int64_t bytes = GlyphBytes(table, layout);
    if (bytes <= 0 || start < 0 || dumpSize - start < bytes)
        return 0;
    return (dumpSize - start - bytes) / strideOf(table, bytes) + 1;
}

BitPicture GlyphTableToBits(QByteArrayView bytes, const GlyphTable &table, const LayoutDescription &layout)
{
    const std::int64_t width = GlyphSheetWidth(table);
    const std::int64_t height = GlyphSheetHeight(table);
    if (width <= 0 || height <= 0 || width > std::numeric_limits<int>::max()
        || height > std::numeric_limits<int>::max())
        return {};
    BitPicture sheet{int(width), int(height)};
    // One plan for every glyph: the layout's arithmetic runs once a table.
    const LayoutPlan plan(layout, table.width, table.height);
    const std::int64_t glyphBytes = plan.byteCount();
    const std::int64_t stride = strideOf(table, glyphBytes);
    const auto *data = reinterpret_cast<const std::uint8_t *>(bytes.data());
    for (std::int64_t i = 0; i < table.count; ++i) {
        const std::int64_t start = i * stride;
        // This is the number of bytes actually present for glyph i, clipped at the view's end, and
        // 0 when the glyph starts past it. decode is handed only that count.
        const std::int64_t held = start < bytes.size() ? std::min<std::int64_t>(glyphBytes, bytes.size() - start) : 0;
        const BitPicture glyph = plan.decode(data + (held > 0 ? start : 0), held);
        const PixelPlace corner = GlyphCellCorner(table, i);
        // Only ink pixels are written to the sheet; every other pixel stays as the sheet was
        // constructed.
        for (int y = 0; y < table.height; ++y)
            for (int x = 0; x < table.width; ++x)
                if (glyph.at(x, y))
                    sheet.set(corner.x + x, corner.y + y, true);
    }
    return sheet;
}

QByteArray PictureToGlyphTable(const QByteArray &oldBytes, const GlyphTable &table, const LayoutDescription &layout,
                               const BitPicture &sheet)
{
    QByteArray out = oldBytes;
    if (sheet.width() != GlyphSheetWidth(table) || sheet.height() != GlyphSheetHeight(table))
        return out;
    const LayoutPlan plan(layout, table.width, table.height);
    const std::int64_t glyphBytes = plan.byteCount();
    const std::int64_t stride = strideOf(table, glyphBytes);
    auto *data = reinterpret_cast<std::uint8_t *>(out.data());
    for (std::int64_t i = 0; i < table.count; ++i) {
        const std::int64_t start = i * stride;
        // Later glyphs start even further on, so the first glyph past the end ends the loop.
        if (start >= out.size())
            break;
        // The glyph's cell is copied out of the sheet into a picture of its own, then encoded into
        // at most the bytes that remain in out.
        BitPicture glyph(table.width, table.height);
        const PixelPlace corner = GlyphCellCorner(table, i);
        for (int y = 0; y < table.height; ++y)
            for (int x = 0; x < table.width; ++x)
                if (sheet.at(corner.x + x, corner.y + y))
                    glyph.set(x, y, true);
        plan.encode(glyph, data + start, std::min<std::int64_t>(glyphBytes, out.size() - start));
    }
    return out;
}

std::int64_t GlyphOffset(const GlyphTable &table, const LayoutDescription &layout, std::int64_t index)
{
    const std::int64_t stride = GlyphStride(table, layout);
    if (index > 0 && stride > MaxInt64 / index)
        return MaxInt64;
    return index * stride;
}

GlyphBitPixels GlyphBitPlaces(const GlyphTable &table, const LayoutDescription &layout)
{
    // The five old layouts go back to the Layout-based map, so their bit places match the old
    // converters.
    if (const std::optional<LayoutChoice> old = OldLayoutOf(layout))
        return GlyphBitPlaces(table, old->layout);
    const LayoutPlan plan(layout, table.width, table.height);
    const std::int64_t bytes = plan.byteCount();
    GlyphBitPixels bits;
    // Every bit starts without a pixel (-1), and each pixel then claims the bit that the plan
    // gives it.
    bits.x.assign(std::size_t(8 * bytes), -1);
    bits.y.assign(std::size_t(8 * bytes), 0);
    for (int y = 0; y < table.height && bytes > 0; ++y)
        for (int x = 0; x < table.width; ++x) {
            const BitPlace p = plan.bitOf(x, y);
            const std::size_t i = std::size_t(8 * p.byte + p.bit);
            bits.x[i] = x;
            bits.y[i] = y;
        }
    return bits;
}
