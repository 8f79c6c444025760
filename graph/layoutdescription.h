#pragma once
// A layout description: one short line saying how a display's memory holds
// a monochrome picture, read wherever a layout is named. Parts are
// comma-separated and case-insensitive:
//   pages | columns | rows        the base: vertical bytes in bands of rows,
//                                 vertical bytes down each column, or
//                                 horizontal bytes along each row
//   lsb | msb                     the bit of a byte (or word) holding the
//                                 first pixel, top or left (default: lsb for
//                                 pages and columns, msb for rows)
//   word=2le|2be|4le|4be          bytes taken in words, bits counted across
//   bits=N                        pixels a byte holds, in its low N bits (1-8)
//   pad=0|1|2|4                   a row (band, column) padded to that many
//                                 bytes; 0: the rows run on as one bit stream
//   pre=N, post=N                 bytes before and after each row (band, column)
//   ram=W, col=K                  memory W pixels wide, the picture at column K
//   fold=2                        the lower half lies right of the upper half
//   flipx, flipy, rot=90|180|270  the picture shown is memory's, mirrored,
//                                 then turned clockwise
//   invert                        ink is a 0 bit
// The five old names (pages, pages-msb, rows, rows-lsb, columns) and the
// named presets (st7920, hd44780, ...) may stand first, further parts
// changing them: "st7920,invert".

#include "graph/layouts.h"

#include <QString>
#include <QStringView>
#include <optional>
#include <vector>

enum class LayoutBase { Pages, Columns, Rows };

struct LayoutDescription {
    LayoutBase base = LayoutBase::Pages;
    bool msb = false;      // the first pixel in the top bit
    int wordBytes = 1;     // 1, 2 or 4
    bool bigEndian = false; // of a word: its most significant byte first
    int bits = 8;          // pixels a byte holds, its low bits
    int pad = 1;           // bytes a row's pixels are padded to; 0: none
    int pre = 0;           // bytes before each row
    int post = 0;          // bytes after each row
    int ram = 0;           // pixels of a memory row; 0: as the picture needs
    int col = 0;           // the memory column of the picture's first
    int fold = 1;          // 1 or 2
    bool flipX = false;
    bool flipY = false;
    int rot = 0;           // 0, 90, 180, 270 (clockwise)
    bool invert = false;
    bool operator==(const LayoutDescription &) const = default;
};

// The largest number pre, post, ram and col take: far beyond any display's
// memory, and small enough that no size computed from them overflows.
inline constexpr int MaxLayoutNumber = 65535;

struct LayoutParse {
    std::optional<LayoutDescription> description;
    QString error; // names the part that is wrong; empty when read
};

// Reads a description; its error names the part that cannot be read.
LayoutParse ParseLayoutDescription(QStringView text);

// The canonical text: a preset's or old layout's name where one matches
// (",invert" added when inverted), else the base with every part that
// differs from its default, in the grammar's order.
QString LayoutDescriptionText(const LayoutDescription &description);

// The layout as the first comment of C output names it: the five old
// layouts as they always were ("pages, inverted"), any other by its text.
QString LayoutCommentText(const LayoutDescription &description);

struct LayoutPreset {
    const char *name;
    const char *description; // in the grammar, without a preset name
    const char *what;        // what it is for, in a few words
};
// The five old layouts first, then the display presets.
const std::vector<LayoutPreset> &LayoutPresets();

// The description of one of the five layouts.
LayoutDescription DescriptionOf(Layout layout, bool inverted = false);
LayoutDescription DescriptionOf(const LayoutChoice &choice);
// The old layout a description is, when it is one of the five.
std::optional<LayoutChoice> OldLayoutOf(const LayoutDescription &description);
