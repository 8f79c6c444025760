/*
 * Lists every font fontconfig knows as family, style, file and whether it is scalable, then sorts
 * and deduplicates the list. Each fontconfig object is held by a unique_ptr, so it is freed on
 * every return path.
 */
#include "fontrender/installedfonts.h"

#include <fontconfig/fontconfig.h>

#include <algorithm>
#include <memory>
#include <tuple>

std::vector<InstalledFont> ListInstalledFonts()
{
    std::vector<InstalledFont> fonts;
    FcConfig *config = FcInitLoadConfigAndFonts();
    if (!config)
        return fonts;
    const std::unique_ptr<FcConfig, decltype(&FcConfigDestroy)> configOwner(config, FcConfigDestroy);
    // An empty pattern matches every font, so nothing is filtered here.
    const std::unique_ptr<FcPattern, decltype(&FcPatternDestroy)> pattern(FcPatternCreate(), FcPatternDestroy);
    const std::unique_ptr<FcObjectSet, decltype(&FcObjectSetDestroy)> objects(
        FcObjectSetBuild(FC_FAMILY, FC_STYLE, FC_FILE, FC_INDEX, FC_SCALABLE, nullptr), FcObjectSetDestroy);
    const std::unique_ptr<FcFontSet, decltype(&FcFontSetDestroy)> set(
        FcFontList(config, pattern.get(), objects.get()), FcFontSetDestroy);
    if (!set)
        return fonts;
    for (int i = 0; i < set->nfont; ++i) {
        FcPattern *font = set->fonts[i];
        FcChar8 *family = nullptr, *style = nullptr, *file = nullptr;
        int index = 0;
        // This stays true when a font has no scalable property.
        FcBool scalable = FcTrue;
        if (FcPatternGetString(font, FC_FILE, 0, &file) != FcResultMatch ||
            FcPatternGetString(font, FC_FAMILY, 0, &family) != FcResultMatch)
            continue;
        // Later faces of a collection are not opened by file name alone.
        if (FcPatternGetInteger(font, FC_INDEX, 0, &index) == FcResultMatch && index != 0)
            continue;
        // Style is optional: when it is absent, the pointer stays null and the entry gets an empty
        // string.
        FcPatternGetString(font, FC_STYLE, 0, &style);
        FcPatternGetBool(font, FC_SCALABLE, 0, &scalable);
        fonts.push_back({reinterpret_cast<const char *>(family), style ? reinterpret_cast<const char *>(style) : "",
                         reinterpret_cast<const char *>(file), scalable == FcTrue});
    }
    std::sort(fonts.begin(), fonts.end(), [](const InstalledFont &a, const InstalledFont &b) {
        return std::tie(a.family, a.style, a.file) < std::tie(b.family, b.style, b.file);
    });
    // std::unique removes only adjacent duplicates, so it relies on the sort above. It compares
    // all four fields, scalable included.
    fonts.erase(std::unique(fonts.begin(), fonts.end()), fonts.end());
    return fonts;
}
