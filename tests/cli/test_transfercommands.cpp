// The real quillbit binary run as a process on real files in a temporary
// folder, as a firmware build script runs it.
#include "commands/transfercommands.h"
#include "graph/layouts.h"
#include "support/bmp.h"
#include "support/failingfs.h"
#include "support/files.h"
#include "support/program.h"
#include "text/carray.h"

#include <QDir>
#include <QFileInfo>
#include <QImage>
#include <QRandomGenerator>
#include <QTemporaryDir>
#include <QTextStream>
#include <cerrno>
#include <functional>
#include <gtest/gtest.h>

namespace {

// Each test gets a fresh temporary folder; run passes it to runQuillbit, and the cases name files
// relative to it.
class CommandLine : public ::testing::Test {
protected:
    QString path(const QString &name) const { return dir.filePath(name); }

    Outcome run(const QStringList &args) const { return runQuillbit(dir.path(), args); }

    // Writes size random bytes under name and returns them for later comparison.
    QByteArray randomDump(const QString &name, qsizetype size) const { return storeRandomBytes(path(name), size); }

    // A solid picture, where all black counts as ink and all white as none; QImage::save takes the
    // format from the extension. EXPECT rather than ASSERT, since the helper returns a value.
    QString picture(const QString &name, int width, int height, bool allInk) const
    {
        QImage image(width, height, QImage::Format_RGB32);
        image.fill(allInk ? Qt::black : Qt::white);
        EXPECT_TRUE(image.save(path(name)));
        return path(name);
    }

    QTemporaryDir dir;
};

} // namespace

TEST_F(CommandLine, ExportThenImportOntoACopyLeavesItIdentical)
{
    const QByteArray dump = randomDump("dump.fls", 700);
    struct Case {
        Layout layout;
        bool inverted;
        const char *format;
    };
    // Every layout, plain and inverted, as PNG. Then each other format once with RowsLsb inverted,
    // with "PNG" in capitals to check the extension is read regardless of case.
    std::vector<Case> cases;
    for (const Layout layout : AllLayouts)
        for (const bool inverted : {false, true})
            cases.push_back({layout, inverted, "png"});
    for (const char *format : {"bmp", "pbm", "xbm", "PNG"})
        cases.push_back({Layout::RowsLsb, true, format});

    for (const Case &c : cases) {
        const QString layout = LayoutName(c.layout);
        SCOPED_TRACE(layout.toStdString() + (c.inverted ? " inverted " : " ") + c.format);
        // 13 x 11: partial bytes and partial bands, at an odd start.
        const QString out = QStringLiteral("out.") + QString::fromLatin1(c.format);
        // Offset 5 is given as 0x5 to export and as a joined decimal "--start=5" to import: both
        // spellings mean the same offset.
        QStringList exportArgs{"export", "dump.fls", "--start", "0x5", "--width", "13", "--height", "11", "--layout", layout, "-o", out};
        if (c.inverted)
            exportArgs << "--invert";
        const Outcome exported = run(exportArgs);
        ASSERT_EQ(exported.exitCode, 0) << exported.err.toStdString();
        EXPECT_EQ(QImage(path(out)).size(), QSize(13, 11));

        // QFile::copy does not overwrite, so the previous pass's copy is removed first.
        QFile::remove(path("copy.fls"));
        ASSERT_TRUE(QFile::copy(path("dump.fls"), path("copy.fls")));
        QStringList importArgs{"import", out, "copy.fls", "--start=5", "--layout=" + layout};
        if (c.inverted)
            importArgs << "--invert";
        const Outcome imported = run(importArgs);
        ASSERT_EQ(imported.exitCode, 0) << imported.err.toStdString();
        // An identical copy means every bit the export read was written back to the same place.
        // The original staying the same shows the export does not write to its input.
        EXPECT_EQ(contents(path("copy.fls")), dump);
        EXPECT_EQ(contents(path("dump.fls")), dump);
    }
}

