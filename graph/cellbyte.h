#pragma once
// The byte that holds a cell: the byte-to-pixel layout read backwards, and
// the tool tip that names it. The one place that knows this direction of the
// layout, so another layout replaces just this function.

#include "graph/layouts.h"

#include <QString>
#include <cstdint>
#include <optional>

struct CellByte {
    long long byte; // place in the range, 0 for the first byte
    int bit; // 0 for the bit of value 1
};

// In the given layout at width W and height H: no value for a cell outside
// the graph. The band layouts need a whole number of columns (no second band
// starts otherwise); the others take the whole parts of W and H, as their
// decoding does.
std::optional<CellByte> CellByteAt(Layout layout, long long x, long long y, double width, double height);

// "Offset: ...", "Value: ..." and "Bit: ..." on three lines: the offset is
// start plus the byte's place, written in hexadecimal or decimal as the
// offset fields are; the value is the byte as the buffer holds it, when it does.
QString CellByteToolTip(const CellByte &cell, double start, bool hex, std::optional<std::uint8_t> value);
