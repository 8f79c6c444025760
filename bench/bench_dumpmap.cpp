// The dump map's goals: first paint on a 64 GiB file, one scroll step of a
// full-HD view, memory while scrolling through such a file, the strip's
// scan of a cached file; a 4K view in columns of bands, and Find on a cached
// file.

#include "app/dumpmap.h"
#include "app/mainwindow.h"
#include "map/mapdecode.h"
#include "map/mapfile.h"
#include "map/mapfind.h"
#include "widgets/mapview.h"

#include <QAction>
#include <QApplication>
#include <QFile>
#include <QRandomGenerator>
#include <QScrollBar>
#include <QSpinBox>
#include <QTemporaryDir>
#include <QTest>
#include <benchmark/benchmark.h>
#include <fcntl.h>
#include <fstream>
#include <unistd.h>

namespace {

constexpr std::int64_t GiB = std::int64_t(1) << 30;

class SilentDialogs : public UserDialogs {
public:
    explicit SilentDialogs(QString path) : path_(std::move(path)) {}
    QMessageBox::StandardButton message(QWidget *, const MessageRequest &) override { return QMessageBox::Ok; }
    FileDialogResult fileDialog(QWidget *, const FileDialogRequest &) override { return {path_, {}}; }

private:
    QString path_;
};

// One 64 GiB sparse file with a little data at both ends, for every benchmark.
const QString &sparseFile()
{
    static QTemporaryDir dir;
    static const QString path = [] {
        const QString p = dir.filePath(QStringLiteral("huge.fls"));
        const int fd = ::open(QFile::encodeName(p).constData(), O_RDWR | O_CREAT | O_TRUNC, 0600);
        if (fd >= 0) {
            const QByteArray mark(4096, char(0x5A));
            (void)::ftruncate(fd, 64 * GiB);
            (void)::pwrite(fd, mark.constData(), std::size_t(mark.size()), 0);
            (void)::pwrite(fd, mark.constData(), std::size_t(mark.size()), 64 * GiB - mark.size());
            ::close(fd);
        }
        return p;
    }();
    return path;
}

std::unique_ptr<MainWindow> windowOn(const QString &path)
{
    auto window = std::make_unique<MainWindow>(std::make_shared<SilentDialogs>(path));
    window->show();
    (void)QTest::qWaitForWindowExposed(window.get());
    window->o_file_Click(0);
    return window;
}

// A map whose view is 1920 x 1080 screen pixels at scale 1, 1920 bytes a band.
DumpMap *fullHdMap(MainWindow &window)
{
    window.o_dumpmap->trigger();
    DumpMap *map = window.dumpMap();
    map->cancelScan();
    map->MapScale->setValue(1);
    map->MapWidth->setValue(1920);
    map->view()->setFixedSize(1920, 1080);
    map->adjustSize();
    QCoreApplication::processEvents();
    return map;
}

std::int64_t statusKiB(const char *field)
{
    std::ifstream status("/proc/self/status");
    std::string line;
    const std::string key = std::string(field) + ":";
    while (std::getline(status, line))
        if (line.rfind(key, 0) == 0)
            return std::stoll(line.substr(key.size()));
    return -1;
}

// Menu item to the map's first finished paint.
void BM_DumpMapFirstPaint64GiB(benchmark::State &state)
{
    auto window = windowOn(sparseFile());
    for (auto _ : state) {
        window->o_dumpmap->trigger();
        window->dumpMap()->view()->repaint();
        state.PauseTiming();
        DumpMap *map = window->dumpMap();
        map->close(); // deleted on close; its scan is stopped
        delete map;
        QCoreApplication::processEvents();
        state.ResumeTiming();
    }
}
BENCHMARK(BM_DumpMapFirstPaint64GiB)->Unit(benchmark::kMillisecond)->Iterations(5)->Repetitions(3);

// A full-HD map view on 64 MiB of random bytes, painted once.
struct FullHdScene {
    QTemporaryDir dir;
    std::unique_ptr<MainWindow> window;
    MapView *view = nullptr;
    bool ok = false;
};

// The map in the layout at `layout` in AllLayouts (columns: the graph's
// default height, one byte a column).
std::unique_ptr<FullHdScene> fullHdScene(int layout = 0)
{
    auto scene = std::make_unique<FullHdScene>();
    const QString path = scene->dir.filePath(QStringLiteral("data.fls"));
    QByteArray bytes(64 << 20, '\0');
    QRandomGenerator g(3);
    for (char &b : bytes)
        b = char(g.bounded(256));
    QFile f(path);
    if (!f.open(QIODevice::WriteOnly) || f.write(bytes) != bytes.size())
        return scene;
    f.close();
    scene->window = windowOn(path);
    scene->window->o_layout[std::size_t(layout)]->trigger();
    scene->view = fullHdMap(*scene->window)->view();
    scene->view->repaint();
    scene->ok = true;
    return scene;
}

// One band down, turning back up at the end and down again at the start.
void stepBand(MapView &view, int &step)
{
    if (view.top() >= view.lastTop())
        step = -1;
    else if (view.top() == 0)
        step = 1;
    view.setTop(view.top() + step);
}

// One band down (or up, at the end) as the keys and the wheel do it, until
// the screen shows it: the view moves its pixels and paints the new band.
void BM_DumpMapScrollStep1080p(benchmark::State &state)
{
    auto scene = fullHdScene(int(state.range(0)));
    state.SetLabel(LayoutName(AllLayouts[std::size_t(state.range(0))]).toStdString());
    if (!scene->ok)
        return state.SkipWithError("cannot write the dump file");
    MapView *view = scene->view;
    state.counters["view_w"] = view->width();
    state.counters["view_h"] = view->height();
    int step = 1;
    for (auto _ : state) {
        stepBand(*view, step);
        QCoreApplication::processEvents();
    }
}
BENCHMARK(BM_DumpMapScrollStep1080p)->DenseRange(0, 4)->Unit(benchmark::kMillisecond)->Repetitions(3);

// The same step in each display preset (Arg: its place in LayoutPresets(),
// after the five old layouts): described bands go through the codec.
void BM_DumpMapScrollStepPreset1080p(benchmark::State &state)
{
    const LayoutPreset &preset = LayoutPresets()[std::size_t(state.range(0))];
    auto scene = fullHdScene(0);
    state.SetLabel(preset.name);
    if (!scene->ok)
        return state.SkipWithError("cannot write the dump file");
    scene->window->setLayoutDescription(*ParseLayoutDescription(QString::fromLatin1(preset.name)).description);
    MapView *view = scene->view;
    view->repaint();
    int step = 1;
    for (auto _ : state) {
        stepBand(*view, step);
        QCoreApplication::processEvents();
    }
}
BENCHMARK(BM_DumpMapScrollStepPreset1080p)->DenseRange(5, 10)->Unit(benchmark::kMillisecond)->Repetitions(3);

// The same step with a repaint of the whole view: read, decode and draw all
// 135 bands.
void BM_DumpMapScrollStepFullRepaint1080p(benchmark::State &state)
{
    auto scene = fullHdScene();
    if (!scene->ok)
        return state.SkipWithError("cannot write the dump file");
    MapView *view = scene->view;
    int step = 1;
    for (auto _ : state) {
        stepBand(*view, step);
        view->repaint();
    }
}
BENCHMARK(BM_DumpMapScrollStepFullRepaint1080p)->Unit(benchmark::kMillisecond)->Repetitions(3);

// Resident memory: the map closed, then open and scrolled from the first band
// to the last of the 64 GiB file and back, in steps spread over the file.
void BM_DumpMapScrollMemory64GiB(benchmark::State &state)
{
    auto window = windowOn(sparseFile());
    QCoreApplication::processEvents();
    for (auto _ : state) {
        const std::int64_t closedKiB = statusKiB("VmRSS");
        // Peak resident size from here on.
        { std::ofstream("/proc/self/clear_refs") << "5"; }
        DumpMap *map = fullHdMap(*window);
        MapView *view = map->view();
        const std::int64_t last = view->lastTop();
        constexpr int Steps = 2000;
        for (int i = 0; i <= Steps; ++i) {
            view->setTop(last / Steps * i);
            view->repaint();
        }
        QTest::keyClick(view, Qt::Key_End);
        view->repaint();
        for (int i = Steps; i >= 0; --i) {
            view->setTop(last / Steps * i);
            view->repaint();
        }
        const std::int64_t peakKiB = statusKiB("VmHWM");
        state.counters["closed_MB"] = double(closedKiB) / 1024;
        state.counters["peak_MB"] = double(peakKiB) / 1024;
        state.counters["above_closed_MB"] = double(peakKiB - closedKiB) / 1024;
        map->close();
        delete map;
        QCoreApplication::processEvents();
    }
}
// One run per process: memory that the allocator keeps after a run would
// count as "closed" in the next one. Repeat by running the program again.
BENCHMARK(BM_DumpMapScrollMemory64GiB)->Unit(benchmark::kMillisecond)->Iterations(1);

// The strip's scan of a file in the page cache, read whole.
void BM_DumpMapStripScanCached(benchmark::State &state)
{
    QTemporaryDir dir;
    const QString path = dir.filePath(QStringLiteral("data.fls"));
    const std::int64_t size = std::int64_t(state.range(0)) << 20;
    {
        QByteArray chunk(1 << 20, '\0');
        QRandomGenerator g(9);
        for (char &b : chunk)
            b = char(g.bounded(256));
        QFile f(path);
        if (!f.open(QIODevice::WriteOnly))
            return state.SkipWithError("cannot write the dump file");
        for (std::int64_t i = 0; i < size; i += chunk.size())
            f.write(chunk);
    }
    std::atomic<bool> cancel{false};
    (void)ScanDensity(path, 1024, cancel); // into the page cache
    for (auto _ : state) {
        const DensityScan scan = ScanDensity(path, 1024, cancel);
        if (scan.sampled || scan.bytesRead != size)
            return state.SkipWithError("the scan did not read the whole file");
    }
    state.SetBytesProcessed(state.iterations() * size);
}
BENCHMARK(BM_DumpMapStripScanCached)->Arg(256)->Unit(benchmark::kMillisecond)->UseRealTime()->Repetitions(3);

} // namespace

