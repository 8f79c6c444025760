#include "numbers.h"

#include <charconv>
#include <cmath>
#include <cstdint>
#include <limits>
#include <string>
#include <system_error>

namespace {

constexpr double MaxFinite = std::numeric_limits<double>::max();

bool isBlank(char16_t c) { return c == u' ' || c == u'\t' || c == u'\n'; }

bool isDigit(char c) { return c >= '0' && c <= '9'; }

int digitValue(char c, int base)
{
    int d = -1;
    if (c >= '0' && c <= '9')
        d = c - '0';
    else if (c >= 'A' && c <= 'F')
        d = c - 'A' + 10;
    else if (c >= 'a' && c <= 'f')
        d = c - 'a' + 10;
    return d < base ? d : -1;
}

// Can this character stand anywhere in a number of any of the three forms?
// Used only to stop copying a long text early; the parsers decide the rest.
bool mayBelongToNumber(char16_t c)
{
    if (c >= u'0' && c <= u'9')
        return true;
    switch (c) {
    case u'A': case u'B': case u'C': case u'D': case u'E': case u'F':
    case u'a': case u'b': case u'c': case u'd': case u'e': case u'f':
    case u'H': case u'h': case u'O': case u'o':
    case u'&': case u'+': case u'-': case u'.':
        return true;
    default:
        return false;
    }
}

// The text without blanks, tabs and line feeds, as ASCII. Copying stops at the
// first character that cannot be part of a number (it is kept as '\x7f', a
// character that ends every reading), so a long text costs only its prefix.
std::string compactAscii(QStringView text)
{
    std::string out;
    for (const QChar qc : text) {
        const char16_t c = qc.unicode();
        if (isBlank(c))
            continue;
        if (!mayBelongToNumber(c)) {
            out.push_back('\x7f');
            break;
        }
        out.push_back(static_cast<char>(c));
    }
    return out;
}

// Digits of base 8 or 16 after "&O"/"&H". A value that fits in 32 bits (at
// most 8 significant hex digits; at most 11 octal ones, not above
// 37777777777) is taken as 32-bit two's complement, so FFFFFFF0 is -16;
// anything longer gives the plain unsigned value, correctly rounded.
double radixValue(const char *p, const char *end, int base)
{
    const int bitsPerDigit = base == 16 ? 4 : 3;
    while (p < end && *p == '0')
        ++p;

    // The leading 60 bits exactly, a sticky bit for any non-zero digit below
    // them, and the count of digits dropped; rounding once at the end avoids
    // the double rounding that digit-by-digit accumulation in a double has.
    std::uint64_t head = 0;
    int headBits = 0;
    bool sticky = false;
    std::int64_t droppedDigits = 0;
    for (; p < end; ++p) {
        const int d = digitValue(*p, base);
        if (d < 0)
            break;
        if (headBits + bitsPerDigit <= 60) {
            head = head * static_cast<unsigned>(base) + static_cast<unsigned>(d);
            headBits += bitsPerDigit;
        } else {
            sticky = sticky || d != 0;
            // Beyond ~1100 bits the result is capped anyway; stop counting.
            if (droppedDigits < 4096)
                ++droppedDigits;
        }
    }

    if (droppedDigits == 0 && head <= 0xFFFFFFFFu)
        return static_cast<double>(static_cast<std::int32_t>(static_cast<std::uint32_t>(head)));

    // With the sticky bit as the lowest bit a tie can only be a true tie.
    const std::uint64_t withSticky = (head << 1) | (sticky ? 1u : 0u);
    const double value = std::ldexp(static_cast<double>(withSticky),
                                     static_cast<int>(droppedDigits * bitsPerDigit) - 1);
    return std::isfinite(value) ? value : MaxFinite;
}

struct DecimalScan {
    const char *end = nullptr; // just past the number; == begin when none
    double value = 0.0;
    bool overflow = false;     // beyond the double range
};

// The longest beginning of [p, end) that forms a decimal number: an optional
// sign, digits with an optional fraction (at least one digit in all), and an
// optional exponent whose letter counts only when digits follow it.
DecimalScan scanDecimal(const char *const begin, const char *const end)
{
    DecimalScan scan;
    scan.end = begin;
    const char *p = begin;

    bool negative = false;
    if (p < end && (*p == '+' || *p == '-'))
        negative = *p++ == '-';

    const char *const mantissaBegin = p;
    qsizetype intDigits = 0;
    while (p < end && isDigit(*p)) {
        ++p;
        ++intDigits;
    }
    qsizetype fracDigits = 0;
    if (p < end && *p == '.') {
        const char *q = p + 1;
        while (q < end && isDigit(*q)) {
            ++q;
            ++fracDigits;
        }
        if (intDigits + fracDigits > 0)
            p = q;
    }
    if (intDigits + fracDigits == 0)
        return scan;
    const char *const mantissaEnd = p;

    const char *expDigits = nullptr;
    const char *expEnd = nullptr;
    bool expNegative = false;
    if (p < end && (*p == 'E' || *p == 'e' || *p == 'D' || *p == 'd')) {
        const char *q = p + 1;
        if (q < end && (*q == '+' || *q == '-'))
            expNegative = *q++ == '-';
        const char *const digits = q;
        while (q < end && isDigit(*q))
            ++q;
        if (q > digits) {
            expDigits = digits;
            expEnd = q;
            p = q;
        }
    }
    scan.end = p;

    // std::from_chars knows neither '+' nor 'D', and never looks at the locale.
    std::string normal(mantissaBegin, mantissaEnd);
    long long exponent = 0;
    if (expDigits) {
        normal += expNegative ? "e-" : "e";
        normal.append(expDigits, expEnd);
        for (const char *q = expDigits; q < expEnd && exponent < 1'000'000'000'000LL; ++q)
            exponent = exponent * 10 + (*q - '0');
        if (expNegative)
            exponent = -exponent;
    }

    double magnitude = 0.0;
    const auto result = std::from_chars(normal.data(), normal.data() + normal.size(), magnitude,
                                        std::chars_format::general);
    if (result.ec == std::errc::result_out_of_range) {
        // Far out of range one way or the other; the decimal order of the
        // first non-zero digit tells overflow from underflow. The same formula
        // holds whether that digit lies before or after the point.
        const char *q = mantissaBegin;
        qsizetype leadingZeros = 0;
        while (q < mantissaEnd && (*q == '0' || *q == '.')) {
            if (*q == '0')
                ++leadingZeros;
            ++q;
        }
        const long long order = static_cast<long long>(intDigits - leadingZeros - 1) + exponent;
        scan.overflow = order > 0;
        magnitude = scan.overflow ? MaxFinite : 0.0;
    }
    scan.value = negative ? -magnitude : magnitude;
    return scan;
}

bool isTrimmed(char16_t c) { return c == u' ' || c == u'\t'; }

} // namespace

