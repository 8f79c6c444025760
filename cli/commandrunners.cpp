/*
 * Maps a declared command's name to the function that runs it. RunnerOf scans the table for an
 * exact name match. Each font command calls RunFontCommand with its own second word put back in
 * front of the arguments, because that word was already consumed as part of the command's name.
 */
#include "cli/commandrunners.h"

#include "cli/convertcommand.h"
#include "cli/fontcommands.h"
#include "cli/listcommands.h"
#include "cli/transfercommands.h"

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
    {"font info", [](const QStringList &args, QTextStream &out, QTextStream &err) {
         // For example, "font info x.bdf" arrives here with args ["x.bdf"] and is passed on as
         // ["info", "x.bdf"].
         return RunFontCommand(QStringList{"info"} + args, out, err);
     }},
    {"font convert", [](const QStringList &args, QTextStream &out, QTextStream &err) {
         return RunFontCommand(QStringList{"convert"} + args, out, err);
     }},
    {"font import", [](const QStringList &args, QTextStream &out, QTextStream &err) {
         return RunFontCommand(QStringList{"import"} + args, out, err);
     }},
    // "font" alone or with no command of it: the family says what it takes.
    {"font", [](const QStringList &args, QTextStream &out, QTextStream &err) { return RunFontCommand(args, out, err); }},
};

} // namespace

CommandRunner RunnerOf(const QString &command)
{
    for (const auto &[name, runner] : Runners)
        if (command == QLatin1String(name))
            return runner;
    // A name with no line in the table gets nullptr, so callers must test the runner before
    // calling it.
    return nullptr;
}
