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
        Export,       // `quillbit export ...`: arguments holds the words after it
        Import,       // `quillbit import ...`: arguments holds the words after it
        Convert,      // `quillbit convert ...`: arguments holds the words after it
        List,         // `quillbit list ...`: arguments holds the words after it
        Font,         // `quillbit font ...`: arguments holds the words after it
        Guess,        // `quillbit guess ...`: arguments holds the words after it
    };
    Action action = Action::ShowWindow;
    std::optional<QString> dumpPath;
    QStringList arguments;
    QString message;
};

// Reads the words after the program's name, left to right: --help or
// --version ends the reading, as does the first unknown option. Qt's own
// options (-style Fusion, -platform xcb, ...) are passed over: QApplication
// takes them. "--" ends the options, so that a dump file may start with "-".
// `export`, `import`, `convert`, `list`, `guess` and `font` (the first words
// of commands/optiontable.cpp's commands) are commands only as the first word.
CommandLine ParseCommandLine(const QStringList &words);

// "quillbit 1.2.3", as --version prints it.
QString VersionText();
