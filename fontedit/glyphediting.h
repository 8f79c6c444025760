#pragma once
// How a glyph of a font is shown and edited: its name in the glyph grid, the
// box it takes in the graph, the graph's cells back into the glyph, and the
// pictures of the grid's cells.

#include "font/font.h"
#include "font/u8x8.h"
#include "graph/cellgrid.h"

#include <QImage>
#include <QString>
#include <optional>

// What a person hears for a glyph: its code in hexadecimal and its character,
// "0x41 A"; a blank or a control character is named in words or left out
// ("0x20 space", "0x0A").
QString GlyphCellName(char32_t code);

// The box a glyph is edited in, from the cursor on the baseline (x right, y
// down): its own box, or for a glyph without pixels (a space) as wide as its
// advance and as high as the line, standing on the baseline, so that there is
// something to draw into.
struct GlyphBox {
    int left = 0;
    int top = 0;
    int width = 0;
    int height = 0;
    bool operator==(const GlyphBox &) const = default;
};
GlyphBox GlyphEditBox(const Font &font, const FontGlyph &glyph);

// Why the graph cannot show a box (larger than its limits); none when it can.
std::optional<QString> GlyphBoxProblem(const GlyphBox &box, int widthLimit, int heightLimit);

// The glyph drawn into the grid at the box's place: every other cell cleared,
// so that a larger box later shows paper.
void GlyphIntoGrid(const FontGlyph &glyph, const GlyphBox &box, CellGrid &grid);
// The glyph as the grid's first width x height cells give it, placed at the
// box's left and top (a box grown or shrunk keeps its top left). A glyph that
// had no pixels and is given no ink stays without pixels.
FontGlyph GlyphFromGrid(const FontGlyph &glyph, const GlyphBox &box, const CellGrid &grid);

// The row of the box whose top edge is the baseline (height: below the last
// row); none when the baseline lies outside the box.
std::optional<int> BaselineRow(const GlyphBox &box);

// A code typed by a person: one character stands for itself ("A"); otherwise
// a number, decimal, hexadecimal after 0x, or U+XXXX. None, with the problem.
struct TypedCode {
    std::optional<char32_t> code;
    QString problem;
};
TypedCode ParseGlyphCode(const QString &text);

// A new glyph for a code: no pixels, the advance of the font's widest glyph
// (1 for a font without glyphs).
FontGlyph NewGlyph(const Font &font, char32_t code);

// The cell every glyph of the grid is drawn in (the common baseline), and a
// glyph in it.
FontCell GlyphGridCell(const Font &font);
BitPicture GlyphInCell(const FontGlyph &glyph, const FontCell &cell);

// A one-bit picture as an image, each pixel `scale` x `scale`; ink black,
// paper white.
QImage BitPictureImage(const BitPicture &picture, int scale);
