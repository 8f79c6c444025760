/*
 * Tests loading and saving byte ranges of a dump file. fieldRead and fieldWrite round the window's
 * double fields with RoundedStart and RoundedLength and, when either gives no value, fail with
 * UnroundedRangeFailure before touching the file; otherwise they call ReadDumpRange or
 * WriteDumpRange. DumpFileTest stores the eight bytes of kFile before each test, and most cases
 * check afterwards that they are unchanged, showing that reads and failures write nothing. Reads
 * beyond the file's end give zero bytes, writes beyond it grow the file with zeros in the gap, and
 * failures carry the system's error text.
 */
#include "dump/dumpfile.h"
#include "text/buffertext.h"
#include "support/files.h"

#include <QDir>
#include <QFile>
#include <QTemporaryDir>
#include <cerrno>
#include <cmath>
#include <gtest/gtest.h>
#include <limits>
#include <optional>
#include <sys/stat.h>
#include <unistd.h>

namespace {

// Eight known bytes that the expected results below are spelled from.
const QByteArray kFile = QByteArray::fromHex("001FA0FF8081FE7F");
const double kNaN = std::numeric_limits<double>::quiet_NaN();
const double kInf = std::numeric_limits<double>::infinity();

// A load and a save as the window makes them from its fields: rounded to
// whole bytes first, and a value no 64-bit offset holds refused as it says.
TransferResult fieldRead(const QString &path, double start, double length)
{
    // Both values are rounded before either is checked, so the failure text can name both.
    const std::optional<std::int64_t> position = RoundedStart(start);
    const std::optional<std::int64_t> count = RoundedLength(length);
    if (!position || !count)
        return {false, {}, UnroundedRangeFailure(start, length)};
    return ReadDumpRange(path, *position, *count);
}

TransferResult fieldWrite(const QString &path, double start, const QByteArray &bytes)
{
    const std::optional<std::int64_t> position = RoundedStart(start);
    if (!position)
        return {false, {}, UnroundedRangeFailure(start, std::nullopt)};
    return WriteDumpRange(path, *position, bytes);
}

class DumpFileTest : public ::testing::Test {
protected:
    void SetUp() override
    {
        ASSERT_TRUE(dir.isValid());
        store(path, kFile);
    }
    QTemporaryDir dir;
    // dir is declared first and so constructed first, which lets this initialiser call
    // dir.filePath.
    QString path = dir.filePath(QStringLiteral("dump.fls"));
};

TEST(DumpRounding, StartIsRoundedAsAOneBasedPositionHalfToEven)
{
    struct Row {
        const char *name;
        double start;
        std::optional<std::int64_t> offset;
    };
    // Rounding works on the one-based position start + 1: 0.5 becomes 1.5 and then 2, offset 1;
    // 1.5 becomes 2.5 and then 2, offset 1; -0.4 becomes 0.6 and then 1, offset 0; -0.5 becomes
    // 0.5 and then 0, offset -1. Values a 64-bit offset cannot hold, infinity and NaN give no
    // value.
    const Row rows[] = {
        {"whole", 5, 5},
        {"half: position 1.5 goes to 2", 0.5, 1},
        {"half: position 2.5 goes to 2", 1.5, 1},
        {"half: position 3.5 goes to 4", 2.5, 3},
        {"just below zero reads as zero", -0.4, 0},
        {"half below zero stays below", -0.5, -1},
        {"negative", -16, -16},
        {"beyond 2 GiB", 3e9, 3000000000LL},
        {"beyond 64 bits", 1e19, std::nullopt},
        {"far below 64 bits", -1e19, std::nullopt},
        {"infinite", kInf, std::nullopt},
        {"not a number", kNaN, std::nullopt},
    };
    for (const Row &row : rows)
        EXPECT_EQ(RoundedStart(row.start), row.offset) << row.name;
}

TEST(DumpRounding, LengthIsRoundedHalfToEven)
{
    struct Row {
        const char *name;
        double length;
        std::optional<std::int64_t> count;
    };
    // Here the length itself is rounded half to even, so 0.5 and -0.5 both give 0.
    const Row rows[] = {
        {"half goes down to even", 2.5, 2},
        {"half goes up to even", 3.5, 4},
        {"half of one is none", 0.5, 0},
        {"small negative half is none", -0.5, 0},
        {"negative", -1, -1},
        {"beyond 64 bits", 1e19, std::nullopt},
        {"infinite", kInf, std::nullopt},
    };
    for (const Row &row : rows)
        EXPECT_EQ(RoundedLength(row.length), row.count) << row.name;
}

TEST_F(DumpFileTest, ReadGivesTheRangeAndChangesNoByte)
{
    struct Row {
        const char *name;
        double start;
        double length;
        QByteArray bytes;
    };
    // Start 0.5 rounds to offset 1 and length 2.5 to 2; a range from offset 6 gets the last two
    // bytes and then two zeros.
    const Row rows[] = {
        {"first four", 0, 4, QByteArray::fromHex("001FA0FF")},
        {"one byte at 2", 2, 1, QByteArray::fromHex("A0")},
        {"no bytes", 0, 0, {}},
        {"fractional start", 0.5, 2, QByteArray::fromHex("1FA0")},
        {"fractional length", 0, 2.5, QByteArray::fromHex("001F")},
        {"range across the end reads 00 beyond it", 6, 4, QByteArray::fromHex("FE7F0000")},
        {"range past the end reads all 00", 100, 3, QByteArray::fromHex("000000")},
    };
    for (const Row &row : rows) {
        const TransferResult read = fieldRead(path, row.start, row.length);
        EXPECT_TRUE(read.ok) << row.name << ": " << read.failure.toStdString();
        EXPECT_EQ(read.bytes.toHex(), row.bytes.toHex()) << row.name;
        EXPECT_EQ(contents(path), kFile) << row.name;
    }
}

TEST_F(DumpFileTest, ReadTakesTheLargestRangeAndRefusesOneByteMore)
{
    // Only the first 8 of the MaxLoadLength bytes come from the file; the search looks for a 01
    // byte after them.
    const TransferResult largest = ReadDumpRange(path, 0, MaxLoadLength);
    ASSERT_TRUE(largest.ok) << largest.failure.toStdString();
    ASSERT_EQ(largest.bytes.size(), MaxLoadLength);
    EXPECT_EQ(largest.bytes.first(kFile.size()), kFile);
    EXPECT_EQ(largest.bytes.indexOf(QByteArray(1, '\x01'), kFile.size()), -1) << "beyond the end must read 00";

    const TransferResult tooLarge = ReadDumpRange(path, 0, MaxLoadLength + 1);
    EXPECT_FALSE(tooLarge.ok);
    EXPECT_TRUE(tooLarge.failure.contains(QStringLiteral("too large"))) << tooLarge.failure.toStdString();
    EXPECT_EQ(contents(path), kFile);
}

TEST_F(DumpFileTest, ReadOfAnImpossibleRangeFailsWithTheSystemsReason)
{
    struct Row {
        const char *name;
        double start;
        double length;
        QString failure;
    };
    const QString tooLarge = QStringLiteral("too large");
    // Start -0.5 rounds to -1, so it fails like -1 even with no bytes to read. 9223372036854774784
    // + 4096 exceeds the largest 64-bit value, 9223372036854775807. A start of 1e30 or an infinite
    // length fails in rounding, so the text comes from UnroundedRangeFailure.
    const Row rows[] = {
        {"negative start", -1, 4, systemText(EINVAL)},
        {"start rounding below zero", -0.5, 1, systemText(EINVAL)},
        {"negative start, no bytes", -1, 0, systemText(EINVAL)},
        {"negative length", 0, -1, systemText(EINVAL)},
        {"start beyond 64 bits", 1e30, 1, systemText(EOVERFLOW)},
        {"range end beyond 64 bits", 9223372036854774784.0, 4096, systemText(EOVERFLOW)},
        {"eight hexadecimal digits of length", 0, 268435455, tooLarge},
        {"infinite length", 0, kInf, tooLarge},
    };
    for (const Row &row : rows) {
        const TransferResult read = fieldRead(path, row.start, row.length);
        EXPECT_FALSE(read.ok) << row.name;
        EXPECT_TRUE(read.bytes.isEmpty()) << row.name;
        EXPECT_TRUE(read.failure.contains(row.failure)) << row.name << ": " << read.failure.toStdString();
        EXPECT_EQ(contents(path), kFile) << row.name;
    }
}

TEST_F(DumpFileTest, WriteReplacesExactlyItsBytesAndGrowsTheFilePastItsEnd)
{
    struct Row {
        const char *name;
        double start;
        QByteArray bytes;
        QByteArray file;
    };
    // Six bytes plus four from offset 6 give a 10-byte file; offset 10 leaves zeros at 8 and 9. An
    // empty write changes nothing, even past the end.
    const Row rows[] = {
        {"at the start", 0, QByteArray::fromHex("0A1F"), QByteArray::fromHex("0A1FA0FF8081FE7F")},
        {"inside", 2, QByteArray::fromHex("AB0C"), QByteArray::fromHex("001FAB0C8081FE7F")},
        {"fractional start", 0.5, QByteArray::fromHex("EE"), QByteArray::fromHex("00EEA0FF8081FE7F")},
        {"across the end", 6, QByteArray::fromHex("11223344"), QByteArray::fromHex("001FA0FF808111223344")},
        {"past the end, 00 in the gap", 10, QByteArray::fromHex("EE"), QByteArray::fromHex("001FA0FF8081FE7F0000EE")},
        {"no bytes", 3, {}, kFile},
        {"no bytes past the end", 100, {}, kFile},
    };
    for (const Row &row : rows) {
        // Restored on each row because every successful write changes the file.
        store(path, kFile);
        const TransferResult written = fieldWrite(path, row.start, row.bytes);
        EXPECT_TRUE(written.ok) << row.name << ": " << written.failure.toStdString();
        EXPECT_EQ(contents(path).toHex(), row.file.toHex()) << row.name;
    }
}

TEST_F(DumpFileTest, WriteAtAnImpossiblePositionFailsAndChangesNothing)
{
    struct Row {
        const char *name;
        double start;
        QByteArray bytes;
        QString failure;
    };
    // Unlike -1e30, 1e30 gives EOVERFLOW; here the failure must equal the system text exactly.
    const Row rows[] = {
        {"negative start", -1, "AB", systemText(EINVAL)},
        {"negative start, no bytes", -1, {}, systemText(EINVAL)},
        {"start beyond 64 bits", 1e30, "AB", systemText(EOVERFLOW)},
        {"start far below 64 bits", -1e30, "AB", systemText(EINVAL)},
    };
    for (const Row &row : rows) {
        const TransferResult written = fieldWrite(path, row.start, row.bytes);
        EXPECT_FALSE(written.ok) << row.name;
        EXPECT_EQ(written.failure, row.failure) << row.name;
        EXPECT_EQ(contents(path), kFile) << row.name;
    }
}

TEST_F(DumpFileTest, PathsThatCannotBeOpenedFailWithTheSystemsReason)
{
    ASSERT_TRUE(QDir(dir.path()).mkdir(QStringLiteral("folder")));
    struct Row {
        const char *name;
        QString path;
        int error;
    };
    // An empty path gives ENOENT; each path is tried with both a read and a write.
    const Row rows[] = {
        {"no path chosen", QString(), ENOENT},
        {"a folder as the file", dir.filePath(QStringLiteral("folder")), EISDIR},
        {"folder gone", dir.filePath(QStringLiteral("gone/dump.fls")), ENOENT},
        {"a file as the folder", path + QStringLiteral("/dump.fls"), ENOTDIR},
    };
    for (const Row &row : rows) {
        const TransferResult read = ReadDumpRange(row.path, 0, 4);
        EXPECT_FALSE(read.ok) << row.name;
        EXPECT_EQ(read.failure, systemText(row.error)) << row.name;
        const TransferResult written = WriteDumpRange(row.path, 0, "AB");
        EXPECT_FALSE(written.ok) << row.name;
        EXPECT_EQ(written.failure, systemText(row.error)) << row.name;
    }
    // The write did not create the missing folder.
    EXPECT_FALSE(QFileInfo::exists(dir.filePath(QStringLiteral("gone"))));
    EXPECT_EQ(contents(path), kFile);
}

TEST_F(DumpFileTest, AMissingFileIsCreated)
{
    const QString loaded = dir.filePath(QStringLiteral("loaded.fls"));
    // Reading a missing file creates it empty and still returns zeros for the range.
    const TransferResult read = ReadDumpRange(loaded, 0, 3);
    ASSERT_TRUE(read.ok) << read.failure.toStdString();
    EXPECT_EQ(read.bytes, QByteArray(3, '\0'));
    EXPECT_TRUE(QFileInfo::exists(loaded));
    EXPECT_EQ(contents(loaded), QByteArray());

    const QString saved = dir.filePath(QStringLiteral("saved.fls"));
    // Writing at offset 2 of a new file puts two zero bytes before it.
    ASSERT_TRUE(WriteDumpRange(saved, 2, "\xAB").ok);
    EXPECT_EQ(contents(saved).toHex(), QByteArray("0000ab"));
}

TEST_F(DumpFileTest, WriteOntoAFullDeviceFails)
{
    // On Linux every write to /dev/full fails with ENOSPC.
    const TransferResult written = WriteDumpRange(QStringLiteral("/dev/full"), 0, "AB");
    EXPECT_FALSE(written.ok);
    EXPECT_EQ(written.failure, systemText(ENOSPC));
}

TEST_F(DumpFileTest, PositionsBeyond2GiBReachTheirByteInASparseFile)
{
    const std::int64_t start = 3000000000;
    // The write makes a sparse file of 3000000004 bytes; reads on both sides of the gap show zeros
    // in it.
    ASSERT_TRUE(WriteDumpRange(path, start, QByteArray::fromHex("DEADBEEF")).ok);
    EXPECT_EQ(QFileInfo(path).size(), 3000000004LL);

    const TransferResult read = ReadDumpRange(path, start - 2, 6);
    ASSERT_TRUE(read.ok) << read.failure.toStdString();
    EXPECT_EQ(read.bytes.toHex(), QByteArray("0000deadbeef"));
    const TransferResult head = ReadDumpRange(path, 0, 16);
    ASSERT_TRUE(head.ok);
    EXPECT_EQ(head.bytes, kFile + QByteArray(8, '\0'));
}

TEST_F(DumpFileTest, AFileThatCanOnlyBeReadLoadsButDoesNotSave)
{
    ASSERT_EQ(::chmod(QFile::encodeName(path).constData(), 0444), 0);
    // A user such as root may still write after chmod 0444, so access() decides whether the test
    // means anything.
    if (::access(QFile::encodeName(path).constData(), W_OK) == 0)
        GTEST_SKIP() << "this user may write any file, so no file here can only be read";

    const TransferResult read = ReadDumpRange(path, 1, 2);
    ASSERT_TRUE(read.ok) << read.failure.toStdString();
    EXPECT_EQ(read.bytes.toHex(), QByteArray("1fa0"));
    const TransferResult written = WriteDumpRange(path, 0, "AB");
    EXPECT_FALSE(written.ok);
    EXPECT_EQ(written.failure, systemText(EACCES));
    EXPECT_EQ(contents(path), kFile);
}

} // namespace

