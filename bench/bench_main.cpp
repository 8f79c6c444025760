// Timings of the paths a user feels: conversions of large buffers, decoding,
// full and single-cell drawing, a keystroke in a large buffer, "L", "<<",
// ">>", "<", "S" of a 16 MiB range, and "S" with and without its flush to
// the disk. Every benchmark reports the peak resident memory of its process
// so far (peak_MB); scripts/bench.sh runs each in a process of its own and
// prints a table to hold against the goals.

#include "app/mainwindow.h"
#include "app/startup.h"
#include "fileio/fileops.h"
#include "graph/bytelayout.h"
#include "graph/gridhistory.h"
#include "graph/layouts.h"
#include "text/buffertext.h"
#include "text/textmodel.h"
#include "widgets/accessiblefactory.h"
#include "widgets/bufferedit.h"
#include "widgets/graphcanvas.h"

#include <QAccessible>
#include <QApplication>
#include <QSettings>
#include <QStandardPaths>
#include <QtGui/private/qguiapplication_p.h>
#include <QtGui/qpa/qplatformaccessibility.h>
#include <QtGui/qpa/qplatformintegration.h>
#include <QCheckBox>
#include <QFile>
#include <QLineEdit>
#include <QRadioButton>
#include <QRandomGenerator>
#include <QTemporaryDir>
#include <QTest>
#include <algorithm>
#include <benchmark/benchmark.h>
#include <unistd.h>
#include <chrono>
#include <cstring>
#include <malloc.h>
#include <memory>
#include <optional>
#include <sys/resource.h>
#include <unistd.h>
#include <vector>

