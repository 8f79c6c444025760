/*
 * Turns a font's glyphs into what the editor shows, and back again. GlyphEditBox gives the box a
 * glyph is edited in. GlyphIntoGrid copies the glyph's bitmap into a CellGrid at that box, and
 * GlyphFromGrid reads the box's width x height cells back, so both calls take the same box.
 * GlyphGridCell works out one cell from the whole font's ink, ascent, descent and advances.
 * GlyphInCell places a glyph in that cell by the cell's left and ascent, and BitPictureImage
 * scales such a picture into a one-bit QImage.
 */
#include "fontedit/glyphediting.h"

#include <QChar>
#include <algorithm>

QString GlyphCellName(char32_t code)
{
    // The number has at least two digits. toUpper also upper-cases the prefix, so the next line
    // puts the small x back: 0xe9 gives "0XE9", then "0xE9".
    QString name = QStringLiteral("0x%1").arg(quint32(code), 2, 16, QLatin1Char('0')).toUpper();
    name.replace(1, 1, u'x');
    const char32_t ucs4 = code;
    if (code == 0x20)
        return name + QStringLiteral(" space");
    if (code == 0xA0)
        return name + QStringLiteral(" no-break space");
    // Codes past Unicode, surrogate halves, unprintable codes and other blank codes get only the
    // number, as "0x0A".
    if (code > 0x10FFFF || QChar::isSurrogate(code) || !QChar::isPrint(code) || QChar::isSpace(code))
        return name;
    return name + u' ' + QString::fromUcs4(&ucs4, 1);
}

GlyphBox GlyphEditBox(const Font &font, const FontGlyph &glyph)
{
    if (!glyph.bitmap.isNull())
        return {glyph.left, glyph.top, glyph.bitmap.width(), glyph.bitmap.height()};
    const FontBox ink = FontBoundingBox(font);
    // A glyph without pixels stands on the baseline. It reaches up to the larger of the ascent and
    // the highest ink (at least one row), and down to the larger of the descent and the lowest
    // ink; an ink width of zero means the font has no ink. Example: ascent 7, descent 2, ink from
    // -8 down 10 rows gives above 8, below 2, so the box is {0, -8, advance, 10}.
    const int above = std::max({font.ascent, ink.width ? -ink.top : 0, 1});
    const int below = std::max({font.descent, ink.width ? ink.top + ink.height : 0, 0});
    return {0, -above, std::max(glyph.advance, 1), above + below};
}

std::optional<QString> GlyphBoxProblem(const GlyphBox &box, int widthLimit, int heightLimit)
{
    if (box.width <= widthLimit && box.height <= heightLimit)
        return std::nullopt;
    return QStringLiteral("its box is %1 x %2 pixels; the graph shows at most %3 x %4")
        .arg(box.width)
        .arg(box.height)
        .arg(widthLimit)
        .arg(heightLimit);
}

void GlyphIntoGrid(const FontGlyph &glyph, const GlyphBox &box, CellGrid &grid)
{
    grid.clear();
    const BitPicture &bits = glyph.bitmap;
    // The box and the bitmap share their top left; a bitmap is never larger.
    for (int y = 0; y < std::min(bits.height(), box.height); ++y)
        for (int x = 0; x < std::min(bits.width(), box.width); ++x)
            if (bits.at(x, y))
                grid.set(x, y, true);
}

FontGlyph GlyphFromGrid(const FontGlyph &glyph, const GlyphBox &box, const CellGrid &grid)
{
    FontGlyph out = glyph;
    BitPicture bits(box.width, box.height);
    bool ink = false;
    for (int y = 0; y < box.height; ++y)
        for (int x = 0; x < box.width; ++x)
            if (grid.at(x, y)) {
                bits.set(x, y, true);
                ink = true;
            }
    // A glyph that had no bitmap and gets no ink is returned unchanged. One that had a bitmap and
    // loses all its ink keeps an all-paper bitmap of the box's size.
    if (!ink && glyph.bitmap.isNull())
        return out;
    out.bitmap = std::move(bits);
    out.left = box.left;
    out.top = box.top;
    return out;
}

