// Fonts rendered from font files: checked glyph by glyph against FreeType
// used the plain way (FT_Load_Char straight to a one-bit bitmap), against a
// bitmap font written out here pixel by pixel, and for what a person types.
#include "fontrender/codelist.h"
#include "fontrender/fontpreview.h"
#include "fontrender/fontrender.h"
#include "fontrender/installedfonts.h"

#include "support/files.h"

#include <QDir>
#include <QFile>
#include <QTemporaryDir>

#include <ft2build.h>
#include FT_FREETYPE_H

#include <algorithm>
#include <cmath>
#include <cstdio>
#include <filesystem>
#include <gtest/gtest.h>

namespace {

// Fixed system paths for the DejaVu TrueType faces and the gzip-compressed misc-fixed PCF fonts;
// only the PCF test skips when its file is absent, and the others fail to open.
const std::string DejaVuSans = "/usr/share/fonts/truetype/dejavu/DejaVuSans.ttf";
const std::string DejaVuSansMono = "/usr/share/fonts/truetype/dejavu/DejaVuSansMono.ttf";
const std::string Fixed5x7 = "/usr/share/fonts/X11/misc/5x7.pcf.gz";
const std::string Fixed6x10 = "/usr/share/fonts/X11/misc/6x10.pcf.gz";

// Inclusive on both ends, so codesFrom(0x20, 0x7E) gives the 95 printable ASCII codes; a first
// above last gives an empty list.
std::vector<char32_t> codesFrom(char32_t first, char32_t last)
{
    std::vector<char32_t> codes;
    for (char32_t c = first; c <= last; ++c)
        codes.push_back(c);
    return codes;
}

// The name is only used to label failure messages.
struct NamedRange {
    const char *name;
    char32_t first, last;
};
// Inclusive ranges of 560, 144 and 304 codes; they include codes a face has no glyph for, so the
// missing-list path is exercised along with the rendering path.
const NamedRange Ranges[] = {{"Latin", 0x20, 0x24F}, {"Greek", 0x370, 0x3FF}, {"Cyrillic", 0x400, 0x52F}};

// The same font opened a second time, in a library of its own, for
// FreeType's own rendering.
class Reference {
public:
    // Failures here are recorded and construction carries on, so a face that fails to open leaves
    // face_ null and the later FreeType calls on it fail their own assertions.
    explicit Reference(const std::string &path)
    {
        EXPECT_EQ(FT_Init_FreeType(&library_), 0);
        EXPECT_EQ(FT_New_Face(library_, path.c_str(), 0, &face_), 0) << path;
    }
    // The face is released before the library that owns it.
    ~Reference()
    {
        FT_Done_Face(face_);
        FT_Done_FreeType(library_);
    }
    FT_Face face() const { return face_; }

private:
    // A library separate from the renderer's, so setting sizes on the reference face cannot change
    // what the code under test renders.
    FT_Library library_ = nullptr;
    FT_Face face_ = nullptr;
};

// What the plain way of asking FreeType for a one-bit glyph means by each
// hinting.
FT_Int32 referenceFlags(FontHinting hinting)
{
    // Font keeps the face's own hinting, None turns hinting off, Full forces the autohinter, and
    // Light asks for the light target without one-bit targeting.
    switch (hinting) {
    case FontHinting::Font:
        return FT_LOAD_TARGET_MONO;
    case FontHinting::None:
        return FT_LOAD_NO_HINTING | FT_LOAD_TARGET_MONO;
    case FontHinting::Light:
        return FT_LOAD_TARGET_LIGHT;
    case FontHinting::Full:
        return FT_LOAD_FORCE_AUTOHINT | FT_LOAD_TARGET_MONO;
    }
    // Reached only for a value outside the enumeration; 0 is FreeType's default loading.
    return 0;
}

// Compares every code of `codes` with FreeType's rendering at the size the
// reference face is set to: the same ink at the same places from the
// origin, the box cropped to that ink, the same advance; codes the face
// lacks listed as missing. `threshold` 0 asks for one bit, else grey levels
// inked from that percentage.
void expectSameAsFreeType(const Reference &reference, FontHinting hinting, int threshold,
                          const std::vector<char32_t> &codes, const FontRendering &rendering, const std::string &what)
{
    // For each code, the face's glyph is loaded and rendered, and its ink is compared pixel by
    // pixel with ours. Then the ink counts, the cropped box and the rounded advance must also
    // agree.
    FT_Face face = reference.face();
    std::vector<char32_t> lacking;
    int mismatches = 0;
    for (char32_t code : codes) {
        // Glyph index 0 means the face has no glyph for the code, so the rendering must not hold
        // one; the lacking codes are gathered in the order asked, to match the missing list.
        if (FT_Get_Char_Index(face, code) == 0) {
            lacking.push_back(code);
            EXPECT_EQ(rendering.font.find(code), nullptr);
            continue;
        }
        // Grey rendering hints for grey, one-bit rendering for one bit.
        const FT_Int32 flags = threshold == 0 || hinting == FontHinting::Light
                                   ? referenceFlags(hinting)
                                   : referenceFlags(hinting) & ~FT_LOAD_TARGET_MONO;
        // Bitmap faces load straight as bitmaps and skip rendering; outline glyphs are rendered on
        // the next line.
        ASSERT_EQ(FT_Load_Char(face, code, flags), 0);
        if (face->glyph->format != FT_GLYPH_FORMAT_BITMAP) {
            // One bit for threshold 0, eight-bit grey otherwise, matching how the pixels are read
            // below.
            ASSERT_EQ(FT_Render_Glyph(face->glyph, threshold == 0 ? FT_RENDER_MODE_MONO : FT_RENDER_MODE_NORMAL), 0);
        }
        const FT_Bitmap &b = face->glyph->bitmap;
        // Checked so that the bit or byte reading below is the right one for this buffer.
        ASSERT_EQ(b.pixel_mode, threshold == 0 ? FT_PIXEL_MODE_MONO : FT_PIXEL_MODE_GRAY);
        // Sentinels at plus and minus 2^20, so the first inked pixel replaces them; the box is
        // only used when at least one pixel is inked.
        int inkCount = 0, x0 = 1 << 20, y0 = 1 << 20, x1 = -(1 << 20), y1 = -(1 << 20);
        const FontGlyph *glyph = rendering.font.find(code);
        ASSERT_NE(glyph, nullptr) << what << " U+" << std::hex << unsigned(code);
        bool same = true;
        // Rows are stepped by pitch, not width, since the buffer may pad each row.
        for (int y = 0; y < int(b.rows); ++y) {
            const unsigned char *row = b.buffer + y * b.pitch;
            for (int x = 0; x < int(b.width); ++x) {
                // One bit: pixel x is bit 7 - x % 8 of byte x / 8, most significant first. Grey:
                // inked when level/255 reaches the percentage; at threshold 50, level 128 gives
                // 12800 >= 12750 and is ink, 127 gives 12700 and is not.
                const bool ink = threshold == 0 ? (row[x / 8] >> (7 - x % 8)) & 1
                                                : row[x] * 100 >= threshold * 255;
                if (!ink)
                    continue;
                // Coordinates from the pen origin: x to the right, y downward with rows above the
                // baseline negative, since bitmap_top counts rows above the baseline and row 0
                // sits at -bitmap_top.
                const int ax = face->glyph->bitmap_left + x, ay = y - face->glyph->bitmap_top;
                ++inkCount;
                x0 = std::min(x0, ax), x1 = std::max(x1, ax), y0 = std::min(y0, ay), y1 = std::max(y1, ay);
                // Each FreeType ink pixel is looked up in our bitmap, shifted by our glyph's left
                // and top.
                same = same && glyph->bitmap.at(ax - glyph->left, ay - glyph->top);
            }
        }
        // Our ink count must equal FreeType's. Since every FreeType pixel was found set, equal
        // counts mean ours has no extra ink either.
        int ours = 0;
        for (int y = 0; y < glyph->bitmap.height(); ++y)
            for (int x = 0; x < glyph->bitmap.width(); ++x)
                ours += glyph->bitmap.at(x, y);
        same = same && ours == inkCount;
        // Ink means the box must be exactly that ink's bounds, cropped with no margin; a blank
        // glyph such as the space must have a null bitmap.
        if (inkCount > 0)
            same = same && glyph->left == x0 && glyph->top == y0 && glyph->bitmap.width() == x1 - x0 + 1 &&
                   glyph->bitmap.height() == y1 - y0 + 1;
        else
            same = same && glyph->bitmap.isNull();
        // The 26.6 advance is rounded to the nearest pixel: 600 (9.375 px) gives 632 >> 6 = 9, and
        // 608 (9.5 px) gives 640 >> 6 = 10.
        same = same && glyph->advance == int((face->glyph->advance.x + 32) >> 6);
        // Every mismatch is counted, but only the first five per call are reported, to keep the
        // output short.
        if (!same && ++mismatches <= 5)
            ADD_FAILURE() << what << ": U+" << std::hex << unsigned(code) << " differs from FreeType's rendering";
    }
    // The missing list must hold the same codes in the same order as the ones found lacking.
    EXPECT_EQ(rendering.missing, lacking) << what;
}

// Opens a fresh face for each call. On failure it records the error and returns an empty
// rendering, so the caller's checks fail rather than crash.
FontRendering rendered(const std::string &path, const std::vector<char32_t> &codes, const FontRenderOptions &options)
{
    std::string error;
    auto face = FontFace::open(path, error);
    EXPECT_TRUE(face) << error;
    if (!face)
        return {};
    auto rendering = face->render(codes, options, error);
    EXPECT_TRUE(rendering) << error;
    return rendering ? *rendering : FontRendering{};
}

// One text row per picture row, '#' for ink and '.' for paper, each row ended by a newline, so
// pictures can be compared as strings.
std::string art(const BitPicture &picture)
{
    std::string lines;
    for (int y = 0; y < picture.height(); ++y) {
        for (int x = 0; x < picture.width(); ++x)
            lines += picture.at(x, y) ? '#' : '.';
        lines += '\n';
    }
    return lines;
}

} // namespace

