#pragma once
// What the font readers and writers hand back: a font or bytes, or the
// reason they refused. A refusal always says why; readers never hand back a
// half-read font.

#include "font/font.h"

#include <cstdint>
#include <string>
#include <string_view>
#include <vector>

struct FontRead {
    Font font;
    std::string failure; // empty when the font was read
    std::int64_t size = 0; // bytes the font takes where it was read (dumps)
    bool ok() const { return failure.empty(); }
};

struct FontBytes {
    std::string bytes;
    std::string failure; // empty when the bytes were written
    bool ok() const { return failure.empty(); }
};

// Largest side of a glyph any reader accepts: far beyond any display font,
// small enough that a damaged file cannot ask for gigabytes.
constexpr int MaxGlyphSide = 4096;

// The value of a hexadecimal digit, -1 for any other character.
constexpr int HexDigitValue(char c)
{
    if (c >= '0' && c <= '9')
        return c - '0';
    if (c >= 'a' && c <= 'f')
        return c - 'a' + 10;
    if (c >= 'A' && c <= 'F')
        return c - 'A' + 10;
    return -1;
}

// "U+0041" style names for messages.
std::string CodeName(char32_t code);

// A code as UTF-8 (for messages and the Unicode tables).
std::string Utf8(char32_t code);

// Bytes to put into a dump at an offset: what writing a font in place
// changes, nothing else.
struct DumpPatch {
    std::int64_t offset = 0;
    std::string bytes;
};
struct FontPatches {
    std::vector<DumpPatch> patches;
    std::string failure;
    bool ok() const { return failure.empty(); }
};

// How a font's C source is written: the styles of the project's C writer.
enum class FontCStyle {
    Plain,   // const uint8_t arrays, nothing the compiler lacks
    Arduino, // the arrays in program memory (PROGMEM, defined empty where there is none)
};
