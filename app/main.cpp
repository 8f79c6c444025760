#include "app/mainwindow.h"
#include "app/startup.h"
#include "cli/commanddocs.h"
#include "cli/commandline.h"
#include "commands/commandrunners.h"
#include "commands/optiontable.h"

#include <QApplication>
#include <QCoreApplication>
#include <QTextStream>
#include <cstdio>
#include <cstring>

namespace {

void print(std::FILE *stream, const QString &text)
{
    std::fputs(text.toLocal8Bit().constData(), stream);
}

} // namespace

int main(int argc, char *argv[])
{
    ReturnLargeBlocksToTheSystem();
    // Read before QApplication exists: --help and --version need no display.
    QStringList words;
    for (int i = 1; i < argc; ++i)
        words << QString::fromLocal8Bit(argv[i]);
    const CommandLine line = ParseCommandLine(words);

    switch (line.action) {
    case CommandLine::Action::PrintHelp:
        print(stdout, ProgramHelp(ProgramCommands()));
        return 0;
    case CommandLine::Action::PrintVersion:
        print(stdout, VersionText());
        return 0;
    case CommandLine::Action::UsageError:
        print(stderr, UsageErrorText(WindowCommand(), line.message));
        return 2;
    case CommandLine::Action::Export:
    case CommandLine::Action::Import:
    case CommandLine::Action::Convert:
    case CommandLine::Action::List:
    case CommandLine::Action::Guess:
    case CommandLine::Action::Font: {
        // The scripts' commands need no window; the picture readers only
        // want an application object for their plugins.
        QCoreApplication app(argc, argv);
        QTextStream out(stdout);
        QTextStream err(stderr);
        return RunCommandWords(words, out, err);
    }
    case CommandLine::Action::ShowWindow:
        break;
    }

    // Qt reads its own options up to "--": a dump file named like one of
    // them, given after it, stays a file.
    int qtArgc = 1;
    while (qtArgc < argc && std::strcmp(argv[qtArgc], "--") != 0)
        ++qtArgc;
    QApplication app(qtArgc, argv);
    QApplication::setApplicationVersion(QStringLiteral(QUILLBIT_VERSION));
    // Lets Wayland compositors and docks find the menu entry and its icon.
    QGuiApplication::setDesktopFileName(QStringLiteral(QUILLBIT_APP_ID));
    MainWindow window;
    StartWindow(window, line.dumpPath);
    return app.exec();
}
