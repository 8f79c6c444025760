// "Import picture..." in "Edit:": any picture through the one-bit
// conversion's options into the graph, as one undo step.
#include "app/mainwindow.h"
#include "dialogs/filedialogsettings.h"
#include "dialogs/pictureimportdialog.h"
#include "graph/geometry.h"
#include "picturefiles/bitmapfile.h"
#include "graph/graphsize.h"
#include "text/numbers.h"
#include "widgets/graphcanvas.h"

#include <QAction>
#include <QCheckBox>
#include <QFileInfo>
#include <QLineEdit>
#include <QMenu>
#include <QSettings>

namespace {

// Kept beside the layout's choice, under a group of their own.
const QString Group = QStringLiteral("pictureImport/");

// Each option is read under the group's key and falls back to the default ConvertOptions value
// when the key is absent. The threshold is clamped to 0..100, so a stored 250 reads as 100, and a
// dithering name that DitheringNamed does not know keeps the default.
ConvertOptions rememberedOptions()
{
    const QSettings s(QStringLiteral("Quillbit"), QStringLiteral("Quillbit"));
    ConvertOptions o;
    o.threshold = std::clamp(s.value(Group + QStringLiteral("threshold"), o.threshold).toInt(), 0, 100);
    o.dithering = DitheringNamed(s.value(Group + QStringLiteral("dithering")).toString()).value_or(o.dithering);
    o.invert = s.value(Group + QStringLiteral("invert"), o.invert).toBool();
    o.transparentAsBackground = s.value(Group + QStringLiteral("transparentAsBackground"), o.transparentAsBackground).toBool();
    o.fit = s.value(Group + QStringLiteral("fit"), o.fit).toBool();
    return o;
}

void rememberOptions(const ConvertOptions &o)
{
    // Writes the same five keys that rememberedOptions reads; a key renamed on one side only would
    // make that choice read back as its default.
    QSettings s(QStringLiteral("Quillbit"), QStringLiteral("Quillbit"));
    s.setValue(Group + QStringLiteral("threshold"), o.threshold);
    s.setValue(Group + QStringLiteral("dithering"), DitheringName(o.dithering));
    s.setValue(Group + QStringLiteral("invert"), o.invert);
    s.setValue(Group + QStringLiteral("transparentAsBackground"), o.transparentAsBackground);
    s.setValue(Group + QStringLiteral("fit"), o.fit);
}

} // namespace

void MainWindow::buildPictureImport()
{
    // Needs o_editm to exist already, since the separator and the action go at the end of the Edit
    // menu.
    o_editm->addSeparator()->setObjectName(QStringLiteral("o_importpicsep"));
    o_importpic = o_editm->addAction(QStringLiteral("Import picture..."));
    o_importpic->setObjectName(QStringLiteral("o_importpic"));
    const QString description =
        QStringLiteral("Brings any picture into the graph with a threshold, dithering and scaling, previewed first");
    o_importpic->setStatusTip(description);
    o_importpic->setWhatsThis(description);
    connect(o_importpic, &QAction::triggered, this, &MainWindow::o_importpic_Click);
}

void MainWindow::o_importpic_Click()
{
    const FileDialogResult chosen =
        Dia->fileDialog(this, {LastLoadBitmapName, FileDialogFlags, PictureLoadFilter(), FileDialogKind::Open});
    // A cancelled file dialog leaves LastLoadBitmapName as it was; once a name is chosen it is
    // kept even if the load fails, so the next dialog starts there.
    if (!chosen.path)
        return;
    const QString path = *chosen.path;
    LastLoadBitmapName = path;
    // The whole picture: fitting scales all of it.
    const PictureLoad load = LoadPicture(path, 1 << 30);
    // A null picture means the load failed; the box shows the path, then load.failure's reason.
    if (load.picture.isNull()) {
        showFailure(QStringLiteral("%1: %2").arg(path, load.failure));
        return;
    }
    const GraphSize &size = graphSize();
    // The box is the graph's whole size truncated to whole numbers; largest is the limit of the
    // width and height fields.
    const QSize box(int(size.wholeWidth), int(size.wholeHeight));
    const QSize largest(GraphSizeLimits[WidthField], GraphSizeLimits[HeightField]);
    // A cell of the preview is as large on screen as one of the graph.
    const int zoom = size.zoom ? std::clamp(int(*size.zoom), 1, GraphSizeLimits[ZoomField]) : 1;
    // Each axis goes through CanvasPixels with that axis's twips per pixel, and falls back to 1
    // pixel when it gives no value. A missing zoom counts as 1, and a zoom of 0 is clamped up to
    // 1.
    const QSize cellPixels(CanvasPixels(zoom * 4, twips_.perPixelX, twips_.perPixelX).value_or(1),
                           CanvasPixels(zoom * 4, twips_.perPixelY, twips_.perPixelY).value_or(1));
    // Owned by this window and deleted when it closes. open() returns at once, so the import
    // happens in the accepted handler, not here.
    auto *dialog = new PictureImportDialog(load.picture, QFileInfo(path).fileName(), box, largest, cellPixels,
                                           rememberedOptions(), this);
    dialog->setAttribute(Qt::WA_DeleteOnClose);
    connect(dialog, &QDialog::accepted, this, [this, dialog] {
        // Options are remembered only on accept; a cancelled dialog keeps the earlier ones.
        rememberOptions(dialog->options());
        putPictureIntoGraph(dialog->result());
    });
    dialog->open();
}

void MainWindow::putPictureIntoGraph(const BitPicture &picture)
{
    // A null result changes nothing and makes no undo step.
    if (picture.isNull())
        return;
    // As the graph's "L": one undo step for the cells; the size fields take
    // the picture's size; cells beyond it keep their values.
    BusyGuard busy(Graf);
    // The size fields and the cells are written inside the one step, so a single undo takes back
    // the whole import.
    doc_->graphStep(tr("picture import"), [&](CellGrid &grid) {
        GSize[0]->setText(DecimalText(picture.width()));
        GSize[1]->setText(DecimalText(picture.height()));
        for (int y = 0; y < picture.height(); ++y)
            for (int x = 0; x < picture.width(); ++x)
                grid.set(x, y, picture.at(x, y));
        // The busy mark ends before GSize_Change(0) runs, so that handler does not see Graf as
        // busy.
        busy.end();
        AutoHoleBuffer->setChecked(false);
        GSize_Change(0);
    });
}
