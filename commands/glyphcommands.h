#pragma once
// Glyph tables on the command line:
//   quillbit export DUMP --start N --glyph WxH --count C [--per-row K] [--stride S]
//                        [--first-char F] [--layout L] [--invert] -o OUT
//   quillbit import SHEET DUMP --start N --glyph WxH [--count C] [--per-row K] [--stride S]
//                        [--layout L] [--invert]
// Export draws the table as one sheet of K cells a row (graph/glyphtable.h),
// one bit a pixel through the one-bit writers (--plain: a PBM as digits), or
// writes a C file of one glyph a line. Import writes each glyph of the
// sheet back at N + i x S; every other byte keeps its value. Both refuse a
// table whose last glyph runs past the dump's end, saying how many fit,
// before anything is written.

#include "commands/cimport.h"
#include "commands/transfercommands.h"
#include "graph/glyphtable.h"

#include <QString>
#include <QStringList>
#include <QTextStream>

struct GlyphOptions {
    bool given = false; // --glyph: the command is about a table
    GlyphTable table;
    bool countGiven = false;
    bool perRowGiven = false;
    QString problem; // usage problem, empty when none
};

// The glyph options among the command's: --first-char is export's only;
// any of them without --glyph is a problem.
GlyphOptions ReadGlyphOptions(const OptionValues &values, bool exporting);

// The usage problem of exporting the table with these arguments (checked
// before any file is opened); empty when none.
QString GlyphExportProblem(const CommandArguments &args, const GlyphOptions &glyphs);
// The rest of an export or import once its arguments are read; the exit status.
int RunGlyphExport(const CommandArguments &args, const GlyphOptions &glyphs, const CommandReport &report);
int RunGlyphImport(const CommandArguments &args, const GlyphOptions &glyphs, const BitPicture &sheet,
                   const QString &sheetLabel, const CommandReport &report, const FileSystemOps &fs);

// The comment of glyph `index` in C output: its index, or with a first
// character the character's code and, when printable ASCII, the character
// itself: "0x41 'A'".
QString GlyphLineComment(std::int64_t index, std::optional<int> firstChar);
