#pragma once
// What a program's declared commands (cli/optiondecl.h) say, written out: each
// command's --help, the program's --help, a usage error's two lines, the
// manual page's generated parts and the bash completion script.

#include "cli/optiondecl.h"

#include <QString>

// "quillbit export" or "quillbit" for the window.
QString CommandTitle(const CommandDecl &command);
// One usage line of a form, as --help shows it: "quillbit export DUMP --start N ...".
QString UsageLine(const CommandDecl &command, const UsageForm &form);

// The help of one command: its usage lines, its options (and -h, --help),
// its notes and the exit statuses.
QString CommandHelp(const CommandDecl &command);
// `quillbit --help`: the window's usage and options, then the commands.
QString ProgramHelp(const CommandSet &program);
// The help of a family ("font"): each of its commands' usage lines and
// summary, and where each one's own help is.
QString FamilyHelp(const CommandSet &program, const QString &family);
// A usage error as GNU tools print it: the problem, then where help is.
QString UsageErrorText(const CommandDecl &command, const QString &problem);

// The manual page made from its source: each marker line is replaced,
//   .\" quillbit-synopsis          the usage lines of the window and every command
//   .\" quillbit-options           the window's options
//   .\" quillbit-options NAME      a command's options, after its own prose
//   .\" quillbit-options-rest      every command without a marker of its own,
//                                  with its summary and options
// None when the source lacks a marker it needs; the page otherwise.
struct ManualPage {
    QString text;
    QString problem; // empty when made
};
ManualPage MakeManualPage(const QString &source, const CommandSet &program);

// The bash completion script: commands, options, fixed values, files.
QString BashCompletionScript(const CommandSet &program);
