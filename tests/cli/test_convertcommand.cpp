// Threshold, dithering and fitting on the command line: import's options
// and the convert command, through the real binary.
#include "support/files.h"
#include "support/program.h"

#include <QFile>
#include <QImage>
#include <QTemporaryDir>
#include <QtEndian>
#include <gtest/gtest.h>

namespace {

// Runs the real binary in a fresh folder per test, with helpers that make grey pictures and read
// or write files in that folder.
class PictureCommands : public ::testing::Test {
protected:
    QString path(const QString &name) const { return dir.filePath(name); }

    Outcome run(const QStringList &args) const { return runQuillbit(dir.path(), args); }

    // Saves a picture of one grey level, the format picked by the name's extension, and returns
    // the name as given so it can go straight into an argument list.
    QString grey(const QString &name, int width, int height, int level) const
    {
        QImage image(width, height, QImage::Format_RGB32);
        image.fill(qRgb(level, level, level));
        EXPECT_TRUE(image.save(path(name)));
        return name;
    }

    QByteArray read(const QString &name) const
    {
        QFile file(path(name));
        EXPECT_TRUE(file.open(QIODevice::ReadOnly));
        return file.readAll();
    }

    // ASSERT_TRUE inside a void helper leaves only this helper, not the test that called it.
    void write(const QString &name, const QByteArray &bytes) const
    {
        QFile file(path(name));
        ASSERT_TRUE(file.open(QIODevice::WriteOnly));
        file.write(bytes);
    }

    QTemporaryDir dir;
};

} // namespace

TEST_F(PictureCommands, ImportTakesTheThresholdAndDitheringOnlyWhenAsked)
{
    // An 8 x 4 dark grey picture into the rows layout: one byte a row, at 2.
    grey("dark.png", 8, 4, 100);
    grey("mid.png", 8, 4, 128);
    // Filler that makes every byte the import writes visible: only the four row bytes may differ
    // from it afterwards.
    const QByteArray blank(8, '\x5A');
    struct Case {
        const char *name;
        QStringList options;
        QString picture;
        QByteArray rows; // the four bytes written at 2
    };
    // Grey 100 is about 39% of 255: a threshold of 50 puts it on the ink side and 30 on the paper
    // side; with no options it is not black, so nothing is inked. The second threshold uses the =
    // form.
    const Case cases[] = {
        // Today's rule: only opaque black is ink.
        {"no options", {}, "dark.png", QByteArray(4, '\0')},
        {"threshold 50", {"--threshold", "50"}, "dark.png", QByteArray(4, '\xFF')},
        {"threshold 30", {"--threshold=30"}, "dark.png", QByteArray(4, '\0')},
        // Half grey through the 4 x 4 matrix is a chequer, odd squares inked.
        {"bayer4", {"--dither", "bayer4"}, "mid.png", QByteArray::fromHex("55AA55AA")},
    };
    for (const Case &c : cases) {
        SCOPED_TRACE(c.name);
        write("dump.fls", blank);
        const Outcome o = run(QStringList{"import", c.picture, "dump.fls", "--start", "2", "--layout", "rows"} + c.options);
        ASSERT_EQ(o.exitCode, 0) << o.err.toStdString();
        // Bytes 0-1 and 6-7 must keep the filler: the picture writes exactly four bytes from
        // offset 2.
        EXPECT_EQ(read("dump.fls"), blank.left(2) + c.rows + blank.mid(6));
    }
}

TEST_F(PictureCommands, ConvertWritesTheOneBitPictureOrACArray)
{
    // 32 x 16, the left half black: fitted into 8 x 8 it is 8 x 4, the
    // left half ink.
    QImage image(32, 16, QImage::Format_RGB32);
    image.fill(Qt::white);
    for (int y = 0; y < 16; ++y)
        for (int x = 0; x < 16; ++x)
            image.setPixel(x, y, qRgb(0, 0, 0));
    ASSERT_TRUE(image.save(path("half.png")));

    // --width 8 alone keeps the aspect, 32 x 16 becoming 8 x 4, the same as fitting into 8 x 8.
    for (const QStringList &size : {QStringList{"--fit", "8x8"}, QStringList{"--width", "8"}}) {
        SCOPED_TRACE(size.join(u' ').toStdString());
        const Outcome o = run(QStringList{"convert", "half.png", "-o", "out.pbm"} + size);
        ASSERT_EQ(o.exitCode, 0) << o.err.toStdString();
        const QImage out(path("out.pbm"));
        ASSERT_EQ(out.size(), QSize(8, 4));
        for (int y = 0; y < 4; ++y)
            for (int x = 0; x < 8; ++x)
                EXPECT_EQ(out.pixel(x, y) == qRgb(0, 0, 0), x < 4) << x << "," << y;
    }

    // --plain as export takes it: a PBM as digits.
    const Outcome plain = run({"convert", "half.png", "--fit", "8x8", "--plain", "-o", "plain.pbm"});
    ASSERT_EQ(plain.exitCode, 0) << plain.err.toStdString();
    // In plain PBM 1 is black, so each of the four rows reads four ones then four zeros.
    EXPECT_EQ(read("plain.pbm"), QByteArray("P1\n8 4\n" + QByteArray("1 1 1 1 0 0 0 0\n").repeated(4)));

    // --height 2 scales 32 x 16 to 4 x 2; in the rows layout each row is one byte whose top two
    // bits are the black left half, 0xC0. The header comment names the source, the byte count, the
    // size and the layout.
    const Outcome c = run({"convert", "half.png", "--height", "2", "--layout", "rows", "-o", "logo.h"});
    ASSERT_EQ(c.exitCode, 0) << c.err.toStdString();
    const QString source = QString::fromLatin1(read("logo.h"));
    EXPECT_TRUE(source.contains(QLatin1String("half.png, 2 bytes, 4 x 2, layout rows"))) << source.toStdString();
    EXPECT_TRUE(source.contains(QLatin1String("0xC0, 0xC0"))) << source.toStdString();
}

