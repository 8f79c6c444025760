// Glyph tables through the real quillbit binary, on real files in a
// temporary folder: a sheet out and back, C source one glyph a line that
// compiles and reads back, and the refusals that write nothing.
#include "graph/glyphtable.h"
#include "graph/layouts.h"
#include "support/files.h"

#include <QDir>
#include <QImage>
#include <QProcess>
#include <QRegularExpression>
#include <QStandardPaths>
#include <QTemporaryDir>
#include <gtest/gtest.h>

namespace {

struct Outcome {
    int exitCode = -1;
    QString out;
    QString err;
};

class GlyphCommands : public ::testing::Test {
protected:
    // Resolves a name inside this fixture's temporary folder; every file the tests read or write
    // goes through it.
    QString path(const QString &name) const { return dir.filePath(name); }

    // Runs any program with the temporary folder as its working directory, so relative arguments
    // such as "dump.fls" or "sheet.png" name files there. A run longer than 60 seconds is recorded
    // as a failure, but its outcome is still returned and checked by the caller.
    Outcome run(const QString &program, const QStringList &args) const
    {
        QProcess process;
        process.setWorkingDirectory(dir.path());
        process.start(program, args);
        EXPECT_TRUE(process.waitForFinished(60000)) << args.join(u' ').toStdString();
        // A crash or other abnormal exit becomes -1, which never equals the 0, 1 or 2 the tests
        // expect, so it cannot pass as success or as a refusal.
        return {process.exitStatus() == QProcess::NormalExit ? process.exitCode() : -1,
                QString::fromLocal8Bit(process.readAllStandardOutput()),
                QString::fromLocal8Bit(process.readAllStandardError())};
    }
    // The binary under test is the path given by the QUILLBIT_BINARY macro; arguments are passed
    // as they stand.
    Outcome quillbit(const QStringList &args) const { return run(QStringLiteral(QUILLBIT_BINARY), args); }

    // Each test gets a new fixture and so a new empty folder, which QTemporaryDir removes with the
    // fixture; no file carries over from one test to the next.
    QTemporaryDir dir;
};

// Glyph `index`'s cell of a sheet, as ink.
InkPicture cellOf(const QImage &sheet, int width, int height, int perRow, int index)
{
    // Cells are laid out row by row, perRow to a row: with perRow 4 and an 8 x 8 glyph, index 5 is
    // column 1, row 1, so its top-left pixel is (8, 8). Only exactly black pixels count as ink;
    // any other colour is background.
    InkPicture cell(width, height);
    for (int y = 0; y < height; ++y)
        for (int x = 0; x < width; ++x)
            cell.set(x, y, sheet.pixelColor(index % perRow * width + x, index / perRow * height + y) == Qt::black);
    return cell;
}

} // namespace

