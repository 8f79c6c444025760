// Fonts rendered from font files against their goal: the 95 printable ASCII
// glyphs of DejaVu Sans at 16 pixels in at most 50 ms, the file opened each
// time (as `font convert` does) and from a face kept open (as the preview
// does on a size change).

#include "fontrender/fontrender.h"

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

} // namespace
