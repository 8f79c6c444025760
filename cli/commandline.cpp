/*
 * Turns the words after the program's name into one CommandLine. If the first word is export,
 * import, convert, list, font or guess, that command is chosen and the remaining words are handed
 * over unread. Otherwise the words are read left to right as the window's options plus at most one
 * dump path. Qt's own options are skipped, along with the next word when they take a value. Help,
 * version and every usage error return at once and drop whatever was read before them.
 */
#include "cli/commandline.h"

#include <array>

#ifndef QUILLBIT_VERSION
#error "QUILLBIT_VERSION comes from the project's version in CMakeLists.txt"
#endif

namespace {

// The options that QGuiApplication and QApplication take for themselves and
// remove from the arguments; those of the first group take the next word as
// their value. Qt accepts each with one dash or two.
constexpr std::array QtOptionsWithValue{"platform", "platformpluginpath", "platformtheme", "plugin",
                                        "qwindowgeometry", "qwindowicon", "qwindowtitle", "session",
                                        "display", "geometry", "style", "stylesheet"};
// Qt options that take no value; each is skipped as a single word.
constexpr std::array QtFlags{"reverse", "widgetcount", "nograb", "dograb", "sync"};

// The option's name without its dashes, when it is one of Qt's.
template <std::size_t N> bool isOneOf(const QString &name, const std::array<const char *, N> &names)
{
    // Exact, case-sensitive comparison against each listed name in turn.
    for (const char *known : names)
        if (name == QLatin1String(known))
            return true;
    return false;
}

// Strips two dashes from a word starting with "--" and one otherwise. So "--style=Fusion" gives
// "style=Fusion" and "-platform" gives "platform".
QString optionName(const QString &word)
{
    return word.mid(word.startsWith(QLatin1String("--")) ? 2 : 1);
}

// Only the action and the message are set; dumpPath and arguments stay empty.
CommandLine usageError(const QString &message)
{
    CommandLine line;
    line.action = CommandLine::Action::UsageError;
    line.message = message;
    return line;
}

} // namespace

CommandLine ParseCommandLine(const QStringList &words)
{
    CommandLine line;
    // Only the first word can name a command. In "DUMP export", "export" becomes a second dump
    // path and is refused.
    if (!words.isEmpty() && (words.front() == QLatin1String("export") || words.front() == QLatin1String("import")
                             || words.front() == QLatin1String("convert"))) {
        line.action = words.front() == QLatin1String("export")   ? CommandLine::Action::Export
                      : words.front() == QLatin1String("import") ? CommandLine::Action::Import
                                                                 : CommandLine::Action::Convert;
        line.arguments = words.mid(1);
        return line;
    }
    if (!words.isEmpty()
        && (words.front() == QLatin1String("list") || words.front() == QLatin1String("font")
            || words.front() == QLatin1String("guess"))) {
        line.action = words.front() == QLatin1String("list")   ? CommandLine::Action::List
                      : words.front() == QLatin1String("font") ? CommandLine::Action::Font
                                                               : CommandLine::Action::Guess;
        line.arguments = words.mid(1);
        return line;
    }

    bool optionsEnded = false;
    for (qsizetype i = 0; i < words.size(); ++i) {
        const QString &word = words[i];
        // A lone "-" is a path, not an option. After "--", every word is a path, including a
        // second "--".
        const bool isOption = !optionsEnded && word.startsWith(u'-') && word != QLatin1String("-");
        if (!isOption) {
            // A second non-option word, as in "a.bin b.bin", is refused rather than replacing the
            // first.
            if (line.dumpPath)
                return usageError(QStringLiteral("only one dump file can be opened: \"%1\"").arg(word));
            line.dumpPath = word;
            continue;
        }
        if (word == QLatin1String("--")) {
            optionsEnded = true;
        } else if (word == QLatin1String("-h") || word == QLatin1String("--help")) {
            // Builds a fresh CommandLine from its four members in order, so a dump path read
            // earlier is dropped.
            return CommandLine{CommandLine::Action::PrintHelp, {}, {}, {}};
        } else if (word == QLatin1String("-v") || word == QLatin1String("--version")) {
            return CommandLine{CommandLine::Action::PrintVersion, {}, {}, {}};
        } else {
            const QString name = optionName(word);
            // The part before "=", so "--style=Fusion" is matched as "style".
            const QString bareName = name.section(u'=', 0, 0);
            // Flags are matched on the whole name, so "-sync=1" is not a flag and ends up as an
            // unknown option.
            if (isOneOf(name, QtFlags))
                continue;
            if (isOneOf(bareName, QtOptionsWithValue)) {
                // "-style=Fusion" carries its value in the same word, so nothing more is consumed.
                if (name.contains(u'='))
                    continue;
                if (i + 1 >= words.size())
                    return usageError(QStringLiteral("option \"%1\" needs a value").arg(word));
                // Skips the value word even if it starts with "-", as in "-style -x".
                ++i;
                continue;
            }
            return usageError(QStringLiteral("unknown option \"%1\"").arg(word));
        }
    }
    // An empty list, or one holding only Qt's options, leaves ShowWindow with no dump path.
    return line;
}

QString VersionText()
{
    // Adjacent literals are joined, so QUILLBIT_VERSION must expand to a string literal.
    return QStringLiteral("quillbit " QUILLBIT_VERSION "\n");
}
