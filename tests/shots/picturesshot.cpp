// Stages the scene of docs/pictures.png: a made-up firmware dump with a
// logo and a font, its picture list beside it, the main window with the
// logo loaded from the "Pictures" window below it. Run it on a display.
// With the argument "map" the dump map is opened too, showing the listed
// pictures' outlines.

#include "app/dumpmap.h"
#include "app/mainwindow.h"
#include "app/picturepanel.h"
#include "dump/picturelist.h"
#include "graph/layouts.h"

#include <QAction>
#include <QApplication>
#include <QCheckBox>
#include <QImage>
#include <QLineEdit>
#include <QPainter>
#include <QRandomGenerator>
#include <QScreen>
#include <QSpinBox>
#include <QTemporaryDir>
#include <QTreeWidget>
#include <fstream>

namespace {

// Text drawn without smoothing, stored in the pages layout.
QByteArray picture(const QString &text, int width, int height, int pixelSize)
{
    QImage image(width, height, QImage::Format_RGB32);
    image.fill(Qt::white);
    QPainter painter(&image);
    QFont font(QStringLiteral("DejaVu Sans"));
    font.setPixelSize(pixelSize);
    font.setBold(true);
    font.setStyleStrategy(QFont::NoAntialias);
    painter.setFont(font);
    painter.setPen(Qt::black);
    painter.drawText(image.rect(), Qt::AlignCenter, text);
    painter.end();
    InkPicture ink(width, height);
    // A pixel darker than mid-grey (gray value below 128) becomes ink; with smoothing off, the
    // text has no grey edges to split.
    for (int y = 0; y < height; ++y)
        for (int x = 0; x < width; ++x)
            ink.set(x, y, qGray(image.pixel(x, y)) < 128);
    // The ink is written over a zero-filled buffer sized for the pages layout.
    return PictureToBytes(QByteArray(int(LayoutByteCount(Layout::Pages, width, height)), '\0'), {}, ink);
}

QByteArray code(int size, quint32 seed)
{
    QByteArray bytes(size, '\0');
    QRandomGenerator g(seed);
    for (char &b : bytes)
        b = char(g.bounded(256) & g.bounded(256));
    return bytes;
}

NamedPicture listed(const char *name, std::int64_t start, int width, int height)
{
    NamedPicture p;
    p.name = QString::fromUtf8(name);
    p.start = start;
    p.width = width;
    p.height = height;
    return p;
}

} // namespace

int main(int argc, char **argv)
{
    QApplication app(argc, argv);
    const bool withMap = argc > 1 && QByteArray(argv[1]) == "map";
    QTemporaryDir dir;
    const QString path = dir.filePath(QStringLiteral("firmware.fls"));

    // The logo starts at 4096, which is 64 bytes past a multiple of 96; that gives the phase of 64
    // used for the map below.
    QByteArray dump = code(4096, 1);
    const std::int64_t logoAt = dump.size();
    dump += picture(QStringLiteral("Quillbit"), 96, 32, 22);
    const std::int64_t digitsAt = dump.size();
    dump += picture(QStringLiteral("0123456789"), 96, 16, 14);
    const std::int64_t iconAt = dump.size();
    dump += picture(QStringLiteral("@"), 16, 16, 14);
    dump += code(8192, 2);
    {
        // The stream is scoped so the file is closed and complete before the window opens it.
        std::ofstream out(path.toStdString(), std::ios::binary);
        out.write(dump.constData(), dump.size());
    }
    PictureList list;
    list.pictures = {listed("boot logo", logoAt, 96, 32), listed("digits", digitsAt, 96, 16),
                     listed("settings icon", iconAt, 16, 16)};
    list.pictures[1].glyphs = GlyphTable{8, 16, 12, 12, 8, 48};
    // A non-empty result from WritePictureList ends the shot with exit code 1.
    if (!WritePictureList(PictureListPath(path), list).isEmpty())
        return 1;

    MainWindow window;
    window.move(0, 0);
    window.show();
    window.openDumpFile(path);
    window.AutoHoleBuffer->setChecked(true);
    window.openPictures();
    PicturePanel *panel = window.picturePanel();
    // The first row is the boot logo; it must be current for loadChosen to load it into the graph.
    panel->PictureTable->setCurrentItem(panel->PictureTable->topLevelItem(0));
    panel->loadChosen();
    panel->PictureName->setText(QStringLiteral("boot logo"));
    window.GSize[2]->setText(QStringLiteral("1"));
    panel->resize(520, 240);
    // Placed just below the main window's frame.
    panel->move(0, window.frameGeometry().bottom() + 6);
    if (withMap) {
        window.o_dumpmap->trigger();
        DumpMap *map = window.dumpMap();
        map->MapWidth->setValue(96);
        map->MapScale->setValue(2);
        map->MapPhase->setValue(int(logoAt % 96)); // the pictures start a band each
        const QRect screen = window.screen()->availableGeometry();
        const int left = window.frameGeometry().right() + 6;
        map->setGeometry(left, 0, screen.width() - left, screen.height() - 30);
        // The map's start is set to the logo's offset, so the logo's band begins the view.
        map->putStart(logoAt);
    }
    return app.exec();
}
