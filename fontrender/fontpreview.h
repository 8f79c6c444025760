#pragma once
// A font shown as pictures: its glyphs in a grid, and a line of text set
// with it. Window-free, so that the preview's rules are tested without one.

#include "font/font.h"

#include <string>

// The glyphs in rows of `columns` cells; every cell holds every glyph at its
// place on a common baseline, with a line of paper between cells.
BitPicture FontGlyphGrid(const Font &font, int columns);

// `text` set with the font on one line: each glyph at the cursor, the cursor
// moved by its advance; characters the font lacks are left out. The picture
// runs from the highest ink (or the ascent) to the lowest (or the descent).
BitPicture FontTextLine(const Font &font, const std::u32string &text);
