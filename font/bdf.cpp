/*
 * Reads and writes bitmap fonts in the BDF text format. ReadBdf walks the text through Lines,
 * which skips blank lines, numbers every line from 1 for its "line N: " messages and splits each
 * line into a keyword and words. It fills a Font, and on the first error it returns only the
 * message, with an empty font. Glyphs with a negative encoding are counted but not kept. WriteBdf
 * writes a Font back in the same keyword layout and turns each glyph's left and top back into BDF
 * box offsets, so a glyph that was read writes back with the same BBX.
 */
#include "font/bdf.h"

#include "graph/bitbytes.h"

#include <algorithm>
#include <charconv>
#include <iterator>
#include <cmath>
#include <vector>

namespace {

// One line split into words; a quoted value stays one word with its quotes.
struct Line {
    std::string_view keyword;
    std::string_view rest; // everything after the keyword, blanks trimmed
    std::vector<std::string_view> words;
    int number = 0; // from 1
};

// Strips spaces and tabs at both ends and a carriage return at the end, so lines ending in CR LF
// read as lines ending in LF.
std::string_view trim(std::string_view s)
{
    while (!s.empty() && (s.front() == ' ' || s.front() == '\t'))
        s.remove_prefix(1);
    while (!s.empty() && (s.back() == ' ' || s.back() == '\t' || s.back() == '\r'))
        s.remove_suffix(1);
    return s;
}

class Lines {
public:
    explicit Lines(std::string_view text) : text_(text) {}
    // Fills `line` with the next non-blank line and returns true, or returns false at the end of
    // the text. Blank lines are skipped but still counted, so `number` stays the line's place in
    // the file.
    bool next(Line &line)
    {
        while (pos_ < text_.size()) {
            // A last line without a newline ends at the end of the text; pos_ then passes the size
            // and the loop stops.
            const std::size_t end = std::min(text_.find('\n', pos_), text_.size());
            const std::string_view raw = trim(text_.substr(pos_, end - pos_));
            pos_ = end + 1;
            ++number_;
            if (raw.empty())
                continue;
            line = Line{};
            line.number = number_;
            // Example: "BBX 5 7 0 -2" gives keyword "BBX", rest "5 7 0 -2" and four words; a line
            // of one word has an empty rest and no words.
            const std::size_t blank = raw.find_first_of(" \t");
            line.keyword = raw.substr(0, blank);
            line.rest = blank == std::string_view::npos ? std::string_view() : trim(raw.substr(blank));
            std::string_view r = line.rest;
            while (!r.empty()) {
                const std::size_t b = r.find_first_of(" \t");
                line.words.push_back(r.substr(0, b));
                r = b == std::string_view::npos ? std::string_view() : trim(r.substr(b));
            }
            return true;
        }
        return false;
    }
    // The number of the last line counted, including a blank one before the end; used where no
    // line could be read.
    int number() const { return number_; }

private:
    std::string_view text_;
    std::size_t pos_ = 0;
    int number_ = 0;
};

// from_chars takes no leading plus sign, so one is dropped first; the whole word must be a number,
// so "12px" fails.
bool toInt(std::string_view word, long long &value)
{
    if (!word.empty() && word.front() == '+')
        word.remove_prefix(1);
    const auto [end, ec] = std::from_chars(word.data(), word.data() + word.size(), value);
    return ec == std::errc() && end == word.data() + word.size();
}

// Reads the first `count` words as numbers; words after them are ignored, and too few words or a
// non-number fails.
bool ints(const Line &line, std::size_t count, long long *values)
{
    if (line.words.size() < count)
        return false;
    for (std::size_t i = 0; i < count; ++i)
        if (!toInt(line.words[i], values[i]))
            return false;
    return true;
}

std::string at(int line) { return "line " + std::to_string(line) + ": "; }

} // namespace

