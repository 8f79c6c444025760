// The font window's sample line against its goal: redrawn within a frame
// (16 ms) after a glyph edit. Once through the window, from a click in the
// graph to the sample line painted (the glyph taken from the graph, the undo
// step, the grid's cell, the line set and shown); once the model alone (the
// step and the line set).

#include "app/fontwindow.h"
#include "app/mainwindow.h"
#include "fontedit/fonteditor.h"
#include "fontrender/fontpreview.h"
#include "fontrender/fontrender.h"
#include "widgets/graphcanvas.h"

#include <QApplication>
#include <QLabel>
#include <QLineEdit>
#include <QTest>
#include <QUndoStack>
#include <benchmark/benchmark.h>

namespace {

const std::string DejaVuSans = "/usr/share/fonts/truetype/dejavu/DejaVuSans.ttf";
const QString Sample = QStringLiteral("The quick brown fox jumps over the lazy dog, 0123456789 times.");

std::optional<Font> dejaVu16(benchmark::State &state)
{
    std::string error;
    auto face = FontFace::open(DejaVuSans, error);
    FontRenderOptions options;
    options.size = {16, false};
    auto rendering = face ? face->render(DefaultFontCodes(), options, error) : std::nullopt;
    if (!rendering) {
        state.SkipWithError(error.c_str());
        return std::nullopt;
    }
    return rendering->font;
}

class NoDialogs : public UserDialogs {
public:
    QMessageBox::StandardButton message(QWidget *, const MessageRequest &) override { return QMessageBox::Ok; }
    FileDialogResult fileDialog(QWidget *, const FileDialogRequest &) override { return {std::nullopt, {}}; }
};

void BM_FontWindowSampleAfterGraphClick(benchmark::State &state)
{
    const std::optional<Font> font = dejaVu16(state);
    if (!font)
        return;
    MainWindow window(std::make_shared<NoDialogs>());
    window.show();
    if (!QTest::qWaitForWindowExposed(&window)) {
        state.SkipWithError("the window does not show");
        return;
    }
    window.openFont();
    FontWindow *fonts = window.fontWindow();
    if (!QTest::qWaitForWindowExposed(fonts)) {
        state.SkipWithError("the font window does not show");
        return;
    }
    fonts->editFont(*font, QStringLiteral("DejaVu Sans, 16 px"));
    fonts->SampleText->setText(Sample);
    fonts->chooseGlyph(U'e');
    GraphCanvas *graf = window.findChild<GraphCanvas *>(QStringLiteral("Graf"));
    const QPoint cell = graf->cellRect(1, 1).center();
    // Paper, then ink, then paper: every click changes the glyph.
    bool ink = !window.pixelGrid().at(1, 1);
    const int before = fonts->editor()->undoStack()->count();
    for (auto _ : state) {
        const Qt::MouseButton button = ink ? Qt::LeftButton : Qt::RightButton;
        QTest::mousePress(graf, button, {}, cell);
        QTest::mouseRelease(graf, button, {}, cell);
        fonts->SampleLine->repaint();
        ink = !ink;
    }
    if (fonts->editor()->undoStack()->count() - before != int(state.iterations()))
        state.SkipWithError("a click did not reach the font");
}
BENCHMARK(BM_FontWindowSampleAfterGraphClick)->Unit(benchmark::kMillisecond)->UseRealTime();

void BM_FontSampleAfterGlyphStep(benchmark::State &state)
{
    const std::optional<Font> font = dejaVu16(state);
    if (!font)
        return;
    FontEditor editor;
    editor.setFont(*font);
    const std::u32string text = Sample.toStdU32String();
    FontGlyph glyph = *editor.glyph(U'e');
    for (auto _ : state) {
        glyph.bitmap.set(1, 1, !glyph.bitmap.at(1, 1));
        editor.editGlyph(glyph, QStringLiteral("edit"));
        const BitPicture line = FontTextLine(editor.font(), text);
        benchmark::DoNotOptimize(line);
    }
}
BENCHMARK(BM_FontSampleAfterGlyphStep)->Unit(benchmark::kMicrosecond)->UseRealTime();

} // namespace
