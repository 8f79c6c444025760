/*
 * Renders the glyphs of a font file through FreeType into the program's Font. FontFace opens a
 * file or bytes and holds the FreeType library and face in Handles. render then sets the size,
 * either by scaling outlines or by selecting a bitmap strike, loads and renders each code, and
 * turns each slot's bitmap into a one-bit picture by threshold. The parse and name helpers for
 * hinting and size produce the options. RenderFontFile joins these steps, picking a bitmap font's
 * only strike when no size is given, and IsRenderedFontFile chooses this path by extension or by
 * magic bytes.
 */
#include "fontrender/fontrender.h"

#include "fontrender/codelist.h"

#include <ft2build.h>
#include FT_FREETYPE_H
#include FT_BITMAP_H
#include FT_FONT_FORMATS_H

#include <algorithm>
#include <cctype>
#include <cerrno>
#include <charconv>
#include <cmath>
#include <cstdio>
#include <cstring>
#include <filesystem>
#include <fstream>

namespace {

// FreeType's own words for its errors, as its error header offers them.
const char *freeTypeErrorText(FT_Error error)
{
#undef FTERRORS_H_
// Each FT_ERRORDEF in FreeType's error header becomes one {code, text} entry. Undefining the
// header's guard above lets it expand again here, and FT_ERROR_END_LIST closes the array with a
// null text that ends the search.
#define FT_ERRORDEF(e, v, s) {e, s},
#define FT_ERROR_START_LIST {
#define FT_ERROR_END_LIST {0, nullptr}};
    static const struct {
        int code;
        const char *text;
    } texts[] =
#include FT_ERRORS_H
    for (const auto &entry : texts)
        if (entry.text && entry.code == error)
            return entry.text;
    return "unknown error";
}

std::string fileNameOf(const std::string &path)
{
    return std::filesystem::path(path).filename().string();
}

int roundedPixels(FT_Pos value26_6)
{
    // This converts 26.6 fixed point to the nearest pixel: 672 (10.5 pixels) gives (672 + 32) >> 6
    // = 11, and 640 gives 10.
    return int((value26_6 + 32) >> 6);
}

// The load flags of a hinting, for the rendering mode the glyphs go through.
FT_Int32 loadFlags(FontHinting hinting, bool antiAliased)
{
    // The load target matches the render mode chosen in render, so outlines are hinted for grey or
    // for one-bit output.
    const FT_Int32 target = antiAliased ? FT_LOAD_TARGET_NORMAL : FT_LOAD_TARGET_MONO;
    switch (hinting) {
    case FontHinting::Font:
        return target;
    case FontHinting::None:
        return FT_LOAD_NO_HINTING | target;
    case FontHinting::Light:
        return FT_LOAD_TARGET_LIGHT;
    case FontHinting::Full:
        return FT_LOAD_FORCE_AUTOHINT | target;
    }
    return target;
}

// The slot's bitmap as a picture: one-bit bitmaps as they are, grey ones
// (and every other depth, converted to grey) inked from the threshold.
BitPicture pictureOf(FT_Library library, const FT_Bitmap &bitmap, int thresholdPercent)
{
    const int width = int(bitmap.width), height = int(bitmap.rows);
    BitPicture picture(width, height);
    // A glyph with an empty bitmap, such as a space, gives a null picture.
    if (picture.isNull())
        return picture;
    const auto rowOf = [](const FT_Bitmap &b, int y) {
        const int pitch = b.pitch;
        // With a negative pitch the rows are stored bottom up, so row y is counted back from the
        // last stored row.
        return b.buffer + (pitch >= 0 ? std::ptrdiff_t(y) * pitch : std::ptrdiff_t(int(b.rows) - 1 - y) * -pitch);
    };
    if (bitmap.pixel_mode == FT_PIXEL_MODE_MONO) {
        const std::size_t bytes = picture.rowBytes();
        for (int y = 0; y < height; ++y) {
            std::memcpy(picture.row(y), rowOf(bitmap, y), bytes);
            // Example: width 10 gives 2 row bytes and the mask 0xC0, which keeps the two top bits
            // of the last byte.
            if (width % 8) // the padding bits stay clear, so pictures compare as bytes
                picture.row(y)[bytes - 1] &= std::uint8_t(0xFF00 >> (width % 8));
        }
        return picture;
    }
    FT_Bitmap grey;
    FT_Bitmap_Init(&grey);
    const FT_Bitmap *source = &bitmap;
    if (bitmap.pixel_mode != FT_PIXEL_MODE_GRAY) {
        // Other depths are converted to 8-bit grey with 1-byte alignment. If the conversion fails,
        // the copy is freed and the glyph gets a null picture.
        if (FT_Bitmap_Convert(library, &bitmap, &grey, 1) != 0) {
            FT_Bitmap_Done(library, &grey);
            return BitPicture();
        }
        source = &grey;
    }
    // levels is the brightest grey. With 256 greys and 50 percent, a pixel is ink when value * 100
    // >= 50 * 255, so from 128 up. A threshold of 0 falls back to 50 here.
    const int levels = std::max(2, int(source->num_grays)) - 1;
    const int percent = thresholdPercent > 0 ? thresholdPercent : 50;
    for (int y = 0; y < height; ++y) {
        const unsigned char *row = rowOf(*source, y);
        for (int x = 0; x < width; ++x)
            if (int(row[x]) * 100 >= percent * levels)
                picture.set(x, y, true);
    }
    // This frees the converted copy; for a source that was already grey, the copy stays empty.
    FT_Bitmap_Done(library, &grey);
    return picture;
}

} // namespace

