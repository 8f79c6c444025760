#include "widgets/bufferedit.h"
#include "widgets/captionframe.h"
#include "app/mainwindow.h"
#include "graph/bytelayout.h"
#include "graph/geometry.h"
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
    const qsizetype characters = CharacterCount(bufferText());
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
    ::BufferToGrid(bufferText(), GSize[0]->text(), PixelGrid);
}

void MainWindow::RedrawGraph()
{
    if (AutoHoleBuffer->isChecked()) {
        BufferToGrid();
        unsaved_.graphCarried(); // the buffer's cells replace any edit
    }
    Graf->clearPicture();
    const std::optional<double> W = StrictValue(GSize[0]->text());
    const std::optional<double> H = StrictValue(GSize[1]->text());
    if (!W || !H)
        return; // a size that cannot be read draws nothing
    const long long columns = VisibleCells(*W);
    const long long rows = VisibleCells(*H);
    for (long long x = 0; x < columns; ++x)
        for (long long y = 0; y < rows; ++y)
            Graf->putCell(x, y, PixelGrid.at(x, y) ? GraphCanvas::Look::Filled : GraphCanvas::Look::Outline);
    Graf->update();
}

void MainWindow::GSize_Change(int Index)
{
    if (!tagOf(Graf).isEmpty() || Index < 0 || Index > 2)
        return;
    QLineEdit *field = GSize[Index];
    const double limit = TextValue(tagOf(field));
    // Each write re-enters this handler, which then finds the value in range.
    if (limit < TextValue(field->text()))
        field->setText(DecimalText(limit));
    if (TextValue(field->text()) < 1)
        field->setText(QStringLiteral("1"));

    const std::optional<double> zoom = StrictValue(GSize[2]->text());
    const std::optional<double> W = StrictValue(GSize[0]->text());
    const std::optional<double> H = StrictValue(GSize[1]->text());
    if (zoom) {
        const double factor = *zoom * 4;
        if (W)
            if (const auto px = CanvasPixels(factor, *W * twips_.perPixelX, twips_.perPixelX))
                Graf->resize(*px, Graf->height());
        if (H)
            if (const auto px = CanvasPixels(factor, *H * twips_.perPixelY, twips_.perPixelY))
                Graf->resize(Graf->width(), *px);
    }
    if (W)
        Graf->setScaleWidth(*W);
    if (H)
        Graf->setScaleHeight(*H);
    RedrawGraph();
}

void MainWindow::GSize_KeyDown(int Index, int KeyCode, int Shift)
{
    Q_UNUSED(Shift);
    if (Index < 0 || Index > 2)
        return;
    QLineEdit *field = GSize[Index];
    const double v = TextValue(field->text());
    if (KeyCode == 38 && v < TextValue(tagOf(field)))
        field->setText(DecimalText(v + 1));
    else if (KeyCode == 40 && v > 1)
        field->setText(DecimalText(v - 1));
}

void MainWindow::Graf_MouseDown(int Button, int Shift, double x, double Y)
{
    Graf_MouseMove(Button, Shift, x, Y);
}

void MainWindow::Graf_MouseMove(int Button, int Shift, double x, double Y)
{
    Q_UNUSED(Shift);
    const long long cx = WholePart(x);
    const long long cy = WholePart(Y);
    GraphF->setCaption(QStringLiteral("Graph: (") + DecimalText(double(cx)) + QStringLiteral(" X ")
                       + DecimalText(double(cy)) + QStringLiteral(" )"));
    const bool before = PixelGrid.at(cx, cy);
    if (Button == GraphCanvas::LeftButton) {
        PixelGrid.set(cx, cy, true);
        Graf->drawCell(cx, cy, GraphCanvas::Look::Filled);
    } else if (Button == GraphCanvas::RightButton) {
        PixelGrid.set(cx, cy, false);
        Graf->drawCell(cx, cy, GraphCanvas::Look::Cleared);
    }
    if (PixelGrid.at(cx, cy) != before)
        markGraphEdited();
}

void MainWindow::MakeBuffer_Click()
{
    const QString text = bufferText();
    const qsizetype characters = CharacterCount(text);
    const double n = characters / 2.0;
    const double W = TextValue(GSize[0]->text());
    const double H = TextValue(GSize[1]->text());
    const double covered = std::floor(H / 8) * W;

    if (n < covered) {
        const MessageRequest question{QStringLiteral("Fehler"),
                                      QStringLiteral("Buffer enthält nicht genügend Vergleichsdaten.\rIgnorieren?"),
                                      QMessageBox::Warning, QMessageBox::Yes | QMessageBox::No, QMessageBox::No};
        if (Dia->message(this, question) != QMessageBox::Yes)
            return;
    }
    // Unticked first: while ticked, the buffer change below would rebuild the
    // very grid that is being encoded.
    AutoHoleBuffer->setChecked(false);

    // Whole pairs only; a lone last character is dropped.
    const QByteArray oldBytes = BufferTextToBytes(text).first(characters / 2);
    setBufferText(QString());
    setBufferText(BytesToBufferText(GridToBytes(oldBytes, W, H, PixelGrid)));
    unsaved_.graphCarried();

    if (n > covered) {
        const qsizetype length = Buffer->length();
        const qsizetype from = std::clamp<qsizetype>(qsizetype(2 * covered), 0, length);
        const qsizetype to = std::clamp<qsizetype>(qsizetype(2 * n), from, length);
        Buffer->setFocus();
        Buffer->setSelection(from, to - from);
    }
}
