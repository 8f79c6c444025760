/*
 * Reads and writes u8g2 fonts. A font is a 23-byte header of field widths and metrics, then glyph
 * records whose fields are packed least significant bit first and whose pixels are run-length
 * coded. ReadU8g2 walks the one-byte-code records until a zero jump, then, when the header gives
 * an offset, the Unicode jump table and its two-byte-code records, decoding each glyph through
 * decodeGlyph. WriteU8g2 sizes the fields from the glyphs, searches the run widths for the
 * smallest output and lays records, header and table out in the same way. WriteU8g2Dump overwrites
 * a font inside a larger dump, and the source functions move the bytes in or out of a C string
 * array.
 */
#include "font/u8g2.h"

#include "font/ctokens.h"

#include <algorithm>
#include <array>
#include <cstdio>
#include <set>

namespace {

// Bytes 0 to 16 are single fields; bytes 17, 19 and 21 start three big-endian 16-bit offsets
// counted from the end of the header.
constexpr std::size_t HeaderSize = 23;

// The first bit read comes from the low bit of the first byte and becomes bit 0 of the value.
class BitReader {
public:
    BitReader(const std::uint8_t *data, std::size_t size) : data_(data), size_(size) {}
    // False when the bits run past the end.
    bool get(int count, unsigned &value)
    {
        value = 0;
        for (int i = 0; i < count; ++i) {
            // pos_ counts bits; running out returns false with the value only partly filled.
            if (pos_ >= size_ * 8)
                return false;
            if (data_[pos_ >> 3] >> (pos_ & 7) & 1)
                value |= 1u << i;
            ++pos_;
        }
        return true;
    }
    bool getSigned(int count, int &value)
    {
        unsigned v = 0;
        if (!get(count, v))
            return false;
        // Stored with a bias of 2^(count-1): with 4 bits, a stored 3 reads as 3 - 8 = -5. A
        // zero-width field reads as 0.
        value = count ? int(v) - (1 << (count - 1)) : 0;
        return true;
    }

private:
    const std::uint8_t *data_;
    std::size_t size_;
    std::size_t pos_ = 0;
};

// The mirror of BitReader: a fresh zero byte starts at every multiple of 8 bits, so unused high
// bits of the last byte stay 0.
class BitWriter {
public:
    void put(unsigned value, int count)
    {
        for (int i = 0; i < count; ++i) {
            if ((bits_ & 7) == 0)
                bytes_.push_back(0);
            if (value >> i & 1)
                bytes_.back() = char(bytes_.back() | (1 << (bits_ & 7)));
            ++bits_;
        }
    }
    // Adds the same bias getSigned removes; the value must lie within -(2^(count-1)) to
    // 2^(count-1) - 1, which signedBits guarantees.
    void putSigned(int value, int count) { put(unsigned(value + (count ? 1 << (count - 1) : 0)), count); }
    const std::string &bytes() const { return bytes_; }

private:
    std::string bytes_;
    std::size_t bits_ = 0;
};

struct Header {
    // Fields in header byte order: bytes 0 to 10 unsigned, 11 to 16 signed, then the three
    // offsets.
    int count, mode, zeros, ones, width, height, x, y, advance;
    int boxWidth, boxHeight, boxX, boxY;
    int ascentA, descentG, ascentParen, descentParen;
    std::size_t upperA, lowerA, unicode;
};

unsigned be16(const std::uint8_t *p) { return unsigned(p[0]) << 8 | p[1]; }

struct Decoded {
    FontGlyph glyph;
    // Non-empty when the glyph could not be decoded; the glyph is then not used.
    std::string failure;
};

Decoded decodeGlyph(const Header &h, const std::uint8_t *data, std::size_t size, char32_t code)
{
    Decoded d;
    d.glyph.code = code;
    BitReader bits(data, size);
    unsigned w = 0, ht = 0;
    int x = 0, y = 0, advance = 0;
    auto cut = [&] {
        d.failure = "glyph " + CodeName(code) + " needs more bits than its record's " + std::to_string(size + 2)
                    + " bytes hold";
        return d;
    };
    // The glyph's fields come first: width, height, x, y and advance, each in the header's bit
    // width.
    if (!bits.get(h.width, w) || !bits.get(h.height, ht) || !bits.getSigned(h.x, x) || !bits.getSigned(h.y, y)
        || !bits.getSigned(h.advance, advance))
        return cut();
    d.glyph.left = x;
    // y is the box's bottom above the baseline. Height 7 with y -2 gives top -5, so rows -5 to 1
    // counted downward from the baseline.
    d.glyph.top = -(y + int(ht));
    d.glyph.advance = advance;
    // A zero width has no run data, so the glyph keeps an empty bitmap.
    if (w == 0)
        return d;
    const std::size_t total = std::size_t(w) * ht;
    BitPicture picture{int(w), int(ht)};
    std::size_t p = 0;
    // Each pair skips `a` paper pixels and paints `b` ink pixels in row-major order; a repeat bit
    // of 1 applies the same pair again. Decoding stops once the position reaches width × height.
    for (;;) {
        unsigned a = 0, b = 0, again = 0;
        if (!bits.get(h.zeros, a) || !bits.get(h.ones, b))
            return cut();
        do {
            p += a;
            for (unsigned i = 0; i < b; ++i, ++p) {
                // Ink beyond the box is refused; paper alone may overshoot, which only ends the
                // loop.
                if (p >= total) {
                    d.failure = "glyph " + CodeName(code) + " has ink past its " + std::to_string(w) + " x "
                                + std::to_string(ht) + " box";
                    return d;
                }
                picture.set(std::int64_t(p % w), std::int64_t(p / w), true);
            }
            if (!bits.get(1, again))
                return cut();
        } while (again);
        if (p >= total)
            break;
    }
    // A height of 0 with a nonzero width also leaves the bitmap empty.
    if (ht)
        d.glyph.bitmap = std::move(picture);
    return d;
}

} // namespace