TEST_F(GlyphCommands, SheetOutAndBackInEveryLayoutKeepsEveryOtherByte)
{
    // One glyph table to export and import: glyph size, layout, whether ink is inverted, glyph
    // count, cells a row and bytes of gap after each glyph.
    struct Case {
        int width, height;
        Layout layout;
        bool inverted;
        int count, perRow, extra; // extra: bytes after each glyph (0: none, no --stride)
    };
    const Case cases[] = {
        {8, 8, Layout::Rows, false, 20, 16, 1},   // one header byte a glyph, a short last row
        {5, 8, Layout::Columns, false, 96, 16, 0},
        {5, 7, Layout::Pages, true, 7, 3, 2},
        {12, 10, Layout::RowsLsb, false, 9, 4, 0},
        {16, 16, Layout::PagesMsb, true, 5, 2, 3},
    };
    for (const Case &c : cases) {
        GlyphTable t;
        t.width = c.width;
        t.height = c.height;
        t.count = c.count;
        t.perRow = c.perRow;
        // The glyph's size in bytes comes from the graph's own GlyphBytes, so the test's byte
        // positions always agree with the layout's packing.
        const std::int64_t glyphBytes = GlyphBytes(t, c.layout);
        const std::int64_t stride = glyphBytes + c.extra;
        const QString trace = QStringLiteral("%1x%2 %3 count %4 stride %5").arg(c.width).arg(c.height)
                                  .arg(LayoutChoiceText({c.layout, c.inverted})).arg(c.count).arg(stride);
        SCOPED_TRACE(trace.toStdString());
        // The table starts at an odd offset, so the bytes before it can be checked too; it must
        // match the "0x33" passed on the command line below.
        const qsizetype start = 0x33;
        // The last glyph starts at (count - 1) * stride and needs only glyphBytes, not a full
        // stride. With glyphBytes 8 and extra 1, twenty glyphs span 19 * 9 + 8 = 179 bytes.
        const qsizetype span = qsizetype((c.count - 1) * stride + glyphBytes);
        // Five bytes past the table give the file a tail that every import must leave untouched.
        const QByteArray dump = storeRandomBytes(path("dump.fls"), start + span + 5);
        QStringList table{"--start", "0x33", "--glyph", QStringLiteral("%1x%2").arg(c.width).arg(c.height),
                          "--count", QString::number(c.count), "--per-row", QString::number(c.perRow),
                          "--layout", LayoutName(c.layout)};
        // Without extra, no --stride is given, so the binary has to default the stride to the
        // glyph's own byte count.
        if (c.extra)
            table << "--stride" << QString::number(stride);
        if (c.inverted)
            table << "--invert";

        const Outcome exported = quillbit(QStringList{"export", "dump.fls", "-o", "sheet.png"} + table);
        ASSERT_EQ(exported.exitCode, 0) << exported.err.toStdString();
        const QImage sheet(path("sheet.png"));
        // Rows round up: 20 glyphs at 16 a row make 2 rows, the second with 4 glyphs and 12 empty
        // cells.
        const int rows = (c.count + c.perRow - 1) / c.perRow;
        ASSERT_EQ(sheet.size(), QSize(c.perRow * c.width, rows * c.height));
        // Every cell is checked, including the empty cells of a short last row, which must match
        // an untouched picture.
        for (int i = 0; i < rows * c.perRow; ++i) {
            // Each cell is its glyph as the graph decodes it; cells past the last are background.
            InkPicture glyph(c.width, c.height);
            if (i < c.count)
                BytesToPicture(dump.mid(start + i * stride, glyphBytes), {c.layout, c.inverted}, glyph);
            ASSERT_TRUE(cellOf(sheet, c.width, c.height, c.perRow, i) == glyph) << "cell " << i;
        }

        // The sheet back onto a copy changes nothing.
        store(path("copy.fls"), dump);
        const Outcome same = quillbit(QStringList{"import", "sheet.png", "copy.fls"} + table);
        ASSERT_EQ(same.exitCode, 0) << same.err.toStdString();
        EXPECT_EQ(contents(path("copy.fls")).toHex(), dump.toHex());

        // Another table's sheet: each glyph takes its cell as the graph
        // encodes it; the bytes between glyphs and around the table stay.
        const QByteArray other = storeRandomBytes(path("other.fls"), dump.size());
        ASSERT_EQ(quillbit(QStringList{"export", "other.fls", "-o", "other.bmp"} + table).exitCode, 0);
        const QImage otherSheet(path("other.bmp"));
        // The expected file starts as dump, since copy.fls still holds dump after the import above
        // left it unchanged.
        QByteArray expected = dump;
        for (int i = 0; i < c.count; ++i) {
            // PictureToBytes gets dump's old glyph bytes as well as the picture, so bits that hold
            // no pixel keep dump's values; only glyphBytes at each glyph start are replaced, and
            // the stride gaps stay as they were.
            const QByteArray glyph = PictureToBytes(dump.mid(start + i * stride, glyphBytes), {c.layout, c.inverted},
                                                    cellOf(otherSheet, c.width, c.height, c.perRow, i));
            expected.replace(start + i * stride, glyph.size(), glyph);
        }
        const Outcome imported = quillbit(QStringList{"import", "other.bmp", "copy.fls"} + table);
        ASSERT_EQ(imported.exitCode, 0) << imported.err.toStdString();
        EXPECT_EQ(contents(path("copy.fls")).toHex(), expected.toHex());
    }
}

