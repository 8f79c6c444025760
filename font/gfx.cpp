/*
 * Reads and writes fonts in the GFX layout: one packed bitmap array plus one record per code from
 * first to last, with offsets, box size, advance and signed left/top. decode is the shared path
 * from records and bits to a Font, and encode is the shared path from a Font to bits and records.
 * The source reader tokenizes C, picks a GFXfont declaration, splits its five-value initializer
 * and parses the arrays it points at. The dump functions locate the records and bits in a binary
 * image, either through a GFXfont structure or through given offsets. Writing a dump yields
 * patches that never reach past the old font's records or bits.
 */
#include "font/gfx.h"

#include "font/ctokens.h"

#include <algorithm>
#include <cstdio>

namespace {

// One glyph record in GFX order: bitmap offset, width, height, advance, left, top. long long holds
// any value a source gives before the range checks.
struct Record {
    long long offset = 0, width = 0, height = 0, advance = 0, left = 0, top = 0;
};

// Holds what encode produces: packed bits, one record per code from first to last, and the line
// height. Once failure is set, the other fields are not used.
struct GfxData {
    std::vector<std::uint8_t> bits;
    std::vector<Record> records;
    int first = 0, last = 0, yAdvance = 0;
    std::string failure;
};

// Pixels are packed with no row padding, so a 5 x 7 glyph takes (35 + 7) / 8 = 5 bytes.
std::size_t glyphBytes(const Record &r) { return (std::size_t(r.width) * std::size_t(r.height) + 7) / 8; }

// All five fields zero marks a code the font leaves out. The offset is not compared, since encode
// gives such records a running offset.
bool blankRecord(const Record &r)
{
    return r.width == 0 && r.height == 0 && r.advance == 0 && r.left == 0 && r.top == 0;
}

// The glyphs of records over bits; a record all zero is a code the font leaves out.
FontRead decode(const std::uint8_t *bits, std::size_t bitCount, const std::vector<Record> &records, int first,
                int yAdvance, const std::string &bitsName)
{
    FontRead out;
    Font &font = out.font;
    for (std::size_t i = 0; i < records.size(); ++i) {
        const Record &r = records[i];
        const char32_t code = char32_t(first + int(i));
        // A glyph whose record is all zero cannot be told apart from a missing code, so no glyph
        // is made for it.
        if (blankRecord(r))
            continue;
        const std::size_t n = glyphBytes(r);
        // Offset is tested against the count first, so bitCount - offset cannot wrap. For example,
        // offset 10 into 8 bytes fails at once.
        if (std::size_t(r.offset) > bitCount || n > bitCount - std::size_t(r.offset)) {
            out.failure = "glyph " + CodeName(code) + " takes " + std::to_string(n) + " bytes at offset "
                          + std::to_string(r.offset) + " of " + bitsName + ", which has " + std::to_string(bitCount);
            out.font = Font();
            return out;
        }
        FontGlyph g;
        g.code = code;
        g.left = int(r.left);
        g.top = int(r.top);
        g.advance = int(r.advance);
        if (r.width > 0 && r.height > 0) {
            g.bitmap = BitPicture(int(r.width), int(r.height));
            // k counts pixels across rows without resetting, so rows run on with no padding. Pixel
            // k is bit 7 - k % 8 of byte k / 8.
            std::size_t k = 0;
            for (int y = 0; y < r.height; ++y)
                for (int x = 0; x < r.width; ++x, ++k)
                    if (bits[std::size_t(r.offset) + k / 8] & (0x80 >> (k % 8)))
                        g.bitmap.set(x, y, true);
        }
        font.glyphs.push_back(std::move(g));
    }
    font.lineHeight = yAdvance;
    // Ascent and descent come from the boxes: a box at top -7 that is 9 high gives ascent 7 and
    // descent 2.
    for (const FontGlyph &g : font.glyphs) {
        if (g.bitmap.isNull())
            continue;
        font.ascent = std::max(font.ascent, -g.top);
        font.descent = std::max(font.descent, g.top + g.bitmap.height());
    }
    return out;
}

GfxData encode(const Font &font)
{
    GfxData d;
    if (font.glyphs.empty()) {
        d.failure = "a GFX font needs at least one glyph";
        return d;
    }
    // Glyphs are sorted, so the last one holds the largest code and the first one the smallest.
    if (font.glyphs.back().code > 0xFFFF) {
        d.failure = "glyph " + CodeName(font.glyphs.back().code) + " lies beyond the GFX codes (up to U+FFFF)";
        return d;
    }
    d.first = int(font.glyphs.front().code);
    d.last = int(font.glyphs.back().code);
    const FontBox box = FontBoundingBox(font);
    // A set line height wins. Otherwise the larger of ascent plus descent and the joint box's
    // height is used.
    d.yAdvance = font.lineHeight > 0 ? font.lineHeight : std::max(font.ascent + font.descent, box.height);
    if (d.yAdvance > 255) {
        d.failure = "the line height " + std::to_string(d.yAdvance) + " does not fit GFX's yAdvance (up to 255)";
        return d;
    }
    // There is one record per code from first to last, gaps included, and each starts all zero,
    // which is blank.
    d.records.resize(std::size_t(d.last - d.first + 1));
    for (const FontGlyph &g : font.glyphs) {
        const int w = g.bitmap.width(), h = g.bitmap.height();
        // refuse only sets the failure; each check then returns d through the comma operator.
        auto refuse = [&](const std::string &what) {
            d.failure = "glyph " + CodeName(g.code) + " does not fit a GFX record: " + what;
        };
        if (w > 255 || h > 255)
            return refuse("its box is " + std::to_string(w) + " x " + std::to_string(h) + ", sides go up to 255"), d;
        if (g.advance < 0 || g.advance > 255)
            return refuse("its advance is " + std::to_string(g.advance) + ", advances run from 0 to 255"), d;
        if (g.left < -128 || g.left > 127 || g.top < -128 || g.top > 127)
            return refuse("its offsets are " + std::to_string(g.left) + ", " + std::to_string(g.top)
                          + "; offsets run from -128 to 127"),
                   d;
        // The record's offset is the bits' size at this point, before this glyph's bytes are
        // added, so that size must fit 16 bits.
        if (d.bits.size() > 0xFFFF)
            return refuse("its bits start past 64 KiB, beyond the record's 16-bit offset"), d;
        Record &r = d.records[std::size_t(g.code) - std::size_t(d.first)];
        r = {(long long)d.bits.size(), w, h, g.advance, g.left, g.top};
        std::uint8_t acc = 0;
        int n = 0;
        for (int y = 0; y < h; ++y)
            for (int x = 0; x < w; ++x) {
                // Pixels shift in row after row, with the first pixel of each byte ending in bit
                // 7. This matches what decode reads.
                acc = std::uint8_t(acc << 1 | (g.bitmap.at(x, y) ? 1 : 0));
                if (++n == 8) {
                    d.bits.push_back(acc);
                    acc = 0;
                    n = 0;
                }
            }
        // A partial last byte is shifted up so its pixels sit in the high bits: the three pixels
        // 101 become 0xA0.
        if (n)
            d.bits.push_back(std::uint8_t(acc << (8 - n)));
    }
    // Codes the font leaves out get all-zero records at the next offset.
    std::size_t offset = 0;
    // Blank records still at offset 0 take the end of the record before them. Offsets then never
    // run backwards, and a blank record points at the next glyph's bits.
    for (Record &r : d.records) {
        if (blankRecord(r) && r.offset == 0)
            r.offset = (long long)offset;
        offset = std::size_t(r.offset) + glyphBytes(r);
    }
    return d;
}

// Printable ASCII also gets its character, except '*' and '/', because the label is written inside
// a C comment.
std::string charComment(char32_t code)
{
    char s[32];
    if (code >= 0x20 && code < 0x7F && code != '*' && code != '/')
        std::snprintf(s, sizeof s, "0x%02X '%c'", unsigned(code), char(code));
    else
        std::snprintf(s, sizeof s, "0x%02X", unsigned(code));
    return s;
}

} // namespace

