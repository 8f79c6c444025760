/*
 * Checks the hex text conversions of a byte buffer. In one direction each byte becomes two
 * upper-case digits; in the other, text is read by pairs of code points, each pair valued by
 * PairValue. Reference results come from PairValue over a toUcs4 split into code points, from
 * TextValue with "&H", or from stepping a PairReader, so each faster conversion path is held to
 * the same per-pair rule. Lone and paired surrogates, non-hex characters and splits from
 * PlanConversion are placed where a block or a second thread starts. Every random input uses a
 * fixed seed, so a failure repeats.
 */
#include "text/buffertext.h"
#include "text/numbers.h"

#include <QByteArray>
#include <QList>
#include <QString>

#include <gtest/gtest.h>

#include <algorithm>
#include <cstdint>
#include <random>

using namespace Qt::StringLiterals;

namespace {

// U+1F600, one character taking two UTF-16 units.
const QString kEmoji = u"\U0001F600"_s;
// Unpaired UTF-16 surrogate units: a high unit with no low unit after it, and a low unit alone,
// each of which must still count as one character.
const QChar kLoneHigh(char16_t(0xD800));
const QChar kLoneLow(char16_t(0xDC00));

// Each int is narrowed to char, so 0xFF becomes char -1, which QByteArray stores as the byte 0xFF.
QByteArray bytesOf(std::initializer_list<int> values)
{
    QByteArray bytes;
    for (const int v : values)
        bytes.append(static_cast<char>(v));
    return bytes;
}

} // namespace

// Reading skips a leading blank, tab or line feed but not a carriage return, and stops at the
// first non-digit. So "1G" gives 1, "\n1" gives 1 and "\r1" gives 0; a surrogate pair counts as
// one character.
TEST(PairValue, ReadsHexDigitsFromTheFirstRemainingCharacter)
{
    struct Case {
        const char *name;
        QString pair;
        int expected;
    } const cases[] = {
        {"upper case", u"1F"_s, 31},
        {"lower case", u"1f"_s, 31},
        {"lower-case ff", u"ff"_s, 255},
        {"leading zero", u"0a"_s, 10},
        {"zero", u"00"_s, 0},
        {"second not hex", u"1G"_s, 1},
        {"first not hex", u"G1"_s, 0},
        {"neither hex", u"ZZ"_s, 0},
        {"blank then digit", u" A"_s, 10},
        {"digit then blank", u"A "_s, 10},
        {"tab then digit", u"\tF"_s, 15},
        {"line feed then digit", u"\n1"_s, 1},
        {"two blanks", u"  "_s, 0},
        {"carriage return, line feed", u"\r\n"_s, 0},
        {"carriage return then digit", u"\r1"_s, 0},
        {"lone last character", u"C"_s, 12},
        {"empty", QString(), 0},
        {"sign is no digit", u"-1"_s, 0},
        {"non-ASCII letter first", u"\u00E91"_s, 0},
        {"non-ASCII letter second", u"1\u00E9"_s, 1},
        {"full-width F is no digit", u"\uFF26"_s, 0},
        {"surrogate pair first", kEmoji + u"1"_s, 0},
        {"surrogate pair second", u"1"_s + kEmoji, 1},
        {"lone high surrogate", QString(kLoneHigh), 0},
        {"digit and lone low surrogate", u"A"_s + kLoneLow, 10},
    };
    for (const Case &c : cases) {
        // Adds the case name to any failure reported in this iteration.
        SCOPED_TRACE(c.name);
        EXPECT_EQ(PairValue(c.pair), c.expected);
    }
}

// Covers 128 single characters and 16384 pairs; ASSERT stops at the first disagreement, and the
// streamed codes name the characters.
TEST(PairValue, EqualsLenientHexReadingForEveryAsciiPair)
{
    // The pair reading is defined as TextValue("&H" + pair); the fast path
    // must agree for every one- and two-character ASCII text.
    for (char16_t a = 0; a < 128; ++a) {
        const QString single(QChar{a});
        ASSERT_EQ(PairValue(single), TextValue(u"&H"_s + single)) << "char " << int(a);
        for (char16_t b = 0; b < 128; ++b) {
            const QString pair = single + QChar{b};
            ASSERT_EQ(PairValue(pair), TextValue(u"&H"_s + pair)) << "chars " << int(a) << ", " << int(b);
        }
    }
}

