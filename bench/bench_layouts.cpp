// Layout descriptions' goals, each beside the old layouts in the same run:
// - a command-line export of 4096 x 4096 in rows,msb,word=4le and in st7920
//   within 1.5x of rows (Arg: 0 rows, 1 rows,msb,word=4le, 2 st7920, 3 pages);
// - a full-HD screen's worth of pixels decoded in every preset, to the
//   32-bit pixels a view paints (<= 4 ms; the old layouts beside them);
// - a guess over 64 KiB (<= 100 ms).
#include "commands/guesscommand.h"
#include "commands/transfercommands.h"
#include "graph/layoutcodec.h"
#include "graph/layoutguess.h"

#include <QFile>
#include <QRandomGenerator>
#include <QTemporaryDir>
#include <QTextStream>
#include <benchmark/benchmark.h>

namespace {

QByteArray randomBytes(qsizetype n, quint32 seed)
{
    QByteArray bytes(n, '\0');
    QRandomGenerator g(seed);
    for (char &b : bytes)
        b = char(g.bounded(256));
    return bytes;
}

const char *const ExportLayouts[] = {"rows", "rows,msb,word=4le", "st7920", "pages"};

void BM_LayoutExport4096(benchmark::State &state)
{
    QTemporaryDir dir;
    const QString dump = dir.filePath(QStringLiteral("dump.fls"));
    {
        // 2 MiB and a little: every layout here takes exactly 2 MiB at 4096 x 4096.
        const QByteArray bytes = randomBytes((2 << 20) + 64, 8);
        QFile f(dump);
        if (!f.open(QIODevice::WriteOnly) || f.write(bytes) != bytes.size())
            return state.SkipWithError("cannot write the dump file");
    }
    const char *layout = ExportLayouts[state.range(0)];
    const QString out = dir.filePath(QStringLiteral("out.pbm"));
    const QStringList args{dump, "--start", "64", "--width", "4096", "--height", "4096", "--layout",
                           QString::fromLatin1(layout), "-o", out};
    state.SetLabel(layout);
    for (auto _ : state) {
        QString o, e;
        QTextStream outStream(&o), errStream(&e);
        if (RunExportCommand(args, outStream, errStream) != ExitDone)
            return state.SkipWithError(e.toStdString().c_str());
    }
}
BENCHMARK(BM_LayoutExport4096)->DenseRange(0, 3)->Unit(benchmark::kMillisecond)->Repetitions(3);

// Every preset, the five old layouts first.
void BM_LayoutDecodeScreen1080p(benchmark::State &state)
{
    const LayoutPreset &preset = LayoutPresets()[std::size_t(state.range(0))];
    const LayoutDescription d = *ParseLayoutDescription(QString::fromLatin1(preset.name)).description;
    const LayoutPlan plan(d, 1920, 1080);
    const QByteArray bytes = randomBytes(qsizetype(plan.byteCount()), 5);
    std::vector<std::uint32_t> pixels(1920 * 1080);
    state.SetLabel(preset.name);
    for (auto _ : state) {
        const BitPicture picture = plan.decode(reinterpret_cast<const std::uint8_t *>(bytes.constData()), bytes.size());
        for (int y = 0; y < 1080; ++y) {
            const std::uint8_t *row = picture.row(y);
            std::uint32_t *p = pixels.data() + std::size_t(y) * 1920;
            for (int x = 0; x < 1920; ++x)
                p[x] = (row[x >> 3] >> (7 - (x & 7))) & 1 ? 0xff000000u : 0xffffffffu;
        }
        benchmark::DoNotOptimize(pixels.data());
    }
}
BENCHMARK(BM_LayoutDecodeScreen1080p)->DenseRange(0, 10)->Unit(benchmark::kMillisecond)->Repetitions(3);

// 64 KiB of a 512 x 1024 picture of bands and discs in pages, and 64 KiB of noise.
void BM_LayoutGuess64KiB(benchmark::State &state)
{
    QByteArray bytes = randomBytes(64 << 10, 3);
    if (state.range(0) == 0) {
        BitPicture picture(512, 1024);
        for (int y = 0; y < 1024; ++y)
            for (int x = 0; x < 512; ++x)
                picture.set(x, y, ((x / 40 + y / 24) % 3 == 0) || ((x - 256) * (x - 256) + (y - 500) * (y - 500) < 9000));
        bytes = BitsToDescribedBytes(bytes, *ParseLayoutDescription(u"pages").description, picture);
    }
    state.SetLabel(state.range(0) == 0 ? "picture" : "noise");
    for (auto _ : state)
        benchmark::DoNotOptimize(GuessLayouts(bytes));
}
BENCHMARK(BM_LayoutGuess64KiB)->Arg(0)->Arg(1)->Unit(benchmark::kMillisecond)->Repetitions(3);

} // namespace
