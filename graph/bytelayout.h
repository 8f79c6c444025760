#pragma once
// Byte-to-pixel layout: byte k is column k mod W of the band of rows
// 8*floor(k/W) .. +7; bit i (value 2^i) is the pixel i rows below the band top.

#include "graph/cellgrid.h"

class Latin1Text;
class TextModel;

#include <QByteArray>
#include <QLatin1StringView>
#include <QStringView>

// Rebuilds the whole grid from a buffer text. The band changes only when the
// width text is exactly the decimal digits of the column count reached, so
// "032" or " 32" never starts a second band. Reading stops as soon as no later
// byte can land in the grid: the cost is bounded by the grid, not the text.
// Inverted, a 0 bit is a set cell.
void DecodeBufferText(QStringView bufferText, QStringView widthText, CellGrid &grid, bool inverted = false);
// The same from a text model: only the start of the text that can reach the
// grid is read, so the cost does not grow with the text.
void DecodeBufferText(const TextModel &bufferText, QStringView widthText, CellGrid &grid, bool inverted = false);

// Puts the grid's cells into the given bytes at width W and height H (as read
// leniently from the size fields). Bits of rows at or below H are kept; bytes
// whose band starts at or below H are unchanged. Returns as many bytes as given.
// Inverted, a set cell is a 0 bit.
QByteArray GridToBytes(QByteArray oldBytes, double W, double H, const CellGrid &grid, bool inverted = false);
void GridToBytes(char *bytes, qsizetype count, double W, double H, const CellGrid &grid, bool inverted = false);

// "<" on a text stored one byte a character, in its own memory: the text
// becomes BytesToBufferText(GridToBytes(the first `bytes` bytes it reads as,
// W, H, grid)), with no other copy of the range.
void EncodeGridIntoText(Latin1Text &text, qsizetype bytes, double W, double H, const CellGrid &grid,
                        bool inverted = false);
