#pragma once
// What runs each command of the option table (commands/optiontable.cpp).

#include <QString>
#include <QStringList>
#include <QTextStream>

// Runs a command on the words after its name; the exit status.
using CommandRunner = int (*)(const QStringList &args, QTextStream &out, QTextStream &err);

// The runner of a declared command by its name; null for a name no runner
// serves (a test holds every declared command to have one).
CommandRunner RunnerOf(const QString &command);

// Runs the command the words start with ("export ...", "font info ...").
// The first word of a family alone, with --help or with no command of the
// family after it prints the family's help or a usage error.
int RunCommandWords(const QStringList &words, QTextStream &out, QTextStream &err);
