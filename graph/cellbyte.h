#pragma once
// The byte that holds a cell: the layout table read backwards, and the tool
// tip that names it.

#include "graph/layouts.h"

#include <QString>
#include <cstdint>
#include <optional>

struct CellByte {
    long long byte; // place in the range, 0 for the first byte
    int bit; // 0 for the bit of value 1
};

// In the given layout in a width x height picture: no value for a cell
// outside it, or for a picture with a side below 1.
std::optional<CellByte> CellByteAt(Layout layout, long long x, long long y, std::int64_t width, std::int64_t height);
// At the graph's size: the band layouts need a whole number of columns (no
// second band starts otherwise) and round the height up; the others take
// the whole parts of width and height, as their decoding does.
std::optional<CellByte> CellByteAt(Layout layout, long long x, long long y, const GraphSize &size);

// "Offset: ...", "Value: ..." and "Bit: ..." on three lines: the offset is
// start plus the byte's place, written in hexadecimal or decimal as the
// offset fields are; the value is the byte as the buffer holds it, when it does.
QString CellByteToolTip(const CellByte &cell, double start, bool hex, std::optional<std::uint8_t> value);
