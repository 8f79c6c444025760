#pragma once
// The graph's rules (graph/layouts.h) for any described layout: the grid
// from the buffer, "<" into the buffer, the bytes "<" covers, and the byte
// under a cell. The five old layouts keep their own rules exactly (band
// widths and all); any other description goes through the codec
// (graph/layoutcodec.h) at the graph's whole width and height.

#include "graph/cellbyte.h"
#include "graph/cellgrid.h"
#include "graph/graphsize.h"
#include "graph/layoutdescription.h"

class Latin1Text;
class TextModel;

#include <QByteArray>
#include <cstdint>
#include <optional>

void LayoutBufferToGrid(const TextModel &bufferText, const GraphSize &size, const LayoutDescription &layout,
                        CellGrid &grid);
CoveredCharacters LayoutCoveredBytes(const GraphSize &size, const LayoutDescription &layout);
QByteArray LayoutGridToBytes(const QByteArray &oldBytes, const GraphSize &size, const LayoutDescription &layout,
                             const CellGrid &grid);
void LayoutGridIntoText(Latin1Text &text, qsizetype bytes, const GraphSize &size, const LayoutDescription &layout,
                        const CellGrid &grid);

// The byte and bit of a cell; a described layout names the cells of the
// whole parts of width and height, as its decoding does.
std::optional<CellByte> CellByteAt(const LayoutDescription &layout, long long x, long long y, const GraphSize &size);
