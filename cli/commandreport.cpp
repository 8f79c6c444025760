/*
 * CommandReport ties one command's declaration to the output and error streams, and turns each way
 * a command can end into text plus its exit status. RunDeclared builds a report, reads the words
 * with it, and calls the body only when the reading neither asked for help nor found a problem.
 * Every writer flushes straight away, so messages come out in call order even if the process exits
 * right afterwards.
 */
#include "cli/commandreport.h"

#include "cli/commanddocs.h"

#include <QDir>

CommandReport::CommandReport(const CommandDecl &command, QTextStream &out, QTextStream &err)
    : command_(command), out_(out), err_(err)
{
}

int CommandReport::help() const
{
    out_ << CommandHelp(command_);
    out_.flush();
    return ExitDone;
}

std::optional<int> CommandReport::read(const QStringList &args, OptionValues &values) const
{
    values = ReadOptions(command_, args);
    // Help is checked first; ReadOptions stops at a help request, so no problem is recorded
    // alongside it.
    if (values.help)
        return help();
    if (!values.problem.isEmpty())
        return usage(values.problem);
    return std::nullopt;
}

int CommandReport::usage(const QString &problem) const
{
    err_ << UsageErrorText(command_, problem);
    err_.flush();
    return ExitUsage;
}

int CommandReport::fileFault(const QString &path, const QString &reason) const
{
    // The path is shown with the platform's separators, for example backslashes on Windows.
    note(QDir::toNativeSeparators(path) + QStringLiteral(": ") + reason);
    return ExitFileFault;
}

void CommandReport::note(const QString &text) const
{
    err_ << CommandTitle(command_) << ": " << text << '\n';
    err_.flush();
}

int RunDeclared(const CommandDecl &command, const QStringList &args, QTextStream &out, QTextStream &err,
                const CommandBody &body)
{
    const CommandReport report(command, out, err);
    OptionValues values;
    // nullopt means the words were fine and the body runs with the values that were read.
    if (const std::optional<int> ended = report.read(args, values))
        return *ended;
    return body(values, report);
}