TEST_F(CommandLine, PicturesAreWrittenOneBitAPixelAndReadBack)
{
    // 4095 x 3 in pages: a width that is no whole number of bytes, a partial band.
    const QByteArray dump = randomDump("dump.fls", 4095 + 9);
    struct Case {
        const char *out;
        QStringList options;
        QByteArray head; // what the file starts with
        int depthAt;     // where it states its bits a pixel, -1 for none
    };
    // PNG states its bit depth at byte 24, after the 8-byte signature, the IHDR chunk's length and
    // type, and the 4-byte width and height. BMP states it at byte 28: the 14-byte file header,
    // then the info header's size, width, height and planes. PBM and XBM are one bit a pixel by
    // their format.
    const Case cases[] = {
        {"out.png", {}, QByteArray("\x89PNG", 4), 24},
        {"out.bmp", {}, "BM", 28},
        {"out.pbm", {}, "P4\n4095 3\n", -1},
        {"plain.pbm", {"--plain"}, "P1\n4095 3\n", -1},
        {"out.xbm", {}, "#define out_width 4095\n#define out_height 3\n", -1},
    };
    for (const Case &c : cases) {
        SCOPED_TRACE(c.out);
        // In the default pages layout from offset 9, 4095 columns in one band make 4095 bytes,
        // which reach exactly to the dump's end.
        const Outcome exported = run(QStringList{"export", "dump.fls", "--start", "9", "--width", "4095", "--height", "3",
                                                 "-o", c.out} + c.options);
        ASSERT_EQ(exported.exitCode, 0) << exported.err.toStdString();
        const QByteArray file = contents(path(c.out));
        EXPECT_TRUE(file.startsWith(c.head));
        if (c.depthAt >= 0) {
            EXPECT_EQ(file[c.depthAt], 1) << "one bit a pixel";
        }
        // No larger than one bit a pixel needs: 512 bytes a row, plus a header.
        if (c.options.isEmpty() && QByteArray(c.out) != "out.xbm") {
            EXPECT_LT(file.size(), 3 * 512 + 100);
        }

        // The copy holds other random bytes, so the import's changes show against them.
        const QByteArray other = randomDump("copy.fls", dump.size());
        const Outcome imported = run({"import", c.out, "copy.fls", "--start", "9"});
        ASSERT_EQ(imported.exitCode, 0) << imported.err.toStdString();
        // The picture's bits come back; bits 3 to 7 of the band stay the copy's.
        QByteArray expected = other;
        // The picture's three rows sit in bits 0 to 2 of each byte, so those bits come from the
        // dump while bits 3 to 7 keep the copy's; bytes before offset 9 stay the copy's.
        for (int k = 9; k < dump.size(); ++k)
            expected[k] = char((dump[k] & 0x07) | (other[k] & 0xF8));
        EXPECT_EQ(contents(path("copy.fls")).toHex(), expected.toHex());
    }

    // --plain only suits PBM output, so giving it with a PNG name is a usage error: exit 2 and no
    // file.
    const Outcome wrong = run({"export", "dump.fls", "--start", "0", "--width", "8", "--height", "8", "-o", "x.png", "--plain"});
    EXPECT_EQ(wrong.exitCode, 2);
    EXPECT_TRUE(wrong.err.startsWith("quillbit export: --plain is for a PBM output, not png\n")) << wrong.err.toStdString();
    EXPECT_FALSE(QFile::exists(path("x.png")));
}

TEST_F(CommandLine, ExportAsCArrayHoldsTheRangeNamedAfterTheFile)
{
    const QByteArray dump = randomDump("dump.fls", 40);
    // A .c name and a .h name; either way the array is named after the file's base name turned
    // into a C identifier.
    for (const char *name : {"boot-logo.c", "font.h"}) {
        SCOPED_TRACE(name);
        // In rows, 12 pixels take 2 bytes a row, so 9 rows take 18 bytes. At offset 30 of a
        // 40-byte dump, only 10 of those bytes exist.
        const Outcome r = run({"export", "dump.fls", "--start", "30", "--width", "12", "--height", "9", "--layout", "rows",
                           "-o", name});
        ASSERT_EQ(r.exitCode, 0) << r.err.toStdString();
        const QString source = QString::fromUtf8(contents(path(name)));
        // rows: 2 bytes a row, 9 rows; past the end of the file they read 00.
        EXPECT_TRUE(source.startsWith("// offset 0x1E, 18 bytes, 12 x 9, layout rows\n")) << source.toStdString();
        EXPECT_TRUE(source.contains(QStringLiteral("unsigned char %1[18] = {").arg(CIdentifier(QFileInfo(name).completeBaseName()))));
        // The array's bytes are the dump's last 10 followed by 8 zero bytes.
        EXPECT_EQ(ReadCArray(source).bytes, dump.mid(30) + QByteArray(8, '\0'));
    }
}

