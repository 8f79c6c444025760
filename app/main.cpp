#include "app/mainwindow.h"
#include "cli/transfercommands.h"

#include <QApplication>
#include <QCoreApplication>
#include <QTextStream>
#include <cstdio>

int main(int argc, char *argv[])
{
    // The scripts' commands run before any window or display is needed.
    if (argc > 1 && (qstrcmp(argv[1], "export") == 0 || qstrcmp(argv[1], "import") == 0)) {
        QCoreApplication app(argc, argv);
        QTextStream out(stdout);
        QTextStream err(stderr);
        const QStringList args = QCoreApplication::arguments().mid(2);
        return qstrcmp(argv[1], "export") == 0 ? RunExportCommand(args, out, err) : RunImportCommand(args, out, err);
    }
    QApplication app(argc, argv);
    MainWindow window;
    window.centreOnScreen();
    window.show();
    return app.exec();
}
