#include "dump/dumpfile.h"
#include "dump/filecopy.h"
#include "dump/picturelist.h"
#include "fileio/filehandle.h"
#include "picturefiles/bitmapfile.h"
#include "support/failingfs.h"
#include "support/fifo.h"
#include "support/files.h"

#include <QDir>
#include <QFile>
#include <QImage>
#include <QTemporaryDir>
#include <cerrno>
#include <gtest/gtest.h>
#include <chrono>
#include <fcntl.h>
#include <optional>
#include <sys/stat.h>
#include <thread>

namespace {

using Step = FailingFileSystem::Step;

const QByteArray kFile = QByteArray::fromHex("001FA0FF8081FE7F");

class DurableWrites : public ::testing::Test {
protected:
    void SetUp() override { ASSERT_TRUE(dir.isValid()); }
    QString at(const char *name) const { return dir.filePath(QString::fromLatin1(name)); }
    // Every name in the folder, temporary files included.
    QStringList names() const
    {
        return QDir(dir.path()).entryList(QDir::AllEntries | QDir::Hidden | QDir::System | QDir::NoDotAndDotDot, QDir::Name);
    }
    QTemporaryDir dir;
};

// ---- "S": the range written in place ----

TEST_F(DurableWrites, FailedDumpWriteOrFlushLeavesTheFileAsItWas)
{
    struct Row {
        const char *name;
        std::int64_t start;
        QByteArray bytes;
    };
    const Row ranges[] = {
        {"inside the file", 2, QByteArray::fromHex("AABB")},
        {"across the end: the file grows", 6, QByteArray::fromHex("11223344")},
        {"past the end, a gap of 00", 20, QByteArray::fromHex("EE")},
        {"a 1 MiB range over a 3 KiB file", 0, QByteArray(1 << 20, '\x5A')},
    };
    const Step steps[] = {Step::Open, Step::Write, Step::Flush};
    for (const Row &range : ranges) {
        for (const Step step : steps) {
            SCOPED_TRACE(std::string(range.name) + ", " + stepName(step));
            const QByteArray file = range.bytes.size() > 100 ? kFile.repeated(384) : kFile;
            store(at("dump.fls"), file);
            const FailingFileSystem fs(step, EIO);
            const TransferResult written = WriteDumpRange(at("dump.fls"), range.start, range.bytes, fs);
            EXPECT_TRUE(fs.failed()) << "the step was never taken";
            EXPECT_FALSE(written.ok);
            EXPECT_EQ(written.failure, systemText(EIO));
            EXPECT_TRUE(contents(at("dump.fls")) == file);
        }
        // Without a failure the same range is written, through the same calls.
        store(at("dump.fls"), kFile);
        const FailingFileSystem never(Step::Flush, EIO, 99);
        ASSERT_TRUE(WriteDumpRange(at("dump.fls"), range.start, range.bytes, never).ok) << range.name;
        EXPECT_TRUE(contents(at("dump.fls")).mid(qsizetype(range.start), range.bytes.size()) == range.bytes) << range.name;
    }
}

TEST_F(DurableWrites, DumpFlushThatFailsAgainWhileRestoringSaysTheRangeMayBePartlyWritten)
{
    store(at("dump.fls"), kFile);
    // Both the flush of the write and the flush of the restored range fail.
    class AlwaysFailingFlush : public FileSystemOps {
    public:
        int flushData(int) const override
        {
            errno = EIO;
            return -1;
        }
    } broken;
    const TransferResult written = WriteDumpRange(at("dump.fls"), 0, QByteArray::fromHex("AABB"), broken);
    EXPECT_FALSE(written.ok);
    EXPECT_TRUE(written.failure.startsWith(systemText(EIO))) << written.failure.toStdString();
    EXPECT_TRUE(written.failure.contains(QStringLiteral("partly written"))) << written.failure.toStdString();
}

TEST_F(DurableWrites, DumpOnAFileThatCannotBeFlushedStillSaves)
{
    // A device or pipe has no cache of ours to flush: EINVAL is no failure.
    store(at("dump.fls"), kFile);
    const FailingFileSystem fs(Step::Flush, EINVAL);
    const TransferResult written = WriteDumpRange(at("dump.fls"), 0, QByteArray::fromHex("AABB"), fs);
    EXPECT_TRUE(fs.failed());
    EXPECT_TRUE(written.ok) << written.failure.toStdString();
    EXPECT_EQ(contents(at("dump.fls")).toHex(), QByteArray("aabba0ff8081fe7f"));
}

// ---- Whole files replaced: "copy it" and the bitmap export ----

// One replacement through any whole-file writer; the failure text, empty on
// success. The picture list writes a list of its own, not the source.
enum class Writer { Copy, Bitmap, List };
void PrintTo(Writer writer, std::ostream *os)
{
    *os << (writer == Writer::Copy ? "copy" : writer == Writer::Bitmap ? "bitmap" : "list");
}

QString replaceWith(Writer writer, const QString &source, const QString &destination, const FileSystemOps &fs)
{
    if (writer == Writer::List) {
        NamedPicture logo;
        logo.name = QStringLiteral("logo");
        logo.start = 16;
        logo.width = 24;
        logo.height = 8;
        return WritePictureList(destination, PictureList{{logo}, {}}, fs);
    }
    if (writer == Writer::Copy) {
        const CopyOutcome outcome = CopyWholeFile(source, destination, {}, fs);
        EXPECT_NE(outcome.status, CopyOutcome::Status::Cancelled);
        return outcome.status == CopyOutcome::Status::Copied ? QString() : outcome.failure;
    }
    return SaveBitmap(QImage(source), destination, fs);
}

class Replacement : public DurableWrites, public ::testing::WithParamInterface<Writer> {
protected:
    void SetUp() override
    {
        DurableWrites::SetUp();
        // The source: any dump for the copy, a picture for the export.
        QImage picture(7, 5, QImage::Format_RGB32);
        picture.fill(Qt::white);
        picture.setPixel(3, 2, qRgb(0, 0, 0));
        ASSERT_TRUE(picture.save(at("a.bmp"), "bmp"));
        // What a successful replacement writes.
        ASSERT_EQ(replaceWith(GetParam(), at("a.bmp"), at("expected"), RealFileSystem()), QString());
        expected = contents(at("expected"));
        QFile::remove(at("expected"));
    }
    QByteArray expected;
};

TEST_P(Replacement, EachFailedStepBeforeTheRenameLeavesTheDestinationAsItWas)
{
    struct Row {
        Step step;
        int nth; // 1: the temporary file; the bitmap has no second open before the rename
    };
    const Row rows[] = {{Step::Open, 1}, {Step::Write, 1}, {Step::Flush, 1}, {Step::Rename, 1}};
    for (const std::optional<QByteArray> &existing : {std::optional<QByteArray>(), std::optional(kFile)}) {
        for (const Row &row : rows) {
            SCOPED_TRACE(std::string(stepName(row.step)) + (existing ? ", over a file" : ", to a new name"));
            QFile::remove(at("b.bmp"));
            if (existing)
                store(at("b.bmp"), *existing);
            const FailingFileSystem fs(row.step, ENOSPC, row.nth);
            const QString failure = replaceWith(GetParam(), at("a.bmp"), at("b.bmp"), fs);
            EXPECT_TRUE(fs.failed()) << "the step was never taken";
            EXPECT_TRUE(failure.contains(systemText(ENOSPC))) << failure.toStdString();
            if (existing) {
                EXPECT_TRUE(contents(at("b.bmp")) == *existing);
                EXPECT_EQ(names(), QStringList({"a.bmp", "b.bmp"}));
            } else {
                EXPECT_EQ(names(), QStringList({"a.bmp"}));
            }
        }
    }
}

TEST_P(Replacement, FailedFolderFlushIsReportedWithTheNewFileInPlace)
{
    // The second open is the folder's, the second flush the folder's.
    for (const Step step : {Step::Open, Step::Flush}) {
        SCOPED_TRACE(stepName(step));
        store(at("b.bmp"), kFile);
        const FailingFileSystem fs(step, EIO, 2);
        const QString failure = replaceWith(GetParam(), at("a.bmp"), at("b.bmp"), fs);
        EXPECT_TRUE(fs.failed());
        EXPECT_TRUE(failure.startsWith(systemText(EIO))) << failure.toStdString();
        EXPECT_TRUE(failure.contains(QStringLiteral("in place"))) << failure.toStdString();
        EXPECT_TRUE(contents(at("b.bmp")) == expected);
        EXPECT_EQ(names(), QStringList({"a.bmp", "b.bmp"}));
    }
    // A file system that cannot flush folders at all is no failure.
    const FailingFileSystem unsupported(Step::Flush, EINVAL, 2);
    store(at("b.bmp"), kFile);
    EXPECT_EQ(replaceWith(GetParam(), at("a.bmp"), at("b.bmp"), unsupported), QString());
    EXPECT_TRUE(unsupported.failed());
    EXPECT_TRUE(contents(at("b.bmp")) == expected);
}

TEST_P(Replacement, KeepsTheReplacedFilesPermissionsAndLinks)
{
    store(at("target.bmp"), kFile);
    ASSERT_EQ(::chmod(QFile::encodeName(at("target.bmp")).constData(), 0640), 0);
    ASSERT_TRUE(QFile::link(at("target.bmp"), at("link.bmp")));
    ASSERT_EQ(replaceWith(GetParam(), at("a.bmp"), at("link.bmp"), RealFileSystem()), QString());
    EXPECT_TRUE(QFileInfo(at("link.bmp")).isSymLink()) << "the link still points at the file";
    EXPECT_TRUE(contents(at("target.bmp")) == expected);
    struct stat info {};
    ASSERT_EQ(::stat(QFile::encodeName(at("target.bmp")).constData(), &info), 0);
    EXPECT_EQ(info.st_mode & 07777, 0640u);
    EXPECT_EQ(names(), QStringList({"a.bmp", "link.bmp", "target.bmp"}));
}

// A device or FIFO is written in place, never replaced: a FIFO's reader
// gets what a file would hold, and the node is still there afterwards, also
// when a link names it.
TEST_P(Replacement, DevicesAndFifosAreWrittenInPlace)
{
    ASSERT_EQ(::mkfifo(QFile::encodeName(at("pipe")).constData(), 0600), 0);
    ASSERT_TRUE(QFile::link(at("pipe"), at("link")));
    for (const char *name : {"pipe", "link"}) {
        SCOPED_TRACE(name);
        // A reader a write: each reader stops at its writer's end.
        FifoReader reader(at("pipe"), false);
        ASSERT_EQ(reader.problem(), std::string());
        EXPECT_EQ(replaceWith(GetParam(), at("a.bmp"), at(name), RealFileSystem()), QString());
        EXPECT_TRUE(reader.bytes() == expected) << "the reader got what a file would hold";
        EXPECT_EQ(kindAt(at("pipe")), mode_t(S_IFIFO));
        EXPECT_EQ(kindAt(at("link")), mode_t(S_IFLNK));
        EXPECT_EQ(names(), QStringList({"a.bmp", "link", "pipe"}));
    }
    const std::string why = makeNullDevice(at("null"));
    if (!why.empty())
        GTEST_SKIP() << "the null device row: " << why;
    EXPECT_EQ(replaceWith(GetParam(), at("a.bmp"), at("null"), RealFileSystem()), QString());
    EXPECT_EQ(kindAt(at("null")), mode_t(S_IFCHR));
    // A device that refuses the bytes is a failure in the system's words,
    // and stays the device it was.
    ASSERT_EQ(makeFullDevice(at("full")), std::string());
    EXPECT_EQ(replaceWith(GetParam(), at("a.bmp"), at("full"), RealFileSystem()), systemText(ENOSPC));
    EXPECT_EQ(kindAt(at("full")), mode_t(S_IFCHR));
    EXPECT_EQ(names(), QStringList({"a.bmp", "full", "link", "null", "pipe"}));
}

// Nobody reads: a message at once, never a wait, and the FIFO stays.
TEST_P(Replacement, AFifoNobodyReadsIsRefusedAndStaysAFifo)
{
    ASSERT_EQ(::mkfifo(QFile::encodeName(at("pipe")).constData(), 0600), 0);
    EXPECT_EQ(replaceWith(GetParam(), at("a.bmp"), at("pipe"), RealFileSystem()), NoFifoReaderText());
    EXPECT_EQ(kindAt(at("pipe")), mode_t(S_IFIFO));
    EXPECT_EQ(names(), QStringList({"a.bmp", "pipe"}));
}

INSTANTIATE_TEST_SUITE_P(CopyBitmapAndList, Replacement, ::testing::Values(Writer::Copy, Writer::Bitmap, Writer::List),
                         [](const auto &info) {
                             return info.param == Writer::Copy ? "Copy" : info.param == Writer::Bitmap ? "Bitmap" : "List";
                         });

// A reader that leaves before the bytes come makes the write fail with the
// system's words; the broken pipe does not end the program.
TEST_F(DurableWrites, AFifoWhoseReaderLeftIsAFailureNotTheProgramsEnd)
{
    ASSERT_EQ(::mkfifo(QFile::encodeName(at("pipe")).constData(), 0600), 0);
    const int reader = ::open(QFile::encodeName(at("pipe")).constData(), O_RDONLY | O_NONBLOCK | O_CLOEXEC);
    ASSERT_GE(reader, 0);
    ReplacementFile out(at("pipe"));
    ASSERT_EQ(out.open(), QString());
    EXPECT_TRUE(out.inPlace());
    ::close(reader);
    EXPECT_EQ(out.write("abc", 3), systemText(EPIPE));
    EXPECT_EQ(kindAt(at("pipe")), mode_t(S_IFIFO));
    EXPECT_EQ(names(), QStringList({"pipe"}));
}

// The wait for a reader ends when the reader comes.
TEST_F(DurableWrites, AReaderThatComesWithinTheWaitGetsTheBytes)
{
    ASSERT_EQ(::mkfifo(QFile::encodeName(at("pipe")).constData(), 0600), 0);
    std::optional<FifoReader> reader;
    std::thread late([&] {
        std::this_thread::sleep_for(std::chrono::milliseconds(200));
        reader.emplace(at("pipe"), false);
    });
    ReplacementFile out(at("pipe"));
    out.setReaderWait(60000);
    const QString opened = out.open();
    const QString written = opened.isEmpty() ? out.write("late", 4) : QString();
    const QString committed = opened.isEmpty() ? out.commit() : QString();
    late.join();
    EXPECT_EQ(opened, QString());
    EXPECT_EQ(written, QString());
    EXPECT_EQ(committed, QString());
    ASSERT_TRUE(reader);
    EXPECT_EQ(reader->problem(), std::string());
    EXPECT_EQ(reader->bytes(), QByteArray("late"));
}

TEST_F(DurableWrites, BitmapWritesInPlaceWhenTheFolderRefusesATemporaryFile)
{
    // As before: a writable picture in a folder that takes no new file.
    store(at("b.bmp"), kFile);
    QImage picture(3, 3, QImage::Format_RGB32);
    picture.fill(Qt::white);
    const FailingFileSystem refused(Step::Open, EACCES, 1);
    ASSERT_EQ(SaveBitmap(picture, at("b.bmp"), refused), QString());
    EXPECT_TRUE(refused.failed());
    EXPECT_EQ(QImage(at("b.bmp")).size(), QSize(3, 3));
    EXPECT_EQ(names(), QStringList({"b.bmp"}));

    // The copy has no such fallback: a refused temporary file is a failure.
    store(at("a.fls"), kFile);
    const FailingFileSystem refusedCopy(Step::Open, EACCES, 1);
    const CopyOutcome outcome = CopyWholeFile(at("a.fls"), at("b.bmp"), {}, refusedCopy);
    EXPECT_EQ(outcome.status, CopyOutcome::Status::Failed);
    EXPECT_EQ(outcome.failure, systemText(EACCES));
}

} // namespace
