/*
 * Builds the text users read about the command line from its declared commands and options: the
 * --help pages for the program, for one command and for a family of commands, the usage-error
 * message, a man page filled in at marker lines, and a bash completion script. Each word of a
 * usage form is parsed by formItem into an operand or an option, then rendered either as wrapped
 * plain text (usageItems, wrapped, optionLines) or as roff requests (manUsage, manOptions).
 * shownOptions adds -h, --help to every command's own options. ProgramHelp and the man page
 * synopsis take the window command's first usage form, so it must have at least one.
 */
#include "cli/commanddocs.h"

#include <QRegularExpression>
#include <algorithm>

namespace {

// wrapped breaks before any word that would take a line past this width, counting the line's
// leading `first` or `more` text; a word longer than this still goes whole onto a line of its own.
constexpr int LineWidth = 79;
const QString ExitStatusLine = QStringLiteral("Exit status: 0 done, 1 a file could not be read or written, 2 wrong usage.");

// One word of a usage form, read: an operand or an option, needed or not.
struct FormItem {
    QString name;  // "DUMP" or "--start"
    QString value; // the option's value as shown ("N"); empty for a flag or an operand
    bool optional = false;
    bool isOption = false;
};

// A bracketed word is optional; chopped(1) drops its last character as the closing bracket. For
// example, "[--start N]" gives name "--start", value "N", optional and an option, while "DUMP"
// gives a needed operand. An option named in the form but not declared, and shown without a value,
// gets an empty value, so it prints like a flag.
FormItem formItem(const CommandDecl &command, QString word)
{
    FormItem item;
    if (word.startsWith(u'[')) {
        item.optional = true;
        word = word.mid(1).chopped(1);
    }
    item.name = word.section(u' ', 0, 0);
    item.isOption = item.name.startsWith(u'-');
    if (item.isOption) {
        // A form may name the value its own way: "-o DIR".
        const OptionDecl *option = command.option(item.name);
        // section(' ', 1) keeps everything after the first space, so a value of several words
        // stays whole.
        item.value = word.contains(u' ') ? word.section(u' ', 1) : (option ? option->value : QString());
    }
    return item;
}

// Reverses formItem: "--start" with value "N", optional, gives back "[--start N]".
QString itemText(const FormItem &item)
{
    const QString text = item.value.isEmpty() ? item.name : item.name + u' ' + item.value;
    return item.optional ? u'[' + text + u']' : text;
}

// Words laid out on lines of at most LineWidth: the first after `first`,
// the others after `more`. A word is never split.
QString wrapped(const QStringList &words, const QString &first, const QString &more)
{
    // lineStart marks where the current line begins, so the width test measures only that line;
    // the first word of each line goes on without a test, which is why a word is never split and
    // an overlong word still gets a line.
    QString text = first;
    qsizetype lineStart = 0;
    bool lineEmpty = true;
    for (const QString &word : words) {
        if (!lineEmpty && text.size() - lineStart + 1 + word.size() > LineWidth) {
            text += u'\n';
            lineStart = text.size();
            text += more;
            lineEmpty = true;
        }
        if (!lineEmpty)
            text += u' ';
        text += word;
        lineEmpty = false;
    }
    // The result always ends with a newline; no words at all give `first` and a newline.
    return text + u'\n';
}

// The option's help with its values where they are a fixed set.
QString fullHelp(const OptionDecl &option)
{
    if (option.choices.isEmpty())
        return option.help;
    // For example, help "page layout", value "NAME" and choices ro and rw give "page layout; NAME:
    // ro, rw".
    return QStringLiteral("%1; %2: %3").arg(option.help, option.value, option.choices.join(QStringLiteral(", ")));
}

QString optionLabel(const OptionDecl &option)
{
    // Gives "-h, --help" for an option with an alias, and "--start N" for one that takes a value.
    QString label = option.alias.isEmpty() ? option.name : option.alias + QStringLiteral(", ") + option.name;
    if (option.takesValue())
        label += u' ' + option.value;
    return label;
}

// The options --help shows for a command: its own and -h, --help.
std::vector<OptionDecl> shownOptions(const CommandDecl &command)
{
    std::vector<OptionDecl> options = command.options;
    // Appended last, so -h, --help is listed after the command's own options and completes nothing
    // after it.
    options.push_back({"--help", {}, "print this help and exit", {}, {}, Completion::Nothing, "-h"});
    return options;
}

QString optionLines(const std::vector<OptionDecl> &options)
{
    // The help column follows the widest label, counted as at most 20 characters, so one long
    // label does not push every help text right.
    constexpr qsizetype MostLabel = 20;
    qsizetype column = 0;
    for (const OptionDecl &o : options)
        column = std::max(column, std::min(optionLabel(o).size(), MostLabel));
    column += 4; // two before the label, two after
    QString text;
    for (const OptionDecl &o : options) {
        const QString label = QStringLiteral("  ") + optionLabel(o);
        const QString indent(column, u' ');
        // Labels of up to 14 characters give a column of 18, and "  --start N" (11) fits with at
        // least two spaces before its help; a longer label, whose width was capped, takes a line
        // of its own, with its help indented to the column on the next line.
        if (label.size() + 2 > column)
            text += label + u'\n' + wrapped(fullHelp(o).split(u' '), indent, indent);
        else
            text += wrapped(fullHelp(o).split(u' '), label.leftJustified(column), indent);
    }
    return text;
}

QString sentence(const QString &fragment)
{
    // Capitalises only the first character and adds a full stop; an empty fragment gives ".".
    return fragment.left(1).toUpper() + fragment.mid(1) + u'.';
}

// Roff text: dashes are minus signs (so that a copied option works), a
// backslash is printed as one, and a line never starts as a request.
QString roff(const QString &text)
{
    QString out = text;
    // Backslashes are escaped first, since doing it after would double the backslash of each "\-"
    // into "\e-".
    out.replace(u'\\', QStringLiteral("\\e")).replace(u'-', QStringLiteral("\\-"));
    // A roff line starting with a dot or apostrophe is read as a request; "\&" is a zero-width
    // character that stops this.
    if (out.startsWith(u'.') || out.startsWith(u'\''))
        out.prepend(QStringLiteral("\\&"));
    return out;
}

QString manUsage(const CommandDecl &command, const UsageForm &form)
{
    QString text = QStringLiteral(".B %1\n").arg(roff(CommandTitle(command)));
    // An empty name is the program itself, which takes general options before its form's words.
    if (command.name.isEmpty())
        text += QStringLiteral(".RI [ OPTION ]...\n");
    for (const QString &word : form.words) {
        const FormItem item = formItem(command, word);
        const QString name = roff(item.name);
        // Operands are italic and options bold; ".BI name \" value\"" joins the bold name and
        // italic value with the quoted space, and an optional option with a value spreads its
        // brackets over a .RB and an .IR line.
        if (!item.isOption)
            text += item.optional ? QStringLiteral(".RI [ %1 ]\n").arg(name) : QStringLiteral(".I %1\n").arg(name);
        else if (item.value.isEmpty())
            text += item.optional ? QStringLiteral(".RB [ %1 ]\n").arg(name) : QStringLiteral(".B %1\n").arg(name);
        else if (item.optional)
            text += QStringLiteral(".RB [ %1\n.IR %2 ]\n").arg(name, roff(item.value));
        else
            text += QStringLiteral(".BI %1 \" %2\"\n").arg(name, roff(item.value));
    }
    return text;
}

QString manOptions(const CommandDecl &command)
{
    QString text;
    for (const OptionDecl &o : shownOptions(command)) {
        text += QStringLiteral(".TP\n");
        // An option with an alias shows both in bold, joined by a roman comma.
        if (!o.alias.isEmpty())
            text += QStringLiteral(".BR %1 \", \" %2\n").arg(roff(o.alias), roff(o.name));
        else if (o.takesValue())
            text += QStringLiteral(".BI %1 \" %2\"\n").arg(roff(o.name), roff(o.value));
        else
            text += QStringLiteral(".B %1\n").arg(roff(o.name));
        // The help is made a sentence before roff escaping, so a leading dot in it is still
        // guarded.
        text += roff(sentence(fullHelp(o))) + u'\n';
    }
    return text;
}

// A word list for the shell, quoted for a double-quoted string.
QString shellWords(const QStringList &words)
{
    return words.join(u' ');
}

QStringList optionWords(const CommandDecl &command)
{
    // Each option's alias comes before its name, and -h and --help are always among the words.
    QStringList words;
    for (const OptionDecl &o : shownOptions(command)) {
        if (!o.alias.isEmpty())
            words << o.alias;
        words << o.name;
    }
    return words;
}

// The shell's case for the word after an option of `command`.
QString valueCases(const CommandDecl &command)
{
    // The case branches run when the word before the cursor is one of this command's options that
    // takes a value.
    QString text;
    QStringList plain;
    for (const OptionDecl &o : command.options) {
        // A flag's following word is completed as usual, so it needs no branch.
        if (!o.takesValue())
            continue;
        switch (o.completion) {
        case Completion::Choices:
            text += QStringLiteral("                %1) COMPREPLY=($(compgen -W \"%2\" -- \"$cur\")); return ;;\n")
                        .arg(o.name, shellWords(o.choices));
            break;
        case Completion::Files:
            // _quillbit_files and _quillbit_folders are the shell functions BashCompletionScript
            // writes at the top of the script.
            text += QStringLiteral("                %1) _quillbit_files; return ;;\n").arg(o.name);
            break;
        case Completion::Folders:
            text += QStringLiteral("                %1) _quillbit_folders; return ;;\n").arg(o.name);
            break;
        case Completion::Nothing:
            plain << o.name;
            break;
        }
    }
    // Options that take a free value share one branch, "a|b) return", so nothing, not even file
    // names, is offered for their value.
    if (!plain.isEmpty())
        text += QStringLiteral("                %1) return ;;\n").arg(plain.join(u'|'));
    return text;
}

} // namespace