double TextValue(QStringView text)
{
    const std::string s = compactAscii(text);
    const char *const begin = s.data();
    const char *const end = begin + s.size();

    if (s.size() >= 2 && s[0] == '&') {
        if (s[1] == 'H' || s[1] == 'h')
            return radixValue(begin + 2, end, 16);
        if (s[1] == 'O' || s[1] == 'o')
            return radixValue(begin + 2, end, 8);
    }
    return scanDecimal(begin, end).value;
}

std::optional<double> StrictValue(QStringView text)
{
    qsizetype first = 0;
    qsizetype last = text.size();
    while (first < last && isTrimmed(text[first].unicode()))
        ++first;
    while (last > first && isTrimmed(text[last - 1].unicode()))
        --last;
    if (first == last)
        return std::nullopt;

    std::string s;
    s.reserve(static_cast<std::size_t>(last - first));
    for (qsizetype i = first; i < last; ++i) {
        const char16_t c = text[i].unicode();
        if (c >= 0x80)
            return std::nullopt;
        s.push_back(static_cast<char>(c));
    }

    const DecimalScan scan = scanDecimal(s.data(), s.data() + s.size());
    if (scan.end != s.data() + s.size() || scan.overflow)
        return std::nullopt;
    return scan.value;
}

std::optional<QString> HexText(double number)
{
    if (!std::isfinite(number))
        return std::nullopt;
    // nearbyint follows the current rounding mode, which is to-nearest-even.
    const double rounded = std::nearbyint(number);
    if (rounded < -2147483648.0 || rounded > 2147483647.0)
        return std::nullopt;

    // A negative value's two's complement has its top bit set, so it comes
    // out as eight digits without any padding.
    auto bits = static_cast<std::uint32_t>(static_cast<std::int32_t>(rounded));
    char16_t buffer[8];
    int n = 0;
    do {
        buffer[7 - n++] = u"0123456789ABCDEF"[bits & 0xFu];
        bits >>= 4;
    } while (bits != 0);
    return QString(reinterpret_cast<const QChar *>(buffer + 8 - n), n);
}

QString DecimalText(double number)
{
    if (std::isnan(number))
        return QStringLiteral("0");
    if (std::isinf(number))
        number = number > 0 ? MaxFinite : -MaxFinite;

    if (number == std::trunc(number) && std::fabs(number) < 1e15) {
        // Also turns -0 into "0".
        return QString::number(static_cast<long long>(number));
    }

    // Shortest text that reads back to the same double; std::to_chars writes
    // '.' whatever the locale, and "e+20"/"e-07" for exponents.
    char buffer[64];
    const auto result = std::to_chars(buffer, buffer + sizeof buffer, number);
    for (char *p = buffer; p < result.ptr; ++p) {
        if (*p == 'e')
            *p = 'E';
    }
    return QString::fromLatin1(buffer, result.ptr - buffer);
}
