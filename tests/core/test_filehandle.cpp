/*
 * Tests FileHandle and the dump range helpers against real files in temporary directories: reads
 * at offsets inside, across and past a file's end, which open modes create, open or refuse a path,
 * and a write and reads at offsets a double cannot hold. The first two tests walk a table of rows
 * under SCOPED_TRACE, so a failure names its row, and end by checking that files they did not mean
 * to create or change are as they were.
 */
#include "dump/dumpfile.h"
#include "fileio/filehandle.h"
#include "support/files.h"

#include <QDir>
#include <QFileInfo>
#include <QTemporaryDir>
#include <cerrno>
#include <gtest/gtest.h>

namespace {

// Eight bytes, so the rows below count their offsets against an end at 8.
const QByteArray kFile = QByteArray::fromHex("001FA0FF8081FE7F");

TEST(FileHandle, ReadAtGivesTheFilesBytesAnd00PastItsEnd)
{
    QTemporaryDir dir;
    const QString path = dir.filePath(QStringLiteral("dump.fls"));
    store(path, kFile);
    const FileHandle file(path, FileHandle::Mode::ReadExisting);
    ASSERT_TRUE(file.isOpen()) << file.failure().toStdString();
    struct Row {
        const char *name;
        std::int64_t offset;
        std::int64_t count;
        std::int64_t held;
        QByteArray bytes;
        int error;
    };
    // Worked row "across the end": offset 6, count 5 holds bytes 6 and 7 (FE 7F), so held is 2 and
    // the other three must come back as 00, not as the 5A mark.
    const Row rows[] = {
        {"inside", 2, 3, 3, QByteArray::fromHex("A0FF80"), 0},
        {"across the end", 6, 5, 2, QByteArray::fromHex("FE7F000000"), 0},
        {"at the end", 8, 2, 0, QByteArray::fromHex("0000"), 0},
        {"far past the end", 1 << 30, 3, 0, QByteArray::fromHex("000000"), 0},
        {"no bytes", 3, 0, 0, {}, 0},
        {"negative offset", -1, 2, 0, {}, EINVAL},
        {"negative offset, no bytes: the system still judges it", -1, 0, 0, {}, EINVAL},
    };
    for (const Row &row : rows) {
        SCOPED_TRACE(row.name);
        // Filled with a mark, so that bytes the read leaves alone show.
        QByteArray room(qsizetype(row.count), '\x5A');
        const FileHandle::Read read = file.readAt(row.offset, row.count, room.data());
        EXPECT_EQ(read.error, row.error);
        EXPECT_EQ(read.held, row.held);
        // On an error the buffer's bytes are not checked, only the error and held.
        if (!row.error) {
            EXPECT_EQ(room.toHex(), row.bytes.toHex());
        }
    }
    // Reads alone must leave the file's bytes untouched.
    EXPECT_EQ(contents(path), kFile);
}

TEST(FileHandle, EachModeOpensOrRefusesAsItsCallersNeed)
{
    QTemporaryDir dir;
    ASSERT_TRUE(QDir(dir.path()).mkdir(QStringLiteral("folder")));
    store(dir.filePath(QStringLiteral("dump.fls")), kFile);
    using Mode = FileHandle::Mode;
    struct Row {
        const char *name;
        const char *file;
        Mode mode;
        int error;    // 0: it opens
        bool created; // a missing file is there afterwards
    };
    // Rows of a missing file that fail must not create it; the check after the loop holds them to
    // that.
    const Row rows[] = {
        {"load creates a missing file", "new-load.fls", Mode::LoadOrCreate, 0, true},
        {"save creates a missing file", "new-save.fls", Mode::SaveOrCreate, 0, true},
        {"export refuses a missing file", "missing.fls", Mode::ReadExisting, ENOENT, false},
        {"import refuses a missing file", "missing.fls", Mode::WriteExisting, ENOENT, false},
        {"the map creates nothing", "missing.fls", Mode::Peek, ENOENT, false},
        {"import refuses a folder before opening it", "folder", Mode::WriteExisting, EISDIR, false},
        {"save refuses a folder", "folder", Mode::SaveOrCreate, EISDIR, false},
        {"an existing file opens for import", "dump.fls", Mode::WriteExisting, 0, false},
    };
    for (const Row &row : rows) {
        SCOPED_TRACE(row.name);
        const QString path = dir.filePath(QString::fromLatin1(row.file));
        const FileHandle file(path, row.mode);
        EXPECT_EQ(file.isOpen(), row.error == 0);
        // The failure text is the system's text for the expected errno, and empty when the file
        // opens.
        EXPECT_EQ(file.failure(), row.error ? systemText(row.error) : QString());
        // A file a mode creates starts empty.
        if (row.created) {
            EXPECT_EQ(contents(path), QByteArray());
        }
    }
    EXPECT_FALSE(QFileInfo::exists(dir.filePath(QStringLiteral("missing.fls"))));
    EXPECT_EQ(contents(dir.filePath(QStringLiteral("dump.fls"))), kFile);
}

// 2^53 + 1 is the first offset a double cannot hold: through a double it
// would land on 2^53, one byte early.
TEST(FileHandle, OffsetsBeyond2To53ReachTheirOwnByteInASparseFile)
{
    constexpr std::int64_t far = (std::int64_t(1) << 53) + 1;
    static_assert(std::int64_t(double(far)) != far);
    const QByteArray bytes = QByteArray::fromHex("DEADBEEF");
    // Most disk file systems stop far below 8 PiB; memory-backed ones do not.
    std::optional<QTemporaryDir> dir;
    QString path;
    // The system temp directory first, then /dev/shm; a base that refuses the write must refuse
    // with EFBIG and leave the file as it was.
    for (const QString &base : {QDir::tempPath(), QStringLiteral("/dev/shm")}) {
        dir.emplace(base + QStringLiteral("/quillbit-XXXXXX"));
        if (!dir->isValid())
            continue;
        path = dir->filePath(QStringLiteral("sparse.fls"));
        store(path, kFile);
        const TransferResult written = WriteDumpRange(path, far, bytes);
        if (written.ok)
            break;
        EXPECT_EQ(written.failure, systemText(EFBIG)) << base.toStdString();
        EXPECT_EQ(contents(path), kFile) << "a refused write leaves the file as it was";
        // An empty path marks the base as unusable; empty after every base, the test is skipped.
        path.clear();
    }
    if (path.isEmpty())
        GTEST_SKIP() << "no file system here holds a file beyond 2^53 bytes";

    // The write grew the file to 2^53 + 5 bytes; everything from 8 up to far is a hole.
    EXPECT_EQ(QFileInfo(path).size(), far + bytes.size());
    // Offsets far - 2 and far - 1 fall in the hole (00), far to far + 3 hold DEADBEEF, and far + 4
    // is past the end (00).
    const TransferResult read = ReadDumpRange(path, far - 2, 7);
    ASSERT_TRUE(read.ok) << read.failure.toStdString();
    EXPECT_EQ(read.bytes.toHex(), QByteArray("0000deadbeef00"));
    const FileHandle file(path, FileHandle::Mode::Peek);
    QByteArray one(1, '\0');
    // far + 3 is the last written byte, EF, reached through a Peek handle.
    EXPECT_EQ(file.readAt(far + 3, 1, one.data()).held, 1);
    EXPECT_EQ(one.toHex(), QByteArray("ef"));
    EXPECT_EQ(file.status().size, far + bytes.size());
    // The bytes at the start are still the original eight.
    EXPECT_EQ(ReadDumpRange(path, 0, 8).bytes, kFile);
}

} // namespace