QString CommandTitle(const CommandDecl &command)
{
    // An empty command name is the program itself, titled "quillbit".
    return command.name.isEmpty() ? QStringLiteral("quillbit") : QStringLiteral("quillbit ") + command.name;
}

namespace {

// The usage line's items: "quillbit export", "DUMP", "--start N", "[--invert]".
QStringList usageItems(const CommandDecl &command, const UsageForm &form)
{
    // The program's own form gets "[OPTION]..." after its title, as manUsage does in roff.
    QStringList items{CommandTitle(command)};
    if (command.name.isEmpty())
        items << QStringLiteral("[OPTION]...");
    for (const QString &word : form.words)
        items << itemText(formItem(command, word));
    return items;
}

} // namespace

QString UsageLine(const CommandDecl &command, const UsageForm &form)
{
    return usageItems(command, form).join(u' ');
}

QString CommandHelp(const CommandDecl &command)
{
    // Each usage form is wrapped with its continuation lines indented six spaces, under the
    // title's first line.
    QString text = QStringLiteral("Usage:\n");
    for (const UsageForm &form : command.forms)
        text += wrapped(usageItems(command, form), QStringLiteral("  "), QStringLiteral("      "));
    text += sentence(command.summary) + u'\n';
    text += QStringLiteral("\nOptions:\n") + optionLines(shownOptions(command));
    if (!command.notes.isEmpty())
        text += u'\n' + command.notes.join(u'\n') + u'\n';
    return text + u'\n' + ExitStatusLine + u'\n';
}

