/*
 * Lookups over CommandSpec declarations: an option by name or alias, a usage form by id, the
 * longest declared command name the words begin with, and the second words of a family. Each is a
 * linear scan. Returned pointers point into the caller's vectors and are null when nothing
 * matches.
 */
#include "cli/optionspec.h"

const OptionSpec *CommandSpec::option(const QString &name) const
{
    for (const OptionSpec &o : options)
        if (o.name == name || (!o.alias.isEmpty() && o.alias == name))
            return &o;
    return nullptr;
}

const UsageForm *CommandSpec::form(const QString &id) const
{
    for (const UsageForm &f : forms)
        if (f.id == id)
            return &f;
    return nullptr;
}

FoundCommand FindCommandIn(const std::vector<CommandSpec> &commands, const QStringList &words)
{
    FoundCommand found;
    for (const CommandSpec &c : commands) {
        const QStringList name = c.name.split(u' ');
        // The strict comparison keeps the longest name; for ["font", "info"], "font info" (2
        // words) replaces "font" (1 word).
        if (name.size() > found.words && words.mid(0, name.size()) == name) {
            found.spec = &c;
            found.words = name.size();
        }
    }
    return found;
}

QStringList FamilyMembers(const std::vector<CommandSpec> &commands, const QString &word)
{
    QStringList members;
    for (const CommandSpec &c : commands)
        if (c.name.startsWith(word + u' '))
            members << c.name.section(u' ', 1, 1);
    return members;
}
