// Glyph tables against their goals: the map's glyph mode on a 64 GiB sparse
// file (first paint, a scroll step of a full-HD view), and the export of a
// 4096-glyph 16 x 16 table as one picture and as C source. Run beside the
// map's own benchmarks, so that the two compare within one run.

#include "app/dumpmap.h"
#include "app/mainwindow.h"
#include "commands/transfercommands.h"
#include "widgets/glyphmapview.h"

#include <QAction>
#include <QApplication>
#include <QCheckBox>
#include <QFile>
#include <QRandomGenerator>
#include <QSpinBox>
#include <QTemporaryDir>
#include <QTest>
#include <benchmark/benchmark.h>
#include <fcntl.h>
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

// A 64 GiB sparse file with a font's worth of data at its start and end.
const QString &sparseFile()
{
    static QTemporaryDir dir;
    static const QString path = [] {
        const QString p = dir.filePath(QStringLiteral("huge.fls"));
        const int fd = ::open(QFile::encodeName(p).constData(), O_RDWR | O_CREAT | O_TRUNC, 0600);
        if (fd >= 0) {
            QByteArray mark(32 * 1024, '\0');
            QRandomGenerator g(5);
            for (char &b : mark)
                b = char(g.bounded(256));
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

// The map opened, its glyph fields set and "Glyphs" ticked; with `fullHd`
// its table view is 1920 x 1080 screen pixels at scale 1.
DumpMap *glyphMap(MainWindow &window, int side, bool fullHd)
{
    window.o_dumpmap->trigger();
    DumpMap *map = window.dumpMap();
    map->MapGlyphWidth->setValue(side);
    map->MapGlyphHeight->setValue(side);
    if (fullHd) {
        map->cancelScan();
        map->MapScale->setValue(1);
        map->MapGlyphsPerRow->setValue(1920 / (side + 1));
        map->glyphView()->setFixedSize(1920, 1080);
    }
    map->MapGlyphs->setChecked(true);
    if (fullHd) {
        map->adjustSize();
        QCoreApplication::processEvents();
    }
    return map;
}

// Menu item, the switch, and the table's first finished paint, at the map's
// own size as BM_DumpMapFirstPaint64GiB measures the bands (Arg: glyph side).
void BM_GlyphMapFirstPaint64GiB(benchmark::State &state)
{
    auto window = windowOn(sparseFile());
    const int side = int(state.range(0));
    for (auto _ : state) {
        DumpMap *map = glyphMap(*window, side, false);
        map->glyphView()->repaint();
        state.PauseTiming();
        map->close();
        delete map;
        QCoreApplication::processEvents();
        state.ResumeTiming();
    }
}
BENCHMARK(BM_GlyphMapFirstPaint64GiB)->Arg(8)->Arg(16)->Unit(benchmark::kMillisecond)->Iterations(5)->Repetitions(3);

// A whole paint of a full-HD table view, as a new view or a jump needs it
// (Arg: glyph side).
void BM_GlyphMapFullPaint1080p(benchmark::State &state)
{
    auto window = windowOn(sparseFile());
    DumpMap *map = glyphMap(*window, int(state.range(0)), true);
    GlyphMapView *view = map->glyphView();
    view->setTop(view->lastTop() - 40);
    for (auto _ : state)
        view->repaint();
}
BENCHMARK(BM_GlyphMapFullPaint1080p)->Arg(8)->Arg(16)->Unit(benchmark::kMillisecond)->Repetitions(3);

// One row of glyphs down (up at the end) until the screen shows it, on the
// 64 GiB file near its end, where the data is (Arg: glyph side).
void BM_GlyphMapScrollStep1080p(benchmark::State &state)
{
    auto window = windowOn(sparseFile());
    DumpMap *map = glyphMap(*window, int(state.range(0)), true);
    GlyphMapView *view = map->glyphView();
    view->setTop(view->lastTop() - 40);
    view->repaint();
    state.counters["view_w"] = view->width();
    state.counters["view_h"] = view->height();
    int step = 1;
    for (auto _ : state) {
        if (view->top() >= view->lastTop())
            step = -1;
        else if (view->top() <= view->lastTop() - 80)
            step = 1;
        view->setTop(view->top() + step);
        QCoreApplication::processEvents();
    }
}
BENCHMARK(BM_GlyphMapScrollStep1080p)->Arg(8)->Arg(16)->Unit(benchmark::kMillisecond)->Repetitions(3);

// quillbit export of 4096 glyphs of 16 x 16 (128 KiB), as a PNG sheet and as C.
void BM_GlyphTableExport4096(benchmark::State &state)
{
    QTemporaryDir dir;
    const QString dump = dir.filePath(QStringLiteral("font.fls"));
    {
        QByteArray bytes(4096 * 32 + 100, '\0');
        QRandomGenerator g(6);
        for (char &b : bytes)
            b = char(g.bounded(256));
        QFile f(dump);
        if (!f.open(QIODevice::WriteOnly) || f.write(bytes) != bytes.size())
            return state.SkipWithError("cannot write the dump file");
    }
    const QString out = dir.filePath(state.range(0) ? QStringLiteral("font.c") : QStringLiteral("font.png"));
    const QStringList args{dump, "--start", "100", "--glyph", "16x16", "--count", "4096", "--layout", "rows", "-o", out};
    state.SetLabel(state.range(0) ? "c" : "png");
    for (auto _ : state) {
        QString o, e;
        QTextStream outStream(&o), errStream(&e);
        if (RunExportCommand(args, outStream, errStream) != ExitDone)
            return state.SkipWithError(e.toStdString().c_str());
    }
}
BENCHMARK(BM_GlyphTableExport4096)->Arg(0)->Arg(1)->Unit(benchmark::kMillisecond)->Repetitions(3);

} // namespace