// Neither --per-row nor --count is given: the binary must derive 8 a row from 64 / 8 and 32 glyphs
// from 8 a row times 32 / 8 rows.
TEST_F(GlyphCommands, ImportTakesPerRowAndCountFromTheSheet)
{
    // 32 glyphs of 8 x 8, 8 a row: 64 x 32 pixels, all of them ink.
    store(path("dump.fls"), QByteArray(300, '\0'));
    QImage sheet(64, 32, QImage::Format_RGB32);
    sheet.fill(Qt::black);
    ASSERT_TRUE(sheet.save(path("sheet.png")));
    // Glyphs are 9 bytes apart from offset 10, so the last one ends at 10 + 9 * 31 + 8 = 297,
    // inside the 300-byte file.
    const Outcome r = quillbit({"import", "sheet.png", "dump.fls", "--start", "10", "--glyph", "8x8", "--stride", "9"});
    ASSERT_EQ(r.exitCode, 0) << r.err.toStdString();
    QByteArray expected(300, '\0');
    // An all-ink 8 x 8 glyph is taken here as eight 0xFF bytes; the ninth byte of each stride and
    // everything outside stay zero.
    for (int i = 0; i < 32; ++i)
        expected.replace(10 + 9 * i, 8, QByteArray(8, '\xFF'));
    EXPECT_EQ(contents(path("dump.fls")).toHex(), expected.toHex());
}