namespace {

// The decoding alone of a full-HD view's bands, in each layout (Arg: its
// place in AllLayouts; columns two bytes tall).
void BM_DumpMapDecode1080p(benchmark::State &state)
{
    const Layout layout = AllLayouts[std::size_t(state.range(0))];
    const MapShape shape(layout, 1920, 2);
    const int bands = 1080 / shape.bandRows();
    std::vector<std::uint8_t> bytes(std::size_t(shape.bandBytes()) * bands);
    QRandomGenerator g(4);
    for (auto &b : bytes)
        b = std::uint8_t(g.bounded(256));
    std::vector<std::uint32_t> pixels(std::size_t(shape.width()) * bands * shape.bandRows());
    for (auto _ : state) {
        DecodeMapBands(shape, bytes.data(), std::int64_t(bytes.size()), 0, bands, pixels.data(), shape.width());
        benchmark::DoNotOptimize(pixels.data());
    }
    state.SetLabel(LayoutName(layout).toStdString());
}
BENCHMARK(BM_DumpMapDecode1080p)->DenseRange(0, 4)->Unit(benchmark::kMillisecond)->Repetitions(3);

// The same for each display preset (Arg: its place in LayoutPresets()).
void BM_DumpMapDecodePreset1080p(benchmark::State &state)
{
    const LayoutPreset &preset = LayoutPresets()[std::size_t(state.range(0))];
    const MapShape shape(*ParseLayoutDescription(QString::fromLatin1(preset.name)).description, 1920, 2);
    const int bands = 1080 / shape.bandRows();
    std::vector<std::uint8_t> bytes(std::size_t(shape.bandBytes()) * bands);
    QRandomGenerator g(4);
    for (auto &b : bytes)
        b = std::uint8_t(g.bounded(256));
    std::vector<std::uint32_t> pixels(std::size_t(shape.width()) * bands * shape.bandRows());
    for (auto _ : state) {
        DecodeMapBands(shape, bytes.data(), std::int64_t(bytes.size()), 0, bands, pixels.data(), shape.width());
        benchmark::DoNotOptimize(pixels.data());
    }
    state.SetLabel(preset.name);
}
BENCHMARK(BM_DumpMapDecodePreset1080p)->DenseRange(5, 10)->Unit(benchmark::kMillisecond)->Repetitions(3);

} // namespace

