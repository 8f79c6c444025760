// Every command the option table declares runs, and runs as itself: its
// --help through its runner is the help the table makes for it, and the
// program's first reading sends its first word to the commands.
#include "cli/commanddocs.h"
#include "cli/commandline.h"
#include "commands/commandrunners.h"
#include "commands/optiontable.h"

#include <QTextStream>
#include <gtest/gtest.h>

TEST(CommandRunners, EachDeclaredCommandHasTheRunnerOfItsName)
{
    for (const CommandDecl &c : Commands()) {
        SCOPED_TRACE(c.name.toStdString());
        const CommandRunner run = RunnerOf(c.name);
        ASSERT_NE(run, nullptr);
        QString outText, errText;
        QTextStream out(&outText), err(&errText);
        EXPECT_EQ(run({"--help"}, out, err), 0);
        EXPECT_EQ(outText, CommandHelp(c));
        EXPECT_EQ(errText, QString());
        // The window's reading passes the command's words on, not as a dump.
        const CommandLine line = ParseCommandLine(c.name.split(u' ') + QStringList{"--help"});
        EXPECT_NE(line.action, CommandLine::Action::ShowWindow);
        EXPECT_NE(line.action, CommandLine::Action::UsageError);
        EXPECT_NE(line.action, CommandLine::Action::PrintHelp);
    }
    EXPECT_EQ(RunnerOf(QStringLiteral("exports")), nullptr);
}

TEST(CommandRunners, AFamilysFirstWordAloneHelpsOrNamesItsCommands)
{
    const struct {
        QStringList words;
        int status;
        QString out;
        QString err;
    } rows[] = {
        {{"font"}, 2, {}, "quillbit font: give the font command: info, convert, import\nTry 'quillbit font --help'.\n"},
        {{"font", "frob", "x"}, 2, {},
         "quillbit font: unknown font command \"frob\" (info, convert, import)\nTry 'quillbit font --help'.\n"},
        {{"font", "--help"}, 0, FamilyHelp(ProgramCommands(), "font"), {}},
        {{"font", "info", "--help"}, 0, CommandHelp(CommandNamed("font info")), {}},
    };
    for (const auto &row : rows) {
        SCOPED_TRACE(row.words.join(u' ').toStdString());
        QString outText, errText;
        QTextStream out(&outText), err(&errText);
        EXPECT_EQ(RunCommandWords(row.words, out, err), row.status);
        EXPECT_EQ(outText, row.out);
        EXPECT_EQ(errText, row.err);
    }
    // The family's help shows each of its commands' usage.
    const QString help = FamilyHelp(ProgramCommands(), "font");
    for (const char *member : {"font info", "font convert", "font import"})
        EXPECT_TRUE(help.contains(QStringLiteral("  quillbit %1 ").arg(QLatin1String(member)))) << help.toStdString();
}
