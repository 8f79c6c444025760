/*
 * Tests the three-field offset helpers for Start, End and Length. OffsetRecomputeFor chooses, from
 * the field held fixed and the field just edited, which field to recompute, and
 * RecomputedOffsetText computes that field's text from the other two, or gives nullopt to keep it.
 * SwitchedOffsetText rewrites one field when the writing changes between hex and decimal, and
 * OffsetValue reads a field in its writing. Rows give the texts in field order and the expected
 * text, printed through show.
 */
#include "text/offsetrange.h"

#include <gtest/gtest.h>

namespace {

// Field indices, in the same order as the texts arrays below.
constexpr int Start = 0;
constexpr int End = 1;
constexpr int Length = 2;

// "(keeps)" marks nullopt, so a failure tells a kept field apart from an empty result text.
std::string show(const std::optional<QString> &text) { return text ? '"' + text->toStdString() + '"' : "(keeps)"; }

// Start 100, End 350, Length 20 in decimal: every formula gives a different
// number, so a wrong field or a wrong sign shows.
TEST(OffsetRecompute, EachFixedAndEditedFieldPicksTheThirdFieldAndItsFormula)
{
    struct Row {
        const char *name;
        int fixed;
        int edited;
        std::optional<int> target;
        const char *result;
    };
    // With 100, 350 and 20: Length = End - Start = 250, End = Start + Length = 120, Start = End -
    // Length = 330. Editing the fixed field itself, or giving an index outside 0 to 2, yields no
    // plan.
    const Row rows[] = {
        {"StartFixedEndEdited", Start, End, Length, "250"},
        {"EndFixedStartEdited", End, Start, Length, "250"},
        {"StartFixedLengthEdited", Start, Length, End, "120"},
        {"LengthFixedStartEdited", Length, Start, End, "120"},
        {"EndFixedLengthEdited", End, Length, Start, "330"},
        {"LengthFixedEndEdited", Length, End, Start, "330"},
        {"StartEditedWhileFixed", Start, Start, std::nullopt, nullptr},
        {"EndEditedWhileFixed", End, End, std::nullopt, nullptr},
        {"LengthEditedWhileFixed", Length, Length, std::nullopt, nullptr},
        {"EditedIndexOutOfRange", Length, 3, std::nullopt, nullptr},
        {"FixedIndexOutOfRange", -1, Start, std::nullopt, nullptr},
    };
    const std::array<QString, 3> texts{"100", "350", "20"};
    for (const Row &row : rows) {
        SCOPED_TRACE(row.name);
        const auto plan = OffsetRecomputeFor(row.fixed, row.edited);
        // A plan exists exactly when the row names a target; rows without one stop here.
        ASSERT_EQ(plan.has_value(), row.target.has_value());
        if (!plan)
            continue;
        EXPECT_EQ(plan->target, *row.target);
        EXPECT_EQ(show(RecomputedOffsetText(*plan, texts, false)), show(QString::fromLatin1(row.result)));
    }
}

TEST(OffsetRecompute, ReadsAndWritesTheTermsInTheCurrentWriting)
{
    struct Row {
        const char *name;
        bool hex;
        int fixed;
        std::array<QString, 3> texts; // Start, End, Length
        int edited;
        std::optional<QString> result;
    };
    // For example, fixed End and edited Start recompute Length = End - Start: hex 100 - 120 is -20
    // hex, written FFFFFFE0. A typed &H reads 0 in hex, and a minus is no sign there. A hex result
    // outside the signed 32-bit range keeps the field, while decimal writes 4294967296 plainly.
    const Row rows[] = {
        // Hexadecimal: both terms lenient, written upper case, negatives as two's complement.
        {"HexEmptyStartCountsAsZero", true, Length, {"", "0", "10"}, Start, "10"},
        {"HexDigitsAdd", true, Length, {"8000", "0", "10"}, Start, "8010"},
        {"HexLowerCaseReadUpperCaseWritten", true, Length, {"ff", "0", "a"}, Start, "109"},
        {"HexPositiveDifference", true, End, {"20", "100", "0"}, Start, "E0"},
        {"HexNegativeDifference", true, End, {"120", "100", "0"}, Start, "FFFFFFE0"},
        {"HexEightDigitsReadAsNegative", true, Length, {"FFFFFFF0", "0", "20"}, Start, "10"},
        {"HexMinusIsNoSign", true, Length, {"-10", "0", "10"}, Start, "10"},
        {"HexBlanksIgnored", true, Length, {"1 0", "0", "1"}, Start, "11"},
        {"HexPrefixTypedReadsZero", true, Length, {"&H10", "0", "1"}, Start, "1"},
        {"HexSumBeyond32Bits", true, Length, {"7FFFFFFF", "0", "1"}, Start, std::nullopt},
        {"HexNineDigitsBeyond32Bits", true, Length, {"100000000", "0", "10"}, Start, std::nullopt},
        {"HexDifferenceBelow32Bits", true, End, {"7FFFFFFF", "80000000", "0"}, Start, std::nullopt},
        // Decimal: the first term strict, the second lenient.
        {"DecimalAdds", false, Length, {"100", "0", "16"}, Start, "116"},
        {"DecimalEmptyFirstTermKeeps", false, Length, {"", "0", "16"}, Start, std::nullopt},
        {"DecimalLettersInFirstTermKeep", false, Length, {"12a", "0", "16"}, Start, std::nullopt},
        {"DecimalHexPrefixInFirstTermKeeps", false, Length, {"&H10", "0", "16"}, Start, std::nullopt},
        {"DecimalFirstTermWithBlanksAround", false, Length, {" 100 ", "0", "16"}, Start, "116"},
        {"DecimalFirstTermWithExponent", false, Length, {"1e3", "0", "1"}, Start, "1001"},
        {"DecimalEmptySecondTermIsZero", false, Start, {"100", "0", ""}, Length, "100"},
        {"DecimalSecondTermLenient", false, Start, {"100", "0", "12a"}, Length, "112"},
        {"DecimalSecondTermHexPrefix", false, Start, {"100", "0", "&H10"}, Length, "116"},
        {"DecimalNegativeResult", false, End, {"116", "100", "0"}, Start, "-16"},
        {"DecimalFirstTermIsEndForLength", false, Start, {"", "50", "0"}, End, "50"},
        {"DecimalBeyond32BitsWrittenPlainly", false, Length, {"4294967295", "0", "1"}, Start, "4294967296"},
    };
    for (const Row &row : rows) {
        SCOPED_TRACE(row.name);
        const auto plan = OffsetRecomputeFor(row.fixed, row.edited);
        ASSERT_TRUE(plan);
        EXPECT_EQ(show(RecomputedOffsetText(*plan, row.texts, row.hex)), show(row.result));
    }
}

TEST(OffsetSwitch, RewritesTheSameNumberOrKeepsTheText)
{
    struct Row {
        const char *name;
        bool toHex;
        QString text;
        std::optional<QString> result;
    };
    // Going to decimal reads the hex text leniently, so empty text and text without digits become
    // 0 and nine digits stay plain; going to hex reads strictly and needs a 32-bit value,
    // otherwise the text is kept.
    const Row rows[] = {
        {"ToDecimalNegative", false, "FFFFFFF0", "-16"},
        {"ToDecimalZero", false, "0", "0"},
        {"ToDecimalPlain", false, "10", "16"},
        {"ToDecimalLowerCase", false, "ff", "255"},
        {"ToDecimalEmptyBecomesZero", false, "", "0"},
        {"ToDecimalNoDigitsBecomesZero", false, "xyz", "0"},
        {"ToDecimalNineDigits", false, "100000000", "4294967296"},
        {"ToHexNegative", true, "-16", "FFFFFFF0"},
        {"ToHexPlain", true, "255", "FF"},
        {"ToHexBlanksAround", true, " 16 ", "10"},
        {"ToHexEmptyKeeps", true, "", std::nullopt},
        {"ToHexLettersKeep", true, "abc", std::nullopt},
        {"ToHexTrailingLetterKeeps", true, "12a", std::nullopt},
        {"ToHexBeyond32BitsKeeps", true, "4294967296", std::nullopt},
        {"ToHexLowest32Bit", true, "-2147483648", "80000000"},
    };
    for (const Row &row : rows) {
        SCOPED_TRACE(row.name);
        EXPECT_EQ(show(SwitchedOffsetText(row.text, row.toHex)), show(row.result));
    }
}

TEST(OffsetValue, ReadsTheFieldInItsWriting)
{
    // In decimal "1F" reads 1 because the reader stops at F; empty text reads 0 in either writing.
    EXPECT_EQ(OffsetValue("1F", true), 31);
    EXPECT_EQ(OffsetValue("1F", false), 1);
    EXPECT_EQ(OffsetValue("", true), 0);
    EXPECT_EQ(OffsetValue("", false), 0);
    EXPECT_EQ(OffsetValue("FFFFFFF0", true), -16);
    EXPECT_EQ(OffsetValue("-16", false), -16);
}

} // namespace
