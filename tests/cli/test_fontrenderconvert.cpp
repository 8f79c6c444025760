// `quillbit font convert` of TrueType and PCF fonts through the real binary:
// the glyphs written are the renderer's for the options given, in every
// output; refusals name the file or the option and the reason.
#include "font/bdf.h"
#include "font/gfx.h"
#include "fontrender/fontrender.h"
#include "support/files.h"
#include "support/program.h"

#include <QFile>
#include <QTemporaryDir>
#include <gtest/gtest.h>

namespace {

// System font files: the DejaVu one is used as it is, while the PCF test skips when its file is
// absent.
const QString DejaVuSans = QStringLiteral("/usr/share/fonts/truetype/dejavu/DejaVuSans.ttf");
const QString Fixed5x7 = QStringLiteral("/usr/share/fonts/X11/misc/5x7.pcf.gz");

class FontRenderConvert : public ::testing::Test {
protected:
    QString path(const QString &name) const { return dir.filePath(name); }
    Outcome run(const QStringList &args) const { return runQuillbit(dir.path(), QStringList{"font"} + args); }
    // Parses a written file in the test itself: .bdf as BDF, anything else as GFX C source, so
    // u8g2 output is first converted back to BDF by the binary.
    Font read(const QString &name) const
    {
        const QByteArray bytes = contents(path(name));
        const std::string_view text(bytes.constData(), std::size_t(bytes.size()));
        const FontRead font = name.endsWith(".bdf") ? ReadBdf(text) : ReadGfxSource(text, {});
        EXPECT_TRUE(font.ok()) << font.failure;
        return font.font;
    }
    QTemporaryDir dir;
};

// The expected font: the renderer run directly on the same file, codes and options. A failure is
// reported and an empty Font returned, so the comparison fails.
Font rendered(const QString &file, const std::vector<char32_t> &codes, const FontRenderOptions &options)
{
    std::string error;
    auto face = FontFace::open(file.toStdString(), error);
    EXPECT_TRUE(face) << error;
    auto rendering = face ? face->render(codes, options, error) : std::nullopt;
    EXPECT_TRUE(rendering) << error;
    return rendering ? rendering->font : Font();
}

// What an output keeps of a glyph: code, pixels, place and advance.
std::vector<FontGlyph> glyphsOf(const Font &font)
{
    std::vector<FontGlyph> glyphs = font.glyphs;
    for (FontGlyph &g : glyphs)
        g.name.clear();
    return glyphs;
}

TEST_F(FontRenderConvert, TrueTypeToBdfAndGfxIsTheRenderersFont)
{
    // Pixels, default characters and hinting.
    const Outcome bdf = run({"convert", DejaVuSans, "--size", "16", "-o", "sans16.bdf"});
    ASSERT_EQ(bdf.exitCode, 0) << bdf.err.toStdString();
    EXPECT_TRUE(bdf.err.isEmpty()) << bdf.err.toStdString();
    FontRenderOptions options;
    // {16, false} is 16 pixels, what "--size 16" means; "9pt" below is {9, true}.
    options.size = {16, false};
    const Font sans16 = rendered(DejaVuSans, DefaultFontCodes(), options);
    const Font written = read("sans16.bdf");
    EXPECT_EQ(glyphsOf(written), glyphsOf(sans16));
    EXPECT_EQ(written.ascent, sans16.ascent);
    EXPECT_EQ(written.descent, sans16.descent);

    // Every rendering option, characters as text, GFX C source.
    const Outcome gfx = run({"convert", DejaVuSans, "--size", "9pt", "--dpi", "141", "--chars", "ÄÖÜäöüß€",
                             "--hinting", "light", "--threshold", "60", "--monospace", "-o", "umlauts.h"});
    ASSERT_EQ(gfx.exitCode, 0) << gfx.err.toStdString();
    // Aggregate order: size, dpi, hinting, threshold and monospace, one for each command option.
    options = {{9, true}, 141, FontHinting::Light, 60, true};
    // The expected codes are in code order, not the order the characters were typed.
    EXPECT_EQ(glyphsOf(read("umlauts.h")),
              glyphsOf(rendered(DejaVuSans, {0xC4, 0xD6, 0xDC, 0xDF, 0xE4, 0xF6, 0xFC, 0x20AC}, options)));

    // A range, hinting none, to u8g2 and back.
    const Outcome u8g2 = run({"convert", DejaVuSans, "--size", "12", "--range", "0x41-0x5A,0x3B1-0x3C9",
                              "--hinting", "none", "-o", "greek.c", "--format", "u8g2"});
    ASSERT_EQ(u8g2.exitCode, 0) << u8g2.err.toStdString();
    // greek.c is converted back to BDF by the binary, since read parses only BDF or GFX.
    ASSERT_EQ(run({"convert", "greek.c", "-o", "greek.bdf"}).exitCode, 0);
    std::vector<char32_t> codes;
    // The codes of the range: A to Z, then 0x3B1 to 0x3C9.
    for (char32_t c = 0x41; c <= 0x5A; ++c)
        codes.push_back(c);
    for (char32_t c = 0x3B1; c <= 0x3C9; ++c)
        codes.push_back(c);
    // Options back to their defaults, then only size and hinting set.
    options = {};
    options.size = {12, false};
    options.hinting = FontHinting::None;
    EXPECT_EQ(glyphsOf(read("greek.bdf")), glyphsOf(rendered(DejaVuSans, codes, options)));
}

// A PCF comes at its own size; characters a font lacks are skipped and
// listed in one message, and the rest is written.
TEST_F(FontRenderConvert, PcfAtItsOwnSizeAndMissingCharacters)
{
    // The font comes from a package that may be missing.
    if (!QFile::exists(Fixed5x7))
        GTEST_SKIP() << "scripts/setup.sh installs xfonts-base";
    const Outcome pcf = run({"convert", Fixed5x7, "-o", "fixed.bdf"});
    ASSERT_EQ(pcf.exitCode, 0) << pcf.err.toStdString();
    FontRenderOptions options;
    // No --size is given: the PCF comes at its own 7 pixels, and the renderer gets that size.
    options.size = {7, false};
    EXPECT_EQ(glyphsOf(read("fixed.bdf")), glyphsOf(rendered(Fixed5x7, DefaultFontCodes(), options)));

    const Outcome some = run({"convert", DejaVuSans, "--size", "10", "--chars", "A\u4E00B\u4E01", "-o", "ab.bdf"});
    ASSERT_EQ(some.exitCode, 0) << some.err.toStdString();
    // The two missing codes are consecutive, so one message gives them as a range; the run still
    // exits 0.
    EXPECT_EQ(some.err, "quillbit font convert: DejaVuSans.ttf has no glyph for 2 of the characters asked for, "
                        "skipped: U+4E00-U+4E01\n");
    const Font ab = read("ab.bdf");
    // Only A and B are written, in that order.
    ASSERT_EQ(ab.glyphs.size(), 2u);
    EXPECT_EQ(ab.glyphs[0].code, U'A');
    EXPECT_EQ(ab.glyphs[1].code, U'B');
}

TEST_F(FontRenderConvert, RefusalsNameTheFileOrOptionAndTheReason)
{
    store(path("fake.ttf"), "not a font at all");
    // A BDF with no glyphs, to show rendering options refused for a font that is not rendered.
    store(path("tiny.bdf"), "STARTFONT 2.1\nFONT x\nSIZE 8 75 75\nFONTBOUNDINGBOX 1 1 0 0\nCHARS 0\nENDFONT\n");
    struct Case {
        QStringList args;
        int exitCode;
        const char *says;
    };
    // Exit 1 when the font file or a size cannot be rendered; exit 2 for options that make no
    // sense together or have bad values.
    const Case cases[] = {
        {{DejaVuSans, "-o", "x.bdf"}, 1, "DejaVuSans.ttf: give the size to render at"},
        {{"fake.ttf", "--size", "16", "-o", "x.bdf"}, 1, "fake.ttf: not a font file"},
        {{"missing.ttf", "--size", "16", "-o", "x.bdf"}, 1, "missing.ttf: "},
        {{"tiny.bdf", "--size", "16", "-o", "x.bdf"}, 2, "are for a TrueType, OpenType or PCF font file"},
        {{DejaVuSans, "--size", "16", "--range", "65", "--chars", "A", "-o", "x.bdf"}, 2, "either --range or --chars"},
        {{DejaVuSans, "--size", "16", "--hinting", "strong", "-o", "x.bdf"}, 2, "unknown hinting \"strong\""},
        {{DejaVuSans, "--size", "16", "--threshold", "0", "-o", "x.bdf"}, 2, "--threshold needs a number from 1 to 100"},
        {{DejaVuSans, "--size", "16", "--dpi", "96", "-o", "x.bdf"}, 2, "--dpi is for a size in points"},
        {{DejaVuSans, "--size", "big", "-o", "x.bdf"}, 2, "\"big\" is not a font size"},
        {{DejaVuSans, "--size", "2000", "-o", "x.bdf"}, 1, "sizes run from 1 to 512 pixels, not 2000"},
        {{DejaVuSans, "--size", "16", "--chars", "\u4E00", "-o", "x.bdf"}, 1, "no glyph"},
    };
    for (const Case &c : cases) {
        const Outcome outcome = run(QStringList{"convert"} + c.args);
        EXPECT_EQ(outcome.exitCode, c.exitCode) << c.args.join(' ').toStdString() << "\n" << outcome.err.toStdString();
        EXPECT_TRUE(outcome.err.contains(QString::fromUtf8(c.says))) << outcome.err.toStdString();
    }
    // No refused case leaves x.bdf behind.
    EXPECT_FALSE(QFile::exists(path("x.bdf")));
}

} // namespace
