// `quillbit font info|convert|import` through the real binary, on real
// files in a temporary folder.
#include "font/bdf.h"
#include "font/gfx.h"
#include "font/u8g2.h"
#include "support/files.h"
#include "support/program.h"

#include <QTemporaryDir>
#include <gtest/gtest.h>

namespace {

// Four glyphs: a blank space, A, a g reaching two rows below the baseline and one at 1046 (0x416),
// a code beyond one byte. Ascent 6 plus descent 2 gives the line height 8 that info reports; the
// box of 8 rows starting 2 below the baseline gives top -6.
const char *const TinyBdf = "STARTFONT 2.1\n"
                            "FONT -test-tiny\n"
                            "SIZE 8 75 75\n"
                            "FONTBOUNDINGBOX 5 8 0 -2\n"
                            "STARTPROPERTIES 2\n"
                            "FONT_ASCENT 6\n"
                            "FONT_DESCENT 2\n"
                            "ENDPROPERTIES\n"
                            "CHARS 4\n"
                            "STARTCHAR space\nENCODING 32\nDWIDTH 3 0\nBBX 0 0 0 0\nBITMAP\nENDCHAR\n"
                            "STARTCHAR A\nENCODING 65\nDWIDTH 5 0\nBBX 4 6 0 0\nBITMAP\n60\n90\nF0\n90\n90\n90\nENDCHAR\n"
                            "STARTCHAR g\nENCODING 103\nDWIDTH 4 0\nBBX 3 5 0 -2\nBITMAP\n60\nA0\n60\n20\nC0\nENDCHAR\n"
                            "STARTCHAR zhe\nENCODING 1046\nDWIDTH 6 0\nBBX 5 3 0 0\nBITMAP\nA8\n70\nA8\nENDCHAR\n"
                            "ENDFONT\n";

class FontCommands : public ::testing::Test {
protected:
    // Each test starts with tiny.bdf in its own folder, and run puts "font" before the arguments.
    void SetUp() override { store(path("tiny.bdf"), TinyBdf); }
    QString path(const QString &name) const { return dir.filePath(name); }
    Outcome run(const QStringList &args) const { return runQuillbit(dir.path(), QStringList{"font"} + args); }
    // Parses a file in the test itself with ReadBdf, giving the expected glyphs to compare the
    // binary's output against.
    Font bdfFont(const QString &name) const
    {
        const QByteArray text = contents(path(name));
        return ReadBdf(std::string_view(text.constData(), std::size_t(text.size()))).font;
    }
    QTemporaryDir dir;
};

// Copies the glyphs with their names cleared, so two fonts compare equal when only the names
// differ.
std::vector<FontGlyph> glyphsOf(const Font &f)
{
    std::vector<FontGlyph> out = f.glyphs;
    for (FontGlyph &g : out)
        g.name.clear();
    return out;
}

TEST_F(FontCommands, InfoConvertAndBackGiveTheSameGlyphs)
{
    // The info lines are matched whole, newline included, so a longer value would fail.
    const Outcome info = run({"info", "tiny.bdf"});
    ASSERT_EQ(info.exitCode, 0) << info.err.toStdString();
    EXPECT_TRUE(info.out.contains("format: bdf\n"));
    EXPECT_TRUE(info.out.contains("glyphs: 4\n"));
    EXPECT_TRUE(info.out.contains("codes: 0x20, 0x41, 0x67, 0x416\n")) << info.out.toStdString();
    EXPECT_TRUE(info.out.contains("box: 5 x 8, left 0, top -6\n")) << info.out.toStdString();
    EXPECT_TRUE(info.out.contains("line height: 8\n"));

    const Font tiny = bdfFont("tiny.bdf");
    // For each C format, tiny.bdf to C source and back to BDF must give the same glyphs; the
    // second convert finds the input format without --format-in.
    for (const char *format : {"gfx", "u8g2"}) {
        const QString c = QStringLiteral("tiny_%1.h").arg(format);
        const Outcome to = run({"convert", "tiny.bdf", "-o", c, "--format", format, "--name", "tiny"});
        ASSERT_EQ(to.exitCode, 0) << to.err.toStdString();
        const Outcome back = run({"convert", c, "-o", "back.bdf"});
        ASSERT_EQ(back.exitCode, 0) << back.err.toStdString();
        EXPECT_EQ(glyphsOf(bdfFont("back.bdf")), glyphsOf(tiny)) << format;
    }
    // --range picks glyphs; PSF2 keeps the code beyond 255.
    ASSERT_EQ(run({"convert", "tiny.bdf", "-o", "some.psf", "--range", "0x41-0x67,1046"}).exitCode, 0);
    const Outcome psf = run({"info", "some.psf"});
    EXPECT_TRUE(psf.out.contains("format: psf2\n"));
    EXPECT_TRUE(psf.out.contains("codes: 0x41, 0x67, 0x416\n")) << psf.out.toStdString();
    ASSERT_EQ(run({"convert", "tiny.bdf", "-o", "sheet.png"}).exitCode, 0);
    // A PNG file starts with the bytes "\x89PNG".
    EXPECT_TRUE(contents(path("sheet.png")).startsWith("\x89PNG"));
}

// A u8g2 font in a dump: read where it sits, replaced in place by an edited
// font; a font that needs more room is refused with both sizes and the dump
// stays as it was.
TEST_F(FontCommands, ImportReplacesAFontInADump)
{
    Font font = bdfFont("tiny.bdf");
    const std::string encoded = WriteU8g2(font).bytes;
    // The encoded font sits at 0x20 in 256 filler bytes, so the bytes before and after it can be
    // checked.
    QByteArray dump(0x100, '\x5A');
    dump.replace(0x20, qsizetype(encoded.size()), QByteArray::fromStdString(encoded));
    store(path("dump.bin"), dump);

    // A dump's bytes do not name the format, so --format-in does; info gives the encoded size.
    const Outcome info = run({"info", "dump.bin", "--at", "0x20", "--format-in", "u8g2"});
    ASSERT_EQ(info.exitCode, 0) << info.err.toStdString();
    EXPECT_TRUE(info.out.contains(QStringLiteral("size: %1 bytes\n").arg(encoded.size()))) << info.out.toStdString();

    // The same glyphs with 'A' opened at the bottom: no more bytes.
    font.find('A')->bitmap.set(1, 5, true);
    store(path("edited.bdf"), QByteArray::fromStdString(WriteBdf(font)));
    const Outcome import = run({"import", "edited.bdf", "dump.bin", "--at", "0x20", "--format", "u8g2"});
    ASSERT_EQ(import.exitCode, 0) << import.err.toStdString();
    const QByteArray after = contents(path("dump.bin"));
    // The dump keeps its size, and the bytes before 0x20 and after the rewritten span keep their
    // values.
    ASSERT_EQ(after.size(), dump.size());
    EXPECT_EQ(after.left(0x20), dump.left(0x20));
    const qsizetype end = 0x20 + qsizetype(WriteU8g2(font).bytes.size()) + 1;
    EXPECT_EQ(after.mid(end), dump.mid(end));
    // The edited font is decoded from 0x20 in the dump and must hold exactly the edited glyphs.
    const FontRead read = ReadU8g2(std::string_view(after.constData() + 0x20, std::size_t(after.size() - 0x20)));
    ASSERT_TRUE(read.ok()) << read.failure;
    EXPECT_EQ(glyphsOf(read.font), glyphsOf(font));

    // A glyph more does not fit: refused, the dump untouched.
    font.insert(FontGlyph{U'M', BitPicture(5, 6), 0, -6, 6, {}});
    for (int y = 0; y < 6; ++y)
        font.find('M')->bitmap.set(y % 5, y, true);
    store(path("bigger.bdf"), QByteArray::fromStdString(WriteBdf(font)));
    const Outcome refused = run({"import", "bigger.bdf", "dump.bin", "--at", "0x20", "--format", "u8g2"});
    EXPECT_EQ(refused.exitCode, 1);
    EXPECT_TRUE(refused.err.contains("dump.bin")) << refused.err.toStdString();
    // The error names the dump and the size the bigger font would need.
    EXPECT_TRUE(refused.err.contains(QString::number(WriteU8g2(font).bytes.size()))) << refused.err.toStdString();
    // The dump is compared with its state after the successful import: the refusal wrote nothing.
    EXPECT_EQ(contents(path("dump.bin")), after);
}

// GFX where a 16-bit firmware keeps it: the structure with 2-byte pointers
// of a dump loaded at 0x4000, and the same font by its records' offsets.
TEST_F(FontCommands, GfxInADumpByStructureOrRecords)
{
    const Font font = bdfFont("tiny.bdf");
    // Zeros standing for a firmware loaded at 0x4000, so each pointer in it is a file offset plus
    // 0x4000.
    QByteArray dump(0x3000, '\0');
    // Records for ' '..0x416 at 0x100 with room for 64 bytes of bits at 0x2F00.
    const int count = 0x416 - 0x20 + 1;
    // Writes v little-endian into n bytes from offset at.
    auto put = [&](qsizetype at, std::uint32_t v, int n) {
        for (int i = 0; i < n; ++i)
            dump[at + i] = char(v >> (8 * i) & 0xFF);
    };
    // The structure at 0x10 with 2-byte pointers: bitmaps at 0x2F00 + 0x4000, records at 0x100 +
    // 0x4000, first 0x20, last 0x416 and a one-byte y advance of 8, the same values the second
    // place below gives as options.
    put(0x10, 0x4000 + 0x2F00, 2);
    put(0x12, 0x4000 + 0x100, 2);
    put(0x14, 0x20, 2);
    put(0x16, 0x416, 2);
    put(0x18, 8, 1);
    // Records are 8 bytes apart; 2 bytes into the last one go its width 16 and height 32.
    put(0x100 + 8 * (count - 1) + 2, 16 | (32 << 8), 2); // a last glyph of 16 x 32 pixels: 64 bytes
    store(path("fw.bin"), dump);
    const Outcome import = run({"import", "tiny.bdf", "fw.bin", "--at", "0x10", "--format", "gfx", "--base", "0x4000",
                                "--pointer", "2"});
    ASSERT_EQ(import.exitCode, 0) << import.err.toStdString();
    // Read back either through the structure or by the records' offsets, the dump must hold
    // tiny.bdf's glyphs.
    for (const QStringList &place :
         {QStringList{"--at", "0x10", "--base", "0x4000", "--pointer", "2"},
          QStringList{"--glyphs", "0x100", "--bitmaps", "0x2F00", "--first", "32", "--last", "1046", "--y-advance", "8"}}) {
        const Outcome out = run(QStringList{"convert", "fw.bin", "--format-in", "gfx", "-o", "out.bdf"} + place);
        ASSERT_EQ(out.exitCode, 0) << out.err.toStdString();
        EXPECT_EQ(glyphsOf(bdfFont("out.bdf")), glyphsOf(font));
    }
}

TEST_F(FontCommands, WrongUsageAndBrokenFiles)
{
    // A C array declared as 5 bytes whose string holds only two.
    store(path("broken.h"), "const uint8_t f[5] = \"\\1\\2\";\n");
    const struct {
        QStringList args;
        int status;
        const char *says;
    } cases[] = {
        {{"info", "tiny.bdf", "--at", "4"}, 2, "--format-in"},
        {{"info", "tiny.bdf", "--frobnicate"}, 2, "unknown option --frobnicate"},
        {{"convert", "tiny.bdf"}, 2, "-o OUT"},
        {{"convert", "tiny.bdf", "-o", "x.h", "--format", "bitmap"}, 2, "unknown --format"},
        {{"convert", "tiny.bdf", "-o", "x.h", "--range", "9-3"}, 2, "ends before it starts"},
        {{"convert", "tiny.bdf", "-o", "x.h", "--format", "u8x8"}, 1, "x.h: glyph U+0416 lies beyond u8x8"},
        {{"import", "tiny.bdf", "tiny.bdf", "--format", "u8g2"}, 2, "--at N"},
        {{"info", "missing.bdf"}, 1, "missing.bdf"},
        {{"info", "broken.h"}, 1, "broken.h: the u8g2 header is cut short"},
        {{"info", "tiny.bdf", "--format-in", "u8g2", "--at", "0"}, 1, "tiny.bdf"},
        {{"frob"}, 2, "unknown font command"},
    };
    // Exit 2 is a usage error, found before any file is read; exit 1 a file that cannot be read,
    // parsed or written as asked.
    for (const auto &c : cases) {
        const Outcome o = run(c.args);
        EXPECT_EQ(o.exitCode, c.status) << c.args.join(' ').toStdString() << ": " << o.err.toStdString();
        EXPECT_TRUE(o.err.contains(QLatin1String(c.says))) << c.args.join(' ').toStdString() << ": " << o.err.toStdString();
    }
}

} // namespace