std::optional<FontHinting> ParseFontHinting(std::string_view name)
{
    // The names come from FontHintingName, so parsing and naming stay paired.
    for (FontHinting h : {FontHinting::Font, FontHinting::None, FontHinting::Light, FontHinting::Full})
        if (name == FontHintingName(h))
            return h;
    return std::nullopt;
}

const char *FontHintingName(FontHinting hinting)
{
    switch (hinting) {
    case FontHinting::Font:
        return "font";
    case FontHinting::None:
        return "none";
    case FontHinting::Light:
        return "light";
    case FontHinting::Full:
        return "full";
    }
    return "font";
}

std::optional<FontSize> ParseFontSize(std::string_view text, std::string &error)
{
    FontSize size;
    std::string_view number = text;
    // The unit is stripped only when a number precedes it, so "pt" alone is refused.
    if (number.size() > 2 && number.substr(number.size() - 2) == "pt") {
        size.points = true;
        number.remove_suffix(2);
    } else if (number.size() > 2 && number.substr(number.size() - 2) == "px") {
        number.remove_suffix(2);
    }
    double value = 0;
    const auto [end, status] = std::from_chars(number.data(), number.data() + number.size(), value);
    const bool whole = std::floor(value) == value;
    // The whole text must be the number, greater than zero (which also rules out NaN), and whole
    // for pixels. "10.5pt" passes; "10.5" and "0" fail.
    if (status != std::errc() || end != number.data() + number.size() || !(value > 0) || (!size.points && !whole)) {
        error = "\"" + std::string(text) + "\" is not a font size: pixels (16) or points (9pt, 10.5pt)";
        return std::nullopt;
    }
    size.value = value;
    return size;
}

std::string FontSizeText(const FontSize &size)
{
    char text[32];
    // %g drops trailing zeros: 10.5 points gives "10.5pt", and 16 pixels gives "16".
    std::snprintf(text, sizeof text, size.points ? "%gpt" : "%g", size.value);
    return text;
}

struct FontFace::Handles {
    FT_Library library = nullptr;
    FT_Face face = nullptr;
    std::string bytes; // a face opened from memory reads them
    // The face is freed before its library. bytes, a member, is destroyed only after this body, so
    // the memory a face reads lives as long as the face.
    ~Handles()
    {
        if (face)
            FT_Done_Face(face);
        if (library)
            FT_Done_FreeType(library);
    }
};

FontFace::FontFace(std::unique_ptr<Handles> handles, std::string path)
    : handles_(std::move(handles)), path_(std::move(path))
{
}

FontFace::~FontFace() = default;

