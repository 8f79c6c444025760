// C sources both ways through the real quillbit binary, on real files in a
// temporary folder: an array imported as it stands, and every export style
// compiled by the system's C and C++ compilers.
#include "commands/transfercommands.h"
#include "support/failingfs.h"
#include "support/files.h"

#include <QDir>
#include <QProcess>
#include <QRandomGenerator>
#include <QStandardPaths>
#include <QTemporaryDir>
#include <QTextStream>
#include <gtest/gtest.h>

namespace {

// What a child process left: its exit code, or -1 when it did not end normally, and all of its
// standard error, which the assertions check and print when they fail.
struct Outcome {
    int exitCode = -1;
    QString err;
};

// Each test gets a fresh temporary folder. It is the working directory of every child process, so
// the relative names given to the binary resolve inside it, and path() gives the same files to the
// test's own reads and writes.
class CSource : public ::testing::Test {
protected:
    QString path(const QString &name) const { return dir.filePath(name); }

    // Waits up to 60 seconds and records a timeout as a failure naming the arguments. Standard
    // output is never read, so only the exit code and the error stream are checked.
    Outcome run(const QString &program, const QStringList &args) const
    {
        QProcess process;
        process.setWorkingDirectory(dir.path());
        process.start(program, args);
        EXPECT_TRUE(process.waitForFinished(60000)) << args.join(u' ').toStdString();
        // A crash counts as -1, not as Qt's exit code, so no case that expects 0, 1 or 2 passes by
        // accident.
        return {process.exitStatus() == QProcess::NormalExit ? process.exitCode() : -1,
                QString::fromLocal8Bit(process.readAllStandardError())};
    }
    Outcome quillbit(const QStringList &args) const { return run(QStringLiteral(QUILLBIT_BINARY), args); }

    // Later checks compare the file after a run with the returned bytes, so these are taken as
    // what the file held before the run.
    QByteArray randomDump(const QString &name, qsizetype size) const { return storeRandomBytes(path(name), size); }

    QTemporaryDir dir;
};

} // namespace

