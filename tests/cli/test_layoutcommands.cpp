// Layout descriptions on the command line, and `quillbit guess`: the real
// binary on real files in a temporary folder.
#include "graph/layoutcodec.h"
#include "support/drawn.h"
#include "support/files.h"
#include "support/program.h"

#include <QImage>
#include <QTemporaryDir>
#include <gtest/gtest.h>

namespace {

// The shared runQuillbit helper runs the binary in this fixture's temporary folder; each test gets
// a fresh, empty folder.
class LayoutCommands : public ::testing::Test {
protected:
    QString path(const QString &name) const { return dir.filePath(name); }
    Outcome run(const QStringList &args) const { return runQuillbit(dir.path(), args); }
    QTemporaryDir dir;
};

// For description texts that are known to parse: it takes the parsed description directly, without
// checking that parsing succeeded.
LayoutDescription described(const QString &text)
{
    return *ParseLayoutDescription(text).description;
}

// Reads any picture as bits: a pixel whose grey level is below 128 is ink, whatever the file's
// format or depth.
BitPicture readBits(const QString &file)
{
    const QImage image(file);
    BitPicture bits(image.width(), image.height());
    for (int y = 0; y < image.height(); ++y)
        for (int x = 0; x < image.width(); ++x)
            bits.set(x, y, qGray(image.pixel(x, y)) < 128);
    return bits;
}

} // namespace

TEST_F(LayoutCommands, EveryPresetAndDescriptionExportsAndImportsExactly)
{
    const QByteArray dump = storeRandomBytes(path("dump.fls"), 4000);
    // Presets and written descriptions are mixed; the last one, in mixed case, expects names and
    // options to be read without regard to case.
    const char *layouts[] = {"st7920", "hd44780", "t6963-6", "sharp-memory", "packed", "sh1106",
                             "rows,msb,word=4le", "pages,word=2be,pad=4,pre=1,post=2,flipx",
                             "columns,msb,bits=3,pad=0,rot=90", "rows,lsb,word=2le,fold=2,flipy,rot=270",
                             "ROWS,Invert,Rot=180"};
    for (const char *layout : layouts) {
        SCOPED_TRACE(layout);
        // 13 x 11 at an odd start: partial bytes, words and bands.
        const Outcome exported = run({"export", "dump.fls", "--start", "7", "--width", "13", "--height", "11",
                                      "--layout", layout, "-o", "out.png"});
        ASSERT_EQ(exported.exitCode, 0) << exported.err.toStdString();
        const LayoutDescription d = described(QString::fromLatin1(layout));
        // The byte count comes from the codec's own DescribedByteCount, so the range checked
        // always matches what the layout covers.
        const std::int64_t count = DescribedByteCount(d, 13, 11);
        EXPECT_EQ(readBits(path("out.png")), DescribedBytesToBits(dump.mid(7, qsizetype(count)), d, 13, 11));

        // Back onto a copy whose range is cleared: the picture's bits come
        // back, every other bit stays cleared, every byte outside is kept.
        QByteArray cleared = dump;
        // Clearing the range first makes every bit the picture does not set come back as zero,
        // which the codec's expected result reflects.
        cleared.replace(7, qsizetype(count), QByteArray(qsizetype(count), '\0'));
        store(path("copy.fls"), cleared);
        // The "--start=7" and "--layout=" forms here, and the separate-argument form below, must
        // both be accepted.
        const Outcome imported = run({"import", "out.png", "copy.fls", "--start=7", "--layout=" + QString::fromLatin1(layout)});
        ASSERT_EQ(imported.exitCode, 0) << imported.err.toStdString();
        const QByteArray back = contents(path("copy.fls"));
        EXPECT_EQ(back.left(7), dump.left(7));
        EXPECT_EQ(back.mid(7 + qsizetype(count)), dump.mid(7 + qsizetype(count)));
        EXPECT_EQ(BitsToDescribedBytes(cleared.mid(7, qsizetype(count)), d, readBits(path("out.png"))),
                  back.mid(7, qsizetype(count)));
        // Over the original bytes the import must change nothing, so every bit the layout leaves
        // unused is preserved.
        store(path("copy.fls"), dump);
        ASSERT_EQ(run({"import", "out.png", "copy.fls", "--start=7", "--layout", QString::fromLatin1(layout)}).exitCode, 0);
        EXPECT_EQ(contents(path("copy.fls")), dump) << "the same picture over the same bytes changes nothing";
    }
}

