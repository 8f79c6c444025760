// Every command the option table declares runs, and runs as itself: its
// --help through its runner is the help the table makes for it.
#include "cli/commanddocs.h"
#include "cli/commandrunners.h"
#include "cli/optiontable.h"

#include <QTextStream>
#include <gtest/gtest.h>

TEST(CommandRunners, EachDeclaredCommandHasTheRunnerOfItsName)
{
    for (const CommandSpec &c : Commands()) {
        SCOPED_TRACE(c.name.toStdString());
        const CommandRunner run = RunnerOf(c.name);
        ASSERT_NE(run, nullptr);
        QString outText, errText;
        QTextStream out(&outText), err(&errText);
        EXPECT_EQ(run({"--help"}, out, err), 0);
        EXPECT_EQ(outText, CommandHelp(c));
        EXPECT_EQ(errText, QString());
    }
    EXPECT_EQ(RunnerOf(QStringLiteral("exports")), nullptr);
}
