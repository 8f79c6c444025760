// Fonts rendered from font files against their goal: the 95 printable ASCII
// glyphs of DejaVu Sans at 16 pixels in at most 50 ms, the file opened each
// time (as `font convert` does) and from a face kept open (as the preview
// does on a size change); and the "New from font file..." preview, which
// follows a size change within a frame (16 ms).

#include "dialogs/fontfromfiledialog.h"
#include "dialogs/userdialogs.h"
#include "fontrender/fontrender.h"

#include <QLabel>
#include <QSpinBox>
#include <QTest>
#include <benchmark/benchmark.h>

namespace {

const std::string DejaVuSans = "/usr/share/fonts/truetype/dejavu/DejaVuSans.ttf";

void BM_FontRender95GlyphsAt16Pixels(benchmark::State &state)
{
    const bool openEachTime = state.range(0) != 0;
    std::string error;
    auto face = FontFace::open(DejaVuSans, error);
    if (!face) {
        state.SkipWithError(error.c_str());
        return;
    }
    const auto codes = DefaultFontCodes();
    FontRenderOptions options;
    options.size = {16, false};
    for (auto _ : state) {
        if (openEachTime)
            face = FontFace::open(DejaVuSans, error);
        auto rendering = face->render(codes, options, error);
        benchmark::DoNotOptimize(rendering);
        if (!rendering || rendering->font.glyphs.size() != 95)
            state.SkipWithError("not 95 glyphs");
    }
    state.SetItemsProcessed(state.iterations() * 95);
}
BENCHMARK(BM_FontRender95GlyphsAt16Pixels)->ArgName("open")->Arg(1)->Arg(0)->Unit(benchmark::kMillisecond)->UseRealTime();

class NoDialogs : public UserDialogs {
public:
    QMessageBox::StandardButton message(QWidget *, const MessageRequest &) override { return QMessageBox::Ok; }
    FileDialogResult fileDialog(QWidget *, const FileDialogRequest &) override { return {std::nullopt, {}}; }
};

// One step of the size box (16 and 17 pixels in turn, as the arrow key
// gives them): the font rendered again and both previews redrawn, painted.
void BM_FontPreviewFollowsASizeChange(benchmark::State &state)
{
    NoDialogs dialogs;
    FontFromFileDialog dialog(dialogs, {{"DejaVu Sans", "Book", DejaVuSans, true}});
    dialog.show();
    if (!QTest::qWaitForWindowExposed(&dialog)) {
        state.SkipWithError("the dialog does not show");
        return;
    }
    auto *size = dialog.findChild<QSpinBox *>(QStringLiteral("FontSize"));
    auto *glyphs = dialog.findChild<QLabel *>(QStringLiteral("FontGlyphsPreview"));
    int pixels = 16;
    for (auto _ : state) {
        pixels = pixels == 16 ? 17 : 16;
        size->setValue(pixels);
        glyphs->repaint();
        if (dialog.result().glyphs.size() != 95)
            state.SkipWithError("not 95 glyphs");
    }
}
BENCHMARK(BM_FontPreviewFollowsASizeChange)->Unit(benchmark::kMillisecond)->UseRealTime();

} // namespace
