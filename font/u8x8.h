#pragma once
// u8x8 fonts: a 4-byte header (first code, last code, tiles across, tiles
// down), then each glyph's tiles of 8 x 8 pixels, row of tiles after row,
// each tile 8 bytes in the page layout (a byte a column, bit 0 on top).

#include "font/fontio.h"

// Every code first..last, each glyph the whole cell (left 0); the baseline
// an eighth of the cell above its bottom, since the format has none.
FontRead ReadU8x8(std::string_view bytes);
// The font in cells that hold every glyph at its place (the baseline where
// the reader puts it); codes first..last, missing ones blank. Refused for
// codes beyond 255 or cells beyond 255 tiles a side.
FontBytes WriteU8x8(const Font &font);
// In place of the u8x8 font at `offset`: refused when the new one needs more
// bytes, naming both sizes.
FontPatches WriteU8x8Dump(std::string_view dump, std::int64_t offset, const Font &font);

// The cell of a fixed-size format that holds every glyph of `font` with the
// baseline `height / divisor` above the cell's bottom: its sides (multiples
// of `step`), the baseline's row from the top and the cursor's column.
struct FontCell {
    int width = 0;
    int height = 0;
    int ascent = 0;
    int left = 0; // the cursor's column in the cell: glyphs reaching left of it move the whole font right
};
FontCell CellFor(const Font &font, int divisor, int step, int minWidth);
