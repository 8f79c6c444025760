#include "app/mainwindow.h"

#include "dump/dumpfile.h"
#include "map/mapgeometry.h"
#include "text/offsetrange.h"

#include <QCheckBox>
#include <QLineEdit>
#include <QPalette>
#include <QRadioButton>

void MainWindow::setFixedFieldLook(int Index, bool fixed)
{
    QLineEdit *field = Offset[Index];
    field->setReadOnly(fixed);
    QPalette pal = field->palette();
    pal.setColor(QPalette::Base, fixed ? QColor(128, 128, 128) : QColor(255, 255, 255));
    field->setPalette(pal);
}

void MainWindow::OFix_Click(int Index)
{
    if (Index < 0 || Index > 2)
        return;
    setFixedFieldLook(doc_->range().fixed, false);
    DocumentRange range = doc_->range();
    range.fixed = Index;
    doc_->setRange(range);
    setFixedFieldLook(Index, true);
}

double MainWindow::OffsetA(int Index) const
{
    if (Index < 0 || Index > 2)
        return 0;
    return OffsetValue(Offset[Index]->text(), OffsetS->isChecked());
}

void MainWindow::Offset_Change(int Index)
{
    if (isBusy(Offset[0]))
        return;
    const std::optional<OffsetRecompute> plan = OffsetRecomputeFor(doc_->range().fixed, Index);
    if (!plan)
        return;
    const BusyGuard busy(Offset[0]);
    const std::array<QString, 3> texts{Offset[0]->text(), Offset[1]->text(), Offset[2]->text()};
    if (const std::optional<QString> text = RecomputedOffsetText(*plan, texts, OffsetS->isChecked()))
        Offset[plan->target]->setText(*text);
}

void MainWindow::Offset_KeyPress(int Index, int &KeyAscii)
{
    if (KeyAscii != VirtualKey::Return || Index < 0 || Index > 2)
        return;
    KeyAscii = 0;
    OFix[Index]->setChecked(true);
    Offset[(Index + 1) % 3]->setFocus();
}

void MainWindow::OffsetS_Click()
{
    const BusyGuard busy(Offset[0]);
    const bool hex = OffsetS->isChecked();
    for (QLineEdit *field : Offset) {
        if (const std::optional<QString> text = SwitchedOffsetText(field->text(), hex))
            field->setText(*text);
    }
}

void MainWindow::syncRange()
{
    // The fields as a load would read them.
    DocumentRange range = doc_->range();
    range.hex = OffsetS->isChecked();
    range.start = RoundedStart(OffsetA(0));
    range.length = RoundedLength(OffsetA(2));
    doc_->setRange(range);
}

void MainWindow::writeRange(std::int64_t start, std::optional<std::int64_t> length)
{
    // The document has checked that Start can be written.
    const bool hex = OffsetS->isChecked();
    const QString startText = OffsetFieldText(start, hex).value_or(QString());
    const int fixed = doc_->range().fixed;
    if (!length && fixed != 0) {
        // As typed into Start; the fixed-field rules do the rest.
        Offset[0]->setText(startText);
        return;
    }
    const std::int64_t n = length ? *length : RoundedLength(OffsetA(2)).value_or(0);
    const std::optional<QString> lengthText = OffsetFieldText(n, hex);
    const std::optional<QString> endText = OffsetFieldText(start + n, hex);
    // The fixed field first, then one other: the third follows from them.
    if (fixed == 2) {
        if (lengthText)
            Offset[2]->setText(*lengthText);
        Offset[0]->setText(startText);
    } else if (fixed == 1) {
        if (endText)
            Offset[1]->setText(*endText);
        Offset[0]->setText(startText);
    } else {
        Offset[0]->setText(startText);
        if (endText)
            Offset[1]->setText(*endText);
        if (lengthText)
            Offset[2]->setText(*lengthText);
    }
}
