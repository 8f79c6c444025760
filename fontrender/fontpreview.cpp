/*
 * Draws a font into one-bit pictures, either as a grid of equal cells or as one line of text. Both
 * share drawGlyph, which sets a glyph's pixels at an origin on the baseline, offset by the glyph's
 * left and top. Each function first measures the space the glyphs need, then allocates the picture
 * and draws into it.
 */
#include "fontrender/fontpreview.h"

#include <algorithm>
#include <climits>

namespace {

void drawGlyph(BitPicture &picture, const FontGlyph &glyph, int originX, int baselineY)
{
    const BitPicture &bits = glyph.bitmap;
    for (int y = 0; y < bits.height(); ++y)
        for (int x = 0; x < bits.width(); ++x)
            if (bits.at(x, y))
                picture.set(originX + glyph.left + x, baselineY + glyph.top + y, true);
}

} // namespace

BitPicture FontGlyphGrid(const Font &font, int columns)
{
    if (font.glyphs.empty() || columns < 1)
        return {};
    const FontBox box = FontBoundingBox(font);
    // The cell covers the ink, the line's ascent and descent, and every advance.
    int left = std::min(box.left, 0), top = std::min(box.top, -font.ascent);
    int right = box.left + box.width, bottom = std::max(box.top + box.height, font.descent);
    for (const FontGlyph &glyph : font.glyphs)
        right = std::max(right, glyph.advance);
    const int cellWidth = std::max(1, right - left), cellHeight = std::max(1, bottom - top);
    const int count = int(font.glyphs.size());
    const int across = std::min(columns, count), rows = (count + columns - 1) / columns;
    // Cells are separated by one paper pixel and have none after the last. Example: 10 glyphs in 4
    // columns with cells 6 wide gives 4 across and 3 rows, a picture 4 * 7 - 1 = 27 wide.
    BitPicture picture(across * (cellWidth + 1) - 1, rows * (cellHeight + 1) - 1);
    for (int i = 0; i < count; ++i) {
        const int cellX = (i % columns) * (cellWidth + 1), cellY = (i / columns) * (cellHeight + 1);
        drawGlyph(picture, font.glyphs[std::size_t(i)], cellX - left, cellY - top);
    }
    return picture;
}

BitPicture FontTextLine(const Font &font, const std::u32string &text)
{
    // The first pass measures; the line starts as high as the ascent and as deep as the descent
    // even without ink.
    int cursor = 0, left = 0, right = 0, top = -font.ascent, bottom = font.descent;
    for (char32_t c : text) {
        const FontGlyph *glyph = font.find(c);
        if (!glyph)
            continue;
        if (!glyph->bitmap.isNull()) {
            left = std::min(left, cursor + glyph->left);
            right = std::max(right, cursor + glyph->left + glyph->bitmap.width());
            top = std::min(top, glyph->top);
            bottom = std::max(bottom, glyph->top + glyph->bitmap.height());
        }
        cursor += glyph->advance;
        // The advance widens the picture even for glyphs without pixels, such as a space.
        right = std::max(right, cursor);
    }
    // Empty text, or text with only characters the font lacks, leaves right at 0 and gives an
    // empty picture.
    if (right <= left || bottom <= top)
        return {};
    BitPicture picture(right - left, bottom - top);
    cursor = 0;
    for (char32_t c : text)
        if (const FontGlyph *glyph = font.find(c)) {
            // Subtracting left moves ink that lies left of the first cursor into the picture.
            drawGlyph(picture, *glyph, cursor - left, -top);
            cursor += glyph->advance;
        }
    return picture;
}