TEST_F(CommandLine, ImportChangesExactlyTheBytesOfTheRange)
{
    struct Case {
        const char *name;
        QStringList args;
        qsizetype dumpSize;
        std::function<QByteArray(QByteArray)> expected;
    };
    picture("ink8x8.bmp", 8, 8, true);
    picture("ink5x3.png", 5, 3, true);
    // In rows, the 8 x 8 all-ink picture writes 8 bytes of 0xFF from offset 10. Inverted, ink is
    // 0, so 8 zero bytes from 0x3F. Without --layout, 5 x 3 sets bits 0 to 2 of 5 bytes. In
    // columns at 70 on a 64-byte file, bytes 64 to 69 become 00 and the picture's 8 bytes follow.
    const Case cases[] = {
        {"whole bytes inside the file", {"import", "ink8x8.bmp", "dump.fls", "--start", "10", "--layout", "rows"}, 64,
         [](QByteArray d) { return d.replace(10, 8, QByteArray(8, '\xFF')); }},
        {"inverted ink is 0 bits", {"import", "ink8x8.bmp", "dump.fls", "--start", "0x3F", "--invert"}, 80,
         [](QByteArray d) { return d.replace(0x3F, 8, QByteArray(8, '\0')); }},
        {"partial band keeps bits 3 to 7", {"import", "ink5x3.png", "dump.fls", "--start", "2"}, 16,
         [](QByteArray d) {
             for (int k = 2; k < 7; ++k)
                 d[k] = char(d[k] | 0x07);
             return d;
         }},
        {"past the end grows the file with 00 before the range", {"import", "ink8x8.bmp", "dump.fls", "--start", "70", "--layout", "columns"}, 64,
         [](QByteArray d) { return d + QByteArray(6, '\0') + QByteArray(8, '\xFF'); }},
    };
    for (const Case &c : cases) {
        SCOPED_TRACE(c.name);
        // A fresh random dump each case, so bytes the import should leave alone are unlikely to
        // already equal what it writes.
        const QByteArray before = randomDump("dump.fls", c.dumpSize);
        const Outcome r = run(c.args);
        ASSERT_EQ(r.exitCode, 0) << r.err.toStdString();
        EXPECT_EQ(contents(path("dump.fls")).toHex(), c.expected(before).toHex());
        // A successful import prints nothing on stderr.
        EXPECT_EQ(r.err, QString());
    }
}

TEST_F(CommandLine, WrongUsageExitsWithTwoAndTouchesNothing)
{
    picture("pic.png", 4, 4, true);
    struct Case {
        QStringList args;
        const char *problem;
    };
    // e and size are shared pieces; each case below leaves out or spoils one part.
    const QStringList e{"export", "dump.fls"};
    const QStringList size{"--width", "8", "--height", "8"};
    // 9223372036854775808 is one more than the largest signed 64-bit value. 0x7FFFFFFFFFFFFFFF is
    // a valid offset, but an 8 x 8 range from it runs past that largest value. Import at
    // 0x7FFFFFFFFFFFFFFC with the 4 x 4 picture ends at 2^63 too. -o dump.fls is refused for its
    // extension, and import takes no --width because the picture gives the size.
    const Case cases[] = {
        {e + QStringList{"--start", "0"} + size + QStringList{"-o", "out.png", "--frame"}, "unknown option --frame"},
        {e + QStringList{"--start", "0"} + size + QStringList{"-o", "out.png", "--layout", "diagonal"}, "unknown layout \"diagonal\""},
        {e + size + QStringList{"-o", "out.png"}, "--start is missing"},
        {e + QStringList{"--start", "12a"} + size + QStringList{"-o", "out.png"}, "--start: not a number: \"12a\""},
        {e + QStringList{"--start", "0x"} + size + QStringList{"-o", "out.png"}, "--start: not a number: \"0x\""},
        {e + QStringList{"--start", "-1"} + size + QStringList{"-o", "out.png"}, "--start: negative numbers are refused: -1"},
        {e + QStringList{"--start", "9223372036854775808"} + size + QStringList{"-o", "out.png"}, "--start: 9223372036854775808 is past the largest offset a file can have"},
        {e + QStringList{"--start", "0x7FFFFFFFFFFFFFFF"} + size + QStringList{"-o", "out.png"}, "passes the largest offset"},
        {e + QStringList{"--start", "0", "--width", "0", "--height", "8", "-o", "out.png"}, "--width must be from 1 to 4096, not 0"},
        {e + QStringList{"--start", "0", "--width", "8", "--height", "4097", "-o", "out.png"}, "--height must be from 1 to 4096, not 4097"},
        {e + QStringList{"--start", "0", "--width", "8", "--height", "8"}, "-o is missing"},
        {e + QStringList{"--start", "0", "--start", "1"} + size + QStringList{"-o", "out.png"}, "--start is given twice"},
        {e + QStringList{"--start", "0"} + size + QStringList{"-o", "out.gif"}, "the output must end in"},
        {e + QStringList{"--start", "0"} + size + QStringList{"-o", "dump.fls"}, "the output must end in"},
        {e + QStringList{"--start", "0"} + size + QStringList{"-o", "out.png", "extra.fls"}, "unexpected argument \"extra.fls\""},
        {e + QStringList{"--start", "0", "--width"}, "--width needs a value"},
        {{"import", "pic.png", "dump.fls", "--start", "0", "--width", "8"}, "unknown option --width"},
        {{"import", "pic.png", "--start", "0"}, "the dump file is missing"},
        {{"import", "pic.png", "dump.fls", "--start", "0", "--invert=yes"}, "--invert takes no value"},
        {{"import", "pic.png", "dump.fls", "--start", "0x7FFFFFFFFFFFFFFC"}, "passes the largest offset"},
    };
    // The same dump serves every case, since none may change it.
    const QByteArray dump = randomDump("dump.fls", 32);
    for (const Case &c : cases) {
        SCOPED_TRACE(c.args.join(u' ').toStdString());
        const Outcome r = run(c.args);
        EXPECT_EQ(r.exitCode, 2);
        const QString firstLine = r.err.section(u'\n', 0, 0);
        // The first line reads "quillbit COMMAND: problem"; the rest is exactly the pointer to
        // that command's --help.
        EXPECT_TRUE(firstLine.startsWith("quillbit " + c.args[0] + ": ")) << firstLine.toStdString();
        EXPECT_TRUE(firstLine.contains(QString::fromUtf8(c.problem))) << firstLine.toStdString();
        EXPECT_EQ(r.err.section(u'\n', 1), "Try 'quillbit " + c.args[0] + " --help'.\n");
        EXPECT_EQ(contents(path("dump.fls")), dump);
        // No case may create the output file, not even an empty one.
        EXPECT_FALSE(QFile::exists(path("out.png")));
    }
}

