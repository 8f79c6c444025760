// Stages the scene of docs/dumpmap.png: a made-up firmware dump with a logo
// and a font in the graph's byte layout among code and text, the main window
// with the logo loaded into the graph, and the dump map beside it showing
// where it was found. Run it on a display; scripts/screenshot-map.sh does.
// With an argument (a layout's name: rows, pages-msb, ...) the pictures are
// stored in that layout and the window is set to it. With --columns first,
// the dump holds a backup copy of the logo further on, and the map fills the
// screen in columns of bands with the graph's logo found in both places.
// With "glyphs" the dump holds an 8 x 16 font stored a row a byte, shown in
// the map's glyph mode, its 'A' loaded into the graph.

#include "app/dumpmap.h"
#include "app/mainwindow.h"
#include "graph/layouts.h"
#include "widgets/glyphmapview.h"
#include "widgets/mapview.h"

#include <QAction>
#include <QApplication>
#include <QCheckBox>
#include <QFile>
#include <QImage>
#include <QLineEdit>
#include <QMouseEvent>
#include <QPainter>
#include <QRandomGenerator>
#include <QScreen>
#include <QSpinBox>
#include <QTemporaryDir>
#include <QTimer>

namespace {

constexpr int Width = 96; // bytes per band of the pictures in the dump

Layout ShotLayout = Layout::Pages;

// Text drawn without smoothing into a Width x 8 bands picture, stored in the
// shot's layout.
QByteArray picture(const QString &text, int bands, int pixelSize, bool bold)
{
    QImage image(Width, bands * 8, QImage::Format_RGB32);
    image.fill(Qt::white);
    QPainter painter(&image);
    QFont font(QStringLiteral("DejaVu Sans"));
    font.setPixelSize(pixelSize);
    font.setBold(bold);
    font.setStyleStrategy(QFont::NoAntialias);
    painter.setFont(font);
    painter.setPen(Qt::black);
    painter.drawText(image.rect(), Qt::AlignCenter, text);
    painter.end();
    InkPicture ink(Width, bands * 8);
    for (int y = 0; y < image.height(); ++y)
        for (int x = 0; x < Width; ++x)
            ink.set(x, y, qGray(image.pixel(x, y)) < 128);
    const QByteArray zero(int(LayoutByteCount(ShotLayout, Width, bands * 8)), '\0');
    return PictureToBytes(zero, {ShotLayout, false}, ink);
}

QByteArray code(int size, quint32 seed)
{
    QByteArray bytes(size, '\0');
    QRandomGenerator g(seed);
    for (char &b : bytes)
        b = char(g.bounded(256) & g.bounded(256)); // code is sparser than noise
    return bytes;
}

// 96 glyphs from ' ' of 8 x 16 pixels, drawn without smoothing, a row a byte
// with the leftmost pixel in the top bit.
QByteArray font()
{
    QByteArray bytes;
    QFont face(QStringLiteral("DejaVu Sans Mono"));
    face.setPixelSize(13);
    face.setStyleStrategy(QFont::NoAntialias);
    for (int code = 32; code < 128; ++code) {
        QImage image(8, 16, QImage::Format_RGB32);
        image.fill(Qt::white);
        QPainter painter(&image);
        painter.setFont(face);
        painter.setPen(Qt::black);
        painter.drawText(image.rect(), Qt::AlignCenter, QString(QChar(code)));
        painter.end();
        InkPicture ink(8, 16);
        for (int y = 0; y < 16; ++y)
            for (int x = 0; x < 8; ++x)
                ink.set(x, y, qGray(image.pixel(x, y)) < 128);
        bytes += PictureToBytes(QByteArray(16, '\0'), {Layout::Rows, false}, ink);
    }
    return bytes;
}

int glyphShot(QApplication &app, const QString &path)
{
    QByteArray dump = code(24 * 1024, 3);
    const qsizetype fontAt = dump.size() + 3;
    dump += QByteArray(3, '\0') + font() + code(16 * 1024, 4);
    QFile file(path);
    if (!file.open(QIODevice::WriteOnly) || file.write(dump) != dump.size())
        return 1;
    file.close();

    MainWindow window;
    window.move(0, 0);
    window.show();
    window.openDumpFile(path);
    window.AutoHoleBuffer->setChecked(true);
    window.GSize[2]->setText(QStringLiteral("4"));
    window.o_layout[2]->trigger(); // rows

    window.o_dumpmap->trigger();
    DumpMap *map = window.dumpMap();
    map->MapScale->setValue(3);
    map->MapGlyphs->setChecked(true);
    map->MapGlyphWidth->setValue(8);
    map->MapGlyphHeight->setValue(16);
    map->MapGlyphsPerRow->setValue(8); // rows of eight, flowing on in columns across the view
    map->MapFirstChar->setValue(32);
    map->MapPhase->setValue(int(fontAt));
    // Where the map opens by itself: beside the window, as tall as the
    // screen lets it be.
    map->resize(map->width(), window.screen()->availableGeometry().height() - 30);
    map->placeBeside(&window);
    GlyphMapView *view = map->glyphView();
    map->loadGlyph('A' - 32);
    view->showGlyph('A' - 32);
    // The pointer over the 'g', as the status line names it.
    QTimer::singleShot(500, view, [view] {
        const QPointF at = view->glyphRect('g' - 32).center();
        QMouseEvent move(QEvent::MouseMove, at, view->mapToGlobal(at), Qt::NoButton, Qt::NoButton, Qt::NoModifier);
        QApplication::sendEvent(view, &move);
    });
    return app.exec();
}

} // namespace