// Each row is read both ways and must agree on ok and failure, including the too-large, negative
// and overflowing ranges.
TEST_F(DumpFileTest, LoadAsBufferTextIsTheTextOfTheRead)
{
    // One copy in memory instead of three, and the same text, zeros past the
    // end of the file and failures included.
    struct Row {
        const char *name;
        std::int64_t start;
        std::int64_t length;
    };
    const Row rows[] = {
        {"first four", 0, 4},        {"no bytes", 0, 0},
        {"across the end", 6, 4},    {"past the end", 100, 3},
        {"whole file", 0, 8},        {"too large", 0, MaxLoadLength + 1},
        {"negative length", 0, -1},  {"end beyond 64 bits", std::numeric_limits<std::int64_t>::max() - 1, 2},
    };
    for (const Row &row : rows) {
        SCOPED_TRACE(row.name);
        const TransferResult read = ReadDumpRange(path, row.start, row.length);
        BufferTextLoad load = ReadDumpRangeAsBufferText(path, row.start, row.length);
        EXPECT_EQ(load.ok, read.ok);
        EXPECT_EQ(load.failure, read.failure);
        if (read.ok) {
            // load.text holds one byte per character, so fromLatin1 rebuilds the QString that
            // BytesToBufferText gives.
            EXPECT_EQ(QString::fromLatin1(load.text.data(), load.text.size()), BytesToBufferText(read.bytes));
        }
        EXPECT_EQ(contents(path), kFile);
    }
}
