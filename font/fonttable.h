#pragma once
// Glyph tables as fonts: glyph i of a table is the code first character + i,
// each glyph its whole cell, with the baseline an eighth of the cell above
// its bottom (a table has none of its own).

#include "font/fontio.h"
#include "graph/glyphtable.h"

// The table's glyphs from `bytes`, which start at glyph 0 and hold at least
// the table's span. A table without a first character starts at code 0.
FontRead ReadFontTable(std::string_view bytes, const GlyphTable &table, const LayoutChoice &choice);

// The table's bytes (as many as `oldBytes`, which start at glyph 0) with each
// glyph's cell drawn from the font: the glyph of code first character + i
// placed against the baseline, blank where the font has none; bits of no
// pixel and bytes between glyphs keep their values. Refused when a glyph does
// not fit its cell or a code of the font has no glyph of the table.
FontBytes WriteFontTable(std::string_view oldBytes, const GlyphTable &table, const LayoutChoice &choice,
                         const Font &font);