// Every size from 8 to 32 pixels, Latin, Greek and Cyrillic, both DejaVu
// faces, with the font's own hinting: FreeType's one-bit glyphs exactly.
TEST(FontRender, OneBitGlyphsAreFreeTypesOwnAtEveryPixelSize)
{
    int compared = 0;
    for (const std::string &path : {DejaVuSans, DejaVuSansMono}) {
        std::string error;
        auto face = FontFace::open(path, error);
        ASSERT_TRUE(face) << error;
        Reference reference(path);
        for (int pixels = 8; pixels <= 32; ++pixels) {
            // A width of 0 makes FreeType use the height for both, matching a square pixel size.
            ASSERT_EQ(FT_Set_Pixel_Sizes(reference.face(), 0, FT_UInt(pixels)), 0);
            for (const NamedRange &range : Ranges) {
                const auto codes = codesFrom(range.first, range.last);
                FontRenderOptions options;
                // The second member false means pixels; the points test below sets it true.
                options.size = {double(pixels), false};
                auto rendering = face->render(codes, options, error);
                ASSERT_TRUE(rendering) << error;
                const std::string what =
                    std::filesystem::path(path).filename().string() + " " + std::to_string(pixels) + " px " + range.name;
                // Compared as Font hinting at threshold 0, so this expects those to be what
                // options left at their defaults render.
                expectSameAsFreeType(reference, FontHinting::Font, 0, codes, *rendering, what);
                ++compared;
            }
        }
    }
    // 2 faces x 25 sizes x 3 ranges gives 150 when every iteration completes.
    std::printf("compared %d renderings (2 faces x 25 sizes x 3 ranges) with FreeType's own\n", compared);
}

