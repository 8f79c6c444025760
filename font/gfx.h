#pragma once
// Adafruit GFX fonts: one array of glyph bits (most significant bit first,
// rows unpadded, each glyph padded to a byte), glyph records
// {bitmapOffset, width, height, xAdvance, xOffset, yOffset} for the codes
// first..last, and yAdvance, the line height. Offsets run from the cursor on
// the baseline to the glyph's top left, y down, as in the font model.

#include "font/fontio.h"

// A font from a C source file holding a GFXfont: the one named `wanted`, or
// with an empty `wanted` the only one (several: refused, naming them).
FontRead ReadGfxSource(std::string_view text, const std::string &wanted);

// The font as C source: NAMEBitmaps, NAMEGlyphs and the GFXfont NAME, for a
// file that includes the library's struct definitions first. Refused when a
// glyph does not fit a record (sides and advance 0..255, offsets -128..127,
// codes up to U+FFFF, bits beyond 64 KiB) or the font has no glyph.
FontBytes WriteGfxSource(const Font &font, const std::string &name, FontCStyle style);

// Where a GFX font sits in a dump.
struct GfxPlace {
    // The GFXfont structure at `at`: bitmap pointer, glyph pointer, first,
    // last, yAdvance, little-endian, padded to the pointer size (pointer 4:
    // 16 bytes; 2: 10 bytes). Pointers are addresses of a dump loaded at `base`.
    bool structure = true;
    std::int64_t at = 0;
    std::uint64_t base = 0;
    int pointer = 4;
    // Else the glyph records (8 bytes each, the last a pad byte) and the
    // bits at these offsets, for the codes first..last.
    std::int64_t glyphs = 0;
    std::int64_t bitmaps = 0;
    int first = 0;
    int last = 0;
    int yAdvance = 0; // the line height, when known
};
FontRead ReadGfxDump(std::string_view dump, const GfxPlace &place);
// The changes that put `font` where the old font of `place` is: the records
// (pad bytes kept), the bits, and in the structure first, last and yAdvance.
// Refused, nothing to change, when the new font needs more records or more
// bitmap bytes than the old one has, naming both sizes.
FontPatches WriteGfxDump(std::string_view dump, const GfxPlace &place, const Font &font);
