#include "graph/bytelayout.h"
#include "graph/layouts.h"
#include "map/mapdecode.h"
#include "map/mapfile.h"
#include "map/mapfind.h"
#include "map/mapflow.h"
#include "map/mapgeometry.h"
#include "support/cells.h"
#include "support/files.h"
#include "text/buffertext.h"
#include "text/offsetrange.h"

#include <QDir>
#include <QProcess>
#include <QRandomGenerator>
#include <QTemporaryDir>
#include <algorithm>
#include <cerrno>
#include <gtest/gtest.h>
#include <iostream>
#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>
#include <vector>

namespace {

constexpr MapColors Colours{1, 0, 2}; // set, clear, outside

// The map's pixels of whole bands, one int per pixel, rows of `width`.
std::vector<std::uint32_t> mapPixels(const QByteArray &bytes, int width, int firstColumn = 0)
{
    const int bands = int((bytes.size() + firstColumn + width - 1) / width);
    std::vector<std::uint32_t> pixels(std::size_t(width) * 8 * bands, 99);
    DecodeMapBands(MapShape(MapLayout::Pages, width), reinterpret_cast<const std::uint8_t *>(bytes.constData()),
                   bytes.size(), firstColumn, bands, pixels.data(), width, Colours);
    return pixels;
}

// The map's set pixels inside the graph's 101 x 101 cells.
Cells mapCells(const QByteArray &bytes, int width)
{
    const std::vector<std::uint32_t> pixels = mapPixels(bytes, width);
    const int rows = int(pixels.size() / std::size_t(width));
    Cells cells;
    for (int y = 0; y < std::min(rows, CellGrid::Size); ++y)
        for (int x = 0; x < std::min(width, CellGrid::Size); ++x)
            if (pixels[std::size_t(y) * width + x] == Colours.set)
                cells.insert({x, y});
    return cells;
}

Cells graphCells(const QByteArray &bytes, int width)
{
    CellGrid grid;
    DecodeBufferText(BytesToBufferText(bytes), ReadGraphSizeFields(QString::number(width), u"").decodeBandWidth, grid);
    return setCells(grid);
}

QByteArray randomBytes(QRandomGenerator &g, int count)
{
    QByteArray bytes(count, '\0');
    for (char &b : bytes)
        b = char(g.bounded(256));
    return bytes;
}

} // namespace

TEST(DumpMapDecoding, EqualsTheGraphsDecodingAtWholeWidths)
{
    struct Case {
        const char *name;
        QByteArray bytes;
        int width;
    };
    const std::vector<Case> table{
        {"the layout's own example", QByteArray::fromHex("0180FF"), 2},
        {"one byte per band", QByteArray::fromHex("01020408102040800F"), 1},
        {"a partial last band", QByteArray::fromHex("FF00AA55C3"), 3},
        {"every bit of every value", [] {
             QByteArray all(256, '\0');
             for (int i = 0; i < 256; ++i)
                 all[i] = char(i);
             return all;
         }(), 16},
        {"wider than the graph", QByteArray(300, char(0xA5)), 120},
        {"more bands than the graph has rows", QByteArray(40 * 20, char(0x81)), 20},
    };
    for (const Case &c : table)
        EXPECT_EQ(mapCells(c.bytes, c.width), graphCells(c.bytes, c.width)) << c.name;

    QRandomGenerator g(13);
    for (int round = 0; round < 200; ++round) {
        const int width = 1 + int(g.bounded(130));
        const QByteArray bytes = randomBytes(g, int(g.bounded(1500)));
        ASSERT_EQ(mapCells(bytes, width), graphCells(bytes, width)) << "width " << width << ", " << bytes.size() << " bytes";
    }
}