std::unique_ptr<FontFace> FontFace::open(const std::string &path, std::string &error)
{
    const std::string name = fileNameOf(path);
    // FreeType says "cannot open resource" for every failure to read; the
    // system's words say which one.
    std::error_code status;
    // The error_code keeps is_directory from throwing on paths it cannot inspect.
    if (std::filesystem::is_directory(path, status)) {
        error = name + ": is a folder, not a font file";
        return nullptr;
    }
    {
        // The probe closes at the end of this block, before FreeType opens the file itself.
        std::ifstream probe(path, std::ios::binary);
        if (!probe) {
            error = name + ": " + std::strerror(errno);
            return nullptr;
        }
    }
    auto handles = std::make_unique<Handles>();
    if (FT_Error e = FT_Init_FreeType(&handles->library)) {
        error = std::string("FreeType cannot start: ") + freeTypeErrorText(e);
        return nullptr;
    }
    // Face index 0 is the first face of a collection.
    const FT_Error e = FT_New_Face(handles->library, path.c_str(), 0, &handles->face);
    return opened(std::move(handles), e, path, error);
}

std::unique_ptr<FontFace> FontFace::fromBytes(std::string bytes, const std::string &path, std::string &error)
{
    auto handles = std::make_unique<Handles>();
    if (FT_Error e = FT_Init_FreeType(&handles->library)) {
        error = std::string("FreeType cannot start: ") + freeTypeErrorText(e);
        return nullptr;
    }
    // FreeType reads the face from these bytes for as long as it is open.
    handles->bytes = std::move(bytes);
    const FT_Error e =
        FT_New_Memory_Face(handles->library, reinterpret_cast<const FT_Byte *>(handles->bytes.data()),
                           FT_Long(handles->bytes.size()), 0, &handles->face);
    return opened(std::move(handles), e, path, error);
}

std::unique_ptr<FontFace> FontFace::opened(std::unique_ptr<Handles> handles, int status, const std::string &path,
                                           std::string &error)
{
    const std::string name = fileNameOf(path);
    if (status) {
        // The failed face is cleared, so that the Handles destructor does not pass it to
        // FT_Done_Face.
        handles->face = nullptr;
        // FreeType tells a file of no font format it knows from a broken one
        // only by the stage it failed at; both are refused the same way.
        error = name + ": not a font file, or a broken one (" +
                (status == FT_Err_Unknown_File_Format ? std::string("FreeType finds no font format it reads")
                                                      : std::string("FreeType: ") + freeTypeErrorText(status)) +
                ")";
        return nullptr;
    }
    FT_Face face = handles->face;
    // Unicode where the font has it (FreeType chose it already); else the
    // font's own first code map, so that its codes are the codes asked for.
    if (!face->charmap && face->num_charmaps > 0)
        FT_Set_Charmap(face, face->charmaps[0]);
    // A face that is neither scalable nor has strikes has nothing to render at any size.
    if (!FT_IS_SCALABLE(face) && face->num_fixed_sizes == 0) {
        error = name + ": the font has neither outlines nor bitmaps";
        return nullptr;
    }
    return std::unique_ptr<FontFace>(new FontFace(std::move(handles), path));
}

std::string FontFace::familyName() const
{
    // FreeType may leave the name null; it then reads as empty.
    return handles_->face->family_name ? handles_->face->family_name : "";
}

std::string FontFace::styleName() const
{
    return handles_->face->style_name ? handles_->face->style_name : "";
}

bool FontFace::scalable() const
{
    return FT_IS_SCALABLE(handles_->face);
}

std::vector<int> FontFace::fixedPixelSizes() const
{
    std::vector<int> sizes;
    // A scalable font reports no fixed sizes here, even if it also carries strikes.
    if (scalable())
        return sizes;
    const FT_Face face = handles_->face;
    // Strikes are compared by rounded height, so two strikes of the same height appear once.
    for (int i = 0; i < face->num_fixed_sizes; ++i)
        sizes.push_back(roundedPixels(face->available_sizes[i].y_ppem));
    std::sort(sizes.begin(), sizes.end());
    sizes.erase(std::unique(sizes.begin(), sizes.end()), sizes.end());
    return sizes;
}

std::vector<char32_t> FontFace::codes() const
{
    std::vector<char32_t> codes;
    const FT_Face face = handles_->face;
    FT_UInt index = 0;
    // The walk ends when FreeType returns glyph index 0.
    for (FT_ULong code = FT_Get_First_Char(face, &index); index != 0; code = FT_Get_Next_Char(face, code, &index))
        codes.push_back(char32_t(code));
    std::sort(codes.begin(), codes.end());
    return codes;
}

