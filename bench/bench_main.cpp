// Timings of the paths a user feels: conversions of large buffers, decoding,
// full and single-cell drawing, and a keystroke in a large buffer.

#include "app/mainwindow.h"
#include "graph/bytelayout.h"
#include "graph/gridhistory.h"
#include "graph/layouts.h"
#include "widgets/graphcanvas.h"
#include "text/buffertext.h"

#include <QApplication>
#include <QSettings>
#include <QStandardPaths>
#include <QFile>
#include <QTemporaryDir>
#include <QCheckBox>
#include <QRadioButton>
#include <QLineEdit>
#include "widgets/bufferedit.h"
#include <QRandomGenerator>
#include <QTest>
#include <benchmark/benchmark.h>
#include <malloc.h>

namespace {

constexpr int MiB = 1 << 20;

QByteArray randomBytes(int count)
{
    QByteArray bytes(count, '\0');
    QRandomGenerator generator(71);
    for (char &b : bytes)
        b = char(generator.bounded(256));
    return bytes;
}

void BM_BytesToBufferText(benchmark::State &state)
{
    const QByteArray bytes = randomBytes(MiB);
    for (auto _ : state)
        benchmark::DoNotOptimize(BytesToBufferText(bytes));
    state.SetBytesProcessed(state.iterations() * MiB);
}
BENCHMARK(BM_BytesToBufferText)->Unit(benchmark::kMillisecond);

void BM_BufferTextToBytes(benchmark::State &state)
{
    const QString text = BytesToBufferText(randomBytes(MiB));
    for (auto _ : state)
        benchmark::DoNotOptimize(BufferTextToBytes(text));
    state.SetBytesProcessed(state.iterations() * MiB);
}
BENCHMARK(BM_BufferTextToBytes)->Unit(benchmark::kMillisecond);

void BM_BufferToGrid(benchmark::State &state)
{
    const QString text = BytesToBufferText(randomBytes(MiB));
    CellGrid grid;
    for (auto _ : state) {
        DecodeBufferText(text, QStringLiteral("96"), grid);
        benchmark::DoNotOptimize(grid);
    }
}
BENCHMARK(BM_BufferToGrid)->Unit(benchmark::kMicrosecond);

void BM_GridToBytes768(benchmark::State &state)
{
    const QByteArray bytes = randomBytes(768);
    CellGrid grid;
    DecodeBufferText(BytesToBufferText(randomBytes(768)), QStringLiteral("96"), grid);
    for (auto _ : state)
        benchmark::DoNotOptimize(GridToBytes(bytes, 96, 64, grid));
}
BENCHMARK(BM_GridToBytes768)->Unit(benchmark::kMicrosecond);

// The undo history after 10,000 one-cell steps, recorded as the window does
// (the grid before a step against the grid after it). Reports the bytes the
// history holds by its own count and as the heap sees them; the goal is at
// most 1 MB.
void BM_GridHistory10000OneCellSteps(benchmark::State &state)
{
    constexpr int Steps = 10000;
    QRandomGenerator generator(71);
    std::vector<std::pair<int, int>> cells(Steps);
    for (auto &[x, y] : cells)
        std::tie(x, y) = std::pair(int(generator.bounded(CellGrid::Size)), int(generator.bounded(CellGrid::Size)));
    std::size_t held = 0;
    std::size_t heap = 0;
    for (auto _ : state) {
        const std::size_t heapBefore = mallinfo2().uordblks;
        auto history = std::make_unique<GridHistory>();
        CellGrid grid;
        for (const auto &[x, y] : cells) {
            const CellGrid before = grid;
            grid.set(x, y, !grid.at(x, y));
            history->record(before, grid);
        }
        held = history->bytes();
        heap = mallinfo2().uordblks - heapBefore;
        benchmark::DoNotOptimize(history);
    }
    state.counters["history_bytes"] = double(held);
    state.counters["heap_bytes"] = double(heap);
    state.counters["bytes_per_step"] = double(held) / Steps;
    if (held > 1000000 || heap > 1000000)
        state.SkipWithError("the history holds more than 1 MB");
}
BENCHMARK(BM_GridHistory10000OneCellSteps)->Unit(benchmark::kMillisecond);
// The graph's decoding of a 1 MiB buffer at 96 x 64 in each layout (the
// argument indexes AllLayouts): like pages, bounded by the picture, not the text.
void BM_LayoutBufferToGrid(benchmark::State &state)
{
    const QString text = BytesToBufferText(randomBytes(MiB));
    const LayoutChoice choice{AllLayouts[std::size_t(state.range(0))], false};
    CellGrid grid;
    for (auto _ : state) {
        LayoutBufferToGrid(text, QStringLiteral("96"), QStringLiteral("64"), choice, grid);
        benchmark::DoNotOptimize(grid);
    }
}
BENCHMARK(BM_LayoutBufferToGrid)->DenseRange(0, 4)->Unit(benchmark::kMicrosecond);

// The command line's largest picture, 4096 x 4096, decoded and encoded.
void BM_LayoutPicture4096(benchmark::State &state)
{
    const LayoutChoice choice{AllLayouts[std::size_t(state.range(0))], false};
    const QByteArray bytes = randomBytes(int(LayoutByteCount(choice.layout, 4096, 4096)));
    InkPicture picture(4096, 4096);
    for (auto _ : state) {
        BytesToPicture(bytes, choice, picture);
        benchmark::DoNotOptimize(PictureToBytes(bytes, choice, picture));
    }
}
BENCHMARK(BM_LayoutPicture4096)->DenseRange(0, 4)->Unit(benchmark::kMillisecond);

// A shown window with a 96 x 64 graph at the given zoom.
std::unique_ptr<MainWindow> graphWindow(const char *zoom)
{
    auto window = std::make_unique<MainWindow>();
    window->show();
    (void)QTest::qWaitForWindowExposed(window.get());
    window->GSize[0]->setText(QStringLiteral("96"));
    window->GSize[1]->setText(QStringLiteral("64"));
    window->GSize[2]->setText(QString::fromLatin1(zoom));
    QCoreApplication::processEvents();
    return window;
}

// Grid to picture and the repaint of what is visible of it.
void BM_RedrawGraph(benchmark::State &state)
{
    auto window = graphWindow(state.range(0) == 30 ? "30" : "2");
    for (auto _ : state) {
        window->RedrawGraph();
        window->Graf->repaint();
    }
}
BENCHMARK(BM_RedrawGraph)->Arg(2)->Arg(30)->Unit(benchmark::kMicrosecond);

// One step of a drag with the left button: caption, grid, one cell repainted.
void BM_MouseEditStep(benchmark::State &state)
{
    auto window = graphWindow("30");
    int x = 0;
    for (auto _ : state) {
        window->Graf_MouseMove(1, 0, (x++ % 4) + 0.5, 0.5);
        QCoreApplication::processEvents();
    }
}
BENCHMARK(BM_MouseEditStep)->Unit(benchmark::kMicrosecond);

// One typed character and its undo in a buffer of the given size, with
// "Buffer2Graph" ticked: text change, byte count, decode, repaint.
void BM_KeystrokeInBuffer(benchmark::State &state)
{
    auto window = graphWindow("2");
    window->AutoHoleBuffer->setChecked(true);
    window->setBufferText(BytesToBufferText(randomBytes(int(state.range(0)))));
    window->Buffer->setFocus();
    window->Buffer->setCursorPosition(0);
    QCoreApplication::processEvents();
    for (auto _ : state) {
        QTest::keyClick(window->Buffer, Qt::Key_A);
        QCoreApplication::processEvents();
        QTest::keyClick(window->Buffer, Qt::Key_Backspace);
        QCoreApplication::processEvents();
    }
    state.SetLabel("two keystrokes per iteration");
}
BENCHMARK(BM_KeystrokeInBuffer)->Arg(64 * 1024)->Arg(MiB)->Unit(benchmark::kMillisecond);

// Answers every file dialog with one path, so that "Set" picks it.
class FixedPathDialogs : public UserDialogs {
public:
    explicit FixedPathDialogs(QString path) : path_(std::move(path)) {}
    QMessageBox::StandardButton message(QWidget *, const MessageRequest &) override { return QMessageBox::Ok; }
    FileDialogResult fileDialog(QWidget *, const FileDialogRequest &) override { return {path_, {}}; }

private:
    QString path_;
};

// "L" on a 16 MiB range with "Buffer2Graph" ticked: read, text, count,
// decode, redraw.
void BM_Load16MiB(benchmark::State &state)
{
    QTemporaryDir dir;
    const QString path = dir.filePath(QStringLiteral("big.fls"));
    {
        QFile file(path);
        if (!file.open(QIODevice::WriteOnly))
            return state.SkipWithError("cannot write the dump file");
        file.write(randomBytes(16 * MiB));
    }
    MainWindow window(std::make_shared<FixedPathDialogs>(path));
    window.show();
    (void)QTest::qWaitForWindowExposed(&window);
    window.o_file_Click(0);
    window.OffsetS->setChecked(false);
    window.OFix[0]->setChecked(true);
    window.Offset[2]->setText(QString::number(16 * MiB));
    window.AutoHoleBuffer->setChecked(true);
    for (auto _ : state) {
        window.FileC_Click(0);
        QCoreApplication::processEvents();
        state.PauseTiming();
        state.counters["bytes_loaded"] = double(window.Buffer->length() / 2);
        window.setBufferText(QString());
        state.ResumeTiming();
    }
}
BENCHMARK(BM_Load16MiB)->Unit(benchmark::kMillisecond)->Iterations(3);

} // namespace

int main(int argc, char **argv)
{
    qputenv("QT_QPA_PLATFORM", "offscreen");
    // The window measured is the one of the defaults, whatever the user chose.
    QStandardPaths::setTestModeEnabled(true);
    QTemporaryDir settings;
    QSettings::setPath(QSettings::NativeFormat, QSettings::UserScope, settings.path());
    QApplication app(argc, argv);
    benchmark::Initialize(&argc, argv);
    benchmark::RunSpecifiedBenchmarks();
    benchmark::Shutdown();
    return 0;
}
