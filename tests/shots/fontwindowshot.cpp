// Stages the scene of docs/fontwindow.png: DejaVu Sans rendered at 16 pixels
// ("New from font file..." with its defaults), open in the "Font" window,
// its "g" chosen and shown in the main window's graph with the baseline, and
// the sample line. Run it on a display; the argument is the screen's width.

#include "app/fontwindow.h"
#include "app/mainwindow.h"
#include "fontrender/fontrender.h"
#include "widgets/glyphgridview.h"

#include <QApplication>
#include <QComboBox>
#include <QLineEdit>
#include <cstdio>

int main(int argc, char **argv)
{
    QApplication app(argc, argv);
    std::string error;
    auto face = FontFace::open("/usr/share/fonts/truetype/dejavu/DejaVuSans.ttf", error);
    FontRenderOptions options;
    options.size = {16, false};
    auto rendering = face ? face->render(DefaultFontCodes(), options, error) : std::nullopt;
    if (!rendering) {
        std::fprintf(stderr, "%s\n", error.c_str());
        return 1;
    }

    MainWindow window;
    window.move(0, 0);
    window.show();
    window.GSize[2]->setText(QStringLiteral("5"));
    window.openFont();
    FontWindow *fonts = window.fontWindow();
    fonts->editFont(rendering->font, QStringLiteral("DejaVu Sans Book, 16 px, made from DejaVuSans.ttf"));
    fonts->SampleText->setText(QStringLiteral("Quillbit: glyphs, baselines & gfx fonts"));
    // The fields say where the font came from: a font file, by its extension.
    fonts->FontSource->setCurrentIndex(2);
    fonts->FontFormat->setCurrentIndex(fonts->FontFormat->count() - 1);
    fonts->FontFile->setText(QStringLiteral("/usr/share/fonts/truetype/dejavu/DejaVuSans.ttf"));
    // Beside the main window, as wide as the screen leaves (1024 pixels by default).
    const int screenWidth = argc > 1 ? QByteArray(argv[1]).toInt() : 1024;
    const int left = window.frameGeometry().right() + 6;
    fonts->setGeometry(left, 0, screenWidth - left - 6, 740);
    fonts->chooseGlyph(U'g');
    fonts->GlyphGrid->setFocus();
    return app.exec();
}
