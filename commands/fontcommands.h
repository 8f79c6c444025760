#pragma once
// Fonts on the command line:
//   quillbit font info SOURCE [source options]
//   quillbit font convert SOURCE -o OUT [--format gfx|u8g2|u8x8|table] [--range R] [--name NAME]
//                         [--psf1] [--c-style plain|arduino] [source options]
//   quillbit font import SOURCE DUMP --at N --format gfx|u8g2|u8x8|table [place options]
// SOURCE is a font file (.bdf, .psf, .psf.gz, a .h or .c holding a GFX or
// u8g2 font; --array NAME among several) or, with --format-in, a dump with
// the font at --at. Exit statuses as the other commands: 0 done, 1 a file
// that cannot be read, written or taken (naming the file and why), 2 wrong
// usage. An import changes the dump's font bytes only, or nothing.

#include "fileio/fileops.h"
#include "font/fontio.h"
#include "font/gfx.h"
#include "fontrender/fontrender.h"
#include "graph/glyphtable.h"

#include <QString>
#include <QStringList>
#include <QTextStream>
#include <optional>
#include <vector>

// Where a font is read from, and how.
struct FontSourceOptions {
    QString path;
    QString formatIn;       // in a dump: "gfx", "u8g2", "u8x8" or "table"; empty: a font file
    std::int64_t at = 0;    // the font's offset in the dump (GFX: its structure's)
    bool atGiven = false;
    QString array;          // the C array among several
    GfxPlace gfx;           // GFX in a dump: structure (at, base, pointer) or records
    GlyphTable table;       // a glyph table in a dump
    LayoutChoice choice;
    FontRenderRequest render; // an outline or PCF font: the size, codes and rendering
};

// A font opened from a source, with the name of the format it was in
// ("bdf", "psf1", "psf2", "gfx", "u8g2", "u8x8", "table").
struct OpenedFont {
    Font font;
    QString format;
    std::int64_t size = 0; // bytes it takes in a dump or C string; 0 where that means nothing
    QString failure;       // why it could not be opened, naming no file (the caller does)
    QString note = {};     // what a rendered font left out (characters it lacks), naming the file
    bool ok() const { return failure.isEmpty(); }
};

// The one place every source is opened: font files by their extension (or
// their first bytes), dumps by --format-in. Other kinds of font files are
// added here.
OpenedFont OpenFontSource(const FontSourceOptions &options);

// Codes as "32-126,0xB0,0x400-0x45F": single codes and ranges, decimal or
// hexadecimal after 0x. None, with the problem, for anything else.
struct CodeRanges {
    std::vector<std::pair<char32_t, char32_t>> ranges;
    QString problem;
    bool contains(char32_t code) const;
};
CodeRanges ParseCodeRanges(const QString &text);
// The font's codes written the same way, ranges joined: "0x20-0x7E, 0xA0".
QString CodeRangesText(const Font &font);

// What `font info` prints.
QString FontInfoText(const OpenedFont &opened);

// The glyphs as one picture for looking at: 16 cells a row, each the cell
// that holds every glyph at its place, a line of paper between cells.
BitPicture FontSheet(const Font &font);

// The file bytes of a font for OUT by its extension: .bdf, .psf (PSF2, or
// PSF1 with psf1), .psf.gz, .png/.pbm (a sheet), .h/.c (C source in
// `format`: gfx, u8g2, u8x8 or table).
struct FontOutputOptions {
    QString format = QStringLiteral("gfx");
    QString name;      // the C name; empty: made from OUT's file name
    bool psf1 = false;
    FontCStyle style = FontCStyle::Plain;
    GlyphTable table;  // for --format table: the glyph size (0: the font's cell) and layout
    LayoutChoice choice;
};
FontBytes EncodeFontFile(const Font &font, const QString &outPath, const FontOutputOptions &options);

// The changes that write `font` into `dump` in place of the font of
// `format` at `place` (the source options' dump part).
FontPatches FontIntoDump(std::string_view dump, const QString &format, const FontSourceOptions &place,
                         const Font &font);

// The words after "font info", "font convert" and "font import" (their
// options: commands/optiontable.cpp); the exit status.
int RunFontInfo(const QStringList &args, QTextStream &out, QTextStream &err);
int RunFontConvert(const QStringList &args, QTextStream &out, QTextStream &err,
                   const FileSystemOps &fs = RealFileSystem());
int RunFontImport(const QStringList &args, QTextStream &out, QTextStream &err,
                  const FileSystemOps &fs = RealFileSystem());
