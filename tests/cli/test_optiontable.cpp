// The command line's one option table and its one reader: how words are
// read, and that help, usage lines and the manual page say what the reader
// takes.
#include "cli/commanddocs.h"
#include "cli/optionreader.h"
#include "commands/optiontable.h"
#include "graph/layoutdescription.h"
#include "graph/layouts.h"
#include "picturefiles/pictureconvert.h"
#include "text/cwriter.h"

#include <QFile>
#include <QRegularExpression>
#include <QSet>
#include <gtest/gtest.h>

namespace {

// Capitalizes the first letter and appends a period, so "a command for the reader's tests" becomes
// "A command for the reader's tests.". The help shows a summary in this form, right where its
// usage lines end. An empty fragment gives just ".".
QString sentence(const QString &fragment)
{
    return fragment.left(1).toUpper() + fragment.mid(1) + u'.';
}

// A command of our own, so that the reader's rules are seen apart from any
// real command's options.
CommandDecl sample()
{
    CommandDecl c;
    c.name = QStringLiteral("sample");
    c.summary = QStringLiteral("a command for the reader's tests");
    // Five options. --start and -o take a value, --invert and --quiet are flags, and --layout
    // takes a value from a fixed set. -o and --layout begin as copies of --start, so they take a
    // value before being renamed.
    OptionDecl start;
    start.name = QStringLiteral("--start");
    start.value = QStringLiteral("N");
    OptionDecl output = start;
    output.name = QStringLiteral("-o");
    output.value = QStringLiteral("OUT");
    OptionDecl flag;
    flag.name = QStringLiteral("--invert");
    OptionDecl layout = start;
    layout.name = QStringLiteral("--layout");
    layout.choices = QStringList{"pages", "rows"};
    layout.choiceNoun = QStringLiteral("layout");
    OptionDecl quiet = flag;
    quiet.name = QStringLiteral("--quiet");
    // -q is an alias; the reader records it under --quiet, as the rows below expect.
    quiet.alias = QStringLiteral("-q");
    c.options = {start, output, flag, layout, quiet};
    // Bracketed words are optional. The bare form holds only FILE and --start, so a reading with
    // -o given falls outside it.
    c.forms = {{"all", {"FILE", "--start", "[--invert]", "[--layout]", "[-q]", "-o"}}, {"bare", {"FILE", "--start"}}};
    return c;
}

// One option as the reader records it; a flag's value is empty.
struct Given {
    QString name;
    QString value;
};

TEST(OptionReader, ReadsEveryCommandsWordsTheSameWay)
{
    // Each row gives the words, the options the reader records in order, the operands left over,
    // whether help was asked for and the first problem. A value is taken even when it looks like
    // an option, and an alias is recorded under its long name. Reading stops at -h or --help, so
    // later words go unchecked but an unknown option before them is reported. A repeated option
    // keeps its first value while the problem names the second spelling.
    const struct {
        const char *name;
        QStringList args;
        std::vector<Given> given;
        QStringList operands;
        bool help;
        QString problem;
    } rows[] = {
        {"value apart and joined", {"a", "--start", "0x10", "-o=x.png"}, {{"--start", "0x10"}, {"-o", "x.png"}}, {"a"}, false, {}},
        {"a value that looks like an option is the value", {"--start", "--invert"}, {{"--start", "--invert"}}, {}, false, {}},
        {"an empty joined value", {"-o="}, {{"-o", ""}}, {}, false, {}},
        {"a flag and an alias", {"--invert", "-q", "b"}, {{"--invert", ""}, {"--quiet", ""}}, {"b"}, false, {}},
        {"a lone dash is an operand", {"-", "x"}, {}, {"-", "x"}, false, {}},
        {"after -- everything is an operand", {"--", "--start", "-h"}, {}, {"--start", "-h"}, false, {}},
        {"help ends the reading", {"a", "-h", "--bogus"}, {}, {"a"}, true, {}},
        {"long help", {"--help"}, {}, {}, true, {}},
        {"a value from the fixed set", {"--layout=rows"}, {{"--layout", "rows"}}, {}, false, {}},
        {"unknown option, by its name", {"--frame=3"}, {}, {}, false, "unknown option --frame"},
        {"an unknown option before help", {"-x", "--help"}, {}, {}, false, "unknown option -x"},
        {"given twice", {"--start", "1", "--start=2"}, {{"--start", "1"}}, {}, false, "--start is given twice"},
        {"an alias given twice", {"--quiet", "-q"}, {{"--quiet", ""}}, {}, false, "-q is given twice"},
        {"a flag with a value", {"--invert=yes"}, {}, {}, false, "--invert takes no value"},
        {"a value missing at the end", {"a", "-o"}, {}, {"a"}, false, "-o needs a value"},
        {"a value outside the set", {"--layout", "diagonal"}, {}, {}, false, "unknown layout \"diagonal\" (pages, rows)"},
        {"an empty value outside the set", {"--layout="}, {}, {}, false, "unknown layout \"\" (pages, rows)"},
    };
    const CommandDecl c = sample();
    for (const auto &row : rows) {
        SCOPED_TRACE(row.name);
        // ReadOptions returns the recorded options, the operands, the help flag and the first
        // problem in one value, checked field by field below.
        const OptionValues read = ReadOptions(c, row.args);
        // The counts are asserted first, so the loop below never indexes past either list.
        ASSERT_EQ(read.given.size(), row.given.size());
        for (std::size_t k = 0; k < row.given.size(); ++k) {
            EXPECT_EQ(read.given[k].name, row.given[k].name);
            EXPECT_EQ(read.given[k].value, row.given[k].value);
        }
        EXPECT_EQ(read.operands, row.operands);
        EXPECT_EQ(read.help, row.help);
        EXPECT_EQ(read.problem, row.problem);
    }
}

TEST(OptionReader, TypedValuesAndTheFormsTheyBelongTo)
{
    const CommandDecl c = sample();
    // The largest offset, INT64_MAX in hex, is accepted. "12x 7" is read as a size, with the space
    // before the height allowed; -o is merely a place to hold that value.
    const OptionValues read = ReadOptions(c, {"f", "--start", "0x7FFFFFFFFFFFFFFF", "-o", "12x 7", "--invert"});
    ASSERT_EQ(read.problem, QString());
    std::int64_t offset = -1, number = -1, width = -1, height = -1;
    EXPECT_EQ(OffsetOption(read, "--start", offset), QString());
    EXPECT_EQ(offset, INT64_MAX);
    // 4096 is the largest width and height accepted. The noun "the" begins the side's name in any
    // refusal, as "the box's" does below.
    EXPECT_EQ(SizeOption(read, "-o", 4096, "the", width, height), QString());
    EXPECT_EQ(width, 12);
    EXPECT_EQ(height, 7);
    // Not given: nothing read, nothing refused.
    EXPECT_EQ(NumberOption(read, "--layout", 1, 2, number), QString());
    EXPECT_EQ(number, -1);
    // Everything read belongs to the all form; the bare form lacks -o, which outside names.
    EXPECT_EQ(read.outside(*c.form("all")), QString());
    EXPECT_EQ(read.outside(*c.form("bare")), "-o");

    // Each value is given as --start and read three ways: as an offset, as a count from 1 to 9,
    // and as a size with sides from 1 to 9; an empty text means that reader accepts it.
    // "0x8000000000000000" is 2^63, one past the largest offset, and as a size it splits at its x
    // into a width of 0, which is refused first. "9X10" is no number, yet the size reader takes X
    // too and refuses the height 10.
    const struct {
        QString value;
        QString offset, number, size;
    } refusals[] = {
        {"-1", "--start: negative numbers are refused: -1", "--start must be a count from 1 to 9, not -1",
         "--start takes WIDTHxHEIGHT, such as 8x8, not -1"},
        {"0x8000000000000000", "--start: 0x8000000000000000 is past the largest offset a file can have, 9223372036854775807",
         "--start must be a count from 1 to 9, not 0x8000000000000000",
         "--start takes WIDTHxHEIGHT, such as 8x8: the box's width must be from 1 to 9, not 0"},
        {"0x10000000000000000", "--start: too large for 64 bits: 0x10000000000000000",
         "--start must be a count from 1 to 9, not 0x10000000000000000",
         "--start takes WIDTHxHEIGHT, such as 8x8: the box's width must be from 1 to 9, not 0"},
        {"0x", "--start: not a number: \"0x\"", "--start must be a count from 1 to 9, not 0x",
         "--start takes WIDTHxHEIGHT, such as 8x8, not 0x"},
        {"10", {}, "--start must be a count from 1 to 9, not 10", "--start takes WIDTHxHEIGHT, such as 8x8, not 10"},
        {"0x9", {}, {}, "--start takes WIDTHxHEIGHT, such as 8x8: the box's width must be from 1 to 9, not 0"},
        {"9X10", "--start: not a number: \"9X10\"", "--start must be a count from 1 to 9, not 9X10",
         "--start takes WIDTHxHEIGHT, such as 8x8: the box's height must be from 1 to 9, not 10"},
    };
    for (const auto &r : refusals) {
        SCOPED_TRACE(r.value.toStdString());
        const OptionValues one = ReadOptions(c, {"--start", r.value});
        std::int64_t a = 0, b = 0;
        // Compared as std::string so that gtest prints differing messages as text.
        EXPECT_EQ(OffsetOption(one, "--start", a).toStdString(), r.offset.toStdString());
        EXPECT_EQ(NumberOption(one, "--start", 1, 9, a, "a count").toStdString(), r.number.toStdString());
        EXPECT_EQ(SizeOption(one, "--start", 9, "the box's", a, b).toStdString(), r.size.toStdString());
    }
}

// The options a help text lists, by the labels at the start of its lines.
QSet<QString> listedOptions(const QString &help)
{
    QSet<QString> names;
    // A label is a line starting with two spaces and a dash, optionally followed by ", --long", so
    // "  -q, --quiet" yields both names. Only the text after "Options:" is searched, so the usage
    // lines above it are not counted.
    static const QRegularExpression Label(QStringLiteral("^  (-[-\\w]*)(?:, (--[-\\w]+))?"),
                                          QRegularExpression::MultilineOption);
    for (auto it = Label.globalMatch(help.section(QStringLiteral("\nOptions:\n"), 1)); it.hasNext();) {
        const QRegularExpressionMatch m = it.next();
        names << m.captured(1);
        if (!m.captured(2).isEmpty())
            names << m.captured(2);
    }
    return names;
}

TEST(OptionTable, EachCommandsHelpAndFormsNameExactlyTheOptionsItsReaderTakes)
{
    // Every option any command declares: a command's help must list those
    // of its own and no other, and its reader must take exactly those.
    QSet<QString> everyOption;
    // everyOption spans all commands, so each reader is also tried with options that belong only
    // to other commands.
    for (const CommandDecl &c : Commands())
        for (const OptionDecl &o : c.options)
            everyOption << o.name;
    // More than 20 distinct names, so the loops below check a real table rather than an empty one.
    ASSERT_GT(everyOption.size(), 20);

    for (const CommandDecl &c : Commands()) {
        SCOPED_TRACE(c.name.toStdString());
        const QString help = CommandHelp(c);
        // Every command's help lists -h and --help without declaring them.
        QSet<QString> own{"-h", "--help"};
        for (const OptionDecl &o : c.options)
            own << o.name;
        EXPECT_EQ(listedOptions(help), own) << help.toStdString();
        for (const QString &name : everyOption) {
            // An option that takes a value gets one the reader accepts, its first fixed choice or
            // "1", so an unknown option is the only problem left. An option the command lacks is
            // given bare.
            const QStringList args = c.option(name) && c.option(name)->takesValue()
                                         ? QStringList{name, c.option(name)->choices.value(0, "1")}
                                         : QStringList{name};
            const OptionValues read = ReadOptions(c, args);
            // The problem is "unknown option" exactly for the names the command does not own.
            EXPECT_EQ(read.problem.startsWith("unknown option"), !own.contains(name)) << name.toStdString();
        }
        // Each form names declared options only, and each option is in a form.
        QSet<QString> inForms;
        for (const UsageForm &form : c.forms) {
            const QString line = UsageLine(c, form);
            // Only the first 40 characters are sought, since the help may wrap a long usage line
            // onto continuation lines.
            EXPECT_TRUE(help.contains(line.left(40))) << line.toStdString();
            for (QString word : form.words) {
                // "[--layout N]" becomes "--layout": the brackets go, and the first
                // space-separated word is the option's name.
                word = word.remove(u'[').remove(u']').section(u' ', 0, 0);
                if (word.startsWith(u'-')) {
                    EXPECT_NE(c.option(word), nullptr) << word.toStdString();
                    inForms << word;
                }
            }
        }
        for (const OptionDecl &o : c.options)
            EXPECT_TRUE(inForms.contains(o.name)) << o.name.toStdString() << " is in no usage line";
        // Found by its name, and the name alone.
        EXPECT_EQ(FindCommand(c.name.split(u' ') + QStringList{"x"}).decl, &c);
    }
    // Multi-word command names are split into words, and the trailing "x" is an operand
    // FindCommand must not take as part of the name. A near name or no words finds nothing.
    EXPECT_EQ(FindCommand({"exports"}).decl, nullptr);
    EXPECT_EQ(FindCommand({}).decl, nullptr);
}

TEST(OptionTable, FixedValuesAreThoseTheCommandsRead)
{
    // The table lists them for help and completion; each must be read, and
    // none the commands read may be missing.
    for (const Layout l : AllLayouts)
        EXPECT_TRUE(LayoutNames().contains(LayoutName(l))) << LayoutName(l).toStdString();
    // Each listed layout name must parse as a layout description, and there are as many names as
    // presets.
    for (const QString &name : LayoutNames())
        EXPECT_TRUE(ParseLayoutDescription(name).description.has_value()) << name.toStdString();
    EXPECT_EQ(LayoutNames().size(), qsizetype(LayoutPresets().size()));
    // Dithering names go both ways: each name parses back, and each of the five methods' names is
    // listed.
    for (const QString &name : DitheringNames())
        EXPECT_TRUE(DitheringNamed(name).has_value()) << name.toStdString();
    for (const Dithering d : {Dithering::None, Dithering::FloydSteinberg, Dithering::Atkinson, Dithering::Bayer4, Dithering::Bayer8})
        EXPECT_TRUE(DitheringNames().contains(DitheringName(d)));
    // The C styles likewise, and there are exactly two of them.
    for (const QString &name : CStyleNames())
        EXPECT_TRUE(CStyleNamed(name).has_value()) << name.toStdString();
    EXPECT_EQ(CStyleNames().size(), 2);
}

TEST(OptionTable, UsageErrorIsTwoLinesAndHelpEndsWithTheExitStatuses)
{
    const FoundCommand exporting = FindCommand({"export"});
    ASSERT_NE(exporting.decl, nullptr);
    // The first line is "quillbit COMMAND: problem"; the second points to that command's --help.
    EXPECT_EQ(UsageErrorText(*exporting.decl, "unknown option --frobnicate"),
              "quillbit export: unknown option --frobnicate\nTry 'quillbit export --help'.\n");
    // The window command has no subcommand word, so both lines use the bare program name.
    EXPECT_EQ(UsageErrorText(WindowCommand(), "unknown option \"-x\""),
              "quillbit: unknown option \"-x\"\nTry 'quillbit --help'.\n");
    for (const CommandDecl &c : Commands()) {
        const QString help = CommandHelp(c);
        // The exit-status line must end each help, and no line may pass 79 characters.
        EXPECT_TRUE(help.endsWith("Exit status: 0 done, 1 a file could not be read or written, 2 wrong usage.\n"));
        for (const QString &line : help.split(u'\n'))
            EXPECT_LE(line.size(), 79) << line.toStdString();
    }
    const QString program = ProgramHelp(ProgramCommands());
    // The program's own help starts with its usage and has a line for each command.
    EXPECT_TRUE(program.startsWith("Usage: quillbit [OPTION]... [DUMP]\n")) << program.toStdString();
    for (const CommandDecl &c : Commands())
        EXPECT_TRUE(program.contains("  quillbit " + c.name + " ")) << c.name.toStdString();
}

// The README shows each usage line as --help prints it, indented as code.
TEST(OptionTable, TheReadmeShowsEveryUsageLineAsHelpPrintsIt)
{
    QFile file(QStringLiteral(QUILLBIT_README));
    ASSERT_TRUE(file.open(QIODevice::ReadOnly));
    const QString readme = QString::fromUtf8(file.readAll());
    for (const CommandDecl &c : Commands()) {
        // The lines between "Usage:" and the summary: a form's first line
        // starts "  quillbit", the lines that continue it are indented more.
        const QString usage = CommandHelp(c).section(QStringLiteral("Usage:\n"), 1).section(sentence(c.summary), 0, 0);
        std::vector<QStringList> forms;
        for (const QString &line : usage.split(u'\n', Qt::SkipEmptyParts)) {
            // A line starting "  quillbit " opens a new form; any other line continues the last
            // one.
            if (line.startsWith(QLatin1String("  quillbit ")))
                forms.emplace_back();
            // A continuation line with no form before it means the usage block is not laid out as
            // this test expects.
            ASSERT_FALSE(forms.empty()) << line.toStdString();
            forms.back() << QStringLiteral("  ") + line; // as code: two more
        }
        // The help holds as many forms as the command declares.
        EXPECT_EQ(forms.size(), c.forms.size());
        // Each form's lines, joined, must appear in the README between newlines, so a match inside
        // a longer line does not count.
        for (const QStringList &form : forms)
            EXPECT_TRUE(readme.contains(u'\n' + form.join(u'\n') + u'\n')) << form.join(u'\n').toStdString();
    }
}

TEST(OptionTable, ManualPageNeedsItsMarkersAndFillsThem)
{
    // Each ".\" quillbit-..." line is a roff comment used as a marker. They mark the synopsis, the
    // program's options, export's options placed after its prose, and the options of every command
    // with no marker of its own.
    const QString source = ".TH Q 1\n.SH SYNOPSIS\n.\\\" quillbit-synopsis\n.SH OPTIONS\n.\\\" quillbit-options\n"
                           ".SH COMMANDS\nExport prose.\n.\\\" quillbit-options export\n.\\\" quillbit-options-rest\n";
    const ManualPage page = MakeManualPage(source, ProgramCommands());
    ASSERT_EQ(page.problem, QString());
    // Every marker is replaced; no marker text is left.
    EXPECT_FALSE(page.text.contains("quillbit-"));
    // export's options follow its prose, each as a tagged paragraph with the option name and value
    // name set by .BI.
    EXPECT_TRUE(page.text.contains("Export prose.\n.TP\n.BI \\-\\-start \" N\"\n"));
    EXPECT_TRUE(page.text.contains(".BR \\-v \", \" \\-\\-version\n"));
    // Commands without prose of their own come with their summary.
    EXPECT_TRUE(page.text.contains(".SS \"quillbit import\"\nWrite a picture"));
    // export has prose of its own, so no generated section heading is made for it.
    EXPECT_EQ(page.text.count(".SS \"quillbit export\""), 0);

    // Each broken source must be refused outright: a problem naming the reason and an empty text.
    // Without the rest marker, commands with no marker of their own would be missing from the
    // page. A marker naming an unknown command and a misspelled marker are refused too.
    const struct {
        QString source;
        const char *problem;
    } broken[] = {
        {QString(source).remove(".\\\" quillbit-options-rest\n"), "a new command would be left out"},
        {QString(source).remove(".\\\" quillbit-synopsis\n"), "no \".\\\" quillbit-synopsis\" line"},
        {source + ".\\\" quillbit-options exports\n", "no command \"exports\""},
        {source + ".\\\" quillbit-optoins\n", "unknown marker"},
    };
    for (const auto &b : broken) {
        SCOPED_TRACE(b.problem);
        const ManualPage refused = MakeManualPage(b.source, ProgramCommands());
        EXPECT_TRUE(refused.problem.contains(QLatin1String(b.problem))) << refused.problem.toStdString();
        EXPECT_TRUE(refused.text.isEmpty());
    }
}

} // namespace
