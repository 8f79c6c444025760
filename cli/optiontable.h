#pragma once
// Every command of the command line and its options, declared once. The
// reader (cli/optionreader.h), each command's --help, the manual page and
// the bash completion are all made from these declarations, so none of
// them can drift from what the commands accept.
//
// Widget-free and QtGui-free: the build runs it to write the manual page.

#include <QString>
#include <QStringList>
#include <vector>

// What the value of an option, or an operand, completes to in a shell.
enum class Completion { Nothing, Files, Folders, Choices };

struct OptionSpec {
    QString name;          // "--start", "-o"
    QString value;         // "N": how help and usage name the value; empty for a flag
    QString help;          // one line for --help and the manual page
    QStringList choices;   // the values it takes, when they are a fixed set
    QString choiceNoun;    // how a refusal names a value outside `choices`: "layout"
    Completion completion = Completion::Nothing;
    QString alias;         // a short spelling: "-v" for "--version"
    bool takesValue() const { return !value.isEmpty(); }
};

// One usage line: operands and option names in the order they are shown.
// "DUMP" is an operand, "--start" an option the form needs, "[--layout]" one
// it may take. A form also says which options go together: a command's mode
// (a glyph table, every listed picture) takes the options of its form only.
struct UsageForm {
    QString id;       // "picture", "glyphs", "all": how a command names the form
    QStringList words;
};

struct CommandSpec {
    QString name;    // "export"; two words for one of a family ("font info")
    QString summary; // one line: what it does
    std::vector<UsageForm> forms;
    std::vector<OptionSpec> options; // -h/--help comes with every command
    QStringList notes;               // lines after the options in --help

    const OptionSpec *option(const QString &name) const;
    const UsageForm *form(const QString &id) const;
};

// The window's own options (no command word) as a command without a name.
const CommandSpec &WindowCommand();
// The commands, in the order help and the manual page list them.
const std::vector<CommandSpec> &Commands();
// The command the words start with ("export ...", "font info ..."), and how
// many words name it; none when the first word is no command.
struct FoundCommand {
    const CommandSpec *spec = nullptr;
    qsizetype words = 0;
};
FoundCommand FindCommand(const QStringList &words);
// True for the first word of a family of commands ("font" of "font info").
bool IsCommandFamily(const QString &word);

// The formats the commands write, as --format names them.
const QStringList &OutputFormatNames();
// The values every command reads the same way.
QStringList LayoutNames();
const QStringList &DitheringNames();
const QStringList &CStyleNames();