TEST(DumpMapDecoding, EveryLayoutAndInversionEqualsTheGraphsDecodingBandByBand)
{
    // Each band of the map is a whole picture of its layout: W x 8 for the
    // page and row layouts, W x 8p for columns p bytes tall.
    QRandomGenerator g(31);
    for (const Layout layout : AllLayouts) {
        for (const bool inverted : {false, true}) {
            for (int round = 0; round < 30; ++round) {
                const int width = 1 + int(g.bounded(100));
                const int columnBytes = 1 + int(g.bounded(8));
                const MapShape shape(layout, width, columnBytes);
                const int bands = 1 + int(g.bounded(5));
                // Now and then the file ends inside the last band.
                const int count = shape.bandBytes() * bands - (round % 3 == 0 ? int(g.bounded(shape.bandBytes())) : 0);
                const QByteArray bytes = randomBytes(g, count);
                // Ink is the pixel of colour 1, whichever bit value draws it.
                const MapColors colours{inverted ? 0u : 1u, inverted ? 1u : 0u, 2};
                std::vector<std::uint32_t> pixels(std::size_t(width) * shape.bandRows() * bands);
                DecodeMapBands(shape, reinterpret_cast<const std::uint8_t *>(bytes.constData()), bytes.size(), 0, bands,
                               pixels.data(), width, colours);
                for (int band = 0; band < bands; ++band) {
                    Cells map;
                    bool outside = false;
                    for (int y = 0; y < shape.bandRows(); ++y)
                        for (int x = 0; x < width; ++x) {
                            const std::uint32_t p = pixels[std::size_t(band * shape.bandRows() + y) * width + x];
                            if (p == 1)
                                map.insert({x, y});
                            outside = outside || p == 2;
                        }
                    // Outside is exactly where the file has no byte; the
                    // graph reads missing bytes as clear.
                    EXPECT_EQ(outside, count < shape.bandBytes() * (band + 1));
                    const QByteArray own = bytes.mid(band * shape.bandBytes(), shape.bandBytes());
                    CellGrid grid;
                    LayoutBufferToGrid(BytesToBufferText(own),
                                       ReadGraphSizeFields(QString::number(width), QString::number(shape.bandRows())),
                                       {layout, inverted}, grid);
                    Cells graph = setCells(grid);
                    if (inverted) // the graph inks the missing bytes' pixels, the map shows them as outside
                        for (int y = 0; y < shape.bandRows(); ++y)
                            for (int x = 0; x < width; ++x)
                                if (pixels[std::size_t(band * shape.bandRows() + y) * width + x] == 2)
                                    graph.erase({x, y});
                    ASSERT_EQ(map, graph) << LayoutName(layout).toStdString() << (inverted ? " inverted " : " ") << width
                                          << " x " << shape.bandRows() << ", band " << band << " of " << count << " bytes";
                }

                // A lead-in: the same pixels, but those of the first `lead`
                // bytes outside.
                const int lead = int(g.bounded(shape.bandBytes()));
                std::vector<std::uint32_t> led(pixels.size());
                DecodeMapBands(shape, reinterpret_cast<const std::uint8_t *>(bytes.constData()) + lead, bytes.size() - lead,
                               lead, bands, led.data(), width, colours);
                for (int y = 0; y < shape.bandRows() * bands; ++y)
                    for (int x = 0; x < width; ++x) {
                        const std::size_t i = std::size_t(y) * width + x;
                        const bool before = y < shape.bandRows() && shape.byteAt(x, y) < lead;
                        ASSERT_EQ(led[i], before ? colours.outside : pixels[i])
                            << LayoutName(layout).toStdString() << " lead " << lead << " pixel " << x << "," << y;
                    }
            }
        }
    }
}

TEST(DumpMapShape, PixelsBytesAndSpansAgreeInEveryLayout)
{
    // The pointer, the byte marks and the range outline all go through these
    // three, so they must describe the same pixels as the decoding.
    const auto contains = [](const MapBox &b, int x, int y) {
        return x >= b.x && x < b.x + b.width && y >= b.y && y < b.y + b.height;
    };
    for (const Layout layout : AllLayouts) {
        for (const int width : {1, 5, 8, 13, 24}) {
            const MapShape shape(layout, width, 3);
            for (int y = 0; y < shape.bandRows(); ++y)
                for (int x = 0; x < width; ++x) {
                    const int i = shape.byteAt(x, y);
                    ASSERT_TRUE(i >= 0 && i < shape.bandBytes());
                    ASSERT_TRUE(contains(shape.byteBox(i), x, y)) << LayoutName(layout).toStdString() << " " << x << "," << y;
                }
            for (int first = 0; first < shape.bandBytes(); first += 3)
                for (int last = first; last < shape.bandBytes(); last += 5) {
                    const std::vector<MapBox> boxes = shape.spanBoxes(first, last);
                    for (int y = 0; y < shape.bandRows(); ++y)
                        for (int x = 0; x < width; ++x) {
                            const int i = shape.byteAt(x, y);
                            const bool covered = std::any_of(boxes.begin(), boxes.end(),
                                                             [&](const MapBox &b) { return contains(b, x, y); });
                            ASSERT_EQ(covered, i >= first && i <= last)
                                << LayoutName(layout).toStdString() << " width " << width << " bytes " << first << ".."
                                << last << " pixel " << x << "," << y;
                        }
                }
        }
    }
    // Band sizes as the layouts store a picture of that size.
    EXPECT_EQ(MapShape(Layout::Pages, 13).bandBytes(), LayoutByteCount(Layout::Pages, 13, 8));
    EXPECT_EQ(MapShape(Layout::Rows, 13).bandBytes(), LayoutByteCount(Layout::Rows, 13, 8));
    EXPECT_EQ(MapShape(Layout::Columns, 13, 3).bandBytes(), LayoutByteCount(Layout::Columns, 13, 24));
    EXPECT_EQ(MapShape(Layout::Columns, 13, 3).bandRows(), 24);
}

