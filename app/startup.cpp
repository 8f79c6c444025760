#include "app/startup.h"

#include "app/mainwindow.h"

#include <QDir>
#include <QFileInfo>
#include <QTimer>

bool OpenFromCommandLine(MainWindow &window, const QString &path)
{
    // An empty word stays empty: QFileInfo would make it the current folder.
    const QString full = path.isEmpty() ? path : QDir::cleanPath(QFileInfo(path).absoluteFilePath());
    return window.openDumpFile(QDir::toNativeSeparators(full));
}

void StartWindow(MainWindow &window, const std::optional<QString> &dumpPath)
{
    window.centreOnScreen();
    window.show();
    if (dumpPath)
        QTimer::singleShot(0, &window, [&window, path = *dumpPath] { OpenFromCommandLine(window, path); });
}
