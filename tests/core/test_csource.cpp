/*
 * Tests picking one array out of C source text and writing C source from bytes. PickCArray passes
 * over comments, strings, directives and initialisers that are not arrays, and finds the array
 * declarations. It takes the wanted name, or the only array when no name is asked for, and reads
 * that array's numbers with the plain reader's rules. It reports several or unknown names with a
 * list of the names, and refuses bad input with a message naming the line. The writer tests check
 * how file names become C names and that every output form picks back to the same bytes.
 */
#include "text/carray.h"
#include "text/csource.h"
#include "text/cwriter.h"

#include <gtest/gtest.h>

TEST(CSource, PicksTheArrayAndReadsItsNumbers)
{
    struct Case {
        const char *name;
        const char *text;
        const char *wanted;
        const char *picked;
        QByteArray bytes;
    };
    // An empty wanted name asks for no particular array, so a source with exactly one array
    // declaration yields that one.
    const Case cases[] = {
        {"one array, comments and a define", "// logo\n#define LOGO_W 8 /* { 9 } */\nconst unsigned char logo[] = { 0x01, /* 0x99 */ 2 }; // {3}\n", "",
         "logo", QByteArray::fromHex("0102")},
        {"the named one of two, with its defines",
         "#define a_width 8\n#define a_height 1\nstatic const uint8_t a[1] = {0xAA};\n#define b_width 8\nconst uint8_t b[2] = {0x0b, 0b1};\n",
         "b", "b", QByteArray::fromHex("0B01")},
        {"casts, suffixes, octal, binary", "uint8_t x[] = { (uint8_t)0x3C, (unsigned char) 60u, 074UL, 0b00111100, 60llu };", "", "x",
         QByteArray(5, '\x3C')},
        {"attributes before '=' and a size made of macros",
         "const uint8_t icon[ICON_W * ICON_H / 8] PROGMEM __attribute__((aligned(4), section(\".rodata\"))) = {1, 2};", "", "icon",
         QByteArray::fromHex("0102")},
        {"two dimensions, nested braces", "const char font[2][2] = {{1, 2}, {3, 4}};", "", "font", QByteArray::fromHex("01020304")},
        {"a string, a struct and a directive with a brace are no arrays",
         "const char *s = \"x[] = {9}\";\nstruct p q = {1, 2};\n#define EMPTY(x) x[] = { \\\n 7 }\nchar t[] = \"{\";\nunsigned char only[] = {5};\n", "", "only",
         QByteArray::fromHex("05")},
        {"inside a function", "void f(void) {\n  static const unsigned char inner[] = { 0xFF };\n}\n", "", "inner", QByteArray::fromHex("FF")},
        {"empty", "unsigned char none[1] = {};", "", "none", QByteArray()},
    };
    for (const Case &c : cases) {
        SCOPED_TRACE(c.name);
        const CSourcePick pick = PickCArray(QString::fromUtf8(c.text), QString::fromUtf8(c.wanted));
        // ASSERT ends the row at once, so the name and byte checks never run on a pick that
        // failed.
        ASSERT_EQ(pick.outcome, CSourcePick::Outcome::Read) << pick.failure.toStdString();
        EXPECT_EQ(pick.name, QString::fromUtf8(c.picked));
        EXPECT_EQ(pick.bytes.toHex(), c.bytes.toHex());
    }
}