TEST(BufferText, WritesTwoUpperCaseDigitsPerByte)
{
    // 0x1F gives "1F" and 0xA0 gives "A0"; an empty buffer gives an empty text.
    EXPECT_EQ(BytesToBufferText(bytesOf({0x00, 0x1F, 0xA0, 0xFF})), u"001FA0FF"_s);
    EXPECT_EQ(BytesToBufferText(bytesOf({0x0A})), u"0A"_s);
    EXPECT_EQ(BytesToBufferText(QByteArray()), QString());
}

// Characters are grouped two by two in order, whatever they are. For "ABC" the pairs are "AB"
// (0xAB) and "C" alone (0x0C); for "A\r\nB" they are "A\r" (0x0A) and "\nB" (0x0B).
TEST(BufferText, ReadsPairByPosition)
{
    struct Case {
        const char *name;
        QString text;
        QByteArray expected;
    } const cases[] = {
        {"written form", u"001FA0FF"_s, bytesOf({0x00, 0x1F, 0xA0, 0xFF})},
        {"lower case", u"0a1F"_s, bytesOf({0x0A, 0x1F})},
        {"non-hex pair is zero", u"ZZ10"_s, bytesOf({0x00, 0x10})},
        {"odd length: last alone", u"ABC"_s, bytesOf({0xAB, 0x0C})},
        {"empty", QString(), QByteArray()},
        {"one character", u"F"_s, bytesOf({0x0F})},
        {"blanks do not shift pairs", u"1 2 "_s, bytesOf({0x01, 0x02})},
        {"line break takes a pair", u"\r\n0F"_s, bytesOf({0x00, 0x0F})},
        {"line feed dropped, carriage return kept", u"A\r\nB"_s, bytesOf({0x0A, 0x0B})},
        {"non-ASCII is one position", u"\u00E91F"_s, bytesOf({0x00, 0x0F})},
        {"surrogate pair is one position", kEmoji + u"1F"_s, bytesOf({0x00, 0x0F})},
        {"surrogate pair second in a pair", u"1"_s + kEmoji + u"F"_s, bytesOf({0x01, 0x0F})},
        {"lone high surrogate is one position", u"A"_s + kLoneHigh + u"B"_s, bytesOf({0x0A, 0x0B})},
        {"lone low surrogate is one position", QString(kLoneLow) + u"AB"_s, bytesOf({0x00, 0x0B})},
        {"swapped surrogates are two positions", QString(kLoneLow) + kLoneHigh + u"1"_s,
         bytesOf({0x00, 0x01})},
        {"high surrogate at the very end", u"AB"_s + kLoneHigh, bytesOf({0xAB, 0x00})},
    };
    for (const Case &c : cases) {
        SCOPED_TRACE(c.name);
        EXPECT_EQ(BufferTextToBytes(c.text), c.expected);
    }
}

// A high surrogate followed by a low one is one code point, while low then high stays two.
TEST(BufferText, CountsCodePoints)
{
    struct Case {
        const char *name;
        QString text;
        qsizetype expected;
    } const cases[] = {
        {"empty", QString(), 0},
        {"ASCII", u"ABC"_s, 3},
        {"blanks and line breaks count", u" \r\n"_s, 3},
        {"non-ASCII letter", u"\u00E9"_s, 1},
        {"surrogate pair", kEmoji, 1},
        {"surrogate pair among letters", u"A"_s + kEmoji + u"B"_s, 3},
        {"lone high surrogate", QString(kLoneHigh), 1},
        {"two high surrogates", QString(kLoneHigh) + kLoneHigh, 2},
        {"low before high", QString(kLoneLow) + kLoneHigh, 2},
    };
    for (const Case &c : cases) {
        SCOPED_TRACE(c.name);
        EXPECT_EQ(CharacterCount(c.text), c.expected);
    }
}

