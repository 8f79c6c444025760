/*
 * Copies a file in chunks of Chunk bytes through ReplacementFile, and decides before a copy what
 * the user must be asked. CopyWholeFile reads the source with QFile, writes each chunk to the
 * ReplacementFile and reports progress after it. It commits only after end of file, so every
 * failure or cancel returns before the commit. SameFile compares device and inode from stat, and
 * CheckCopy runs its checks in a fixed order.
 */
#include "dump/filecopy.h"

#include <QFileInfo>

#include <QByteArray>
#include <QFile>
#include <sys/stat.h>

namespace {

constexpr qint64 Chunk = 1024 * 1024;

CopyOutcome failed(const QString &failure)
{
    return {CopyOutcome::Status::Failed, failure};
}

} // namespace

CopyOutcome CopyWholeFile(const QString &source, const QString &destination, const CopyProgress &progress,
                          const FileSystemOps &fs)
{
    QFile in(source);
    if (!in.open(QIODevice::ReadOnly))
        return failed(in.errorString());
    ReplacementFile out(destination, fs);
    if (const QString why = out.open(); !why.isEmpty())
        return failed(why);

    // The loop ends when read returns 0, not on reaching total, so a file that changes size while
    // it is copied is copied as far as it reads.
    const qint64 total = in.size();
    QByteArray chunk(Chunk, Qt::Uninitialized);
    qint64 copied = 0;
    for (;;) {
        const qint64 got = in.read(chunk.data(), chunk.size());
        if (got < 0)
            return failed(in.errorString());
        if (got == 0)
            break;
        if (const QString why = out.write(chunk.constData(), got); !why.isEmpty())
            return failed(why);
        copied += got;
        // The progress callback is asked after each chunk is written; false returns Cancelled,
        // with no failure text, before the commit.
        if (progress && !progress(copied, total))
            return {CopyOutcome::Status::Cancelled, {}};
    }
    if (const QString why = out.commit(); !why.isEmpty())
        return failed(why);
    return {CopyOutcome::Status::Copied, {}, out.inPlace()};
}

bool SameFile(const QString &a, const QString &b)
{
    struct stat sa {};
    struct stat sb {};
    // A path that cannot be stat'ed, such as a destination not yet made, gives false, so a copy to
    // a new name is not refused.
    if (::stat(QFile::encodeName(a).constData(), &sa) != 0 || ::stat(QFile::encodeName(b).constData(), &sb) != 0)
        return false;
    return sa.st_dev == sb.st_dev && sa.st_ino == sb.st_ino;
}

CopyCheck CheckCopy(const QString &source, const QString &destination)
{
    if (source.isEmpty())
        return CopyCheck::NoSource;
    if (SameFile(source, destination))
        return CopyCheck::SameFile;
    // This comes before the existence test, because a device or FIFO also exists and must ask to
    // be written into, not replaced.
    if (WrittenInPlace(destination))
        return CopyCheck::AskWriteInto;
    const QFileInfo target(destination);
    // An existing folder falls through to Copy.
    if (target.exists() && !target.isDir())
        return CopyCheck::AskReplace;
    return CopyCheck::Copy;
}
