// The commands on streams and on files that are not regular files: standard
// input and output, a FIFO, /dev/null and /dev/full, run as a script runs the
// real program. Every failure leaves the dump byte-identical.
#include "fileio/fileops.h"
#include "support/files.h"

#include <QDir>
#include <QFile>
#include <QImage>
#include <QProcess>
#include <QRandomGenerator>
#include <QTemporaryDir>
#include <gtest/gtest.h>
#include <sys/stat.h>
#include <sys/types.h>

namespace {

struct Ran {
    int exitCode = -1;
    QByteArray out;
    QString err;
};

class Streams : public ::testing::Test {
protected:
    QString path(const QString &name) const { return dir.filePath(name); }

    // `input` goes to standard input; `outputFile`, when given, takes standard output.
    Ran run(const QStringList &args, const QByteArray &input = {}, const QString &outputFile = {}) const
    {
        QProcess process;
        process.setWorkingDirectory(dir.path());
        // The redirection has to be set before start to apply; readAllStandardOutput then gives
        // nothing, so a test that redirects reads the file it named instead.
        if (!outputFile.isEmpty())
            process.setStandardOutputFile(outputFile);
        process.start(QStringLiteral(QUILLBIT_BINARY), args);
        EXPECT_TRUE(process.waitForStarted());
        process.write(input);
        // Closing the write channel gives the program end of input; without it a command reading
        // standard input would wait out the 60-second limit. With empty input this is what makes
        // standard input an empty stream.
        process.closeWriteChannel();
        // waitForFinished counts milliseconds, so each run has a minute; on a timeout the
        // arguments are printed so the stuck command can be told apart.
        EXPECT_TRUE(process.waitForFinished(60000)) << args.join(u' ').toStdString();
        // A crash shows here as CrashExit even when the exit code read below happens to match.
        EXPECT_EQ(process.exitStatus(), QProcess::NormalExit);
        return {process.exitCode(), process.readAllStandardOutput(), QString::fromLocal8Bit(process.readAllStandardError())};
    }

    // Every test compares dump.fls with these bytes at its end, so any write into the dump, by a
    // failing command as by a succeeding one, shows as a mismatch.
    QByteArray randomDump(qsizetype size) const { return storeRandomBytes(path("dump.fls"), size); }

    // Masks st_mode with S_IFMT to leave only the file type, so it compares directly with S_IFIFO
    // or S_IFCHR. A failing stat fails the test and yields the zero type of the cleared struct.
    static mode_t kind(const char *file)
    {
        struct stat info {};
        EXPECT_EQ(::stat(file, &info), 0) << file;
        return info.st_mode & S_IFMT;
    }

