// Any file through the PSF reader (gzip too): a refusal or a sound font; a
// font read is written in its version and read again to the same font.
#include "font/psf.h"
#include "fontcheck.h"

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t *data, std::size_t size)
{
    const FontRead read = ReadPsf(std::string_view(reinterpret_cast<const char *>(data), size));
    checkFontRead(read);
    if (!read.ok())
        return 0;
    FUZZ_CHECK(read.font.console.has_value());
    const FontBytes written = WritePsf(read.font, read.font.console->version);
    FUZZ_CHECK(written.ok());
    const FontRead again = ReadPsf(written.bytes);
    FUZZ_CHECK(again.ok());
    FUZZ_CHECK(again.font == read.font);
    return 0;
}
