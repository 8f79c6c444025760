/*
 * ReadOptions walks a command's words once, sorting each into operands or a declared option with
 * its value. It stops at the first help request or problem, so at most one problem is reported.
 * The number readers build on one another. ParseUnsignedCommandNumber reads the whole unsigned
 * range with an overflow check, and ParseCommandNumber narrows that to int64. NumberOption,
 * OffsetOption and SizeOption apply these to values ReadOptions has already gathered, writing
 * their outputs only when every check passes.
 */
#include "cli/optionreader.h"

#include <QRegularExpression>
#include <limits>

namespace {

// The largest value the signed results can hold; unsigned readings above it are refused.
constexpr std::int64_t MaxOffset = std::numeric_limits<std::int64_t>::max();

bool isOption(const QString &word)
{
    // A lone "-" stays an operand, usually meaning standard input or output.
    return word.startsWith(u'-') && word != QLatin1String("-");
}

} // namespace

bool OptionValues::has(const QString &name) const
{
    // Matches the declared name that ReadOptions stores, so after "-v" the lookup must use
    // has("--version").
    for (const Given &g : given)
        if (g.name == name)
            return true;
    return false;
}

QString OptionValues::value(const QString &name) const
{
    for (const Given &g : given)
        if (g.name == name)
            return g.value;
    return {};
}

QString OptionValues::outside(const UsageForm &form) const
{
    // Brackets are stripped and only the first space-separated part of each form word is compared,
    // so "[--layout]" yields "--layout" and "-o DIR" yields "-o". Operands such as "DUMP" never
    // match an option.
    for (const Given &g : given) {
        bool taken = false;
        for (const QString &word : form.words) {
            QString name = word;
            if (name.startsWith(u'['))
                name = name.mid(1).chopped(1);
            if (name.section(u' ', 0, 0) == g.name)
                taken = true;
        }
        if (!taken)
            return g.name;
    }
    return {};
}

OptionValues ReadOptions(const CommandDecl &command, const QStringList &args)
{
    OptionValues read;
    bool optionsEnded = false;
    for (qsizetype i = 0; i < args.size(); ++i) {
        const QString &word = args[i];
        // After "--", even "-x" is taken as an operand.
        if (optionsEnded || !isOption(word)) {
            read.operands << word;
            continue;
        }
        if (word == QLatin1String("--")) {
            optionsEnded = true;
            continue;
        }
        if (word == QLatin1String("--help") || word == QLatin1String("-h")) {
            read.help = true;
            return read;
        }
        // The name ends at the first "=": "--start=0x10" gives "--start" and "0x10", and "--x=a=b"
        // gives the value "a=b".
        const qsizetype equals = word.indexOf(u'=');
        const QString name = equals < 0 ? word : word.left(equals);
        // An alias is accepted here, but from this point the declared name is recorded. Refusals
        // still quote the name as it was typed.
        const OptionDecl *option = command.option(name);
        if (!option) {
            read.problem = QStringLiteral("unknown option %1").arg(name);
            return read;
        }
        // Because of that, "--version -v" counts as the same option given twice.
        if (read.has(option->name)) {
            read.problem = QStringLiteral("%1 is given twice").arg(name);
            return read;
        }
        QString value;
        if (!option->takesValue()) {
            if (equals >= 0) {
                read.problem = QStringLiteral("%1 takes no value").arg(name);
                return read;
            }
        } else if (equals >= 0) {
            // "--start=" yields an empty value, which is accepted at this point.
            value = word.mid(equals + 1);
        } else if (i + 1 < args.size()) {
            // The next word is taken as the value even if it starts with "-", so "--name -x" gives
            // "-x".
            value = args[++i];
        } else {
            read.problem = QStringLiteral("%1 needs a value").arg(name);
            return read;
        }
        // Choices are enforced only when choiceNoun is set; otherwise they are just suggestions
        // and any value passes. A refusal lists every choice, joined by ", ".
        if (!option->choiceNoun.isEmpty() && !option->choices.contains(value)) {
            read.problem = QStringLiteral("unknown %1 \"%2\" (%3)")
                               .arg(option->choiceNoun, value, option->choices.join(QStringLiteral(", ")));
            return read;
        }
        read.given.push_back({option->name, value});
    }
    return read;
}