namespace {

constexpr int KiB = 1 << 10;
constexpr int MiB = 1 << 20;

using Clock = std::chrono::steady_clock;

double millisecondsSince(Clock::time_point start)
{
    return std::chrono::duration<double, std::milli>(Clock::now() - start).count();
}

// Peak resident memory of this process so far, in MB (10^6 bytes).
double peakMB()
{
    rusage usage{};
    getrusage(RUSAGE_SELF, &usage);
    return double(usage.ru_maxrss) * 1024 / 1e6;
}

void reportPeak(benchmark::State &state)
{
    state.counters["peak_MB"] = peakMB();
}

// Min and median of samples, as counters.
void reportSpread(benchmark::State &state, std::vector<double> samples, const char *what)
{
    if (samples.empty())
        return;
    std::sort(samples.begin(), samples.end());
    state.counters[std::string(what) + "_min_ms"] = samples.front();
    state.counters[std::string(what) + "_median_ms"] = samples[samples.size() / 2];
    state.counters[std::string(what) + "_max_ms"] = samples.back();
}

QByteArray randomBytes(int count, quint32 seed = 71)
{
    QByteArray bytes(count, Qt::Uninitialized);
    QRandomGenerator generator(seed);
    generator.fillRange(reinterpret_cast<quint32 *>(bytes.data()), count / 4);
    for (int i = count / 4 * 4; i < count; ++i)
        bytes[i] = char(generator.bounded(256));
    return bytes;
}

// The floor for building a text of the given bytes: allocate fresh memory
// and write every byte of it once, then free it. Min of three.
double freshMemoryMilliseconds(qsizetype bytes)
{
    double best = 1e9;
    for (int i = 0; i < 3; ++i) {
        const Clock::time_point start = Clock::now();
        std::unique_ptr<char[]> memory(new char[std::size_t(bytes)]);
        std::memset(memory.get(), 'A', std::size_t(bytes));
        benchmark::DoNotOptimize(memory.get());
        benchmark::ClobberMemory();
        best = std::min(best, millisecondsSince(start));
    }
    return best;
}

// ---------------------------------------------------------------- conversions

// Bytes to buffer text, one byte per digit into memory that is reused (the
// way the text model stores it), and as a QString of two bytes per digit.
// The conversions are timed by the wall clock: a large one runs on two
// threads.
void BM_BytesToBufferText(benchmark::State &state)
{
    const QByteArray bytes = randomBytes(int(state.range(0)));
    std::unique_ptr<char[]> out(new char[std::size_t(2 * bytes.size())]);
    for (auto _ : state) {
        WriteBufferText(bytes, out.get());
        benchmark::DoNotOptimize(out.get());
        benchmark::ClobberMemory();
    }
    state.SetBytesProcessed(state.iterations() * bytes.size());
    reportPeak(state);
}
BENCHMARK(BM_BytesToBufferText)->Arg(MiB)->Arg(16 * MiB)->Unit(benchmark::kMillisecond)->UseRealTime();

void BM_BytesToBufferTextQString(benchmark::State &state)
{
    const QByteArray bytes = randomBytes(int(state.range(0)));
    for (auto _ : state)
        benchmark::DoNotOptimize(BytesToBufferText(bytes));
    state.SetBytesProcessed(state.iterations() * bytes.size());
    reportPeak(state);
}
BENCHMARK(BM_BytesToBufferTextQString)->Arg(MiB)->Unit(benchmark::kMillisecond)->UseRealTime();

// Buffer text to bytes on plain hex: Arg 0 upper case, 1 lower case; the
// text one byte per character (as the model stores it) or UTF-16.
template <bool Wide>
void bufferTextToBytes(benchmark::State &state)
{
    const QByteArray bytes = randomBytes(16 * MiB);
    QString text = BytesToBufferText(bytes);
    if (state.range(0) == 1)
        text = text.toLower();
    const QByteArray latin1 = text.toLatin1();
    std::unique_ptr<char[]> out(new char[std::size_t(bytes.size())]);
    for (auto _ : state) {
        if constexpr (Wide)
            benchmark::DoNotOptimize(BufferTextToBytes(QStringView(text), out.get()));
        else
            benchmark::DoNotOptimize(BufferTextToBytes(QLatin1StringView(latin1), out.get()));
        benchmark::ClobberMemory();
    }
    if (std::memcmp(out.get(), bytes.constData(), std::size_t(bytes.size())) != 0)
        state.SkipWithError("wrong bytes");
    state.SetBytesProcessed(state.iterations() * bytes.size());
    state.SetLabel(state.range(0) == 1 ? "lower case" : "upper case");
    reportPeak(state);
}
void BM_BufferTextToBytes(benchmark::State &state) { bufferTextToBytes<false>(state); }
void BM_BufferTextToBytesUtf16(benchmark::State &state) { bufferTextToBytes<true>(state); }
BENCHMARK(BM_BufferTextToBytes)->Arg(0)->Arg(1)->Unit(benchmark::kMillisecond)->UseRealTime();
BENCHMARK(BM_BufferTextToBytesUtf16)->Arg(0)->Arg(1)->Unit(benchmark::kMillisecond)->UseRealTime();

void BM_BufferToGrid(benchmark::State &state)
{
    const QString text = BytesToBufferText(randomBytes(MiB));
    CellGrid grid;
    for (auto _ : state) {
        DecodeBufferText(text, 96, grid);
        benchmark::DoNotOptimize(grid);
    }
    reportPeak(state);
}
BENCHMARK(BM_BufferToGrid)->Unit(benchmark::kMicrosecond);

void BM_GridToBytes768(benchmark::State &state)
{
    const QByteArray bytes = randomBytes(768);
    CellGrid grid;
    DecodeBufferText(BytesToBufferText(randomBytes(768)), 96, grid);
    for (auto _ : state)
        benchmark::DoNotOptimize(GridToBytes(bytes, 96, 64, grid));
    reportPeak(state);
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
    const GraphSize size = ReadGraphSizeFields(u"96", u"64");
    CellGrid grid;
    for (auto _ : state) {
        LayoutBufferToGrid(text, size, choice, grid);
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

// ---------------------------------------------------------------- the window

// A shown window with a 96 x 64 graph at the given zoom.
std::unique_ptr<MainWindow> graphWindow(const char *zoom, std::shared_ptr<UserDialogs> dialogs = nullptr)
{
    auto window = std::make_unique<MainWindow>(std::move(dialogs));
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
    reportPeak(state);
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
    reportPeak(state);
}
BENCHMARK(BM_MouseEditStep)->Unit(benchmark::kMicrosecond);

// One typed character and its Backspace in a buffer of range(0) bytes, with
// "Buffer2Graph" ticked: text change, byte count, caption, decode, repaint.
// range(1): the cursor at the start (0), the middle (1) or the end (2).
void BM_KeystrokeInBuffer(benchmark::State &state)
{
    auto window = graphWindow("2");
    window->AutoHoleBuffer->setChecked(true);
    // The text as a load leaves it.
    window->Buffer->setText(BytesToLatin1BufferText(randomBytes(int(state.range(0)))));
    window->Buffer->setFocus();
    window->Buffer->setCursorPosition(window->Buffer->length() * state.range(1) / 2);
    QCoreApplication::processEvents();
    std::vector<double> samples;
    for (auto _ : state) {
        Clock::time_point start = Clock::now();
        QTest::keyClick(window->Buffer, Qt::Key_A);
        QCoreApplication::processEvents();
        samples.push_back(millisecondsSince(start));
        start = Clock::now();
        QTest::keyClick(window->Buffer, Qt::Key_Backspace);
        QCoreApplication::processEvents();
        samples.push_back(millisecondsSince(start));
    }
    state.SetLabel(state.range(1) == 0 ? "at the start" : state.range(1) == 1 ? "in the middle" : "at the end");
    reportSpread(state, samples, "key");
    reportPeak(state);
}
BENCHMARK(BM_KeystrokeInBuffer)
    ->ArgsProduct({{64 * KiB, MiB, 16 * MiB}, {0, 1, 2}})
    ->Unit(benchmark::kMillisecond);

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
        case QAccessible::TextUpdated: {
            auto *update = static_cast<QAccessibleTextUpdateEvent *>(event);
            heard += update->textRemoved().size() + update->textInserted().size();
            break;
        }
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

// A wider character typed into a 16 MiB plain buffer switches its storage;
// the keystrokes after it cost what they cost before.
void BM_WideKeystrokeIn16MiB(benchmark::State &state)
{
    auto window = graphWindow("2");
    window->AutoHoleBuffer->setChecked(true);
    std::vector<double> first;
    std::vector<double> later;
    for (auto _ : state) {
        state.PauseTiming();
        window->Buffer->setText(BytesToLatin1BufferText(randomBytes(16 * MiB)));
        window->Buffer->setFocus();
        window->Buffer->setCursorPosition(window->Buffer->length() / 2);
        QCoreApplication::processEvents();
        state.ResumeTiming();
        Clock::time_point start = Clock::now();
        window->Buffer->insertText(QStringLiteral("\u20AC"));
        QCoreApplication::processEvents();
        first.push_back(millisecondsSince(start));
        for (int i = 0; i < 10; ++i) {
            start = Clock::now();
            QTest::keyClick(window->Buffer, Qt::Key_A);
            QCoreApplication::processEvents();
            later.push_back(millisecondsSince(start));
        }
    }
    reportSpread(state, first, "wide_key");
    reportSpread(state, later, "key_after");
    reportPeak(state);
}
BENCHMARK(BM_WideKeystrokeIn16MiB)->Unit(benchmark::kMillisecond)->Iterations(3);

// Answers every file dialog with one path, so that "Set" picks it, and every
// question with Yes.
class FixedPathDialogs : public UserDialogs {
public:
    explicit FixedPathDialogs(QString path) : path_(std::move(path)) {}
    QMessageBox::StandardButton message(QWidget *, const MessageRequest &) override { return QMessageBox::Yes; }
    FileDialogResult fileDialog(QWidget *, const FileDialogRequest &) override { return {path_, {}}; }

private:
    QString path_;
};

// A dump file of 48 MiB, so that ">>" after "L" finds 16 MiB more, and a
// window at 96 x 64 zoom 30 set to its first 16 MiB with "Buffer2Graph" ticked.
struct DumpSession {
    QTemporaryDir dir;
    QString path;
    std::unique_ptr<MainWindow> window;

    bool open(benchmark::State &state)
    {
        path = dir.filePath(QStringLiteral("big.fls"));
        QFile file(path);
        if (!file.open(QIODevice::WriteOnly)) {
            state.SkipWithError("cannot write the dump file");
            return false;
        }
        // Distinct ranges (a load of the same text again changes nothing),
        // written a MiB at a time so that no large block stays behind.
        for (int i = 0; i < 48; ++i)
            file.write(randomBytes(MiB, quint32(i + 1)));
        file.close();
        window = graphWindow("30", std::make_shared<FixedPathDialogs>(path));
        window->o_file_Click(0);
        window->OffsetS->setChecked(false);
        window->OFix[2]->setChecked(true);
        window->Offset[0]->setText(QStringLiteral("0"));
        window->Offset[2]->setText(QString::number(16 * MiB));
        window->AutoHoleBuffer->setChecked(true);
        return true;
    }
    void settle() { QCoreApplication::processEvents(); }
};

// One of "L" (0), ">>" (1), "<<" (2), "<" (3), "S" (4) on a 16 MiB range,
// timed one by one; the reference is fresh memory for the finished text.
void BM_Range16MiB(benchmark::State &state)
{
    DumpSession session;
    if (!session.open(state))
        return;
    MainWindow &w = *session.window;
    const int what = int(state.range(0));
    std::vector<double> samples;
    for (auto _ : state) {
        state.PauseTiming();
        // Every step starts from another range loaded, as a user's would:
        // "L" and "<<" from the second 16 MiB, the others from the first.
        const bool second = what == 0 || what == 2;
        w.Offset[0]->setText(second ? QString::number(16 * MiB) : QStringLiteral("0"));
        w.AutoHoleBuffer->setChecked(true);
        w.FileC_Click(0);
        if (what == 0)
            w.Offset[0]->setText(QStringLiteral("0"));
        session.settle();
        state.ResumeTiming();
        const Clock::time_point start = Clock::now();
        switch (what) {
        case 0: w.FileC_Click(0); break;
        case 1: w.OffsetJ_Click(1); break;
        case 2: w.OffsetJ_Click(0); break;
        case 3: w.MakeBuffer_Click(); break;
        case 4: w.FileC_Click(1); break;
        }
        session.settle();
        samples.push_back(millisecondsSince(start));
    }
    if (w.Buffer->length() != 32 * MiB)
        state.SkipWithError("the buffer does not hold the range");
    static const char *const names[] = {"L", ">>", "<<", "<", "S"};
    state.SetLabel(names[what]);
    reportSpread(state, samples, "step");
    const double reference = freshMemoryMilliseconds(32 * MiB);
    state.counters["fresh_text_ms"] = reference;
    std::sort(samples.begin(), samples.end());
    state.counters["median_per_fresh"] = samples[samples.size() / 2] / reference;
    reportPeak(state);
}
BENCHMARK(BM_Range16MiB)->DenseRange(0, 4)->Unit(benchmark::kMillisecond)->Iterations(5);

// "L", ">>", "<", "S" once, each followed by the events it posts.
void runSession(DumpSession &session)
{
    MainWindow &w = *session.window;
    w.FileC_Click(0);
    session.settle();
    w.OffsetJ_Click(1);
    session.settle();
    w.MakeBuffer_Click();
    session.settle();
    w.FileC_Click(1);
    session.settle();
}

// The whole program through "L", ">>", "<", "S" of a 16 MiB range at 96 x 64
// zoom 30: run alone (scripts/bench.sh does), its peak is the program's.
void BM_Session16MiB(benchmark::State &state)
{
    DumpSession session;
    if (!session.open(state))
        return;
    for (auto _ : state)
        runSession(session);
    reportPeak(state);
}
BENCHMARK(BM_Session16MiB)->Unit(benchmark::kMillisecond)->Iterations(1);

// The same with a screen reader listening (1) or not (0): every range
// replaced is announced, and the announcement must not cost a copy of the
// text.
void BM_Session16MiBWithAccessibility(benchmark::State &state)
{
    DumpSession session;
    if (!session.open(state))
        return;
    MainWindow &w = *session.window;
    std::optional<ScreenReaderStandIn> listener;
    if (state.range(0) == 1)
        listener.emplace();
    session.settle();
    for (auto _ : state)
        runSession(session);
    if (w.Buffer->length() != 32 * MiB)
        state.SkipWithError("the buffer does not hold the range");
    state.SetLabel(state.range(0) == 1 ? "accessibility active" : "accessibility inactive");
    state.counters["active"] = QAccessible::isActive() ? 1 : 0;
    state.counters["heard"] = double(ScreenReaderStandIn::heard);
    reportPeak(state);
}
BENCHMARK(BM_Session16MiBWithAccessibility)->Arg(0)->Arg(1)->Unit(benchmark::kMillisecond)->Iterations(1);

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
    ReturnLargeBlocksToTheSystem(); // as the program does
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