    // Each test gets a fresh folder that is also the program's working directory, so relative
    // names given as arguments land in it and a listing of it shows anything left behind.
    QTemporaryDir dir;
};

// The part of the dump export cuts out: 13 by 11 pixels from offset 3 in the rows layout. Import
// takes only the first two items, --start 3, since the picture gives the size.
const QStringList Range{"--start", "3", "--width", "13", "--height", "11", "--layout", "rows"};

TEST_F(Streams, StandardOutputGivesTheBytesOfTheFile)
{
    const QByteArray dump = randomDump(100);
    // Named "picture" as the file: XBM and C name their arrays after it.
    for (const char *format : {"pbm", "png", "xbm", "bmp", "c"}) {
        SCOPED_TRACE(format);
        // Each format is first written to a named file, whose extension picks the format; the same
        // export to "-" needs --format, since "-" has no extension, and must give the file's bytes
        // exactly.
        const QString file = QStringLiteral("picture.") + QLatin1String(format);
        const Ran toFile = run(QStringList{"export", "dump.fls"} + Range + QStringList{"-o", file});
        ASSERT_EQ(toFile.exitCode, 0) << toFile.err.toStdString();
        const Ran toOut = run(QStringList{"export", "dump.fls"} + Range + QStringList{"-o", "-", "--format", format});
        EXPECT_EQ(toOut.exitCode, 0) << toOut.err.toStdString();
        EXPECT_TRUE(toOut.err.isEmpty()) << toOut.err.toStdString();
        EXPECT_FALSE(toOut.out.isEmpty());
        EXPECT_EQ(toOut.out, contents(path(file)));
        // "-" means standard output, never a file named "-" in the working folder.
        EXPECT_FALSE(QFile::exists(path("-")));
    }
    // The C options act on standard output as on a file of the name given.
    const QStringList arduino{"--c-style", "arduino", "--name", "logo", "--per-line", "5"};
    // Reference for the options below: the same export with the arduino style, array name and
    // values per line, written to logo.c.
    const Ran toFile = run(QStringList{"export", "dump.fls"} + Range + arduino + QStringList{"-o", "logo.c"});
    ASSERT_EQ(toFile.exitCode, 0) << toFile.err.toStdString();
    const Ran toOut = run(QStringList{"export", "dump.fls"} + Range + arduino + QStringList{"-o", "-", "--format", "c"});
    EXPECT_EQ(toOut.exitCode, 0) << toOut.err.toStdString();
    // The --name value must reach the array declaration on standard output too.
    EXPECT_TRUE(toOut.out.contains("const uint8_t logo[")) << toOut.out.toStdString();
    EXPECT_EQ(toOut.out, contents(path("logo.c")));
    EXPECT_EQ(contents(path("dump.fls")), dump);
}

TEST_F(Streams, StandardInputIsReadAsThePicture)
{
    const QByteArray dump = randomDump(100);
    // White 13 x 11 picture with a black diagonal from (0, 0) to (10, 10); importing it at offset
    // 3 changes the dump.
    QImage ink(13, 11, QImage::Format_RGB32);
    ink.fill(Qt::white);
    for (int i = 0; i < 11; ++i)
        ink.setPixel(i, i, qRgb(0, 0, 0));
    for (const char *format : {"png", "pbm", "bmp"}) {
        SCOPED_TRACE(format);
        const QString file = QStringLiteral("ink.") + QLatin1String(format);
        ASSERT_TRUE(ink.save(path(file), format));
        // Both dumps are reset each round, so the comparison below holds for this format alone.
        store(path("byfile.fls"), dump);
        store(path("bystdin.fls"), dump);
        const Ran byFile = run(QStringList{"import", file, "byfile.fls"} + Range.mid(0, 2));
        ASSERT_EQ(byFile.exitCode, 0) << byFile.err.toStdString();
        // The same bytes as the file, but through standard input, into a second copy of the dump.
        const Ran byStdin = run(QStringList{"import", "-", "bystdin.fls"} + Range.mid(0, 2), contents(path(file)));
        EXPECT_EQ(byStdin.exitCode, 0) << byStdin.err.toStdString();
        // The import must have changed the dump, or equal results below would prove nothing.
        EXPECT_NE(contents(path("byfile.fls")), dump);
        EXPECT_EQ(contents(path("bystdin.fls")), contents(path("byfile.fls")));
    }

    // Nothing or no picture on standard input: refused, naming it.
    for (const QByteArray &input : {QByteArray(), QByteArray("no picture here\n")}) {
        SCOPED_TRACE(input.toStdString());
        // --start 0 is a valid offset, so the refusal can only come from what standard input
        // holds.
        const Ran r = run({"import", "-", "dump.fls", "--start", "0"}, input);
        EXPECT_EQ(r.exitCode, 1);
        EXPECT_TRUE(r.err.startsWith("quillbit import: standard input: ")) << r.err.toStdString();
        // Exactly one line on the error stream, with no usage text after it.
        EXPECT_EQ(r.err.count(u'\n'), 1);
        EXPECT_EQ(contents(path("dump.fls")), dump);
    }
}

// Written in place while read: the FIFO is still one afterwards and its
// reader got what a file would hold.
TEST_F(Streams, FifoIsWrittenInPlaceWhileItsReaderReads)
{
    const QByteArray dump = randomDump(100);
    // A FIFO with owner read and write; mkfifo returns 0 on success.
    ASSERT_EQ(::mkfifo(QFile::encodeName(path("pipe")).constData(), 0600), 0);
    // pipe.png is the reference: what a regular file gets from the same export.
    const Ran toFile = run(QStringList{"export", "dump.fls"} + Range + QStringList{"-o", "pipe.png"});
    ASSERT_EQ(toFile.exitCode, 0) << toFile.err.toStdString();

    // The reader is a child, so that a FIFO never opened (or replaced by a
    // file) fails the test instead of hanging it.
    QProcess reader;
    reader.setWorkingDirectory(dir.path());
    // cat opens the FIFO for reading and copies what it gets to its own standard output until the
    // writer closes it.
    reader.start(QStringLiteral("cat"), {"pipe"});
    ASSERT_TRUE(reader.waitForStarted());
    const Ran toFifo = run(QStringList{"export", "dump.fls"} + Range + QStringList{"-o", "pipe", "--format", "png"});
    // Ten seconds for cat to see end of file; killing it keeps a stuck reader from hanging the
    // test, and what it read so far is still compared.
    if (!reader.waitForFinished(10000))
        reader.kill();
    const QByteArray read = reader.readAllStandardOutput();
    EXPECT_EQ(toFifo.exitCode, 0) << toFifo.err.toStdString();
    EXPECT_EQ(read, contents(path("pipe.png")));
    // Still a FIFO after the export, so the program wrote into it rather than replacing it by a
    // new file.
    EXPECT_EQ(kind(QFile::encodeName(path("pipe")).constData()), mode_t(S_IFIFO));
    EXPECT_EQ(contents(path("dump.fls")), dump);
}

// Nobody comes to read: after the few seconds a script's reader has to
// start, a message naming the FIFO, and the FIFO stays.
TEST_F(Streams, AFifoNobodyReadsIsAFailureNamingIt)
{
    const QByteArray dump = randomDump(100);
    ASSERT_EQ(::mkfifo(QFile::encodeName(path("pipe")).constData(), 0600), 0);
    // No reader is started, so the run must fail on its own within run's 60 seconds.
    const Ran r = run(QStringList{"export", "dump.fls"} + Range + QStringList{"-o", "pipe", "--format", "png"});
    EXPECT_EQ(r.exitCode, 1);
    // The error is the whole of one line: the FIFO's name as typed, then NoFifoReaderText.
    EXPECT_EQ(r.err, "quillbit export: pipe: " + NoFifoReaderText() + "\n");
    EXPECT_EQ(kind(QFile::encodeName(path("pipe")).constData()), mode_t(S_IFIFO));
    EXPECT_EQ(contents(path("dump.fls")), dump);
}

TEST_F(Streams, DevicesAreWrittenInPlaceAndAFullOneIsAFailure)
{
    const QByteArray dump = randomDump(100);
    // One target for the export: either -o names the device, or -o is "-" and the run's standard
    // output is redirected to the device.
    struct Case {
        QString output;        // -o
        QString standardOutput; // where standard output goes; empty: the test reads it
        int exitCode;
        QString errStart; // empty: nothing on the error stream
    };
    // /dev/null takes everything, so those runs succeed silently; /dev/full fails writes with
    // ENOSPC, reported under the file's name or as "standard output".
    const Case cases[] = {
        {"/dev/null", {}, 0, {}},
        {"-", "/dev/null", 0, {}},
        {"/dev/full", {}, 1, "quillbit export: /dev/full: No space left on device\n"},
        {"-", "/dev/full", 1, "quillbit export: standard output: No space left on device\n"},
    };
    for (const Case &c : cases) {
        // Each case runs for a binary and a text format.
        for (const char *format : {"png", "c"}) {
            SCOPED_TRACE((c.output + u' ' + c.standardOutput + u' ' + QLatin1String(format)).toStdString());
            const Ran r = run(QStringList{"export", "dump.fls"} + Range + QStringList{"-o", c.output, "--format", format}, {},
                              c.standardOutput);
            EXPECT_EQ(r.exitCode, c.exitCode);
            // Although named errStart, the expected text must match the whole error stream.
            EXPECT_EQ(r.err, c.errStart);
            EXPECT_EQ(contents(path("dump.fls")), dump);
            // The devices must still be character devices, not replaced by regular files.
            EXPECT_EQ(kind("/dev/null"), mode_t(S_IFCHR));
            EXPECT_EQ(kind("/dev/full"), mode_t(S_IFCHR));
            // The folder holds only the dump: no temporary file, hidden or not, and no file named
            // "-", whether the run succeeded or failed.
            EXPECT_EQ(QDir(dir.path()).entryList(QDir::Files | QDir::Hidden | QDir::System), QStringList{"dump.fls"});
        }
    }
}

// Refused with exit 2, naming the problem, before anything is read or written.
TEST_F(Streams, StreamAndStartUsageErrors)
{
    const QByteArray dump = randomDump(100);
    const QStringList e{"export", "dump.fls"};
    const QStringList size{"--width", "8", "--height", "8"};
    // 9223372036854775807 is 2^63 - 1, the largest signed 64-bit value: it parses, but an 8 x 8
    // picture after it passes the end. From 2^63 up to 2^64 - 1, decimal or hex, the value fits 64
    // bits but is past that offset; 2^64 does not fit at all.
    const struct {
        QStringList args;
        const char *problem;
    } cases[] = {
        {e + QStringList{"--start", "0"} + size + QStringList{"-o", "-"}, "-o - needs --format png, bmp, pbm, xbm or c"},
        {e + QStringList{"--start", "0"} + size + QStringList{"-o", "-", "--format", "gif"}, "unknown format \"gif\""},
        {e + QStringList{"--start", "0"} + size + QStringList{"-o", "/dev/null"}, "or --format must name one: /dev/null"},
        {e + QStringList{"--start", "9223372036854775807"} + size + QStringList{"-o", "-", "--format", "c"}, "passes the largest offset"},
        {e + QStringList{"--start", "9223372036854775808"} + size + QStringList{"-o", "-", "--format", "c"},
         "--start: 9223372036854775808 is past the largest offset a file can have, 9223372036854775807"},
        {e + QStringList{"--start", "0x8000000000000001"} + size + QStringList{"-o", "-", "--format", "c"},
         "--start: 0x8000000000000001 is past the largest offset a file can have"},
        {e + QStringList{"--start", "18446744073709551615"} + size + QStringList{"-o", "-", "--format", "c"},
         "--start: 18446744073709551615 is past the largest offset a file can have"},
        {e + QStringList{"--start", "0xFFFFFFFFFFFFFFFF"} + size + QStringList{"-o", "-", "--format", "c"},
         "--start: 0xFFFFFFFFFFFFFFFF is past the largest offset a file can have"},
        {e + QStringList{"--start", "18446744073709551616"} + size + QStringList{"-o", "-", "--format", "c"},
         "--start: too large for 64 bits: 18446744073709551616"},
        {e + QStringList{"--start", "0x10000000000000000"} + size + QStringList{"-o", "-", "--format", "c"},
         "--start: too large for 64 bits"},
        {{"import", "-", "dump.fls", "--start", "9223372036854775808"}, "--start: 9223372036854775808 is past the largest offset"},
        {{"import", "-", "dump.fls", "--start", "18446744073709551615"}, "--start: 18446744073709551615 is past the largest offset"},
        {{"import", "-", "dump.fls", "--start", "0", "--format", "png"}, "unknown option --format"},
    };
    for (const auto &c : cases) {
        SCOPED_TRACE(c.args.join(u' ').toStdString());
        const Ran r = run(c.args);
        EXPECT_EQ(r.exitCode, 2);
        // The message starts with the program and the command given, export or import.
        EXPECT_TRUE(r.err.startsWith("quillbit " + c.args[0] + ": ")) << r.err.toStdString();
        // Only the first line of the error stream is searched, so the problem must come before any
        // usage text.
        EXPECT_TRUE(r.err.section(u'\n', 0, 0).contains(QString::fromUtf8(c.problem))) << r.err.toStdString();
        // Nothing reaches standard output, not even part of a picture.
        EXPECT_TRUE(r.out.isEmpty());
        EXPECT_EQ(contents(path("dump.fls")), dump);
    }
}

TEST_F(Streams, EachCommandPrintsItsOwnUsage)
{
    const struct {
        QStringList args;
        const char *own;
        const char *other;
    } cases[] = {
        {{"export", "--help"}, "  quillbit export DUMP", "quillbit import PICTURE"},
        {{"export", "dump.fls", "--start", "0", "-h"}, "  quillbit export DUMP", "quillbit import PICTURE"},
        {{"import", "--help"}, "  quillbit import PICTURE", "quillbit export DUMP"},
        {{"import", "-", "-h"}, "  quillbit import PICTURE", "quillbit export DUMP"},
    };
    for (const auto &c : cases) {
        SCOPED_TRACE(c.args.join(u' ').toStdString());
        const Ran r = run(c.args);
        EXPECT_EQ(r.exitCode, 0);
        EXPECT_TRUE(r.err.isEmpty()) << r.err.toStdString();
        const QString out = QString::fromUtf8(r.out);
        EXPECT_TRUE(out.contains(QLatin1String(c.own))) << out.toStdString();
        EXPECT_FALSE(out.contains(QLatin1String(c.other))) << out.toStdString();
        EXPECT_TRUE(out.contains("Exit status")) << out.toStdString();
        // dump.fls does not exist yet here: help must be answered before any file is created.
        EXPECT_FALSE(QFile::exists(path("dump.fls")));
    }
    // Help with a C source writes nothing, however complete the rest is.
    const QByteArray dump = randomDump(16);
    // A complete C array, a source the import could otherwise read into the dump.
    store(path("s.c"), "const unsigned char s[] = {1, 2, 3};\n");
    for (const QStringList &args : {QStringList{"import", "s.c", "dump.fls", "--start", "0", "-h"},
                                    QStringList{"import", "s.c", "-h"}}) {
        SCOPED_TRACE(args.join(u' ').toStdString());
        const Ran r = run(args);
        EXPECT_EQ(r.exitCode, 0) << r.err.toStdString();
        EXPECT_TRUE(QString::fromUtf8(r.out).contains(QLatin1String("  quillbit import PICTURE")));
        // -h wins over a complete command: the dump keeps its bytes.
        EXPECT_EQ(contents(path("dump.fls")), dump);
    }
}

} // namespace