TEST_F(LayoutCommands, AnUnreadableDescriptionIsRefusedNamingItsPart)
{
    const QByteArray dump = storeRandomBytes(path("dump.fls"), 256);
    // A 2 x 2 plain PBM, enough for the import to reach the layout check.
    store(path("pic.pbm"), QByteArray("P1\n2 2\n1 0 0 1\n"));
    const QStringList tails[] = {
        {"export", "dump.fls", "--start", "0", "--width", "8", "--height", "8", "-o", "out.png"},
        {"import", "pic.pbm", "dump.fls", "--start", "0"},
    };
    for (const QStringList &command : tails) {
        // "word=3le" is the part that cannot be read, and the error must quote exactly that part.
        const Outcome refused = run(command + QStringList{"--layout", "rows,word=3le"});
        EXPECT_EQ(refused.exitCode, 2);
        EXPECT_TRUE(refused.err.contains(QStringLiteral("\"word=3le\""))) << refused.err.toStdString();
    }
    EXPECT_FALSE(QFile::exists(path("out.png")));
    EXPECT_EQ(contents(path("dump.fls")), dump);
}

TEST_F(LayoutCommands, TheCCommentNamesTheLayout)
{
    storeRandomBytes(path("dump.fls"), 2048);
    const struct {
        const char *layout;
        const char *named;
    } cases[] = {{"st7920", "layout st7920"},
                 {"rows,msb,word=2be,fold=2,invert", "layout st7920,invert"},
                 {"rows,word=4le", "layout rows,word=4le"},
                 {"pages-msb", "layout pages-msb"}};
    for (const auto &c : cases) {
        const Outcome exported = run({"export", "dump.fls", "--start", "0", "--width", "128", "--height", "64",
                                      "--layout", c.layout, "-o", "out.c"});
        ASSERT_EQ(exported.exitCode, 0) << exported.err.toStdString();
        const QByteArray first = contents(path("out.c")).split('\n').front();
        EXPECT_TRUE(first.endsWith(c.named)) << first.toStdString();
    }
}

TEST_F(LayoutCommands, GlyphTablesTakeDescriptions)
{
    // Ten glyphs of 8 bytes from 16, 5 a row, make a 25 x 16 sheet.
    const QByteArray dump = storeRandomBytes(path("dump.fls"), 1000);
    // Ten 5 x 8 character RAM glyphs, a byte a row, three bits of each unused.
    const Outcome exported = run({"export", "dump.fls", "--start", "16", "--glyph", "5x8", "--count", "10",
                                  "--per-row", "5", "--layout", "hd44780", "-o", "sheet.png"});
    ASSERT_EQ(exported.exitCode, 0) << exported.err.toStdString();
    const BitPicture sheet = readBits(path("sheet.png"));
    ASSERT_EQ(sheet.width(), 25);
    ASSERT_EQ(sheet.height(), 16);
    // Glyph 6 sits in the second row of cells, second column; its row 3 is byte 16 + 48 + 3.
    const auto byte = std::uint8_t(dump[16 + 6 * 8 + 3]);
    for (int x = 0; x < 5; ++x)
        EXPECT_EQ(sheet.at(5 + x, 8 + 3), ((byte >> (4 - x)) & 1) != 0) << x;

    QByteArray cleared = dump;
    cleared.replace(16, 80, QByteArray(80, '\0'));
    store(path("copy.fls"), cleared);
    // No count or --per-row is given: both come from the sheet's size.
    ASSERT_EQ(run({"import", "sheet.png", "copy.fls", "--start", "16", "--glyph", "5x8", "--layout", "hd44780"}).exitCode, 0);
    const QByteArray back = contents(path("copy.fls"));
    for (int k = 0; k < 80; ++k)
        EXPECT_EQ(std::uint8_t(back[16 + k]), std::uint8_t(dump[16 + k]) & 0x1F) << "only bits 4 to 0 hold pixels";
}

