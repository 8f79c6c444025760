// Any input through the GFX readers. Byte 0 picks: even, the rest is C
// source; odd, the rest is a dump with the structure at offset 0 (pointer
// size by bit 1, base 0) or, by bit 2, records at 0 and bits at byte 1's
// offset for codes 0x20 up to 0x20 + byte 2. A font read is written as
// source and read again to the same glyphs.
#include "font/gfx.h"
#include "fontcheck.h"

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t *data, std::size_t size)
{
    if (size < 3)
        return 0;
    const std::string_view rest(reinterpret_cast<const char *>(data) + 3, size - 3);
    FontRead read;
    if ((data[0] & 1) == 0) {
        read = ReadGfxSource(std::string_view(reinterpret_cast<const char *>(data) + 1, size - 1), "");
    } else {
        GfxPlace place;
        place.structure = (data[0] & 4) == 0;
        place.pointer = (data[0] & 2) ? 4 : 2;
        place.bitmaps = data[1];
        place.first = 0x20;
        place.last = 0x20 + data[2];
        read = ReadGfxDump(rest, place);
    }
    checkFontRead(read);
    if (!read.ok() || read.font.glyphs.empty())
        return 0;
    const FontBytes source = WriteGfxSource(read.font, "fuzzed", FontCStyle::Plain);
    FUZZ_CHECK(source.ok());
    const FontRead again = ReadGfxSource(source.bytes, "");
    FUZZ_CHECK(again.ok());
    FUZZ_CHECK(sameGlyphs(again.font, read.font));
    return 0;
}
