#pragma once
// What the words after the program's name ask for. Widget-free, so that the
// rules can be tested without a window and --help works without a display.

#include <QString>
#include <QStringList>
#include <optional>

struct CommandLine {
    enum class Action {
        ShowWindow,   // the window, with dumpPath as the dump file when given
        PrintHelp,    // the help text on standard output, exit 0
        PrintVersion, // the version on standard output, exit 0
        UsageError,   // message and where help is on standard error, exit 2
        Command,      // a command of the option table: `command` names it,
                      // arguments holds the words after its name
    };
    Action action = Action::ShowWindow;
    std::optional<QString> dumpPath;
    QStringList arguments;
    QString message;
    QString command;
};

// Reads the words after the program's name, left to right: --help or
// --version ends the reading, as does the first unknown option. Qt's own
// options (-style Fusion, -platform xcb, ...) are passed over: QApplication
// takes them. "--" ends the options, so that a dump file may start with "-".
// A command of the option table (cli/optiontable.h) is one only as the
// first word (or words, for one of a family).
CommandLine ParseCommandLine(const QStringList &words);

// "quillbit 1.2.3", as --version prints it.
QString VersionText();
