#include "buffertext.h"

#include <array>

namespace {

// Classes of a character for the pair reading: 0..15 a hexadecimal digit,
// then a dropped blank, then anything else (which ends the reading).
constexpr std::uint8_t Blank = 16;
constexpr std::uint8_t Other = 17;
constexpr std::uint8_t NoCharacter = 18; // no second character (lone last one)

constexpr std::array<std::uint8_t, 128> makeAsciiClasses()
{
    std::array<std::uint8_t, 128> table{};
    for (auto &entry : table)
        entry = Other;
    for (int c = '0'; c <= '9'; ++c)
        table[c] = static_cast<std::uint8_t>(c - '0');
    for (int c = 'A'; c <= 'F'; ++c)
        table[c] = static_cast<std::uint8_t>(c - 'A' + 10);
    for (int c = 'a'; c <= 'f'; ++c)
        table[c] = static_cast<std::uint8_t>(c - 'a' + 10);
    table[' '] = Blank;
    table['\t'] = Blank;
    table['\n'] = Blank;
    return table;
}

constexpr auto AsciiClasses = makeAsciiClasses();

bool isHigh(char16_t u) { return u >= 0xD800 && u <= 0xDBFF; }
bool isLow(char16_t u) { return u >= 0xDC00 && u <= 0xDFFF; }

// Class of the character starting at p (p < end); `units` is set to the
// UTF-16 units it takes. A surrogate pair is one character; a lone surrogate
// is one character of one unit. Nothing outside ASCII is a digit or a blank.
inline std::uint8_t classAt(const char16_t *p, const char16_t *end, int &units)
{
    const char16_t u = *p;
    if (u < 128) {
        units = 1;
        return AsciiClasses[u];
    }
    units = (isHigh(u) && p + 1 < end && isLow(p[1])) ? 2 : 1;
    return Other;
}

// Blanks are dropped, then hexadecimal digits are read from the first
// remaining character up to the first other one.
inline std::uint8_t combine(std::uint8_t first, std::uint8_t second)
{
    if (first == Blank) {
        first = second;
        second = NoCharacter;
    }
    if (first > 15)
        return 0;
    if (second > 15)
        return first;
    return static_cast<std::uint8_t>(first * 16 + second);
}

// Reads the pair that starts at p, at most two characters; returns the UTF-16
// units it took (0 at the end of the text).
inline int readPair(const char16_t *p, const char16_t *end, std::uint8_t &value)
{
    if (p >= end)
        return 0;
    int firstUnits = 0;
    const std::uint8_t first = classAt(p, end, firstUnits);
    if (p + firstUnits >= end) {
        value = combine(first, NoCharacter);
        return firstUnits;
    }
    int secondUnits = 0;
    const std::uint8_t second = classAt(p + firstUnits, end, secondUnits);
    value = combine(first, second);
    return firstUnits + secondUnits;
}

const char16_t *beginOf(QStringView text) { return text.utf16(); }
const char16_t *endOf(QStringView text) { return text.utf16() + text.size(); }

} // namespace

std::uint8_t PairValue(QStringView pair)
{
    // Same reading as the buffer's, but a caller may hand more than two
    // characters; only two digits are ever read, so the result stays a byte.
    const char16_t *p = beginOf(pair);
    const char16_t *const end = endOf(pair);
    int digits = 0;
    std::uint8_t value = 0;
    while (p < end && digits < 2) {
        int units = 0;
        const std::uint8_t cls = classAt(p, end, units);
        p += units;
        if (cls == Blank)
            continue;
        if (cls > 15)
            break;
        value = static_cast<std::uint8_t>(value * 16 + cls);
        ++digits;
    }
    return value;
}

QString BytesToBufferText(QByteArrayView bytes)
{
    static constexpr char16_t HexDigits[] = u"0123456789ABCDEF";
    QString text(bytes.size() * 2, Qt::Uninitialized);
    auto *out = reinterpret_cast<char16_t *>(text.data());
    for (const char byte : bytes) {
        const auto b = static_cast<unsigned char>(byte);
        *out++ = HexDigits[b >> 4];
        *out++ = HexDigits[b & 0xF];
    }
    return text;
}

QByteArray BufferTextToBytes(QStringView text)
{
    // At most one byte per two UTF-16 units, rounded up; trimmed afterwards
    // when surrogate pairs made characters fewer than units.
    QByteArray bytes((text.size() + 1) / 2, Qt::Uninitialized);
    char *out = bytes.data();
    const char16_t *p = beginOf(text);
    const char16_t *const end = endOf(text);
    std::uint8_t value = 0;
    while (const int units = readPair(p, end, value)) {
        p += units;
        *out++ = static_cast<char>(value);
    }
    bytes.truncate(out - bytes.constData());
    return bytes;
}

qsizetype CharacterCount(QStringView text)
{
    const char16_t *p = beginOf(text);
    const char16_t *const end = endOf(text);
    qsizetype count = 0;
    while (p < end) {
        p += (isHigh(*p) && p + 1 < end && isLow(p[1])) ? 2 : 1;
        ++count;
    }
    return count;
}

bool PairReader::next(std::uint8_t &value)
{
    const char16_t *const begin = beginOf(text_);
    const int units = readPair(begin + pos_, endOf(text_), value);
    pos_ += units;
    return units != 0;
}
