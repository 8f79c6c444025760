#include "app/mainwindow.h"

#include "widgets/bufferedit.h"
#include "widgets/captionframe.h"
#include "widgets/graphcanvas.h"

#include <QDropEvent>
#include <QFileInfo>
#include <QLineEdit>
#include <QMimeData>
#include <QUrl>
#include <optional>

namespace {

// The one local file a drag carries: several files, a folder or a link that
// is not a local file are refused.
std::optional<QString> droppedFile(const QMimeData *data)
{
    if (!data)
        return std::nullopt;
    const QList<QUrl> urls = data->urls();
    if (urls.size() != 1 || !urls.front().isLocalFile())
        return std::nullopt;
    const QString path = urls.front().toLocalFile();
    if (path.isEmpty() || QFileInfo(path).isDir())
        return std::nullopt;
    return path;
}

} // namespace

bool MainWindow::isFileDrag(const QEvent *event)
{
    switch (event->type()) {
    case QEvent::DragEnter:
    case QEvent::DragMove:
    case QEvent::Drop: {
        const QMimeData *data = static_cast<const QDropEvent *>(event)->mimeData();
        return data && data->hasUrls();
    }
    default:
        return false;
    }
}

bool MainWindow::fileDropEvent(QObject *watched, QEvent *event)
{
    auto *drop = static_cast<QDropEvent *>(event);
    const bool picture = watched == Graf;
    const bool dump = watched == BufferF || watched == Buffer || watched == Buffer->viewport() || watched == Offset[0]
                      || watched == Offset[1] || watched == Offset[2];
    // Elsewhere (the size fields) a file's path is not text to drop in.
    const std::optional<QString> path = picture || dump ? droppedFile(drop->mimeData()) : std::nullopt;
    // Taken here either way: a refused link must not land in a box as text.
    if (!path) {
        drop->setDropAction(Qt::IgnoreAction);
        drop->ignore();
        return true;
    }
    drop->setDropAction(Qt::CopyAction);
    drop->accept();
    if (event->type() != QEvent::Drop)
        return true;
    // After the drop has returned: a failure box must not hold the program
    // the file came from.
    QMetaObject::invokeMethod(
        this,
        [this, picture, file = *path] {
            if (picture) {
                LastLoadBitmapName = file;
                importPicture(file);
            } else {
                openDumpFile(file);
            }
        },
        Qt::QueuedConnection);
    return true;
}
