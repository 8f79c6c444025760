/*
 * Tests CopyWholeFile and SameFile against real files in a temporary folder. Each copy test fills
 * a.fls, prepares b.fls as missing or holding other bytes, and runs the copy with or without a
 * progress callback. It then checks the outcome's status and failure text, the bytes of both files
 * and the folder's list of names, so that a leftover temporary file shows up as an extra name. The
 * callback receives the bytes copied so far and the total, and cancels by returning false.
 * FileSizeLimit lowers the process's file size limit around a single copy so that writes fail
 * partway.
 */
#include "dump/filecopy.h"
#include "support/files.h"

#include <QDir>
#include <QFile>
#include <QTemporaryDir>
#include <cerrno>
#include <csignal>
#include <gtest/gtest.h>
#include <optional>
#include <sys/resource.h>
#include <vector>

namespace {

// Bytes of every value, long enough to take several steps of the copy.
QByteArray pattern(qsizetype size)
{
    // Uninitialized is enough because the loop below sets every byte.
    QByteArray bytes(size, Qt::Uninitialized);
    for (qsizetype i = 0; i < size; ++i)
        bytes[i] = char((i * 7 + i / 251) & 0xFF);
    return bytes;
}

class CopyTest : public ::testing::Test {
protected:
    // Aborts the test before at() builds paths inside a folder that does not exist.
    void SetUp() override { ASSERT_TRUE(dir.isValid()); }
    QString at(const char *name) const { return dir.filePath(QString::fromLatin1(name)); }
    // Every name in the folder, temporary files included.
    QStringList names() const
    {
        // Sorted by name so the result can be compared with fixed lists; Hidden and System make
        // dot-prefixed or special entries count as extra names too.
        return QDir(dir.path()).entryList(QDir::AllEntries | QDir::Hidden | QDir::System | QDir::NoDotAndDotDot, QDir::Name);
    }
    // b.fls before a copy into it: missing, or a file with these bytes.
    void prepareDestination(const std::optional<QByteArray> &existing)
    {
        // Removing first keeps a b.fls from an earlier row from carrying over; QFile::remove on a
        // missing file just returns false.
        QFile::remove(at("b.fls"));
        if (existing)
            store(at("b.fls"), *existing);
    }
    // A copy that did not finish leaves b.fls as prepared and no temporary file.
    void expectDestinationAsItWas(const std::optional<QByteArray> &existing)
    {
        if (existing) {
            // With an existing destination both names must remain; without one only a.fls may
            // exist, so any other name means the copy left a file behind.
            EXPECT_TRUE(contents(at("b.fls")) == *existing);
            EXPECT_EQ(names(), QStringList({"a.fls", "b.fls"}));
        } else {
            EXPECT_EQ(names(), QStringList({"a.fls"}));
        }
    }
    QTemporaryDir dir;
};

TEST_F(CopyTest, CopyGivesTheDestinationTheSourcesBytes)
{
    struct Row {
        const char *name;
        QByteArray source;
        std::optional<QByteArray> existing;
    };
    // The rows cover a new destination, one the copy must shrink from 5000 to 10 bytes, one it
    // must grow, an empty source that must empty the destination, and a source of just over 3 MiB.
    const Row rows[] = {
        {"to a new name", pattern(300), std::nullopt},
        {"over a longer file", pattern(10), pattern(5000)},
        {"over a shorter file", pattern(5000), pattern(10)},
        {"an empty file", {}, pattern(10)},
        {"several steps long", pattern(3 * 1024 * 1024 + 5), std::nullopt},
    };
    for (const Row &row : rows) {
        store(at("a.fls"), row.source);
        prepareDestination(row.existing);
        std::vector<qint64> steps;
        // The callback also checks that each report carries the source's full size as its total.
        const CopyOutcome outcome = CopyWholeFile(at("a.fls"), at("b.fls"), [&](qint64 copied, qint64 total) {
            EXPECT_EQ(total, row.source.size()) << row.name;
            steps.push_back(copied);
            return true;
        });
        EXPECT_EQ(outcome.status, CopyOutcome::Status::Copied) << row.name << ": " << outcome.failure.toStdString();
        EXPECT_TRUE(contents(at("b.fls")) == row.source) << row.name;
        EXPECT_TRUE(contents(at("a.fls")) == row.source) << row.name;
        EXPECT_EQ(names(), QStringList({"a.fls", "b.fls"})) << row.name;
        // Progress only grows and ends at the source's size; an empty source need not report at
        // all.
        EXPECT_TRUE(std::is_sorted(steps.begin(), steps.end())) << row.name;
        if (!row.source.isEmpty()) {
            ASSERT_FALSE(steps.empty()) << row.name;
            EXPECT_EQ(steps.back(), row.source.size()) << row.name;
        }
    }
}

TEST_F(CopyTest, CancelledCopyLeavesTheDestinationAsItWas)
{
    const QByteArray source = pattern(3 * 1024 * 1024);
    store(at("a.fls"), source);
    // Each case runs against a missing destination and against one holding 17 bytes.
    for (const std::optional<QByteArray> &existing : {std::optional<QByteArray>(), std::optional(pattern(17))}) {
        SCOPED_TRACE(existing ? "over an existing file" : "to a new name");
        prepareDestination(existing);
        int asked = 0;
        // The first call makes asked 1 and returns true; the second makes it 2 and returns false,
        // so the copy is stopped at its second report and asked stays 2 only if no call follows.
        const CopyOutcome outcome = CopyWholeFile(at("a.fls"), at("b.fls"), [&](qint64, qint64) { return ++asked < 2; });
        EXPECT_EQ(outcome.status, CopyOutcome::Status::Cancelled);
        EXPECT_EQ(asked, 2) << "cancelled midway";
        expectDestinationAsItWas(existing);
    }
}

TEST_F(CopyTest, CopyThatCannotStartFailsWithTheReason)
{
    store(at("a.fls"), pattern(100));
    store(at("b.fls"), pattern(7));
    ASSERT_TRUE(QDir(dir.path()).mkdir(QStringLiteral("folder")));
    struct Row {
        const char *name;
        QString source;
        QString destination;
        QString failure; // a part of the description
    };
    // failure is matched as a part of the description, so the rows give the system's error text or
    // just the word directory.
    const Row rows[] = {
        {"source missing", at("none.fls"), at("c.fls"), systemText(ENOENT)},
        {"source is a folder", at("folder"), at("c.fls"), QStringLiteral("directory")},
        {"destination folder missing", at("a.fls"), at("gone/c.fls"), systemText(ENOENT)},
        {"destination is a folder", at("a.fls"), at("folder"), QStringLiteral("directory")},
        {"a file as the destination's folder", at("a.fls"), at("b.fls") + QStringLiteral("/c.fls"), systemText(ENOTDIR)},
    };
    for (const Row &row : rows) {
        const CopyOutcome outcome = CopyWholeFile(row.source, row.destination);
        EXPECT_EQ(outcome.status, CopyOutcome::Status::Failed) << row.name;
        EXPECT_TRUE(outcome.failure.contains(row.failure)) << row.name << ": " << outcome.failure.toStdString();
        // After each failure no name is added and b.fls keeps its 7 bytes.
        EXPECT_EQ(names(), QStringList({"a.fls", "b.fls", "folder"})) << row.name;
        EXPECT_TRUE(contents(at("b.fls")) == pattern(7)) << row.name;
    }
}

// A file size limit makes writes fail partway, for any user.
class FileSizeLimit {
public:
    explicit FileSizeLimit(rlim_t bytes)
    {
        // With SIGXFSZ ignored, a write past the limit fails with EFBIG instead of ending the
        // process.
        previousHandler_ = std::signal(SIGXFSZ, SIG_IGN);
        getrlimit(RLIMIT_FSIZE, &previous_);
        rlimit limited = previous_;
        // Only the soft limit is lowered, so the destructor may raise it back to the saved value.
        limited.rlim_cur = bytes;
        setrlimit(RLIMIT_FSIZE, &limited);
    }
    ~FileSizeLimit()
    {
        setrlimit(RLIMIT_FSIZE, &previous_);
        std::signal(SIGXFSZ, previousHandler_);
    }

private:
    rlimit previous_{};
    void (*previousHandler_)(int) = nullptr;
};

TEST_F(CopyTest, CopyThatFailsMidwayLeavesNoTruncatedDestination)
{
    const QByteArray source = pattern(3 * 1024 * 1024);
    store(at("a.fls"), source);
    for (const std::optional<QByteArray> &existing : {std::optional<QByteArray>(), std::optional(pattern(17))}) {
        SCOPED_TRACE(existing ? "over an existing file" : "to a new name");
        prepareDestination(existing);
        CopyOutcome outcome;
        {
            // 2560 KiB is 2.5 MiB of the 3 MiB source; the inner block restores the limit before
            // anything else is written.
            const FileSizeLimit limit(2560 * 1024); // inside the last step of the copy
            outcome = CopyWholeFile(at("a.fls"), at("b.fls"));
        }
        EXPECT_EQ(outcome.status, CopyOutcome::Status::Failed);
        EXPECT_EQ(outcome.failure, systemText(EFBIG));
        expectDestinationAsItWas(existing);
    }
}

TEST_F(CopyTest, SameFileKnowsOneFileUnderAnyName)
{
    store(at("a.fls"), "same");
    store(at("twin.fls"), "same");
    // One symbolic and one hard link to a.fls; twin.fls has equal bytes but is another file.
    ASSERT_TRUE(QFile::link(at("a.fls"), at("link.fls")));
    ASSERT_EQ(::link(QFile::encodeName(at("a.fls")).constData(), QFile::encodeName(at("hard.fls")).constData()), 0);
    struct Row {
        const char *name;
        QString other;
        bool same;
    };
    const Row rows[] = {
        {"the same path", at("a.fls"), true},
        {"a dotted path", dir.path() + QStringLiteral("/./a.fls"), true},
        {"a symbolic link", at("link.fls"), true},
        {"a hard link", at("hard.fls"), true},
        {"another file with equal bytes", at("twin.fls"), false},
        {"a missing file", at("none.fls"), false},
    };
    for (const Row &row : rows)
        EXPECT_EQ(SameFile(at("a.fls"), row.other), row.same) << row.name;
}

} // namespace