std::optional<FontRendering> FontFace::render(const std::vector<char32_t> &codes, const FontRenderOptions &options,
                                              std::string &error)
{
    const FT_Face face = handles_->face;
    const std::string name = fileNameOf(path_);
    // Points become pixels at the resolution: 9pt at 96 dpi is 9 * 96 / 72 = 12 pixels.
    const double pixels = options.size.points ? options.size.value * options.dpi / 72.0 : options.size.value;
    // The resolution is checked only for point sizes, since pixel sizes do not use it.
    if (options.size.points && !(options.dpi >= 1 && options.dpi <= 10000)) {
        error = "the resolution must lie between 1 and 10000 dots per inch";
        return std::nullopt;
    }
    // Written negated, the test also refuses a NaN size.
    if (!(pixels >= 1 && pixels <= MaxRenderPixels)) {
        const std::string range = "sizes run from 1 to " + std::to_string(MaxRenderPixels) + " pixels";
        char dpi[32];
        std::snprintf(dpi, sizeof dpi, "%g", options.dpi);
        error = options.size.points ? FontSizeText(options.size) + " at " + dpi + " dpi is " +
                                          std::to_string(std::lround(pixels)) + " pixels; " + range
                                    : range + ", not " + FontSizeText(options.size);
        return std::nullopt;
    }
    if (options.threshold < 0 || options.threshold > 100) {
        error = "the threshold is a percentage from 1 to 100";
        return std::nullopt;
    }
    FT_Error e = 0;
    if (FT_IS_SCALABLE(face)) {
        // Point sizes go to FreeType in 26.6 units with the resolution, and pixel sizes go
        // directly.
        e = options.size.points
                ? FT_Set_Char_Size(face, 0, FT_F26Dot6(std::lround(options.size.value * 64)),
                                   FT_UInt(std::lround(options.dpi)), FT_UInt(std::lround(options.dpi)))
                : FT_Set_Pixel_Sizes(face, 0, FT_UInt(pixels));
    } else {
        // A bitmap font has its strikes and no other size: pick the one asked for.
        const int asked = int(std::lround(pixels));
        // The strike whose rounded height equals the asked size is chosen; if several match, the
        // last one wins.
        int strike = -1;
        for (int i = 0; i < face->num_fixed_sizes; ++i)
            if (roundedPixels(face->available_sizes[i].y_ppem) == asked)
                strike = i;
        if (strike < 0) {
            std::string sizes;
            for (int size : fixedPixelSizes())
                sizes += (sizes.empty() ? "" : ", ") + std::to_string(size);
            error = name + ": a bitmap font without a " + std::to_string(asked) + "-pixel size; its sizes: " +
                    sizes + " pixels";
            return std::nullopt;
        }
        e = FT_Select_Size(face, strike);
    }
    if (e) {
        error = name + ": cannot be set to " + FontSizeText(options.size) + " (" + freeTypeErrorText(e) + ")";
        return std::nullopt;
    }

    // A threshold above 0 renders grey and inks by that percentage; 0 renders one-bit directly.
    const bool antiAliased = options.threshold > 0;
    const FT_Int32 flags = loadFlags(options.hinting, antiAliased);
    const FT_Render_Mode mode = antiAliased ? FT_RENDER_MODE_NORMAL : FT_RENDER_MODE_MONO;
    FontRendering result;
    // The format name is lower-cased, so "TrueType" gives "truetype".
    if (const char *format = FT_Get_Font_Format(face))
        for (const char *c = format; *c; ++c)
            result.format += char(std::tolower(static_cast<unsigned char>(*c)));
    Font &font = result.font;
    font.name = familyName() + (styleName().empty() ? "" : " " + styleName());
    const FT_Size_Metrics &metrics = face->size->metrics;
    // Outline fonts' metrics come rounded to whole pixels (ascender up,
    // descender down); bitmap fonts' are whole already.
    font.ascent = int((metrics.ascender + 63) >> 6);
    font.descent = -int(metrics.descender >> 6);
    font.lineHeight = roundedPixels(metrics.height);
    std::vector<char32_t> wanted = codes;
    std::sort(wanted.begin(), wanted.end());
    // Sorting and removing duplicates puts the glyphs in code order with each code once.
    wanted.erase(std::unique(wanted.begin(), wanted.end()), wanted.end());
    font.glyphs.reserve(wanted.size());
    for (char32_t code : wanted) {
        const FT_UInt index = FT_Get_Char_Index(face, code);
        // Glyph index 0 means the font has no glyph for the code; such codes are collected for a
        // message rather than failing the render.
        if (index == 0) {
            result.missing.push_back(code);
            continue;
        }
        // Glyphs of a bitmap strike load as bitmaps already; only outlines are rendered.
        if ((e = FT_Load_Glyph(face, index, flags)) == 0 && face->glyph->format != FT_GLYPH_FORMAT_BITMAP)
            e = FT_Render_Glyph(face->glyph, mode);
        if (e) {
            error = name + ": the glyph of " + CodeListText({code}) + " cannot be rendered (" +
                    freeTypeErrorText(e) + ")";
            return std::nullopt;
        }
        const FT_GlyphSlot slot = face->glyph;
        FontGlyph glyph;
        glyph.code = code;
        glyph.bitmap = pictureOf(handles_->library, slot->bitmap, options.threshold);
        glyph.left = slot->bitmap_left;
        // FreeType counts bitmap_top upward from the baseline, while glyphs here count y downward.
        glyph.top = -slot->bitmap_top;
        glyph.advance = roundedPixels(slot->advance.x);
        font.glyphs.push_back(CropToInk(std::move(glyph)));
    }
    if (options.monospace) {
        int widest = 0;
        for (const FontGlyph &glyph : font.glyphs)
            widest = std::max(widest, glyph.advance);
        for (FontGlyph &glyph : font.glyphs) {
            if (!glyph.bitmap.isNull())
                glyph.left += (widest - glyph.advance) / 2;
            glyph.advance = widest;
        }
    }
    return result;
}

