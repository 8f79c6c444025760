#pragma once
// How every command ends: its help on standard output, a usage error as
// two lines (the problem, then where help is), a file fault as one line
// naming the file and the system's reason. The exit status goes with each.

#include "cli/optionreader.h"
#include "cli/optiondecl.h"

#include <QString>
#include <QStringList>
#include <QTextStream>
#include <functional>
#include <optional>

inline constexpr int ExitDone = 0;
inline constexpr int ExitFileFault = 1;
inline constexpr int ExitUsage = 2;

class CommandReport {
public:
    CommandReport(const CommandDecl &command, QTextStream &out, QTextStream &err);

    // The command's --help; ExitDone.
    int help() const;
    // "quillbit CMD: PROBLEM" and "Try 'quillbit CMD --help'."; ExitUsage.
    int usage(const QString &problem) const;
    // "quillbit CMD: PATH: REASON"; ExitFileFault.
    int fileFault(const QString &path, const QString &reason) const;
    // "quillbit CMD: TEXT", for what a command passes over and goes on.
    void note(const QString &text) const;

    // Reads the command's words into `values`. A help request or a usage
    // problem ends the command: its exit status; none when it goes on.
    std::optional<int> read(const QStringList &args, OptionValues &values) const;

    const CommandDecl &command() const { return command_; }
    QTextStream &out() const { return out_; }
    QTextStream &err() const { return err_; }

private:
    const CommandDecl &command_;
    QTextStream &out_;
    QTextStream &err_;
};

// What a command does once its words are read.
using CommandBody = std::function<int(const OptionValues &values, const CommandReport &report)>;
// Reads the words after the command's name by its declaration and runs
// `body` on them: a help request or a usage problem in the words ends the
// command first, with its exit status. Every command starts here.
int RunDeclared(const CommandDecl &command, const QStringList &args, QTextStream &out, QTextStream &err,
                const CommandBody &body);
