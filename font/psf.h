#pragma once
// PSF1 and PSF2, the Linux console's font files: glyphs of one cell size in
// slots, and a Unicode table that names each slot's codes. Gzip-compressed
// files (.psf.gz) are read and written too.

#include "font/fontio.h"

// The font of a PSF1 or PSF2 file, compressed or not. Every glyph fills the
// cell (left 0, top at minus the ascent); the baseline is put a quarter of
// the cell above its bottom, since the format has none. A slot the table
// names gets its first code not taken by an earlier slot; a slot it names
// with no code gets a private-use code (U+F0000 + slot); in a file without a
// table the slot's number is its code. The file's order, table and header
// are kept in font.console.
FontRead ReadPsf(std::string_view bytes);

// The font as PSF (1 or 2). A font read from PSF keeps its slots, table and
// header, so that a file read and written unchanged is the same byte for
// byte; glyphs added since get slots after the last one, removed ones lose
// theirs. Any other font gets a cell that holds every glyph at its place
// against the baseline and a table naming each glyph's code. Refused when a
// glyph does not fit the cell, or PSF1 is asked for more than 512 glyphs or
// codes beyond U+FFFF.
FontBytes WritePsf(const Font &font, int version);

// Gzip: the whole of a .gz file inflated (refused past 64 MiB), and bytes
// deflated into one.
FontBytes Gunzip(std::string_view bytes);
std::string Gzip(std::string_view bytes);
bool IsGzip(std::string_view bytes);