FontRead ReadU8g2(std::string_view in)
{
    FontRead out;
    auto fail = [&out](std::string why) {
        out.failure = std::move(why);
        out.font = Font();
        return out;
    };
    const auto *b = reinterpret_cast<const std::uint8_t *>(in.data());
    const std::size_t size = in.size();
    if (size < HeaderSize)
        return fail("the u8g2 header is cut short: " + std::to_string(size) + " of 23 bytes");
    Header h{b[0],
             b[1],
             b[2],
             b[3],
             b[4],
             b[5],
             b[6],
             b[7],
             b[8],
             b[9],
             b[10],
             std::int8_t(b[11]),
             std::int8_t(b[12]),
             std::int8_t(b[13]),
             std::int8_t(b[14]),
             std::int8_t(b[15]),
             std::int8_t(b[16]),
             be16(b + 17),
             be16(b + 19),
             be16(b + 21)};
    // No field may be wider than 8 bits; wider values are taken as a sign the data is not a u8g2
    // font.
    for (int bitsOf : {h.zeros, h.ones, h.width, h.height, h.x, h.y, h.advance})
        if (bitsOf > 8)
            return fail("the u8g2 header gives a field of " + std::to_string(bitsOf)
                        + " bits; fields take up to 8: this is no u8g2 font");
    // With both run fields 0 bits wide, every pair is (0, 0) and no pixel could ever be placed.
    if (h.zeros == 0 && h.ones == 0)
        return fail("the u8g2 header gives runs of no bits: this is no u8g2 font");
    Font &font = out.font;
    // One glyph record at `at`: its code in `codeBytes` bytes, the jump to
    // the next record, then the glyph's bits. The reason it is refused, or
    // nothing once the glyph is in the font.
    auto readRecord = [&](std::size_t at, int codeBytes) -> std::string {
        // The code is one byte, or two bytes big-endian, followed by the jump: the record's whole
        // length including code and jump. Jump 10 with a two-byte code leaves 7 bytes of glyph
        // bits.
        const unsigned code = codeBytes == 1 ? b[at] : be16(b + at);
        const unsigned jump = b[at + std::size_t(codeBytes)];
        const unsigned head = unsigned(codeBytes) + 1;
        // A jump of at least the head length makes every step move forward, so the walks below
        // always end.
        if (jump < head || at + jump > size)
            return "glyph " + CodeName(code) + "'s record (" + std::to_string(jump) + " bytes at byte "
                   + std::to_string(at) + ") runs past the font's end";
        // A code appearing twice is refused rather than overwritten.
        if (font.find(code))
            return "glyph " + CodeName(code) + " stands twice";
        Decoded d = decodeGlyph(h, b + at + head, jump - head, code);
        if (!d.failure.empty())
            return d.failure;
        font.insert(std::move(d.glyph));
        return {};
    };
    std::size_t pos = HeaderSize;
    for (;;) {
        // The code byte and the jump byte must both be readable.
        if (pos + 2 > size)
            return fail("the font is cut short at byte " + std::to_string(pos) + ": its glyphs do not end");
        // A jump of 0 ends the one-byte-code records.
        if (b[pos + 1] == 0)
            break;
        const std::string failure = readRecord(pos, 1);
        if (!failure.empty())
            return fail(failure);
        pos += b[pos + 1];
    }
    // The end of this part is the two-byte pair whose jump is 0.
    const std::size_t asciiEnd = pos + 2;
    std::size_t end = asciiEnd;
    if (h.unicode != 0) {
        // The offset counts from the header's end. The table may not start inside the records
        // already read, and it needs room for one four-byte entry.
        const std::size_t table = HeaderSize + h.unicode;
        if (table < asciiEnd || table + 4 > size)
            return fail("the Unicode part's offset " + std::to_string(h.unicode) + " lies outside the font");
        // The jump table: blocks of glyphs, each entry the jump to its block
        // and the block's last code; 0xFFFF ends it.
        std::vector<std::size_t> blocks;
        std::size_t at = table, block = table;
        for (;;) {
            if (at + 4 > size)
                return fail("the Unicode jump table is cut short");
            // Each jump counts from the previous block's start, the first from the table itself. A
            // table at 300 with entries (8, …) and (40, 0xFFFF) puts blocks at 308 and 348.
            block += be16(b + at);
            const unsigned last = be16(b + at + 2);
            at += 4;
            if (block > size)
                return fail("the Unicode jump table points past the font's end");
            blocks.push_back(block);
            if (last == 0xFFFF)
                break;
        }
        // The glyphs start at the first block, which must lie past the table's last entry.
        pos = blocks.front();
        if (pos < at)
            return fail("the Unicode glyphs start inside their jump table");
        std::set<std::size_t> unicodeStarts;
        for (;;) {
            if (pos >= size)
                return fail("the font is cut short at byte " + std::to_string(pos) + ": its Unicode glyphs do not end");
            if (b[pos] == 0)
                break; // code 0: the end (its second byte is the C string's NUL)
            // A two-byte code and its jump byte need three bytes.
            if (pos + 3 > size)
                return fail("the font is cut short at byte " + std::to_string(pos));
            const std::string failure = readRecord(pos, 2);
            if (!failure.empty())
                return fail(failure);
            unicodeStarts.insert(pos);
            pos += b[pos + 2];
        }
        // Every block must start at a record that was read or at the end marker.
        for (std::size_t s : blocks)
            if (s != pos && !unicodeStarts.count(s))
                return fail("the Unicode jump table points between glyphs (byte " + std::to_string(s) + ")");
        // out.size covers the font through its single end byte; WriteU8g2Dump uses it as the space
        // the font occupies.
        end = pos + 1;
    }
    out.size = std::int64_t(end);
    // boxY is the box's signed bottom: boxY -3 with boxHeight 12 gives descent 3 and ascent 9.
    font.descent = -h.boxY;
    font.ascent = h.boxY + h.boxHeight;
    font.lineHeight = h.boxHeight;
    return out;
}

