/*
 * Applies the graph's grid operations to any described layout. Each entry first asks OldLayoutOf,
 * and hands one of the five old layouts to its own overload. Any other description gets a
 * LayoutPlan over the whole width and height, and returns early when that plan is invalid. Reading
 * decodes the buffer's leading bytes and copies the picture into the grid, clipped to
 * CellGrid::Size. Writing decodes the old bytes, lays the grid's cells over them and encodes them
 * back, so pixels outside the grid keep their bits.
 */
#include "graph/layoutgrid.h"

#include "graph/layoutcodec.h"
#include "text/buffertext.h"
#include "text/textmodel.h"

#include <algorithm>

namespace {

// The described picture the graph shows: its whole width and height, as
// the old layouts other than pages take them.
LayoutPlan planOf(const GraphSize &size, const LayoutDescription &layout)
{
    return LayoutPlan(layout, size.wholeWidth, size.wholeHeight);
}

// Only cells the grid holds are shown or written.
void pictureIntoGrid(const BitPicture &picture, CellGrid &grid)
{
    const int w = std::min(picture.width(), CellGrid::Size);
    const int h = std::min(picture.height(), CellGrid::Size);
    for (int y = 0; y < h; ++y)
        for (int x = 0; x < w; ++x)
            grid.set(x, y, picture.at(x, y));
}

// The old bytes' picture with the grid's cells put in: a pixel without a
// cell keeps what the bytes say, so encoding leaves its bit alone.
void encodeGrid(const LayoutPlan &plan, const CellGrid &grid, std::uint8_t *bytes, std::int64_t count)
{
    BitPicture picture = plan.decode(bytes, count);
    const int w = std::min(picture.width(), CellGrid::Size);
    const int h = std::min(picture.height(), CellGrid::Size);
    for (int y = 0; y < h; ++y)
        for (int x = 0; x < w; ++x)
            picture.set(x, y, grid.at(x, y));
    plan.encode(picture, bytes, count);
}

} // namespace

void LayoutBufferToGrid(const TextModel &bufferText, const GraphSize &size, const LayoutDescription &layout,
                        CellGrid &grid)
{
    if (const std::optional<LayoutChoice> old = OldLayoutOf(layout))
        return LayoutBufferToGrid(bufferText, size, *old, grid);
    // Cleared before the validity check, so an invalid plan leaves blank cells rather than the
    // previous grid's.
    grid.clear();
    const LayoutPlan plan = planOf(size, layout);
    if (!plan.isValid())
        return;
    // A pair takes at most four units: only the start of the text that
    // holds the picture's bytes is read.
    const std::int64_t needed = plan.byteCount();
    // For a 1024-byte picture at most 4100 units are read; a shorter text yields fewer bytes, and
    // decode is given only as many as were read.
    const qsizetype units = qsizetype(std::min<std::int64_t>(bufferText.size(), 4 * needed + 4));
    QByteArray bytes;
    bytes.reserve(qsizetype(std::min<std::int64_t>(needed, units / 2 + 1)));
    bufferText.visit(0, units, [&](auto view) {
        PairReader pairs(view);
        std::uint8_t v = 0;
        while (bytes.size() < needed && pairs.next(v))
            bytes.append(char(v));
    });
    pictureIntoGrid(plan.decode(reinterpret_cast<const std::uint8_t *>(bytes.constData()), bytes.size()), grid);
}

CoveredCharacters LayoutCoveredBytes(const GraphSize &size, const LayoutDescription &layout)
{
    if (const std::optional<LayoutChoice> old = OldLayoutOf(layout))
        return LayoutCoveredBytes(size, *old);
    return CoveredBytes(planOf(size, layout).byteCount());
}

QByteArray LayoutGridToBytes(const QByteArray &oldBytes, const GraphSize &size, const LayoutDescription &layout,
                             const CellGrid &grid)
{
    if (const std::optional<LayoutChoice> old = OldLayoutOf(layout))
        return LayoutGridToBytes(oldBytes, size, *old, grid);
    // A copy of oldBytes, so the result keeps its size, and it comes back unchanged when the plan
    // is invalid.
    QByteArray out = oldBytes;
    const LayoutPlan plan = planOf(size, layout);
    if (plan.isValid())
        encodeGrid(plan, grid, reinterpret_cast<std::uint8_t *>(out.data()), out.size());
    return out;
}

void LayoutGridIntoText(Latin1Text &text, qsizetype bytes, const GraphSize &size, const LayoutDescription &layout,
                        const CellGrid &grid)
{
    if (const std::optional<LayoutChoice> old = OldLayoutOf(layout))
        return LayoutGridIntoText(text, bytes, size, *old, grid);
    // Each byte takes two characters of text here, so a text of 9 characters allows at most 4
    // bytes.
    bytes = std::clamp<qsizetype>(bytes, 0, text.size() / 2);
    char *data = text.data();
    // The text's first 2 * bytes characters become bytes in place, at the start of the same
    // buffer, which the encode then rewrites.
    BufferTextToBytes(QLatin1StringView(data, 2 * bytes), data);
    const LayoutPlan plan = planOf(size, layout);
    if (plan.isValid())
        encodeGrid(plan, grid, reinterpret_cast<std::uint8_t *>(data),
                   std::min<std::int64_t>(bytes, plan.byteCount()));
    // The bytes are expanded back to text in the same buffer, and the truncate drops whatever text
    // lay beyond their 2 * bytes characters.
    ExpandBytesToBufferText(data, bytes);
    text.truncate(2 * bytes);
    text.markWithoutLineFeeds();
}

std::optional<CellByte> CellByteAt(const LayoutDescription &layout, long long x, long long y, const GraphSize &size)
{
    if (const std::optional<LayoutChoice> old = OldLayoutOf(layout))
        return CellByteAt(old->layout, x, y, size);
    // Cells outside the picture are rejected before a plan is built, so bitOf sees only
    // coordinates inside the whole width and height.
    if (x < 0 || y < 0 || x >= size.wholeWidth || y >= size.wholeHeight)
        return std::nullopt;
    const LayoutPlan plan = planOf(size, layout);
    if (!plan.isValid())
        return std::nullopt;
    const BitPlace place = plan.bitOf(x, y);
    return CellByte{place.byte, place.bit};
}
