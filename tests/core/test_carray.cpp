/*
 * Tests the two directions of the plain array text. The writer builds a one-line comment from an
 * offset, a byte count and an optional picture size, then lays the bytes out as hex numbers and
 * can wrap them in a declaration. The reader turns C-like number lists back into bytes, or refuses
 * with a message that names the word and its line and column. The last test joins both directions:
 * it writes every byte value and reads the same bytes back.
 */
#include "text/carray.h"

#include <gtest/gtest.h>

TEST(CArrayWriter, SixteenALineAfterTheComment)
{
    QByteArray bytes;
    // Each byte is i*15, so i=15 gives 0xE1 to end the first line of sixteen, and i=16 and i=17
    // give 240 and 255, which make up the second line.
    for (int i = 0; i < 18; ++i)
        bytes.append(char(i * 15));
    // This five-argument form takes an offset, a byte count, a width, a height and a layout text,
    // and prints the offset in upper-case hex.
    const QString comment = CArrayComment(0x1F0, bytes.size(), 32, 16, QStringLiteral("rows-lsb, inverted"));
    EXPECT_EQ(comment, QStringLiteral("// offset 0x1F0, 18 bytes, 32 x 16, layout rows-lsb, inverted"));
    // Numbers are joined by ", ", and every full line ends with a comma before its break. The last
    // line has no trailing comma but still ends in a newline.
    EXPECT_EQ(BytesToCArray(bytes, comment),
              comment
                  + "\n0x00, 0x0F, 0x1E, 0x2D, 0x3C, 0x4B, 0x5A, 0x69, 0x78, 0x87, 0x96, 0xA5, 0xB4, 0xC3, 0xD2, 0xE1,\n"
                    "0xF0, 0xFF\n");
    // No bytes give an empty string, not a lone newline.
    EXPECT_EQ(CArrayLines(QByteArray()), QString());
    // A negative offset is written as a minus sign before the hex of its magnitude, so -16 becomes
    // "-0x10".
    EXPECT_TRUE(CArrayComment(-16, 0, 1, 1, "pages").startsWith("// offset -0x10, 0 bytes"));
    // INT64_MIN has no positive counterpart in int64, yet its magnitude 2^63 must still be printed
    // as 0x8000000000000000.
    EXPECT_TRUE(CArrayComment(INT64_MIN, 0, 1, 1, "pages").startsWith("// offset -0x8000000000000000,"));
    // The declaration indents the numbers by four spaces, uses the byte count as the array size
    // and closes with "};" and a newline.
    EXPECT_EQ(CArrayDeclaration(QByteArray::fromHex("3C42"), comment, QStringLiteral("logo")),
              comment + "\nstatic const unsigned char logo[2] = {\n    0x3C, 0x42\n};\n");
}

TEST(CArrayWriter, TheCommentSaysOnlyWhatIsKnown)
{
    const CArrayPicture picture{12, 9, QStringLiteral("columns")};
    // With no picture the comment stops after the byte count, and with no offset either only the
    // count remains.
    EXPECT_EQ(CArrayComment(0x154A, 5, std::nullopt), QStringLiteral("// offset 0x154A, 5 bytes"));
    EXPECT_EQ(CArrayComment(std::nullopt, 19, std::nullopt), QStringLiteral("// 19 bytes"));
    EXPECT_EQ(CArrayComment(0x1540, 24, picture), QStringLiteral("// offset 0x1540, 24 bytes, 12 x 9, layout columns"));
    EXPECT_EQ(CArrayComment(std::nullopt, 24, picture), QStringLiteral("// 24 bytes, 12 x 9, layout columns"));
    EXPECT_EQ(CArrayComment(-16, 0, std::nullopt), QStringLiteral("// offset -0x10, 0 bytes"));
}

TEST(CArrayWriter, IdentifierFromAFileName)
{
    // Letters, digits and underscores are kept and the one non-ASCII character becomes "_". A name
    // starting with a digit gets "_" in front, and an empty name becomes "_".
    const std::pair<const char *, const char *> cases[] = {
        {"logo", "logo"}, {"boot-logo.v2", "boot_logo_v2"}, {"8x8font", "_8x8font"}, {"", "_"}, {"\xc3\xa4rger", "_rger"}};
    for (const auto &[name, id] : cases)
        EXPECT_EQ(CIdentifier(QString::fromUtf8(name)), QString::fromLatin1(id)) << name;
}

