// `list`, `export --all` and `import --all` of the real binary against a
// dump with a logo, a font table and a picture whose name is no file name.
// The font goes out as a glyph sheet (or C one glyph a line) and comes back
// glyph by glyph.
#include "dump/picturelist.h"
#include "support/files.h"
#include "support/program.h"

#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QTemporaryDir>
#include <gtest/gtest.h>

namespace {

// The picture list kept beside every fixture dump. It holds two pictures the commands act on and a
// third whose name "../evil" holds a path separator. So list, export --all and import --all each
// report that entry as picture 3 and end with exit code 1, while still handling the other two.
const QByteArray List = R"({"format": "quillbit-pictures", "version": 1, "pictures": [
    {"name": "logo", "start": 256, "width": 24, "height": 16, "layout": "pages", "inverted": true},
    {"name": "font", "start": 512, "width": 8, "height": 16, "layout": "rows",
     "glyphs": {"width": 8, "height": 8, "count": 2, "per_row": 1, "first_char": 65}},
    {"name": "../evil", "start": 0, "width": 8, "height": 8}
]})";
// logo: 24 x 2 page bytes; font: one byte a row.
constexpr int LogoStart = 256, LogoBytes = 48, FontStart = 512, FontBytes = 16;

class ListCommands : public ::testing::Test {
protected:
    void SetUp() override
    {
        // A fatal failure here stops the test before its body runs, so no command is run against a
        // folder that does not exist.
        ASSERT_TRUE(dir.isValid());
        // The random bytes are kept so that exports and imports can be checked against the exact
        // bytes of each picture's range.
        dump = storeRandomBytes(path("fw.fls"), 1024);
        store(path("fw.fls.quillbit"), List);
    }
    QString path(const QString &name) const { return dir.filePath(name); }
    // Commands are given names relative to the temporary folder, such as "fw.fls", and the files
    // the tests inspect are built with path() in that same folder.
    Outcome run(const QStringList &args) const { return runQuillbit(dir.path(), args); }
    QTemporaryDir dir;
    QByteArray dump;
};

TEST_F(ListCommands, ListPrintsEveryPictureAndNamesTheBadOne)
{
    // Exit code 1, yet output still comes for the two good pictures: the skipped entry goes to
    // stderr, never to a line of its own.
    const Outcome listed = run({"list", "fw.fls"});
    EXPECT_EQ(listed.exitCode, 1);
    // One tab-separated line a picture: name, start in hex (256 is 0x100, 512 is 0x200), size,
    // layout with its flags, then the glyph table or "-". The font shows its glyphs' 8 x 8, not
    // the entry's 8 x 16, and a stride the list leaves out reads 0.
    EXPECT_EQ(listed.out, QStringLiteral("logo\t0x100\t24 x 16\tpages, inverted\t-\n"
                                         "font\t0x200\t8 x 8\trows\tglyphs 8 x 8, 2 of them, 1 a row, stride 0, first character 65\n"));
    // The 1-based index and the quoted name identify the entry, and "skipped" shows the rest of
    // the list was still handled.
    EXPECT_TRUE(listed.err.contains(QStringLiteral("picture 3 \"../evil\"")) && listed.err.contains(QStringLiteral("skipped")))
        << listed.err.toStdString();

    // Cuts the list just before the bad entry, drops the six characters ",\n    " that join it to
    // the font's line, and closes the array and the object again. What is left is valid JSON with
    // two pictures.
    store(path("fw.fls.quillbit"), List.left(List.indexOf("{\"name\": \"../evil\"")).chopped(6) + "]}");
    const Outcome clean = run({"list", "fw.fls"});
    EXPECT_EQ(clean.exitCode, 0) << clean.err.toStdString();
    // Two newlines, one per picture, and an empty stderr: without the bad entry the list command
    // succeeds outright.
    EXPECT_EQ(clean.out.count(u'\n'), 2);
    EXPECT_EQ(clean.err, QString());
}