// The other hintings and the threshold, at a spread of sizes.
TEST(FontRender, HintingsAndThresholdsAreFreeTypesOwn)
{
    struct Case {
        FontHinting hinting;
        int threshold;
    };
    // The three one-bit hintings other than Font, then each hinting once with a grey threshold,
    // including both ends of 25 and 100.
    const Case cases[] = {{FontHinting::None, 0},  {FontHinting::Light, 0}, {FontHinting::Full, 0},
                          {FontHinting::Font, 50}, {FontHinting::None, 25}, {FontHinting::Light, 75},
                          {FontHinting::Full, 100}};
    for (const std::string &path : {DejaVuSans, DejaVuSansMono}) {
        std::string error;
        auto face = FontFace::open(path, error);
        ASSERT_TRUE(face) << error;
        Reference reference(path);
        // Odd and even sizes across the range, fewer than in the previous test, since each size is
        // compared for 7 cases x 3 ranges.
        for (int pixels : {8, 11, 16, 23, 32}) {
            ASSERT_EQ(FT_Set_Pixel_Sizes(reference.face(), 0, FT_UInt(pixels)), 0);
            for (const Case &c : cases)
                for (const NamedRange &range : Ranges) {
                    const auto codes = codesFrom(range.first, range.last);
                    FontRenderOptions options;
                    options.size = {double(pixels), false};
                    options.hinting = c.hinting;
                    options.threshold = c.threshold;
                    auto rendering = face->render(codes, options, error);
                    ASSERT_TRUE(rendering) << error;
                    expectSameAsFreeType(reference, c.hinting, c.threshold, codes, *rendering,
                                         path + " " + std::to_string(pixels) + " px " + FontHintingName(c.hinting) +
                                             " threshold " + std::to_string(c.threshold) + " " + range.name);
                }
        }
    }
}

