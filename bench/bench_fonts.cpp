// Fonts against their goal: reading and writing a 256-glyph u8g2 font, the
// search for the smallest field widths included, within 20 ms. The glyphs
// are drawn here: letter-like strokes on an 8 x 13 box, varied a glyph.

#include "font/u8g2.h"

#include <benchmark/benchmark.h>

namespace {

Font sampleFont()
{
    Font font;
    font.ascent = 10;
    font.descent = 3;
    font.lineHeight = 13;
    for (char32_t code = 0; code < 256; ++code) {
        FontGlyph g;
        g.code = code;
        const int w = 4 + int(code % 5), h = 7 + int(code % 7);
        g.bitmap = BitPicture(w, h);
        // A frame, a bar and a diagonal: runs of every length, as letters have.
        for (int y = 0; y < h; ++y)
            for (int x = 0; x < w; ++x) {
                const bool frame = (x == 0 || y == 0 || y == h - 1) && (code & 1);
                const bool bar = y == h / 2 && (code & 2);
                const bool diagonal = x == (y * w) / h && (code & 4);
                const bool stem = x == w - 1 && (code & 8);
                g.bitmap.set(x, y, frame || bar || diagonal || stem || (code & 16 && (x + y) % 3 == 0));
            }
        g.left = int(code % 2);
        g.top = -h + int(code % 3);
        g.advance = w + 1;
        font.glyphs.push_back(std::move(g));
    }
    return font;
}

void BM_U8g2ReadWrite256(benchmark::State &state)
{
    const Font font = sampleFont();
    std::size_t bytes = 0;
    for (auto _ : state) {
        const U8g2Bytes written = WriteU8g2(font);
        const FontRead read = ReadU8g2(written.bytes);
        if (!read.ok() || read.font.glyphs.size() != font.glyphs.size())
            state.SkipWithError("the font did not read back");
        bytes = written.bytes.size();
        benchmark::DoNotOptimize(read);
    }
    state.counters["font_bytes"] = double(bytes);
    state.counters["goal_ms"] = 20;
}
BENCHMARK(BM_U8g2ReadWrite256)->Unit(benchmark::kMillisecond)->Repetitions(3);

} // namespace
