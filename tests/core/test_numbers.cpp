/*
 * Tests the number helpers: TextValue, a lenient reader that drops blanks, tabs and line feeds,
 * takes &H and &O prefixes and stops at the first character it cannot use; StrictValue, which the
 * rows expect to give a value only for text that is one whole decimal number in range; HexText,
 * which writes a rounded 32-bit two's complement in upper case; and DecimalText. Most tests are
 * tables of labelled rows run through one loop, with SCOPED_TRACE naming the failing row. The last
 * tests read written text back, through a &H prefix for HexText and through StrictValue for
 * DecimalText.
 */
#include "text/numbers.h"

#include <QLocale>
#include <QString>

#include <gtest/gtest.h>

#include <cmath>
#include <cstdint>
#include <cstring>
#include <iterator>
#include <limits>
#include <optional>
#include <random>
#include <vector>

using namespace Qt::StringLiterals;

namespace {

// The tables expect any reading too large to clamp to this value, or to its negative, instead of
// becoming infinity.
constexpr double kMax = std::numeric_limits<double>::max();

// Compares doubles bit for bit, so that -0 and 0 are told apart.
bool sameDouble(double a, double b)
{
    // memcmp compares the stored bytes, so 0.0 and -0.0 differ here while == calls them equal; the
    // underflow and agreement tests need that to see the sign of a zero.
    return std::memcmp(&a, &b, sizeof a) == 0;
}

struct ValueCase {
    const char *name;
    QString text;
    double expected;
};

// EXPECT_DOUBLE_EQ accepts a few units in the last place and treats -0 and 0 as equal, so rows
// that must match bit for bit live in tests that use sameDouble instead.
void expectValues(const ValueCase *begin, const ValueCase *end)
{
    for (const ValueCase *c = begin; c != end; ++c) {
        SCOPED_TRACE(c->name);
        EXPECT_DOUBLE_EQ(TextValue(c->text), c->expected) << "text: " << c->text.toStdString();
    }
}

} // namespace

TEST(TextValue, EverydayReadings)
{
    // Without a prefix the reader is decimal, so hex letters end the number and "1F" reads 1.
    // Blanks, tabs and line feeds are removed anywhere, even inside the prefix; carriage return
    // and no-break space are not, and end the number. A hex value that fits in 32 bits is read as
    // signed: &HFFFFFFF0 is 4294967280, minus 2^32 gives -16, while &H8000 stays 32768.
    const ValueCase cases[] = {
        {"hex letters without prefix stop a decimal", u"1F"_s, 1},
        {"hex prefix upper case", u"&H1F"_s, 31},
        {"hex prefix lower case, lower digits", u"&h1f"_s, 31},
        {"lower-case ff", u"&Hff"_s, 255},
        {"blanks before, between, after", u"  1  2  "_s, 12},
        {"tab and line feed removed too", u"\t1\n0\t0\n0"_s, 1000},
        {"blank inside the prefix", u"& H 1F"_s, 31},
        {"trailing letters ignored", u"12a"_s, 12},
        {"letters only", u"abc"_s, 0},
        {"empty text", QString(), 0},
        {"only blanks", u" \t\n "_s, 0},
        {"hex 8000 stays positive", u"&H8000"_s, 32768},
        {"eight hex digits wrap to negative", u"&HFFFFFFF0"_s, -16},
        {"hex 80000000 is the 32-bit minimum", u"&H80000000"_s, -2147483648.0},
        {"hex 7FFFFFFF is the 32-bit maximum", u"&H7FFFFFFF"_s, 2147483647.0},
        {"exponent", u"1.5E2"_s, 150},
        {"negative", u"-16"_s, -16},
        {"explicit plus", u"+7"_s, 7},
        {"second point ends the number", u"1.5.3"_s, 1.5},
        {"comma is not a decimal point", u"1,5"_s, 1},
        {"double sign", u"--1"_s, 0},
        {"carriage return is not removed", u"1\r0"_s, 1},
        {"no-break space is not removed", u"1\u00A00"_s, 1},
        {"full-width digit is no digit", u"\uFF11"_s, 0},
    };
    expectValues(std::begin(cases), std::end(cases));
}