// Hinting changes glyphs (else the option would be a no-op), and a higher
// threshold inks a subset of what a lower one inks.
TEST(FontRender, OptionsChangeTheGlyphs)
{
    const auto codes = codesFrom(0x20, 0x7E);
    FontRenderOptions options;
    options.size = {13, false};
    // Rendered with the default hinting, as the baseline the other hintings must differ from.
    const Font font = rendered(DejaVuSans, codes, options).font;
    for (FontHinting other : {FontHinting::None, FontHinting::Light}) {
        options.hinting = other;
        // The whole fonts are compared, so a difference in any glyph's pixels, box or advance is
        // enough.
        EXPECT_NE(rendered(DejaVuSans, codes, options).font, font) << FontHintingName(other);
    }
    options.hinting = FontHinting::Font;
    options.threshold = 30;
    const Font light = rendered(DejaVuSans, codes, options).font;
    options.threshold = 80;
    const Font heavy = rendered(DejaVuSans, codes, options).font;
    // Glyphs are paired by index below, which relies on both renderings listing the same codes in
    // the same order.
    ASSERT_EQ(light.glyphs.size(), heavy.glyphs.size());
    int fewer = 0;
    for (std::size_t i = 0; i < light.glyphs.size(); ++i) {
        const FontGlyph &a = light.glyphs[i], &b = heavy.glyphs[i];
        for (int y = 0; y < b.bitmap.height(); ++y)
            for (int x = 0; x < b.bitmap.width(); ++x)
                if (b.bitmap.at(x, y)) {
                    // Each heavy ink pixel is mapped into the light glyph's box by the difference
                    // of their left and top, since the two boxes can be cropped differently.
                    EXPECT_TRUE(a.bitmap.at(x + b.left - a.left, y + b.top - a.top)) << char(a.code);
                }
        // Counts glyphs whose pictures differ; at least one must differ, or the threshold would
        // have had no effect.
        fewer += b.bitmap != a.bitmap;
    }
    EXPECT_GT(fewer, 0);
}

// Points at a resolution are the size FreeType sets for them; 12 points at
// 72 dpi are 12 pixels.
TEST(FontRender, SizesInPointsAtAResolution)
{
    const auto codes = codesFrom(0x20, 0x7E);
    std::string error;
    auto face = FontFace::open(DejaVuSans, error);
    ASSERT_TRUE(face) << error;
    Reference reference(DejaVuSans);
    struct Case {
        double points, dpi;
    };
    for (const Case c : {Case{9, 141}, Case{10.5, 96}, Case{7, 200}}) {
        FontRenderOptions options;
        options.size = {c.points, true};
        options.dpi = c.dpi;
        auto rendering = face->render(codes, options, error);
        ASSERT_TRUE(rendering) << error;
        // FreeType takes points in 26.6, so 10.5 pt becomes 672. A width of 0 means the same as
        // the height, with the same resolution both ways.
        ASSERT_EQ(FT_Set_Char_Size(reference.face(), 0, FT_F26Dot6(std::lround(c.points * 64)), FT_UInt(c.dpi),
                                   FT_UInt(c.dpi)),
                  0);
        expectSameAsFreeType(reference, FontHinting::Font, 0, codes, *rendering,
                             std::to_string(c.points) + " pt at " + std::to_string(c.dpi));
    }
    FontRenderOptions points, pixels;
    points.size = {12, true};
    pixels.size = {12, false};
    // options.dpi is left at its default here, so the equality holds only if that default gives
    // one pixel per point. Both results are used without checking that rendering succeeded.
    EXPECT_EQ(face->render(codes, points, error)->font, face->render(codes, pixels, error)->font);
}

// Ascent and descent are the face's, rounded out to whole pixels; the line
// height the face's rounded.
TEST(FontRender, LineMetricsFromTheFace)
{
    std::string error;
    for (const std::string &path : {DejaVuSans, DejaVuSansMono}) {
        auto face = FontFace::open(path, error);
        ASSERT_TRUE(face) << error;
        Reference reference(path);
        const FT_Face f = reference.face();
        for (int pixels : {8, 12, 16, 20, 27, 32}) {
            FontRenderOptions options;
            options.size = {double(pixels), false};
            // One code is enough, since the line metrics come from the face, not from the glyphs
            // asked for.
            const Font font = face->render({U'A'}, options, error)->font;
            const double scale = double(pixels) / f->units_per_EM;
            // Ascent is rounded up and descent rounded down then negated, both outward. A
            // descender of -483 units at 16 px in 2048 units is -3.77, floored to -4, giving a
            // descent of 4.
            EXPECT_EQ(font.ascent, int(std::ceil(f->ascender * scale))) << pixels;
            EXPECT_EQ(font.descent, -int(std::floor(f->descender * scale))) << pixels;
            EXPECT_EQ(font.lineHeight, int(std::lround(f->height * scale))) << pixels;
        }
    }
}

