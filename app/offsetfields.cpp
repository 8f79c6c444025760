#include "app/mainwindow.h"

#include "text/numbers.h"

#include <QCheckBox>
#include <QLineEdit>
#include <QPalette>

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
    const QString text = Offset[Index]->text();
    return OffsetS->isChecked() ? TextValue(QString(QStringLiteral("&H") + text)) : TextValue(text);
}

void MainWindow::Offset_Change(int Index)
{
    Q_UNUSED(Index);
}

void MainWindow::Offset_KeyPress(int Index, int &KeyAscii)
{
    Q_UNUSED(Index);
    Q_UNUSED(KeyAscii);
}

void MainWindow::OffsetS_Click()
{
}