// Emits, in order, a summary comment, the bitmap array, one record line per code, and a GFXfont
// initializer that names both arrays and gives first, last and yAdvance.
FontBytes WriteGfxSource(const Font &font, const std::string &name, FontCStyle style)
{
    const GfxData d = encode(font);
    if (!d.failure.empty())
        return {{}, d.failure};
    const bool arduino = style == FontCStyle::Arduino;
    const std::string progmem = arduino ? " PROGMEM" : "";
    std::string s;
    char line[160];
    std::snprintf(line, sizeof line, "/* %s: %zu glyphs, codes 0x%02X to 0x%02X, line height %d */\n", name.c_str(),
                  font.glyphs.size(), unsigned(d.first), unsigned(d.last), d.yAdvance);
    s += line;
    s += "#include <stdint.h>\n";
    // Under AVR, pgmspace.h supplies PROGMEM. Elsewhere the macro is defined empty, so the same
    // text compiles.
    if (arduino)
        s += "#ifdef __AVR__\n#include <avr/pgmspace.h>\n#endif\n#ifndef PROGMEM\n#define PROGMEM\n#endif\n";
    s += "\nconst uint8_t " + name + "Bitmaps[]" + progmem + " = {\n";
    // C has no empty arrays: a font of blank glyphs still gets one byte.
    const std::vector<std::uint8_t> bits = d.bits.empty() ? std::vector<std::uint8_t>{0} : d.bits;
    for (std::size_t i = 0; i < bits.size(); ++i) {
        // Writes twelve bytes a line, each line indented. The last byte gets no comma.
        std::snprintf(line, sizeof line, "%s0x%02X%s", i % 12 == 0 ? "    " : " ", bits[i],
                      i + 1 == bits.size() ? "\n" : (i % 12 == 11 ? ",\n" : ","));
        s += line;
    }
    s += "};\n\nconst GFXglyph " + name + "Glyphs[]" + progmem + " = {\n";
    for (std::size_t i = 0; i < d.records.size(); ++i) {
        const Record &r = d.records[i];
        // The last record gets a space instead of a comma, so the trailing comments stay aligned.
        std::snprintf(line, sizeof line, "    {%5lld, %3lld, %3lld, %3lld, %4lld, %4lld}%s /* %s */\n", r.offset,
                      r.width, r.height, r.advance, r.left, r.top, i + 1 == d.records.size() ? " " : ",",
                      charComment(char32_t(d.first + int(i))).c_str());
        s += line;
    }
    s += "};\n\n";
    // This is the tail of the initializer: first, last and yAdvance after the two array pointers.
    std::snprintf(line, sizeof line, ", 0x%02X, 0x%02X, %d};\n", unsigned(d.first), unsigned(d.last), d.yAdvance);
    s += "const GFXfont " + name + progmem + " = {(uint8_t *)" + name + "Bitmaps, (GFXglyph *)" + name + "Glyphs"
         + line;
    return {s, {}};
}

