#include "cli/commandrunners.h"

#include "cli/convertcommand.h"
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
};

} // namespace

CommandRunner RunnerOf(const QString &command)
{
    for (const auto &[name, runner] : Runners)
        if (command == QLatin1String(name))
            return runner;
    return nullptr;
}