// Positions are in UTF-16 units. "1" plus the emoji reads 0x01 and ends at unit 3; "F0" ends at 5;
// "C" alone ends at 6, the text's end, where next fails and the position stays.
TEST(BufferText, PairReaderStepsByCodePoint)
{
    const QString text = u"1"_s + kEmoji + u"F0C"_s;
    PairReader reader(text);
    // A start value that no pair here gives, so a next() that failed to write would show.
    std::uint8_t value = 0xEE;

    ASSERT_TRUE(reader.next(value));
    EXPECT_EQ(value, 0x01);
    EXPECT_EQ(reader.position(), 3) << "the surrogate pair is one character of two units";

    ASSERT_TRUE(reader.next(value));
    EXPECT_EQ(value, 0xF0);
    EXPECT_EQ(reader.position(), 5);

    ASSERT_TRUE(reader.next(value));
    EXPECT_EQ(value, 0x0C);
    EXPECT_EQ(reader.position(), 6);

    EXPECT_FALSE(reader.next(value));
    EXPECT_EQ(reader.position(), 6);

    // An empty view has no pair, so next fails at once.
    PairReader empty{QStringView()};
    EXPECT_FALSE(empty.next(value));
}

TEST(BufferText, AllByteValuesRoundTrip)
{
    QByteArray bytes;
    QString expected;
    for (int v = 0; v < 256; ++v) {
        bytes.append(static_cast<char>(v));
        // "%02X" gives the two upper-case digits expected per byte.
        expected += QString::asprintf("%02X", v);
    }
    const QString text = BytesToBufferText(bytes);
    EXPECT_EQ(text, expected);
    EXPECT_EQ(BufferTextToBytes(text), bytes);
    // Digits read in lower case write back in upper case.
    EXPECT_EQ(BytesToBufferText(BufferTextToBytes(text.toLower())), expected)
        << "lower-case digits come back in upper case";
}

TEST(BufferText, MegabyteRoundTrip)
{
    QByteArray bytes(1 << 20, Qt::Uninitialized);
    std::mt19937 random(7);
    std::generate(bytes.begin(), bytes.end(), [&] { return static_cast<char>(random()); });
    const QString text = BytesToBufferText(bytes);
    // Exactly two units a byte, with nothing added.
    ASSERT_EQ(text.size(), 2 * bytes.size());
    EXPECT_EQ(BufferTextToBytes(text), bytes);
}

TEST(BufferText, ConversionAgreesWithPairsOfCodePoints)
{
    // Random texts of digits, blanks, line breaks, letters, non-ASCII
    // characters and surrogates (paired and lone), checked against a
    // straightforward split into code points. toUcs4 turns a lone surrogate
    // into U+FFFD, which reads the same way: one character, no digit.
    const QString alphabet = u"0123456789abcdefABCDEFGZ \t\n\r&H\u00E9\uFF21"_s;
    // 0xD83D then 0xDE00 are the emoji's own units, so two random picks can form a real pair; the
    // other two stay lone.
    const char16_t surrogates[] = {0xD83D, 0xDE00, 0xD800, 0xDC00};
    std::mt19937 random(42);
    for (int round = 0; round < 2000; ++round) {
        QString text;
        // Lengths 0 to 23 pieces, so empty and odd-length texts occur.
        const int length = static_cast<int>(random() % 24);
        for (int i = 0; i < length; ++i) {
            // One pick in eight is a lone unit, one an emoji, the rest from the alphabet.
            const unsigned pick = random() % 8;
            if (pick == 0)
                text += QChar(surrogates[random() % 4]);
            else if (pick == 1)
                text += kEmoji;
            else
                text += alphabet[static_cast<qsizetype>(random() % alphabet.size())];
        }
        SCOPED_TRACE(text.toStdString());

        const QList<uint> codePoints = text.toUcs4();
        QByteArray expected;
        for (qsizetype i = 0; i < codePoints.size(); i += 2) {
            // n is 2, except 1 for the last code point of an odd count.
            const qsizetype n = std::min<qsizetype>(2, codePoints.size() - i);
            expected.append(static_cast<char>(PairValue(QString::fromUcs4(
                reinterpret_cast<const char32_t *>(codePoints.constData() + i), n))));
        }
        // The count of characters must match the split used for the expected bytes.
        ASSERT_EQ(CharacterCount(text), codePoints.size());
        ASSERT_EQ(BufferTextToBytes(text), expected);
    }
}

