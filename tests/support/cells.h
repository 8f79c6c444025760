#pragma once
// Sets of grid cells, so that a test compares all the set cells at once and a
// failure lists the ones that differ.

#include "graph/cellgrid.h"

#include <set>
#include <utility>

using Cells = std::set<std::pair<int, int>>;

// The set cells among the first width x height of the grid.
inline Cells setCells(const CellGrid &grid, int width = CellGrid::Size, int height = CellGrid::Size)
{
    Cells cells;
    for (int x = 0; x < width; ++x)
        for (int y = 0; y < height; ++y)
            if (grid.at(x, y))
                cells.insert({x, y});
    return cells;
}
