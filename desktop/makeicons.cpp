// Writes the installed icons from the drawing the window uses:
//   makeicons OUTDIR NAME
// makes OUTDIR/hicolor/<N>x<N>/apps/NAME.png for each theme size and
// OUTDIR/hicolor/scalable/apps/NAME.svg.

#include "icon/iconpicture.h"

#include <QDir>
#include <QFile>
#include <cstdio>

// Writes one PNG of the icon for each theme size from 16 to 256 and one SVG, each under
// OUTDIR/hicolor, making every folder as needed. A wrong argument count returns 2. The first
// folder or file that cannot be made or fully written stops the run with 1, and the files already
// written stay in place.
int main(int argc, char *argv[])
{
    if (argc != 3) {
        std::fputs("usage: makeicons OUTDIR NAME\n", stderr);
        return 2;
    }
    const QString out = QString::fromLocal8Bit(argv[1]) + QStringLiteral("/hicolor/");
    const QString name = QString::fromLocal8Bit(argv[2]);
    for (const int size : {16, 32, 48, 64, 128, 256}) {
        const QString folder = out + QStringLiteral("%1x%1/apps/").arg(size);
        const QString path = folder + name + QStringLiteral(".png");
        // QDir::mkpath also succeeds when the folder already exists, so a second run over the same
        // OUTDIR rewrites the PNGs.
        if (!QDir().mkpath(folder) || !IconImage(size).save(path, "PNG")) {
            std::fprintf(stderr, "makeicons: cannot write %s\n", qPrintable(path));
            return 1;
        }
    }
    const QString folder = out + QStringLiteral("scalable/apps/");
    QFile svg(folder + name + QStringLiteral(".svg"));
    const QByteArray text = IconSvg();
    if (!QDir().mkpath(folder) || !svg.open(QIODevice::WriteOnly | QIODevice::Truncate) || svg.write(text) != text.size()) {
        std::fprintf(stderr, "makeicons: cannot write %s\n", qPrintable(svg.fileName()));
        return 1;
    }
    return 0;
}
