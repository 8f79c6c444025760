/*
 * Turns the raw bytes of a glyph table into a font, and a font back into those bytes. Both
 * directions check the table's shape against the bytes, then walk each glyph's bytes bit by bit.
 * GlyphBitPlaces maps bit k * 8 + bit onto an (x, y) of the cell, and a negative x marks a bit
 * that holds no pixel. Reading builds one full-cell glyph per code. Writing draws each font glyph
 * into a blank cell against the same baseline and rewrites only pixel bits, in a copy of the old
 * bytes.
 */
#include "font/fonttable.h"

FontRead ReadFontTable(std::string_view bytes, const GlyphTable &table, const LayoutChoice &choice)
{
    FontRead out;
    const Layout layout = choice.layout;
    const std::int64_t span = GlyphTableSpan(table, layout);
    if (table.width < 1 || table.height < 1 || table.count < 1)
        return {{}, "a glyph table needs glyphs of at least 1 x 1 pixels and a count"};
    if (table.width > MaxGlyphSide || table.height > MaxGlyphSide)
        return {{}, "glyphs of a font take sides up to 4096 pixels"};
    if (span > std::int64_t(bytes.size()))
        return {{}, "the table needs " + std::to_string(span) + " bytes; there are " + std::to_string(bytes.size())};
    const int first = table.firstChar.value_or(0);
    // Codes must stay within Unicode: first 0x10FFF0 with a count of 32 would end at 0x11000F and
    // is refused.
    if (first + table.count - 1 > 0x10FFFF)
        return {{}, "the table's codes run beyond Unicode"};
    const GlyphBitPixels places = GlyphBitPlaces(table, layout);
    const std::int64_t glyphBytes = GlyphBytes(table, layout);
    Font &font = out.font;
    // Height 16 gives descent 2 and ascent 14. With top -14, each glyph's box covers its whole
    // cell.
    font.descent = table.height / 8;
    font.ascent = table.height - font.descent;
    font.lineHeight = table.height;
    font.glyphs.reserve(std::size_t(table.count));
    for (std::int64_t i = 0; i < table.count; ++i) {
        FontGlyph g;
        g.code = char32_t(first + i);
        g.bitmap = BitPicture(table.width, table.height);
        g.top = -font.ascent;
        g.advance = table.width;
        const auto *b = reinterpret_cast<const std::uint8_t *>(bytes.data()) + GlyphOffset(table, layout, i);
        for (std::int64_t k = 0; k < glyphBytes; ++k)
            for (int bit = 0; bit < 8; ++bit) {
                const std::size_t at = std::size_t(k * 8 + bit);
                if (places.x[at] < 0)
                    continue;
                const bool set = (b[k] >> bit & 1) != 0;
                // With inverted set, a clear bit is ink and a set bit is background.
                if (set != choice.inverted)
                    g.bitmap.set(places.x[at], places.y[at], true);
            }
        font.glyphs.push_back(std::move(g));
    }
    out.size = span;
    return out;
}

FontBytes WriteFontTable(std::string_view oldBytes, const GlyphTable &table, const LayoutChoice &choice,
                         const Font &font)
{
    const Layout layout = choice.layout;
    const std::int64_t span = GlyphTableSpan(table, layout);
    if (table.width < 1 || table.height < 1 || table.count < 1)
        return {{}, "a glyph table needs glyphs of at least 1 x 1 pixels and a count"};
    if (span > std::int64_t(oldBytes.size()))
        return {{}, "the table needs " + std::to_string(span) + " bytes; there are " + std::to_string(oldBytes.size())};
    const std::int64_t first = table.firstChar.value_or(0);
    // Every glyph must have a slot in the table before any cell is drawn. A code outside
    // first..first + count - 1 refuses the whole write.
    for (const FontGlyph &g : font.glyphs)
        if (std::int64_t(g.code) < first || std::int64_t(g.code) >= first + table.count)
            return {{}, "glyph " + CodeName(g.code) + " has no place in the table (codes " + CodeName(char32_t(first))
                            + " to " + CodeName(char32_t(first + table.count - 1)) + ")"};
    // This is the same ascent the reader uses, so a glyph read and written back lands on the same
    // rows of its cell.
    const int ascent = table.height - table.height / 8;
    std::string out(oldBytes);
    const GlyphBitPixels places = GlyphBitPlaces(table, layout);
    const std::int64_t glyphBytes = GlyphBytes(table, layout);
    for (std::int64_t i = 0; i < table.count; ++i) {
        BitPicture cell(table.width, table.height);
        if (const FontGlyph *g = font.find(char32_t(first + i))) {
            for (int y = 0; y < g->bitmap.height(); ++y)
                for (int x = 0; x < g->bitmap.width(); ++x) {
                    if (!g->bitmap.at(x, y))
                        continue;
                    // A false result from set refuses the whole write; this line uses it to catch
                    // ink drawn outside the cell.
                    if (!cell.set(g->left + x, ascent + g->top + y, true))
                        return {{}, "glyph " + CodeName(g->code) + " reaches outside its " + std::to_string(table.width)
                                        + " x " + std::to_string(table.height) + " cell"};
                }
        }
        auto *b = reinterpret_cast<std::uint8_t *>(out.data()) + GlyphOffset(table, layout, i);
        for (std::int64_t k = 0; k < glyphBytes; ++k)
            for (int bit = 0; bit < 8; ++bit) {
                const std::size_t at = std::size_t(k * 8 + bit);
                if (places.x[at] < 0)
                    continue;
                const bool set = cell.at(places.x[at], places.y[at]) != choice.inverted;
                // Only this bit is rewritten; the byte's other bits keep their old values.
                b[k] = std::uint8_t(set ? b[k] | (1 << bit) : b[k] & ~(1 << bit));
            }
    }
    return {out, {}};
}
