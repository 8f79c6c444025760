/*
 * Rewrites only the top-left width x height cells of the grid with one transform, taking every new
 * value from a snapshot of the grid, so a cell never reads a value already rewritten and cells
 * outside the area are left unchanged.
 */
#include "graph/gridtransform.h"

#include <algorithm>

void ApplyTransform(GridTransform transform, CellGrid &grid, long long width, long long height)
{
    // Each side is clamped to 0..CellGrid::Size, and a zero side leaves the grid untouched.
    const int w = int(std::clamp<long long>(width, 0, CellGrid::Size));
    const int h = int(std::clamp<long long>(height, 0, CellGrid::Size));
    if (w == 0 || h == 0)
        return;
    // The snapshot matters: if a right shift read the live grid, column 0 would be cleared first
    // and then copied into every later column.
    const CellGrid before = grid;
    // Where the cell (x, y) takes its new value from; outside the area reads clear.
    auto take = [&](int x, int y, int fromX, int fromY) {
        const bool inside = fromX >= 0 && fromY >= 0 && fromX < w && fromY < h;
        grid.set(x, y, inside && before.at(fromX, fromY));
    };
    for (int y = 0; y < h; ++y) {
        for (int x = 0; x < w; ++x) {
            switch (transform) {
            case GridTransform::ShiftLeft:
                take(x, y, x + 1, y);
                break;
            case GridTransform::ShiftRight:
                take(x, y, x - 1, y);
                break;
            case GridTransform::ShiftUp:
                take(x, y, x, y + 1);
                break;
            case GridTransform::ShiftDown:
                take(x, y, x, y - 1);
                break;
            case GridTransform::FlipHorizontal:
                take(x, y, w - 1 - x, y);
                break;
            case GridTransform::FlipVertical:
                take(x, y, x, h - 1 - y);
                break;
            case GridTransform::Invert:
                grid.set(x, y, !before.at(x, y));
                break;
            case GridTransform::Clear:
                grid.set(x, y, false);
                break;
            }
        }
    }
}
