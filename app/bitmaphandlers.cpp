#include "app/mainwindow.h"

void MainWindow::GrSave_Click()
{
}

void MainWindow::GrLoad_Click()
{
}
