#include "commands/cimport.h"

#include "commands/commandstreams.h"
#include "commands/transfercommands.h"
#include "fileio/filehandle.h"
#include "text/csource.h"

#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <cerrno>
#include <algorithm>

namespace {

constexpr int MaxPerLine = 1024;

// The options of the commands that take the next word as their value, so
// that a value is never mistaken for an option.
bool takesValue(const QString &word)
{
    for (const char *name : {"--start", "--width", "--height", "--layout", "-o"})
        if (word == QLatin1String(name))
            return true;
    return false;
}

struct Taken {
    QString value;
    bool given = false;
};

// Takes "--name value" or "--name=value" for each of `names` out of `args`;
// "--" ends the options. The problem, empty when none.
QString takeOptions(QStringList &args, const QStringList &names, QList<Taken> &taken)
{
    taken = QList<Taken>(names.size());
    for (qsizetype i = 0; i < args.size(); ++i) {
        const QString word = args[i];
        if (word == QLatin1String("--"))
            break;
        if (takesValue(word)) {
            ++i;
            continue;
        }
        const QString name = word.section(u'=', 0, 0);
        const qsizetype k = names.indexOf(name);
        if (k < 0)
            continue;
        if (taken[k].given)
            return QStringLiteral("%1 is given twice").arg(name);
        taken[k].given = true;
        if (word.contains(u'=')) {
            taken[k].value = word.section(u'=', 1);
            args.removeAt(i--);
        } else if (i + 1 < args.size()) {
            taken[k].value = args[i + 1];
            args.remove(i, 2);
            --i;
        } else {
            return QStringLiteral("%1 needs a value").arg(name);
        }
    }
    return {};
}

int usageError(QTextStream &err, const QString &problem)
{
    err << "quillbit import: " << problem << '\n' << CommandLineUsage();
    err.flush();
    return ExitUsage;
}

int fileFault(QTextStream &err, const QString &path, const QString &reason)
{
    err << "quillbit import: " << QDir::toNativeSeparators(path) << ": " << reason << '\n';
    err.flush();
    return ExitFileFault;
}

// --layout or --invert among the options: they have no meaning for bytes
// written as they are.
QString layoutOption(const QStringList &args)
{
    for (const QString &word : args) {
        if (word == QLatin1String("--"))
            break;
        const QString name = word.section(u'=', 0, 0);
        if (name == QLatin1String("--layout") || name == QLatin1String("--invert"))
            return name;
    }
    return {};
}

} // namespace

bool IsCSourcePath(const QString &path)
{
    const QString suffix = QFileInfo(path).suffix().toLower();
    return suffix == QLatin1String("c") || suffix == QLatin1String("h");
}

CExportOptions TakeCExportOptions(QStringList &args)
{
    CExportOptions o;
    QList<Taken> taken;
    o.problem = takeOptions(args, {"--c-style", "--name", "--per-line"}, taken);
    if (!o.problem.isEmpty())
        return o;
    o.given = taken[0].given || taken[1].given || taken[2].given;
    if (taken[0].given) {
        const std::optional<CStyle> style = CStyleNamed(taken[0].value);
        if (!style) {
            o.problem = QStringLiteral("unknown C style \"%1\" (plain, arduino)").arg(taken[0].value);
            return o;
        }
        o.style = *style;
    }
    if (taken[1].given) {
        const QString problem = CNameProblem(taken[1].value);
        if (!problem.isEmpty()) {
            o.problem = QStringLiteral("--name: ") + problem;
            return o;
        }
        o.name = taken[1].value;
    }
    if (taken[2].given) {
        const CommandNumber number = ParseCommandNumber(taken[2].value);
        if (!number.value || *number.value < 1 || *number.value > MaxPerLine) {
            o.problem = QStringLiteral("--per-line must be from 1 to %1, not %2").arg(MaxPerLine).arg(taken[2].value);
            return o;
        }
        o.perLine = int(*number.value);
    }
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

std::optional<int> RunCImportCommand(const QStringList &args, QTextStream &err, const FileSystemOps &fs)
{
    QStringList rest = args;
    QList<Taken> taken;
    const QString takeProblem = takeOptions(rest, {"--array"}, taken);
    const CommandArguments a = ParseImportArguments(rest);
    const bool source = !a.files.isEmpty() && IsCSourcePath(a.files[0]);
    // A picture (an --array is then an unknown option), or help asked for
    // after an --array: the picture import's rules answer.
    if (!source || a.help)
        return std::nullopt;
    if (!takeProblem.isEmpty())
        return usageError(err, takeProblem);
    if (!a.problem.isEmpty())
        return usageError(err, a.problem);
    if (const QString option = layoutOption(rest); !option.isEmpty())
        return usageError(err, QStringLiteral("%1 does not apply to a C source: its bytes are written as they are").arg(option));
    if (taken[0].given && taken[0].value.isEmpty())
        return usageError(err, QStringLiteral("--array needs a name"));
    const QString &sourcePath = a.files[0];
    const QString &dump = a.files[1];

    // The whole source is read and its array checked before the dump is opened.
    QString text;
    {
        if (QFileInfo(sourcePath).isDir())
            return fileFault(err, sourcePath, SystemErrorText(EISDIR));
        QFile file(sourcePath);
        if (!file.open(QIODevice::ReadOnly))
            return fileFault(err, sourcePath, file.errorString());
        const QByteArray raw = file.readAll();
        if (file.error() != QFileDevice::NoError)
            return fileFault(err, sourcePath, file.errorString());
        text = QString::fromUtf8(raw);
    }
    const CSourcePick pick = PickCArray(text, taken[0].value);
    switch (pick.outcome) {
    case CSourcePick::Outcome::Several:
        return usageError(err, QStringLiteral("%1 holds several arrays, choose one with --array NAME: %2")
                                   .arg(QDir::toNativeSeparators(sourcePath), pick.names.join(QStringLiteral(", "))));
    case CSourcePick::Outcome::NoSuchName:
        return usageError(err, QStringLiteral("%1 holds no array %2; its arrays: %3")
                                   .arg(QDir::toNativeSeparators(sourcePath), taken[0].value,
                                        pick.names.join(QStringLiteral(", "))));
    case CSourcePick::Outcome::Refused:
        return fileFault(err, sourcePath, pick.failure);
    case CSourcePick::Outcome::Read:
        break;
    }
    const QByteArray &bytes = pick.bytes;
    if (bytes.isEmpty())
        return fileFault(err, sourcePath, QStringLiteral("the array %1 holds no numbers").arg(pick.name));

    FileHandle file(dump, FileHandle::Mode::WriteExisting, fs);
    if (!file.isOpen())
        return fileFault(err, dump, file.failure());
    const FileHandle::Status status = file.status();
    QString reason = status.error ? SystemErrorText(status.error) : QString();
    if (reason.isEmpty() && (a.start > status.size || bytes.size() > status.size - a.start))
        reason = QStringLiteral("the array %1 holds %2 bytes; from 0x%3 the dump has room for %4")
                     .arg(pick.name)
                     .arg(bytes.size())
                     .arg(QString::number(a.start, 16).toUpper())
                     .arg(std::max<std::int64_t>(status.size - a.start, 0));
    // Flushed to the disk before success; a failed write or flush puts the
    // old bytes back, so the dump is left as it was.
    if (reason.isEmpty())
        reason = file.writeAt(a.start, bytes.constData(), bytes.size());
    const QString closeFailure = file.close();
    if (reason.isEmpty())
        reason = closeFailure;
    if (!reason.isEmpty())
        return fileFault(err, dump, reason);
    return ExitDone;
}
