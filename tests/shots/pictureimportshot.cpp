// Stages the "Import picture..." dialog on a made-up anti-aliased logo (a
// grey ring and a colour gradient bar), fitted into a 96 x 64 graph at zoom
// 4 with Floyd-Steinberg dithering. Run it on a display.
#include "dialogs/pictureimportdialog.h"

#include <QApplication>
#include <QLinearGradient>
#include <QPainter>

int main(int argc, char **argv)
{
    QApplication app(argc, argv);
    QImage logo(400, 260, QImage::Format_ARGB32);
    logo.fill(Qt::transparent);
    {
        QPainter p(&logo);
        p.setRenderHint(QPainter::Antialiasing);
        p.setPen(QPen(QColor(60, 60, 60), 28));
        p.drawEllipse(QPointF(130, 130), 95, 95);
        QLinearGradient g(240, 0, 390, 0);
        g.setColorAt(0, QColor(20, 40, 160));
        g.setColorAt(1, QColor(250, 220, 120));
        p.fillRect(240, 40, 150, 180, g);
        p.setPen(Qt::black);
        p.setFont(QFont(QStringLiteral("DejaVu Sans"), 40, QFont::Bold));
        p.drawText(QRectF(60, 95, 150, 70), Qt::AlignCenter, QStringLiteral("QB"));
    }
    ConvertOptions start;
    start.dithering = Dithering::FloydSteinberg;
    start.fit = true;
    // Cells of four pixels, as the graph draws them at zoom 1.
    PictureImportDialog dialog(logo, QStringLiteral("logo.png"), QSize(96, 64), QSize(96, 64), QSize(4, 4), start);
    dialog.resize(860, 380);
    dialog.show();
    return app.exec();
}
