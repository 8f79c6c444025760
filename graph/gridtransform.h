#pragma once
// The everyday transforms of the picture, each on the cells of the drawn
// width x height only; cells outside keep their values.

#include "graph/cellgrid.h"


enum class GridTransform {
    ShiftLeft, // what leaves one side is lost, the other side comes in clear
    ShiftRight,
    ShiftUp,
    ShiftDown,
    FlipHorizontal, // mirror left to right
    FlipVertical, // mirror top to bottom
    Invert,
    Clear,
};

// Applies the transform to columns 0..width-1 and rows 0..height-1 (bounded
// by the grid).
void ApplyTransform(GridTransform transform, CellGrid &grid, long long width, long long height);