TEST_F(CommandLine, FileFaultsExitWithOneNamingTheFileAndTheReason)
{
    const QByteArray dump = randomDump("dump.fls", 32);
    picture("pic.png", 4, 4, true);
    // 4097 pixels wide, one past the 4096 limit.
    picture("wide.png", 4097, 1, true);
    // Text under a .png name, so the extension alone does not make it a picture.
    store(path("words.png"), "no picture here\n");
    QImage cut(64, 64, QImage::Format_RGB32);
    cut.fill(Qt::black);
    ASSERT_TRUE(cut.save(path("full.bmp")));
    // The first 2000 bytes of a 64 x 64 BMP, so its pixel data stops short.
    store(path("cut.bmp"), contents(path("full.bmp")).left(2000));
    // A folder given where a file is expected.
    QDir(dir.path()).mkdir("folder");
    // A top-down header claiming 2 x 16777214 pixels and holding none: refused
    // by its claim, before a decoding would allocate for it (a fuzz finding).
    store(path("tall.bmp"), bmpHeader(2, -16777214));

    struct Case {
        QStringList args;
        QString file;
        const char *reason;
    };
    const QStringList size{"--start", "0", "--width", "8", "--height", "8"};
    // Reasons are the system's error texts; an empty reason checks only the file name. Every write
    // to /dev/full fails with "No space left on device".
    const Case cases[] = {
        {QStringList{"export", "missing.fls"} + size + QStringList{"-o", "out.png"}, "missing.fls", "No such file or directory"},
        {QStringList{"export", "folder"} + size + QStringList{"-o", "out.png"}, "folder", "Is a directory"},
        {QStringList{"export", "dump.fls"} + size + QStringList{"-o", "gone/out.png"}, "gone/out.png", ""},
        {{"import", "missing.png", "dump.fls", "--start", "0"}, "missing.png", "No such file or directory"},
        {{"import", "words.png", "dump.fls", "--start", "0"}, "words.png", ""},
        {{"import", "cut.bmp", "dump.fls", "--start", "0"}, "cut.bmp", "incomplete"},
        {{"import", "wide.png", "dump.fls", "--start", "0"}, "wide.png", "larger than 4096 x 4096"},
        {{"import", "tall.bmp", "dump.fls", "--start", "0"}, "tall.bmp", "larger than 4096 x 4096"},
        {{"import", "folder", "dump.fls", "--start", "0"}, "folder", "Is a directory"},
        {{"import", "pic.png", "missing.fls", "--start", "0"}, "missing.fls", "No such file or directory"},
        {{"import", "pic.png", "folder", "--start", "0"}, "folder", "Is a directory"},
        {{"import", "pic.png", "/dev/full", "--start", "0"}, "/dev/full", "No space left on device"},
    };
    for (const Case &c : cases) {
        SCOPED_TRACE(c.args.join(u' ').toStdString());
        const Outcome r = run(c.args);
        EXPECT_EQ(r.exitCode, 1);
        // The message names the command, then the file the error concerns, then the reason.
        EXPECT_TRUE(r.err.startsWith("quillbit " + c.args[0] + ": " + c.file + ": ")) << r.err.toStdString();
        EXPECT_TRUE(r.err.contains(QString::fromUtf8(c.reason))) << r.err.toStdString();
        // One line only, unlike usage errors, which add a --help pointer.
        EXPECT_EQ(r.err.count(u'\n'), 1) << "one line";
        EXPECT_EQ(contents(path("dump.fls")), dump);
        // No failing command may create a dump that was missing.
        EXPECT_FALSE(QFile::exists(path("missing.fls")));
    }
}

