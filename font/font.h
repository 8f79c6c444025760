#pragma once
// A font as the display libraries and the desktop formats hold it: glyphs
// with sparse codes (beyond 255 too), each a picture cropped to its box,
// placed against a cursor that sits on the baseline.
//
// Coordinates: x to the right, y down, from the cursor's point on the
// baseline. A glyph's box has its top left pixel at (left, top): a glyph
// whose ink rises 7 pixels above the baseline has top = -7. This is the
// convention of the libraries' glyph records; BDF's box offset counts the
// bottom edge upwards and is turned at the file's edge.

#include "graph/bitpicture.h"

#include <cstdint>
#include <optional>
#include <string>
#include <utility>
#include <vector>

struct FontGlyph {
    char32_t code = 0;
    BitPicture bitmap; // the box; a set bit is ink. May be empty (a space).
    int left = 0;      // the box's left edge from the cursor
    int top = 0;       // the box's top edge from the baseline, down positive
    int advance = 0;   // how far the cursor moves after the glyph
    std::string name;  // a name the source gave it (BDF STARTCHAR), or empty
    bool operator==(const FontGlyph &) const = default;
};

// A console font's slot (PSF): one glyph place of the file, with the codes
// and code sequences its Unicode table lists for it.
struct FontSlot {
    std::optional<char32_t> glyph;      // the code of the font's glyph here; none: a blank slot nothing names
    std::vector<char32_t> codes;        // single codes the table gives the slot
    std::vector<std::u32string> sequences; // sequences of codes (a letter and its accents)
    bool operator==(const FontSlot &) const = default;
};

// What a console font file holds beyond its glyphs, kept so that a file read
// and written unchanged stays the same byte for byte.
struct ConsoleLayout {
    int version = 2;           // PSF1 or PSF2
    std::uint32_t flags = 0;   // PSF1's mode byte or PSF2's flags, as read
    int width = 8;             // the cell every glyph fills
    int height = 16;
    bool table = false;        // the file has a Unicode table
    std::vector<FontSlot> entries; // in the file's order
    std::string headerExtra;   // PSF2 header bytes past the 32 it defines
    std::string trailer;       // bytes after the glyphs and the table
    bool operator==(const ConsoleLayout &) const = default;
};

struct Font {
    std::string name;
    int ascent = 0;     // pixels above the baseline a line needs
    int descent = 0;    // pixels below it, positive
    int lineHeight = 0; // baseline to baseline
    // What a format holds beyond the glyphs and keeps on a round trip
    // (BDF properties, in order): key, value as written.
    std::vector<std::pair<std::string, std::string>> properties;
    // Sorted by code, each code once: use insert() and find().
    std::vector<FontGlyph> glyphs;
    // Set by the console font reader: the file's own order and Unicode table.
    std::optional<ConsoleLayout> console;

    // The glyph of `code`, or none.
    const FontGlyph *find(char32_t code) const;
    FontGlyph *find(char32_t code);
    // Adds the glyph, replacing one of the same code; keeps the order.
    void insert(FontGlyph glyph);
    // Removes the glyph of `code`; false when there is none.
    bool remove(char32_t code);
    bool operator==(const Font &) const = default;
};

// The smallest box (left, top, width, height) that holds every glyph's box;
// all zero for a font without glyphs or with only empty ones.
struct FontBox {
    int left = 0;
    int top = 0;
    int width = 0;
    int height = 0;
    bool operator==(const FontBox &) const = default;
};
FontBox FontBoundingBox(const Font &font);

// The glyph cropped to its ink: the box shrinks to the rows and columns that
// hold a set pixel, left and top move with it; a glyph without ink gets an
// empty bitmap at (0, 0). The advance stays.
FontGlyph CropToInk(FontGlyph glyph);