TEST(CSource, RefusesNamingTheLineOrListsTheNames)
{
    using Outcome = CSourcePick::Outcome;
    struct Case {
        const char *text;
        const char *wanted;
        Outcome outcome;
        // For a Refused row this text is searched for in the failure, and for the other outcomes
        // in the joined names. It only needs to be contained.
        const char *says; // in the failure, or the names joined by ", "
    };
    // With two arrays and no name asked for the outcome is Several. A name matching neither gives
    // NoSuchName, and both list the names in source order.
    const char *two = "const uint8_t logo[] = {1};\n// icon\nconst uint8_t icon[] = {2};\n";
    const Case cases[] = {
        {two, "", Outcome::Several, "logo, icon"},
        {two, "logos", Outcome::NoSuchName, "logo, icon"},
        {"char a[] = {1};\nchar a[] = {2};\n", "a", Outcome::Refused, "the array a is declared twice, at lines 1 and 2"},
        {"const uint8_t logo[] = {\n  0x01, 0x02,\n\n  0x03, LOGO_BYTE, 0x04\n};", "", Outcome::Refused,
         "the array logo: \"LOGO_BYTE\" at line 4, column 9 is not a number"},
        {"char a[] = {\n 1, \"ab\" };", "", Outcome::Refused, "\"\"ab\"\" at line 2, column 5 is not a number"},
        {"char a[] = {\n\n 0x100 };", "", Outcome::Refused, "\"0x100\" at line 3, column 2 is above 255"},
        {"char a[] = { (uint8_t) , 1 };", "", Outcome::Refused, "\"(uint8_t) \" at line 1, column 14 is not a number"},
        {"char a[] = { 1uu };", "", Outcome::Refused, "\"1uu\" at line 1, column 14 is not a number"},
        {"char a[] = {\n 1, 2", "", Outcome::Refused, "the array a at line 1 has no closing '}'"},
        {"char a[] = {1};\n/* open", "", Outcome::Refused, "the comment at line 2 is not closed"},
        {"char a[] = {1};\nconst char *s = \"open\n", "", Outcome::Refused, "the string at line 2 is not closed"},
        {"int x = 3;\n", "", Outcome::Refused, "no array"},
    };
    for (const Case &c : cases) {
        SCOPED_TRACE(c.text);
        const CSourcePick pick = PickCArray(QString::fromUtf8(c.text), QString::fromUtf8(c.wanted));
        EXPECT_EQ(pick.outcome, c.outcome);
        const QString said = c.outcome == Outcome::Refused ? pick.failure : pick.names.join(QStringLiteral(", "));
        EXPECT_TRUE(said.contains(QString::fromUtf8(c.says))) << said.toStdString();
        // A pick that does not end in Read carries no bytes.
        EXPECT_TRUE(pick.bytes.isEmpty());
    }
}

TEST(CWriter, NamesFromFilesAreCNamesNoLanguageTakes)
{
    // Dashes, blanks and dots become single underscores, and leading or trailing underscores are
    // trimmed, as in "_x__y_". A reserved word or a leading digit gets "image_" in front, a name
    // like a known type or macro gets "_image" after, and an empty result becomes "image". Unlike
    // CIdentifier, the non-ASCII letter is dropped here.
    const std::pair<const char *, const char *> cases[] = {
        {"logo", "logo"},           {"my-logo", "my_logo"},   {"boot logo.v2", "boot_logo_v2"},
        {"default", "image_default"}, {"new", "image_new"},   {"class", "image_class"},
        {"int", "image_int"},       {"3d", "image_3d"},       {"", "image"},
        {"--", "image"},            {"_x__y_", "x_y"},        {"font_t", "font_t_image"},
        {"INT8_MAX", "INT8_MAX_image"}, {"PROGMEM", "PROGMEM_image"}, {"\xc3\xa4rger", "rger"},
    };
    for (const auto &[base, name] : cases) {
        EXPECT_EQ(CArrayName(QString::fromUtf8(base)), QString::fromLatin1(name)) << base;
        // Every name produced must itself pass CNameProblem, which returns an empty string for an
        // accepted name.
        EXPECT_EQ(CNameProblem(QString::fromLatin1(name)), QString()) << name;
    }
    // Each of these gets a non-empty reason: keywords, type names, a leading digit or underscore,
    // a dash, and the empty name.
    for (const char *refused : {"default", "new", "bool", "uint8_t", "9lives", "_logo", "my-logo", ""})
        EXPECT_FALSE(CNameProblem(QString::fromLatin1(refused)).isEmpty()) << refused;
    EXPECT_EQ(CStyleNamed(u"arduino"), CStyle::Arduino);
    EXPECT_EQ(CStyleNamed(u"plain"), CStyle::Plain);
    // Style names are matched with case.
    EXPECT_EQ(CStyleNamed(u"Plain"), std::nullopt);
}

