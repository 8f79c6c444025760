#include "commands/guesscommand.h"

#include "commands/commandstreams.h"
#include "commands/transfercommands.h"
#include "fileio/filehandle.h"
#include "graph/layoutguess.h"

#include <QDir>

namespace {

int usageError(QTextStream &err, const QString &problem)
{
    err << "quillbit guess: " << problem << '\n' << GuessCommandUsage();
    err.flush();
    return ExitUsage;
}

QString scoreText(double score)
{
    return QString::number(score, 'f', 3);
}

} // namespace

QString GuessCommandUsage()
{
    return QStringLiteral(
        "  quillbit guess DUMP --start N --length L [--glyphs]\n"
        "Proposes the layouts and widths under which the L bytes at N look most\n"
        "like a picture, best first, a line each: LAYOUT, WIDTH and SCORE (0 for\n"
        "noise, 1 for flat areas) between tabs; with --glyphs, glyph tables:\n"
        "LAYOUT, WxH, STRIDE and SCORE. The range should start at the picture's\n"
        "first byte.\n");
}

int RunGuessCommand(const QStringList &args, QTextStream &out, QTextStream &err)
{
    QStringList files;
    std::optional<std::int64_t> start, length;
    bool glyphs = false;
    bool optionsEnded = false;
    for (qsizetype i = 0; i < args.size(); ++i) {
        const QString &arg = args[i];
        if (optionsEnded || !arg.startsWith(u'-') || arg == QLatin1String("-")) {
            files << arg;
            continue;
        }
        if (arg == QLatin1String("--")) {
            optionsEnded = true;
            continue;
        }
        if (arg == QLatin1String("--help") || arg == QLatin1String("-h")) {
            out << GuessCommandUsage();
            out.flush();
            return ExitDone;
        }
        const qsizetype equals = arg.indexOf(u'=');
        const QString name = equals >= 0 ? arg.left(equals) : arg;
        if (name == QLatin1String("--glyphs")) {
            if (equals >= 0)
                return usageError(err, QStringLiteral("--glyphs takes no value"));
            if (glyphs)
                return usageError(err, QStringLiteral("--glyphs is given twice"));
            glyphs = true;
            continue;
        }
        if (name != QLatin1String("--start") && name != QLatin1String("--length"))
            return usageError(err, QStringLiteral("unknown option %1").arg(name));
        std::optional<std::int64_t> &target = name == QLatin1String("--start") ? start : length;
        if (target)
            return usageError(err, QStringLiteral("%1 is given twice").arg(name));
        QString value;
        if (equals >= 0)
            value = arg.mid(equals + 1);
        else if (i + 1 < args.size())
            value = args[++i];
        else
            return usageError(err, QStringLiteral("%1 needs a value").arg(name));
        const CommandNumber number = ParseCommandNumber(value);
        if (!number.value)
            return usageError(err, QStringLiteral("%1: %2").arg(name, number.problem));
        if (name == QLatin1String("--length") && *number.value < 1)
            return usageError(err, QStringLiteral("--length must be at least 1"));
        target = *number.value;
    }
    if (files.isEmpty())
        return usageError(err, QStringLiteral("the dump file is missing"));
    if (files.size() > 1)
        return usageError(err, QStringLiteral("unexpected argument \"%1\"").arg(files[1]));
    if (!start)
        return usageError(err, QStringLiteral("--start is missing"));
    if (!length)
        return usageError(err, QStringLiteral("--length is missing"));

    const QString &dump = files[0];
    auto fault = [&](const QString &reason) {
        err << "quillbit guess: " << QDir::toNativeSeparators(dump) << ": " << reason << '\n';
        err.flush();
        return ExitFileFault;
    };
    FileHandle file(dump, FileHandle::Mode::ReadExisting);
    if (!file.isOpen())
        return fault(file.failure());
    // Only the bytes the guess looks at are read.
    QByteArray bytes(qsizetype(std::min<std::int64_t>(*length, MaxGuessBytes)), Qt::Uninitialized);
    const FileHandle::Read read = file.readAt(*start, bytes.size(), bytes.data());
    const QString closeFailure = file.close();
    if (read.error)
        return fault(SystemErrorText(read.error));
    if (!closeFailure.isEmpty())
        return fault(closeFailure);
    if (read.held < bytes.size())
        return fault(QStringLiteral("the range %1 + %2 passes the end of the file (%3 bytes there)")
                         .arg(*start).arg(*length).arg(read.held));

    if (glyphs) {
        for (const GlyphGuess &g : GuessGlyphTables(bytes))
            out << LayoutDescriptionText(g.layout) << '\t' << g.width << 'x' << g.height << '\t' << g.stride << '\t'
                << scoreText(g.score) << '\n';
    } else {
        for (const LayoutGuess &g : GuessLayouts(bytes))
            out << LayoutDescriptionText(g.layout) << '\t' << g.width << '\t' << scoreText(g.score) << '\n';
    }
    out.flush();
    return ExitDone;
}
