/*
 * Reads, writes and patches u8x8 fonts. ReadU8x8 checks the 4-byte header against the data's
 * length, then unpacks each glyph's tiles into a bitmap the size of the whole cell. WriteU8x8
 * sizes one cell for all glyphs through CellFor, then ORs each inked pixel into its tile byte.
 * Reader and writer agree on the baseline: the reader puts it height / 8 rows above the bottom,
 * and the writer asks CellFor for divisor 8. WriteU8x8Dump reads the old font at the offset to
 * learn its size, then encodes the new one.
 */
#include "font/u8x8.h"

#include <algorithm>

// The width is the largest of four values, rounded up to `step`: the ink's right edge after the
// shift by `left`, the widest advance, `minWidth` and 1. For example, box.left -2, box width 7,
// advances up to 6 and minWidth 8 give left 2, an ink extent of 7 and a width of 8.
FontCell CellFor(const Font &font, int divisor, int step, int minWidth)
{
    const FontBox box = FontBoundingBox(font);
    int maxAdvance = 0;
    for (const FontGlyph &g : font.glyphs)
        maxAdvance = std::max(maxAdvance, g.advance);
    FontCell cell;
    // A box of width 0 has no ink, so its offsets add nothing to either the width or the height.
    cell.left = box.width ? std::max(0, -box.left) : 0;
    cell.width = std::max({cell.left + box.left + box.width, maxAdvance, minWidth, 1});
    cell.width = (cell.width + step - 1) / step * step;
    const int needAbove = std::max({font.ascent, box.width ? -box.top : 0, 0});
    const int needBelow = std::max({font.descent, box.width ? box.top + box.height : 0, 0});
    // Start from the total need rounded up to `step`, then grow one step at a time until the split
    // at h / divisor fits both sides. With divisor 8, needAbove 12 and needBelow 3, h starts at
    // 16, which leaves 2 rows below and is too few. It stops at 24, giving 3 rows below and 21
    // above.
    int h = std::max(step, (needAbove + needBelow + step - 1) / step * step);
    while (h - h / divisor < needAbove || h / divisor < needBelow)
        h += step;
    cell.height = h;
    cell.ascent = h - h / divisor;
    return cell;
}

FontRead ReadU8x8(std::string_view bytes)
{
    FontRead out;
    if (bytes.size() < 4)
        return {{}, "the u8x8 header is cut short: " + std::to_string(bytes.size()) + " of 4 bytes"};
    const auto *b = reinterpret_cast<const std::uint8_t *>(bytes.data());
    const int first = b[0], last = b[1], across = b[2], down = b[3];
    if (last < first)
        return {{}, "the u8x8 header's last code (" + std::to_string(last) + ") comes before its first ("
                        + std::to_string(first) + ")"};
    if (across == 0 || down == 0)
        return {{}, "the u8x8 header gives glyphs of no tiles"};
    // Each tile takes 8 bytes. The length check below makes sure every tile read stays inside
    // `bytes`.
    const std::size_t glyphBytes = std::size_t(across) * down * 8;
    const std::size_t count = std::size_t(last - first + 1);
    if (4 + count * glyphBytes > bytes.size())
        return {{}, "the font is cut short: " + std::to_string(count) + " glyphs of " + std::to_string(glyphBytes)
                        + " bytes need " + std::to_string(4 + count * glyphBytes) + " bytes, there are "
                        + std::to_string(bytes.size())};
    Font &font = out.font;
    const int height = down * 8;
    // The format stores no baseline, so it goes one row per tile row above the bottom, an eighth
    // of the height. Two tiles down give height 16, descent 2 and ascent 14.
    font.descent = height / 8;
    font.ascent = height - font.descent;
    font.lineHeight = height;
    for (std::size_t i = 0; i < count; ++i) {
        FontGlyph g;
        g.code = char32_t(first + int(i));
        g.bitmap = BitPicture(across * 8, height);
        g.top = -font.ascent;
        g.advance = across * 8;
        const std::uint8_t *tiles = b + 4 + i * glyphBytes;
        for (int ty = 0; ty < down; ++ty)
            for (int tx = 0; tx < across; ++tx) {
                // Tiles come row of tiles after row. Inside a tile, byte `col` is a column and bit
                // `bit` is that column's row, counted from the top.
                const std::uint8_t *tile = tiles + std::size_t(ty * across + tx) * 8;
                for (int col = 0; col < 8; ++col)
                    for (int bit = 0; bit < 8; ++bit)
                        if (tile[col] >> bit & 1)
                            g.bitmap.set(tx * 8 + col, ty * 8 + bit, true);
            }
        font.glyphs.push_back(std::move(g));
    }
    // The count includes the header, so a dump patch knows how much room the old font takes.
    out.size = std::int64_t(4 + count * glyphBytes);
    return out;
}