TEST_F(LayoutCommands, GuessPrintsLayoutsWidthsAndScoresBestFirst)
{
    const LayoutDescription st7920 = described(QStringLiteral("st7920"));
    const BitPicture picture = DrawnPicture(128, 64, 21);
    QByteArray dump = SurroundingBytes(Surroundings::Code, 5000, 21);
    // A drawn 128 x 64 picture of 1024 bytes in st7920 packing sits at 1234, surrounded by
    // code-like bytes.
    dump.replace(1234, 1024, BitsToDescribedBytes(dump.mid(1234, 1024), st7920, picture));
    store(path("dump.fls"), dump);

    const Outcome guessed = run({"guess", "dump.fls", "--start", "1234", "--length", "1024"});
    ASSERT_EQ(guessed.exitCode, 0) << guessed.err.toStdString();
    const QStringList lines = guessed.out.split(u'\n', Qt::SkipEmptyParts);
    ASSERT_GE(lines.size(), 1);
    EXPECT_LE(lines.size(), 5);
    // Each line is layout, width and score separated by tabs, at most five lines, with scores not
    // rising. Starting at 2 also requires the first score to be at most 2.
    double last = 2;
    for (const QString &line : lines) {
        const QStringList fields = line.split(u'\t');
        ASSERT_EQ(fields.size(), 3) << line.toStdString();
        EXPECT_TRUE(ParseLayoutDescription(fields[0]).description) << line.toStdString();
        bool ok = false;
        EXPECT_GT(fields[1].toInt(&ok), 0);
        const double score = fields[2].toDouble(&ok);
        EXPECT_TRUE(ok);
        EXPECT_LE(score, last) << "best first";
        last = score;
    }

    // Glyphs: a table of 8 x 8 glyphs in pages.
    const LayoutDescription pages = described(QStringLiteral("pages"));
    const std::vector<BitPicture> glyphs = DrawnGlyphs(8, 8, 64, 4);
    for (int i = 0; i < 64; ++i)
        dump.replace(100 + 8 * i, 8, BitsToDescribedBytes(dump.mid(100 + 8 * i, 8), pages, glyphs[std::size_t(i)]));
    store(path("dump.fls"), dump);
    const Outcome tables = run({"guess", "dump.fls", "--start=100", "--length=512", "--glyphs"});
    ASSERT_EQ(tables.exitCode, 0) << tables.err.toStdString();
    const QStringList first = tables.out.section(u'\n', 0, 0).split(u'\t');
    // Glyph guesses have four tab-separated fields; the first three are checked as layout,
    // WIDTHxHEIGHT and stride.
    ASSERT_EQ(first.size(), 4) << tables.out.toStdString();
    EXPECT_EQ(first[2], QStringLiteral("8")) << "the glyph's bytes as the stride";
    EXPECT_TRUE(ParseLayoutDescription(first[0]).description);
    EXPECT_TRUE(first[1].contains(u'x'));
}

// Every refusal, exit 2 for usage and exit 1 for a file problem, must print nothing on standard
// output.
TEST_F(LayoutCommands, GuessRefusesWrongUsageAndRangesPastTheEnd)
{
    storeRandomBytes(path("dump.fls"), 100);
    const struct {
        QStringList args;
        int code;
        const char *message;
    } cases[] = {
        {{"guess", "dump.fls", "--start", "0"}, 2, "--length is missing"},
        {{"guess", "dump.fls", "--length", "10"}, 2, "--start is missing"},
        {{"guess", "--start", "0", "--length", "10"}, 2, "the dump file is missing"},
        {{"guess", "dump.fls", "--start", "0", "--length", "0"}, 2, "--length must be at least 1"},
        {{"guess", "dump.fls", "--start", "x", "--length", "10"}, 2, "--start"},
        {{"guess", "dump.fls", "--start", "0", "--length", "10", "--wide"}, 2, "unknown option --wide"},
        {{"guess", "dump.fls", "--start", "50", "--length", "51"}, 1, "passes the end of the file"},
        {{"guess", "missing.fls", "--start", "0", "--length", "10"}, 1, "missing.fls"},
    };
    for (const auto &c : cases) {
        const Outcome outcome = run(c.args);
        EXPECT_EQ(outcome.exitCode, c.code) << c.args.join(u' ').toStdString();
        EXPECT_TRUE(outcome.err.contains(QString::fromLatin1(c.message))) << outcome.err.toStdString();
        EXPECT_TRUE(outcome.out.isEmpty());
    }
}