TEST(DumpMapDecoding, CellsWithoutAByteShowAsOutside)
{
    // Two bytes of lead-in, three bytes, one missing cell at width 3.
    const std::vector<std::uint32_t> pixels = mapPixels(QByteArray::fromHex("FF0001"), 3, 2);
    ASSERT_EQ(pixels.size(), std::size_t(3 * 16));
    const auto at = [&](int x, int y) { return pixels[std::size_t(y) * 3 + x]; };
    for (int y = 0; y < 8; ++y) {
        EXPECT_EQ(at(0, y), Colours.outside);
        EXPECT_EQ(at(1, y), Colours.outside);
        EXPECT_EQ(at(2, y), Colours.set);                              // FF
        EXPECT_EQ(at(0, 8 + y), Colours.clear);                        // 00
        EXPECT_EQ(at(1, 8 + y), y == 0 ? Colours.set : Colours.clear); // 01: bit 0 on top
        EXPECT_EQ(at(2, 8 + y), Colours.outside);
    }
}

TEST(DumpMapGeometry, PhaseMovesWhereBandsBegin)
{
    struct Case {
        int width, phase;
        std::int64_t offset;
        MapCell cell;
    };
    const std::vector<Case> table{
        {4, 0, 0, {0, 0}},  {4, 0, 5, {1, 1}},   {4, 1, 0, {0, 3}},  {4, 1, 1, {1, 0}},
        {4, 3, 2, {0, 3}},  {4, 3, 3, {1, 0}},   {4, 5, 1, {1, 0}},  // 5 is phase 1
        {4, -1, 3, {1, 0}}, {1, 7, 9, {9, 0}},   {4, 0, -1, {-1, 3}}, // before the file
    };
    for (const Case &c : table) {
        const MapGeometry g(100, c.width, c.phase);
        const MapCell cell = g.cellOf(c.offset);
        EXPECT_EQ(cell.band, c.cell.band) << c.width << "/" << c.phase << " @" << c.offset;
        EXPECT_EQ(cell.column, c.cell.column) << c.width << "/" << c.phase << " @" << c.offset;
        EXPECT_EQ(g.offsetAt(cell.band, cell.column), c.offset);
        // Bands begin exactly at offsets equal to the phase modulo the width.
        EXPECT_EQ(cell.column == 0, ((c.offset - g.phase()) % c.width + c.width) % c.width == 0);
    }
    // Band counts: a lead-in adds a band only where the bytes spill over.
    EXPECT_EQ(MapGeometry(8, 4, 0).bandCount(), 2);
    EXPECT_EQ(MapGeometry(8, 4, 1).bandCount(), 3);
    EXPECT_EQ(MapGeometry(7, 4, 3).bandCount(), 2);
    EXPECT_EQ(MapGeometry(0, 4, 1).bandCount(), 0);
}

TEST(DumpMapGeometry, BandsAndScrollPositionsOfA64GiBFile)
{
    constexpr std::int64_t size = std::int64_t(64) << 30;
    const MapGeometry g(size, 1, 0);
    EXPECT_EQ(g.bandCount(), size);
    EXPECT_EQ(g.cellOf(size - 1).band, size - 1);
    EXPECT_EQ(MapGeometry(size, 4096, 17).cellOf(size - 1).band, (size - 1 + 4096 - 17) / 4096);
    const std::int64_t last = g.lastTop(135);
    EXPECT_EQ(last, size - 135);
    EXPECT_EQ(g.offsetAt(last + 134, 0), size - 1);

    EXPECT_EQ(ScrollMaximum(last), ScrollUnits);
    EXPECT_EQ(ScrollValueOfBand(0, last), 0);
    EXPECT_EQ(ScrollValueOfBand(last, last), ScrollUnits);
    EXPECT_EQ(BandOfScrollValue(0, last), 0);
    EXPECT_EQ(BandOfScrollValue(ScrollUnits, last), last);
    // Every band maps to a value that maps back within half a unit's bands,
    // and the order of bands is kept.
    const std::int64_t bandsPerUnit = last / ScrollUnits + 1;
    int previous = -1;
    QRandomGenerator g2(7);
    std::vector<std::int64_t> bands{1, 2, 63, 64, 65, last / 2, last - 1};
    for (int i = 0; i < 200; ++i)
        bands.push_back(std::int64_t(g2.bounded(double(last))));
    std::sort(bands.begin(), bands.end());
    for (std::int64_t band : bands) {
        const int value = ScrollValueOfBand(band, last);
        EXPECT_GE(value, previous);
        previous = value;
        EXPECT_LE(std::llabs(BandOfScrollValue(value, last) - band), bandsPerUnit) << band;
    }
    // Small files keep one value per band.
    EXPECT_EQ(ScrollMaximum(1000), 1000);
    EXPECT_EQ(ScrollValueOfBand(999, 1000), 999);
    EXPECT_EQ(BandOfScrollValue(999, 1000), 999);
}