FontBytes WriteU8x8(const Font &font)
{
    if (font.glyphs.empty())
        return {{}, "a u8x8 font needs at least one glyph"};
    // The code range comes from the ends of the glyph list: the front gives the first code and the
    // back the last. So only the back needs the 255 check.
    if (font.glyphs.back().code > 255)
        return {{}, "glyph " + CodeName(font.glyphs.back().code) + " lies beyond u8x8's codes (up to 255)"};
    // Divisor 8 matches the reader's baseline. Step 8 keeps both sides whole tiles, and minWidth 8
    // gives at least one tile across.
    const FontCell cell = CellFor(font, 8, 8, 8);
    const int across = cell.width / 8, down = cell.height / 8;
    if (across > 255 || down > 255)
        return {{}, "the glyphs need cells of " + std::to_string(across) + " x " + std::to_string(down)
                        + " tiles; u8x8 takes up to 255 a side"};
    const int first = int(font.glyphs.front().code), last = int(font.glyphs.back().code);
    const std::size_t glyphBytes = std::size_t(across) * down * 8;
    std::string s;
    s += char(first);
    s += char(last);
    s += char(across);
    s += char(down);
    // Every code from first to last gets zeroed bytes, so codes the font lacks come out blank.
    s.resize(4 + std::size_t(last - first + 1) * glyphBytes, '\0');
    for (const FontGlyph &g : font.glyphs) {
        char *tiles = s.data() + 4 + std::size_t(int(g.code) - first) * glyphBytes;
        for (int y = 0; y < g.bitmap.height(); ++y)
            for (int x = 0; x < g.bitmap.width(); ++x) {
                if (!g.bitmap.at(x, y))
                    continue;
                // The pixel's cell column is the cursor column plus the glyph's left offset. Its
                // row is the baseline row plus g.top, which counts from the baseline and is
                // negative above it (the reader sets it to -ascent).
                const int cx = cell.left + g.left + x, cy = cell.ascent + g.top + y;
                if (cx < 0 || cy < 0 || cx >= cell.width || cy >= cell.height)
                    return {{}, "glyph " + CodeName(g.code) + " reaches outside its cell"};
                // cx picks the tile across and the byte within it; cy picks the tile down and the
                // bit. For example, cx 10 and cy 3 with across 2 give tile 1, byte 2, bit 3.
                const int tile = (cy / 8) * across + cx / 8;
                tiles[tile * 8 + cx % 8] = char(tiles[tile * 8 + cx % 8] | (1 << (cy % 8)));
            }
    }
    return {s, {}};
}

FontPatches WriteU8x8Dump(std::string_view dump, std::int64_t offset, const Font &font)
{
    if (offset < 0 || offset >= std::int64_t(dump.size()))
        return {{}, "offset " + std::to_string(offset) + " lies outside the dump (" + std::to_string(dump.size())
                        + " bytes)"};
    // The old font is read to learn how many bytes it takes.
    const FontRead old = ReadU8x8(dump.substr(std::size_t(offset)));
    if (!old.ok())
        return {{}, "no u8x8 font to replace at offset " + std::to_string(offset) + ": " + old.failure};
    FontBytes encoded = WriteU8x8(font);
    if (!encoded.ok())
        return {{}, encoded.failure};
    // A shorter font is accepted. The patch covers only the new bytes, so any old bytes past its
    // end stay as they were.
    if (std::int64_t(encoded.bytes.size()) > old.size)
        return {{}, "the font needs " + std::to_string(encoded.bytes.size()) + " bytes; the old font at offset "
                        + std::to_string(offset) + " takes " + std::to_string(old.size)};
    return {{{offset, std::move(encoded.bytes)}}, {}};
}
