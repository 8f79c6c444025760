// The four number rules on any text, and on numbers taken from the input's
// bytes and from the reading of the text:
// - TextValue never fails: always a finite number;
// - StrictValue succeeds exactly on a text that as a whole is one decimal
//   number (blanks and tabs around it allowed), unless that number is beyond
//   the double range, and then gives what TextValue gives;
// - HexText succeeds exactly for a value that rounds (half to even) into the
//   signed 32-bit range, writes upper-case digits, and TextValue of "&H" and
//   that text gives the rounded value;
// - DecimalText of any finite value reads back through StrictValue to it.
#include "fuzzcheck.h"
#include "text/numbers.h"

#include <cmath>
#include <cstring>
#include <limits>

namespace {

constexpr double kMax = std::numeric_limits<double>::max();

bool isDigit(QChar c) { return c >= u'0' && c <= u'9'; }

// [+-] digits [. digits] [EeDd [+-] digits], at least one mantissa digit.
bool isOneNumber(QStringView t)
{
    qsizetype i = 0;
    qsizetype n = t.size();
    while (i < n && (t[i] == u' ' || t[i] == u'\t'))
        ++i;
    while (n > i && (t[n - 1] == u' ' || t[n - 1] == u'\t'))
        --n;
    auto digits = [&] {
        const qsizetype from = i;
        while (i < n && isDigit(t[i]))
            ++i;
        return i - from;
    };
    if (i < n && (t[i] == u'+' || t[i] == u'-'))
        ++i;
    qsizetype mantissa = digits();
    if (i < n && t[i] == u'.') {
        ++i;
        mantissa += digits();
    }
    if (mantissa == 0)
        return false;
    if (i < n && QStringView(u"EeDd").contains(t[i])) {
        ++i;
        if (i < n && (t[i] == u'+' || t[i] == u'-'))
            ++i;
        if (digits() == 0)
            return false;
    }
    return i == n;
}

bool sameBits(double a, double b) { return std::memcmp(&a, &b, sizeof a) == 0; }

double roundHalfEven(double v)
{
    const double down = std::floor(v);
    const double rest = v - down;
    if (rest != 0.5)
        return rest < 0.5 ? down : down + 1;
    return std::fmod(down, 2.0) == 0 ? down : down + 1;
}

void checkText(const QString &text)
{
    const double lenient = TextValue(text);
    FUZZ_CHECK(std::isfinite(lenient));

    const std::optional<double> strict = StrictValue(text);
    if (strict) {
        FUZZ_CHECK(isOneNumber(text));
        FUZZ_CHECK(sameBits(*strict, lenient));
    } else if (isOneNumber(text)) {
        // Only a number beyond the double range is refused; the lenient
        // reading caps it.
        FUZZ_CHECK(std::fabs(lenient) == kMax);
    }
}

void checkWritings(double v)
{
    const std::optional<QString> hex = HexText(v);
    const double rounded = std::isfinite(v) ? roundHalfEven(v) : 0;
    const bool in32 = std::isfinite(v) && rounded >= -2147483648.0 && rounded <= 2147483647.0;
    FUZZ_CHECK(hex.has_value() == in32);
    if (hex) {
        FUZZ_CHECK(hex->size() >= 1 && hex->size() <= 8);
        FUZZ_CHECK(hex->size() == 1 || hex->front() != u'0');
        for (const QChar c : *hex)
            FUZZ_CHECK(isDigit(c) || (c >= u'A' && c <= u'F'));
        FUZZ_CHECK(TextValue(QStringLiteral("&H") + *hex) == rounded);
    }

    const std::optional<double> back = StrictValue(DecimalText(v));
    FUZZ_CHECK(back.has_value());
    if (std::isfinite(v))
        FUZZ_CHECK(*back == v);
}

} // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t *data, std::size_t size)
{
    const QString text = fuzzText(data, size);
    checkText(text);

    // Raw bit patterns reach every double; the 32-bit integer and its
    // quarters reach the range HexText writes, halfway cases included.
    std::uint8_t raw[8] = {};
    std::memcpy(raw, data, size < sizeof raw ? size : sizeof raw);
    double bits;
    std::memcpy(&bits, raw, sizeof bits);
    std::int32_t whole;
    std::memcpy(&whole, raw, sizeof whole);
    checkWritings(bits);
    checkWritings(whole);
    checkWritings(whole + (raw[4] & 3) / 4.0);
    checkWritings(TextValue(text));
    return 0;
}