namespace {

int unsignedBits(int max)
{
    // The smallest n with 2^n > max: 0 bits for max 0, 3 for 7, 4 for 8.
    int n = 0;
    while ((1 << n) <= max)
        ++n;
    return n;
}

int signedBits(int min, int max)
{
    // The smallest n of at least 1 whose biased range covers min..max: min -3, max 5 gives 4 bits
    // (-8..7), since 3 bits reach only 3.
    int n = 1;
    while (min < -(1 << (n - 1)) || max >= (1 << (n - 1)))
        ++n;
    return n;
}

// A glyph's pixels as runs: paper, then ink, alternating; the last may
// have no ink.
std::vector<std::pair<int, int>> rawRuns(const BitPicture &p)
{
    std::vector<std::pair<int, int>> runs;
    int zeros = 0, ones = 0;
    // Row-major, as decodeGlyph paints. A pair is emitted when ink gives way to paper: a row
    // "..##.#" gives (2,2) then (1,1).
    for (int y = 0; y < p.height(); ++y)
        for (int x = 0; x < p.width(); ++x) {
            if (p.at(x, y)) {
                ++ones;
            } else {
                if (ones) {
                    runs.emplace_back(zeros, ones);
                    zeros = ones = 0;
                }
                ++zeros;
            }
        }
    if (zeros || ones)
        runs.emplace_back(zeros, ones);
    return runs;
}

// The pairs the format holds, each run within its field's reach.
template <class Emit> void pairs(const std::vector<std::pair<int, int>> &runs, int maxZeros, int maxOnes, Emit emit)
{
    // Long paper runs are split off as (max, 0) pairs and long ink runs continue as (0, max)
    // pairs. With maxZeros 3, the run (7,2) becomes (3,0), (3,0), (1,2).
    for (auto [z, o] : runs) {
        while (z > maxZeros) {
            emit(maxZeros, 0);
            z -= maxZeros;
        }
        int take = std::min(o, maxOnes);
        emit(z, take);
        o -= take;
        while (o > 0) {
            take = std::min(o, maxOnes);
            emit(0, take);
            o -= take;
        }
    }
}

// Bits the runs take with these widths: a pair, then a repeat bit for each
// copy of it that follows and one that ends it.
std::size_t runBits(const std::vector<std::pair<int, int>> &runs, int zeros, int ones)
{
    std::size_t bits = 0;
    int lastA = -1, lastB = -1;
    // Counts exactly what writeRuns emits: a pair equal to the one before costs one repeat bit,
    // and a new pair costs both fields plus its ending bit.
    pairs(runs, (1 << zeros) - 1, (1 << ones) - 1, [&](int a, int b) {
        if (a == lastA && b == lastB)
            bits += 1;
        else
            bits += std::size_t(zeros + ones + 1);
        lastA = a;
        lastB = b;
    });
    return bits;
}

void writeRuns(BitWriter &w, const std::vector<std::pair<int, int>> &runs, int zeros, int ones)
{
    std::vector<std::pair<int, int>> list;
    pairs(runs, (1 << zeros) - 1, (1 << ones) - 1, [&](int a, int b) { list.emplace_back(a, b); });
    // Consecutive equal pairs are written once, with a 1 bit for each extra copy and a 0 to close
    // the group.
    for (std::size_t i = 0; i < list.size();) {
        w.put(unsigned(list[i].first), zeros);
        w.put(unsigned(list[i].second), ones);
        std::size_t j = i + 1;
        while (j < list.size() && list[j] == list[i]) {
            w.put(1, 1);
            ++j;
        }
        w.put(0, 1);
        i = j;
    }
}

} // namespace