UnsignedCommandNumber ParseUnsignedCommandNumber(QStringView text)
{
    // The leading "-" is refused before any digit is read, so "-0" is refused too.
    if (text.startsWith(u'-'))
        return {std::nullopt, QStringLiteral("negative numbers are refused: %1").arg(text)};
    // "0x" on its own, or empty text, leaves no digits and is refused as not a number.
    const bool hex = text.startsWith(QLatin1String("0x")) || text.startsWith(QLatin1String("0X"));
    const QStringView digits = hex ? text.sliced(2) : text;
    if (digits.isEmpty())
        return {std::nullopt, QStringLiteral("not a number: \"%1\"").arg(text)};
    const std::uint64_t base = hex ? 16 : 10;
    std::uint64_t value = 0;
    for (const QChar c : digits) {
        // Only ASCII digits count, since isDigit alone would accept other Unicode digits. Hex
        // letters count only after the prefix, so "ff" on its own is not a number.
        const int d = c.isDigit() && c.unicode() < 128   ? c.unicode() - u'0'
                      : hex && c >= u'a' && c <= u'f'    ? c.unicode() - u'a' + 10
                      : hex && c >= u'A' && c <= u'F'    ? c.unicode() - u'A' + 10
                                                         : -1;
        if (d < 0)
            return {std::nullopt, QStringLiteral("not a number: \"%1\"").arg(text)};
        // value * base + d overflows exactly when value > (max - d) / base. Worked example: for
        // "18446744073709551616" the last step has value 1844674407370955161 and d 6, against (max
        // - 6) / 10 = 1844674407370955160, so it is refused. With d 5 the limit is ...161 and the
        // result is exactly max.
        if (value > (std::numeric_limits<std::uint64_t>::max() - std::uint64_t(d)) / base)
            return {std::nullopt, QStringLiteral("too large for 64 bits: %1").arg(text)};
        value = value * base + std::uint64_t(d);
    }
    return {value, {}};
}

CommandNumber ParseCommandNumber(QStringView text)
{
    const UnsignedCommandNumber number = ParseUnsignedCommandNumber(text);
    if (!number.value)
        return {std::nullopt, number.problem};
    // The value fits in 64 unsigned bits but not in the signed result; the message is the same as
    // for unsigned overflow.
    if (*number.value > std::uint64_t(MaxOffset))
        return {std::nullopt, QStringLiteral("too large for 64 bits: %1").arg(text)};
    return {std::int64_t(*number.value), {}};
}

QString NumberOption(const OptionValues &values, const QString &name, std::int64_t low, std::int64_t high,
                     std::int64_t &into, const QString &kind)
{
    if (!values.has(name))
        return {};
    const QString text = values.value(name);
    const CommandNumber number = ParseCommandNumber(text);
    // A value that cannot be parsed and one out of range get the same message; the parser's own
    // problem is dropped. For example, --threshold with range 0 to 100, kind "a percentage" and
    // text 150 gives "--threshold must be a percentage from 0 to 100, not 150".
    if (!number.value || *number.value < low || *number.value > high)
        return QStringLiteral("%1 must be %2from %3 to %4, not %5")
            .arg(name, kind.isEmpty() ? QString() : kind + u' ')
            .arg(low)
            .arg(high)
            .arg(text);
    into = *number.value;
    return {};
}

QString OffsetOption(const OptionValues &values, const QString &name, std::int64_t &into)
{
    if (!values.has(name))
        return {};
    const QString text = values.value(name);
    const UnsignedCommandNumber number = ParseUnsignedCommandNumber(text);
    if (!number.value)
        return QStringLiteral("%1: %2").arg(name, number.problem);
    // Values past int64 get their own message naming the largest offset instead of the generic
    // 64-bit one.
    if (*number.value > std::uint64_t(MaxOffset))
        return QStringLiteral("%1: %2 is past the largest offset a file can have, %3").arg(name, text).arg(MaxOffset);
    into = std::int64_t(*number.value);
    return {};
}

QString SizeOption(const OptionValues &values, const QString &name, std::int64_t most, const QString &whose,
                   std::int64_t &width, std::int64_t &height)
{
    if (!values.has(name))
        return {};
    const QString text = values.value(name);
    // \w+ also matches letters, so greedy matching backtracks to the last x that leaves a word
    // behind it. "0x10x8" splits into "0x10" and "8" and reads as 16 by 8. Spaces around either
    // side are allowed.
    static const QRegularExpression Size(QStringLiteral("^\\s*(\\w+)\\s*[xX]\\s*(\\w+)\\s*$"));
    const QRegularExpressionMatch match = Size.match(text);
    const QString shape = QStringLiteral("%1 takes WIDTHxHEIGHT, such as 8x8").arg(name);
    if (!match.hasMatch())
        return QStringLiteral("%1, not %2").arg(shape, text);
    const QString sides[] = {match.captured(1), match.captured(2)};
    const char *sideNames[] = {"width", "height"};
    std::int64_t read[2] = {};
    for (int k = 0; k < 2; ++k) {
        const CommandNumber number = ParseCommandNumber(sides[k]);
        // Each side must be 1 to `most`; the first side that fails is named in the refusal.
        if (!number.value || *number.value < 1 || *number.value > most)
            return QStringLiteral("%1: %2 %3 must be from 1 to %4, not %5")
                .arg(shape, whose, QLatin1String(sideNames[k]))
                .arg(most)
                .arg(sides[k]);
        read[k] = *number.value;
    }
    // Width and height are written together, and only after both sides pass.
    width = read[0];
    height = read[1];
    return {};
}