std::string MissingCharactersMessage(const std::string &fontName, const std::vector<char32_t> &missing)
{
    // No missing codes, no message.
    if (missing.empty())
        return {};
    return fontName + " has no glyph for " + std::to_string(missing.size()) + " of the characters asked for, skipped: "
           + CodeListText(missing);
}

std::vector<char32_t> DefaultFontCodes()
{
    std::vector<char32_t> codes;
    // Printable ASCII, 95 codes.
    for (char32_t c = 32; c <= 126; ++c)
        codes.push_back(c);
    return codes;
}

bool IsRenderedFontFile(std::string_view path, std::string_view head)
{
    std::string lower(path);
    // Lower-casing lets extensions match in any case, as in "FONT.TTF".
    for (char &c : lower)
        c = char(std::tolower(static_cast<unsigned char>(c)));
    for (const char *extension : {".ttf", ".otf", ".ttc", ".otc", ".pfb", ".pfa", ".woff", ".pcf", ".pcf.gz"})
        if (lower.size() >= std::strlen(extension) &&
            lower.compare(lower.size() - std::strlen(extension), std::string::npos, extension) == 0)
            return true;
    // TrueType, OpenType with CFF outlines, Apple's TrueType, a collection, PCF.
    for (std::string_view magic : {std::string_view("\x00\x01\x00\x00", 4), std::string_view("OTTO"),
                                   std::string_view("true"), std::string_view("ttcf"), std::string_view("\x01" "fcp")})
        if (head.substr(0, magic.size()) == magic)
            return true;
    return false;
}

std::optional<FontRendering> RenderFontFile(std::string bytes, const std::string &path,
                                            const FontRenderRequest &request, std::string &error)
{
    auto face = FontFace::fromBytes(std::move(bytes), path, error);
    if (!face)
        return std::nullopt;
    FontRenderOptions options = request.options;
    if (request.size) {
        options.size = *request.size;
    } else {
        const std::vector<int> sizes = face->fixedPixelSizes();
        // Without a size, only a font with exactly one strike can be rendered. Scalable fonts list
        // no strikes, so they always need a size here.
        if (sizes.size() != 1) {
            std::string listed;
            for (int size : sizes)
                listed += (listed.empty() ? "" : ", ") + std::to_string(size);
            error = fileNameOf(path) + ": give the size to render at" +
                    (sizes.empty() ? std::string(" (pixels, or points such as 9pt)")
                                   : " (the font has " + listed + " pixels)");
            return std::nullopt;
        }
        options.size = {double(sizes.front()), false};
    }
    // An empty code list renders the default printable ASCII set.
    return face->render(request.codes.empty() ? DefaultFontCodes() : request.codes, options, error);
}