std::optional<int> BaselineRow(const GlyphBox &box)
{
    // Example: top -8 and height 10 give row 8; a row equal to the height is the edge under the
    // last row.
    const int row = -box.top;
    if (row < 0 || row > box.height)
        return std::nullopt;
    return row;
}

TypedCode ParseGlyphCode(const QString &text)
{
    const QString t = text.trimmed();
    const QList<uint> chars = t.toUcs4();
    // A single character stands for itself even when it is a digit: "7" gives 0x37, not 7.
    if (chars.size() == 1)
        return {char32_t(chars[0]), {}};
    QString digits = t;
    int base = 10;
    if (digits.startsWith(QLatin1String("0x"), Qt::CaseInsensitive) || digits.startsWith(QLatin1String("U+"), Qt::CaseInsensitive)) {
        digits = digits.mid(2);
        base = 16;
    }
    bool ok = false;
    const qulonglong value = digits.toULongLong(&ok, base);
    if (t.isEmpty() || !ok || value > 0x10FFFF)
        return {std::nullopt, QStringLiteral("\"%1\" is no character and no code (A, 65, 0x41, U+0041; up to 0x10FFFF)").arg(t)};
    return {char32_t(value), {}};
}

FontGlyph NewGlyph(const Font &font, char32_t code)
{
    FontGlyph glyph;
    glyph.code = code;
    glyph.advance = 1;
    for (const FontGlyph &g : font.glyphs)
        glyph.advance = std::max(glyph.advance, g.advance);
    return glyph;
}

FontCell GlyphGridCell(const Font &font)
{
    const FontBox ink = FontBoundingBox(font);
    FontCell cell;
    // Ink that starts one pixel left of the cursor gives cell.left 1. With that ink 6 wide, right
    // is 1 - 1 + 6 = 6, and an advance of 6 then pushes right to 7.
    cell.left = ink.width ? std::max(0, -ink.left) : 0;
    int right = ink.width ? cell.left + ink.left + ink.width : 0;
    for (const FontGlyph &g : font.glyphs)
        right = std::max(right, cell.left + g.advance);
    cell.width = std::max(right, 1);
    cell.ascent = std::max({font.ascent, ink.width ? -ink.top : 0, 0});
    const int below = std::max({font.descent, ink.width ? ink.top + ink.height : 0, 0});
    cell.height = std::max(cell.ascent + below, 1);
    return cell;
}

BitPicture GlyphInCell(const FontGlyph &glyph, const FontCell &cell)
{
    BitPicture out(cell.width, cell.height);
    const BitPicture &bits = glyph.bitmap;
    for (int y = 0; y < bits.height(); ++y)
        for (int x = 0; x < bits.width(); ++x)
            if (bits.at(x, y))
                out.set(cell.left + glyph.left + x, cell.ascent + glyph.top + y, true);
    return out;
}

QImage BitPictureImage(const BitPicture &picture, int scale)
{
    scale = std::max(scale, 1);
    QImage image(std::max(picture.width(), 1) * scale, std::max(picture.height(), 1) * scale, QImage::Format_Mono);
    // Index 0 is white paper and index 1 black ink; the fill makes every pixel paper before the
    // ink is set.
    image.setColorTable({qRgb(255, 255, 255), qRgb(0, 0, 0)});
    image.fill(0);
    for (int y = 0; y < picture.height(); ++y)
        for (int x = 0; x < picture.width(); ++x)
            if (picture.at(x, y))
                for (int dy = 0; dy < scale; ++dy)
                    for (int dx = 0; dx < scale; ++dx)
                        image.setPixel(x * scale + dx, y * scale + dy, 1);
    return image;
}
