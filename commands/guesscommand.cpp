/*
 * Runs the guess command on one dump. It requires a --start of 0 or more and a --length of 1 or
 * more, reads at most MaxGuessBytes from that start, and prints each layout guess, or with
 * --glyphs each glyph-table guess, on its own tab-separated line.
 */
#include "commands/guesscommand.h"

#include "cli/commandreport.h"
#include "cli/optionreader.h"
#include "commands/optiontable.h"
#include "commands/dumprange.h"
#include "graph/layoutguess.h"

#include <algorithm>

namespace {

QString scoreText(double score)
{
    // Scores are printed with three decimals.
    return QString::number(score, 'f', 3);
}

// A number of --start or --length, its problem named after the option.
QString numberOption(const OptionValues &values, const QString &name, std::int64_t low, std::int64_t &into)
{
    if (!values.has(name))
        return QStringLiteral("%1 is missing").arg(name);
    const CommandNumber number = ParseCommandNumber(values.value(name));
    if (!number.value)
        return QStringLiteral("%1: %2").arg(name, number.problem);
    if (*number.value < low)
        return QStringLiteral("%1 must be at least %2").arg(name).arg(low);
    into = *number.value;
    return {};
}

} // namespace

int RunGuessCommand(const QStringList &args, QTextStream &out, QTextStream &err)
{
    return RunDeclared(CommandNamed(QStringLiteral("guess")), args, out, err,
                       [&](const OptionValues &values, const CommandReport &report) {
        const QStringList &files = values.operands;
        if (files.isEmpty())
            return report.usage(QStringLiteral("the dump file is missing"));
        if (files.size() > 1)
            return report.usage(QStringLiteral("unexpected argument \"%1\"").arg(files[1]));
        std::int64_t start = 0, length = 0;
        // Both numbers are parsed before either is judged; when both are bad, --start's problem is
        // reported.
        for (const QString &problem : {numberOption(values, QStringLiteral("--start"), 0, start),
                                       numberOption(values, QStringLiteral("--length"), 1, length)})
            if (!problem.isEmpty())
                return report.usage(problem);
        const bool glyphs = values.has(QStringLiteral("--glyphs"));

        // Only the bytes the guess looks at are read.
        const QString &dump = files[0];
        // A length above MaxGuessBytes is cut to it, so a long --length reads no more than the
        // guess uses.
        const std::int64_t count = std::min<std::int64_t>(length, MaxGuessBytes);
        const DumpRange range = ReadDumpRange(dump, start, count, [&](std::int64_t size) {
            // The test is written as count <= size - start to avoid overflowing start + count. For
            // a 100-byte file, start 90 and count 20 are refused, and the message gives the 10
            // bytes left (0 when start is past the end).
            if (start <= size && count <= size - start)
                return QString();
            return QStringLiteral("the range %1 + %2 passes the end of the file (%3 bytes there)")
                .arg(start)
                .arg(length)
                .arg(std::max<std::int64_t>(size - start, 0));
        });
        if (!range.failure.isEmpty())
            return report.fileFault(dump, range.failure);
        const QByteArray &bytes = range.bytes;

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
    });
}
