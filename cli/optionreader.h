#pragma once
// The one reader of every command's words, by the command's declaration
// (cli/optiondecl.h): "--name value", "--name=value", flags, operands, "--"
// and -h/--help, with the same refusals for every command.

#include "cli/optiondecl.h"

#include <QString>
#include <QStringList>
#include <QStringView>
#include <cstdint>
#include <optional>
#include <vector>

struct OptionValues {
    struct Given {
        QString name; // as declared: "--version" also for "-v"
        QString value;
    };
    std::vector<Given> given; // in the order given
    QStringList operands;     // the words that are no options, in order
    bool help = false;        // -h or --help: print the command's help, nothing else
    QString problem;          // the first usage problem, empty when none

    bool has(const QString &name) const;
    // The option's value; empty when it is not given.
    QString value(const QString &name) const;
    // The first option given that `form` does not take; empty when none.
    QString outside(const UsageForm &form) const;
};

// Reads the words after the command's name, left to right. The first of a
// problem or a help request ends the reading: an unknown option, one given
// twice, a value missing or given to a flag, or a value outside a fixed set.
OptionValues ReadOptions(const CommandDecl &command, const QStringList &args);

// A number of the command line over the whole unsigned 64-bit range:
// decimal digits, or hexadecimal ones after "0x". None, with the problem,
// for anything else.
struct UnsignedCommandNumber {
    std::optional<std::uint64_t> value;
    QString problem;
};
UnsignedCommandNumber ParseUnsignedCommandNumber(QStringView text);

// The same, at most 2^63 - 1.
struct CommandNumber {
    std::optional<std::int64_t> value;
    QString problem;
};
CommandNumber ParseCommandNumber(QStringView text);

// The typed readings of option values. Each leaves `into` as it is when the
// option is not given, and returns the usage problem, empty when none.
// A whole number from low to high; `kind` ("a percentage") words the range.
QString NumberOption(const OptionValues &values, const QString &name, std::int64_t low, std::int64_t high,
                     std::int64_t &into, const QString &kind = {});
// An offset in a file: the whole unsigned range is read, so that a start
// past what a file offset can hold is refused as such, never wrapped.
QString OffsetOption(const OptionValues &values, const QString &name, std::int64_t &into);
// WIDTHxHEIGHT, each side from 1 to `most`; `whose` ("the glyph's") names
// the sides in a refusal.
QString SizeOption(const OptionValues &values, const QString &name, std::int64_t most, const QString &whose,
                   std::int64_t &width, std::int64_t &height);