TEST_F(GlyphCommands, CSourceHasAGlyphALineCompilesAndReadsBack)
{
    // Both the C and the C++ compiler are needed, because every export is compiled both ways
    // below.
    const QString gcc = QStandardPaths::findExecutable(QStringLiteral("gcc"));
    const QString gxx = QStandardPaths::findExecutable(QStringLiteral("g++"));
    if (gcc.isEmpty() || gxx.isEmpty())
        GTEST_SKIP() << "gcc and g++ are needed to compile the exports; not found on PATH";

    // 96 glyphs of 5 x 8 in columns from ' ', a one-byte header after each.
    const QByteArray dump = storeRandomBytes(path("dump.fls"), 0x41 + 95 * 6 + 5 + 3);
    // Each output goes through the same checks: a plain .c file and an arduino-style header.
    for (const auto &[output, style] : {std::pair{"font.c", "plain"}, std::pair{"font.h", "arduino"}}) {
        SCOPED_TRACE(output);
        const Outcome exported = quillbit({"export", "dump.fls", "--start", "0x41", "--glyph", "5x8", "--count", "96",
                                           "--stride", "6", "--layout", "columns", "--first-char", "32",
                                           "--c-style", style, "-o", output});
        ASSERT_EQ(exported.exitCode, 0) << exported.err.toStdString();
        const QString source = QString::fromUtf8(contents(path(output)));
        const QStringList lines = source.split(u'\n');
        // One glyph a line, its six bytes (the last one five), its character after them.
        const auto line = [&](const char *comment) {
            for (const QString &l : lines)
                if (l.endsWith(QLatin1String(comment)))
                    return l;
            return QString();
        };
        // With first character 32, 'A' is glyph 33. Its line holds six byte literals, glyph plus
        // header byte, and the 0x41 in its comment: 7 occurrences of "0x".
        EXPECT_EQ(line("/* 0x41 'A' */").count(QLatin1String("0x")), 6 + 1) << source.toStdString();
        // The apostrophe and the backslash must be escaped inside the comment's quotes, as '\''
        // and '\\'.
        EXPECT_FALSE(line("/* 0x27 '\\'' */").isEmpty()) << source.toStdString();
        EXPECT_FALSE(line("/* 0x5C '\\\\' */").isEmpty()) << source.toStdString();
        // 0x7F has no character shown, and being the last glyph it has only its 5 glyph bytes,
        // plus the 0x in its comment.
        EXPECT_EQ(line("/* 0x7F */").count(QLatin1String("0x")), 5 + 1) << source.toStdString();
        // Exactly 96 lines, one a glyph, start with four spaces and 0x and end with a comment.
        EXPECT_EQ(lines.filter(QRegularExpression(QStringLiteral("^    0x.* \\*/$"))).size(), 96);

        // Compiled and run, the program prints the array: the dump's range as it is.
        const QString use = QStringLiteral("#include <stdio.h>\n#include \"%1\"\n"
                                           "typedef char sizes[(FONT_WIDTH == 5 && FONT_HEIGHT == 8 && FONT_COUNT == 96"
                                           " && FONT_STRIDE == 6 && FONT_FIRST_CHAR == 32) ? 1 : -1];\n"
                                           "int main(void) { fwrite(font, 1, sizeof(font), stdout); return 0; }\n")
                                .arg(QString::fromLatin1(output));
        store(path("use.c"), use.toUtf8());
        for (const auto &[compiler, language] : {std::pair{gcc, "c"}, std::pair{gxx, "c++"}}) {
            // With -pedantic-errors, -Wall and -Werror any warning fails the build; "-x" makes g++
            // compile use.c as C++ despite its extension.
            const Outcome built = run(compiler, {"-std=" + QString::fromLatin1(language == std::string("c") ? "c99" : "c++17"),
                                                 "-pedantic-errors", "-Wall", "-Werror", "-x", language, "use.c", "-o", "use"});
            ASSERT_EQ(built.exitCode, 0) << built.err.toStdString() << source.toStdString();
            QProcess program;
            program.start(path("use"), {});
            ASSERT_TRUE(program.waitForFinished(30000));
            // The array holds the dump's range as it is, header bytes included: 95 * 6 + 5 = 575
            // bytes from 0x41.
            EXPECT_EQ(program.readAllStandardOutput().toHex(), dump.mid(0x41, 95 * 6 + 5).toHex());
        }

        // Imported back as a C source, the same bytes at the same place.
        store(path("copy.fls"), QByteArray(dump.size(), '\0'));
        // Only --start is given: size, count, stride and layout must all be read back from the
        // generated source.
        const Outcome imported = quillbit({"import", output, "copy.fls", "--start", "0x41"});
        ASSERT_EQ(imported.exitCode, 0) << imported.err.toStdString();
        EXPECT_EQ(contents(path("copy.fls")).mid(0x41, 95 * 6 + 5).toHex(), dump.mid(0x41, 95 * 6 + 5).toHex());
    }

    // Without a first character each line says its index.
    ASSERT_EQ(quillbit({"export", "dump.fls", "--start", "0", "--glyph", "8x8", "--count", "3", "-o", "plain.c"}).exitCode, 0);
    const QString plain = QString::fromUtf8(contents(path("plain.c")));
    EXPECT_TRUE(plain.contains(QStringLiteral(", /* 0 */\n")) && plain.contains(QStringLiteral(", /* 1 */\n"))
                && plain.contains(QStringLiteral(" /* 2 */\n};")))
        << plain.toStdString();
}