TEST(DumpMapGeometry, OffsetTextsReadBackAsTheOffset)
{
    struct Case {
        std::int64_t offset;
        bool hex;
        const char *text; // nullptr: no such text
    };
    const std::vector<Case> table{
        {0, true, "0"},
        {255, true, "FF"},
        {0x7FFFFFFF, true, "7FFFFFFF"},
        {0x80000000LL, true, nullptr}, // read as negative
        {0xFFFFFFFFLL, true, nullptr},
        {0x100000000LL, true, "100000000"},
        {0xFFFFFFFF0LL, true, "FFFFFFFF0"},
        {0x80000000LL, false, "2147483648"},
        {std::int64_t(64) << 30, false, "68719476736"},
        {(std::int64_t(1) << 53) + 1, false, nullptr}, // no double holds it
        {-1, false, nullptr},
    };
    for (const Case &c : table) {
        const std::optional<QString> text = OffsetFieldText(c.offset, c.hex);
        if (!c.text) {
            EXPECT_FALSE(text) << c.offset;
            continue;
        }
        ASSERT_TRUE(text) << c.offset;
        EXPECT_EQ(*text, QString::fromLatin1(c.text));
        EXPECT_EQ(OffsetValue(*text, c.hex), double(c.offset));
    }
}

TEST(DumpMapGeometry, GoToReadsDigitsOfTheFieldsWriting)
{
    EXPECT_EQ(ParseMapOffset(QStringLiteral(" 1f0 "), true), 0x1F0);
    EXPECT_EQ(ParseMapOffset(QStringLiteral("FFFFFFFF0"), true), 0xFFFFFFFF0LL);
    EXPECT_EQ(ParseMapOffset(QStringLiteral("80000000"), true), 0x80000000LL); // no 32-bit wrap here
    EXPECT_EQ(ParseMapOffset(QStringLiteral("496"), false), 496);
    for (const char *bad : {"", "  ", "1f0", "-5", "12 3", "1e3", "99999999999999999999"})
        EXPECT_FALSE(ParseMapOffset(QString::fromLatin1(bad), false)) << bad;
    for (const char *bad : {"&H10", "0x10", "G1", "-1"})
        EXPECT_FALSE(ParseMapOffset(QString::fromLatin1(bad), true)) << bad;
}

class DumpMapFile : public ::testing::Test {
protected:
    QString path(const char *name) const { return dir.filePath(QLatin1String(name)); }
    QTemporaryDir dir;
};

TEST_F(DumpMapFile, ReadsOnlyWhatExistsNowOfAFileThatShrinks)
{
    const QString file = path("dump.fls");
    QByteArray bytes(4096, '\0');
    for (int i = 0; i < bytes.size(); ++i)
        bytes[i] = char(i * 7);
    store(file, bytes);
    std::vector<std::uint8_t> into(64, 0xEE);

    MapRead r = ReadMapWindow(file, 4000, 64, into.data());
    EXPECT_FALSE(r.problem);
    EXPECT_EQ(r.fileSize, 4096);
    EXPECT_EQ(r.got, 64);
    EXPECT_EQ(QByteArray(reinterpret_cast<const char *>(into.data()), 64), bytes.mid(4000, 64));

    ASSERT_EQ(::truncate(QFile::encodeName(file).constData(), 4020), 0);
    r = ReadMapWindow(file, 4000, 64, into.data());
    EXPECT_FALSE(r.problem);
    EXPECT_EQ(r.fileSize, 4020);
    EXPECT_EQ(r.got, 20);

    ASSERT_EQ(::truncate(QFile::encodeName(file).constData(), 10), 0);
    r = ReadMapWindow(file, 4000, 64, into.data());
    EXPECT_FALSE(r.problem);
    EXPECT_EQ(r.got, 0);
    EXPECT_EQ(contents(file), bytes.left(10)); // and the map wrote nothing
}