QString ProgramHelp(const CommandSet &program)
{
    const CommandDecl &window = program.window;
    // forms.front() needs the window command to have at least one usage form.
    QString text = QStringLiteral("Usage: ") + UsageLine(window, window.forms.front()) + u'\n';
    text += sentence(window.summary) + u'\n';
    text += u'\n' + optionLines(shownOptions(window));
    // The window's notes are always printed, so empty notes still leave a blank line.
    text += u'\n' + window.notes.join(u'\n') + u'\n';
    text += QStringLiteral("\nCommands for scripts:\n");
    qsizetype column = 0;
    // The column fits the longest title plus four: "quillbit font info" (18) gives 22, and with
    // its two-space indent the title is padded to 22, leaving two spaces before its summary.
    for (const CommandDecl &c : program.commands)
        column = std::max(column, CommandTitle(c).size() + 4);
    for (const CommandDecl &c : program.commands)
        text += wrapped(c.summary.split(u' '), (QStringLiteral("  ") + CommandTitle(c)).leftJustified(column),
                        QString(column, u' '));
    text += QStringLiteral("\"quillbit COMMAND --help\" prints a command's usage and options.\n");
    return text + ExitStatusLine + u'\n';
}

QString FamilyHelp(const CommandSet &program, const QString &family)
{
    QString text = QStringLiteral("Usage:\n");
    QString summaries;
    for (const CommandDecl &c : program.commands) {
        // Only two-word names under the family count: family "font" takes "font info" but neither
        // a command named "font" nor "fontx".
        if (!c.name.startsWith(family + u' '))
            continue;
        for (const UsageForm &form : c.forms)
            text += wrapped(usageItems(c, form), QStringLiteral("  "), QStringLiteral("      "));
        // Summaries are gathered apart, so every usage line of the family is printed before any
        // summary.
        summaries += wrapped(c.summary.split(u' '), QStringLiteral("  %1: ").arg(c.name), QStringLiteral("    "));
    }
    text += u'\n' + summaries;
    text += QStringLiteral("\"quillbit %1 COMMAND --help\" prints a command's usage and options.\n").arg(family);
    return text + ExitStatusLine + u'\n';
}

