/*
 * Works out, from the band size and the view size, how many whole bands fit down a column and how
 * many columns sit side by side. It then maps band numbers to slots, and pixels across to columns.
 * Every length kept is in map pixels: screen pixels are divided by the scale.
 */
#include "map/mapflow.h"

#include <algorithm>

MapFlow::MapFlow(int choice, int bandWidth, int bandRows, int scale, int viewWidth, int viewHeight)
{
    scale = std::max(scale, 1);
    bandWidth_ = std::max(bandWidth, 1);
    const int bandPixels = std::max(bandRows, 1) * scale;
    // Rounded up. For example, at scale 3 the gap is (8 + 2) / 3 = 3 map pixels, which is 9 screen
    // pixels.
    gap_ = (GapPixels + scale - 1) / scale;
    perColumn_ = std::max(1, viewHeight / bandPixels);
    // Also counts a band that is only partly shown. A view 100 high with bands 30 high gives 3 per
    // column and 4 cut.
    rowsCut_ = std::max(perColumn_, (viewHeight + bandPixels - 1) / bandPixels);
    if (choice > 0) {
        columns_ = std::min(choice, MaxColumns);
    } else {
        // Columns that fit wholly; the gap only between them.
        const int across = std::max(0, viewWidth) / scale;
        // n columns need n * band + (n − 1) * gap. Adding one gap to both sides gives (across +
        // gap) / (band + gap).
        columns_ = std::max(1, (across + gap_) / (bandWidth_ + gap_));
    }
}

std::optional<MapSlot> MapFlow::slotOf(std::int64_t rel) const
{
    if (rel < 0)
        return std::nullopt;
    if (rel < visibleBands())
        return MapSlot{int(rel / perColumn_), int(rel % perColumn_)};
    // Past the visible bands, only the last column's cut band remains.
    const std::int64_t row = rel - std::int64_t(columns_ - 1) * perColumn_;
    if (row < rowsCut_)
        return MapSlot{columns_ - 1, int(row)};
    return std::nullopt;
}

std::optional<int> MapFlow::columnAt(int x) const
{
    if (x < 0)
        return std::nullopt;
    const int column = x / stride();
    if (column >= columns_ || x - column * stride() >= bandWidth_)
        return std::nullopt;
    return column;
}
