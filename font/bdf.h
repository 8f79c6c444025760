#pragma once
// BDF 2.1, the X desktop's interchange format for bitmap fonts: text, one
// glyph after the other with its encoding, advance (DWIDTH), box (BBX) and
// rows of hex bytes.

#include "font/fontio.h"

// The font of a BDF file. Its properties are kept in order (FONT_ASCENT and
// FONT_DESCENT give the ascent and descent). Glyphs without an encoding
// (ENCODING -1) have no code to be stored under and are passed over;
// `unencoded` counts them.
struct BdfRead : FontRead {
    int unencoded = 0;
};
BdfRead ReadBdf(std::string_view text);

// The font as BDF 2.1. The kept properties are written back in order, with
// FONT_ASCENT and FONT_DESCENT set to the font's own values.
std::string WriteBdf(const Font &font);
