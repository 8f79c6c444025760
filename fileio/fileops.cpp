#include "fileio/fileops.h"

#include "fileio/filehandle.h"

#include <QFile>
#include <QFileInfo>
#include <QDeadlineTimer>
#include <QRandomGenerator>
#include <cerrno>
#include <csignal>
#include <ctime>
#include <optional>
#include <fcntl.h>
#include <pthread.h>
#include <sys/stat.h>
#include <unistd.h>

namespace {

// A FIFO whose reader has gone fails a write with EPIPE, but SIGPIPE would
// end the program first: the window with its unsaved work. The signal is
// held back for this thread while writing, and one it caused is dropped.
class PipeSignalHeld {
public:
    PipeSignalHeld()
    {
        sigemptyset(&pipe_);
        sigaddset(&pipe_, SIGPIPE);
        sigset_t pending;
        sigpending(&pending);
        pendingBefore_ = sigismember(&pending, SIGPIPE) == 1;
        pthread_sigmask(SIG_BLOCK, &pipe_, &previous_);
    }
    ~PipeSignalHeld()
    {
        const int error = errno;
        sigset_t pending;
        sigpending(&pending);
        if (!pendingBefore_ && sigismember(&pending, SIGPIPE) == 1) {
            const timespec none{0, 0};
            while (sigtimedwait(&pipe_, nullptr, &none) < 0 && errno == EINTR) {
            }
        }
        pthread_sigmask(SIG_SETMASK, &previous_, nullptr);
        errno = error;
    }
    PipeSignalHeld(const PipeSignalHeld &) = delete;
    PipeSignalHeld &operator=(const PipeSignalHeld &) = delete;

private:
    sigset_t pipe_;
    sigset_t previous_;
    bool pendingBefore_ = false;
};

// The path with links resolved: a link keeps pointing where it did.
QString linkTarget(const QString &path)
{
    const QFileInfo info(path);
    if (!info.isSymLink())
        return path;
    return info.exists() ? info.canonicalFilePath() : info.symLinkTarget();
}

} // namespace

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

ssize_t FileSystemOps::write(int fd, const void *data, size_t size) const
{
    return ::write(fd, data, size);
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
    // stat follows links, also the kernel's own (/dev/stdout to a pipe),
    // and so does the in-place open.
    struct stat existing {};
    const bool exists = ::stat(QFile::encodeName(destination_).constData(), &existing) == 0;
    if (exists && S_ISDIR(existing.st_mode))
        return SystemErrorText(EISDIR);
    if (exists && !S_ISREG(existing.st_mode)) {
        target_ = destination_;
        return openInPlace(QFile::encodeName(destination_), S_ISFIFO(existing.st_mode));
    }
    target_ = linkTarget(destination_);
    const QByteArray target = QFile::encodeName(target_);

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

QString ReplacementFile::openInPlace(const QByteArray &target, bool fifo)
{
    // Never created or truncated. Without a reader a FIFO's open would wait
    // for one: opened without waiting, it fails with ENXIO instead.
    const int flags = O_WRONLY | O_NOCTTY | O_CLOEXEC | (fifo ? O_NONBLOCK : 0);
    const QDeadlineTimer readerDeadline(readerWaitMs_);
    for (;;) {
        fd_ = fs_.open(target.constData(), flags, 0);
        if (fd_ >= 0)
            break;
        if (!fifo || errno != ENXIO)
            return SystemErrorText(errno);
        if (readerDeadline.hasExpired())
            return NoFifoReaderText();
        ::usleep(10000);
    }
    // With its reader there, the FIFO is written as any writer writes it:
    // waiting while the reader catches up.
    if (fifo && ::fcntl(fd_, F_SETFL, ::fcntl(fd_, F_GETFL) & ~O_NONBLOCK) != 0)
        return failWith(errno);
    direct_ = true;
    inPlace_ = true;
    return {};
}

QString ReplacementFile::write(const char *data, qint64 size)
{
    if (fd_ < 0)
        return SystemErrorText(EBADF);
    std::optional<PipeSignalHeld> pipeSignal;
    if (inPlace_)
        pipeSignal.emplace();
    for (qint64 done = 0; done < size;) {
        const ssize_t put = inPlace_ ? fs_.write(fd_, data + done, size_t(size - done))
                                     : fs_.pwrite(fd_, data + done, size_t(size - done), off_t(written_));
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
    if (inPlace_)
        return {}; // the folder did not change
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

bool WrittenInPlace(const QString &path)
{
    struct stat existing {};
    // stat follows links.
    return ::stat(QFile::encodeName(path).constData(), &existing) == 0 && !S_ISREG(existing.st_mode)
           && !S_ISDIR(existing.st_mode);
}

QString NoFifoReaderText()
{
    return QStringLiteral("Nobody reads from this FIFO (named pipe); start its reader first");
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