namespace {

// The array a pointer element of the GFXfont initializer names: its last
// name that has an array declaration.
std::string pointedArray(const std::vector<CToken> &tokens, std::size_t from, std::size_t to)
{
    // Walks back from the element's end and takes the last name that has an array declaration in
    // the file.
    for (std::size_t i = to; i-- > from;)
        if (tokens[i].kind == CToken::Kind::Name && CArrayDeclaration(tokens, tokens[i].text))
            return tokens[i].text;
    return {};
}

std::optional<long long> numberElement(const std::vector<CToken> &tokens, std::size_t from, std::size_t to)
{
    // Casts may stand before the number: "(uint16_t)0x20".
    std::size_t i = from;
    // Each leading parenthesised group is skipped as a cast. What remains must be one token.
    while (i < to && tokens[i].text == "(") {
        while (i < to && tokens[i].text != ")")
            ++i;
        ++i;
    }
    // Anything other than exactly one token left, such as 0x20 + 1, is not taken as a number.
    if (i + 1 != to)
        return std::nullopt;
    return CNumberValue(tokens[i]);
}

} // namespace

FontRead ReadGfxSource(std::string_view text, const std::string &wanted)
{
    FontRead out;
    auto fail = [&out](std::string why) {
        out.failure = std::move(why);
        out.font = Font();
        return out;
    };
    const CTokens lexed = TokenizeC(text);
    if (!lexed.failure.empty())
        return fail(lexed.failure);
    const std::vector<CToken> &t = lexed.tokens;
    const std::vector<std::size_t> fonts = CDeclarationsOf(t, "GFXfont");
    std::vector<std::string> names;
    for (std::size_t i : fonts)
        names.push_back(t[i].text);
    std::optional<std::size_t> pick;
    // With no name wanted, a font is picked only when exactly one GFXfont is declared. With a
    // name, the last declaration of that name is picked.
    for (std::size_t i : fonts)
        if (wanted.empty() ? fonts.size() == 1 : t[i].text == wanted)
            pick = i;
    auto list = [&names] {
        std::string s;
        for (const std::string &n : names)
            s += (s.empty() ? "" : ", ") + n;
        return s;
    };
    if (fonts.empty())
        return fail("no GFXfont is declared in it");
    if (!pick && wanted.empty())
        return fail("it declares several GFX fonts (" + list() + "); name one with --array");
    if (!pick)
        return fail("it declares no GFX font \"" + wanted + "\"; it has " + list());
    std::size_t i = *pick;
    // Walks from the declared name to the '=' that opens its initializer.
    while (i < t.size() && t[i].text != "=")
        ++i;
    if (i + 1 >= t.size() || t[i + 1].text != "{")
        return fail("line " + std::to_string(t[*pick].line) + ": the GFXfont's initializer does not start with \"{\"");
    // Split the initializer at its top-level commas.
    std::vector<std::pair<std::size_t, std::size_t>> elements;
    std::size_t start = i + 2;
    int depth = 0;
    std::size_t k = start;
    // depth counts only brackets opened inside the initializer. A '}' at depth 0 is the
    // initializer's own end and closes the last element. Empty elements are dropped, so a trailing
    // comma still leaves five values.
    for (; k < t.size(); ++k) {
        const std::string &x = t[k].text;
        if (t[k].kind != CToken::Kind::Punct)
            continue;
        if (x == "(" || x == "{")
            ++depth;
        else if ((x == ")" || x == "}") && depth > 0)
            --depth;
        else if (x == "}" || (x == "," && depth == 0)) {
            if (k > start)
                elements.emplace_back(start, k);
            start = k + 1;
            if (x == "}")
                break;
        }
    }
    const int line = t[*pick].line;
    if (elements.size() != 5)
        return fail("line " + std::to_string(line) + ": the GFXfont's initializer has " + std::to_string(elements.size())
                    + " values, not 5 (bitmaps, glyphs, first, last, yAdvance)");
    const std::string bitsName = pointedArray(t, elements[0].first, elements[0].second);
    const std::string glyphsName = pointedArray(t, elements[1].first, elements[1].second);
    const auto first = numberElement(t, elements[2].first, elements[2].second);
    const auto last = numberElement(t, elements[3].first, elements[3].second);
    const auto yAdvance = numberElement(t, elements[4].first, elements[4].second);
    if (bitsName.empty() || glyphsName.empty())
        return fail("line " + std::to_string(line) + ": the arrays the GFXfont points at are not declared in the file");
    // first and last must fit 16 bits and yAdvance 8, as the GFXfont fields do.
    if (!first || !last || !yAdvance || *first > 0xFFFF || *last > 0xFFFF || *yAdvance > 255)
        return fail("line " + std::to_string(line) + ": first, last and yAdvance must be numbers (16, 16 and 8 bits)");
    if (*last < *first)
        return fail("line " + std::to_string(line) + ": last (" + std::to_string(*last) + ") comes before first ("
                    + std::to_string(*first) + ")");
    std::string why;
    std::size_t end = 0;
    // bitsAt is present, because pointedArray returned this name only when CArrayDeclaration found
    // it. The same holds for glyphsAt.
    const auto bitsAt = CArrayDeclaration(t, bitsName);
    const auto bitValues = CNumbersIn(t, bitsAt->second, end, why);
    if (!bitValues)
        return fail(bitsName + ": " + why);
    std::vector<std::uint8_t> bits;
    for (long long v : *bitValues) {
        if (v < 0 || v > 255)
            return fail(bitsName + " holds " + std::to_string(v) + ", not a byte");
        bits.push_back(std::uint8_t(v));
    }
    const auto glyphsAt = CArrayDeclaration(t, glyphsName);
    const auto recordValues = CNumbersIn(t, glyphsAt->second, end, why);
    if (!recordValues)
        return fail(glyphsName + ": " + why);
    // Each code from first to last needs six numbers: codes 0x20 to 0x7E are 95 records, 570
    // numbers.
    const std::size_t count = std::size_t(*last - *first + 1);
    if (recordValues->size() != count * 6)
        return fail(glyphsName + " holds " + std::to_string(recordValues->size()) + " numbers; codes "
                    + std::to_string(*first) + " to " + std::to_string(*last) + " need " + std::to_string(count * 6)
                    + " (6 a glyph)");
    std::vector<Record> records(count);
    for (std::size_t r = 0; r < count; ++r) {
        const long long *v = recordValues->data() + r * 6;
        records[r] = {v[0], v[1], v[2], v[3], v[4], v[5]};
        // These are the binary record's field ranges: a 16-bit offset, unsigned bytes for width,
        // height and advance, and signed bytes for left and top.
        const bool fits = v[0] >= 0 && v[0] <= 0xFFFF && v[1] >= 0 && v[1] <= 255 && v[2] >= 0 && v[2] <= 255
                          && v[3] >= 0 && v[3] <= 255 && v[4] >= -128 && v[4] <= 127 && v[5] >= -128 && v[5] <= 127;
        if (!fits)
            return fail(glyphsName + ": the record of " + CodeName(char32_t(*first + (long long)r))
                        + " holds values beyond its fields");
    }
    // decode checks each record's bits against the bitmap array. The name is set only on success,
    // since a failure leaves an empty font.
    out = decode(bits.data(), bits.size(), records, int(*first), int(*yAdvance), bitsName);
    if (out.ok())
        out.font.name = t[*pick].text;
    return out;
}

