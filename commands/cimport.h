#pragma once
// The C source side of the commands:
//   quillbit import SOURCE.c|.h DUMP --start N [--array NAME]
//   quillbit export ... -o OUT.c|.h [--c-style plain|arduino] [--name NAME] [--per-line N]
// An import of a C source writes the numbers of one array's initializer at N
// as they are, with no layout between; the dump must have room for them up to
// its end. The export options shape the C file the export writes.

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
// Takes --c-style, --name and --per-line (with their values) out of `args`,
// leaving the rest to the export's own reading.
CExportOptions TakeCExportOptions(QStringList &args);
// The usage problem of the options for this output (cFormat: --format c
// names C whatever the output is called); empty when none.
QString CExportProblem(const CExportOptions &options, const QString &output, bool cFormat);
// The C file's options for the bytes read from the dump.
CSourceOptions CExportSourceOptions(const CExportOptions &options, const QString &output, const QString &comment,
                                    std::int64_t width, std::int64_t height);
// The C file for the bytes read from the dump.
QByteArray CExportSource(const QByteArray &bytes, const CExportOptions &options, const QString &output,
                         const QString &comment, std::int64_t width, std::int64_t height);

// Runs the import when its source is a .c or .h file (taking --array);
// none when the arguments are for a picture import, which then reads them.
std::optional<int> RunCImportCommand(const QStringList &args, QTextStream &err, const FileSystemOps &fs);
