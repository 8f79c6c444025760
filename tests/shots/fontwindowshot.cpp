// Stages the scene of docs/fontwindow.png: DejaVu Sans rendered at 16 pixels
// ("New from font file..." with its defaults), open in the "Font" window,
// its "g" chosen and shown in the main window's graph with the baseline, a
// pixel of it edited, and the sample line. Run it on a display.

#include "app/fontwindow.h"
#include "app/mainwindow.h"
#include "fontrender/fontrender.h"
#include "widgets/glyphgridview.h"
#include "widgets/graphcanvas.h"

#include <QApplication>
#include <QLineEdit>
#include <QTest>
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
    window.GSize[2]->setText(QStringLiteral("3"));
    window.openFont();
    FontWindow *fonts = window.fontWindow();
    fonts->editFont(rendering->font, QStringLiteral("DejaVu Sans Book, 16 px, made from DejaVuSans.ttf"));
    fonts->SampleText->setText(QStringLiteral("Quillbit: glyphs, baselines & gfx fonts"));
    fonts->setGeometry(window.frameGeometry().right() + 6, 0, 1024 - window.frameGeometry().right() - 12, 740);
    fonts->chooseGlyph(U'g');
    fonts->GlyphGrid->setFocus();
    // One pixel drawn in the graph, as a click does: the grid and the sample line follow.
    GraphCanvas *graf = window.findChild<GraphCanvas *>(QStringLiteral("Graf"));
    if (!QTest::qWaitForWindowExposed(&window))
        return 1;
    QTest::mouseClick(graf, Qt::LeftButton, {}, graf->cellRect(0, 0).center());
    return app.exec();
}
