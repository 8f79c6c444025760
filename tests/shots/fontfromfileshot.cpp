// Stages "New from font file...": DejaVu Sans, installed, at 16 pixels with
// the printable ASCII, previewed. Run it on a display.
#include "dialogs/fontfromfiledialog.h"
#include "dialogs/userdialogs.h"

#include <QApplication>

int main(int argc, char **argv)
{
    QApplication app(argc, argv);
    QtUserDialogs dialogs;
    FontFromFileDialog dialog(dialogs, ListInstalledFonts());
    dialog.resize(1000, 560);
    dialog.show();
    return app.exec();
}