TEST(BufferText, FastPathsKeepTheExactRulesAroundAnyOtherCharacter)
{
    // Long plain hex in both cases with one other character put at every
    // place in and around a block of 32: the block reads by the exact rules,
    // the blocks around it fast, and stored one byte a character or two the
    // bytes are those of the pairs of code points.
    const QString others[] = {u" "_s, u"\n"_s, u"G"_s, u"\u00E9"_s, kEmoji, QString(kLoneHigh), QString(kLoneLow),
                              u"\u0130"_s, u"/"_s, u":"_s, u"@"_s, u"`"_s, u"g"_s, QString(QChar(0x10))};
    std::mt19937 random(3);
    QString plain;
    for (int i = 0; i < 160; ++i)
        plain += QChar(u"0123456789abcdefABCDEF"[random() % 22]);
    for (const QString &other : others) {
        // Insert positions 0 to 100 cover every offset in and around a block of 32 characters.
        for (qsizetype at = 0; at <= 100; ++at) {
            QString text = plain;
            text.insert(at, other);
            SCOPED_TRACE(text.toStdString());
            const QList<uint> codePoints = text.toUcs4();
            QByteArray expected;
            for (qsizetype i = 0; i < codePoints.size(); i += 2) {
                const qsizetype n = std::min<qsizetype>(2, codePoints.size() - i);
                expected.append(static_cast<char>(
                    PairValue(QString::fromUcs4(reinterpret_cast<const char32_t *>(codePoints.constData() + i), n))));
            }
            ASSERT_EQ(BufferTextToBytes(text), expected);
            // Only texts that survive a Latin-1 round trip are also read as one byte a character;
            // the emoji, the lone surrogates and U+0130 skip this check.
            if (QString::fromLatin1(text.toLatin1()) == text) {
                const QByteArray latin1 = text.toLatin1();
                ASSERT_EQ(BufferTextToBytes(QLatin1StringView(latin1)), expected);
            }
        }
    }
}

TEST(BufferText, WritesDigitsOneByteACharacterAndInPlace)
{
    // Small sizes, sizes on both sides of 16 and a larger one.
    for (const int size : {0, 1, 15, 16, 17, 100, 4097}) {
        SCOPED_TRACE(size);
        QByteArray bytes(size, Qt::Uninitialized);
        std::mt19937 random(size);
        std::generate(bytes.begin(), bytes.end(), [&] { return static_cast<char>(random()); });
        const QByteArray expected = bytes.toHex().toUpper();
        EXPECT_EQ(BytesToBufferText(bytes), QString::fromLatin1(expected));

        // WriteBufferText fills caller memory of exactly 2 * size bytes.
        QByteArray out(2 * size, '\0');
        WriteBufferText(bytes, out.data());
        EXPECT_EQ(out, expected);

        // The bytes in the upper half of the room, the digits over the whole.
        QByteArray room(size, '\0');
        // The buffer is size zero bytes then the data, and ExpandToBufferText writes the digits
        // over all 2 * size bytes.
        room += bytes;
        ExpandToBufferText(room.data(), size);
        EXPECT_EQ(room, expected);
    }
}

TEST(BufferText, ABlockOfSurrogatePairsReadsToTheEndAndNoFurther)
{
    // 32 units hold only 16 characters when all are pairs: the exact path
    // of such a block meets the end of the text before its 16th pair.
    for (int pairs = 14; pairs <= 40; ++pairs) {
        for (const QString &tail : {QString(), u"A"_s, u"AB"_s}) {
            QString text;
            for (int i = 0; i < pairs; ++i)
                text += kEmoji;
            text += tail;
            // The tail is ASCII, so its units equal its characters.
            const qsizetype characters = pairs + tail.size();
            // Emoji pairs read as 0, so only the last byte can differ. Example: 15 emojis and "AB"
            // are 17 characters, 9 bytes, and the last is "B" alone, 0x0B.
            QByteArray expected((characters + 1) / 2, '\0');
            if (characters % 2 == 0 && tail.size() == 2)
                expected.back() = char(0xAB);
            else if (characters % 2 == 0 && tail.size() == 1)
                expected.back() = 0; // the emoji, then "A": no digit first
            else if (tail.size() == 1)
                expected.back() = 0x0A;
            else if (tail.size() == 2)
                expected.back() = 0x0B; // an emoji, then "A"; "B" alone
            // Comparing hex texts makes a failure show readable bytes.
            ASSERT_EQ(BufferTextToBytes(text).toHex(), expected.toHex()) << pairs << " pairs, tail " << tail.toStdString();
        }
    }
}

