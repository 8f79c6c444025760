// Any bytes through the u8x8 reader and, by byte 0's bits, the glyph-table
// reader (glyph sides and layout from bytes 1 and 2); a u8x8 font read is
// written and read again to the same glyphs.
#include "font/fonttable.h"
#include "font/u8x8.h"
#include "fontcheck.h"

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t *data, std::size_t size)
{
    if (size < 3)
        return 0;
    const std::string_view rest(reinterpret_cast<const char *>(data) + 3, size - 3);
    if (data[0] & 1) {
        GlyphTable table;
        table.width = 1 + (data[1] & 15);
        table.height = 1 + (data[1] >> 4);
        table.count = 1 + (data[2] & 63);
        table.firstChar = data[2] & 64 ? std::optional<int>(0x20) : std::nullopt;
        const LayoutChoice choice{Layout(data[0] >> 1 & 3), (data[0] & 8) != 0};
        const FontRead read = ReadFontTable(rest, table, choice);
        checkFontRead(read);
        if (read.ok()) {
            const FontBytes written = WriteFontTable(rest, table, choice, read.font);
            FUZZ_CHECK(written.ok());
            FUZZ_CHECK(sameGlyphs(ReadFontTable(written.bytes, table, choice).font, read.font));
        }
        return 0;
    }
    const FontRead read = ReadU8x8(rest);
    checkFontRead(read);
    if (!read.ok())
        return 0;
    const FontBytes written = WriteU8x8(read.font);
    FUZZ_CHECK(written.ok());
    const FontRead again = ReadU8x8(written.bytes);
    FUZZ_CHECK(again.ok());
    FUZZ_CHECK(sameGlyphs(again.font, read.font));
    return 0;
}
