#pragma once
// The C source side of the commands:
//   quillbit import SOURCE.c|.h DUMP --start N [--array NAME]
//   quillbit export ... -o OUT.c|.h [--c-style plain|arduino] [--name NAME] [--per-line N]
// An import of a C source writes the numbers of one array's initializer at N
// as they are, with no layout between; the dump must have room for them up to
// its end. The export options shape the C file the export writes.

#include "cli/commandreport.h"
#include "cli/optionreader.h"
#include "fileio/fileops.h"
#include "text/cwriter.h"

#include <QByteArray>
#include <QString>
#include <QStringList>
#include <QTextStream>
#include <optional>

// A path ending in .c or .h, in either case.
bool IsCSourcePath(const QString &path);

struct CExportOptions {
    CStyle style = CStyle::Plain;
    QString name;     // empty: made from the output's file name
    int perLine = 16;
    bool given = false; // any of the three was on the command line
    QString problem;    // empty when they can be acted on
};
// --c-style, --name and --per-line among the command's options.
CExportOptions ReadCExportOptions(const OptionValues &values);
// The usage problem of the options for this output (cFormat: --format c
// names C whatever the output is called); empty when none.
QString CExportProblem(const CExportOptions &options, const QString &output, bool cFormat);
// The C file's options for the bytes read from the dump.
CSourceOptions CExportSourceOptions(const CExportOptions &options, const QString &output, const QString &comment,
                                    std::int64_t width, std::int64_t height);
// The C file for the bytes read from the dump.
QByteArray CExportSource(const QByteArray &bytes, const CExportOptions &options, const QString &output,
                         const QString &comment, std::int64_t width, std::int64_t height);

// The import of a C source: its words read, the exit status.
int RunCImport(const OptionValues &values, const CommandReport &report, const FileSystemOps &fs);
