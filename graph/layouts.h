#pragma once
// The byte layouts a monochrome picture is stored in (graph/layouttable.h
// places their bits), and "Inverted" on top of any of them. For a W x H
// picture, bit b (value 2^b) of byte k is:
//   pages      x = k mod W,                     y = 8 (k div W) + b
//   pages-msb  x = k mod W,                     y = 8 (k div W) + 7 - b
//   rows       x = 8 (k mod ceil(W/8)) + 7 - b, y = k div ceil(W/8)
//   rows-lsb   x = 8 (k mod ceil(W/8)) + b,     y = k div ceil(W/8)
//   columns    x = k div ceil(H/8),             y = 8 (k mod ceil(H/8)) + b
// Bits whose pixel lies outside W x H (partial bands and bytes) are never
// shown, and encoding keeps their old values.

#include "graph/cellgrid.h"
#include "graph/graphsize.h"
#include "graph/layouttable.h"

class Latin1Text;
class TextModel;

#include <QByteArray>
#include <QByteArrayView>
#include <QString>
#include <QStringView>
#include <array>
#include <cstdint>
#include <optional>
#include <vector>

struct LayoutChoice {
    Layout layout = Layout::Pages;
    bool inverted = false; // ink is a 0 bit
    bool operator==(const LayoutChoice &) const = default;
};

// "pages", "pages-msb", "rows", "rows-lsb", "columns": the names scripts use.
QString LayoutName(Layout layout);
std::optional<Layout> LayoutNamed(QStringView name);
// "pages" or "pages, inverted", as a comment line states it.
QString LayoutChoiceText(const LayoutChoice &choice);

// Bytes a width x height picture takes; 0 when a side is below 1.
std::int64_t LayoutByteCount(Layout layout, std::int64_t width, std::int64_t height);

// The pixel of bit b of byte k; it may lie outside the picture.
PixelPlace PixelOfBit(Layout layout, std::int64_t width, std::int64_t height, std::int64_t k, int b);

// Ink flags of a picture of any size, for pictures beyond the graph's grid.
class InkPicture {
public:
    InkPicture() = default;
    InkPicture(int width, int height)
        : width_(width > 0 && height > 0 ? width : 0), height_(width > 0 && height > 0 ? height : 0),
          ink_(std::size_t(width_) * std::size_t(height_), 0)
    {
    }
    int width() const { return width_; }
    int height() const { return height_; }
    bool contains(std::int64_t x, std::int64_t y) const { return x >= 0 && y >= 0 && x < width_ && y < height_; }
    bool at(std::int64_t x, std::int64_t y) const { return contains(x, y) && ink_[index(x, y)]; }
    bool set(std::int64_t x, std::int64_t y, bool on)
    {
        if (!contains(x, y))
            return false;
        ink_[index(x, y)] = on;
        return true;
    }
    bool operator==(const InkPicture &) const = default;

private:
    std::size_t index(std::int64_t x, std::int64_t y) const { return std::size_t(y) * std::size_t(width_) + std::size_t(x); }
    int width_ = 0;
    int height_ = 0;
    std::vector<std::uint8_t> ink_;
};

// Sets every pixel of the picture from the bytes; a pixel whose byte lies
// past the end of the bytes is clear.
void BytesToPicture(QByteArrayView bytes, const LayoutChoice &choice, InkPicture &picture);

// The old bytes with the picture's pixels put in; bits outside the picture
// keep their values. As many bytes as given.
QByteArray PictureToBytes(const QByteArray &oldBytes, const LayoutChoice &choice, const InkPicture &picture);

// The graph's grid from the buffer text at the graph's size. `pages` is the
// band decoding of graph/bytelayout at the size's decoding band width
// (inverted on request); the other layouts clear the grid and decode only
// the pixels of the wholeWidth x wholeHeight picture.
void LayoutBufferToGrid(QStringView bufferText, const GraphSize &size, const LayoutChoice &choice, CellGrid &grid);
// The same from a text model, reading only the start of the text that holds
// the picture's bytes.
void LayoutBufferToGrid(const TextModel &bufferText, const GraphSize &size, const LayoutChoice &choice,
                        CellGrid &grid);

// The bytes "<" wants before it encodes without asking: for `pages` its
// whole bands (GraphSize::pagesCovered); for the other layouts every byte
// the picture takes.
CoveredCharacters LayoutCoveredBytes(const GraphSize &size, const LayoutChoice &choice);

// The grid put into the old bytes. `pages` is GridToBytes of graph/bytelayout
// at the size's encoding band width and rows; the other layouts take the
// whole readings.
QByteArray LayoutGridToBytes(const QByteArray &oldBytes, const GraphSize &size, const LayoutChoice &choice,
                             const CellGrid &grid);

// "<" on a text of one byte a character, in its own memory: the text becomes
// the digits of LayoutGridToBytes of the first `bytes` bytes it reads as.
void LayoutGridIntoText(Latin1Text &text, qsizetype bytes, const GraphSize &size, const LayoutChoice &choice,
                        const CellGrid &grid);
