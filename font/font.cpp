/*
 * Keeps a font's glyph vector sorted by code, with each code once. Find, insert and remove all
 * locate a code with the same binary search, and that order is the rule they share. Two free
 * functions work on glyph boxes: one joins the boxes of every glyph that has a bitmap, and the
 * other shrinks a glyph to its ink while moving its offsets so the ink stays in place.
 */
#include "font/font.h"

#include <algorithm>
#include <climits>

namespace {
// One template serves both find overloads: auto lets the search hand back either a const or a
// mutable iterator.
auto lowerBound(auto &glyphs, char32_t code)
{
    return std::lower_bound(glyphs.begin(), glyphs.end(), code,
                            [](const FontGlyph &glyph, char32_t c) { return glyph.code < c; });
}
} // namespace

const FontGlyph *Font::find(char32_t code) const
{
    const auto it = lowerBound(glyphs, code);
    return it != glyphs.end() && it->code == code ? &*it : nullptr;
}

FontGlyph *Font::find(char32_t code)
{
    const auto it = lowerBound(glyphs, code);
    return it != glyphs.end() && it->code == code ? &*it : nullptr;
}

void Font::insert(FontGlyph glyph)
{
    const auto it = lowerBound(glyphs, glyph.code);
    // An equal code is replaced in place. Otherwise the glyph goes before the first larger code,
    // so adding 66 to codes 65 and 67 puts it between them.
    if (it != glyphs.end() && it->code == glyph.code)
        *it = std::move(glyph);
    else
        glyphs.insert(it, std::move(glyph));
}

bool Font::remove(char32_t code)
{
    const auto it = lowerBound(glyphs, code);
    if (it == glyphs.end() || it->code != code)
        return false;
    glyphs.erase(it);
    return true;
}

FontBox FontBoundingBox(const Font &font)
{
    int left = INT_MAX, top = INT_MAX, right = INT_MIN, bottom = INT_MIN;
    for (const FontGlyph &glyph : font.glyphs) {
        if (glyph.bitmap.isNull())
            continue;
        left = std::min(left, glyph.left);
        top = std::min(top, glyph.top);
        right = std::max(right, glyph.left + glyph.bitmap.width());
        bottom = std::max(bottom, glyph.top + glyph.bitmap.height());
    }
    // Left still at INT_MAX means no glyph had a bitmap, so the box stays all zero.
    if (left == INT_MAX)
        return {};
    return {left, top, right - left, bottom - top};
}

FontGlyph CropToInk(FontGlyph glyph)
{
    const BitPicture &in = glyph.bitmap;
    int x0 = INT_MAX, y0 = INT_MAX, x1 = -1, y1 = -1;
    for (int y = 0; y < in.height(); ++y)
        for (int x = 0; x < in.width(); ++x)
            if (in.at(x, y)) {
                x0 = std::min(x0, x);
                x1 = std::max(x1, x);
                y0 = std::min(y0, y);
                y1 = std::max(y1, y);
            }
    if (x1 < 0) {
        glyph.bitmap = BitPicture();
        glyph.left = glyph.top = 0;
        return glyph;
    }
    BitPicture out(x1 - x0 + 1, y1 - y0 + 1);
    for (int y = y0; y <= y1; ++y)
        for (int x = x0; x <= x1; ++x)
            if (in.at(x, y))
                out.set(x - x0, y - y0, true);
    glyph.bitmap = std::move(out);
    // Ink first found at column 2, row 1 of a box at (0, -7) moves the box to (2, -6).
    glyph.left += x0;
    glyph.top += y0;
    return glyph;
}