// The dump is refilled with random bytes for every case. A write in the wrong place, or a partial
// write, therefore shows as a hex difference.
TEST_F(CSource, ImportWritesTheArrayAsItIsOrLeavesTheDumpIdentical)
{
    // The icon's three values mix a cast hex number, a decimal with a u suffix and a binary
    // literal: (uint8_t)0x01, 2u and 0b11 must import as 01 02 03.
    const char *two = "#define logo_width 16\n#define logo_height 1\n"
                      "static const unsigned char logo[] = { 0xAA, 0xBB };\n"
                      "#define icon_width 8\n#define icon_height 3\n"
                      "const uint8_t icon[3] PROGMEM = {\n  (uint8_t)0x01, 2u, 0b11 // rows\n};\n";
    struct Case {
        const char *name;
        const char *source;
        QStringList args; // after SOURCE DUMP
        // 0 means success, 2 a wrong or missing option, and 1 a fault in the source or too little
        // room in the dump.
        int exitCode;
        qsizetype at;      // where `written` lands when the exit code is 0
        QByteArray written;
        const char *says;  // in the first line of the error stream otherwise
    };
    // The 32-byte dump has room for 4 bytes from offset 28 (0x1C): 32 - 28 = 4. So four values fit
    // exactly and five are refused. An offset of 33 leaves room for none. In the first case, the
    // 0x99 inside a comment is no byte.
    const Case cases[] = {
        {"one array, hex after a comment", "/* logo */ const unsigned char a[] = {0x3C, 0x42 /* 0x99 */};", {"--start", "4"}, 0, 4,
         QByteArray::fromHex("3C42"), ""},
        {"the named one of two, defines around", two, {"--start", "0x1D", "--array", "icon"}, 0, 0x1D, QByteArray::fromHex("010203"), ""},
        {"--array=NAME", two, {"--array=logo", "--start=0"}, 0, 0, QByteArray::fromHex("AABB"), ""},
        {"up to the last byte of the dump", "char a[] = {1, 2, 3, 4};", {"--start", "28"}, 0, 28, QByteArray::fromHex("01020304"), ""},
        {"several without --array lists them", two, {"--start", "0"}, 2, 0, {}, "holds several arrays, choose one with --array NAME: logo, icon"},
        {"a name that is not there", two, {"--start", "0", "--array", "logos"}, 2, 0, {}, "holds no array logos; its arrays: logo, icon"},
        {"--layout has no meaning here", two, {"--start", "0", "--array", "logo", "--layout", "rows"}, 2, 0, {}, "--layout does not apply"},
        {"--start missing", two, {"--array", "logo"}, 2, 0, {}, "--start is missing"},
        {"a word in the braces names its line", "const unsigned char a[] = {\n 0x01,\n 0x02, LOGO_END\n};", {"--start", "0"}, 1, 0, {},
         "src.h: the array a: \"LOGO_END\" at line 3, column 8 is not a number"},
        {"a number above a byte", "char a[] = {\n 256 };", {"--start", "0"}, 1, 0, {}, "\"256\" at line 2, column 2 is above 255"},
        {"longer than the room to the end", "char a[] = {1, 2, 3, 4, 5};", {"--start", "28"}, 1, 0, {},
         "dump.fls: the array a holds 5 bytes; from 0x1C the dump has room for 4"},
        {"starting past the end", "char a[] = {1};", {"--start", "33"}, 1, 0, {}, "the dump has room for 0"},
        {"no numbers", "char a[4] = { };", {"--start", "0"}, 1, 0, {}, "the array a holds no numbers"},
        {"no array", "int x = 1;", {"--start", "0"}, 1, 0, {}, "no array"},
    };
    for (const Case &c : cases) {
        SCOPED_TRACE(c.name);
        store(path("src.h"), c.source);
        const QByteArray before = randomDump("dump.fls", 32);
        const Outcome r = quillbit(QStringList{"import", "src.h", "dump.fls"} + c.args);
        EXPECT_EQ(r.exitCode, c.exitCode) << r.err.toStdString();
        QByteArray expected = before;
        if (c.exitCode == 0) {
            // The written bytes are spliced in at their place, and the dump keeps its size.
            expected.replace(c.at, c.written.size(), c.written);
            EXPECT_EQ(r.err, QString());
        } else {
            // Only the first line of the error stream must hold the text, so a usage hint after it
            // may vary.
            EXPECT_TRUE(r.err.section(u'\n', 0, 0).contains(QString::fromUtf8(c.says))) << r.err.toStdString();
        }
        // When the exit code is not 0, expected is still the old contents, so a failing import
        // must leave every byte as it was.
        EXPECT_EQ(contents(path("dump.fls")).toHex(), expected.toHex());
    }

    // --array is no option of a picture import, whose reading stays its own.
    store(path("pic.pbm"), "P1\n1 1\n1\n");
    // This reuses the dump left by the last case. Only the error text matters here.
    EXPECT_TRUE(quillbit({"import", "pic.pbm", "dump.fls", "--start", "0", "--array", "a"}).err.startsWith(
        "quillbit import: unknown option --array"));
}

