/*
 * Lookups over command declarations: an option by name or alias, a usage form by id, the longest
 * command name the words begin with, and a family's second words. Each is a linear scan. Returned
 * pointers point into the caller's vectors and are null when nothing matches.
 */
#include "cli/optiondecl.h"

const OptionDecl *CommandDecl::option(const QString &name) const
{
    for (const OptionDecl &o : options)
        if (o.name == name || (!o.alias.isEmpty() && o.alias == name))
            return &o;
    return nullptr;
}

const UsageForm *CommandDecl::form(const QString &id) const
{
    for (const UsageForm &f : forms)
        if (f.id == id)
            return &f;
    return nullptr;
}

FoundCommand FindCommandIn(const std::vector<CommandDecl> &commands, const QStringList &words)
{
    FoundCommand found;
    for (const CommandDecl &c : commands) {
        const QStringList name = c.name.split(u' ');
        // The longest name wins: with "font" and "font info" both declared, ["font", "info", "x"]
        // finds "font info" with words 2. Because the test is strict, the first of two names of
        // equal length is kept.
        if (name.size() > found.words && words.mid(0, name.size()) == name) {
            found.decl = &c;
            found.words = name.size();
        }
    }
    return found;
}

QStringList FamilyMembers(const std::vector<CommandDecl> &commands, const QString &word)
{
    QStringList members;
    for (const CommandDecl &c : commands)
        if (c.name.startsWith(word + u' '))
            members << c.name.section(u' ', 1, 1);
    return members;
}
