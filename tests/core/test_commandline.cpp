/*
 * Checks the start-up argument parser against a table of word lists. Each row gives the expected
 * action, dump path, command name, passed-on arguments and, for a usage error, part of its
 * message. The rows show the parser's rules: help or version ends the reading at the first one
 * met, and "--" makes the words after it paths. Qt's own options and their values are passed over,
 * and a command word counts only as the first word, taking every later word as its arguments.
 */
#include "cli/commandline.h"

#include <gtest/gtest.h>

namespace {

using Action = CommandLine::Action;

// The fields after action default to empty, so short rows need give only name, words and action. A
// nullopt dumpPath means no path at all, which differs from an empty path.
struct Case {
    const char *name;
    QStringList words;
    Action action;
    std::optional<QString> dumpPath = std::nullopt;
    QStringList arguments = {};
    QString messagePart = {};
    QString command = {};
};

const Case Cases[] = {
    {"nothing: the window alone", {}, Action::ShowWindow},
    {"one dump file", {"image.fls"}, Action::ShowWindow, "image.fls"},
    {"an empty word is a path too", {""}, Action::ShowWindow, ""},
    {"a lone dash is a path", {"-"}, Action::ShowWindow, "-"},
    {"long help", {"--help"}, Action::PrintHelp},
    {"short help", {"-h"}, Action::PrintHelp},
    {"long version", {"--version"}, Action::PrintVersion},
    {"short version", {"-v"}, Action::PrintVersion},
    {"help after a path", {"image.fls", "--help"}, Action::PrintHelp},
    {"the first of help and version wins", {"--version", "--help"}, Action::PrintVersion},
    {"help ends the reading before a bad option", {"--help", "--bogus"}, Action::PrintHelp},
    {"an unknown option", {"--bogus"}, Action::UsageError, std::nullopt, {}, "unknown option \"--bogus\""},
    {"an unknown option before help", {"-x", "--help"}, Action::UsageError, std::nullopt, {}, "\"-x\""},
    {"an option with a value it does not take", {"--help=1"}, Action::UsageError, std::nullopt, {}, "\"--help=1\""},
    {"a prefix of a Qt option", {"-plat", "x"}, Action::UsageError, std::nullopt, {}, "\"-plat\""},
    {"two paths", {"a.fls", "b.fls"}, Action::UsageError, std::nullopt, {}, "\"b.fls\""},
    {"double dash: a path that starts with a dash", {"--", "-old.fls"}, Action::ShowWindow, "-old.fls"},
    {"double dash: help as a file name", {"--", "--help"}, Action::ShowWindow, "--help"},
    {"Qt's option and its value are passed over", {"-style", "Fusion", "image.fls"}, Action::ShowWindow, "image.fls"},
    {"Qt's option with two dashes", {"--platform", "offscreen"}, Action::ShowWindow},
    {"Qt's option with its value joined", {"-style=Fusion", "image.fls"}, Action::ShowWindow, "image.fls"},
    {"Qt's flag", {"image.fls", "-reverse"}, Action::ShowWindow, "image.fls"},
    {"Qt's option without its value", {"image.fls", "-style"}, Action::UsageError, std::nullopt, {}, "needs a value"},
    {"export and what follows", {"export", "a.fls", "--help"}, Action::Command, std::nullopt, {"a.fls", "--help"}, {}, "export"},
    {"import alone", {"import"}, Action::Command, std::nullopt, {}, {}, "import"},
    {"convert and what follows", {"convert", "logo.png", "-o", "logo.h"}, Action::Command, std::nullopt, {"logo.png", "-o", "logo.h"}, {}, "convert"},
    {"export is a command only as the first word", {"a.fls", "export"}, Action::UsageError, std::nullopt, {}, "\"export\""},
    {"a file named export after the double dash", {"--", "export"}, Action::ShowWindow, "export"},
    {"list and its dump", {"list", "a.fls"}, Action::Command, std::nullopt, {"a.fls"}, {}, "list"},
    {"a dump named list", {"--", "list"}, Action::ShowWindow, "list"},
};

TEST(CommandLine, ReadsEveryCase)
{
    for (const Case &c : Cases) {
        // All rows run inside one test, so the trace marks each failure with its row's name.
        SCOPED_TRACE(c.name);
        const CommandLine line = ParseCommandLine(c.words);
        EXPECT_EQ(line.action, c.action);
        EXPECT_EQ(line.dumpPath, c.dumpPath);
        EXPECT_EQ(line.arguments, c.arguments);
        EXPECT_EQ(line.command, c.command);
        // Only a usage error carries a message, and every other action must leave it empty. The
        // check uses contains, so a row need give only the quoted word.
        if (c.action == Action::UsageError)
            EXPECT_TRUE(line.message.contains(c.messagePart)) << line.message.toStdString();
        else
            EXPECT_TRUE(line.message.isEmpty());
    }
}

} // namespace