// Monospace: the widest advance for every glyph, narrow ones centred in it;
// the pictures stay as drawn.
TEST(FontRender, MonospaceGivesEveryGlyphTheWidestAdvance)
{
    const auto codes = codesFrom(0x20, 0x7E);
    FontRenderOptions options;
    options.size = {16, false};
    const Font proportional = rendered(DejaVuSans, codes, options).font;
    options.monospace = true;
    const Font mono = rendered(DejaVuSans, codes, options).font;
    // The widest advance in the proportional rendering, which every monospaced glyph must take.
    int widest = 0;
    for (const FontGlyph &g : proportional.glyphs)
        widest = std::max(widest, g.advance);
    // Guards against a face already monospaced, where the checks below would prove nothing.
    ASSERT_LT(proportional.find(U'i')->advance, widest);
    ASSERT_EQ(mono.glyphs.size(), proportional.glyphs.size());
    for (std::size_t i = 0; i < mono.glyphs.size(); ++i) {
        const FontGlyph &p = proportional.glyphs[i], &m = mono.glyphs[i];
        EXPECT_EQ(m.advance, widest);
        EXPECT_EQ(m.bitmap, p.bitmap);
        EXPECT_EQ(m.top, p.top);
        if (!p.bitmap.isNull()) {
            // Centred by half the extra width, rounded down: with widest 15 and advance 4, left
            // moves by 11 / 2 = 5. Blank glyphs have no box to place and are skipped.
            EXPECT_EQ(m.left, p.left + (widest - p.advance) / 2) << char(p.code);
        }
    }
    // A font monospaced already stays as it is.
    const Font sansMono = rendered(DejaVuSansMono, codes, options).font;
    options.monospace = false;
    // The flag changes nothing when every advance is already the widest.
    EXPECT_EQ(rendered(DejaVuSansMono, codes, options).font, sansMono);
}

// A bitmap font comes through the same path: a BDF written here, read by
// FreeType, gives back its pixels, boxes (BDF counts up from the bottom),
// advances and line metrics; its only size is the one it has.
TEST(FontRender, BitmapFontsKeepTheirPixels)
{
    // The directory and the font written into it are removed when the test ends.
    QTemporaryDir dir;
    const QString path = dir.filePath("tiny.bdf");
    store(path, "STARTFONT 2.1\n"
                "FONT -Test-Tiny-Medium-R-Normal--6-60-75-75-P-40-ISO10646-1\n"
                "SIZE 6 75 75\n"
                "FONTBOUNDINGBOX 5 7 0 -2\n"
                "STARTPROPERTIES 4\n"
                "PIXEL_SIZE 6\n"
                "FONT_ASCENT 5\n"
                "FONT_DESCENT 2\n"
                "SPACING \"P\"\n"
                "ENDPROPERTIES\n"
                "CHARS 3\n"
                "STARTCHAR space\nENCODING 32\nSWIDTH 500 0\nDWIDTH 3 0\nBBX 1 1 0 0\nBITMAP\n00\nENDCHAR\n"
                "STARTCHAR A\nENCODING 65\nSWIDTH 500 0\nDWIDTH 5 0\nBBX 4 5 0 0\nBITMAP\n"
                "60\n90\nF0\n90\n90\nENDCHAR\n"
                "STARTCHAR g\nENCODING 103\nSWIDTH 500 0\nDWIDTH 4 0\nBBX 3 5 1 -2\nBITMAP\n"
                "E0\nA0\nE0\n20\nC0\nENDCHAR\n"
                "ENDFONT\n");
    std::string error;
    auto face = FontFace::open(path.toStdString(), error);
    ASSERT_TRUE(face) << error;
    // A bitmap face has exactly the one pixel size its SIZE line gives, and its codes are the
    // three ENCODING values in ascending order.
    EXPECT_FALSE(face->scalable());
    EXPECT_EQ(face->fixedPixelSizes(), std::vector<int>{6});
    EXPECT_EQ(face->codes(), (std::vector<char32_t>{32, 65, 103}));

    FontRenderOptions options;
    options.size = {6, false};
    // 'x' has no character in the font, so it is the only code expected to be missing.
    auto rendering = face->render({U' ', U'A', U'g', U'x'}, options, error);
    ASSERT_TRUE(rendering) << error;
    const Font &font = rendering->font;
    EXPECT_EQ(font.ascent, 5);
    EXPECT_EQ(font.descent, 2);
    // 5 ascent plus 2 descent, from the font's FONT_ASCENT and FONT_DESCENT properties.
    EXPECT_EQ(font.lineHeight, 7);
    EXPECT_EQ(rendering->missing, std::vector<char32_t>{U'x'});
    ASSERT_EQ(font.glyphs.size(), 3u);
    const FontGlyph &space = *font.find(U' '), &a = *font.find(U'A'), &g = *font.find(U'g');
    // The space's one-pixel box holds no ink, so its bitmap is null and only its DWIDTH of 3
    // remains.
    EXPECT_TRUE(space.bitmap.isNull());
    EXPECT_EQ(space.advance, 3);
    EXPECT_EQ(art(a.bitmap), ".##.\n#..#\n####\n#..#\n#..#\n");
    // A's BBX has height 5 and y offset 0, so its bottom row sits on the baseline and its top is 5
    // rows above: -5.
    EXPECT_EQ((std::vector<int>{a.left, a.top, a.advance}), (std::vector<int>{0, -5, 5}));
    EXPECT_EQ(art(g.bitmap), "###\n#.#\n###\n..#\n##.\n");
    // g's BBX starts 2 rows below the baseline and is 5 tall, so its top row is 3 above (top -3);
    // left is its x offset of 1 and advance its DWIDTH of 4.
    EXPECT_EQ((std::vector<int>{g.left, g.top, g.advance}), (std::vector<int>{1, -3, 4}));

    // A size the bitmap face does not have is refused, and the error names the file and the sizes
    // it has.
    options.size = {8, false};
    EXPECT_FALSE(face->render({U'A'}, options, error));
    EXPECT_NE(error.find("tiny.bdf"), std::string::npos) << error;
    EXPECT_NE(error.find("sizes: 6 pixels"), std::string::npos) << error;
}

