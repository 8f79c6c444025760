#include "app/mainwindow.h"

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
    setFixedFieldLook(FixedField.value_or(0), false);
    FixedField = Index;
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
    const std::optional<OffsetRecompute> plan = OffsetRecomputeFor(FixedField.value_or(0), Index);
    if (!plan)
        return;
    setBusy(Offset[0], true);
    const std::array<QString, 3> texts{Offset[0]->text(), Offset[1]->text(), Offset[2]->text()};
    if (const std::optional<QString> text = RecomputedOffsetText(*plan, texts, OffsetS->isChecked()))
        Offset[plan->target]->setText(*text);
    setBusy(Offset[0], false);
}

void MainWindow::Offset_KeyPress(int Index, int &KeyAscii)
{
    if (KeyAscii != 13 || Index < 0 || Index > 2)
        return;
    KeyAscii = 0;
    OFix[Index]->setChecked(true);
    Offset[(Index + 1) % 3]->setFocus();
}

void MainWindow::OffsetS_Click()
{
    setBusy(Offset[0], true);
    const bool hex = OffsetS->isChecked();
    for (QLineEdit *field : Offset) {
        if (const std::optional<QString> text = SwitchedOffsetText(field->text(), hex))
            field->setText(*text);
    }
    setBusy(Offset[0], false);
}
