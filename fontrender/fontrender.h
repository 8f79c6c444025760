#pragma once
// Display fonts drawn from the fonts of a desktop: any font FreeType reads
// (TrueType, OpenType, Type 1, and the bitmap fonts PCF, PCF.gz and BDF)
// rendered at one size into the font model, glyph by glyph, one bit a pixel.
// FreeType is used directly so that the size, the hinting and the rendering
// mode are ours to choose.

#include "font/font.h"

#include <memory>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

// How the outlines are fitted to the pixel grid before they are filled.
enum class FontHinting {
    Font,  // the font's own hinting (its instructions; FreeType's hinter where it has none)
    None,  // the outlines as drawn, only scaled
    Light, // fitted up and down only, shapes kept (FreeType's light hinting)
    Full,  // FreeType's auto-hinter at full strength, whatever the font holds
};
// "font", "none", "light", "full": the names the command line takes.
std::optional<FontHinting> ParseFontHinting(std::string_view name);
const char *FontHintingName(FontHinting hinting);

// A size as typed: pixels ("16", the face's pixel size) or points ("9pt",
// "10.5pt") at the resolution of the options.
struct FontSize {
    double value = 16;
    bool points = false;
    bool operator==(const FontSize &) const = default;
};
std::optional<FontSize> ParseFontSize(std::string_view text, std::string &error);
std::string FontSizeText(const FontSize &size);

struct FontRenderOptions {
    FontSize size;
    double dpi = 72; // for sizes in points: 72 makes a point a pixel
    FontHinting hinting = FontHinting::Font;
    // 0: one-bit rendering. 1..100: anti-aliased rendering, a pixel inked
    // when its coverage reaches this many percent.
    int threshold = 0;
    // Every glyph gets the widest advance, its ink centred in the wider cell.
    bool monospace = false;
};

// Sizes a font can be rendered at: pixels from 1 to this.
constexpr int MaxRenderPixels = 512;

struct FontRendering {
    Font font;
    std::vector<char32_t> missing; // asked for, not in the font: skipped
};

// One font file, open for rendering at any size. Opening reads the file
// once; a size change re-renders from the open face.
class FontFace {
public:
    ~FontFace();
    FontFace(const FontFace &) = delete;
    FontFace &operator=(const FontFace &) = delete;

    // The face, or none with `error` naming the file and the reason.
    static std::unique_ptr<FontFace> open(const std::string &path, std::string &error);

    const std::string &path() const { return path_; }
    std::string familyName() const;
    std::string styleName() const;
    // An outline font renders at any size; a bitmap font only at its own.
    bool scalable() const;
    // The pixel sizes of a bitmap font's strikes (ascending); empty for outlines.
    std::vector<int> fixedPixelSizes() const;
    // Every character code the font maps to a glyph, ascending.
    std::vector<char32_t> codes() const;

    // The glyphs of `codes` the font holds, each cropped to its ink, with the
    // face's ascent, descent and line height at that size. None and `error`
    // set when the size is not one the font has or cannot be rendered.
    std::optional<FontRendering> render(const std::vector<char32_t> &codes, const FontRenderOptions &options,
                                        std::string &error);

private:
    struct Handles;
    explicit FontFace(std::unique_ptr<Handles> handles, std::string path);
    std::unique_ptr<Handles> handles_;
    std::string path_;
};

// "DejaVuSans.ttf has no glyph for 2 of the characters asked for, skipped:
// U+4E00, U+4E01": one message for all of them; empty when none is missing.
std::string MissingCharactersMessage(const std::string &fontName, const std::vector<char32_t> &missing);

// The characters taken when none are named: the printable ASCII, 32 to 126.
std::vector<char32_t> DefaultFontCodes();