// The misc-fixed PCF fonts X installs, gzip-compressed: FreeType's own
// rendering, one cell each, their ascent and descent.
TEST(FontRender, CompressedPcfFontsAreFreeTypesOwn)
{
    // path binds to one of the global strings, which outlive the loop.
    struct Case {
        const std::string &path;
        int pixels, width, ascent, descent;
    };
    // Each font is rendered at its cell height; width, ascent and descent are the expected cell
    // metrics.
    for (const Case c : {Case{Fixed5x7, 7, 5, 6, 1}, Case{Fixed6x10, 10, 6, 8, 2}}) {
        // Skipping ends the whole test, so a missing 5x7 font also skips the 6x10 case.
        if (!QFile::exists(QString::fromStdString(c.path)))
            GTEST_SKIP() << c.path << " missing: scripts/setup.sh installs xfonts-base";
        Reference reference(c.path);
        ASSERT_EQ(FT_Set_Pixel_Sizes(reference.face(), 0, FT_UInt(c.pixels)), 0);
        for (const NamedRange &range : Ranges) {
            const auto codes = codesFrom(range.first, range.last);
            FontRenderOptions options;
            options.size = {double(c.pixels), false};
            const FontRendering rendering = rendered(c.path, codes, options);
            expectSameAsFreeType(reference, FontHinting::Font, 0, codes, rendering, c.path + " " + range.name);
            EXPECT_EQ(rendering.font.ascent, c.ascent);
            EXPECT_EQ(rendering.font.descent, c.descent);
            // Every glyph of a character-cell font advances by the same cell width.
            for (const FontGlyph &glyph : rendering.font.glyphs)
                EXPECT_EQ(glyph.advance, c.width);
            // More than 60 glyphs per range, so an empty rendering cannot pass the comparison.
            EXPECT_GT(rendering.font.glyphs.size(), 60u) << range.name;
        }
    }
}

// Characters the font lacks are skipped and named together; the rest come.
TEST(FontRender, MissingCharactersAreListedInOneMessage)
{
    // Mixed present and absent codes, with the absent ones expected to be dropped while the
    // present ones keep coming.
    std::vector<char32_t> codes = {U'A', 0x4E00, 0x4E01, 0x4E02, U'B', 0xE000};
    FontRenderOptions options;
    const FontRendering rendering = rendered(DejaVuSans, codes, options);
    EXPECT_EQ(rendering.missing, (std::vector<char32_t>{0x4E00, 0x4E01, 0x4E02, 0xE000}));
    EXPECT_EQ(rendering.font.glyphs.size(), 2u);
    // Consecutive missing codes collapse into one range and separate ones are joined with commas;
    // the count covers every code, not every range.
    EXPECT_EQ(MissingCharactersMessage("DejaVuSans.ttf", rendering.missing),
              "DejaVuSans.ttf has no glyph for 4 of the characters asked for, skipped: U+4E00-U+4E02, U+E000");
    // Nothing missing gives an empty message.
    EXPECT_EQ(MissingCharactersMessage("DejaVuSans.ttf", {}), "");
}

