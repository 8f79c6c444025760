// Timings of the paths a user feels: conversions of large buffers, decoding,
// full and single-cell drawing, a keystroke in a large buffer, and "S" with
// and without its flush to the disk.

#include "app/mainwindow.h"
#include "dump/fileops.h"
#include "graph/bytelayout.h"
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
#include "widgets/bufferaccessible.h"
#include "widgets/bufferedit.h"
#include <QAccessible>
#include <QRandomGenerator>
#include <QtGui/private/qguiapplication_p.h>
#include <QtGui/qpa/qplatformaccessibility.h>
#include <QtGui/qpa/qplatformintegration.h>
#include <optional>
#include <QTest>
#include <benchmark/benchmark.h>
#include <unistd.h>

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

// Switches accessibility on as a screen reader on the desktop bus would, with
// a listener that reads what the bus bridge reads of each event. Qt has no
// public switch: the platform's own is used, as Qt's accessibility tests do.
class ScreenReaderStandIn {
public:
    ScreenReaderStandIn()
    {
        previous_ = QAccessible::installUpdateHandler(&ScreenReaderStandIn::hear);
        platform()->setActive(true);
    }
    ~ScreenReaderStandIn()
    {
        platform()->setActive(false);
        QAccessible::installUpdateHandler(previous_);
    }
    static qsizetype heard;

private:
    static QPlatformAccessibility *platform() { return QGuiApplicationPrivate::platformIntegration()->accessibility(); }
    static void hear(QAccessibleEvent *event)
    {
        QAccessibleInterface *iface = event->accessibleInterface();
        switch (event->type()) {
        case QAccessible::TextInserted:
            heard += static_cast<QAccessibleTextInsertEvent *>(event)->textInserted().size();
            break;
        case QAccessible::TextRemoved:
            heard += static_cast<QAccessibleTextRemoveEvent *>(event)->textRemoved().size();
            break;
        case QAccessible::TextCaretMoved:
            if (iface && iface->textInterface())
                heard += iface->textInterface()->cursorPosition() & 1;
            break;
        case QAccessible::NameChanged:
            if (iface)
                heard += iface->text(QAccessible::Name).size();
            break;
        default:
            ++heard;
        }
    }
    QAccessible::UpdateHandler previous_ = nullptr;
};
qsizetype ScreenReaderStandIn::heard = 0;

// One typed character and its backspace in the middle of a 16 MiB buffer,
// with accessibility off (0) and with a listener (1): the listener must not
// make a keystroke cost more than twice as much.
void BM_KeystrokeWithAccessibility(benchmark::State &state)
{
    MainWindow window;
    window.show();
    (void)QTest::qWaitForWindowExposed(&window);
    window.setBufferText(BytesToBufferText(randomBytes(16 * MiB)));
    window.Buffer->setFocus();
    window.Buffer->setCursorPosition(window.Buffer->length() / 2);
    QCoreApplication::processEvents();
    std::optional<ScreenReaderStandIn> listener;
    if (state.range(0) == 1)
        listener.emplace();
    for (auto _ : state) {
        QTest::keyClick(window.Buffer, Qt::Key_A);
        QCoreApplication::processEvents();
        QTest::keyClick(window.Buffer, Qt::Key_Backspace);
        QCoreApplication::processEvents();
    }
    state.SetLabel(state.range(0) == 1 ? "accessibility active" : "accessibility inactive");
    state.counters["active"] = QAccessible::isActive() ? 1 : 0;
}
BENCHMARK(BM_KeystrokeWithAccessibility)->Arg(0)->Arg(1)->Unit(benchmark::kMillisecond);

// The same in the buffer box alone, without the window's handlers: what the
// box's own accessibility adds to a keystroke.
void BM_BoxKeystrokeWithAccessibility(benchmark::State &state)
{
    installWidgetAccessibility();
    BufferEdit box;
    box.resize(260, 80);
    box.show();
    (void)QTest::qWaitForWindowExposed(&box);
    box.setText(BytesToBufferText(randomBytes(16 * MiB)));
    box.setFocus();
    box.setCursorPosition(box.length() / 2);
    QCoreApplication::processEvents();
    std::optional<ScreenReaderStandIn> listener;
    if (state.range(0) == 1)
        listener.emplace();
    for (auto _ : state) {
        QTest::keyClick(&box, Qt::Key_A);
        QCoreApplication::processEvents();
        QTest::keyClick(&box, Qt::Key_Backspace);
        QCoreApplication::processEvents();
    }
    state.SetLabel(state.range(0) == 1 ? "accessibility active" : "accessibility inactive");
}
BENCHMARK(BM_BoxKeystrokeWithAccessibility)->Arg(0)->Arg(1)->Unit(benchmark::kMicrosecond);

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

// The same calls without the flush, to price it.
class NoFlush : public FileSystemOps {
public:
    int flushData(int) const override { return 0; }
    int flushAll(int) const override { return 0; }
};

void flushFile(const QString &path)
{
    QFile file(path);
    if (file.open(QIODevice::ReadWrite))
        ::fdatasync(file.handle());
}

// "S" of a range of the given size into a dump on the disk, as the button
// runs it: text to bytes, the old range kept, write, and (arg 1) fdatasync.
// The dump lives in the temporary folder (TMPDIR): on a RAM file system the
// flush costs nothing, so run this on a disk.
void BM_SaveRange(benchmark::State &state)
{
    const int size = int(state.range(0));
    const bool flush = state.range(1) != 0;
    QTemporaryDir dir;
    const QString path = dir.filePath(QStringLiteral("save.fls"));
    {
        QFile file(path);
        if (!file.open(QIODevice::WriteOnly))
            return state.SkipWithError("cannot write the dump file");
        file.write(randomBytes(size + 4096));
    }
    MainWindow window(std::make_shared<FixedPathDialogs>(path));
    if (!flush)
        window.useFileSystem(std::make_shared<NoFlush>());
    window.o_file_Click(0);
    window.OffsetS->setChecked(false);
    window.OFix[0]->setChecked(true);
    window.Offset[0]->setText(QStringLiteral("100"));
    window.setBufferText(BytesToBufferText(randomBytes(size)));
    for (auto _ : state) {
        window.FileC_Click(1);
        // Each save starts on a clean cache, as a user's single save does:
        // without this the unflushed runs pile up dirty pages and the system
        // throttles them.
        state.PauseTiming();
        flushFile(path);
        state.ResumeTiming();
    }
    if (window.unsavedWork().buffer())
        state.SkipWithError("the save failed");
    state.SetBytesProcessed(state.iterations() * size);
    state.SetLabel(flush ? "flushed" : "not flushed");
}
BENCHMARK(BM_SaveRange)
    ->ArgsProduct({{1024, 16 * MiB}, {0, 1}})
    ->ArgNames({"bytes", "flush"})
    ->Unit(benchmark::kMillisecond)
    ->UseRealTime()
    ->Iterations(30); // fixed: the paused flushes would stretch a timed minimum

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