QString UsageErrorText(const CommandDecl &command, const QString &problem)
{
    const QString title = CommandTitle(command);
    // For example: "quillbit export: no such file\nTry 'quillbit export --help'.".
    return QStringLiteral("%1: %2\nTry '%1 --help'.\n").arg(title, problem);
}

ManualPage MakeManualPage(const QString &source, const CommandSet &program)
{
    // Markers are roff comment lines, ".\" quillbit-KIND" with an optional name after a space;
    // each one is replaced by generated text and itself dropped.
    static const QRegularExpression Marker(QStringLiteral("^\\.\\\\\" quillbit-([a-z-]+)(?: (.+))?$"));
    ManualPage page;
    QStringList marked;
    QString text;
    bool restDone = false;
    const QStringList lines = source.split(u'\n');
    for (qsizetype i = 0; i < lines.size(); ++i) {
        const QString &line = lines[i];
        const QRegularExpressionMatch m = Marker.match(line);
        if (!m.hasMatch()) {
            // Plain lines are copied with a newline after all but the last, so the source's ending
            // is kept as it was.
            text += line;
            if (i + 1 < lines.size())
                text += u'\n';
            continue;
        }
        const QString kind = m.captured(1);
        const QString name = m.captured(2);
        if (kind == QLatin1String("synopsis")) {
            // Options are never hyphenated nor spread apart.
            const CommandDecl &window = program.window;
            // .nh and ".ad l" turn off hyphenation and justification for the synopsis, and ".ad"
            // and ".hy" after it turn them back on; .br starts each command's form on a line of
            // its own.
            text += QStringLiteral(".nh\n.ad l\n") + manUsage(window, window.forms.front());
            for (const CommandDecl &c : program.commands)
                for (const UsageForm &form : c.forms)
                    text += QStringLiteral(".br\n") + manUsage(c, form);
            text += QStringLiteral(".ad\n.hy\n");
        } else if (kind == QLatin1String("options") && name.isEmpty()) {
            text += manOptions(program.window);
        } else if (kind == QLatin1String("options")) {
            const FoundCommand found = FindCommandIn(program.commands, name.split(u' '));
            // FindCommandIn may stop at a shorter command than the words name, so the name must
            // match exactly; otherwise the page carries only the problem, with its line counted
            // from 1, and no text.
            if (!found.decl || found.decl->name != name) {
                page.problem = QStringLiteral("line %1: no command \"%2\"").arg(i + 1).arg(name);
                return page;
            }
            text += manOptions(*found.decl);
            marked << name;
        } else if (kind == QLatin1String("options-rest")) {
            restDone = true;
            for (const CommandDecl &c : program.commands) {
                // Every command lacking its own options marker anywhere in the source, before or
                // after this point, is placed here under a subheading of its title and summary.
                if (source.contains(QStringLiteral(".\\\" quillbit-options %1\n").arg(c.name)))
                    continue;
                text += QStringLiteral(".SS \"%1\"\n%2\n").arg(roff(CommandTitle(c)), roff(sentence(c.summary)));
                text += manOptions(c);
            }
        } else {
            page.problem = QStringLiteral("line %1: unknown marker \"%2\"").arg(i + 1).arg(line);
            return page;
        }
    }
    // A missing options-rest marker is reported before a missing synopsis, and text is set only
    // when neither is missing.
    if (!restDone)
        page.problem = QStringLiteral("no \".\\\" quillbit-options-rest\" line: a new command would be left out");
    else if (!source.contains(QStringLiteral(".\\\" quillbit-synopsis")))
        page.problem = QStringLiteral("no \".\\\" quillbit-synopsis\" line");
    else
        page.text = text;
    return page;
}