namespace {

// Reads little-endian, highest byte first: bytes 0x34 0x12 give 0x1234. Callers keep at + n within
// b.
std::uint64_t readLe(std::string_view b, std::int64_t at, int n)
{
    std::uint64_t v = 0;
    for (int i = n; i-- > 0;)
        v = v << 8 | std::uint8_t(b[std::size_t(at) + std::size_t(i)]);
    return v;
}

// Writes the low n bytes of v, lowest first; this is the inverse of readLe.
std::string le(std::uint64_t v, int n)
{
    std::string s;
    for (int i = 0; i < n; ++i)
        s += char(v >> (8 * i) & 0xFF);
    return s;
}

// glyphs and bitmaps are offsets into the dump, not addresses. bitsEnd bounds what a rewrite may
// fill.
struct DumpLayout {
    std::int64_t glyphs = 0, bitmaps = 0;
    int first = 0, last = 0, yAdvance = 0;
    std::vector<Record> records;
    std::size_t bitsEnd = 0; // bytes from `bitmaps` to the end of the last glyph's bits
    std::string failure;
};

// Either reads a GFXfont structure at place.at and turns its pointers into offsets by subtracting
// place.base, or takes the offsets and codes as given. Both ways then read one 8-byte record per
// code and note how far the bits reach.
DumpLayout layoutIn(std::string_view dump, const GfxPlace &place)
{
    DumpLayout l;
    const auto size = std::int64_t(dump.size());
    if (place.structure) {
        if (place.pointer != 2 && place.pointer != 4)
            return l.failure = "pointers are 2 or 4 bytes", l;
        // The fields read take 2p + 5 bytes (9 or 13), and the range check uses the structure's
        // full 10 or 16 bytes.
        const int structSize = place.pointer == 4 ? 16 : 10;
        if (place.at < 0 || place.at > size - structSize)
            return l.failure = "the GFXfont structure (" + std::to_string(structSize) + " bytes at offset "
                               + std::to_string(place.at) + ") runs past the dump's end (" + std::to_string(size)
                               + " bytes)",
                   l;
        const int p = place.pointer;
        const std::uint64_t bitsAddress = readLe(dump, place.at, p);
        const std::uint64_t glyphsAddress = readLe(dump, place.at + p, p);
        l.first = int(readLe(dump, place.at + 2 * p, 2));
        l.last = int(readLe(dump, place.at + 2 * p + 2, 2));
        l.yAdvance = int(readLe(dump, place.at + 2 * p + 4, 1));
        auto offsetOf = [&](std::uint64_t address, const char *what, std::int64_t &offset) {
            // A pointer below base, or at base + size or beyond, has no byte in the dump. With
            // base 0x8000 and 0x1000 bytes, the dump covers 0x8000 to 0x8FFF.
            if (address < place.base || address - place.base >= std::uint64_t(size)) {
                char s[160];
                std::snprintf(s, sizeof s, "the %s pointer 0x%llX lies outside the dump (0x%llX to 0x%llX)", what,
                              (unsigned long long)address, (unsigned long long)place.base,
                              (unsigned long long)(place.base + std::uint64_t(size) - 1));
                l.failure = s;
                return false;
            }
            offset = std::int64_t(address - place.base);
            return true;
        };
        if (!offsetOf(bitsAddress, "bitmap", l.bitmaps) || !offsetOf(glyphsAddress, "glyph", l.glyphs))
            return l;
    } else {
        l.glyphs = place.glyphs;
        l.bitmaps = place.bitmaps;
        l.first = place.first;
        l.last = place.last;
        l.yAdvance = place.yAdvance;
        // Only codes given directly need this check; codes read from the structure come from 16
        // bits.
        if (l.first < 0 || l.last > 0xFFFF)
            return l.failure = "first and last are codes from 0 to 65535", l;
        if (l.bitmaps < 0 || l.bitmaps >= size)
            return l.failure = "the bitmaps' offset " + std::to_string(l.bitmaps) + " lies outside the dump ("
                               + std::to_string(size) + " bytes)",
                   l;
    }
    if (l.last < l.first)
        return l.failure = "last (" + std::to_string(l.last) + ") comes before first (" + std::to_string(l.first) + ")",
               l;
    const std::int64_t count = l.last - l.first + 1;
    // glyphs <= size is checked first, so size - glyphs cannot go negative and no sum can
    // overflow.
    if (l.glyphs < 0 || l.glyphs > size || count * 8 > size - l.glyphs)
        return l.failure = std::to_string(count) + " glyph records (8 bytes each) at offset " + std::to_string(l.glyphs)
                           + " run past the dump's end (" + std::to_string(size) + " bytes)",
               l;
    for (std::int64_t i = 0; i < count; ++i) {
        const std::int64_t at = l.glyphs + 8 * i;
        Record r;
        r.offset = (long long)readLe(dump, at, 2);
        // Width, height and advance are unsigned bytes, while left and top are signed, so 0xF9
        // gives -7. The eighth byte is not read.
        r.width = std::uint8_t(dump[std::size_t(at + 2)]);
        r.height = std::uint8_t(dump[std::size_t(at + 3)]);
        r.advance = std::uint8_t(dump[std::size_t(at + 4)]);
        r.left = std::int8_t(dump[std::size_t(at + 5)]);
        r.top = std::int8_t(dump[std::size_t(at + 6)]);
        l.records.push_back(r);
        // bitsEnd is the furthest end of any non-blank glyph's bits, which is how far the old
        // font's bitmap reaches.
        if (!blankRecord(r))
            l.bitsEnd = std::max(l.bitsEnd, std::size_t(r.offset) + glyphBytes(r));
    }
    return l;
}

} // namespace

