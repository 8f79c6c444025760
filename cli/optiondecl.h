#pragma once
// How a command of the command line and its options are declared. The one
// reader (cli/optionreader.h), each command's --help, the manual page and
// the bash completion (cli/commanddocs.h) are all made from declarations of
// this shape; the commands' own table is commands/optiontable.cpp.
//
// Widget-free and QtGui-free: the build runs it to write the manual page.

#include <QString>
#include <QStringList>
#include <vector>

// What the value of an option, or an operand, completes to in a shell.
enum class Completion { Nothing, Files, Folders, Choices };

struct OptionDecl {
    QString name;          // "--start", "-o"
    QString value;         // "N": how help and usage name the value; empty for a flag
    QString help;          // one line for --help and the manual page
    QStringList choices;   // the values it takes or suggests, for help and completion
    QString choiceNoun;    // set: only `choices` are taken, and a refusal names the value so ("layout");
                           // empty: the choices are suggestions and the command reads the value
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

struct CommandDecl {
    QString name;    // "export"; two words for one of a family ("font info")
    QString summary; // one line: what it does
    std::vector<UsageForm> forms;
    std::vector<OptionDecl> options; // -h/--help comes with every command
    QStringList notes;               // lines after the options in --help

    const OptionDecl *option(const QString &name) const;
    const UsageForm *form(const QString &id) const;
};

// Every command of a program: the window's own options as a command
// without a name, and the commands in the order help lists them.
struct CommandSet {
    const CommandDecl &window;
    const std::vector<CommandDecl> &commands;
};

// The command the words start with ("export ...", "font info ..."), and how
// many words name it; none when the first words name no command.
struct FoundCommand {
    const CommandDecl *decl = nullptr;
    qsizetype words = 0;
};
FoundCommand FindCommandIn(const std::vector<CommandDecl> &commands, const QStringList &words);
// The second words of a family ("info", "convert" of "font"); empty when
// `word` starts no command of two words.
QStringList FamilyMembers(const std::vector<CommandDecl> &commands, const QString &word);
