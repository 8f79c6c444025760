#pragma once
// The commands a script runs without a window, `export` and `import` (their
// forms and options: commands/optiontable.cpp). Each reads its words with the one
// reader and acts on one form: a picture, a glyph table (--glyph), a C
// source, or every listed picture (--all).
// "-o -" is standard output, a PICTURE of "-" standard input. Exit statuses:
// cli/commandreport.h. On any failure the dump is left as it was; an import
// reports success only once its bytes are flushed to the disk.

#include "commands/cimport.h"
#include "cli/commandreport.h"
#include "cli/optionreader.h"
#include "fileio/fileops.h"
#include "graph/layoutdescription.h"
#include "graph/layouts.h"

#include <QString>
#include <QStringList>
#include <QTextStream>
#include <cstdint>

inline constexpr std::int64_t MaxCommandSide = 4096;

// The arguments after the word "export" or "import".
int RunExportCommand(const QStringList &args, QTextStream &out, QTextStream &err);
// Import writes through `fs`, so that a test can make one of its steps fail.
int RunImportCommand(const QStringList &args, QTextStream &out, QTextStream &err,
                     const FileSystemOps &fs = RealFileSystem());

// The format an output's name asks for, by its extension in any case (".h"
// asks for "c"); empty for a name that asks for none.
QString OutputFormatOfName(const QString &output);
// True for a format the exports write: "bmp", "png", "pbm", "xbm" or "c".
bool IsOutputFormatName(const QString &name);

// The arguments of a command, read but not yet acted on.
struct CommandArguments {
    QStringList files; // DUMP for export; PICTURE and DUMP for import
    std::int64_t start = 0;
    std::int64_t width = 0;  // export only
    std::int64_t height = 0; // export only
    LayoutDescription layout; // --layout's description, --invert on it
    LayoutChoice choice;      // the same when it is one of the five old layouts
    QString output; // export only
    QString format; // export only: "bmp", "png", "pbm", "xbm" or "c", by --format or OUT's name
    bool plain = false; // export only: --plain, a PBM as digits (P1)
    CExportOptions c;   // export only: the C file's options
    bool help = false;  // --help or -h: print the command's usage, nothing else
    QString problem;    // empty when the arguments can be acted on
};
// The arguments of a picture's export or import. sizeRequired false:
// --width and --height may be missing (a glyph table brings its own size).
CommandArguments ReadExportArguments(const OptionValues &values, bool sizeRequired);
CommandArguments ReadImportArguments(const OptionValues &values);
// The same from the words after the command, as the command reads them.
CommandArguments ParseExportArguments(const QStringList &args);
CommandArguments ParseImportArguments(const QStringList &args);

// The output's options of export and convert into `into`: -o, --format,
// --plain and the C options. The usage problem, empty when none.
QString ReadOutputOptions(const OptionValues &values, CommandArguments &into);
// --layout's description with --invert on it into `into`; the usage
// problem, empty when none.
QString ReadLayoutOptions(const OptionValues &values, CommandArguments &into);

// Why `quillbit export` would refuse these words before it reads any file
// (a usage error); empty when it would go on.
QString ExportUsageProblem(const QStringList &args);
