/*
 * Turns graph sizes into widget pixels and cell counts. Each function bounds its result, so NaN,
 * negative or huge inputs still give a usable number.
 */
#include "graph/geometry.h"

#include <algorithm>
#include <cmath>

namespace {
// Qt's largest widget size.
constexpr double MaxWidgetPixels = 16777215;
} // namespace

std::optional<int> CanvasPixels(double factor, double twips, double twipsPerPixel)
{
    const double pixels = std::round(factor * twips / twipsPerPixel);
    if (!std::isfinite(pixels) || pixels < 0 || pixels > MaxWidgetPixels)
        return std::nullopt;
    return static_cast<int>(pixels);
}

long long VisibleCells(double size)
{
    if (!(size >= 1))
        return 0;
    // Size 3.5 gives floor(2.5) + 1 = 3 cells (0, 1, 2), and size 5000 stops at MaxDrawnCells.
    return static_cast<long long>(std::floor(std::min(size - 1, double(MaxDrawnCells - 1)))) + 1;
}

long long ScaleCells(double units)
{
    if (!(units > 0))
        return 0;
    // Units 2.1 round up to 3 cells, so the partial last cell counts.
    return static_cast<long long>(std::ceil(std::min(units, double(MaxDrawnCells))));
}

long long WholePart(double value)
{
    constexpr double Bound = 9.0e18;
    if (std::isnan(value))
        return 0;
    // The clamp keeps the cast inside the range of long long.
    return static_cast<long long>(std::floor(std::clamp(value, -Bound, Bound)));
}