FontRead ReadGfxDump(std::string_view dump, const GfxPlace &place)
{
    const DumpLayout l = layoutIn(dump, place);
    if (!l.failure.empty())
        return {{}, l.failure};
    // The bits start at the bitmaps offset, and decode gets the rest of the dump as its bound.
    const auto *bits = reinterpret_cast<const std::uint8_t *>(dump.data()) + l.bitmaps;
    FontRead out = decode(bits, dump.size() - std::size_t(l.bitmaps), l.records, l.first, l.yAdvance,
                          "the dump past the bitmaps' offset");
    if (out.ok())
        out.size = std::int64_t(l.records.size() * 8 + l.bitsEnd);
    return out;
}

FontPatches WriteGfxDump(std::string_view dump, const GfxPlace &place, const Font &font)
{
    FontPatches out;
    const DumpLayout old = layoutIn(dump, place);
    if (!old.failure.empty())
        return {{}, old.failure};
    GfxData d = encode(font);
    if (!d.failure.empty())
        return {{}, d.failure};
    // Without a structure, first and last live nowhere the writer patches, so the new records must
    // fit into the old range of codes.
    if (!place.structure) {
        // The records stand for first..last as given: the font's codes must lie there.
        if (d.first < old.first || d.last > old.last)
            return {{}, "the font's codes " + std::to_string(d.first) + " to " + std::to_string(d.last)
                            + " lie outside the records' " + std::to_string(old.first) + " to "
                            + std::to_string(old.last)};
        // Codes the font's range does not cover become blank records. Then every blank record gets
        // the running end offset, as encode does.
        std::vector<Record> records(old.records.size());
        for (std::size_t i = 0; i < d.records.size(); ++i)
            records[std::size_t(d.first - old.first) + i] = d.records[i];
        std::size_t offset = 0;
        for (Record &r : records) {
            if (blankRecord(r))
                r.offset = (long long)offset;
            offset = std::size_t(r.offset) + glyphBytes(r);
        }
        d.records = std::move(records);
        d.first = old.first;
        d.last = old.last;
    }
    // With a structure, the record count may shrink but must not outgrow the old records.
    if (d.records.size() > old.records.size())
        return {{}, "the font needs " + std::to_string(d.records.size()) + " glyph records ("
                        + std::to_string(d.records.size() * 8) + " bytes); the dump has room for "
                        + std::to_string(old.records.size()) + " (" + std::to_string(old.records.size() * 8)
                        + " bytes)"};
    // New bits must fit within the old bits' extent, so nothing past the old font is overwritten.
    if (d.bits.size() > old.bitsEnd)
        return {{}, "the font's bits need " + std::to_string(d.bits.size()) + " bytes; the old font's take "
                        + std::to_string(old.bitsEnd)};
    if (std::size_t(old.bitmaps) + d.bits.size() > dump.size())
        return {{}, "the font's bits run past the dump's end"};
    // The patch starts as a copy of the old record bytes, so each record's eighth byte passes
    // through unchanged.
    DumpPatch records{old.glyphs, std::string(dump.substr(std::size_t(old.glyphs), d.records.size() * 8))};
    for (std::size_t i = 0; i < d.records.size(); ++i) {
        const Record &r = d.records[i];
        // The pad byte (the eighth) keeps its value.
        const std::string fields = le(std::uint64_t(r.offset), 2) + char(r.width) + char(r.height) + char(r.advance)
                                   + char(std::int8_t(r.left)) + char(std::int8_t(r.top));
        // Seven of each record's eight bytes are replaced.
        records.bytes.replace(i * 8, 7, fields);
    }
    out.patches.push_back(std::move(records));
    out.patches.push_back({old.bitmaps, std::string(d.bits.begin(), d.bits.end())});
    // Only a structure stores first, last and yAdvance in the dump. Its two pointers stay as they
    // were.
    if (place.structure) {
        const int p = place.pointer;
        out.patches.push_back({place.at + 2 * p, le(std::uint64_t(d.first), 2) + le(std::uint64_t(d.last), 2)
                                                     + char(std::uint8_t(d.yAdvance))});
    }
    return out;
}
