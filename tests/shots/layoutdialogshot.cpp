// Stages the "Layout..." dialog on the bytes of a made-up 64 x 32 picture
// (a frame and a diagonal) kept as an ST7920 keeps it, with st7920 chosen.
// Run it on a display.
#include "dialogs/layoutdialog.h"
#include "graph/layoutcodec.h"

#include <QApplication>

int main(int argc, char **argv)
{
    QApplication app(argc, argv);
    const LayoutDescription st7920 = *ParseLayoutDescription(u"st7920").description;
    BitPicture picture(64, 32);
    for (int x = 0; x < 64; ++x) {
        picture.set(x, 0, true);
        picture.set(x, 31, true);
        picture.set(x, x / 2, true);
    }
    for (int y = 0; y < 32; ++y) {
        picture.set(0, y, true);
        picture.set(63, y, true);
    }
    const QByteArray bytes =
        BitsToDescribedBytes(QByteArray(qsizetype(DescribedByteCount(st7920, 64, 32)), '\0'), st7920, picture);
    LayoutDialog dialog(st7920, bytes, QSize(64, 32), QSize(4, 4));
    dialog.resize(1000, 520);
    dialog.show();
    return app.exec();
}