QString BashCompletionScript(const CommandSet &program)
{
    QString commands;   // the words that may follow "quillbit"
    QString detection;  // which command the words before the cursor name
    QString perCommand; // what each command completes
    QStringList firstWords;
    // Longer names first: "font info" before a "font" of its own.
    std::vector<const CommandDecl *> byLength;
    for (const CommandDecl &c : program.commands)
        byLength.push_back(&c);
    std::stable_sort(byLength.begin(), byLength.end(), [](const CommandDecl *a, const CommandDecl *b) {
        return a->name.count(u' ') > b->name.count(u' ');
    });
    QStringList families; // "font" of "font info": its second words
    QString familyCases;
    for (const CommandDecl *c : byLength) {
        const QStringList name = c->name.split(u' ');
        if (!firstWords.contains(name[0]))
            firstWords << name[0];
        QString test = QStringLiteral("[ \"${COMP_WORDS[1]}\" = %1 ]").arg(name[0]);
        if (name.size() > 1)
            test += QStringLiteral(" && [ \"${COMP_WORDS[2]}\" = %1 ]").arg(name[1]);
        // Each detection line sets the command only when none is set yet, so the first match in
        // this order wins; the cursor must be past the name, so "font info" needs COMP_CWORD above
        // 2.
        detection += QStringLiteral("    if [ -z \"$command\" ] && [ \"$COMP_CWORD\" -gt %1 ] && %2; then command=\"%3\"; fi\n")
                         .arg(name.size())
                         .arg(test, c->name);
        perCommand += QStringLiteral("        \"%1\")\n            case \"$prev\" in\n%2            esac\n"
                                     "            opts=\"%3\" ;;\n")
                          .arg(c->name, valueCases(*c), shellWords(optionWords(*c)));
    }
    // Families are found in declared order, each once; their second words are offered when the
    // cursor is on the second word and no command was detected.
    for (const CommandDecl &c : program.commands) {
        const QStringList name = c.name.split(u' ');
        if (name.size() > 1 && !families.contains(name[0])) {
            families << name[0];
            QStringList seconds;
            for (const CommandDecl &d : program.commands)
                if (d.name.startsWith(name[0] + u' '))
                    seconds << d.name.section(u' ', 1, 1);
            familyCases += QStringLiteral("                %1) COMPREPLY=($(compgen -W \"%2\" -- \"$cur\")); return ;;\n")
                               .arg(name[0], shellWords(seconds));
        }
    }
    // When no command has two words, a branch matching only an empty word, which does nothing,
    // stands in for the family cases.
    if (familyCases.isEmpty())
        familyCases = QStringLiteral("                '') ;;\n");
    // The program's own option words, offered when no command was detected and the word being
    // completed starts with a dash.
    const QString window = shellWords(optionWords(program.window));

    // The substitutions are %1 detection, %2 family cases, %3 the program's options, %4 the first
    // words and %5 each command's branch; multi-argument arg replaces them all at once, so a "%"
    // inside a substituted text is not replaced again.
    return QStringLiteral(
               "# bash completion for quillbit: its commands, their options, the values\n"
               "# of options that take a fixed set, and files. Made by the build from the\n"
               "# program's option table.\n"
               "\n"
               "_quillbit_files() {\n"
               "    compopt -o filenames 2>/dev/null\n"
               "    COMPREPLY=($(compgen -f -- \"$cur\"))\n"
               "}\n"
               "\n"
               "_quillbit_folders() {\n"
               "    compopt -o filenames 2>/dev/null\n"
               "    COMPREPLY=($(compgen -d -- \"$cur\"))\n"
               "}\n"
               "\n"
               "_quillbit() {\n"
               "    local cur=\"${COMP_WORDS[COMP_CWORD]}\" prev=\"\" command=\"\" opts=\"\" i\n"
               "    [ \"$COMP_CWORD\" -gt 0 ] && prev=\"${COMP_WORDS[COMP_CWORD-1]}\"\n"
               "    # \"--layout=ro\" comes as \"--layout\", \"=\", \"ro\": the option is the word before the \"=\".\n"
               "    if [ \"$cur\" = \"=\" ]; then\n"
               "        cur=\"\"\n"
               "    elif [ \"$prev\" = \"=\" ] && [ \"$COMP_CWORD\" -gt 1 ]; then\n"
               "        prev=\"${COMP_WORDS[COMP_CWORD-2]}\"\n"
               "    fi\n"
               "    # After \"--\" every word is a file.\n"
               "    for ((i = 1; i < COMP_CWORD; i++)); do\n"
               "        if [ \"${COMP_WORDS[i]}\" = \"--\" ]; then _quillbit_files; return; fi\n"
               "    done\n"
               "%1"
               "    if [ -z \"$command\" ]; then\n"
               "        if [ \"$COMP_CWORD\" -eq 2 ]; then\n"
               "            case \"${COMP_WORDS[1]}\" in\n"
               "%2"
               "            esac\n"
               "        fi\n"
               "        if [[ \"$cur\" == -* ]]; then\n"
               "            COMPREPLY=($(compgen -W \"%3\" -- \"$cur\"))\n"
               "        else\n"
               "            _quillbit_files\n"
               "            [ \"$COMP_CWORD\" -eq 1 ] && COMPREPLY+=($(compgen -W \"%4\" -- \"$cur\"))\n"
               "        fi\n"
               "        return\n"
               "    fi\n"
               "    case \"$command\" in\n"
               "%5"
               "    esac\n"
               "    if [[ \"$cur\" == -* ]]; then\n"
               "        COMPREPLY=($(compgen -W \"$opts\" -- \"$cur\"))\n"
               "    else\n"
               "        _quillbit_files\n"
               "    fi\n"
               "}\n"
               "\n"
               "complete -F _quillbit quillbit\n")
        .arg(detection, familyCases, window, shellWords(firstWords), perCommand);
}