U8g2Bytes WriteU8g2(const Font &font)
{
    U8g2Bytes out;
    U8g2Widths &wd = out.widths;
    int maxW = 0, maxH = 0, minX = 0, maxX = 0, minY = 0, maxY = 0, minA = 0, maxA = 0;
    bool firstGlyph = true;
    // The first pass refuses glyphs that cannot fit a record and gathers the ranges the field
    // widths must cover; y is the box bottom above the baseline, the inverse of decodeGlyph.
    for (const FontGlyph &g : font.glyphs) {
        const int w = g.bitmap.width(), h = g.bitmap.height();
        const int y = -(g.top + h);
        if (g.code > 0xFFFF)
            return out.failure = "glyph " + CodeName(g.code) + " lies beyond u8g2's codes (up to U+FFFF)", out;
        if (w > 255 || h > 255)
            return out.failure = "glyph " + CodeName(g.code) + "'s box is " + std::to_string(w) + " x "
                                 + std::to_string(h) + "; u8g2 takes sides up to 255",
                   out;
        for (int v : {g.left, y, g.advance})
            if (v < -128 || v > 127)
                return out.failure = "glyph " + CodeName(g.code) + " has an offset or advance of " + std::to_string(v)
                                     + "; u8g2 takes -128 to 127",
                       out;
        maxW = std::max(maxW, w);
        maxH = std::max(maxH, h);
        // The first glyph seeds the ranges, so 0 is not counted unless some glyph has it.
        if (firstGlyph) {
            minX = maxX = g.left;
            minY = maxY = y;
            minA = maxA = g.advance;
            firstGlyph = false;
        }
        minX = std::min(minX, g.left), maxX = std::max(maxX, g.left);
        minY = std::min(minY, y), maxY = std::max(maxY, y);
        minA = std::min(minA, g.advance), maxA = std::max(maxA, g.advance);
    }
    // With no glyphs every range is 0: width and height take 0 bits and each signed field takes 1.
    wd.width = unsignedBits(maxW);
    wd.height = unsignedBits(maxH);
    wd.x = signedBits(minX, maxX);
    wd.y = signedBits(minY, maxY);
    wd.advance = signedBits(minA, maxA);
    const int headBits = wd.width + wd.height + wd.x + wd.y + wd.advance;

    std::vector<std::vector<std::pair<int, int>>> runs;
    runs.reserve(font.glyphs.size());
    for (const FontGlyph &g : font.glyphs)
        runs.push_back(rawRuns(g.bitmap));
    // The search: every pair of run widths, the one with the fewest bytes.
    std::size_t best = SIZE_MAX;
    std::string tooLarge;
    // All 64 width pairs are priced. A record costs its code bytes, one jump byte and its bits
    // rounded up to bytes. Ties keep the earlier pair because the comparison is strict.
    for (int zeros = 1; zeros <= 8; ++zeros)
        for (int ones = 1; ones <= 8; ++ones) {
            std::size_t total = 0;
            bool fits = true;
            for (std::size_t i = 0; i < runs.size() && fits; ++i) {
                const std::size_t bits =
                    headBits + (font.glyphs[i].bitmap.isNull() ? 0 : runBits(runs[i], zeros, ones));
                const std::size_t bytes = (font.glyphs[i].code > 255 ? 3 : 2) + (bits + 7) / 8;
                // The record's length must fit its one-byte jump.
                if (bytes > 255) {
                    fits = false;
                    tooLarge = "glyph " + CodeName(font.glyphs[i].code) + " needs " + std::to_string(bytes)
                               + " bytes; a u8g2 glyph record holds up to 255";
                }
                total += bytes;
            }
            if (fits && total < best) {
                best = total;
                wd.zeros = zeros;
                wd.ones = ones;
            }
        }
    // Still SIZE_MAX only when every width pair left some record too large; tooLarge then holds
    // the last such glyph's message. An empty font totals 0 and passes.
    if (best == SIZE_MAX)
        return out.failure = tooLarge, out;

    std::vector<std::string> records;
    records.reserve(font.glyphs.size());
    for (std::size_t i = 0; i < font.glyphs.size(); ++i) {
        const FontGlyph &g = font.glyphs[i];
        BitWriter w;
        w.put(unsigned(g.bitmap.width()), wd.width);
        w.put(unsigned(g.bitmap.height()), wd.height);
        w.putSigned(g.left, wd.x);
        w.putSigned(-(g.top + g.bitmap.height()), wd.y);
        w.putSigned(g.advance, wd.advance);
        if (!g.bitmap.isNull())
            writeRuns(w, runs[i], wd.zeros, wd.ones);
        std::string r;
        // Codes above 255 take two big-endian bytes; the jump counts code, jump and bits: one code
        // byte and 5 bit bytes give 7.
        if (g.code > 255)
            r += char(g.code >> 8);
        r += char(g.code & 0xFF);
        r += char((g.code > 255 ? 3 : 2) + w.bytes().size());
        records.push_back(r + w.bytes());
    }

    // The box that covers every glyph's ink, and the reference heights.
    Font inked;
    // Glyphs are cropped to their ink so that the box and the reference heights ignore blank
    // margins.
    for (const FontGlyph &g : font.glyphs)
        inked.glyphs.push_back(CropToInk(g));
    const FontBox ink = FontBoundingBox(inked);
    // Heights of the reference glyphs' ink, 0 for one the font lacks.
    auto above = [&](char32_t c) {
        const FontGlyph *g = inked.find(c);
        // Height of the ink's top above the baseline; `below` gives the ink's bottom in u8g2's y,
        // negative when below the baseline.
        return g && !g->bitmap.isNull() ? -g->top : 0;
    };
    auto below = [&](char32_t c) {
        const FontGlyph *g = inked.find(c);
        return g && !g->bitmap.isNull() ? -(g->top + g->bitmap.height()) : 0;
    };
    // Build mode: 0 for glyphs of their own boxes, 1 when every box shares
    // height and top, 2 when every box is also the font's whole cell.
    int mode = 0;
    // Mode 1 also requires every glyph to have a bitmap.
    if (!font.glyphs.empty()) {
        const FontGlyph &f = font.glyphs.front();
        const bool sameHeight = std::all_of(font.glyphs.begin(), font.glyphs.end(), [&](const FontGlyph &g) {
            return g.bitmap.height() == f.bitmap.height() && g.top == f.top && !g.bitmap.isNull();
        });
        const bool sameCell = sameHeight && std::all_of(font.glyphs.begin(), font.glyphs.end(), [&](const FontGlyph &g) {
            return g.bitmap.width() == f.bitmap.width() && g.left == f.left && g.advance == f.advance;
        });
        mode = sameCell ? 2 : sameHeight ? 1 : 0;
    }

    std::string s(HeaderSize, '\0');
    // The count field is one byte, so it is capped at 255.
    s[0] = char(std::min<std::size_t>(font.glyphs.size(), 255));
    s[1] = char(mode);
    s[2] = char(wd.zeros);
    s[3] = char(wd.ones);
    s[4] = char(wd.width);
    s[5] = char(wd.height);
    s[6] = char(wd.x);
    s[7] = char(wd.y);
    s[8] = char(wd.advance);
    s[9] = char(ink.width);
    s[10] = char(ink.height);
    s[11] = char(std::int8_t(ink.left));
    // The box's bottom, in the same signed y that ReadU8g2 turns into the descent.
    s[12] = char(std::int8_t(-(ink.top + ink.height)));
    s[13] = char(std::int8_t(above('A')));
    s[14] = char(std::int8_t(below('g')));
    s[15] = char(std::int8_t(above('(')));
    s[16] = char(std::int8_t(below(')')));
    // Offsets from the header's end of the first record with code ≥ 'A' and ≥ 'a'; when there is
    // none, they point at the end marker.
    std::size_t upperA = SIZE_MAX, lowerA = SIZE_MAX;
    std::size_t i = 0;
    // The one-byte-code part takes records from the front of font.glyphs until the first code
    // above 255.
    for (; i < font.glyphs.size() && font.glyphs[i].code <= 255; ++i) {
        if (upperA == SIZE_MAX && font.glyphs[i].code >= 'A')
            upperA = s.size() - HeaderSize;
        if (lowerA == SIZE_MAX && font.glyphs[i].code >= 'a')
            lowerA = s.size() - HeaderSize;
        s += records[i];
    }
    if (upperA == SIZE_MAX)
        upperA = s.size() - HeaderSize;
    if (lowerA == SIZE_MAX)
        lowerA = s.size() - HeaderSize;
    // The reader sees this pair's jump of 0 as the end of the one-byte-code records.
    s += std::string(2, '\0');
    // Always nonzero, so ReadU8g2 parses the jump table even for a font without Unicode glyphs.
    const std::size_t unicode = s.size() - HeaderSize;
    // The jump table: blocks of up to 100 glyphs; the last entry's code
    // 0xFFFF sends every code beyond into the last block.
    std::vector<std::size_t> blockStarts; // from the first Unicode glyph
    std::vector<unsigned> blockLast;
    std::string glyphs;
    for (std::size_t k = i, n = 0; k < font.glyphs.size(); ++k, ++n) {
        // Every 100th glyph opens a block. 100 records of at most 255 bytes span at most 25500
        // bytes, so each jump fits 16 bits.
        if (n % 100 == 0) {
            blockStarts.push_back(glyphs.size());
            blockLast.push_back(0);
        }
        glyphs += records[k];
        blockLast.back() = unsigned(font.glyphs[k].code);
    }
    // With no Unicode glyphs, one entry jumps straight to the end marker.
    if (blockStarts.empty()) {
        blockStarts.push_back(0);
        blockLast.push_back(0xFFFF);
    }
    blockLast.back() = 0xFFFF;
    const std::size_t tableSize = 4 * blockStarts.size();
    std::size_t previous = 0;
    for (std::size_t k = 0; k < blockStarts.size(); ++k) {
        // The first jump skips the table itself, e.g. 12 bytes for three blocks; each later jump
        // is the distance between block starts.
        const std::size_t jump = k == 0 ? tableSize : blockStarts[k] - previous;
        previous = blockStarts[k];
        s += char(jump >> 8);
        s += char(jump & 0xFF);
        s += char(blockLast[k] >> 8);
        s += char(blockLast[k] & 0xFF);
    }
    s += glyphs;
    s += '\0'; // the end; the C string's NUL is its second byte
    // The offsets fit the header's 16 bits: at most 256 records of at most
    // 255 bytes come before the Unicode part.
    s[17] = char(upperA >> 8);
    s[18] = char(upperA & 0xFF);
    s[19] = char(lowerA >> 8);
    s[20] = char(lowerA & 0xFF);
    s[21] = char(unicode >> 8);
    s[22] = char(unicode & 0xFF);
    out.bytes = std::move(s);
    return out;
}

