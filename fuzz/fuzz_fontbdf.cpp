// Any text through the BDF reader: a refusal or a sound font (fontcheck.h);
// a font read is written and read again to the same glyphs and properties.
#include "font/bdf.h"
#include "fontcheck.h"

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t *data, std::size_t size)
{
    const BdfRead read = ReadBdf(std::string_view(reinterpret_cast<const char *>(data), size));
    checkFontRead(read);
    if (!read.ok())
        return 0;
    const BdfRead again = ReadBdf(WriteBdf(read.font));
    FUZZ_CHECK(again.ok());
    FUZZ_CHECK(sameGlyphs(again.font, read.font));
    return 0;
}