namespace {

// A 3840 x 2160 map view in columns (as many as fit) on 64 MiB of random
// bytes, pages layout, painted once. Args: width, scale.
std::unique_ptr<FullHdScene> columnsScene(int width, int scale)
{
    auto scene = std::make_unique<FullHdScene>();
    const QString path = scene->dir.filePath(QStringLiteral("data.fls"));
    QByteArray bytes(64 << 20, Qt::Uninitialized);
    QRandomGenerator g(5);
    g.fillRange(reinterpret_cast<quint32 *>(bytes.data()), bytes.size() / 4);
    QFile f(path);
    if (!f.open(QIODevice::WriteOnly) || f.write(bytes) != bytes.size())
        return scene;
    f.close();
    scene->window = windowOn(path);
    scene->window->o_dumpmap->trigger();
    DumpMap *map = scene->window->dumpMap();
    map->cancelScan();
    map->MapScale->setValue(scale);
    map->MapWidth->setValue(width);
    map->MapColumns->setValue(0);
    map->view()->setFixedSize(3840, 2160);
    map->adjustSize();
    QCoreApplication::processEvents();
    scene->view = map->view();
    scene->view->repaint();
    scene->ok = true;
    return scene;
}

void columnCounters(benchmark::State &state, const MapView &view)
{
    state.counters["columns"] = view.flow().columns();
    state.counters["bands_shown"] = double(view.visibleRows());
}

// A step and a repaint of the whole 4K view: read, decode and draw every
// band of every column.
void BM_DumpMapColumnsFullRepaint4K(benchmark::State &state)
{
    auto scene = columnsScene(int(state.range(0)), int(state.range(1)));
    if (!scene->ok)
        return state.SkipWithError("cannot write the dump file");
    MapView *view = scene->view;
    columnCounters(state, *view);
    int step = 1;
    for (auto _ : state) {
        stepBand(*view, step);
        view->repaint();
    }
}
BENCHMARK(BM_DumpMapColumnsFullRepaint4K)
    ->Args({96, 3})
    ->Args({96, 1})
    ->Args({32, 1})
    ->Unit(benchmark::kMillisecond)
    ->Repetitions(3);

// The map's own part of that: a step (which still moves the pixels on
// screen) and the whole view painted into an image of its size, without the
// window's other widgets and their flush.
void BM_DumpMapColumnsRender4K(benchmark::State &state)
{
    auto scene = columnsScene(int(state.range(0)), int(state.range(1)));
    if (!scene->ok)
        return state.SkipWithError("cannot write the dump file");
    MapView *view = scene->view;
    columnCounters(state, *view);
    QImage image(view->size(), QImage::Format_RGB32);
    int step = 1;
    for (auto _ : state) {
        stepBand(*view, step);
        view->render(&image);
        benchmark::DoNotOptimize(image.constBits());
    }
}
BENCHMARK(BM_DumpMapColumnsRender4K)
    ->Args({96, 3})
    ->Args({96, 1})
    ->Unit(benchmark::kMillisecond)
    ->Repetitions(3);

// One band down (or up, at the end) as the keys do it, until the screen
// shows it: each column moves its pixels and paints what comes in.
void BM_DumpMapColumnsScrollStep4K(benchmark::State &state)
{
    auto scene = columnsScene(int(state.range(0)), int(state.range(1)));
    if (!scene->ok)
        return state.SkipWithError("cannot write the dump file");
    MapView *view = scene->view;
    columnCounters(state, *view);
    int step = 1;
    for (auto _ : state) {
        stepBand(*view, step);
        QCoreApplication::processEvents();
    }
}
BENCHMARK(BM_DumpMapColumnsScrollStep4K)
    ->Args({96, 3})
    ->Args({96, 1})
    ->Args({32, 1})
    ->Unit(benchmark::kMillisecond)
    ->Repetitions(3);

// Find on a 1 GiB file in the page cache, an 8-byte pattern that occurs
// 1024 times; the peak resident memory above the process before the search.
void BM_DumpMapFindCached1GiB(benchmark::State &state)
{
    static QTemporaryDir dir;
    const QString path = dir.filePath(QStringLiteral("data.fls"));
    constexpr std::int64_t size = GiB;
    const QByteArray pattern = QByteArray::fromHex("183C7EFFFF7E3C18");
    if (!QFile::exists(path)) {
        QByteArray chunk(1 << 20, Qt::Uninitialized);
        QRandomGenerator g(9);
        g.fillRange(reinterpret_cast<quint32 *>(chunk.data()), chunk.size() / 4);
        chunk.replace(12345, pattern.size(), pattern);
        QFile f(path);
        if (!f.open(QIODevice::WriteOnly))
            return state.SkipWithError("cannot write the dump file");
        for (std::int64_t i = 0; i < size; i += chunk.size())
            if (f.write(chunk) != chunk.size())
                return state.SkipWithError("cannot write the dump file");
    }
    std::atomic<bool> cancel{false};
    (void)FindInFile(path, pattern, cancel); // into the page cache
    const std::int64_t beforeKiB = statusKiB("VmRSS");
    { std::ofstream("/proc/self/clear_refs") << "5"; }
    for (auto _ : state) {
        const FindResult r = FindInFile(path, pattern, cancel);
        if (r.problem || r.count != 1024 || r.bytesRead != size)
            return state.SkipWithError("the search did not find every place");
    }
    state.counters["above_start_MB"] = double(statusKiB("VmHWM") - beforeKiB) / 1024;
    state.SetBytesProcessed(state.iterations() * size);
}
BENCHMARK(BM_DumpMapFindCached1GiB)->Unit(benchmark::kMillisecond)->UseRealTime()->Repetitions(3);

} // namespace
