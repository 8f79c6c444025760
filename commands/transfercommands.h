#pragma once
// The commands a script runs without a window:
//   quillbit export DUMP --start N --width W --height H [--layout L] [--invert] [--format F] [--plain] -o OUT
//   quillbit import PICTURE DUMP --start N [--layout L] [--invert]
// "-o -" is standard output, a PICTURE of "-" standard input; "--help" after
// the command prints that command's usage.
// Exit codes: 0 done, 2 wrong usage (one line naming the problem, then the
// usage, on the error stream), 1 a file that cannot be read or written (the
// file and the system's reason). On any failure the dump is left as it was;
// an import reports success only once its bytes are flushed to the disk.

#include "fileio/fileops.h"
#include "graph/layoutdescription.h"
#include "graph/layouts.h"

#include <QString>
#include <QStringList>
#include <QStringView>
#include <QTextStream>
#include <cstdint>
#include <optional>

inline constexpr int ExitDone = 0;
inline constexpr int ExitFileFault = 1;
inline constexpr int ExitUsage = 2;
inline constexpr std::int64_t MaxCommandSide = 4096;

// The usage lines, also for "--help".
QString CommandLineUsage();

// The arguments after the word "export" or "import".
int RunExportCommand(const QStringList &args, QTextStream &out, QTextStream &err);
// Import writes through `fs`, so that a test can make one of its steps fail.
int RunImportCommand(const QStringList &args, QTextStream &out, QTextStream &err,
                     const FileSystemOps &fs = RealFileSystem());

// A number of the command line: decimal digits, or hexadecimal ones after
// "0x"; at most 2^63 - 1. None, with the problem, for anything else.
struct CommandNumber {
    std::optional<std::int64_t> value;
    QString problem;
};
CommandNumber ParseCommandNumber(QStringView text);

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
    bool help = false; // --help or -h: print the command's usage, nothing else
    QString problem; // empty when the arguments can be acted on
};
// sizeRequired false: --width and --height may be missing (a glyph table
// brings its own size).
CommandArguments ParseExportArguments(const QStringList &args, bool sizeRequired = true);
CommandArguments ParseImportArguments(const QStringList &args);