TEST(CWriter, NumbersFormIsTheCopyAndEveryFileReadsBack)
{
    QByteArray bytes;
    for (int i = 0; i < 37; ++i)
        bytes.append(char(i * 7));
    const QString comment = CArrayComment(0x10, bytes.size(), 8, 37, QStringLiteral("rows"));
    CSourceOptions numbers;
    numbers.form = CForm::Numbers;
    numbers.comment = comment;
    // The Numbers form with the default per-line count must equal BytesToCArray's text, comment
    // line included.
    EXPECT_EQ(WriteCSource(bytes, numbers), BytesToCArray(bytes, comment));
    numbers.perLine = 5;
    EXPECT_EQ(WriteCSource(bytes, numbers), comment + u'\n' + CArrayLines(bytes, 5));
    EXPECT_EQ(WriteCSourceUtf8(bytes, numbers), WriteCSource(bytes, numbers).toUtf8());
    // Large enough to be written in several pieces, whose joints must not show.
    QByteArray large;
    // Adding i/256 shifts the pattern once every 256 bytes, so no block of 256 bytes repeats
    // another.
    for (int i = 0; i < 25000; ++i)
        large.append(char(i * 13 + i / 256));
    for (const int perLine : {7, 16}) {
        numbers.perLine = perLine;
        EXPECT_EQ(WriteCSourceUtf8(large, numbers), (comment + u'\n' + CArrayLines(large, perLine)).toUtf8());
    }

    for (const CStyle style : {CStyle::Plain, CStyle::Arduino})
        for (const bool header : {false, true})
            for (const int perLine : {1, 5, 16, 100}) {
                SCOPED_TRACE(testing::Message() << int(style) << header << perLine);
                // The fields in order are form, style, comment, name, per-line count, header flag,
                // width, height and two that are left empty.
                CSourceOptions o{CForm::File, style, comment, QStringLiteral("logo"), perLine, header, 8, 37, {}, {}};
                const QString source = WriteCSource(bytes, o);
                EXPECT_TRUE(source.startsWith(comment + u'\n'));
                // The include guard appears exactly when header is set, and is built from the
                // upper-cased name.
                EXPECT_EQ(source.contains(QLatin1String("#ifndef LOGO_H\n#define LOGO_H\n")), header);
                EXPECT_TRUE(source.contains(QLatin1String("#define LOGO_WIDTH 8\n#define LOGO_HEIGHT 37\n")));
                // Arduino style declares uint8_t with PROGMEM, while plain style declares unsigned
                // char.
                EXPECT_TRUE(source.contains(style == CStyle::Plain ? QLatin1String("static const unsigned char logo[37] = {\n")
                                                                   : QLatin1String("static const uint8_t logo[37] PROGMEM = {\n")));
                // The longest line holds perLine numbers.
                qsizetype most = 0;
                // Counting "0x" on each line finds the fullest line. At 100 per line all 37 bytes
                // share one line, hence the std::min.
                for (const QString &line : source.split(u'\n'))
                    most = std::max(most, line.count(QLatin1String("0x")));
                EXPECT_EQ(most, std::min(perLine, 37));
                // The numbers are the copy's lines, each indented.
                const QString lines = QStringLiteral("    ") + CArrayLines(bytes, perLine).replace(QStringLiteral("\n0x"), QStringLiteral("\n    0x"));
                EXPECT_TRUE(source.contains(QStringLiteral("= {\n") + lines + QStringLiteral("};\n"))) << source.toStdString();
                // Picking with no name must find "logo" alone, so the width and height defines and
                // the guard lines must not count as arrays.
                const CSourcePick pick = PickCArray(source, {});
                EXPECT_EQ(pick.name, QStringLiteral("logo"));
                EXPECT_EQ(pick.bytes, bytes);
            }
}