TEST_F(PictureCommands, WrongOptionsAreUsageErrorsAndChangeNothing)
{
    grey("dark.png", 8, 4, 100);
    // A dump no case may touch: each refusal must come before anything is written.
    const QByteArray dump(16, '\x33');
    write("dump.fls", dump);
    struct Case {
        QStringList args;
        const char *problem;
    };
    const Case cases[] = {
        {{"import", "dark.png", "dump.fls", "--start", "0", "--threshold", "101"}, "--threshold must be a percentage"},
        {{"import", "dark.png", "dump.fls", "--start", "0", "--threshold", "-1"}, "--threshold"},
        {{"import", "dark.png", "dump.fls", "--start", "0", "--dither", "halftone"}, "unknown dithering \"halftone\""},
        {{"import", "dark.png", "dump.fls", "--start", "0", "--fit", "0x5"}, "--fit takes WIDTHxHEIGHT"},
        {{"import", "dark.png", "dump.fls", "--start", "0", "--fit", "12"}, "--fit takes WIDTHxHEIGHT"},
        {{"import", "dark.png", "dump.fls", "--start", "0", "--dither", "atkinson", "--dither=none"}, "--dither is given twice"},
        {{"import", "dark.png", "dump.fls", "--start", "0", "--threshold"}, "--threshold needs a value"},
        {{"convert", "dark.png", "-o", "x.png", "--fit", "4x4", "--width", "4"}, "--fit and --width/--height"},
        {{"convert", "dark.png"}, "-o is missing"},
        {{"convert", "-o", "x.png"}, "the picture is missing"},
        {{"convert", "dark.png", "-o", "x.gif"}, "must end in"},
        {{"convert", "dark.png", "-o", "x.png", "--start", "3"}, "unknown option --start"},
        {{"convert", "dark.png", "-o", "x.png", "--width", "5000"}, "--width must be from 1 to 4096"},
        // Both sides would stretch the picture: a box is --fit's.
        {{"convert", "dark.png", "-o", "x.png", "--width", "100", "--height", "10"},
         "--width and --height together would not keep the picture's aspect: give one (the other follows it), or --fit 100x10"},
        {{"convert", "dark.png", "-o", "x.png", "--plain"}, "--plain is for a PBM output, not png"},
    };
    // Every case is a usage error with exit 2; its message must contain the expected text, the
    // dump stays as it was and x.png is never created.
    for (const Case &c : cases) {
        SCOPED_TRACE(c.args.join(u' ').toStdString());
        const Outcome o = run(c.args);
        EXPECT_EQ(o.exitCode, 2);
        EXPECT_TRUE(o.err.contains(QLatin1String(c.problem))) << o.err.toStdString();
        EXPECT_EQ(read("dump.fls"), dump);
        EXPECT_FALSE(QFile::exists(path("x.png")));
    }
    // convert's help shows its own usage and not export's.
    const Outcome help = run({"convert", "--help"});
    EXPECT_EQ(help.exitCode, 0);
    EXPECT_TRUE(help.out.contains(QLatin1String("quillbit convert PICTURE -o OUT")));
    EXPECT_FALSE(help.out.contains(QLatin1String("quillbit export DUMP")));
}

TEST_F(PictureCommands, BrokenPicturesAreRefusedNamingTheFile)
{
    // A 1 x 1 BMP whose pixel names colour 5 of a palette of 2.
    QByteArray bmp("BM");
    // Appends each value as four little-endian bytes, the byte order of BMP headers.
    auto put32 = [&bmp](quint32 v) {
        char c[4];
        qToLittleEndian(v, c);
        bmp.append(c, 4);
    };
    put32(14 + 40 + 8 + 4);
    put32(0);
    put32(14 + 40 + 8);
    put32(40);
    put32(1);
    put32(1);
    put32(1 | (8u << 16)); // one plane, 8 bits per pixel
    put32(0);
    put32(4);
    put32(2835);
    put32(2835);
    put32(2);
    put32(0);
    put32(0x000000);
    put32(0xFFFFFF);
    put32(5);
    write("badindex.bmp", bmp);
    const QByteArray dump(16, '\x33');
    write("dump.fls", dump);

    // Plain import, import with dithering and convert each read the picture and must each refuse
    // it.
    for (const QStringList &args : {QStringList{"import", "badindex.bmp", "dump.fls", "--start", "0"},
                                    QStringList{"import", "badindex.bmp", "dump.fls", "--start", "0", "--dither", "atkinson"},
                                    QStringList{"convert", "badindex.bmp", "-o", "x.png"}}) {
        SCOPED_TRACE(args.join(u' ').toStdString());
        const Outcome o = run(args);
        // A broken picture is a failure of the file, exit 1, not a usage error.
        EXPECT_EQ(o.exitCode, 1);
        // The message gives the file, the pixel and both numbers.
        EXPECT_TRUE(o.err.contains(QLatin1String("badindex.bmp: pixel (0, 0) uses colour 5 of a palette of 2")))
            << o.err.toStdString();
        // The import is refused before the dump is written, and convert leaves no output.
        EXPECT_EQ(read("dump.fls"), dump);
        EXPECT_FALSE(QFile::exists(path("x.png")));
    }
}