TEST(TextValue, HexAndOctalBeyondThirtyTwoBits)
{
    // The wrap depends on the value, not the digit count: leading zeros are skipped, so
    // &H00000000FFFFFFF0 still gives -16, while anything of 2^32 or more stays plain. Octal
    // follows the same rule: &O37777777777 is 2^32 - 1 and wraps to -1, while &O40000000000, also
    // eleven digits, is 2^32 and stays positive. An & without H or O, or a prefix with no digit
    // after it, reads 0.
    const ValueCase cases[] = {
        {"nine hex digits: plain value", u"&H123456789"_s, 4886718345.0},
        {"nine F: no wrap", u"&HFFFFFFFFF"_s, 68719476735.0},
        {"leading zeros are not significant", u"&H00000000FFFFFFF0"_s, -16},
        {"prefix without digits", u"&H"_s, 0},
        {"prefix then non-digit", u"&HG1"_s, 0},
        {"digits stop at first non-hex", u"&H1G2"_s, 1},
        {"octal", u"&O17"_s, 15},
        {"octal lower case", u"&o777"_s, 511},
        {"octal 8 is no digit", u"&O178"_s, 15},
        {"eleven octal digits wrap within 32 bits", u"&O37777777777"_s, -1},
        {"octal 20000000000 is the 32-bit minimum", u"&O20000000000"_s, -2147483648.0},
        {"eleven octal digits beyond 32 bits: plain", u"&O40000000000"_s, 4294967296.0},
        {"twelve octal digits: plain", u"&O100000000000"_s, 8589934592.0},
        {"other letter after &", u"&X12"_s, 0},
        {"lone &", u"&"_s, 0},
        {"& before a decimal", u"&12"_s, 0},
    };
    expectValues(std::begin(cases), std::end(cases));
}

TEST(TextValue, LongHexIsRoundedOnceAndCapped)
{
    // 2^60 + 129: the exact value lies just above the midpoint between two
    // doubles 256 apart, so it must round up. Reading digit by digit into a
    // double first rounds 2^56 + 8 down to 2^56 and ends at 2^60.
    EXPECT_EQ(TextValue(u"&H1000000000000081"_s), 1152921504606847232.0);
    // 2^53 + 1 is an exact tie and goes to the even neighbour.
    EXPECT_EQ(TextValue(u"&H20000000000001"_s), 9007199254740992.0);
    // 2^53 + 3 lies halfway between 2^53 + 2 and 2^53 + 4, which are neighbours near 2^53; the one
    // with an even last mantissa bit is 2^53 + 4, so this tie rounds up where the one above
    // rounded down.
    EXPECT_EQ(TextValue(u"&H20000000000003"_s), 9007199254740996.0);

    // 256 F digits make 2^1024 - 1, which rounds to 2^1024, past the largest double, so the reader
    // clamps to kMax instead of returning infinity.
    EXPECT_EQ(TextValue(u"&H"_s + QString(256, u'F')), kMax) << "1024 bits: just past the range";
    EXPECT_EQ(TextValue(u"&H"_s + QString(255, u'F')), std::ldexp(1.0, 1020))
        << "1020 bits round up to 2^1020, still finite";
    // 100000 digits still end at the clamp, and as many leading zeros before 1F add nothing, so
    // the length of the text alone never decides the result.
    EXPECT_EQ(TextValue(u"&H"_s + QString(100000, u'7')), kMax);
    EXPECT_EQ(TextValue(u"&H"_s + QString(100000, u'0') + u"1F"_s), 31);
}

TEST(TextValue, DecimalForms)
{
    // D and d work as exponent letters like E and e. An exponent letter, or letter and sign, with
    // no digit after it is dropped and the mantissa stands, so "1e+" reads 1; a second exponent is
    // ignored, and "e5" has no mantissa digit and reads 0.
    const ValueCase cases[] = {
        {"leading point", u".5"_s, 0.5},
        {"negative leading point", u"-.5"_s, -0.5},
        {"trailing point", u"5."_s, 5},
        {"point alone", u"."_s, 0},
        {"sign alone", u"-"_s, 0},
        {"exponent E", u"1E3"_s, 1000},
        {"exponent e with plus", u"2.5e+1"_s, 25},
        {"exponent D", u"1D3"_s, 1000},
        {"exponent d negative", u"1d-2"_s, 0.01},
        {"exponent letter without digits", u"1e"_s, 1},
        {"exponent sign without digits", u"1e+"_s, 1},
        {"second exponent ignored", u"1e2e3"_s, 100},
        {"point then exponent", u"5.e1"_s, 50},
        {"exponent without mantissa", u"e5"_s, 0},
        {"exponent with long zero padding", u"1e000000000000000000002"_s, 100},
    };
    expectValues(std::begin(cases), std::end(cases));
}