// What is not a font is refused with its name and the reason.
TEST(FontRender, WhatIsNotAFontIsRefusedWithNameAndReason)
{
    QTemporaryDir dir;
    store(dir.filePath("notes.ttf"), "These are notes, not a font.\n");
    QFile original(QString::fromStdString(DejaVuSans));
    ASSERT_TRUE(original.open(QIODevice::ReadOnly));
    // The first 300000 bytes of DejaVu Sans, expected to be read as a broken font rather than as
    // not a font.
    store(dir.filePath("cut.ttf"), original.read(300000));
    // A folder named like a font file, to be refused as a folder.
    QDir(dir.path()).mkdir("folder.ttf");
    struct Case {
        const char *name;
        std::string reason;
    };
    for (const Case &c : {Case{"notes.ttf", "not a font file"}, Case{"cut.ttf", "broken"},
                          Case{"folder.ttf", "is a folder"},
                          Case{"absent.ttf", systemText(ENOENT).toStdString()}}) {
        std::string error;
        EXPECT_FALSE(FontFace::open(dir.filePath(c.name).toStdString(), error)) << c.name;
        // rfind at position 0 equal to 0 means the error begins with the name and a colon.
        EXPECT_EQ(error.rfind(std::string(c.name) + ": ", 0), 0u) << error;
        EXPECT_NE(error.find(c.reason), std::string::npos) << error;
    }
}

TEST(FontRender, SizesOutsideTheRangeAreRefused)
{
    std::string error;
    auto face = FontFace::open(DejaVuSans, error);
    ASSERT_TRUE(face) << error;
    struct Case {
        FontSize size;
        double dpi;
        int threshold;
    };
    // Too many pixels, too few points, 300 pt at 300 dpi (1250 px), a zero resolution, and
    // thresholds just above 100 and just below 0.
    for (const Case &c : {Case{{600, false}, 72, 0}, Case{{0.5, true}, 72, 0}, Case{{300, true}, 300, 0},
                          Case{{12, true}, 0, 0}, Case{{12, false}, 72, 101}, Case{{12, false}, 72, -1}}) {
        FontRenderOptions options;
        options.size = c.size;
        options.dpi = c.dpi;
        options.threshold = c.threshold;
        // Cleared so that a non-empty error must come from this call.
        error.clear();
        EXPECT_FALSE(face->render({U'A'}, options, error)) << FontSizeText(c.size);
        EXPECT_FALSE(error.empty());
    }
}

TEST(FontRender, SizesHintingsAndCodesAsTyped)
{
    std::string error;
    struct SizeCase {
        const char *text;
        std::optional<FontSize> size;
    };
    // A bare number or px means pixels and pt means points. Fractions are accepted only with pt,
    // and zero, negatives, a unit alone, a space before the unit and empty text are refused.
    for (const SizeCase &c : {SizeCase{"16", FontSize{16, false}}, SizeCase{"16px", FontSize{16, false}},
                              SizeCase{"9pt", FontSize{9, true}}, SizeCase{"10.5pt", FontSize{10.5, true}},
                              SizeCase{"10.5", std::nullopt}, SizeCase{"0", std::nullopt}, SizeCase{"-3", std::nullopt},
                              SizeCase{"pt", std::nullopt}, SizeCase{"12 pt", std::nullopt}, SizeCase{"", std::nullopt}})
        EXPECT_EQ(ParseFontSize(c.text, error), c.size) << c.text;
    EXPECT_EQ(ParseFontHinting("light"), FontHinting::Light);
    EXPECT_EQ(ParseFontHinting("none"), FontHinting::None);
    EXPECT_EQ(ParseFontHinting("full"), FontHinting::Full);
    EXPECT_EQ(ParseFontHinting("font"), FontHinting::Font);
    // Hinting names are matched case-sensitively.
    EXPECT_EQ(ParseFontHinting("Full"), std::nullopt);

    struct ListCase {
        const char *text;
        std::optional<std::vector<char32_t>> codes;
    };
    using V = std::vector<char32_t>;
    // Decimal, 0x and U+ or u+ numbers, inclusive ranges and spaces around items are accepted; the
    // second case shows a repeat being dropped. Reversed ranges, codes past 0x10FFFF, empty items,
    // letters, empty text and a bare 0x are refused.
    for (const ListCase &c : {ListCase{"65-67,0xB0", V{65, 66, 67, 0xB0}}, ListCase{" 0x41 - 0x42 , U+41", V{65, 66}},
                              ListCase{"u+10FFFF", V{0x10FFFF}}, ListCase{"67-65", std::nullopt},
                              ListCase{"0x110000", std::nullopt}, ListCase{"65,,66", std::nullopt},
                              ListCase{"A-Z", std::nullopt}, ListCase{"", std::nullopt}, ListCase{"0x", std::nullopt}}) {
        error.clear();
        EXPECT_EQ(ParseCodeList(c.text, error), c.codes) << c.text;
        // An error is set exactly when the list is refused.
        EXPECT_EQ(error.empty(), c.codes.has_value()) << c.text;
    }
    // Both ends included: 126 - 32 + 1 = 95.
    EXPECT_EQ(ParseCodeList("32-126", error)->size(), 95u);

    // The text's codes come back sorted and without repeats, as ß (0xDF) before ä (0xE4) and
    // "baba" as a, b show; truncated, overlong and surrogate-encoding UTF-8 is refused.
    for (const ListCase &c : {ListCase{"ÄÖÜäöüß€", V{0xC4, 0xD6, 0xDC, 0xDF, 0xE4, 0xF6, 0xFC, 0x20AC}},
                              ListCase{"baba\xF0\x9F\x98\x80", V{U'a', U'b', 0x1F600}}, ListCase{"", std::nullopt},
                              ListCase{"a\xC3", std::nullopt}, ListCase{"\xC0\x80", std::nullopt},
                              ListCase{"\xED\xA0\x80", std::nullopt}}) {
        error.clear();
        EXPECT_EQ(CodesOfText(c.text, error), c.codes) << c.text;
        EXPECT_EQ(error.empty(), c.codes.has_value()) << c.text;
    }
    // A round trip through Utf8Of for codes taking one, two, three and four bytes.
    for (char32_t code : {char32_t(0x41), char32_t(0xE9), char32_t(0x20AC), char32_t(0x1F600)}) {
        const std::string utf8 = Utf8Of(code);
        EXPECT_EQ(CodesOfText(utf8, error), V{code});
    }
}