// In process, so that one step of the import's writing can fail. The
// import reports success only once its bytes are flushed, and a failed write
// or flush puts the old bytes and size back.
TEST_F(CommandLine, ImportThatCannotWriteOrFlushLeavesTheDumpAsItWas)
{
    using Step = FailingFileSystem::Step;
    picture("ink8x8.bmp", 8, 8, true);
    struct Case {
        const char *name;
        const char *start;
        Step step;
    };
    // With a 32-byte dump and an 8-byte range, start 4 lies inside it, 28 crosses its end (bytes
    // 28 to 35), and 40 leaves bytes 32 to 39 between. In each case the dump must keep its old
    // bytes and its size of 32.
    const Case cases[] = {
        {"flush, inside the dump", "4", Step::Flush},
        {"flush, across its end: it would grow", "28", Step::Flush},
        {"flush, past its end", "40", Step::Flush},
        {"write, inside the dump", "4", Step::Write},
        {"write, across its end", "28", Step::Write},
    };
    for (const Case &c : cases) {
        SCOPED_TRACE(c.name);
        const QByteArray before = randomDump("dump.fls", 32);
        // The chosen step fails with EIO.
        const FailingFileSystem fs(c.step, EIO);
        QString outText;
        QString errText;
        QTextStream out(&outText);
        QTextStream err(&errText);
        // Runs the import in this process with fs as its file operations, the last argument.
        const int code = RunImportCommand({path("ink8x8.bmp"), path("dump.fls"), "--start", c.start}, out, err, fs);
        // Checks the failing step was really reached; otherwise an unchanged dump would prove
        // nothing.
        EXPECT_TRUE(fs.failed()) << "the step was never taken";
        EXPECT_EQ(code, ExitFileFault);
        // The error names the dump with native separators and gives the text of EIO.
        EXPECT_EQ(errText, "quillbit import: " + QDir::toNativeSeparators(path("dump.fls")) + ": " + systemText(EIO) + "\n");
        EXPECT_EQ(contents(path("dump.fls")).toHex(), before.toHex());
    }

    // Without a failure the same import writes its bytes and flushes them once.
    class CountingFlushes : public FileSystemOps {
    public:
        // Counts each call, then passes it on to the base class, so the test can check the import
        // flushes exactly once.
        int flushData(int fd) const override
        {
            ++flushes;
            return FileSystemOps::flushData(fd);
        }
        // Mutable because flushData is a const override.
        mutable int flushes = 0;
    } counting;
    const QByteArray before = randomDump("dump.fls", 32);
    QString errText;
    // Only stderr is captured; anything printed on stdout goes to the test's own stdout.
    QTextStream out(stdout);
    QTextStream err(&errText);
    // Start 28 with the default layout writes 8 bytes of 0xFF over bytes 28 to 35, so the 32-byte
    // dump grows to 36.
    ASSERT_EQ(RunImportCommand({path("ink8x8.bmp"), path("dump.fls"), "--start", "28"}, out, err, counting), ExitDone)
        << errText.toStdString();
    // Exactly one flush for one successful import.
    EXPECT_EQ(counting.flushes, 1);
    EXPECT_EQ(contents(path("dump.fls")).toHex(), (before.left(28) + QByteArray(8, '\xFF')).toHex());
}
