#pragma once
// The program's icon as one picture: 16 x 16 cells of pixel art, drawn at
// any multiple of 16 pixels and written as a scalable SVG of the same cells.
// QtGui only, so that the build can make the installed icons from it.

#include <QByteArray>
#include <QImage>

inline constexpr int IconCells = 16;

// The icon at size x size pixels; size is a multiple of IconCells.
QImage IconImage(int size);

// The same picture as an SVG document, one cell per user unit.
QByteArray IconSvg();