TEST_F(ListCommands, ExportAllThenImportAllPutsThePicturesBackAndNothingElse)
{
    // Every export format in turn. Each pass writes to its own out-FORMAT folder, so files from an
    // earlier pass cannot satisfy a later pass's checks.
    for (const char *format : {"png", "bmp", "pbm", "xbm", "c"}) {
        SCOPED_TRACE(format);
        const QString out = QStringLiteral("out-") + QLatin1String(format);
        const Outcome exported = run({"export", "fw.fls", "--all", "-o", out, "--format", format});
        EXPECT_EQ(exported.exitCode, 1); // the bad name was skipped
        EXPECT_TRUE(exported.err.contains(QStringLiteral("\"../evil\""))) << exported.err.toStdString();
        // Exactly two files, named after the pictures with the format as extension, in name order.
        EXPECT_EQ(QDir(path(out)).entryList(QDir::Files, QDir::Name),
                  (QStringList{QStringLiteral("font.") + format, QStringLiteral("logo.") + format}));
        // Had the bad name been joined to the output folder, out-FORMAT/../evil.FORMAT would land
        // directly in the temporary folder, which is where this looks.
        EXPECT_FALSE(QFileInfo::exists(path("evil.") + format));

        // Each file is what the single export writes (under the same name:
        // C and XBM files name their contents after it).
        ASSERT_TRUE(QDir(dir.path()).mkpath(QStringLiteral("single")));
        const QString single = QStringLiteral("single/logo.") + format;
        // Same start, size and inversion as the logo entry, but no --layout. The byte-for-byte
        // match below therefore also requires the single export's default layout to write what the
        // list's "pages" writes.
        const Outcome one = run({"export", "fw.fls", "--start", "256", "--width", "24", "--height", "16", "--invert",
                                 "--format", format, "-o", single});
        ASSERT_EQ(one.exitCode, 0) << one.err.toStdString();
        EXPECT_EQ(contents(path(out + "/logo." + format)), contents(path(single)));

        // Back onto a blank dump of the same list: the pictures' bytes come
        // back, every other byte stays 00.
        store(path("blank.fls"), QByteArray(1024, '\0'));
        // The blank dump needs its own list beside it, since import --all reads the list of the
        // dump it writes. QFile::copy does not overwrite an existing file, which is why each pass
        // removes this copy at its end.
        QFile::copy(path("fw.fls.quillbit"), path("blank.fls.quillbit"));
        const Outcome imported = run({"import", "--all", out, "blank.fls"});
        // Still 1, because the copied list keeps the "../evil" entry.
        EXPECT_EQ(imported.exitCode, 1) << imported.err.toStdString();
        QByteArray expected(1024, '\0');
        // Zeros everywhere except the two listed ranges, which must hold the original dump's
        // bytes.
        expected.replace(LogoStart, LogoBytes, dump.mid(LogoStart, LogoBytes));
        expected.replace(FontStart, FontBytes, dump.mid(FontStart, FontBytes));
        EXPECT_EQ(contents(path("blank.fls")).toHex(), expected.toHex());
        QFile::remove(path("blank.fls.quillbit"));
    }
}

TEST_F(ListCommands, ImportAllSkipsWhatIsNotThePicture)
{
    // The exit code of 1 comes from the bad entry alone. The default format leaves font.png and
    // logo.png in pics.
    ASSERT_EQ(run({"export", "fw.fls", "--all", "-o", "pics"}).exitCode, 1);
    // A zeroed dump with the same list, so any byte an import writes shows up against the zeros.
    store(path("copy.fls"), QByteArray(1024, '\0'));
    QFile::copy(path("fw.fls.quillbit"), path("copy.fls.quillbit"));

    // The font table as two files: which one is meant is not known. The
    // logo at another size would write past its bytes.
    QFile::copy(path("pics/font.png"), path("pics/font.bmp"));
    // Overwrites logo.png with a picture 8 rows taller than the entry's 24 x 16. Meanwhile
    // font.png and font.bmp both match the font entry by name.
    const Outcome wrongSize = run({"export", "fw.fls", "--start", "256", "--width", "24", "--height", "24", "--invert",
                                   "-o", "pics/logo.png"});
    ASSERT_EQ(wrongSize.exitCode, 0) << wrongSize.err.toStdString();
    const Outcome imported = run({"import", "--all", "pics", "copy.fls"});
    EXPECT_EQ(imported.exitCode, 1);
    EXPECT_TRUE(imported.err.contains(QStringLiteral("font: more than one file could be it"))) << imported.err.toStdString();
    EXPECT_TRUE(imported.err.contains(QStringLiteral("24 x 24 pixels, the list says 24 x 16"))) << imported.err.toStdString();
    // With the font ambiguous and the logo the wrong size, not one byte of the copy is written.
    EXPECT_EQ(contents(path("copy.fls")), QByteArray(1024, '\0'));

    // A picture with no file is left alone; the others are written.
    QFile::remove(path("pics/font.bmp"));
    QFile::remove(path("pics/logo.png"));
    const Outcome fontOnly = run({"import", "--all", "pics", "copy.fls"});
    EXPECT_EQ(fontOnly.exitCode, 1); // still the bad name
    // The font's 16 bytes now equal the original dump's, after going out as a glyph sheet and
    // coming back.
    EXPECT_EQ(contents(path("copy.fls")).mid(FontStart, FontBytes), dump.mid(FontStart, FontBytes));
    // Zeroing the font's range again and comparing with zeros shows the import wrote no other
    // byte, the logo's range included.
    QByteArray rest = contents(path("copy.fls"));
    rest.replace(FontStart, FontBytes, QByteArray(FontBytes, '\0'));
    EXPECT_EQ(rest, QByteArray(1024, '\0'));
}

