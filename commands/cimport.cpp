/*
 * Turns the C export options into what the C writer needs, and imports one array of a C source
 * into a dump. ReadCExportOptions parses --c-style, --name and --per-line. CExportProblem refuses
 * them for an output that is not C. CExportSourceOptions and CExportSource fill in the array name,
 * header flag and picture size for WriteCSourceUtf8. RunCImport checks its options, reads the
 * whole source, picks one array with PickCArray, then lets EditDumpRange replace the range at
 * --start with the array's bytes once the room check passes.
 */
#include "commands/cimport.h"

#include "commands/commandstreams.h"
#include "commands/dumprange.h"
#include "commands/transfercommands.h"
#include "fileio/filehandle.h"
#include "text/csource.h"

#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <cerrno>
#include <algorithm>

namespace {

// The top of the --per-line range; NumberOption refuses values outside 1 to 1024.
constexpr int MaxPerLine = 1024;

} // namespace

bool IsCSourcePath(const QString &path)
{
    // suffix() is the text after the last dot, lowercased here, so "PIC.H" counts; a name with no
    // dot gives an empty suffix and is no C source.
    const QString suffix = QFileInfo(path).suffix().toLower();
    return suffix == QLatin1String("c") || suffix == QLatin1String("h");
}

CExportOptions ReadCExportOptions(const OptionValues &values)
{
    CExportOptions o;
    const QString style = QStringLiteral("--c-style"), name = QStringLiteral("--name"), perLine = QStringLiteral("--per-line");
    // Set when any of the three appears, even with a bad value; CExportProblem uses it to refuse
    // them for a non-C output.
    o.given = values.has(style) || values.has(name) || values.has(perLine);
    // The reader took only the styles of the table, which are all read.
    o.style = CStyleNamed(values.value(style)).value_or(CStyle::Plain);
    // A bad --name returns at once, its problem prefixed with "--name: ", and --per-line is not
    // read.
    if (values.has(name)) {
        if (const QString problem = CNameProblem(values.value(name)); !problem.isEmpty()) {
            o.problem = name + QStringLiteral(": ") + problem;
            return o;
        }
        o.name = values.value(name);
    }
    // Seeded with the default 16; the bound of 1024 keeps the result within int for the narrowing
    // below.
    std::int64_t n = o.perLine;
    o.problem = NumberOption(values, perLine, 1, MaxPerLine, n);
    o.perLine = int(n);
    return o;
}

QString CExportProblem(const CExportOptions &options, const QString &output, bool cFormat)
{
    if (options.given && !cFormat && !IsCSourcePath(output))
        return QStringLiteral("--c-style, --name and --per-line are for a .c or .h output, not %1").arg(output);
    return {};
}

CSourceOptions CExportSourceOptions(const CExportOptions &options, const QString &output, const QString &comment,
                                    std::int64_t width, std::int64_t height)
{
    CSourceOptions o;
    o.style = options.style;
    o.comment = comment;
    // Standard output has no file name to make the array's name from.
    const QString base = IsStandardStream(output) ? QStringLiteral("picture") : QFileInfo(output).completeBaseName();
    o.name = options.name.isEmpty() ? CArrayName(base) : options.name;
    o.perLine = options.perLine;
    // "-" has no suffix, so standard output is written without the header flag.
    o.header = QFileInfo(output).suffix().toLower() == QLatin1String("h");
    o.width = width;
    o.height = height;
    return o;
}

QByteArray CExportSource(const QByteArray &bytes, const CExportOptions &options, const QString &output,
                         const QString &comment, std::int64_t width, std::int64_t height)
{
    return WriteCSourceUtf8(bytes, CExportSourceOptions(options, output, comment, width, height));
}

int RunCImport(const OptionValues &values, const CommandReport &report, const FileSystemOps &fs)
{
    const CommandArguments a = ReadImportArguments(values);
    if (!a.problem.isEmpty())
        return report.usage(a.problem);
    // Names any option given that the c-source usage form does not list.
    if (const QString other = values.outside(*report.command().form(QStringLiteral("c-source"))); !other.isEmpty())
        return report.usage(QStringLiteral("%1 does not apply to a C source: its bytes are written as they are").arg(other));
    const QString arrayName = values.value(QStringLiteral("--array"));
    // An --array given with an empty value is refused; when absent, the empty name goes to
    // PickCArray.
    if (values.has(QStringLiteral("--array")) && arrayName.isEmpty())
        return report.usage(QStringLiteral("--array needs a name"));
    const QString &sourcePath = a.files[0];
    const QString &dump = a.files[1];

    // The whole source is read and its array checked before the dump is opened.
    QString text;
    {
        // A folder is refused with the system's EISDIR text before QFile is tried.
        if (QFileInfo(sourcePath).isDir())
            return report.fileFault(sourcePath, SystemErrorText(EISDIR));
        QFile file(sourcePath);
        if (!file.open(QIODevice::ReadOnly))
            return report.fileFault(sourcePath, file.errorString());
        const QByteArray raw = file.readAll();
        // A read error after a good open is reported instead of parsing partial text.
        if (file.error() != QFileDevice::NoError)
            return report.fileFault(sourcePath, file.errorString());
        text = QString::fromUtf8(raw);
    }
    const CSourcePick pick = PickCArray(text, arrayName);
    // Several arrays with no --array and an unknown name are usage errors that list the arrays
    // found; Refused is a fault of the file itself.
    switch (pick.outcome) {
    case CSourcePick::Outcome::Several:
        return report.usage(QStringLiteral("%1 holds several arrays, choose one with --array NAME: %2")
                                .arg(QDir::toNativeSeparators(sourcePath), pick.names.join(QStringLiteral(", "))));
    case CSourcePick::Outcome::NoSuchName:
        return report.usage(QStringLiteral("%1 holds no array %2; its arrays: %3")
                                   .arg(QDir::toNativeSeparators(sourcePath), arrayName,
                                        pick.names.join(QStringLiteral(", "))));
    case CSourcePick::Outcome::Refused:
        return report.fileFault(sourcePath, pick.failure);
    case CSourcePick::Outcome::Read:
        break;
    }
    const QByteArray &bytes = pick.bytes;
    if (bytes.isEmpty())
        return report.fileFault(sourcePath, QStringLiteral("the array %1 holds no numbers").arg(pick.name));

    // The room is checked before anything is written; the range is read
    // and written as every import writes one.
    const QString reason = EditDumpRange(
        dump, a.start, bytes.size(),
        [&](std::int64_t size) {
            // Written as two comparisons so that a large start cannot overflow: dump 4096, start
            // 0xF00 (3840), array 300 bytes gives room 256 and a refusal; a start past the end
            // shows room 0.
            if (a.start <= size && bytes.size() <= size - a.start)
                return QString();
            return QStringLiteral("the array %1 holds %2 bytes; from 0x%3 the dump has room for %4")
                .arg(pick.name)
                .arg(bytes.size())
                .arg(QString::number(a.start, 16).toUpper())
                .arg(std::max<std::int64_t>(size - a.start, 0));
        },
        [&](QByteArray &range) { range = bytes; }, fs);
    if (!reason.isEmpty())
        return report.fileFault(dump, reason);
    return ExitDone;
}
