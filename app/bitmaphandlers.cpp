#include "app/mainwindow.h"
#include "picturefiles/bitmapfile.h"
#include "graph/geometry.h"
#include "graph/graphsize.h"
#include "dialogs/filedialogsettings.h"
#include "fileio/fileops.h"
#include "widgets/graphcanvas.h"
#include "text/numbers.h"

#include <QCheckBox>
#include <QLineEdit>

void MainWindow::GrSave_Click()
{
    const FileDialogResult chosen =
        Dia->fileDialog(this, {LastSaveBitmapName, FileDialogFlags, PictureSaveFilter(), FileDialogKind::Save});
    if (!chosen.path)
        return;

    // The picture is drawn off screen: the shown graph keeps its zoom.
    const GraphSize &size = graphSize();
    QString failure;
    if (!size.width || !size.height)
        failure = QStringLiteral("The width or height of the graph is not a number");
    else {
        // A name whose extension names no picture format is written as the
        // type chosen in the dialog.
        const QString why = SavePicture(GridToImage(doc_->grid(), int(VisibleCells(*size.width)),
                                                    int(VisibleCells(*size.height)), Graf->palette().color(QPalette::Base)),
                                        *chosen.path, *fileSystem_,
                                        ChosenExtension(PictureSaveFilter(), chosen.filterIndex).toLatin1());
        // The system's reasons show as they are; that nobody reads a FIFO
        // says which file only with its name.
        failure = why == NoFifoReaderText() ? QStringLiteral("%1: %2").arg(*chosen.path, why) : why;
    }
    LastSaveBitmapName = *chosen.path;
    GSize_Change(0);
    if (!failure.isEmpty())
        showFailure(failure);
    else
        doc_->graphCarried();
}

void MainWindow::GrLoad_Click()
{
    const FileDialogResult chosen =
        Dia->fileDialog(this, {LastLoadBitmapName, FileDialogFlags, PictureLoadFilter(), FileDialogKind::Open});
    if (!chosen.path)
        return;
    LastLoadBitmapName = *chosen.path;
    importPicture(*chosen.path);
}

void MainWindow::importPicture(const QString &path)
{
    // The size fields take the picture's size unchecked while the mark is set.
    BusyGuard busy(Graf);
    const PictureLoad load = LoadPicture(path);
    if (load.picture.isNull()) {
        busy.end();
        showFailure(QStringLiteral("%1: %2").arg(path, load.failure));
        return;
    }
    // The import is one undo step; undo brings the cells back, not the sizes.
    doc_->graphStep(tr("picture import"), [&](CellGrid &grid) {
        GSize[0]->setText(DecimalText(load.picture.width()));
        GSize[1]->setText(DecimalText(load.picture.height()));
        PictureToGrid(load.picture, grid);
        busy.end();

        // Unticked so that the redraw shows the imported cells, not the buffer's.
        AutoHoleBuffer->setChecked(false);
        GSize_Change(0);
    });
}