// In process, so that the write or the flush fails: the dump keeps its bytes.
TEST_F(CSource, ImportThatCannotWriteOrFlushLeavesTheDumpAsItWas)
{
    using Step = FailingFileSystem::Step;
    // Eight bytes from offset 20 fit in the 32-byte dump (20 + 8 = 28), so only the injected fault
    // can stop the import.
    store(path("a.c"), "const unsigned char a[] = {1, 2, 3, 4, 5, 6, 7, 8};");
    for (const Step step : {Step::Write, Step::Flush}) {
        SCOPED_TRACE(stepName(step));
        const QByteArray before = randomDump("dump.fls", 32);
        const FailingFileSystem fs(step, EIO);
        QString errText;
        QTextStream out(stdout);
        QTextStream err(&errText);
        EXPECT_EQ(RunImportCommand({path("a.c"), path("dump.fls"), "--start", "20"}, out, err, fs), ExitFileFault);
        // Shows that the failing step was reached, so the test cannot pass because the step never
        // ran.
        EXPECT_TRUE(fs.failed());
        // The message is the command's prefix, the dump's native path and the system's text for
        // EIO, on one line.
        EXPECT_EQ(errText, "quillbit import: " + QDir::toNativeSeparators(path("dump.fls")) + ": " + systemText(EIO) + "\n");
        EXPECT_EQ(contents(path("dump.fls")).toHex(), before.toHex());
    }
}

// Every style and name, compiled as C99 and as C++17 with -pedantic-errors
// (a header twice, through its guard), then imported back onto zeros.
TEST_F(CSource, EveryExportCompilesAsCAndCxxAndImportsBackTheSameBytes)
{
    const QString gcc = QStandardPaths::findExecutable(QStringLiteral("gcc"));
    const QString gxx = QStandardPaths::findExecutable(QStringLiteral("g++"));
    if (gcc.isEmpty() || gxx.isEmpty())
        GTEST_SKIP() << "gcc and g++ are needed to compile the exports; not found on PATH";

    // 13 pixels per row take 2 bytes, so 11 rows take 22 bytes. The 200-byte dump holds them from
    // 0x21 with room to spare.
    const QByteArray dump = randomDump("dump.fls", 200);
    struct Case {
        const char *output;
        QStringList options;
        const char *name;   // the array's name in the source
        const char *macro;  // its macros' stem
    };
    // The names come from the output's stem unless --name is given. A keyword or a leading digit
    // gets the image_ prefix, a hyphen becomes an underscore, and a name taken by <stdint.h> gets
    // the _image suffix.
    const Case cases[] = {
        {"default.h", {}, "image_default", "IMAGE_DEFAULT"},
        {"new.h", {"--c-style", "arduino"}, "image_new", "IMAGE_NEW"},
        {"3d.h", {"--c-style=plain", "--per-line", "5"}, "image_3d", "IMAGE_3D"},
        {"my-logo.h", {"--c-style", "arduino", "--per-line=1"}, "my_logo", "MY_LOGO"},
        {"class.c", {}, "image_class", "IMAGE_CLASS"},
        {"uint8_t.c", {"--c-style", "arduino"}, "uint8_t_image", "UINT8_T_IMAGE"},
        {"x.C", {"--name", "Glyph", "--c-style", "arduino"}, "Glyph", "GLYPH"},
        {"out.h", {"--name", "splash", "--per-line", "64"}, "splash", "SPLASH"},
    };
    for (const Case &c : cases) {
        SCOPED_TRACE(c.output);
        const QString out = QString::fromLatin1(c.output);
        // 13 x 11 in rows: 22 bytes from 0x21.
        const Outcome exported = quillbit(QStringList{"export", "dump.fls", "--start", "0x21", "--width", "13", "--height", "11",
                                                      "--layout", "rows", "-o", out} + c.options);
        ASSERT_EQ(exported.exitCode, 0) << exported.err.toStdString();
        const QString source = QString::fromUtf8(contents(path(out)));
        // The first line must state the offset, the byte count, the size and the layout, all from
        // the export command.
        EXPECT_TRUE(source.startsWith("// offset 0x21, 22 bytes, 13 x 11, layout rows\n")) << source.toStdString();

        // The names as the source states them: the array, its size, the macros.
        const QString use = QStringLiteral("#include \"%1\"\n#include \"%1\"\n"
                                           "typedef char size_is_22[(sizeof(%2) == 22 && %3_WIDTH == 13 && %3_HEIGHT == 11) ? 1 : -1];\n"
                                           "int first(void) { return %2[0]; }\n")
                                .arg(out, QString::fromLatin1(c.name), QString::fromLatin1(c.macro));
        // A wrong array size or a wrong macro makes the typedef's array size -1, and so a compile
        // error. Including a header twice tests its guard.
        store(path("use.c"), use.toUtf8());
        const bool header = out.endsWith(QLatin1String(".h"));
        if (!header) // a .c is included once: it defines its array
            store(path("use.c"), use.section(u'\n', 1).toUtf8());
        for (const auto &[compiler, standard] : {std::pair{gcc, "-std=c99"}, std::pair{gxx, "-std=c++17"}}) {
            // The file is named use.c, so -x is what makes g++ read it as C++ rather than as C.
            const QStringList language = compiler == gxx ? QStringList{"-x", "c++"} : QStringList{"-x", "c"};
            // Every warning is an error except unused variables, since the test never uses the
            // exported array beyond its first byte.
            const Outcome built = run(compiler, QStringList{standard, "-pedantic-errors", "-Wall", "-Werror", "-Wno-unused-variable",
                                                            "-Wno-unused-const-variable", "-c"}
                                                    + language + QStringList{"use.c", "-o", "use.o"});
            EXPECT_EQ(built.exitCode, 0) << standard << "\n" << built.err.toStdString() << "\n" << source.toStdString();
        }

        // Importing at 7 fills bytes 7 to 28 (7 + 22 = 29), so 80 - 29 = 51 zeros must remain
        // after them.
        store(path("zeros.fls"), QByteArray(80, '\0'));
        const Outcome imported = quillbit({"import", out, "zeros.fls", "--start", "7"});
        ASSERT_EQ(imported.exitCode, 0) << imported.err.toStdString();
        EXPECT_EQ(contents(path("zeros.fls")).toHex(), (QByteArray(7, '\0') + dump.mid(0x21, 22) + QByteArray(51, '\0')).toHex());
    }
}

