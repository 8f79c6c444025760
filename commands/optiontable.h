#pragma once
// Every command of the command line and its options, declared once
// (cli/optiondecl.h). The reader, each command's --help, the manual page
// and the bash completion are all made from these declarations, so none of
// them can drift from what the commands accept.

#include "cli/optiondecl.h"

#include <QString>
#include <QStringList>
#include <vector>

// The window's own options (no command word) as a command without a name.
const CommandDecl &WindowCommand();
// The commands, in the order help and the manual page list them.
const std::vector<CommandDecl> &Commands();
// Both, as the help, the manual page and the completion take them.
CommandSet ProgramCommands();
// The command the words start with ("export ...", "font info ...").
FoundCommand FindCommand(const QStringList &words);
// The declaration of a command by its name ("export"); it must exist.
const CommandDecl &CommandNamed(const QString &name);

// The formats the commands write, as --format names them.
const QStringList &OutputFormatNames();
// The names a --layout may start with: the five old layouts and the
// display presets (a description may add parts after them).
QStringList LayoutNames();
const QStringList &DitheringNames();
const QStringList &CStyleNames();