FontPatches WriteU8g2Dump(std::string_view dump, std::int64_t offset, const Font &font)
{
    // The offset must lie inside the dump, since the old font is read from there.
    if (offset < 0 || offset >= std::int64_t(dump.size()))
        return {{}, "offset " + std::to_string(offset) + " lies outside the dump (" + std::to_string(dump.size())
                        + " bytes)"};
    // The old font's record walk gives old.size, the bytes it occupies, which bounds the new one.
    const FontRead old = ReadU8g2(dump.substr(std::size_t(offset)));
    if (!old.ok())
        return {{}, "no u8g2 font to replace at offset " + std::to_string(offset) + ": " + old.failure};
    U8g2Bytes encoded = WriteU8g2(font);
    if (!encoded.ok())
        return {{}, encoded.failure};
    if (std::int64_t(encoded.bytes.size()) > old.size)
        return {{}, "the font needs " + std::to_string(encoded.bytes.size()) + " bytes; the old font at offset "
                        + std::to_string(offset) + " takes " + std::to_string(old.size)};
    // A shorter font takes its end's second zero too, so that a search for a
    // missing code stops there and not in the old font's rest.
    if (std::int64_t(encoded.bytes.size()) < old.size)
        encoded.bytes += '\0';
    // One patch at the offset; bytes past the new font and its extra zero keep the old font's
    // rest.
    return {{{offset, std::move(encoded.bytes)}}, {}};
}

