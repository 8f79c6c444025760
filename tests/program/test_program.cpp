// The built program as a terminal starts it: what it prints and how it ends.

#include <QDir>
#include <QFile>
#include <QProcess>
#include <QProcessEnvironment>
#include <QRegularExpression>
#include <QSet>
#include <QTemporaryDir>
#include <gtest/gtest.h>

namespace {

// What one run left behind: the exit code, and standard output and error decoded from the local
// 8-bit encoding.
struct Finished {
    int exitCode = -1;
    QString out;
    QString err;
};

// Runs the program with no display at all: the help, the version and the
// usage must not need one.
Finished run(const QStringList &arguments)
{
    QProcess program;
    // The three variables are removed from a copy of the caller's environment, so a run that
    // reached for a window system would find none.
    QProcessEnvironment env = QProcessEnvironment::systemEnvironment();
    for (const char *name : {"DISPLAY", "WAYLAND_DISPLAY", "QT_QPA_PLATFORM"})
        env.remove(QString::fromLatin1(name));
    program.setProcessEnvironment(env);
    program.start(QStringLiteral(QUILLBIT_PROGRAM), arguments);
    // EXPECT rather than ASSERT because gtest's fatal assertions only work in void functions; a
    // timeout is recorded and the caller's checks then run on whatever was read.
    EXPECT_TRUE(program.waitForFinished(30000));
    // A crash gives CrashExit, and its exit code would mean nothing to the checks that follow.
    EXPECT_EQ(program.exitStatus(), QProcess::NormalExit);
    return {program.exitCode(), QString::fromLocal8Bit(program.readAllStandardOutput()),
            QString::fromLocal8Bit(program.readAllStandardError())};
}

TEST(Program, PrintsAndEndsWithoutAWindow)
{
    const struct {
        QStringList arguments;
        int exitCode;
        QString outStart; // empty: nothing on standard output
        QString errPart;  // empty: nothing on standard error
    } rows[] = {
        {{"--version"}, 0, "quillbit " QUILLBIT_VERSION "\n", {}},
        {{"-v"}, 0, "quillbit " QUILLBIT_VERSION "\n", {}},
        {{"--help"}, 0, "Usage: quillbit [OPTION]... [DUMP]\n", {}},
        {{"image.fls", "-h"}, 0, "Usage: quillbit", {}},
        {{"--bogus"}, 2, {}, "quillbit: unknown option \"--bogus\"\nTry 'quillbit --help'.\n"},
        {{"a.fls", "b.fls"}, 2, {}, "\nTry 'quillbit --help'.\n"},
        // A command's own usage, without the other's.
        {{"export", "--help"}, 0, "Usage:\n  quillbit export DUMP", {}},
        {{"import", "--help"}, 0, "Usage:\n  quillbit import PICTURE", {}},
    };
    // Each row's output must begin with outStart and its error must contain errPart; an empty
    // field demands an empty stream, so "--bogus" must exit 2, print nothing to standard output,
    // and give both lines of the message on standard error.
    for (const auto &row : rows) {
        // All rows share one set of assertions, so the trace names the arguments of the row that
        // failed.
        SCOPED_TRACE(row.arguments.join(' ').toStdString());
        const Finished r = run(row.arguments);
        EXPECT_EQ(r.exitCode, row.exitCode);
        if (row.outStart.isEmpty())
            EXPECT_TRUE(r.out.isEmpty()) << r.out.toStdString();
        else
            EXPECT_TRUE(r.out.startsWith(row.outStart)) << r.out.toStdString();
        if (row.errPart.isEmpty())
            EXPECT_TRUE(r.err.isEmpty()) << r.err.toStdString();
        else
            EXPECT_TRUE(r.err.contains(row.errPart)) << r.err.toStdString();
    }
}

// A usage error is its problem and where help is, as GNU tools print it.
TEST(Program, UsageErrorsAreTwoLines)
{
    // Wrong options and wrong operands, both for commands and for the program itself.
    for (const QStringList &args : {QStringList{"export", "--frobnicate"}, QStringList{"import", "a.png", "b.fls"},
                                    QStringList{"convert", "a.png", "-o", "b.png", "--start", "1"},
                                    QStringList{"list", "-x"}, QStringList{"--frobnicate"}}) {
        SCOPED_TRACE(args.join(' ').toStdString());
        const Finished r = run(args);
        EXPECT_EQ(r.exitCode, 2);
        EXPECT_TRUE(r.out.isEmpty());
        // "x\nTry ...\n" splits into three parts, the last empty, so any extra or missing newline
        // changes the count.
        const QStringList lines = r.err.split(u'\n');
        ASSERT_EQ(lines.size(), 3) << r.err.toStdString(); // two lines and the end of the last
        // The prefix names whoever reported the error: {"list", "-x"} must start "quillbit list: "
        // and end "Try 'quillbit list --help'.", while {"--frobnicate"} uses plain "quillbit".
        const QString command = args[0].startsWith(u'-') ? QStringLiteral("quillbit") : "quillbit " + args[0];
        EXPECT_TRUE(lines[0].startsWith(command + ": ")) << r.err.toStdString();
        EXPECT_EQ(lines[1], "Try '" + command + " --help'.");
    }
}

// The commands `quillbit --help` lists, and the options each command's
// --help lists: read from the help texts themselves.
struct HelpShows {
    QStringList commands;
    QMap<QString, QStringList> options; // "" for the window's
};

// Collects option names from help lines that start with exactly two spaces and a dash: "  -o,
// --output FILE" gives "-o" then "--output", and "  --plain" gives "--plain". Order is kept and
// duplicates stay.
QStringList optionLabels(const QString &help)
{
    QStringList names;
    // MultilineOption lets ^ match at the start of every line, not only the first.
    static const QRegularExpression Label(QStringLiteral("^  (-[-\\w]*)(?:, (--[-\\w]+))?"), QRegularExpression::MultilineOption);
    for (auto it = Label.globalMatch(help); it.hasNext();) {
        const QRegularExpressionMatch m = it.next();
        names << m.captured(1);
        if (!m.captured(2).isEmpty())
            names << m.captured(2);
    }
    return names;
}

// Runs the program once for the top-level help and once more for each command found there.
HelpShows helpShows()
{
    HelpShows shows;
    const Finished program = run({"--help"});
    EXPECT_EQ(program.exitCode, 0);
    // The options listed before the "Commands for scripts:" heading belong to the window and are
    // stored under the empty key.
    shows.options[QString()] = optionLabels(program.out.section(QStringLiteral("Commands for scripts:"), 0, 0));
    // The name must be lowercase words followed directly by two spaces, so a line such as "
    // quillbit export DUMP" does not match and only the command list's rows do.
    static const QRegularExpression Command(QStringLiteral("^  quillbit ([a-z]+(?: [a-z]+)*)  "), QRegularExpression::MultilineOption);
    for (auto it = Command.globalMatch(program.out); it.hasNext();)
        shows.commands << it.next().captured(1);
    for (const QString &command : shows.commands) {
        // A command of several words is passed as separate arguments before --help.
        const Finished help = run(command.split(u' ') + QStringList{"--help"});
        EXPECT_EQ(help.exitCode, 0) << command.toStdString();
        // Only the text after the first "Options:" heading is read; a help without that heading
        // gives no options.
        shows.options[command] = optionLabels(help.out.section(QStringLiteral("\nOptions:\n"), 1));
    }
    return shows;
}

// True when word appears with no letter, digit, underscore or dash on either side, so "-o" is not
// found inside "--output" and "--all" is not found inside "--all-bands".
bool showsWord(const QString &text, const QString &word)
{
    // Escaping keeps the word's characters from being read as regex syntax.
    return text.contains(QRegularExpression(QStringLiteral("(^|[^-\\w])") + QRegularExpression::escape(word)
                                            + QStringLiteral("($|[^-\\w])")));
}

TEST(Program, ManualPageShowsEveryCommandAndOptionTheHelpShows)
{
    const HelpShows shows = helpShows();
    // These checks keep the parsing honest: an empty parse would otherwise make every loop below
    // pass trivially.
    for (const char *known : {"export", "import", "convert", "list"})
        EXPECT_TRUE(shows.commands.contains(QLatin1String(known))) << known;
    for (const char *known : {"--start", "--glyph", "--threshold", "--dither", "--plain", "--c-style", "--all"})
        EXPECT_TRUE(shows.options["export"].contains(QLatin1String(known)) || shows.options["import"].contains(QLatin1String(known)))
            << known;

    QProcess man;
    QProcessEnvironment env = QProcessEnvironment::systemEnvironment();
    // A fixed locale and a 200-column width keep the rendering independent of the caller's
    // terminal and stop long synopsis lines from wrapping.
    env.insert("LC_ALL", "C.UTF-8");
    env.insert("MANWIDTH", "200");
    man.setProcessEnvironment(env);
    // "-l" formats the given file rather than searching the manual path.
    man.start(QStringLiteral("man"), {"-l", QStringLiteral(QUILLBIT_MANPAGE)});
    ASSERT_TRUE(man.waitForFinished(30000));
    ASSERT_EQ(man.exitCode(), 0) << man.readAllStandardError().toStdString();
    const QString page = QString::fromUtf8(man.readAllStandardOutput());
    const QString synopsis = page.section(QStringLiteral("\nDESCRIPTION\n"), 0, 0);
    for (const QString &command : shows.commands) {
        EXPECT_TRUE(synopsis.contains("quillbit " + command + " ")) << command.toStdString();
        // Under a heading of its own, with every option its help lists.
        const QString section = page.section("\n   quillbit " + command + "\n", 1).section(QStringLiteral("\n   quillbit "), 0, 0);
        EXPECT_FALSE(section.isEmpty()) << command.toStdString();
        for (const QString &option : shows.options[command])
            EXPECT_TRUE(showsWord(section, option)) << command.toStdString() << " " << option.toStdString();
    }
    // The window's options are looked for anywhere after the OPTIONS heading.
    for (const QString &option : shows.options[QString()])
        EXPECT_TRUE(showsWord(page.section(QStringLiteral("\nOPTIONS\n"), 1), option)) << option.toStdString();
}

// The completion script as bash runs it: the words before the cursor in,
// what it offers out.
QStringList complete(const QString &folder, const QStringList &words)
{
    // The script exits 3 if sourcing fails and 4 if nothing is registered for quillbit; otherwise
    // it sets COMP_WORDS, points COMP_CWORD at the last word, and prints each COMPREPLY entry on
    // its own line. {"quillbit", "ex"} gives COMP_CWORD=1.
    QString script = QStringLiteral("source '%1' || exit 3\ncomplete -p quillbit >/dev/null || exit 4\nCOMP_WORDS=(")
                         .arg(QStringLiteral(QUILLBIT_COMPLETION));
    for (const QString &w : words)
        script += u'\'' + w + QStringLiteral("' ");
    script += QStringLiteral(")\nCOMP_CWORD=%1\n_quillbit\nprintf '%s\\n' \"${COMPREPLY[@]}\"\n").arg(words.size() - 1);
    QProcess bash;
    // File and folder completion then sees the test's own files.
    bash.setWorkingDirectory(folder);
    // With no rc files, the user's own completions and settings cannot add entries.
    bash.start(QStringLiteral("bash"), {"--norc", "--noprofile", "-c", script});
    EXPECT_TRUE(bash.waitForFinished(30000));
    EXPECT_EQ(bash.exitCode(), 0) << bash.readAllStandardError().toStdString();
    // With an empty COMPREPLY, printf still prints one empty line; skipping empty parts turns that
    // into an empty list. Sorting makes the order of offers irrelevant.
    QStringList offered = QString::fromUtf8(bash.readAllStandardOutput()).split(u'\n', Qt::SkipEmptyParts);
    offered.sort();
    return offered;
}

TEST(Program, BashCompletesCommandsOptionsValuesAndFiles)
{
    QTemporaryDir dir;
    ASSERT_TRUE(dir.isValid());
    // Each temporary QFile creates an empty file and closes it at the end of its statement.
    QFile(dir.filePath("dump.fls")).open(QIODevice::WriteOnly);
    QFile(dir.filePath("photo.png")).open(QIODevice::WriteOnly);
    ASSERT_TRUE(QDir(dir.path()).mkdir("pics"));
    // Words are given as bash splits them, so "--layout=pages" arrives as "--layout", "=",
    // "pages".
    const struct {
        QStringList words;
        QStringList offered;
    } rows[] = {
        {{"quillbit", "ex"}, {"export"}},
        {{"quillbit", "p"}, {"photo.png", "pics"}},
        {{"quillbit", "--ver"}, {"--version"}},
        {{"quillbit", "export", "dump.fls", "--la"}, {"--layout"}},
        {{"quillbit", "export", "dump.fls", "--layout", "r"}, {"rows", "rows-lsb"}},
        {{"quillbit", "export", "dump.fls", "--layout", "=", "pages"}, {"pages", "pages-msb"}},
        {{"quillbit", "export", "dump.fls", "--start", ""}, {}},
        {{"quillbit", "export", "d"}, {"dump.fls"}},
        {{"quillbit", "export", "dump.fls", "-o", "p"}, {"photo.png", "pics"}},
        {{"quillbit", "convert", "photo.png", "--format", "p"}, {"pbm", "png"}},
        {{"quillbit", "import", "photo.png", "dump.fls", "--dither", "b"}, {"bayer4", "bayer8"}},
        {{"quillbit", "export", "dump.fls", "--c-style", ""}, {"arduino", "plain"}},
        {{"quillbit", "import", "--", "--"}, {}},
    };
    for (const auto &row : rows) {
        SCOPED_TRACE(row.words.join(' ').toStdString());
        EXPECT_EQ(complete(dir.path(), row.words), row.offered);
    }
    // Every option each command's help lists, and only those.
    const HelpShows shows = helpShows();
    for (const QString &command : shows.commands) {
        SCOPED_TRACE(command.toStdString());
        QStringList expected = shows.options[command];
        expected.sort();
        // A lone "-" after an operand must complete to exactly the command's options; "dump.fls"
        // only fills the operand's place.
        EXPECT_EQ(complete(dir.path(), QStringList{"quillbit"} + command.split(u' ') + QStringList{"dump.fls", "-"}), expected);
    }
}

TEST(Program, OpensTheWindowWithQtsOptionsAndADumpPath)
{
    QTemporaryDir dir;
    ASSERT_TRUE(dir.isValid());
    QProcess program;
    // "-platform offscreen" is one of Qt's own options; the program must take it alongside a dump
    // path instead of rejecting it as unknown.
    program.start(QStringLiteral(QUILLBIT_PROGRAM), {"-platform", "offscreen", dir.filePath("image.fls")});
    ASSERT_TRUE(program.waitForStarted());
    // Still running after a while: the window is up, waiting for the user.
    EXPECT_FALSE(program.waitForFinished(1500)) << program.readAllStandardError().toStdString();
    // Waiting after kill means the process is gone before QProcess is destroyed.
    program.kill();
    program.waitForFinished();
}

} // namespace
