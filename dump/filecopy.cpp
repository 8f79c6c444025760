#include "dump/filecopy.h"

#include <QFileInfo>

#include <QByteArray>
#include <QFile>
#include <QSaveFile>
#include <sys/stat.h>

namespace {

constexpr qint64 Chunk = 1024 * 1024;

CopyOutcome failed(const QString &failure)
{
    return {CopyOutcome::Status::Failed, failure};
}

} // namespace

CopyOutcome CopyWholeFile(const QString &source, const QString &destination, const CopyProgress &progress)
{
    QFile in(source);
    if (!in.open(QIODevice::ReadOnly))
        return failed(in.errorString());
    QSaveFile out(destination);
    if (!out.open(QIODevice::WriteOnly))
        return failed(out.errorString());

    const qint64 total = in.size();
    QByteArray chunk(Chunk, Qt::Uninitialized);
    qint64 copied = 0;
    for (;;) {
        const qint64 got = in.read(chunk.data(), chunk.size());
        if (got < 0) {
            const QString why = in.errorString();
            out.cancelWriting();
            return failed(why);
        }
        if (got == 0)
            break;
        // A short write is how a full disk or a size limit first shows; the
        // next write of the rest then reports why.
        for (qint64 put = 0; put < got;) {
            const qint64 written = out.write(chunk.constData() + put, got - put);
            if (written <= 0) {
                const QString why = out.errorString();
                out.cancelWriting();
                return failed(why);
            }
            put += written;
        }
        copied += got;
        if (progress && !progress(copied, total)) {
            out.cancelWriting();
            return {CopyOutcome::Status::Cancelled, {}};
        }
    }
    if (!out.commit())
        return failed(out.errorString());
    return {CopyOutcome::Status::Copied, {}};
}

bool SameFile(const QString &a, const QString &b)
{
    struct stat sa {};
    struct stat sb {};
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
    const QFileInfo target(destination);
    if (target.exists() && !target.isDir())
        return CopyCheck::AskReplace;
    return CopyCheck::Copy;
}