// Usage errors exit with 2 and file errors with 1. In every case stdout stays empty, and neither
// fw.fls nor its list changes.
TEST_F(ListCommands, WhatCannotBeActedOn)
{
    struct Row {
        const char *name;
        QStringList args;
        int exitCode;
        const char *message;
    };
    const Row rows[] = {
        {"export without -o", {"export", "fw.fls", "--all"}, 2, "-o DIR is missing"},
        {"an unknown format", {"export", "fw.fls", "--all", "-o", "d", "--format", "gif"}, 2, "unknown format \"gif\""},
        {"a single export's option", {"export", "fw.fls", "--all", "-o", "d", "--start", "0"}, 2, "unknown option --start"},
        {"import without the dump", {"import", "--all", "d"}, 2, "needs DIR and DUMP"},
        {"import from no folder", {"import", "--all", "nothere", "fw.fls"}, 1, "not a folder"},
        {"list of no dump", {"list", "none.fls"}, 1, "none.fls"},
        {"a dump without a list", {"list", "bare.fls"}, 1, "no picture list"},
        {"a list that is no JSON", {"list", "broken.fls"}, 1, "not JSON"},
    };
    // bare.fls has no list beside it. broken.fls has one holding just "{", which is not JSON.
    // none.fls never exists.
    store(path("bare.fls"), "x");
    store(path("broken.fls"), "x");
    store(path("broken.fls.quillbit"), "{");
    // Kept so the end can check that none of the refused commands touched the dump.
    const QByteArray before = contents(path("fw.fls"));
    for (const Row &row : rows) {
        SCOPED_TRACE(row.name);
        const Outcome outcome = run(row.args);
        EXPECT_EQ(outcome.exitCode, row.exitCode);
        EXPECT_TRUE(outcome.err.contains(QString::fromUtf8(row.message))) << outcome.err.toStdString();
        EXPECT_EQ(outcome.out, QString());
    }
    EXPECT_EQ(contents(path("fw.fls")), before);
    // The list must still hold the fixture's bytes, not a copy rewritten by any command.
    EXPECT_EQ(contents(path("fw.fls.quillbit")), List);
}

} // namespace

namespace {

// The README's example list, read from the README itself: the indented
// block after "The file is JSON:".
QByteArray readmeExample()
{
    QFile file(QStringLiteral(QUILLBIT_README));
    // EXPECT rather than ASSERT, since ASSERT only works in a function returning void. If the
    // README cannot be opened, the example comes back empty and the test's parse check fails
    // instead.
    EXPECT_TRUE(file.open(QIODevice::ReadOnly));
    const QString readme = QString::fromUtf8(file.readAll());
    // Takes the text after "The file is JSON:" and a blank line. If that marker is absent, section
    // gives an empty string and no lines are collected.
    const QString after = readme.section(QStringLiteral("The file is JSON:\n\n"), 1);
    QStringList lines;
    for (const QString &line : after.split(u'\n')) {
        // The block ends at the first line without four leading spaces, a blank line included, so
        // the example may not contain blank lines.
        if (!line.startsWith(QLatin1String("    ")))
            break;
        // Drops the four-space code indentation, so the JSON reads as a user would save it.
        lines << line.mid(4);
    }
    return lines.join(u'\n').toUtf8();
}

} // namespace

