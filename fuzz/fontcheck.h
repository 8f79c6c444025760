#pragma once
// What every font reader's fuzz target checks of a reading: a refusal says
// why and hands back no glyph; a font has its glyphs sorted by code, each
// once, every box within the readers' limit and its padding bits clear.

#include "font/fontio.h"
#include "fuzzcheck.h"

#include <cstdlib>
#include <cstring>

inline void checkFontRead(const FontRead &read)
{
    if (!read.ok()) {
        FUZZ_CHECK(read.font.glyphs.empty());
        return;
    }
    const Font &font = read.font;
    // A line's metrics stay within a few glyphs' sides: no reader wraps a number.
    FUZZ_CHECK(std::abs(font.ascent) <= 2 * MaxGlyphSide && std::abs(font.descent) <= 2 * MaxGlyphSide);
    for (std::size_t i = 0; i < font.glyphs.size(); ++i) {
        const FontGlyph &g = font.glyphs[i];
        FUZZ_CHECK(i == 0 || font.glyphs[i - 1].code < g.code);
        FUZZ_CHECK(g.code <= 0x10FFFF);
        FUZZ_CHECK(g.bitmap.width() <= MaxGlyphSide && g.bitmap.height() <= MaxGlyphSide);
        const int w = g.bitmap.width();
        if (w % 8)
            for (int y = 0; y < g.bitmap.height(); ++y)
                FUZZ_CHECK((g.bitmap.row(y)[g.bitmap.rowBytes() - 1] & (0xFF >> (w % 8))) == 0);
    }
}

// Glyphs compare without their names (not every format keeps them).
inline bool sameGlyphs(const Font &a, const Font &b)
{
    if (a.glyphs.size() != b.glyphs.size())
        return false;
    for (std::size_t i = 0; i < a.glyphs.size(); ++i) {
        FontGlyph x = a.glyphs[i], y = b.glyphs[i];
        x.name.clear();
        y.name.clear();
        if (!(x == y))
            return false;
    }
    return true;
}
