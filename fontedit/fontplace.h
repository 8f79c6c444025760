#pragma once
// Where the font window opens a font and where it writes it: the "Open"
// fields read into the command line's source options (the same place rules
// as `quillbit font info`), the types "Save as..." offers, and the one range
// a write in place puts into the dump.

#include "commands/fontcommands.h"

#include <QByteArray>
#include <QString>
#include <optional>
#include <vector>

// The "Open" fields as typed. Numbers are decimal or hexadecimal after 0x.
struct FontPlaceFields {
    QString path;   // the dump, or a font file
    QString format; // "gfx", "u8g2", "u8x8", "table" in a dump; empty: a font file by its extension
    QString offset; // the font's offset in the dump (GFX: its GFXfont structure's)
    // GFX: the structure (base address, pointer size) or the records.
    bool gfxRecords = false;
    QString base, pointer = QStringLiteral("4");
    QString glyphs, bitmaps, first, last, yAdvance;
    // A glyph table, in the layout of the main window: one of the five, since
    // fonts read tables only in those.
    QString glyphWidth, glyphHeight, count, stride, firstChar;
    std::optional<LayoutChoice> choice = LayoutChoice{};
};

struct FontPlaceRead {
    FontSourceOptions options;
    QString problem; // empty when the fields were read
};
FontPlaceRead ReadFontPlace(const FontPlaceFields &fields);

// Where a font came from, in words: "u8g2 at 0x400 in fw.bin", "6x10.bdf".
QString FontPlaceText(const FontSourceOptions &options, const QString &format);

// The types of "Save as...", in the order of the dialog's filter: the name,
// the extension, and the C format for C source.
struct FontSaveType {
    QString name;
    QString extension;
    QString format;
};
const std::vector<FontSaveType> &FontSaveTypes();
// "BDF font|*.bdf|..." for the dialog seam.
QString FontSaveFilter();

// The patches as one range from the first change to the last, the bytes
// between kept from the dump, so that one write puts all or none of them.
struct PatchedRange {
    std::int64_t start = 0;
    QByteArray bytes; // empty: nothing to write
};
PatchedRange PatchRange(const QByteArray &dump, const std::vector<DumpPatch> &patches);
