#include "app/mainwindow.h"

void MainWindow::o_file_Click(int Index)
{
    Q_UNUSED(Index);
}

void MainWindow::FileC_Click(int Index)
{
    Q_UNUSED(Index);
}

void MainWindow::OffsetJ_Click(int Index)
{
    Q_UNUSED(Index);
}

void MainWindow::ShellFileOperation(QWidget *owner, int operation, const QString &source, const QString &destination)
{
    Q_UNUSED(owner);
    Q_UNUSED(operation);
    Q_UNUSED(source);
    Q_UNUSED(destination);
}

void MainWindow::showFailure(const QString &reason)
{
    Dia->message(this, {QStringLiteral("Fehler"), reason, QMessageBox::Warning, QMessageBox::Ok, QMessageBox::Ok});
}