TEST_F(CSource, WrongCExportOptionsExitWithTwoAndWriteNothing)
{
    // Only the dump is needed. No output file should exist before or after any case.
    randomDump("dump.fls", 32);
    const QStringList e{"export", "dump.fls", "--start", "0", "--width", "8", "--height", "8"};
    const std::pair<QStringList, const char *> cases[] = {
        {{"-o", "a.c", "--c-style", "avr"}, "unknown C style \"avr\" (plain, arduino)"},
        {{"-o", "a.c", "--name", "default"}, "--name: \"default\" is a keyword of C or C++"},
        {{"-o", "a.c", "--name", "my-logo"}, "--name: \"my-logo\" is no C name"},
        {{"-o", "a.c", "--name", "uint8_t"}, "is taken by <stdint.h>"},
        {{"-o", "a.c", "--per-line", "0"}, "--per-line must be from 1 to 1024, not 0"},
        {{"-o", "a.c", "--per-line", "x"}, "--per-line must be from 1 to 1024, not x"},
        {{"-o", "a.c", "--name", "a", "--name=b"}, "--name is given twice"},
        {{"-o", "a.c", "--name"}, "--name needs a value"},
        {{"-o", "a.png", "--c-style", "plain"}, "are for a .c or .h output, not a.png"},
    };
    for (const auto &[args, problem] : cases) {
        SCOPED_TRACE(args.join(u' ').toStdString());
        const Outcome r = quillbit(e + args);
        // Every case here is an option error, so each must exit with 2 before anything is written.
        EXPECT_EQ(r.exitCode, 2);
        EXPECT_TRUE(r.err.section(u'\n', 0, 0).contains(QString::fromUtf8(problem))) << r.err.toStdString();
        // Both names are checked after every case, so no case may leave any output behind, not
        // even the one that names a.png.
        EXPECT_FALSE(QFile::exists(path("a.c")));
        EXPECT_FALSE(QFile::exists(path("a.png")));
    }
}