TEST(TextValue, OverflowIsClampedUnderflowGoesToZero)
{
    // These results are compared with sameDouble, because "negative underflow" must give -0.0. The
    // cancelling rows weigh the exponent against the digit positions before anything clamps: 0.
    // then 500 zeros then 1 is 1e-501, and with e400 it gives 1e-101; with 1000 zeros and e500 it
    // is 1e-501 and underflows to 0.
    struct Case {
        const char *name;
        QString text;
        double expected;
    } const cases[] = {
        {"overflow", u"1e400"_s, kMax},
        {"negative overflow", u"-1e400"_s, -kMax},
        {"huge exponent", u"1e99999999999999999999"_s, kMax},
        {"400-digit integer", u"1"_s + QString(400, u'0'), kMax},
        {"largest finite double", u"1.7976931348623157e308"_s, kMax},
        {"underflow", u"1e-400"_s, 0.0},
        {"negative underflow", u"-1e-400"_s, -0.0},
        {"huge negative exponent", u"1e-99999999999999999999"_s, 0.0},
        {"zero with huge exponent", u"0e99999999999"_s, 0.0},
        {"small mantissa cancels large exponent", u"0."_s + QString(500, u'0') + u"1e400"_s, 1e-101},
        {"large mantissa cancels small exponent", u"1"_s + QString(400, u'0') + u"e-400"_s, 1.0},
        {"leading fraction zeros outweigh a large exponent", u"0."_s + QString(1000, u'0') + u"1e500"_s, 0.0},
        {"many integer digits outweigh a small exponent", u"1"_s + QString(1000, u'0') + u"e-500"_s, kMax},
        {"smallest subnormal", u"4.9e-324"_s, std::numeric_limits<double>::denorm_min()},
    };
    for (const Case &c : cases) {
        SCOPED_TRACE(c.name);
        const double v = TextValue(c.text);
        EXPECT_TRUE(std::isfinite(v));
        EXPECT_TRUE(sameDouble(v, c.expected)) << v << " vs " << c.expected;
    }
}

TEST(TextValue, IgnoresTheLocale)
{
    const QLocale saved;
    // German writes the decimal point as a comma and groups thousands with a point; the helpers
    // must keep the point and ignore the comma all the same.
    QLocale::setDefault(QLocale(QLocale::German, QLocale::Germany));
    EXPECT_EQ(TextValue(u"1.5"_s), 1.5);
    EXPECT_EQ(TextValue(u"1,5"_s), 1.0);
    EXPECT_EQ(StrictValue(u"1.5"_s), std::optional<double>(1.5));
    EXPECT_EQ(StrictValue(u"1,5"_s), std::nullopt);
    EXPECT_EQ(DecimalText(1.5), u"1.5"_s);
    EXPECT_EQ(DecimalText(1234567.0), u"1234567"_s) << "no digit grouping";
    // Restores the default, so later tests in the same process see the locale they would have had.
    QLocale::setDefault(saved);
}