TEST(CArrayReader, ReadsEveryWritingAndSeparator)
{
    struct Case {
        const char *name;
        const char *text;
        QByteArray bytes;
    };
    // Hex with either case of x, decimal, 0b binary and leading-zero octal must all be read.
    // Blanks, commas and braces of any kind and number separate them.
    const Case cases[] = {
        {"five writings of 60", "0x3C, 0X3c, 60, 0b00111100, 074", QByteArray(5, '\x3C')},
        {"zero and binary upper", "0 00 0x0 0B1 0xff", QByteArray::fromHex("000000 01FF")},
        {"blanks, tabs, line breaks, no commas", "1\t2\n3\r\n4 ,,, 5", QByteArray::fromHex("0102030405")},
        {"declaration: the part before '{' and after its '}' is skipped",
         "static const uint8_t glyph_8[2] = { 0x01, 0x02 }; int x = 3;", QByteArray::fromHex("0102")},
        {"nested braces separate", "{{1,2},{3,4}}", QByteArray::fromHex("01020304")},
        {"comments skipped, also right after a word and across lines",
         "// 99 bytes\n{ 0x01/* 300 */,0x02 // 0xZZ\n, /* {\n} */ 3 }", QByteArray::fromHex("010203")},
        {"our own copy reads back", "// offset 0x1F0, 3 bytes, 8 x 8, layout pages\n0x3C, 0x42,\n0x40\n",
         QByteArray::fromHex("3C4240")},
        {"nothing", "  \n ", QByteArray()},
        {"empty braces", "x[] = {};", QByteArray()},
        {"long zeros stay small", "0x000000000000000000000000FF", QByteArray::fromHex("FF")},
        {"suffixes and casts", "0x3Cu, 60UL, (uint8_t)074, (unsigned char) 0b00111100ll", QByteArray(4, '\x3C')},
    };
    for (const Case &c : cases) {
        const CArrayReading reading = ReadCArray(QString::fromUtf8(c.text));
        // The failure text is streamed only to explain a check that fails.
        EXPECT_TRUE(reading.ok) << c.name << ": " << reading.failure.toStdString();
        EXPECT_EQ(reading.bytes.toHex(), c.bytes.toHex()) << c.name;
    }
}

TEST(CArrayReader, RefusesWithWhatAndWhere)
{
    // Columns count from 1 at the start of the word, so in "1, 2, 256" the word 256 starts at
    // column 7. Columns count characters, so the emoji, which takes two UTF-16 units, puts x at
    // column 7.
    const std::pair<const char *, const char *> cases[] = {
        {"1, 2, 256", "\"256\" at line 1, column 7 is above 255"},
        {"{\n  0x01,\n  0x100 }", "\"0x100\" at line 3, column 3 is above 255"},
        {"99999999999999999999999", "\"99999999999999999999999\" at line 1, column 1 is above 255"},
        {"0x3C, 0x4G", "\"0x4G\" at line 1, column 7 is not a number"},
        {"08", "\"08\" at line 1, column 1 is not a number"},
        {"0b102", "\"0b102\" at line 1, column 1 is not a number"},
        {"0x", "\"0x\" at line 1, column 1 is not a number"},
        {"-1", "\"-1\" at line 1, column 1 is not a number"},
        {"{ 1; 2 }", "\"1;\" at line 1, column 3 is not a number"},
        {"'A'", "\"'A'\" at line 1, column 1 is not a number"},
        {"1ul, 2lul", "\"2lul\" at line 1, column 6 is not a number"},
        {"(1)", "\"(1)\" at line 1, column 1 is not a number"},
        {"/*\xf0\x9f\x98\x80*/ x", "\"x\" at line 1, column 7 is not a number"}, // the emoji is one column
        {"1 /* open", "The comment at line 1, column 3 is not closed"},
        {"/* open { 1 }", "The comment at line 1, column 1 is not closed"},
    };
    for (const auto &[text, failure] : cases) {
        const CArrayReading reading = ReadCArray(QString::fromUtf8(text));
        EXPECT_FALSE(reading.ok) << text;
        EXPECT_EQ(reading.failure, QString::fromUtf8(failure)) << text;
        // A refusal returns no partial bytes, even when earlier numbers were valid.
        EXPECT_TRUE(reading.bytes.isEmpty()) << text;
    }
}

TEST(CArrayReader, ReadsBackWhatTheWriterWrote)
{
    QByteArray bytes;
    // The expression 255 - i gives each byte value once, from 0xFF down to 0x00.
    for (int i = 0; i < 256; ++i)
        bytes.append(char(255 - i));
    const QString comment = CArrayComment(0, bytes.size(), 16, 128, QStringLiteral("pages"));
    // The reader must skip the comment line that BytesToCArray puts first, and the declaration
    // text around the braces.
    EXPECT_EQ(ReadCArray(BytesToCArray(bytes, comment)).bytes, bytes);
    EXPECT_EQ(ReadCArray(CArrayDeclaration(bytes, comment, QStringLiteral("x"))).bytes, bytes);
}