BdfRead ReadBdf(std::string_view text)
{
    BdfRead out;
    // Each error ends the read: the message is kept and the partly filled font is dropped, so a
    // caller gets a font only when failure is empty.
    auto fail = [&out](std::string why) {
        out.failure = std::move(why);
        out.font = Font();
        return out;
    };
    Lines lines(text);
    Line line;
    // The first non-blank line must be STARTFONT; its version word is not checked.
    if (!lines.next(line) || line.keyword != "STARTFONT")
        return fail("not a BDF font: it does not start with STARTFONT");
    Font &font = out.font;
    long long boxValues[4] = {0, 0, 0, 0};
    bool haveBox = false;
    std::optional<long long> ascent, descent;
    bool ended = false;
    // Keywords not handled here (SIZE, CHARS, COMMENT and others) are skipped, and nothing after
    // ENDFONT is read.
    while (!ended && lines.next(line)) {
        const std::string_view k = line.keyword;
        if (k == "FONT") {
            font.name = std::string(line.rest);
        } else if (k == "FONTBOUNDINGBOX") {
            if (!ints(line, 4, boxValues))
                return fail(at(line.number) + "FONTBOUNDINGBOX needs four numbers");
            if (std::any_of(std::begin(boxValues), std::end(boxValues),
                            [](long long v) { return std::llabs(v) > MaxGlyphSide; }))
                return fail(at(line.number) + "FONTBOUNDINGBOX needs numbers between -4096 and 4096");
            haveBox = true;
        } else if (k == "STARTPROPERTIES") {
            // Every property is kept as written, quotes included, for WriteBdf to write back.
            // FONT_ASCENT and FONT_DESCENT are also read as numbers when their whole value is one,
            // and a later one overrides an earlier one.
            for (;;) {
                if (!lines.next(line))
                    return fail("the properties do not end (no ENDPROPERTIES)");
                if (line.keyword == "ENDPROPERTIES")
                    break;
                font.properties.emplace_back(std::string(line.keyword), std::string(line.rest));
                long long v = 0;
                const bool metric = line.keyword == "FONT_ASCENT" || line.keyword == "FONT_DESCENT";
                if (!metric || !toInt(line.rest, v))
                    continue;
                // A line's metrics beyond any glyph's side are no font's.
                if (std::llabs(v) > MaxGlyphSide)
                    return fail(at(line.number) + std::string(line.keyword) + " needs a number between -4096 and 4096");
                (line.keyword == "FONT_ASCENT" ? ascent : descent) = v;
            }
        } else if (k == "STARTCHAR") {
            FontGlyph glyph;
            glyph.name = std::string(line.rest);
            const int startLine = line.number;
            std::optional<long long> encoding;
            long long bbx[4] = {0, 0, 0, 0};
            bool haveBbx = false, haveAdvance = false;
            for (;;) {
                if (!lines.next(line))
                    return fail(at(startLine) + "glyph \"" + glyph.name + "\" does not end (no ENDCHAR)");
                // Only the first word is read: "ENCODING -1 65" gives a negative, unencoded glyph,
                // whatever follows.
                if (line.keyword == "ENCODING") {
                    long long v = 0;
                    if (line.words.empty() || !toInt(line.words[0], v))
                        return fail(at(line.number) + "ENCODING needs a number");
                    encoding = v;
                } else if (line.keyword == "DWIDTH") {
                    long long v[1];
                    if (!ints(line, 1, v) || v[0] < -MaxGlyphSide || v[0] > MaxGlyphSide)
                        return fail(at(line.number) + "DWIDTH needs an advance between -4096 and 4096");
                    glyph.advance = int(v[0]);
                    haveAdvance = true;
                } else if (line.keyword == "BBX") {
                    if (!ints(line, 4, bbx))
                        return fail(at(line.number) + "BBX needs four numbers");
                    if (bbx[0] < 0 || bbx[1] < 0 || bbx[0] > MaxGlyphSide || bbx[1] > MaxGlyphSide)
                        return fail(at(line.number) + "the glyph's box is " + std::to_string(bbx[0]) + " x "
                                    + std::to_string(bbx[1]) + "; sides run from 0 to 4096");
                    if (std::llabs(bbx[2]) > MaxGlyphSide || std::llabs(bbx[3]) > MaxGlyphSide)
                        return fail(at(line.number) + "the glyph's box offset lies beyond 4096 pixels");
                    haveBbx = true;
                } else if (line.keyword == "BITMAP") {
                    if (!haveBbx)
                        return fail(at(line.number) + "BITMAP before the glyph's BBX");
                    const int w = int(bbx[0]), h = int(bbx[1]);
                    BitPicture picture(w, h);
                    // Each row takes its width in whole bytes: w = 5 needs 1 byte, or 2 hex
                    // digits; w = 12 needs 2 bytes, or 4 digits.
                    const std::size_t rowBytes = (std::size_t(w) + 7) / 8;
                    for (int y = 0; y < h; ++y) {
                        // Running out of lines, or meeting ENDCHAR before h rows, fails with the
                        // number of rows that did come.
                        if (!lines.next(line) || line.keyword == "ENDCHAR")
                            return fail(at(lines.number()) + "glyph \"" + glyph.name + "\" has " + std::to_string(y)
                                        + " bitmap rows of " + std::to_string(h));
                        const std::string_view hex = line.keyword;
                        // Digits beyond the row's bytes must still be hex but are not stored; any
                        // word after the row fails.
                        if (hex.size() < rowBytes * 2 || !line.rest.empty())
                            return fail(at(line.number) + "a bitmap row needs " + std::to_string(rowBytes * 2)
                                        + " hex digits");
                        for (std::size_t i = 0; i < rowBytes; ++i) {
                            const int hi = HexDigitValue(hex[2 * i]), lo = HexDigitValue(hex[2 * i + 1]);
                            if (hi < 0 || lo < 0)
                                return fail(at(line.number) + "\"" + std::string(hex) + "\" is no row of hex digits");
                            picture.row(y)[i] = std::uint8_t(hi << 4 | lo);
                        }
                        for (std::size_t i = rowBytes * 2; i < hex.size(); ++i)
                            if (HexDigitValue(hex[i]) < 0)
                                return fail(at(line.number) + "\"" + std::string(hex) + "\" is no row of hex digits");
                        // Bits past the box's width are padding: kept clear.
                        if (w % 8)
                            picture.row(y)[rowBytes - 1] &= LastByteMask(w);
                    }
                    glyph.bitmap = std::move(picture);
                } else if (line.keyword == "ENDCHAR") {
                    break;
                } else if (line.keyword == "STARTCHAR" || line.keyword == "ENDFONT") {
                    return fail(at(line.number) + "glyph \"" + glyph.name + "\" does not end (no ENDCHAR)");
                }
            }
            // A BBX is required even of a glyph that is then dropped as unencoded.
            if (!encoding)
                return fail(at(startLine) + "glyph \"" + glyph.name + "\" has no ENCODING");
            if (!haveBbx)
                return fail(at(startLine) + "glyph \"" + glyph.name + "\" has no BBX");
            // A negative encoding is only counted in `unencoded`; the glyph is not kept, so
            // WriteBdf never sees it.
            if (*encoding < 0) {
                ++out.unencoded;
                continue;
            }
            if (*encoding > 0x10FFFF)
                return fail(at(startLine) + "glyph \"" + glyph.name + "\" has an encoding beyond Unicode");
            if (!haveAdvance)
                glyph.advance = int(bbx[0]); // older files give SWIDTH only
            glyph.code = char32_t(*encoding);
            glyph.left = int(bbx[2]);
            // BBX gives the box's lower edge above the baseline; top is the box's upper edge,
            // negative above the baseline. Example: BBX 5 7 0 -2 gives top = -(-2 + 7) = -5.
            glyph.top = -int(bbx[3] + bbx[1]);
            if (font.find(glyph.code))
                return fail(at(startLine) + "encoding " + std::to_string(*encoding) + " stands twice");
            // A code above the last glyph's code is appended directly; any other code goes through
            // Font::insert.
            if (!font.glyphs.empty() && font.glyphs.back().code < glyph.code)
                font.glyphs.push_back(std::move(glyph));
            else
                font.insert(std::move(glyph));
        } else if (k == "ENDFONT") {
            ended = true;
        }
    }
    if (!ended)
        return fail("the font does not end (no ENDFONT)");
    // Without the properties, the bounding box decides: FONTBOUNDINGBOX 8 16 0 -4 gives ascent 16
    // + -4 = 12 and descent 4, so a line height of 16. With neither, both are 0.
    font.ascent = int(ascent.value_or(haveBox ? boxValues[1] + boxValues[3] : 0));
    font.descent = int(descent.value_or(haveBox ? -boxValues[3] : 0));
    font.lineHeight = font.ascent + font.descent;
    return out;
}

