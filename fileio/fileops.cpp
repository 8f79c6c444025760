#include "fileio/fileops.h"

#include "fileio/filehandle.h"

#include <QFile>
#include <QFileInfo>
#include <QRandomGenerator>
#include <cerrno>
#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

int FileSystemOps::open(const char *path, int flags, mode_t mode) const
{
    int fd = -1;
    do
        fd = ::open(path, flags, mode);
    while (fd < 0 && errno == EINTR);
    return fd;
}

ssize_t FileSystemOps::pwrite(int fd, const void *data, size_t size, off_t offset) const
{
    return ::pwrite(fd, data, size, offset);
}

int FileSystemOps::flushData(int fd) const
{
    return ::fdatasync(fd);
}

int FileSystemOps::flushAll(int fd) const
{
    return ::fsync(fd);
}

int FileSystemOps::rename(const char *from, const char *to) const
{
    return ::rename(from, to);
}

const FileSystemOps &RealFileSystem()
{
    static const FileSystemOps real;
    return real;
}

bool FlushUnsupported(int error)
{
    return error == EINVAL || error == ENOTSUP || error == EROFS;
}

ReplacementFile::ReplacementFile(const QString &destination, const FileSystemOps &fs, bool directWriteFallback)
    : fs_(fs), destination_(destination), directWriteFallback_(directWriteFallback)
{
}

ReplacementFile::~ReplacementFile()
{
    cancel();
}

QString ReplacementFile::failWith(int error)
{
    cancel();
    return SystemErrorText(error);
}

QString ReplacementFile::open()
{
    if (destination_.isEmpty())
        return SystemErrorText(ENOENT);
    // A link keeps pointing where it did: the file it names is replaced.
    const QFileInfo info(destination_);
    target_ = destination_;
    if (info.isSymLink())
        target_ = info.exists() ? info.canonicalFilePath() : info.symLinkTarget();
    const QByteArray target = QFile::encodeName(target_);

    struct stat existing {};
    const bool exists = ::stat(target.constData(), &existing) == 0;
    if (exists && S_ISDIR(existing.st_mode))
        return SystemErrorText(EISDIR);

    const QFileInfo targetInfo(target_);
    const QByteArray stem = QFile::encodeName(targetInfo.absolutePath() + QStringLiteral("/.") + targetInfo.fileName());
    int error = 0;
    for (int attempt = 0; attempt < 100 && fd_ < 0; ++attempt) {
        temporary_ = stem + '.' + QByteArray::number(QRandomGenerator::global()->generate(), 36);
        fd_ = fs_.open(temporary_.constData(), O_WRONLY | O_CREAT | O_EXCL | O_CLOEXEC, 0666);
        error = fd_ < 0 ? errno : 0;
        if (error != EEXIST)
            break;
    }
    if (fd_ < 0) {
        temporary_.clear();
        if (!(directWriteFallback_ && error == EACCES))
            return SystemErrorText(error);
        // The folder refuses new files; the file itself may still be writable.
        fd_ = fs_.open(target.constData(), O_WRONLY | O_CREAT | O_TRUNC | O_CLOEXEC, 0666);
        if (fd_ < 0)
            return SystemErrorText(errno);
        direct_ = true;
        return {};
    }
    // The replacement keeps the permissions of the file it replaces.
    if (exists && ::fchmod(fd_, existing.st_mode & 07777) != 0)
        return failWith(errno);
    return {};
}

QString ReplacementFile::write(const char *data, qint64 size)
{
    if (fd_ < 0)
        return SystemErrorText(EBADF);
    for (qint64 done = 0; done < size;) {
        const ssize_t put = fs_.pwrite(fd_, data + done, size_t(size - done), off_t(written_));
        if (put < 0) {
            if (errno == EINTR)
                continue;
            return failWith(errno);
        }
        // A short write is how a full disk or a size limit first shows; the
        // next write of the rest then reports why.
        if (put == 0)
            return failWith(EIO);
        done += put;
        written_ += put;
    }
    return {};
}

QString ReplacementFile::commit()
{
    if (fd_ < 0)
        return SystemErrorText(EBADF);
    // The data must be on the disk before the name points at it.
    if (fs_.flushAll(fd_) != 0 && !FlushUnsupported(errno))
        return failWith(errno);
    const int fd = fd_;
    fd_ = -1;
    if (::close(fd) != 0) {
        const int error = errno;
        cancel();
        return SystemErrorText(error);
    }
    if (!direct_) {
        if (fs_.rename(temporary_.constData(), QFile::encodeName(target_).constData()) != 0)
            return failWith(errno);
        temporary_.clear();
    }

    // The new name is on the disk only once its folder is.
    const QByteArray folder = QFile::encodeName(QFileInfo(target_).absolutePath());
    const int dirFd = fs_.open(folder.constData(), O_RDONLY | O_DIRECTORY | O_CLOEXEC, 0);
    int error = dirFd < 0 ? errno : 0;
    if (dirFd >= 0) {
        if (fs_.flushAll(dirFd) != 0 && !FlushUnsupported(errno))
            error = errno;
        ::close(dirFd);
    }
    if (error)
        return QStringLiteral("%1 (the new file is in place, but its folder may not have reached the disk)")
            .arg(SystemErrorText(error));
    return {};
}

void ReplacementFile::cancel()
{
    if (fd_ >= 0) {
        ::close(fd_);
        fd_ = -1;
    }
    if (!temporary_.isEmpty()) {
        ::unlink(temporary_.constData());
        temporary_.clear();
    }
}

QString ReplaceFileContents(const QString &path, QByteArrayView bytes, const FileSystemOps &fs, bool directWriteFallback)
{
    ReplacementFile file(path, fs, directWriteFallback);
    if (QString why = file.open(); !why.isEmpty())
        return why;
    if (QString why = file.write(bytes.data(), bytes.size()); !why.isEmpty())
        return why;
    return file.commit();
}
