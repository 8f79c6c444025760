#pragma once
// The five byte layouts, each described once: where bit b of byte k lies in
// a W x H picture and which bit holds a pixel. The graph's decoding and
// encoding, the byte under a cell and the dump map all place bits by these
// functions, so they cannot disagree.
//
// Every layout is the same walk with other steps: the bytes run along lines
// of n bytes (byte i of line L starts at L * line step + i * byte step), and
// the eight bits of a byte run from its bit-0 pixel one pixel a step across
// or down:
//   layout     n           byte step  line step  bit 0 at  bit step
//   pages      W           (1, 0)     (0, 8)     (0, 0)    (0, +1)
//   pages-msb  W           (1, 0)     (0, 8)     (0, 7)    (0, -1)
//   rows       ceil(W/8)   (8, 0)     (0, 1)     (7, 0)    (-1, 0)
//   rows-lsb   ceil(W/8)   (8, 0)     (0, 1)     (0, 0)    (+1, 0)
//   columns    ceil(H/8)   (0, 8)     (1, 0)     (0, 0)    (0, +1)

#include <array>
#include <cstdint>

enum class Layout { Pages, PagesMsb, Rows, RowsLsb, Columns };

inline constexpr std::array<Layout, 5> AllLayouts{Layout::Pages, Layout::PagesMsb, Layout::Rows, Layout::RowsLsb,
                                                  Layout::Columns};

struct PixelPlace {
    std::int64_t x = 0;
    std::int64_t y = 0;
    bool operator==(const PixelPlace &) const = default;
};

// Bit `bit` (0 for the bit of value 1) of the byte `byte` places after the first.
struct BitPlace {
    std::int64_t byte = 0;
    int bit = 0;
    bool operator==(const BitPlace &) const = default;
};

struct LayoutSteps {
    enum class Line { Width, WidthBytes, HeightBytes }; // what n, the bytes of a line, is
    Line line;
    int byteX, byteY; // from one byte of a line to the next
    int lineX, lineY; // from one line to the next
    int bit0X, bit0Y; // bit 0 from the byte's top left pixel
    int bitX, bitY;   // from one bit to the next
};

inline constexpr std::array<LayoutSteps, 5> LayoutTable{{
    {LayoutSteps::Line::Width, 1, 0, 0, 8, 0, 0, 0, 1},       // pages
    {LayoutSteps::Line::Width, 1, 0, 0, 8, 0, 7, 0, -1},      // pages-msb
    {LayoutSteps::Line::WidthBytes, 8, 0, 0, 1, 7, 0, -1, 0}, // rows
    {LayoutSteps::Line::WidthBytes, 8, 0, 0, 1, 0, 0, 1, 0},  // rows-lsb
    {LayoutSteps::Line::HeightBytes, 0, 8, 1, 0, 0, 0, 0, 1}, // columns
}};

constexpr const LayoutSteps &StepsOf(Layout layout)
{
    return LayoutTable[std::size_t(layout)];
}

constexpr std::int64_t CeilEighth(std::int64_t n)
{
    return n / 8 + (n % 8 != 0);
}

// n, the bytes of one line, of a W x H picture.
constexpr std::int64_t LayoutLineBytes(Layout layout, std::int64_t width, std::int64_t height)
{
    switch (StepsOf(layout).line) {
    case LayoutSteps::Line::Width:
        return width;
    case LayoutSteps::Line::WidthBytes:
        return CeilEighth(width);
    case LayoutSteps::Line::HeightBytes:
        return CeilEighth(height);
    }
    return width;
}

// Whether a byte's eight pixels run down (else across).
constexpr bool LayoutBitsRunDown(Layout layout)
{
    return StepsOf(layout).bitX == 0;
}

// The bit shown at place `offset` (0..7) of a byte's run of pixels, the top
// or left one first; its own inverse.
constexpr int LayoutBitAt(Layout layout, int offset)
{
    const LayoutSteps &s = StepsOf(layout);
    const int first = LayoutBitsRunDown(layout) ? s.bit0Y : s.bit0X;
    const int step = s.bitX + s.bitY;
    return (offset - first) * step;
}

// Whether the layout stores bands of whole columns of W bytes (pages,
// pages-msb), the layouts whose lines are as long as the picture is wide.
constexpr bool LayoutHasBands(Layout layout)
{
    return StepsOf(layout).line == LayoutSteps::Line::Width;
}

// The top left pixel of the run of byte `index` of line `line`.
constexpr PixelPlace LayoutByteCorner(Layout layout, std::int64_t line, std::int64_t index)
{
    const LayoutSteps &s = StepsOf(layout);
    return {line * s.lineX + index * s.byteX, line * s.lineY + index * s.byteY};
}

// The pixel of bit 0 of byte `index` of line `line`.
constexpr PixelPlace LayoutByteOrigin(Layout layout, std::int64_t line, std::int64_t index)
{
    const LayoutSteps &s = StepsOf(layout);
    const PixelPlace corner = LayoutByteCorner(layout, line, index);
    return {corner.x + s.bit0X, corner.y + s.bit0Y};
}

// The pixel of bit b of byte `index` of line `line`.
constexpr PixelPlace LayoutPixelInLine(Layout layout, std::int64_t line, std::int64_t index, int b)
{
    const LayoutSteps &s = StepsOf(layout);
    const PixelPlace origin = LayoutByteOrigin(layout, line, index);
    return {origin.x + b * s.bitX, origin.y + b * s.bitY};
}

// The pixel of bit b of byte k in lines of n bytes; it may lie outside the picture.
constexpr PixelPlace LayoutPixelOfBit(Layout layout, std::int64_t lineBytes, std::int64_t k, int b)
{
    return LayoutPixelInLine(layout, k / lineBytes, k % lineBytes, b);
}

// The bit that holds pixel (x, y), x and y not negative, in lines of n bytes.
constexpr BitPlace LayoutBitOfPixel(Layout layout, std::int64_t lineBytes, std::int64_t x, std::int64_t y)
{
    const LayoutSteps &s = StepsOf(layout);
    const bool down = LayoutBitsRunDown(layout);
    const std::int64_t line = s.lineX ? x / s.lineX : y / s.lineY;
    const std::int64_t index = s.byteX ? x / s.byteX : y / s.byteY;
    return {line * lineBytes + index, LayoutBitAt(layout, int((down ? y : x) % 8))};
}