namespace {

// Writes each of the row's bytes as two uppercase hex digits, padding bits included, as ReadBdf
// reads them back.
std::string hexRow(const BitPicture &picture, int y)
{
    static const char digits[] = "0123456789ABCDEF";
    std::string s;
    for (std::size_t i = 0; i < picture.rowBytes(); ++i) {
        s += digits[picture.row(y)[i] >> 4];
        s += digits[picture.row(y)[i] & 15];
    }
    return s;
}

} // namespace

// Builds the whole file in one string. The bounding box from FontBoundingBox is written with its
// lower edge as the offset, the same turn each glyph's BBX gets.
std::string WriteBdf(const Font &font)
{
    const FontBox box = FontBoundingBox(font);
    std::string s = "STARTFONT 2.1\n";
    s += "FONT " + (font.name.empty() ? std::string("-quillbit-font") : font.name) + "\n";
    int pixelSize = font.ascent + font.descent;
    // A PIXEL_SIZE property whose value starts with a number overrides ascent plus descent; the
    // number is read up to its first non-digit, and the last such property wins.
    for (const auto &[key, value] : font.properties) {
        long long v = 0;
        if (key == "PIXEL_SIZE" && std::from_chars(value.data(), value.data() + value.size(), v).ec == std::errc())
            pixelSize = int(v);
    }
    // A size of 0 or less would make SWIDTH divide by zero or flip its sign, so the box height, at
    // least 1, is used instead.
    if (pixelSize <= 0)
        pixelSize = std::max(1, box.height);
    s += "SIZE " + std::to_string(pixelSize) + " 75 75\n";
    s += "FONTBOUNDINGBOX " + std::to_string(box.width) + " " + std::to_string(box.height) + " "
         + std::to_string(box.left) + " " + std::to_string(-(box.top + box.height)) + "\n";
    std::vector<std::pair<std::string, std::string>> properties;
    bool haveAscent = false, haveDescent = false;
    // Properties keep their order. FONT_ASCENT and FONT_DESCENT take the font's current values,
    // and either one that is missing is added at the end, so the header always states both.
    for (const auto &[key, value] : font.properties) {
        if (key == "FONT_ASCENT") {
            properties.emplace_back(key, std::to_string(font.ascent));
            haveAscent = true;
        } else if (key == "FONT_DESCENT") {
            properties.emplace_back(key, std::to_string(font.descent));
            haveDescent = true;
        } else {
            properties.emplace_back(key, value);
        }
    }
    if (!haveAscent)
        properties.emplace_back("FONT_ASCENT", std::to_string(font.ascent));
    if (!haveDescent)
        properties.emplace_back("FONT_DESCENT", std::to_string(font.descent));
    s += "STARTPROPERTIES " + std::to_string(properties.size()) + "\n";
    for (const auto &[key, value] : properties)
        s += key + (value.empty() ? "" : " " + value) + "\n";
    s += "ENDPROPERTIES\n";
    s += "CHARS " + std::to_string(font.glyphs.size()) + "\n";
    for (const FontGlyph &g : font.glyphs) {
        s += "STARTCHAR " + (g.name.empty() ? CodeName(g.code) : g.name) + "\n";
        s += "ENCODING " + std::to_string(g.code) + "\n";
        // The scalable width in thousandths of the pixel size, rounded: advance 8 at pixel size 16
        // gives 500.
        const long swidth = std::lround(g.advance * 1000.0 / pixelSize);
        s += "SWIDTH " + std::to_string(swidth) + " 0\n";
        s += "DWIDTH " + std::to_string(g.advance) + " 0\n";
        const int w = g.bitmap.width(), h = g.bitmap.height();
        // The inverse of ReadBdf's top: top -5 with h 7 writes a lower offset of -(-5 + 7) = -2.
        s += "BBX " + std::to_string(w) + " " + std::to_string(h) + " " + std::to_string(g.left) + " "
             + std::to_string(-(g.top + h)) + "\n";
        s += "BITMAP\n";
        for (int y = 0; y < h; ++y)
            s += hexRow(g.bitmap, y) + "\n";
        s += "ENDCHAR\n";
    }
    s += "ENDFONT\n";
    return s;
}