TEST_F(DumpMapFile, RefusesWhatIsNoFileWithTheReason)
{
    ASSERT_EQ(::mkfifo(QFile::encodeName(path("pipe")).constData(), 0600), 0);
    struct Case {
        QString path;
        QString reason;
    };
    const std::vector<Case> table{
        {path("missing.fls"), systemText(ENOENT)},
        {dir.path(), systemText(EISDIR)},
        {QStringLiteral("/dev/null"), QStringLiteral("This is a character device; the map shows regular files and block devices only.")},
        // Opening a pipe would wait for a writer: it is refused before.
        {path("pipe"), QStringLiteral("This is a pipe; the map shows regular files and block devices only.")},
        {QString(), QStringLiteral("No dump file has been chosen yet.")},
    };
    std::atomic<bool> cancel{false};
    for (const Case &c : table) {
        std::uint8_t byte = 0;
        const MapRead r = ReadMapWindow(c.path, 0, 1, &byte);
        ASSERT_TRUE(r.problem) << c.path.toStdString();
        EXPECT_EQ(*r.problem, c.reason);
        EXPECT_EQ(r.got, 0);
        const DensityScan scan = ScanDensity(c.path, 4, cancel);
        ASSERT_TRUE(scan.problem);
        EXPECT_EQ(*scan.problem, c.reason);
    }
}

namespace {

// A read-only loop device over a file of our own, where the system lets us
// make one (root with losetup); detached again at the end.
class LoopDevice {
public:
    explicit LoopDevice(const QString &file)
    {
        QProcess losetup;
        losetup.start(QStringLiteral("losetup"), {QStringLiteral("--find"), QStringLiteral("--show"),
                                                  QStringLiteral("--read-only"), file});
        if (losetup.waitForFinished(10000) && losetup.exitStatus() == QProcess::NormalExit && losetup.exitCode() == 0)
            path_ = QString::fromLocal8Bit(losetup.readAllStandardOutput()).trimmed();
    }
    ~LoopDevice()
    {
        if (!path_.isEmpty())
            QProcess::execute(QStringLiteral("losetup"), {QStringLiteral("-d"), path_});
    }
    QString path() const { return path_; }

private:
    QString path_;
};

} // namespace

TEST(DumpMapDevice, BlockDeviceShowsItsDeviceSizeAndBytes)
{
    // A device of a known size and pattern: its size is the device's size
    // (not a regular file's st_size of 0) and its last bytes read back.
    QTemporaryDir dir;
    ASSERT_TRUE(dir.isValid());
    const QString image = dir.filePath(QStringLiteral("disk.img"));
    QByteArray bytes(1 << 20, Qt::Uninitialized);
    for (int i = 0; i < bytes.size(); ++i)
        bytes[i] = char(i * 7 + i / 4096);
    store(image, bytes);
    const LoopDevice loop(image);
    if (!loop.path().isEmpty()) {
        const int fd = ::open(QFile::encodeName(loop.path()).constData(), O_RDONLY);
        if (fd >= 0) {
            ::close(fd);
            std::uint8_t tail[16] = {};
            const MapRead r = ReadMapWindow(loop.path(), bytes.size() - 16, 64, tail);
            ASSERT_FALSE(r.problem) << loop.path().toStdString() << ": " << r.problem->toStdString();
            EXPECT_EQ(r.fileSize, bytes.size());
            EXPECT_EQ(r.got, 16);
            EXPECT_EQ(QByteArray(reinterpret_cast<const char *>(tail), 16), bytes.right(16));
            return;
        }
    }
    // Otherwise any block device this user may open; its size in 512-byte
    // sectors is in sysfs. Only the size is asked for: nothing is read.
    const QDir blocks(QStringLiteral("/sys/class/block"));
    for (const QString &name : blocks.entryList(QDir::Dirs | QDir::NoDotAndDotDot)) {
        const QString device = QStringLiteral("/dev/") + name;
        QFile sectors(blocks.filePath(name + QStringLiteral("/size")));
        struct stat info {};
        if (::stat(QFile::encodeName(device).constData(), &info) != 0 || !S_ISBLK(info.st_mode)
            || ::access(QFile::encodeName(device).constData(), R_OK) != 0 || !sectors.open(QIODevice::ReadOnly))
            continue;
        const std::int64_t expected = sectors.readAll().trimmed().toLongLong() * 512;
        if (expected == 0)
            continue; // an empty loop device would prove nothing
        const int fd = ::open(QFile::encodeName(device).constData(), O_RDONLY);
        if (fd < 0)
            continue; // a sandbox may refuse devices even to root
        ::close(fd);
        const MapRead r = ReadMapWindow(device, 0, 0, nullptr);
        ASSERT_FALSE(r.problem) << device.toStdString() << ": " << r.problem->toStdString();
        EXPECT_EQ(r.fileSize, expected) << device.toStdString();
        return;
    }
    GTEST_SKIP() << "no block device can be made or opened here";
}