// Each case is refused, leaves dump.fls unchanged and never creates out.png.
TEST_F(GlyphCommands, RefusalsWriteNothing)
{
    const QByteArray dump = storeRandomBytes(path("dump.fls"), 100);
    // A 16 x 8 all-black sheet holds exactly two 8 x 8 glyphs side by side, which the import cases
    // use.
    QImage sheet(16, 8, QImage::Format_RGB32);
    sheet.fill(Qt::black);
    ASSERT_TRUE(sheet.save(path("sheet.png")));
    struct Case {
        const char *name;
        QStringList args;
        int exitCode;
        const char *message;
    };
    // Exit code 1 marks input that does not fit the file or the picture; exit code 2 marks wrong
    // options. Cases: from 90 only 10 bytes remain, so one 8-byte glyph fits. 16 pixels is no
    // multiple of 5. 600 glyphs one a row would be 4800 pixels high.
    const Case cases[] = {
        // 100 bytes from 30: glyphs of 8 bytes 9 apart, the 8th ends at 30 + 63 + 8 = 101.
        {"export past the end", {"export", "dump.fls", "--start", "30", "--glyph", "8x8", "--count", "8", "--stride", "9", "-o", "out.png"},
         1, "from 0x1E it holds 7 of them"},
        {"import past the end", {"import", "sheet.png", "dump.fls", "--start", "90", "--glyph", "8x8", "--per-row", "2", "--count", "2"},
         1, "from 0x5A it holds 1 of them"},
        {"start past the end", {"export", "dump.fls", "--start", "200", "--glyph", "8x8", "--count", "1", "-o", "out.png"},
         1, "holds 0 of them"},
        {"sheet of another size", {"import", "sheet.png", "dump.fls", "--start", "0", "--glyph", "8x8", "--per-row", "4"},
         1, "the picture is 16 x 8 pixels; the sheet of 4 glyphs of 8 x 8, 4 a row, is 32 x 8"},
        {"sheet no whole glyphs wide", {"import", "sheet.png", "dump.fls", "--start", "0", "--glyph", "5x8"},
         1, "no whole number of 5-pixel glyphs"},
        {"no size", {"export", "dump.fls", "--start", "0", "--glyph", "8", "--count", "1", "-o", "out.png"},
         2, "--glyph takes WIDTHxHEIGHT"},
        {"zero width", {"export", "dump.fls", "--start", "0", "--glyph", "0x8", "--count", "1", "-o", "out.png"},
         2, "the glyph's width must be from 1 to 4096"},
        {"no count", {"export", "dump.fls", "--start", "0", "--glyph", "8x8", "-o", "out.png"}, 2, "--count is missing"},
        {"count without glyph", {"export", "dump.fls", "--start", "0", "--count", "3", "--width", "8", "--height", "8", "-o", "out.png"},
         2, "--count belongs to a glyph table"},
        {"width with glyph", {"export", "dump.fls", "--start", "0", "--glyph", "8x8", "--count", "1", "--width", "8", "-o", "out.png"},
         2, "--width and --height do not go with --glyph"},
        {"overlapping stride", {"export", "dump.fls", "--start", "0", "--glyph", "8x8", "--count", "2", "--stride", "7", "-o", "out.png"},
         2, "--stride 7 is less than a glyph's 8 bytes"},
        {"first char for a picture", {"export", "dump.fls", "--start", "0", "--glyph", "8x8", "--count", "1", "--first-char", "32", "-o", "out.png"},
         2, "--first-char names the glyphs of a .c or .h output"},
        {"first char on import", {"import", "sheet.png", "dump.fls", "--start", "0", "--glyph", "8x8", "--first-char", "32"},
         2, "unknown option --first-char"},
        {"sheet too large", {"export", "dump.fls", "--start", "0", "--glyph", "8x8", "--count", "600", "--per-row", "1", "-o", "out.png"},
         2, "would be 8 x 4800 pixels"},
        {"twice", {"export", "dump.fls", "--start", "0", "--glyph", "8x8", "--glyph", "8x8", "--count", "1", "-o", "out.png"},
         2, "--glyph is given twice"},
    };
    // All cases share out.png and dump.fls, so a case that wrongly wrote either would also fail
    // every later case.
    for (const Case &c : cases) {
        SCOPED_TRACE(c.name);
        const Outcome r = quillbit(c.args);
        EXPECT_EQ(r.exitCode, c.exitCode) << r.err.toStdString();
        EXPECT_TRUE(r.err.contains(QString::fromUtf8(c.message))) << r.err.toStdString();
        EXPECT_EQ(contents(path("dump.fls")), dump);
        EXPECT_FALSE(QFile::exists(path("out.png")));
    }
}

