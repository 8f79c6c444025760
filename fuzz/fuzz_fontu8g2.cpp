// Any bytes through the u8g2 reader (byte 0 odd: as C source); a font read
// is encoded again, when its glyphs fit the format's records, and decodes to
// the same glyphs in the size the encoder reports.
#include "font/u8g2.h"
#include "fontcheck.h"

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t *data, std::size_t size)
{
    if (size < 1)
        return 0;
    const std::string_view rest(reinterpret_cast<const char *>(data) + 1, size - 1);
    const FontRead read = (data[0] & 1) ? ReadU8g2Source(rest, "") : ReadU8g2(rest);
    checkFontRead(read);
    if (!read.ok())
        return 0;
    FUZZ_CHECK(read.size <= std::int64_t(rest.size()));
    const U8g2Bytes written = WriteU8g2(read.font);
    if (!written.ok())
        return 0;
    const FontRead again = ReadU8g2(written.bytes);
    FUZZ_CHECK(again.ok());
    FUZZ_CHECK(again.size == std::int64_t(written.bytes.size()));
    FUZZ_CHECK(sameGlyphs(again.font, read.font));
    return 0;
}
