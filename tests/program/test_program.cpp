// The built program as a terminal starts it: what it prints and how it ends.

#include <QProcess>
#include <QProcessEnvironment>
#include <QTemporaryDir>
#include <gtest/gtest.h>

namespace {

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
    QProcessEnvironment env = QProcessEnvironment::systemEnvironment();
    for (const char *name : {"DISPLAY", "WAYLAND_DISPLAY", "QT_QPA_PLATFORM"})
        env.remove(QString::fromLatin1(name));
    program.setProcessEnvironment(env);
    program.start(QStringLiteral(QUILLBIT_PROGRAM), arguments);
    EXPECT_TRUE(program.waitForFinished(30000));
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
        {{"--bogus"}, 2, {}, "quillbit: unknown option \"--bogus\"\nUsage: quillbit"},
        {{"a.fls", "b.fls"}, 2, {}, "Usage: quillbit"},
        // A command's own usage, without the other's.
        {{"export", "--help"}, 0, "Commands for scripts:\n  quillbit export DUMP", {}},
        {{"import", "--help"}, 0, "Commands for scripts:\n  quillbit import PICTURE", {}},
    };
    for (const auto &row : rows) {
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

TEST(Program, OpensTheWindowWithQtsOptionsAndADumpPath)
{
    QTemporaryDir dir;
    ASSERT_TRUE(dir.isValid());
    QProcess program;
    program.start(QStringLiteral(QUILLBIT_PROGRAM), {"-platform", "offscreen", dir.filePath("image.fls")});
    ASSERT_TRUE(program.waitForStarted());
    // Still running after a while: the window is up, waiting for the user.
    EXPECT_FALSE(program.waitForFinished(1500)) << program.readAllStandardError().toStdString();
    program.kill();
    program.waitForFinished();
}

} // namespace
