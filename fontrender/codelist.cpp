/*
 * Turns typed code lists and UTF-8 text into sorted vectors with each code once, writes such
 * vectors back as ranges, and encodes one code as UTF-8. ParseCodeList reads each comma item with
 * parseCode, once for each end of a range. Both parsers finish with sortUnique, and CodeListText
 * names each run with hexCode.
 */
#include "fontrender/codelist.h"

#include <algorithm>
#include <cstdio>

namespace {

constexpr char32_t LastCode = 0x10FFFF;

std::string_view trimmed(std::string_view s)
{
    // Only spaces and tabs are trimmed.
    while (!s.empty() && (s.front() == ' ' || s.front() == '\t'))
        s.remove_prefix(1);
    while (!s.empty() && (s.back() == ' ' || s.back() == '\t'))
        s.remove_suffix(1);
    return s;
}

std::optional<char32_t> parseCode(std::string_view s)
{
    s = trimmed(s);
    int base = 10;
    // A prefix is taken only when something follows it, so "0x" alone stays decimal and then fails
    // on the x.
    if (s.size() > 2 && s[0] == '0' && (s[1] == 'x' || s[1] == 'X')) {
        base = 16;
        s.remove_prefix(2);
    } else if (s.size() > 2 && (s[0] == 'U' || s[0] == 'u') && s[1] == '+') {
        base = 16;
        s.remove_prefix(2);
    }
    // At most 8 digits keeps the value within 32 bits, up to 0xFFFFFFFF or 99999999; the caller
    // checks it against U+10FFFF.
    if (s.empty() || s.size() > 8)
        return std::nullopt;
    std::uint32_t value = 0;
    for (char c : s) {
        int digit;
        if (c >= '0' && c <= '9')
            digit = c - '0';
        else if (base == 16 && c >= 'a' && c <= 'f')
            digit = c - 'a' + 10;
        else if (base == 16 && c >= 'A' && c <= 'F')
            digit = c - 'A' + 10;
        else
            return std::nullopt;
        value = value * std::uint32_t(base) + std::uint32_t(digit);
    }
    return char32_t(value);
}

std::string hexCode(char32_t code)
{
    char text[16];
    // At least four hex digits: 0x41 gives "U+0041", 0x1F600 gives "U+1F600".
    std::snprintf(text, sizeof text, "U+%04X", unsigned(code));
    return text;
}

void sortUnique(std::vector<char32_t> &codes)
{
    std::sort(codes.begin(), codes.end());
    codes.erase(std::unique(codes.begin(), codes.end()), codes.end());
}

} // namespace

std::optional<std::vector<char32_t>> ParseCodeList(std::string_view text, std::string &error)
{
    std::vector<char32_t> codes;
    if (trimmed(text).empty()) {
        error = "the character range is empty";
        return std::nullopt;
    }
    std::size_t start = 0;
    // The <= also parses the last item, which has no comma after it. An empty item, as in "32,,40"
    // or a trailing comma, reaches parseCode empty and is refused.
    while (start <= text.size()) {
        const std::size_t comma = std::min(text.find(',', start), text.size());
        const std::string_view item = trimmed(text.substr(start, comma - start));
        start = comma + 1;
        const std::size_t dash = item.find('-');
        const auto first = parseCode(item.substr(0, dash));
        // Without a dash, substr(0, npos) is the whole item, and the code is its own range.
        const auto last = dash == std::string_view::npos ? first : parseCode(item.substr(dash + 1));
        if (!first || !last) {
            error = "\"" + std::string(item) + "\" is not a character code or range (like 32-126 or 0xB0)";
            return std::nullopt;
        }
        if (*first > LastCode || *last > LastCode) {
            error = "\"" + std::string(item) + "\" goes beyond the last character code, U+10FFFF";
            return std::nullopt;
        }
        if (*last < *first) {
            error = "the range \"" + std::string(item) + "\" runs backwards";
            return std::nullopt;
        }
        // Both ends are included; for example 32-126 adds 95 codes.
        for (char32_t c = *first;; ++c) {
            codes.push_back(c);
            if (c == *last)
                break;
        }
    }
    sortUnique(codes);
    return codes;
}

std::optional<std::vector<char32_t>> CodesOfText(std::string_view utf8, std::string &error)
{
    std::vector<char32_t> codes;
    std::size_t i = 0;
    while (i < utf8.size()) {
        const auto lead = static_cast<unsigned char>(utf8[i]);
        // The length comes from the lead byte's high bits: 0xxxxxxx is 1, 110xxxxx is 2, 1110xxxx
        // is 3, 11110xxx is 4. A continuation byte or 0xF8 and above gives 0, which is invalid.
        // Example: C3 A9 has length 2, the lead gives 0x03, and (0x03 << 6) | 0x29 = 0xE9.
        int length = lead < 0x80 ? 1 : (lead >> 5) == 6 ? 2 : (lead >> 4) == 14 ? 3 : (lead >> 3) == 30 ? 4 : 0;
        char32_t code = length == 1 ? lead : length == 2 ? (lead & 0x1F) : length == 3 ? (lead & 0x0F) : (lead & 0x07);
        // A sequence cut off by the end of the text is invalid.
        bool valid = length > 0 && i + std::size_t(length) <= utf8.size();
        for (int k = 1; valid && k < length; ++k) {
            const auto next = static_cast<unsigned char>(utf8[i + std::size_t(k)]);
            valid = (next & 0xC0) == 0x80;
            code = (code << 6) | (next & 0x3F);
        }
        // Overlong forms, surrogates and codes past U+10FFFF are not UTF-8.
        static constexpr char32_t smallest[] = {0, 0, 0x80, 0x800, 0x10000};
        if (valid)
            valid = code >= smallest[length] && code <= LastCode && !(code >= 0xD800 && code <= 0xDFFF);
        if (!valid) {
            error = "the characters are not valid UTF-8 text (at byte " + std::to_string(i) + ")";
            return std::nullopt;
        }
        codes.push_back(code);
        i += std::size_t(length);
    }
    if (codes.empty()) {
        error = "no characters given";
        return std::nullopt;
    }
    sortUnique(codes);
    return codes;
}

std::string CodeListText(const std::vector<char32_t> &codes)
{
    std::string text;
    for (std::size_t i = 0; i < codes.size();) {
        std::size_t j = i;
        // This expects sorted codes. {0x41, 0x42, 0x43, 0xB0} gives "U+0041-U+0043, U+00B0".
        while (j + 1 < codes.size() && codes[j + 1] == codes[j] + 1)
            ++j;
        if (!text.empty())
            text += ", ";
        text += hexCode(codes[i]);
        if (j > i)
            text += "-" + hexCode(codes[j]);
        i = j + 1;
    }
    return text;
}

std::string Utf8Of(char32_t code)
{
    std::string s;
    if (code > LastCode || (code >= 0xD800 && code <= 0xDFFF))
        return s;
    if (code < 0x80) {
        s += char(code);
    } else if (code < 0x800) {
        // Example: 0xE9 gives C3 A9, and 0x20AC takes the next branch and gives E2 82 AC.
        s += char(0xC0 | (code >> 6));
        s += char(0x80 | (code & 0x3F));
    } else if (code < 0x10000) {
        s += char(0xE0 | (code >> 12));
        s += char(0x80 | ((code >> 6) & 0x3F));
        s += char(0x80 | (code & 0x3F));
    } else {
        s += char(0xF0 | (code >> 18));
        s += char(0x80 | ((code >> 12) & 0x3F));
        s += char(0x80 | ((code >> 6) & 0x3F));
        s += char(0x80 | (code & 0x3F));
    }
    return s;
}