// Unlike TextValue, StrictValue trims only spaces and tabs at the ends: a line feed, a carriage
// return or a blank inside makes it fail. Overflow gives nullopt while underflow reads 0. Only
// ASCII digits count, and neither a &H prefix nor a comma is read.
TEST(StrictValue, AcceptsOneNumberOnly)
{
    struct Case {
        const char *name;
        QString text;
        std::optional<double> expected;
    } const cases[] = {
        {"blanks around", u"  42  "_s, 42},
        {"tabs around", u"\t42\t"_s, 42},
        {"negative", u"-16"_s, -16},
        {"plus sign", u"+3"_s, 3},
        {"fraction", u"12.5"_s, 12.5},
        {"leading point", u".5"_s, 0.5},
        {"trailing point", u"5."_s, 5},
        {"exponent", u"1.5E2"_s, 150},
        {"exponent D", u"1D5"_s, 1e5},
        {"negative exponent", u"25e-1"_s, 2.5},
        {"underflow reads 0", u"1e-400"_s, 0.0},
        {"trailing letter", u"12a"_s, std::nullopt},
        {"letters", u"abc"_s, std::nullopt},
        {"empty", QString(), std::nullopt},
        {"blanks only", u"   "_s, std::nullopt},
        {"blank inside", u"4 2"_s, std::nullopt},
        {"hex prefix", u"&H1F"_s, std::nullopt},
        {"comma decimal", u"1,5"_s, std::nullopt},
        {"digit grouping", u"1.000,5"_s, std::nullopt},
        {"grouping with blank", u"1 000"_s, std::nullopt},
        {"exponent without digits", u"1e"_s, std::nullopt},
        {"exponent sign without digits", u"1e+"_s, std::nullopt},
        {"point alone", u"."_s, std::nullopt},
        {"sign alone", u"-"_s, std::nullopt},
        {"two signs", u"+-1"_s, std::nullopt},
        {"line feed is not trimmed", u"42\n"_s, std::nullopt},
        {"carriage return is not trimmed", u"\r42"_s, std::nullopt},
        {"overflow", u"1e400"_s, std::nullopt},
        {"negative overflow", u"-1e400"_s, std::nullopt},
        {"infinity word", u"inf"_s, std::nullopt},
        {"nan word", u"nan"_s, std::nullopt},
        {"full-width digits", u"\uFF14\uFF12"_s, std::nullopt},
        {"Arabic-Indic digit", u"\u0663"_s, std::nullopt},
    };
    for (const Case &c : cases) {
        SCOPED_TRACE(c.name);
        EXPECT_EQ(StrictValue(c.text), c.expected);
    }
}

TEST(StrictValue, AgreesWithTextValueWhereItReads)
{
    // StrictValue accepts each of these texts, and the two readers must give the same bits,
    // including the sign of zero for "-0" and "-1e-400" and the rounding of 30 digits.
    const QString texts[] = {
        u"0"_s, u"-0"_s, u"42"_s, u" 42 "_s, u"\t-16\t"_s, u"1.5E2"_s, u"2.5d-3"_s,
        u".5"_s, u"5."_s, u"+7"_s, u"0.1"_s, u"1e308"_s, u"1.7976931348623157E+308"_s,
        u"4.9e-324"_s, u"1e-400"_s, u"-1e-400"_s, u"123456789012345678901234567890"_s,
        u"000123.4500"_s, u"2147483648"_s, u"-2147483649"_s,
    };
    for (const QString &text : texts) {
        SCOPED_TRACE(text.toStdString());
        const std::optional<double> strict = StrictValue(text);
        // ASSERT ends the test before *strict is read from an empty optional.
        ASSERT_TRUE(strict.has_value());
        EXPECT_TRUE(sameDouble(*strict, TextValue(text))) << *strict << " vs " << TextValue(text);
    }
}

TEST(HexText, RoundsHalfToEvenAndWritesUpperCase)
{
    // HexText rounds half to even first and checks the 32-bit range after: 2147483647.5 rounds to
    // the even 2147483648, one past the maximum, so nothing is written, while -2147483648.5 rounds
    // to the even -2147483648 and is kept. -2.5 becomes -2 and is written FFFFFFFE.
    struct Case {
        const char *name;
        double number;
        std::optional<QString> expected;
    } const cases[] = {
        {"255", 255, u"FF"_s},
        {"zero", 0, u"0"_s},
        {"negative zero", -0.0, u"0"_s},
        {"ten is one upper-case digit", 10, u"A"_s},
        {"no leading zeros, trailing kept", 4096, u"1000"_s},
        {"negative as two's complement", -16, u"FFFFFFF0"_s},
        {"minus one", -1, u"FFFFFFFF"_s},
        {"2.5 to even 2", 2.5, u"2"_s},
        {"3.5 to even 4", 3.5, u"4"_s},
        {"0.5 to even 0", 0.5, u"0"_s},
        {"-0.5 to even 0", -0.5, u"0"_s},
        {"-2.5 to even -2", -2.5, u"FFFFFFFE"_s},
        {"2.4 down", 2.4, u"2"_s},
        {"2.6 up", 2.6, u"3"_s},
        {"32-bit maximum", 2147483647, u"7FFFFFFF"_s},
        {"32-bit minimum", -2147483648.0, u"80000000"_s},
        {"maximum plus 0.4 rounds in", 2147483647.4, u"7FFFFFFF"_s},
        {"minimum minus 0.5 rounds to even, in", -2147483648.5, u"80000000"_s},
        {"maximum plus 0.5 rounds to even, out", 2147483647.5, std::nullopt},
        {"2^31", 2147483648.0, std::nullopt},
        {"-2^31 - 1", -2147483649.0, std::nullopt},
        {"minimum minus 0.6 rounds out", -2147483648.6, std::nullopt},
        {"largest double", kMax, std::nullopt},
        {"NaN", std::numeric_limits<double>::quiet_NaN(), std::nullopt},
        {"infinity", std::numeric_limits<double>::infinity(), std::nullopt},
        {"minus infinity", -std::numeric_limits<double>::infinity(), std::nullopt},
    };
    for (const Case &c : cases) {
        SCOPED_TRACE(c.name);
        EXPECT_EQ(HexText(c.number), c.expected);
    }
}

