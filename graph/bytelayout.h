#pragma once
// The graph's pages layout (graph/layouttable.h): byte k is column k mod W
// of the band of rows 8*floor(k/W) .. +7; bit i (value 2^i) is the pixel i
// rows below the band top. Band widths and rows come from GraphSize.

#include "graph/cellgrid.h"

class Latin1Text;
class TextModel;

#include <QByteArray>
#include <QLatin1StringView>
#include <QStringView>
#include <cstdint>
#include <optional>

// Rebuilds the whole grid from a buffer text. A new band starts after
// `bandWidth` bytes (GraphSize::decodeBandWidth); with none, bytes run along
// the first band. Reading stops as soon as no later byte can land in the
// grid: the cost is bounded by the grid, not the text.
// Inverted, a 0 bit is a set cell.
void DecodeBufferText(QStringView bufferText, std::optional<std::int64_t> bandWidth, CellGrid &grid,
                      bool inverted = false);
// The same from a text model: only the start of the text that can reach the
// grid is read, so the cost does not grow with the text.
void DecodeBufferText(const TextModel &bufferText, std::optional<std::int64_t> bandWidth, CellGrid &grid,
                      bool inverted = false);

// Puts the grid's cells into the given bytes, a new band after `bandWidth`
// bytes (GraphSize::encodeBandWidth; none: bytes run along the first band),
// rows above `rows` only (GraphSize::encodeRows). Bits of other rows are
// kept; bytes whose band starts at or below `rows` are unchanged. Returns as
// many bytes as given. Inverted, a set cell is a 0 bit.
QByteArray GridToBytes(QByteArray oldBytes, std::optional<std::int64_t> bandWidth, std::int64_t rows,
                       const CellGrid &grid, bool inverted = false);
void GridToBytes(char *bytes, qsizetype count, std::optional<std::int64_t> bandWidth, std::int64_t rows,
                 const CellGrid &grid, bool inverted = false);

// "<" on a text stored one byte a character, in its own memory: the text
// becomes BytesToBufferText(GridToBytes(the first `bytes` bytes it reads as,
// bandWidth, rows, grid)), with no other copy of the range.
void EncodeGridIntoText(Latin1Text &text, qsizetype bytes, std::optional<std::int64_t> bandWidth, std::int64_t rows,
                        const CellGrid &grid, bool inverted = false);