TEST_F(ListCommands, TheReadmesExampleListsExportsAndImportsBack)
{
    const QByteArray example = readmeExample();
    // Parsed in process first, so the test learns each picture's range without repeating the
    // README's numbers.
    const PictureListReading parsed = ParsePictureList(example, std::nullopt);
    ASSERT_EQ(parsed.status, PictureListReading::Status::Read) << example.toStdString();
    ASSERT_FALSE(parsed.list.pictures.empty());
    // end becomes the first byte past the furthest picture: the largest start plus the bytes that
    // picture covers.
    std::int64_t end = 0;
    for (const NamedPicture &p : parsed.list.pictures)
        end = std::max(end, p.start + PictureExtent(p));
    // Seven spare bytes past the last picture, so the firmware has bytes that no picture covers.
    const QByteArray firmware = storeRandomBytes(path("firmware.fls"), qsizetype(end) + 7);
    store(path("firmware.fls.quillbit"), example);

    const Outcome listed = run({"list", "firmware.fls"});
    EXPECT_EQ(listed.exitCode, 0) << listed.err.toStdString();
    EXPECT_EQ(listed.out.count(u'\n'), qsizetype(parsed.list.pictures.size()));
    // None of the README's pictures may be one that export --all would refuse.
    EXPECT_FALSE(listed.out.contains(QLatin1String("refuses"))) << listed.out.toStdString();
    const Outcome exported = run({"export", "firmware.fls", "--all", "-o", "pics"});
    ASSERT_EQ(exported.exitCode, 0) << exported.err.toStdString();
    // One file per listed picture; export exited 0, so nothing was skipped.
    EXPECT_EQ(QDir(path("pics")).entryList(QDir::Files).size(), qsizetype(parsed.list.pictures.size()));

    // Back onto zeros: exactly the listed pictures' bytes come back.
    store(path("blank.fls"), QByteArray(firmware.size(), '\0'));
    // A zeroed dump of the same size with the same list, so every byte the import writes is
    // visible.
    store(path("blank.fls.quillbit"), example);
    const Outcome imported = run({"import", "--all", "pics", "blank.fls"});
    ASSERT_EQ(imported.exitCode, 0) << imported.err.toStdString();
    const QByteArray back = contents(path("blank.fls"));
    // Each picture's range must come back exactly; the trace names the picture that differs.
    for (const NamedPicture &p : parsed.list.pictures) {
        SCOPED_TRACE(p.name.toStdString());
        EXPECT_EQ(back.mid(p.start, PictureExtent(p)).toHex(), firmware.mid(p.start, PictureExtent(p)).toHex());
    }
}

TEST_F(ListCommands, ListMarksWhatExportAllRefusesAndExportAllSkipsItWithTheSameReason)
{
    // Glyphs of 5 x 8 in rows are 8 bytes: a stride of 5 would overlap them.
    // The first table is an older list's, with the sheet's size; the last
    // draws a sheet taller than any picture.
    storeRandomBytes(path("fw.fls"), 8192);
    // Replaces the fixture's list. A 5-pixel row takes one byte in rows, so a font glyph is 8 rows
    // of one byte, 8 bytes, and a stride of 5 starts each glyph inside the one before. Huge stacks
    // 600 glyphs one a row, 8 pixels tall each, into a sheet 8 x 4800, past the 4096 limit.
    store(path("fw.fls.quillbit"), R"({"format": "quillbit-pictures", "version": 1, "pictures": [
        {"name": "font", "start": 0, "width": 80, "height": 16, "layout": "rows",
         "glyphs": {"width": 5, "height": 8, "count": 32, "per_row": 16, "stride": 5}},
        {"name": "logo", "start": 256, "width": 24, "height": 16},
        {"name": "huge", "start": 0, "width": 8, "height": 8, "layout": "rows",
         "glyphs": {"width": 8, "height": 8, "count": 600, "per_row": 1}}]})");
    const QString overlap = QStringLiteral("--stride 5 is less than a glyph's 8 bytes in rows: glyphs would overlap");
    const QString tall = QStringLiteral("the sheet of 600 glyphs of 8 x 8, 1 a row, would be 8 x 4800 pixels; at most 4096 x 4096 "
                                        "(choose --per-row)");
    // Exit code 1, yet all three entries get a line: a refused entry carries its reason in its
    // last field instead of being left out.
    const Outcome listed = run({"list", "fw.fls"});
    EXPECT_EQ(listed.exitCode, 1);
    const QStringList lines = listed.out.split(u'\n', Qt::SkipEmptyParts);
    ASSERT_EQ(lines.size(), 3) << listed.out.toStdString();
    // The font line shows the glyph size 5 x 8, not the entry's 80 x 16 sheet.
    EXPECT_TRUE(lines[0].startsWith("font\t0x0\t5 x 8\trows\t")) << lines[0].toStdString();
    EXPECT_TRUE(lines[0].endsWith("\texport --all refuses it: " + overlap)) << lines[0].toStdString();
    // A logo with no layout in the list shows as pages, with "-" for no glyph table and nothing
    // refused.
    EXPECT_EQ(lines[1], "logo\t0x100\t24 x 16\tpages\t-");
    EXPECT_TRUE(lines[2].contains("\texport --all refuses it: " + tall)) << lines[2].toStdString();

    const Outcome exported = run({"export", "fw.fls", "--all", "-o", "out"});
    EXPECT_EQ(exported.exitCode, 1);
    // The same reason texts the list shows, one stderr line per refused picture in list order,
    // each ending "; skipped".
    EXPECT_EQ(exported.err, "quillbit export: font: " + overlap + "; skipped\nquillbit export: huge: " + tall + "; skipped\n");
    // Only logo.png is written; neither refused picture leaves a file behind.
    EXPECT_EQ(QDir(path("out")).entryList(QDir::Files), QStringList{"logo.png"});
}