int main(int argc, char **argv)
{
    QApplication app(argc, argv);
    if (argc > 1 && QString::fromLocal8Bit(argv[1]) == QLatin1String("glyphs")) {
        QTemporaryDir dir;
        return glyphShot(app, dir.filePath(QStringLiteral("firmware.fls")));
    }
    int arg = 1;
    const bool inColumns = argc > arg && QByteArray(argv[arg]) == "--columns";
    if (inColumns)
        ++arg;
    if (argc > arg)
        ShotLayout = LayoutNamed(QString::fromLocal8Bit(argv[arg])).value_or(Layout::Pages);
    QTemporaryDir dir;
    const QString path = dir.filePath(QStringLiteral("firmware.fls"));

    QByteArray dump = code(40 * 1024, 1);
    dump += QByteArray("Quillbit demo firmware v1.2 (c) 2026 -- boot ok\0error: flash\0", 62);
    dump += QByteArray(2048 - 62, '\0');
    const qsizetype logoAt = dump.size() + 5; // not on a multiple of the width
    dump += QByteArray(5, char(0xFF));
    dump += picture(QStringLiteral("Quillbit"), 4, 22, true);
    dump += picture(QStringLiteral("0123456789"), 2, 14, false);
    dump += picture(QStringLiteral("ABCDEFGHIJ"), 2, 14, false);
    if (inColumns) {
        // A second image close behind: text, code, the same logo and font.
        dump += code(5 * 1024, 3);
        dump += QByteArray("backup image v1.1\0", 19);
        dump += QByteArray(1024 - 19, '\0');
        dump += code(3 * 1024, 4);
        dump += picture(QStringLiteral("Quillbit"), 4, 22, true);
        dump += picture(QStringLiteral("ABCDEFGHIJ"), 2, 14, false);
    }
    dump += code(30 * 1024, 2);
    QFile file(path);
    if (!file.open(QIODevice::WriteOnly) || file.write(dump) != dump.size())
        return 1;
    file.close();

    MainWindow window;
    window.move(0, 0);
    window.show();
    window.openDumpFile(path);
    window.AutoHoleBuffer->setChecked(true);
    window.GSize[2]->setText(QStringLiteral("1"));
    for (std::size_t i = 0; i < AllLayouts.size(); ++i)
        if (AllLayouts[i] == ShotLayout)
            window.o_layout[i]->trigger();
    if (ShotLayout == Layout::Columns) // strips as tall as the logo
        window.GSize[1]->setText(QStringLiteral("32"));

    window.o_dumpmap->trigger();
    DumpMap *map = window.dumpMap();
    map->MapWidth->setValue(Width);
    map->MapScale->setValue(3);
    map->MapPhase->setValue(int(logoAt % map->view()->shape().bandBytes()));
    const QRect screen = window.screen()->availableGeometry();
    const int left = window.frameGeometry().right() + 6;
    map->setGeometry(left, 0, screen.width() - left, screen.height() - 30);
    map->view()->showOffset(logoAt);
    // The logo's four bands, as a drag over them loads them.
    map->loadBands(map->view()->mapGeometry().cellOf(logoAt).band, 4);
    map->view()->showOffset(logoAt);
    if (inColumns) {
        // The whole screen for the map, scale 2, as many columns as fit; the
        // graph's bytes found.
        map->setGeometry(screen.adjusted(0, 0, 0, -30));
        map->MapScale->setValue(2);
        map->MapColumns->setValue(0);
        map->view()->setTop(map->view()->mapGeometry().cellOf(logoAt).band - 70);
        map->MapFind->clear();
        map->startFind();
        map->raise();
    }
    return app.exec();
}