TEST_F(DumpMapFile, DensityIsTheShareOfSetBitsPerSlice)
{
    // Four slices of 64 KiB: all set, none, half, one bit in eight.
    QByteArray bytes;
    for (char fill : {char(0xFF), char(0x00), char(0x0F), char(0x01)})
        bytes += QByteArray(64 * 1024, fill);
    const QString file = path("dump.fls");
    store(file, bytes);
    std::atomic<bool> cancel{false};
    std::vector<int> progress;
    const DensityScan whole = ScanDensity(file, 4, cancel, [&](int p) { progress.push_back(p); });
    EXPECT_FALSE(whole.problem);
    EXPECT_FALSE(whole.sampled);
    EXPECT_EQ(whole.bytesRead, bytes.size());
    EXPECT_EQ(whole.shares, (std::vector<float>{1.0f, 0.0f, 0.5f, 0.125f}));
    ASSERT_FALSE(progress.empty());
    EXPECT_EQ(progress.back(), 1000);

    // A budget below the file's size: evenly spread samples, same shares here.
    const DensityScan sampled = ScanDensity(file, 4, cancel, {}, 32 * 1024);
    EXPECT_TRUE(sampled.sampled);
    EXPECT_LT(sampled.bytesRead, bytes.size());
    EXPECT_EQ(sampled.shares, whole.shares);

    cancel = true;
    EXPECT_TRUE(ScanDensity(file, 4, cancel).cancelled);
}

TEST(DumpMapDensity, CountsEveryBitAtAnyLengthAndAlignment)
{
    QRandomGenerator g(5);
    const QByteArray bytes = randomBytes(g, 300);
    for (int from : {0, 1, 7}) {
        for (int count : {0, 1, 7, 8, 31, 32, 33, 64, 200, 293}) {
            std::int64_t expected = 0;
            for (int i = from; i < from + count; ++i)
                expected += std::popcount(unsigned(std::uint8_t(bytes[i])));
            EXPECT_EQ(CountSetBits(reinterpret_cast<const std::uint8_t *>(bytes.constData()) + from, count), expected)
                << from << "+" << count;
        }
    }
}