// fontconfig lists the DejaVu faces setup.sh installs, with their files.
TEST(FontRender, InstalledFontsListedThroughFontconfig)
{
    const auto fonts = ListInstalledFonts();
    // The regular face of DejaVu Sans, which fontconfig styles Book.
    const auto sans = std::find_if(fonts.begin(), fonts.end(), [](const InstalledFont &f) {
        return f.family == "DejaVu Sans" && f.style == "Book";
    });
    ASSERT_NE(sans, fonts.end());
    // Both paths are made canonical so that symlinks between the font directories do not matter.
    EXPECT_EQ(std::filesystem::canonical(sans->file), std::filesystem::canonical(DejaVuSans));
    EXPECT_TRUE(sans->scalable);
    // The list must come ordered by family name.
    EXPECT_TRUE(std::is_sorted(fonts.begin(), fonts.end(), [](const InstalledFont &a, const InstalledFont &b) {
        return a.family < b.family;
    }));
}

// The preview's pictures: a line set glyph by glyph at the advances, on one
// baseline, and the glyph grid's cells sharing one.
TEST(FontPreview, TextLineAndGlyphGrid)
{
    Font font;
    font.ascent = 3;
    font.descent = 1;
    // A stroke 4 rows tall from 3 above the baseline, starting at the pen, advancing 2.
    FontGlyph bar{U'|', BitPicture(1, 4), 0, -3, 2, {}};
    for (int y = 0; y < 4; ++y)
        bar.bitmap.set(0, y, true);
    // One pixel one row above the baseline, one column right of the pen, advancing 3.
    FontGlyph dot{U'.', BitPicture(1, 1), 1, -1, 3, {}};
    dot.bitmap.set(0, 0, true);
    font.insert(bar);
    font.insert(dot);
    // A space with no ink and an advance of 1.
    font.insert(FontGlyph{U' ', BitPicture(), 0, 0, 1, {}});

    // "x" is not in the font and is left out; the space only moves the cursor.
    EXPECT_EQ(art(FontTextLine(font, U"|.x |")), "#.....#.\n"
                                                  "#.....#.\n"
                                                  "#..#..#.\n"
                                                  "#.....#.\n");
    // When no character of the text is in the font, the line is a null picture.
    EXPECT_TRUE(FontTextLine(font, U"xyz").isNull());
    // Ink left of the cursor and above the ascent widens the line.
    font.find(U'.')->left = -1;
    font.find(U'.')->top = -5;
    EXPECT_EQ(art(FontTextLine(font, U".")), "#...\n....\n....\n....\n....\n....\n");

    // Cells from the highest top (-5) to the descent (1), from the leftmost
    // ink (-1) to the widest advance (3): 4 x 6 each, a line of paper
    // between; the space's cell first, empty.
    std::string grid = ".....#...\n";
    for (int row = 1; row <= 8; ++row)
        grid += ".........\n";
    // The bar sits in the second row of cells, which starts at row 7: its top of -3 against the
    // cell top of -5 puts it at rows 9 to 12. Its left of 0 against the cell's left of -1 puts it
    // in column 1.
    for (int row = 9; row <= 12; ++row)
        grid += ".#.......\n";
    EXPECT_EQ(art(FontGlyphGrid(font, 2)), grid);
}