namespace {

// Steps a PairReader until next fails, one byte per pair; this is the reference for the large
// conversions.
QByteArray pairReaderBytes(QStringView text)
{
    QByteArray bytes;
    PairReader reader(text);
    std::uint8_t value = 0;
    while (reader.next(value))
        bytes.append(static_cast<char>(value));
    return bytes;
}

} // namespace

TEST(BufferText, LargeConversionsKeepTheExactRulesWhereTheSecondThreadStarts)
{
    // A text large enough to be read by two threads with streaming stores,
    // with another character just before, at and after the place where the
    // second thread starts, near the end, or a surrogate pair before that
    // place (the second thread's start is then no pair's start). Read from
    // UTF-16, one byte a character, and one byte a character in place.
    std::mt19937 random(12);
    QString plain;
    // Long enough for PlanConversion to stream and split, as the asserts below require.
    const qsizetype length = 2 * SplitFromBytes + 130;
    plain.reserve(length + 2);
    for (qsizetype i = 0; i < length; ++i)
        plain += QChar(u"0123456789abcdefABCDEF"[random() % 22]);
    const ConversionPlan plan = PlanConversion(length, (length + 1) / 2);
    // Without a streamed plan and a split past zero, the cases would not reach the second thread's
    // start.
    ASSERT_TRUE(plan.streamed);
    ASSERT_GT(plan.split, 0);
    const qsizetype split = plan.split;
    struct Case {
        qsizetype at;
        QString other;
    } const cases[] = {{-1, QString()},      {split - 1, u"G"_s}, {split, u" "_s}, {split + 1, u"\n"_s},
                       {length - 3, u"g"_s}, {split - 33, u"/"_s}, {100, kEmoji}, {split - 1, kEmoji}};
    for (const Case &c : cases) {
        SCOPED_TRACE(c.at);
        QString text = plain;
        // at = -1 keeps the plain text.
        if (c.at >= 0)
            text.insert(c.at, c.other);
        const QByteArray expected = pairReaderBytes(text);
        EXPECT_EQ(BufferTextToBytes(text), expected);
        // (size + 1) / 2 units is room enough; the result is truncated to the count that
        // BufferTextToBytes returns.
        QByteArray out((text.size() + 1) / 2, '\0');
        out.truncate(BufferTextToBytes(QStringView(text), out.data()));
        EXPECT_EQ(out, expected);
        // Texts with the emoji do not fit Latin-1 and end after the UTF-16 checks.
        if (QString::fromLatin1(text.toLatin1()) != text)
            continue;
        QByteArray latin1 = text.toLatin1();
        out.fill('\0', (text.size() + 1) / 2);
        out.truncate(BufferTextToBytes(QLatin1StringView(latin1), out.data()));
        EXPECT_EQ(out, expected);
        // Reading and writing the same memory works because byte i is written only from characters
        // at or after position 2i, which are already read.
        latin1.truncate(BufferTextToBytes(QLatin1StringView(latin1), latin1.data()));
        EXPECT_EQ(latin1, expected);
    }

    // And the digits of as many bytes, into memory in use.
    QByteArray bytes(SplitFromBytes + 77, Qt::Uninitialized);
    std::generate(bytes.begin(), bytes.end(), [&] { return static_cast<char>(random()); });
    // The byte count is chosen so that writing digits also splits between threads.
    ASSERT_GT(PlanConversion(bytes.size(), 2 * bytes.size()).split, 0);
    // Zero-filled memory already in use stands as the digits' destination.
    QByteArray digits(2 * bytes.size(), '\0');
    WriteBufferText(bytes, digits.data());
    EXPECT_EQ(digits, bytes.toHex().toUpper());
}
