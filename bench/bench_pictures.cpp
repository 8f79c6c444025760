// The picture conversion's goals: a 4096 x 4096 colour picture to one bit
// with Floyd-Steinberg (<= 150 ms), and the import dialog's preview of a
// 96 x 64 result from a 4096 x 4096 source within one frame (<= 16 ms).
// Each beside a reference in the same run: one pass that reads every pixel
// of the source (its luminance), so that a slow machine shows as such.

#include "picturefiles/pictureconvert.h"

#include <QImage>
#include <QRandomGenerator>
#include <benchmark/benchmark.h>

namespace {

// Colour gradients with noise: no run of equal pixels to profit from.
const QImage &source4096()
{
    static const QImage image = [] {
        QImage im(4096, 4096, QImage::Format_RGB32);
        QRandomGenerator random(24);
        for (int y = 0; y < im.height(); ++y) {
            QRgb *line = reinterpret_cast<QRgb *>(im.scanLine(y));
            for (int x = 0; x < im.width(); ++x) {
                const int n = int(random.bounded(32));
                line[x] = qRgb((x / 16 + n) & 255, (y / 16 + n) & 255, ((x + y) / 32 + n) & 255);
            }
        }
        return im;
    }();
    return image;
}

// The reference: every pixel's luminance summed, nothing written.
void BM_PictureReadEveryPixel4096(benchmark::State &state)
{
    const QImage &image = source4096();
    for (auto _ : state) {
        std::uint64_t sum = 0;
        for (int y = 0; y < image.height(); ++y) {
            const QRgb *line = reinterpret_cast<const QRgb *>(image.constScanLine(y));
            for (int x = 0; x < image.width(); ++x)
                sum += std::uint64_t(77 * qRed(line[x]) + 150 * qGreen(line[x]) + 29 * qBlue(line[x]));
        }
        benchmark::DoNotOptimize(sum);
    }
}
BENCHMARK(BM_PictureReadEveryPixel4096)->Unit(benchmark::kMillisecond)->Repetitions(3);

// The whole conversion, picture in, packed bits out, by each dithering.
void BM_PictureToOneBit4096(benchmark::State &state)
{
    const QImage &image = source4096();
    ConvertOptions options;
    options.dithering = Dithering(state.range(0));
    for (auto _ : state)
        benchmark::DoNotOptimize(ConvertPicture(image, options));
}
BENCHMARK(BM_PictureToOneBit4096)->DenseRange(0, 4)->Unit(benchmark::kMillisecond)->Repetitions(3);

// The preview when the dialog opens or a size choice is first made: fitting
// the source into 96 x 64 (the area average, one pass over the source, its
// halves on two threads) and dithering it. Timed by the wall clock; the CPU
// time is all threads' together.
void BM_PicturePreviewFromScratch96x64(benchmark::State &state)
{
    const QImage &image = source4096();
    ConvertOptions options;
    options.dithering = Dithering::FloydSteinberg;
    options.fit = true;
    options.fitWidth = 96;
    options.fitHeight = 64;
    for (auto _ : state)
        benchmark::DoNotOptimize(ConvertPicture(image, options));
}
BENCHMARK(BM_PicturePreviewFromScratch96x64)
    ->Unit(benchmark::kMillisecond)
    ->MeasureProcessCPUTime()
    ->UseRealTime()
    ->Repetitions(3);

// The same preview scaled by Qt's smooth scaling (on its own threads), as
// it was made before the area average: the figure to compare with.
void BM_PicturePreviewFromScratchQtScaling96x64(benchmark::State &state)
{
    const QImage &image = source4096();
    ConvertOptions options;
    options.dithering = Dithering::FloydSteinberg;
    const QSize size = FittedSize(image.size(), QSize(96, 64));
    for (auto _ : state) {
        const SizedPicture sized{image.scaled(size, Qt::IgnoreAspectRatio, Qt::SmoothTransformation), {}};
        benchmark::DoNotOptimize(DitherLuminance(PictureLuminance(sized, options), options));
    }
}
BENCHMARK(BM_PicturePreviewFromScratchQtScaling96x64)
    ->Unit(benchmark::kMillisecond)
    ->MeasureProcessCPUTime()
    ->UseRealTime()
    ->Repetitions(3);

// The preview after a change of any option once the dialog has scaled the
// picture for the size choice (it keeps the scaled picture): luminance,
// inversion and transparency of the 96 x 64 result, then the dithering.
void BM_PicturePreviewUpdate96x64(benchmark::State &state)
{
    ConvertOptions options;
    options.dithering = Dithering::FloydSteinberg;
    options.fit = true;
    options.fitWidth = 96;
    options.fitHeight = 64;
    const SizedPicture sized = SizePicture(source4096(), options);
    for (auto _ : state) {
        options.invert = !options.invert;
        benchmark::DoNotOptimize(DitherLuminance(PictureLuminance(sized, options), options));
    }
}
BENCHMARK(BM_PicturePreviewUpdate96x64)->Unit(benchmark::kMicrosecond)->Repetitions(3);

} // namespace