CStringArray ReadCStringArray(std::string_view text, const std::string &wanted)
{
    CStringArray out;
    const CTokens lexed = TokenizeC(text);
    if (!lexed.failure.empty())
        return out.failure = lexed.failure, out;
    const std::vector<CToken> &t = lexed.tokens;
    std::vector<std::pair<std::string, std::string>> arrays;
    // Each array declaration whose initializer starts with string tokens is collected; adjacent
    // string tokens are joined, as C joins adjacent literals.
    for (std::size_t i = 0; i + 1 < t.size(); ++i) {
        const auto decl = CArrayDeclarationAt(t, i);
        if (!decl)
            continue;
        std::size_t k = decl->second;
        std::string bytes;
        bool any = false;
        while (k < t.size() && t[k].kind == CToken::Kind::String) {
            bytes += t[k].text;
            any = true;
            ++k;
        }
        if (any)
            arrays.emplace_back(t[i].text, std::move(bytes));
    }
    std::string names;
    for (const auto &a : arrays)
        names += (names.empty() ? "" : ", ") + a.first;
    if (arrays.empty())
        return out.failure = "no array initialized with a string is declared in it", out;
    for (auto &a : arrays)
        if (wanted.empty() ? arrays.size() == 1 : a.first == wanted) {
            out.name = a.first;
            out.bytes = std::move(a.second);
            return out;
        }
    out.failure = wanted.empty() ? "it declares several fonts (" + names + "); name one with --array"
                                 : "it declares no font \"" + wanted + "\"; it has " + names;
    return out;
}

