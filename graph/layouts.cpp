/*
 * Moves monochrome pictures between bytes and pixels under the five layouts of
 * graph/layouttable.h, and between the graph's buffer text and its grid. forEachBit is the walk
 * behind decodeInto, which sets pixels from bits, and encodeFrom, which writes pixels into a copy
 * of the old bytes. On the graph's grid, pages is handed to graph/bytelayout's band decoding and
 * encoding at the size's band widths, while the other layouts use wholeWidth x wholeHeight.
 */
#include "graph/layouts.h"

#include "graph/bytelayout.h"
#include "text/buffertext.h"
#include "text/textmodel.h"

#include <algorithm>

namespace {

// Indexed by the Layout enumerators' values, so its order must follow the enum's: Pages, PagesMsb,
// Rows, RowsLsb, Columns.
constexpr std::array<const char *, 5> Names{"pages", "pages-msb", "rows", "rows-lsb", "columns"};

// Every bit of the first `count` bytes, with its pixel, as long as `visit`
// returns nothing. The bytes a picture takes are bounded by its sides, so
// the walk is bounded by the picture, not by the bytes given.
template <class Visit>
void forEachBit(Layout layout, std::int64_t width, std::int64_t height, std::int64_t count, Visit visit)
{
    count = std::min(count, LayoutByteCount(layout, width, height));
    if (count <= 0)
        return;
    // Bytes run in lines of n: index wraps to 0 at n and the line advances, the same place
    // LayoutPixelOfBit gets from k / n and k % n, without a division a byte.
    const std::int64_t n = LayoutLineBytes(layout, width, height);
    const LayoutSteps &s = StepsOf(layout);
    std::int64_t line = 0;
    std::int64_t index = 0;
    for (std::int64_t k = 0; k < count; ++k) {
        const PixelPlace origin = LayoutByteOrigin(layout, line, index);
        for (int b = 0; b < 8; ++b)
            visit(k, b, PixelPlace{origin.x + b * s.bitX, origin.y + b * s.bitY});
        if (++index == n) {
            index = 0;
            ++line;
        }
    }
}

template <class Grid>
void decodeInto(QByteArrayView bytes, const LayoutChoice &choice, std::int64_t width, std::int64_t height, Grid &grid)
{
    forEachBit(choice.layout, width, height, bytes.size(), [&](std::int64_t k, int b, PixelPlace p) {
        // Bits of partial bands and bytes land outside width x height and are dropped: in pages
        // with a height of 12, bits 4 to 7 of the second band give y 12 to 15. A set bit is ink
        // unless inverted.
        if (p.x < width && p.y < height)
            grid.set(p.x, p.y, (((std::uint8_t(bytes[qsizetype(k)]) >> b) & 1) != 0) != choice.inverted);
    });
}

template <class Grid>
QByteArray encodeFrom(const QByteArray &oldBytes, const LayoutChoice &choice, std::int64_t width, std::int64_t height,
                      const Grid &grid)
{
    // out keeps oldBytes' size, and the walk also stops at out.size(), so pixels whose byte lies
    // past the given bytes are not written.
    QByteArray out = oldBytes;
    forEachBit(choice.layout, width, height, out.size(), [&](std::int64_t k, int b, PixelPlace p) {
        // A bit without a pixel in the picture, or without a cell to hold it, keeps its value.
        if (p.x >= width || p.y >= height || !grid.contains(p.x, p.y))
            return;
        const auto bit = std::uint8_t(1u << b);
        const auto v = std::uint8_t(out[qsizetype(k)]);
        // Ink becomes a set bit, or a clear one when inverted; only bit b of byte k changes.
        out[qsizetype(k)] = char(grid.at(p.x, p.y) != choice.inverted ? (v | bit) : (v & ~bit));
    });
    return out;
}

} // namespace

QString LayoutName(Layout layout)
{
    return QString::fromLatin1(Names[std::size_t(layout)]);
}

std::optional<Layout> LayoutNamed(QStringView name)
{
    for (const Layout layout : AllLayouts)
        if (name == QLatin1String(Names[std::size_t(layout)]))
            return layout;
    return std::nullopt;
}

QString LayoutChoiceText(const LayoutChoice &choice)
{
    return LayoutName(choice.layout) + (choice.inverted ? QStringLiteral(", inverted") : QString());
}

std::int64_t LayoutByteCount(Layout layout, std::int64_t width, std::int64_t height)
{
    // A side below 1 takes no bytes, so forEachBit then walks nothing.
    if (width < 1 || height < 1)
        return 0;
    switch (layout) {
    case Layout::Pages:
    case Layout::PagesMsb:
    case Layout::Columns:
        // Bands of eight rows, one byte a column a band: 10 x 12 takes 10 * 2 = 20 bytes. The rows
        // layouts below take 2 * 12 = 24 for the same picture.
        return width * CeilEighth(height);
    case Layout::Rows:
    case Layout::RowsLsb:
        return CeilEighth(width) * height;
    }
    return 0;
}

