#include "app/mainwindow.h"

#include "dump/dumpfile.h"
#include "text/numbers.h"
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
    doc_->setFixedField(Index);
    setFixedFieldLook(Index, true);
}

double MainWindow::OffsetA(int Index) const
{
    if (Index < 0 || Index > 2)
        return 0;
    return OffsetValue(Offset[Index]->text(), OffsetS->isChecked());
}

OffsetFieldValue MainWindow::offsetFieldValue(int Index) const
{
    const bool hex = OffsetS->isChecked();
    const QString text = Offset[Index]->text();
    // A hexadecimal term is read leniently; a decimal sum needs its first
    // term to be one number.
    return {OffsetValue(text, hex), hex || StrictValue(text).has_value()};
}

void MainWindow::Offset_Change(int Index)
{
    if (Index < 0 || Index > 2)
        return;
    // Under the busy mark the program writes: the field's value counts, the
    // rule does not run.
    doc_->editOffsetField(Index, offsetFieldValue(Index), !isBusy(Offset[0]));
}

void MainWindow::showOffsetFields(int fields)
{
    // Marked, so that the writes are not read back as typing.
    std::optional<BusyGuard> busy;
    if (!isBusy(Offset[0]))
        busy.emplace(Offset[0]);
    const bool hex = doc_->range().hex;
    for (int i = 0; i < 3; ++i) {
        if (!(fields & (1 << i)))
            continue;
        if (const std::optional<QString> text = Document::offsetFieldText(doc_->offsetField(i).value, hex))
            Offset[i]->setText(*text);
    }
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
    {
        const BusyGuard busy(Offset[0]);
        const bool hex = OffsetS->isChecked();
        for (QLineEdit *field : Offset) {
            if (const std::optional<QString> text = SwitchedOffsetText(field->text(), hex))
                field->setText(*text);
        }
    }
    // A text that did not switch reads anew in the other writing.
    doc_->rereadOffsetFields({offsetFieldValue(0), offsetFieldValue(1), offsetFieldValue(2)}, OffsetS->isChecked());
}