TEST(DumpMapFlow, ColumnsFillTheViewAndEveryBandHasOnePlace)
{
    struct Case {
        int choice, bandWidth, bandRows, scale, viewWidth, viewHeight;
        int columns, perColumn, gap;
    };
    const std::vector<Case> table{
        // auto: as many whole columns as fit, the gap only between them
        {0, 96, 8, 3, 1400, 600, 4, 25, 3},   // 4 x 288 + 3 x 9 = 1179; a fifth needs 1476
        {0, 96, 8, 1, 1400, 600, 13, 75, 8},  // 13 x 96 + 12 x 8 = 1344
        {0, 32, 8, 2, 64, 100, 1, 6, 4},      // exactly one
        {0, 32, 8, 2, 63, 100, 1, 6, 4},      // not even one: still one
        {0, 4096, 8, 1, 3840, 2160, 1, 270, 8},
        {0, 1, 8, 16, 3840, 100, 120, 1, 1},  // a band taller than the view: one a column
        {0, 16, 64, 2, 200, 300, 5, 2, 4},    // columns layout, 8 bytes a column
        // a number: that many, fitting or not
        {1, 96, 8, 3, 1400, 600, 1, 25, 3},
        {9, 96, 8, 3, 1400, 600, 9, 25, 3},
        {99, 8, 8, 1, 100, 80, 64, 10, 8},
    };
    for (const Case &c : table) {
        SCOPED_TRACE(::testing::Message() << c.choice << " " << c.bandWidth << "x" << c.bandRows << " at " << c.scale
                                          << " in " << c.viewWidth << "x" << c.viewHeight);
        const MapFlow flow(c.choice, c.bandWidth, c.bandRows, c.scale, c.viewWidth, c.viewHeight);
        EXPECT_EQ(flow.columns(), c.columns);
        EXPECT_EQ(flow.bandsPerColumn(), c.perColumn);
        EXPECT_EQ(flow.gap(), c.gap);
        EXPECT_GE(flow.gap() * c.scale, MapFlow::GapPixels);
        EXPECT_EQ(flow.visibleBands(), std::int64_t(c.columns) * c.perColumn);
        if (c.choice == 0 && c.columns > 1) {
            EXPECT_LE(flow.contentWidth() * c.scale, c.viewWidth);
        }

        // Bands flow down a column, then on at the next one's top; only the
        // last column shows the band the view's foot cuts.
        const int cut = (c.viewHeight + c.bandRows * c.scale - 1) / (c.bandRows * c.scale);
        std::int64_t rel = 0;
        for (int column = 0; column < flow.columns(); ++column) {
            const int rows = column == flow.columns() - 1 ? std::max(cut, c.perColumn) : c.perColumn;
            EXPECT_EQ(flow.rowsPainted(column), rows);
            for (int row = 0; row < rows; ++row, ++rel) {
                ASSERT_EQ(flow.slotOf(rel), (MapSlot{column, row})) << rel;
                ASSERT_EQ(flow.bandAt(column, row), rel);
            }
        }
        EXPECT_FALSE(flow.slotOf(rel));
        EXPECT_FALSE(flow.slotOf(-1));

        // Across: each column's pixels, then its gap, which is no column.
        for (int column = 0; column < flow.columns(); ++column) {
            const int x = flow.columnX(column);
            EXPECT_EQ(flow.columnAt(x), column);
            EXPECT_EQ(flow.columnAt(x + c.bandWidth - 1), column);
            EXPECT_FALSE(flow.columnAt(x + c.bandWidth));
            EXPECT_FALSE(flow.columnAt(x + flow.stride() - 1));
        }
        EXPECT_FALSE(flow.columnAt(-1));
        EXPECT_FALSE(flow.columnAt(flow.contentWidth()));
    }
}

TEST(DumpMapFind, ReadsHexadecimalBytesOrSaysWhyNot)
{
    struct Case {
        const char *text;
        const char *hex; // nullptr: refused
    };
    const std::vector<Case> table{
        {"3C7EFF", "3c7eff"}, {"3c 7e  ff", "3c7eff"}, {"  01\t", "01"}, {"", ""},
        {"3", nullptr},       {"3 C", nullptr},        {"0x10", nullptr}, {"GG", nullptr}, {"12 3", nullptr},
    };
    for (const Case &c : table) {
        const FindBytesReading r = ReadFindBytes(QString::fromLatin1(c.text));
        if (!c.hex) {
            EXPECT_TRUE(r.problem) << c.text;
            continue;
        }
        EXPECT_FALSE(r.problem) << c.text;
        EXPECT_EQ(r.bytes, QByteArray::fromHex(c.hex)) << c.text;
    }
}

namespace {

// Every place of the pattern, one position after the other.
std::vector<std::int64_t> placesByHand(const QByteArray &bytes, const QByteArray &pattern)
{
    std::vector<std::int64_t> places;
    for (qsizetype i = 0; i + pattern.size() <= bytes.size(); ++i)
        if (bytes.mid(i, pattern.size()) == pattern)
            places.push_back(i);
    return places;
}

} // namespace