PixelPlace PixelOfBit(Layout layout, std::int64_t width, std::int64_t height, std::int64_t k, int b)
{
    return LayoutPixelOfBit(layout, LayoutLineBytes(layout, width, height), k, b);
}

void BytesToPicture(QByteArrayView bytes, const LayoutChoice &choice, InkPicture &picture)
{
    // Reset to a blank picture of the same size first, so pixels whose byte lies past the bytes
    // stay clear.
    picture = InkPicture(picture.width(), picture.height());
    decodeInto(bytes, choice, picture.width(), picture.height(), picture);
}

QByteArray PictureToBytes(const QByteArray &oldBytes, const LayoutChoice &choice, const InkPicture &picture)
{
    return encodeFrom(oldBytes, choice, picture.width(), picture.height(), picture);
}

namespace {

template <typename View>
void decodeLayout(View bufferText, std::int64_t width, std::int64_t height, const LayoutChoice &choice, CellGrid &grid)
{
    // Cleared first: decoding sets only the pixels that the bytes read reach.
    grid.clear();
    // Only the bytes the picture takes are read: a long buffer costs nothing more.
    const std::int64_t needed = LayoutByteCount(choice.layout, width, height);
    QByteArray bytes;
    bytes.reserve(qsizetype(needed));
    PairReader pairs(bufferText);
    std::uint8_t v = 0;
    // Stops at the picture's bytes or when PairReader gives no more; a short text leaves the rest
    // of the picture clear.
    while (bytes.size() < needed && pairs.next(v))
        bytes.append(char(v));
    decodeInto(bytes, choice, width, height, grid);
}

} // namespace

void LayoutBufferToGrid(QStringView bufferText, const GraphSize &size, const LayoutChoice &choice, CellGrid &grid)
{
    // pages keeps the band decoding at decodeBandWidth rather than the whole width.
    if (choice.layout == Layout::Pages) {
        DecodeBufferText(bufferText, size.decodeBandWidth, grid, choice.inverted);
        return;
    }
    decodeLayout(bufferText, size.wholeWidth, size.wholeHeight, choice, grid);
}

void LayoutBufferToGrid(const TextModel &bufferText, const GraphSize &size, const LayoutChoice &choice,
                        CellGrid &grid)
{
    if (choice.layout == Layout::Pages) {
        DecodeBufferText(bufferText, size.decodeBandWidth, grid, choice.inverted);
        return;
    }
    // A pair takes at most four units: the start of the text that holds
    // the picture's bytes is all that is read.
    const std::int64_t width = size.wholeWidth;
    const std::int64_t height = size.wholeHeight;
    const std::int64_t needed = LayoutByteCount(choice.layout, width, height);
    // For a picture of 20 bytes, at most 84 units are handed on; a shorter text is read whole.
    const qsizetype units = qsizetype(std::min<std::int64_t>(bufferText.size(), 4 * needed + 4));
    bufferText.visit(0, units, [&](auto view) { decodeLayout(view, width, height, choice, grid); });
}

CoveredCharacters LayoutCoveredBytes(const GraphSize &size, const LayoutChoice &choice)
{
    if (choice.layout == Layout::Pages)
        return size.pagesCovered;
    return CoveredBytes(LayoutByteCount(choice.layout, size.wholeWidth, size.wholeHeight));
}

void LayoutGridIntoText(Latin1Text &text, qsizetype bytes, const GraphSize &size, const LayoutChoice &choice,
                        const CellGrid &grid)
{
    if (choice.layout == Layout::Pages) {
        EncodeGridIntoText(text, bytes, size.encodeBandWidth, size.encodeRows, grid, choice.inverted);
        return;
    }
    // Two characters a byte: bytes is held between 0 and what the text can hold.
    bytes = std::clamp<qsizetype>(bytes, 0, text.size() / 2);
    char *data = text.data();
    // The first 2 * bytes characters become their bytes in the same memory, from its start, so
    // data then holds the old bytes.
    BufferTextToBytes(QLatin1StringView(data, 2 * bytes), data);
    // Only the bytes the picture takes can change.
    const std::int64_t width = size.wholeWidth;
    const std::int64_t height = size.wholeHeight;
    // Only min(bytes, the picture's bytes) are encoded; the bytes after head keep their values.
    const qsizetype head = qsizetype(std::min<std::int64_t>(bytes, LayoutByteCount(choice.layout, width, height)));
    const QByteArray encoded = encodeFrom(QByteArray(data, head), choice, width, height, grid);
    std::copy_n(encoded.constData(), head, data);
    // The bytes are expanded back into characters in place, and the text is cut to the 2 * bytes
    // characters they fill.
    ExpandBytesToBufferText(data, bytes);
    text.truncate(2 * bytes);
    text.markWithoutLineFeeds();
}

QByteArray LayoutGridToBytes(const QByteArray &oldBytes, const GraphSize &size, const LayoutChoice &choice,
                             const CellGrid &grid)
{
    if (choice.layout == Layout::Pages)
        return GridToBytes(oldBytes, size.encodeBandWidth, size.encodeRows, grid, choice.inverted);
    return encodeFrom(oldBytes, choice, size.wholeWidth, size.wholeHeight, grid);
}
