/*
 * Pairs each declared command name with the function that runs it, and sends command-line words to
 * the right one. RunCommandWords asks FindCommand how many leading words name a command and passes
 * the rest to that command's runner. When the words start with a family word but no command of it,
 * it prints the family's help or a usage error instead.
 */
#include "commands/commandrunners.h"

#include "cli/commanddocs.h"
#include "cli/commandreport.h"
#include "commands/convertcommand.h"
#include "commands/fontcommands.h"
#include "commands/guesscommand.h"
#include "commands/listcommands.h"
#include "commands/optiontable.h"
#include "commands/transfercommands.h"

#include <utility>

namespace {

int runImport(const QStringList &args, QTextStream &out, QTextStream &err)
{
    return RunImportCommand(args, out, err);
}

// A command declared in the table gets its line here.
const std::pair<const char *, CommandRunner> Runners[] = {
    {"export", RunExportCommand},
    {"import", runImport},
    {"convert", RunConvertCommand},
    {"list", RunListCommand},
    {"guess", RunGuessCommand},
    {"font info", [](const QStringList &args, QTextStream &out, QTextStream &err) { return RunFontInfo(args, out, err); }},
    {"font convert",
     [](const QStringList &args, QTextStream &out, QTextStream &err) { return RunFontConvert(args, out, err); }},
    {"font import",
     [](const QStringList &args, QTextStream &out, QTextStream &err) { return RunFontImport(args, out, err); }},
};

} // namespace

// A linear scan of Runners with exact comparison, so a two-word name must match "font info" with
// its single space.
CommandRunner RunnerOf(const QString &command)
{
    for (const auto &[name, runner] : Runners)
        if (command == QLatin1String(name))
            return runner;
    return nullptr;
}

int RunCommandWords(const QStringList &words, QTextStream &out, QTextStream &err)
{
    // The name words are dropped: "font info x.fnt" gives the runner just ["x.fnt"].
    if (const FoundCommand found = FindCommand(words); found.decl)
        return RunnerOf(found.decl->name)(words.mid(found.words), out, err);
    // The first word of a family with no command of it after.
    const QString family = words.value(0);
    const QStringList members = FamilyMembers(Commands(), family);
    const QString next = words.value(1);
    // Only --help or -h straight after the family word prints the family's help, to standard
    // output, with a successful exit.
    if (next == QLatin1String("--help") || next == QLatin1String("-h")) {
        out << FamilyHelp(ProgramCommands(), family);
        out.flush();
        return ExitDone;
    }
    // With no next word: "give the font command: info, convert, import"; otherwise the unknown
    // word is quoted with the members in brackets.
    const QString problem = next.isEmpty()
                                ? QStringLiteral("give the %1 command: %2").arg(family, members.join(QStringLiteral(", ")))
                                : QStringLiteral("unknown %1 command \"%2\" (%3)")
                                      .arg(family, next, members.join(QStringLiteral(", ")));
    err << QStringLiteral("quillbit %1: %2\nTry 'quillbit %1 --help'.\n").arg(family, problem);
    err.flush();
    return ExitUsage;
}