TEST_F(DumpMapFile, FindsEveryPlaceWhateverTheBlocks)
{
    QRandomGenerator g(21);
    QByteArray bytes = randomBytes(g, 5000);
    const QByteArray logo = QByteArray::fromHex("183C7EFFFF7E3C18");
    // Copies across the 64-byte blocks' ends (61, 190: 64 and 192 within),
    // at the file's two ends and two side by side; a run that holds its
    // pattern twice, overlapping.
    for (const int at : {0, 61, 190, 1000, 1008, 5000 - 8})
        bytes.replace(at, logo.size(), logo);
    bytes.replace(3000, 6, QByteArray::fromHex("ABABAB"));
    const QString file = path("dump.fls");
    store(file, bytes);
    const QByteArray twelve = bytes.mid(2000, 12);
    struct Case {
        const char *name;
        QByteArray pattern;
        std::int64_t block;
    };
    const std::vector<Case> table{
        {"many, across blocks", logo, 64},
        {"many, one block", logo, FindBlockBytes},
        {"one byte", QByteArray::fromHex("FF"), 64},
        {"overlapping", QByteArray::fromHex("ABAB"), 64},
        {"one place", twelve, 7},               // a pattern longer than a block
        {"longer than many blocks", bytes.mid(100, 700), 64},
        {"none", QByteArray::fromHex("183C7EFFFF7E3C1819"), 64},
        {"longer than the file", bytes + "x", 64},
    };
    std::atomic<bool> cancel{false};
    for (const Case &c : table) {
        SCOPED_TRACE(c.name);
        std::vector<int> progress;
        const FindResult r = FindInFile(file, c.pattern, cancel, [&](int p) { progress.push_back(p); }, c.block);
        ASSERT_FALSE(r.problem);
        const std::vector<std::int64_t> expected = placesByHand(bytes, c.pattern);
        EXPECT_EQ(r.places, expected);
        EXPECT_EQ(r.count, std::int64_t(expected.size()));
        EXPECT_EQ(r.bytesRead, bytes.size()); // each byte once
        EXPECT_FALSE(r.cancelled);
        ASSERT_FALSE(progress.empty());
        EXPECT_EQ(progress.back(), 1000);
    }
    EXPECT_EQ(FindInFile(file, logo, cancel, {}, 64).count, 6);

    // More places than are kept: all counted, the first kept.
    const FindResult few = FindInFile(file, QByteArray::fromHex("FF"), cancel, {}, 64, 3);
    const std::vector<std::int64_t> all = placesByHand(bytes, QByteArray::fromHex("FF"));
    EXPECT_EQ(few.count, std::int64_t(all.size()));
    EXPECT_EQ(few.places, std::vector<std::int64_t>(all.begin(), all.begin() + 3));

    // Stopped: it says so and reads no more.
    cancel = true;
    const FindResult stopped = FindInFile(file, logo, cancel, {}, 64);
    EXPECT_TRUE(stopped.cancelled);
    EXPECT_LT(stopped.bytesRead, bytes.size());

    // Not a file: the reason, nothing found.
    cancel = false;
    const FindResult none = FindInFile(path("missing.fls"), logo, cancel);
    ASSERT_TRUE(none.problem);
    EXPECT_EQ(*none.problem, systemText(ENOENT));
}

TEST_F(DumpMapFile, FindSearchesTheHolesOfA64GiBSparseFileWithoutReadingThem)
{
    constexpr std::int64_t GiB = std::int64_t(1) << 30;
    constexpr std::int64_t size = 64 * GiB;
    const QString file = path("huge.fls");
    const QByteArray mark = QByteArray::fromHex("5AA5");
    {
        const int fd = ::open(QFile::encodeName(file).constData(), O_RDWR | O_CREAT | O_TRUNC, 0600);
        ASSERT_GE(fd, 0);
        ASSERT_EQ(::ftruncate(fd, size), 0);
        for (const std::int64_t at : {std::int64_t(2), GiB, 40 * GiB - 2, size - 2})
            ASSERT_EQ(::pwrite(fd, mark.constData(), 2, at), 2);
        ::close(fd);
    }
    std::atomic<bool> cancel{false};
    struct Case {
        const char *name;
        QByteArray pattern;
        std::vector<std::int64_t> places;
    };
    const std::vector<Case> table{
        // From a hole into data, and from data into a hole.
        {"00 before", QByteArray::fromHex("005AA5"), {1, GiB - 1, 40 * GiB - 3, size - 3}},
        {"00 after", QByteArray::fromHex("5AA50000"), {2, GiB, 40 * GiB - 2}},
    };
    for (const Case &c : table) {
        SCOPED_TRACE(c.name);
        const FindResult r = FindInFile(file, c.pattern, cancel);
        ASSERT_FALSE(r.problem);
        EXPECT_EQ(r.places, c.places);
        EXPECT_EQ(r.fileSize, size);
        EXPECT_LT(r.bytesRead, 64 << 20) << "the holes were read";
    }
    // Zeros are everywhere but at the marks: counted all, the first kept.
    const FindResult zeros = FindInFile(file, QByteArray(3, '\0'), cancel, {}, FindBlockBytes, 5);
    ASSERT_FALSE(zeros.problem);
    EXPECT_EQ(zeros.places, (std::vector<std::int64_t>{4, 5, 6, 7, 8}));
    // Each mark takes away the four places that would overlap it, the
    // file's first bytes two more (0 and 1 reach it), the end two.
    EXPECT_EQ(zeros.count, (size - 2) - 4 * 4 + 2);
}
