#include "app/startup.h"

#include "app/mainwindow.h"

#include <QDir>
#include <QFileInfo>
#include <QTimer>

#if defined(__GLIBC__)
#include <malloc.h>
#endif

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

void ReturnLargeBlocksToTheSystem()
{
#if defined(__GLIBC__)
    // A fixed threshold also stops glibc from raising it after the first
    // large free, which would keep 16 MiB blocks in the heap for good.
    mallopt(M_MMAP_THRESHOLD, 1024 * 1024);
#endif
}
