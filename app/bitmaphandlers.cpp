#include "app/mainwindow.h"
#include "graph/bitmapfile.h"
#include "graph/geometry.h"
#include "widgets/graphcanvas.h"
#include "text/numbers.h"

#include <QCheckBox>
#include <QLineEdit>

namespace {
// Overwrite prompt, hidden read-only box, existing files only, explorer
// style, long names: the same set as the dump file dialogs.
constexpr std::uint32_t BitmapDialogFlags = 2625542;
const QString BitmapFilter = QStringLiteral("Bitmap|*.bmp");
} // namespace

void MainWindow::GrSave_Click()
{
    const FileDialogResult chosen =
        Dia->fileDialog(this, {LastSaveBitmapName, BitmapDialogFlags, BitmapFilter, FileDialogKind::Save});
    if (!chosen.path)
        return;

    // The picture is drawn off screen: the shown graph keeps its zoom.
    const std::optional<double> W = StrictValue(GSize[0]->text());
    const std::optional<double> H = StrictValue(GSize[1]->text());
    QString failure;
    if (!W || !H)
        failure = QStringLiteral("The width or height of the graph is not a number");
    else
        failure = SaveBitmap(GridToImage(PixelGrid, int(VisibleCells(*W)), int(VisibleCells(*H)),
                                         Graf->palette().color(QPalette::Base)),
                             *chosen.path, *fileSystem_);
    LastSaveBitmapName = *chosen.path;
    GSize_Change(0);
    if (!failure.isEmpty())
        showFailure(failure);
    else
        unsaved_.graphCarried();
}

void MainWindow::GrLoad_Click()
{
    const FileDialogResult chosen =
        Dia->fileDialog(this, {LastLoadBitmapName, BitmapDialogFlags, BitmapFilter, FileDialogKind::Open});
    if (!chosen.path)
        return;
    LastLoadBitmapName = *chosen.path;
    importPicture(*chosen.path);
}

void MainWindow::importPicture(const QString &path)
{
    // The size fields take the picture's size unchecked while the mark is set.
    setTag(Graf, QStringLiteral("!"));
    const PictureLoad load = LoadPicture(path);
    if (load.picture.isNull()) {
        setTag(Graf, QString());
        showFailure(load.failure);
        return;
    }
    GSize[0]->setText(DecimalText(load.picture.width()));
    GSize[1]->setText(DecimalText(load.picture.height()));
    PictureToGrid(load.picture, PixelGrid);
    setTag(Graf, QString());

    // Unticked so that the redraw shows the imported cells, not the buffer's.
    AutoHoleBuffer->setChecked(false);
    GSize_Change(0);
}
