#pragma once
// The arithmetic of the graph's size: screen pixels of the picture box,
// cells drawn for a size, and the cell under a pointer position.

#include <optional>

// The most cells a graph is ever drawn with across or down. No graph is wider
// or taller than the grid; this only keeps a stray size from looping for long.
inline constexpr long long MaxDrawnCells = 1024;

// Pixels for factor x (units x twips per pixel) twips, or no value when that
// is no size a widget can take (negative, not a number, too large).
std::optional<int> CanvasPixels(double factor, double twips, double twipsPerPixel);

// Cells of a user scale of the given units: a partial last cell counts,
// bounded like VisibleCells.
long long ScaleCells(double units);

// Cells drawn for a width or height: 0, 1, ... while not above size - 1,
// bounded to what a picture can show.
long long VisibleCells(double size);

// The greatest whole number not above the value: -0.5 gives -1.
long long WholePart(double value);
