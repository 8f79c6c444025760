#pragma once
// A glyph table: glyphs of one size stored one after the other in a dump,
// each a picture of its own in the picture's layout (fonts, sprite and icon
// sets).

#include <cstdint>
#include <optional>

struct GlyphTable {
    int width = 8;              // pixels of one glyph
    int height = 8;
    std::int64_t count = 0;     // glyphs in the table
    int perRow = 16;            // glyph cells a row when the table is drawn
    std::int64_t stride = 0;    // bytes from one glyph's start to the next; 0: the glyph's own bytes
    std::optional<int> firstChar; // the character of glyph 0, when the table is a font
    bool operator==(const GlyphTable &) const = default;
};