TEST(HexText, ReadsBackThroughHexPrefix)
{
    // Lower-case input comes back in upper case, and every value in the
    // 32-bit range survives writing and lenient reading.
    EXPECT_EQ(HexText(TextValue(u"&Hff"_s)), std::optional<QString>(u"FF"_s));
    const double values[] = {0, 1, 15, 16, 255, 32768, 65535, 2147483647, -1, -16, -2147483648.0};
    for (const double v : values) {
        SCOPED_TRACE(v);
        const std::optional<QString> hex = HexText(v);
        ASSERT_TRUE(hex.has_value());
        EXPECT_EQ(TextValue(u"&H"_s + *hex), v);
    }
}

TEST(DecimalText, Writing)
{
    // Whole numbers below 1e15 are written in full; from 1e15 on, and for small values such as
    // 1e-7, the form is mantissa, E, sign and an exponent of at least two digits. NaN is written 0
    // and the infinities as the largest double.
    struct Case {
        const char *name;
        double number;
        QString expected;
    } const cases[] = {
        {"negative whole", -16, u"-16"_s},
        {"positive whole", 4096, u"4096"_s},
        {"zero", 0, u"0"_s},
        {"negative zero", -0.0, u"0"_s},
        {"beyond 32 bits", 4886718345.0, u"4886718345"_s},
        {"32-bit minimum", -2147483648.0, u"-2147483648"_s},
        {"largest plain whole", 999999999999999.0, u"999999999999999"_s},
        {"1e15 is no longer plain", 1e15, u"1E+15"_s},
        {"fraction", 12.5, u"12.5"_s},
        {"negative fraction", -2.5, u"-2.5"_s},
        {"one tenth", 0.1, u"0.1"_s},
        {"large", 1e20, u"1E+20"_s},
        {"small", 1e-7, u"1E-07"_s},
        {"large with digits", 1.25e300, u"1.25E+300"_s},
        {"NaN", std::numeric_limits<double>::quiet_NaN(), u"0"_s},
        {"infinity", std::numeric_limits<double>::infinity(), u"1.7976931348623157E+308"_s},
        {"minus infinity", -std::numeric_limits<double>::infinity(), u"-1.7976931348623157E+308"_s},
    };
    for (const Case &c : cases) {
        SCOPED_TRACE(c.name);
        EXPECT_EQ(DecimalText(c.number), c.expected);
    }
}

TEST(DecimalText, ReadsBackStrictlyToTheSameDouble)
{
    std::vector<double> values = {
        0.0, 1.0, -1.0, 0.1, 0.1 + 0.2, 1.0 / 3.0, 3.141592653589793, 1e15, 1e15 + 1,
        999999999999999.5, 9007199254740993.0, kMax, -kMax, std::numeric_limits<double>::min(),
        std::numeric_limits<double>::denorm_min(), -1e-300, 2147483647.5,
    };
    // Plus arbitrary bit patterns, which reach every exponent and odd mantissa.
    std::mt19937_64 random(20240613);
    // Random bit patterns taken as doubles; those with every exponent bit set are infinities or
    // NaNs and are skipped until 20000 values are collected.
    while (values.size() < 20000) {
        const std::uint64_t bits = random();
        double v;
        std::memcpy(&v, &bits, sizeof v);
        if (std::isfinite(v))
            values.push_back(v);
    }
    // Each text must be accepted strictly and give back exactly v, so DecimalText has to write as
    // many digits as the double needs to return unchanged.
    for (const double v : values) {
        const QString text = DecimalText(v);
        const std::optional<double> back = StrictValue(text);
        ASSERT_TRUE(back.has_value()) << text.toStdString();
        // -0 is written "0", so only the value, not the sign of zero, returns.
        ASSERT_EQ(*back, v) << text.toStdString();
    }
}
