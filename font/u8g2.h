#pragma once
// u8g2 fonts: a 23-byte header, then glyphs run-length coded into a bit
// stream read least significant bit first. Codes up to 255 take one byte,
// the Unicode part (codes from 0x100) two, behind a jump table; every glyph
// record starts with its code and its size, which is also the jump to the
// next one.

#include "font/fontio.h"

// The font whose header starts `bytes` (a dump from the font's offset on, or
// a C string's bytes). `size` is set to the bytes it takes, without the
// final NUL a C string adds.
FontRead ReadU8g2(std::string_view bytes);

// The bit widths chosen for an encoding.
struct U8g2Widths {
    int zeros = 0, ones = 0;                      // run lengths of paper and ink
    int width = 0, height = 0, x = 0, y = 0, advance = 0;
};

// The font encoded with the field widths that give the fewest bytes: the
// box of every glyph kept, the header's box (bytes 9-12) the one that covers
// every glyph's ink. Without the C string's final NUL. Refused when a glyph
// does not fit the format (sides up to 255, offsets and advance -128..127,
// codes up to U+FFFF, a glyph record up to 255 bytes).
struct U8g2Bytes : FontBytes {
    U8g2Widths widths;
};
U8g2Bytes WriteU8g2(const Font &font);

// The changes that put `font` in place of the u8g2 font at `offset`; refused
// when it needs more bytes than the old one takes, naming both sizes.
FontPatches WriteU8g2Dump(std::string_view dump, std::int64_t offset, const Font &font);

// C source: a u8g2 font from the string array named `wanted` (or the only
// one), and one written as "const uint8_t NAME[N] = "...";" (N counting the
// final NUL, as the library declares its fonts).
FontRead ReadU8g2Source(std::string_view text, const std::string &wanted);
FontBytes WriteU8g2Source(const Font &font, const std::string &name, FontCStyle style);
// The string array of a C source holding a font, as bytes (shared with u8x8).
struct CStringArray {
    std::string name;
    std::string bytes; // without the final NUL
    std::string failure;
};
CStringArray ReadCStringArray(std::string_view text, const std::string &wanted);
std::string WriteCStringArray(std::string_view bytes, const std::string &name, FontCStyle style,
                              const std::string &comment);