TEST_F(GlyphCommands, SheetIsOneBitAPixelAsTheSingleExportWritesIt)
{
    // One glyph a row makes a sheet of one column: with a single glyph it is
    // the picture the plain export draws from the same bytes, and the two
    // files must be the same bytes in every format.
    storeRandomBytes(path("dump.fls"), 200);
    // Both commands name the same start, size, layout and inversion; only the table form adds a
    // count of 1 and one glyph a row.
    const QStringList single{"--start", "7", "--width", "12", "--height", "10", "--layout", "columns", "--invert"};
    const QStringList table{"--start", "7", "--glyph", "12x10", "--count", "1", "--per-row", "1", "--layout", "columns", "--invert"};
    // One name in two folders: an XBM's names come from the file's.
    ASSERT_TRUE(QDir(dir.path()).mkpath(QStringLiteral("sheet")) && QDir(dir.path()).mkpath(QStringLiteral("picture")));
    // The whole file is compared in each format, headers included.
    for (const char *format : {"png", "bmp", "pbm", "xbm"}) {
        SCOPED_TRACE(format);
        const QString sheet = QStringLiteral("sheet/x.") + QLatin1String(format);
        const QString picture = QStringLiteral("picture/x.") + QLatin1String(format);
        ASSERT_EQ(quillbit(QStringList{"export", "dump.fls", "-o", sheet} + table).exitCode, 0);
        ASSERT_EQ(quillbit(QStringList{"export", "dump.fls", "-o", picture} + single).exitCode, 0);
        EXPECT_EQ(contents(path(sheet)).toHex(), contents(path(picture)).toHex());
    }
    const QByteArray png = contents(path("sheet/x.png"));
    ASSERT_GT(png.size(), 26);
    // A PNG has an 8-byte signature, then IHDR's length, type, width and height of 4 bytes each,
    // so byte 24 is the bit depth.
    EXPECT_EQ(int(png[24]), 1); // IHDR bit depth
    const QByteArray bmp = contents(path("sheet/x.bmp"));
    ASSERT_GT(bmp.size(), 30);
    // A BMP has a 14-byte file header, then the info header's size, width, height and 2-byte plane
    // count, so byte 28 is the bit count.
    EXPECT_EQ(int(bmp[28]), 1); // bits a pixel

    // A larger sheet: one bit a pixel, and --plain writes its PBM as digits
    // that read back to the same pixels.
    const QStringList font{"--start", "3", "--glyph", "5x8", "--count", "30", "--per-row", "8", "--layout", "columns"};
    ASSERT_EQ(quillbit(QStringList{"export", "dump.fls", "-o", "font.png"} + font).exitCode, 0);
    const QByteArray fontPng = contents(path("font.png"));
    ASSERT_GT(fontPng.size(), 26);
    EXPECT_EQ(int(fontPng[24]), 1);
    const Outcome plain = quillbit(QStringList{"export", "dump.fls", "--plain", "-o", "font.pbm"} + font);
    ASSERT_EQ(plain.exitCode, 0) << plain.err.toStdString();
    const QByteArray digits = contents(path("font.pbm"));
    // "P1" is the plain, digit-per-pixel PBM signature.
    EXPECT_TRUE(digits.startsWith("P1\n")) << digits.left(20).toStdString();
    const QImage fromPlain = QImage(path("font.pbm")).convertToFormat(QImage::Format_RGB32);
    EXPECT_EQ(fromPlain.size(), QSize(40, 32));
    EXPECT_EQ(fromPlain, QImage(path("font.png")).convertToFormat(QImage::Format_RGB32));
    // Both go back as the same bytes.
    store(path("copy.fls"), QByteArray(200, '\0'));
    // Each import starts from zeros, so any byte not written by the import shows up as a
    // difference.
    ASSERT_EQ(quillbit(QStringList{"import", "font.pbm", "copy.fls"} + font).exitCode, 0);
    const QByteArray fromDigits = contents(path("copy.fls"));
    store(path("copy.fls"), QByteArray(200, '\0'));
    ASSERT_EQ(quillbit(QStringList{"import", "font.png", "copy.fls"} + font).exitCode, 0);
    EXPECT_EQ(fromDigits.toHex(), contents(path("copy.fls")).toHex());
    // A 5 x 8 glyph in columns is compared here as 5 bytes, 30 * 5 from offset 3, all of whose
    // bits come back from the picture as the dump had them.
    EXPECT_EQ(fromDigits.mid(3, 30 * 5).toHex(), contents(path("dump.fls")).mid(3, 30 * 5).toHex());
}