std::string WriteCStringArray(std::string_view bytes, const std::string &name, FontCStyle style,
                              const std::string &comment)
{
    std::string s = "/*\n" + comment + "*/\n#include <stdint.h>\n";
    if (style == FontCStyle::Arduino)
        s += "#ifdef __AVR__\n#include <avr/pgmspace.h>\n#endif\n#ifndef PROGMEM\n#define PROGMEM\n#endif\n";
    // The declared size counts the literal's terminating NUL, which serves as the u8g2 end
    // marker's second byte.
    s += "const uint8_t " + name + "[" + std::to_string(bytes.size() + 1) + "]"
         + (style == FontCStyle::Arduino ? " PROGMEM" : "") + " =\n  \"";
    std::size_t lineLength = 0;
    for (std::size_t i = 0; i < bytes.size(); ++i) {
        const auto c = std::uint8_t(bytes[i]);
        std::string piece;
        // Three octal digits always, so that a digit after one is not read into it.
        if (c < 0x20 || c > 0x7E || c == '"' || c == '\\' || c == '?') {
            char e[8];
            std::snprintf(e, sizeof e, "\\%03o", c);
            piece = e;
        } else {
            piece = std::string(1, char(c));
        }
        // Long lines are wrapped by closing the literal and opening a new one; the compiler joins
        // them back together.
        if (lineLength + piece.size() > 76) {
            s += "\"\n  \"";
            lineLength = 0;
        }
        s += piece;
        lineLength += piece.size();
    }
    s += "\";\n";
    return s;
}

FontRead ReadU8g2Source(std::string_view text, const std::string &wanted)
{
    const CStringArray a = ReadCStringArray(text, wanted);
    if (!a.failure.empty())
        return {{}, a.failure};
    FontRead read = ReadU8g2(a.bytes);
    // The array's name becomes the font's name only when the bytes decode.
    if (read.ok())
        read.font.name = a.name;
    return read;
}

FontBytes WriteU8g2Source(const Font &font, const std::string &name, FontCStyle style)
{
    const U8g2Bytes encoded = WriteU8g2(font);
    if (!encoded.ok())
        return {{}, encoded.failure};
    // The comment gives the font's own name when it has one, else the array name, then the glyph
    // count and the byte count.
    std::string comment = "  Fontname: " + (font.name.empty() ? name : font.name) + "\n";
    comment += "  Glyphs: " + std::to_string(font.glyphs.size()) + "\n";
    comment += "  Bytes: " + std::to_string(encoded.bytes.size()) + "\n";
    return {WriteCStringArray(encoded.bytes, name, style, comment), {}};
}
