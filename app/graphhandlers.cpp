#include "widgets/bufferedit.h"
#include "widgets/captionframe.h"
#include "app/mainwindow.h"
#include "graph/layouts.h"
#include "graph/geometry.h"
#include "graph/graphsize.h"
#include "widgets/graphcanvas.h"
#include "text/buffertext.h"
#include "text/bytecount.h"
#include "text/numbers.h"

#include <QCheckBox>
#include <QLineEdit>
#include <QLocale>
#include <algorithm>
#include <cmath>

void MainWindow::Buffer_Change()
{
    const qsizetype characters = doc_->bufferText().characters();
    BufferF->setCaption(QStringLiteral("Buffer: ( ") + ByteCountText(characters, QLocale().decimalPoint())
                        + QStringLiteral(" Bytes)"));
    if (AutoHoleBuffer->isChecked())
        RedrawGraph();
}

void MainWindow::AutoHoleBuffer_Click()
{
    if (AutoHoleBuffer->isChecked())
        RedrawGraph();
}

void MainWindow::BufferToGrid()
{
    doc_->decodeIntoGrid();
}

void MainWindow::RedrawGraph()
{
    const GraphSize &size = graphSize();
    if (AutoHoleBuffer->isChecked()) {
        // A rebuild is an undo step when it changes a cell; the buffer, not
        // the graph, was the editor used.
        const bool own = doc_->beginGraphStep(tr("rebuild from the buffer"));
        BufferToGrid();
        doc_->graphCarried(); // the buffer's cells replace any edit
        if (own)
            doc_->endGraphStep(false);
    }
    // A size that cannot be read draws nothing.
    if (!size.width || !size.height)
        Graf->showCells(0, 0);
    else
        Graf->showCells(VisibleCells(*size.width), VisibleCells(*size.height));
}

void MainWindow::GSize_Change(int Index)
{
    if (!tagOf(Graf).isEmpty() || Index < 0 || Index > 2)
        return;
    // The write re-enters this handler, which then finds the value in range.
    if (const std::optional<QString> corrected = CorrectedSizeText(GSize[Index]->text(), GraphSizeLimits[Index]))
        GSize[Index]->setText(*corrected);

    const GraphSize &size = graphSize();
    if (size.zoom) {
        const double factor = *size.zoom * 4;
        if (size.width)
            if (const auto px = CanvasPixels(factor, *size.width * twips_.perPixelX, twips_.perPixelX))
                Graf->resize(*px, Graf->height());
        if (size.height)
            if (const auto px = CanvasPixels(factor, *size.height * twips_.perPixelY, twips_.perPixelY))
                Graf->resize(Graf->width(), *px);
    }
    if (size.width)
        Graf->setScaleWidth(*size.width);
    if (size.height)
        Graf->setScaleHeight(*size.height);
    RedrawGraph();
}

void MainWindow::GSize_KeyDown(int Index, int KeyCode, int Shift)
{
    Q_UNUSED(Shift);
    if (Index < 0 || Index > 2)
        return;
    QLineEdit *field = GSize[Index];
    const double v = TextValue(field->text());
    if (KeyCode == VirtualKey::Up && v < GraphSizeLimits[Index])
        field->setText(DecimalText(v + 1));
    else if (KeyCode == VirtualKey::Down && v > GraphSizeMinimum)
        field->setText(DecimalText(v - 1));
}

void MainWindow::Graf_MouseDown(int Button, int Shift, double x, double Y)
{
    // A stroke is one undo step from the press to the release; a press with
    // another button ends the stroke that is open.
    doc_->endGraphStep();
    doc_->beginGraphStep(tr("stroke"));
    strokePress_ = true;
    Graf_MouseMove(Button, Shift, x, Y);
    strokePress_ = false;
}

void MainWindow::Graf_MouseMove(int Button, int Shift, double x, double Y)
{
    Q_UNUSED(Shift);
    const long long cx = WholePart(x);
    const long long cy = WholePart(Y);
    GraphF->setCaption(QStringLiteral("Graph: (") + DecimalText(double(cx)) + QStringLiteral(" X ")
                       + DecimalText(double(cy)) + QStringLiteral(" )"));
    if (Button != GraphCanvas::LeftButton && Button != GraphCanvas::RightButton)
        return;
    editCell(cx, cy, Button == GraphCanvas::LeftButton, strokePress_);
}

void MainWindow::editCell(long long cx, long long cy, bool set, bool repaint)
{
    const GraphCanvas::Look look = set ? GraphCanvas::Look::Filled : GraphCanvas::Look::Cleared;
    // A press always repaints its cell; a move only a cell whose look changes.
    repaint = repaint || Graf->look(cx, cy) != look;
    if (doc_->grid().at(cx, cy) != set && doc_->grid().set(cx, cy, set))
        markGraphEdited();
    Graf->drawCell(cx, cy, look, repaint);
}

void MainWindow::MakeBuffer_Click()
{
    const EncodingPlan plan = doc_->encodingPlan();
    if (plan.askFirst) {
        const MessageRequest question{QStringLiteral("Fehler"),
                                      QStringLiteral("Buffer enthält nicht genügend Vergleichsdaten.\rIgnorieren?"),
                                      QMessageBox::Warning, QMessageBox::Yes | QMessageBox::No, QMessageBox::No};
        if (Dia->message(this, question) != QMessageBox::Yes)
            return;
    }
    // Unticked first: while ticked, the buffer change below would rebuild the
    // very grid that is being encoded.
    AutoHoleBuffer->setChecked(false);
    doc_->encodeGraph(plan.bytes);
    if (plan.selection) {
        Buffer->setFocus();
        Buffer->setSelection(plan.selection->first, plan.selection->second - plan.selection->first);
    }
}

void MainWindow::syncGraphSize()
{
    doc_->setGraphSizeTexts({GSize[WidthField]->text(), GSize[HeightField]->text(), GSize[ZoomField]->text()});
}

void MainWindow::showGraphSize()
{
    // Taken whole first: each write is read back into the document at once.
    const std::array<QString, 3> texts = doc_->graphSizeTexts();
    for (int i = 0; i < 3; ++i)
        if (GSize[i]->text() != texts[i])
            GSize[i]->setText(texts[i]);
}
