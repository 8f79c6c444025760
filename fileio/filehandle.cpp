#include "fileio/filehandle.h"

#include <QByteArray>
#include <QFile>
#include <algorithm>
#include <cerrno>
#include <cstring>
#include <fcntl.h>
#include <limits>
#include <utility>
#include <linux/fs.h>
#include <sys/ioctl.h>
#include <unistd.h>

namespace {

constexpr std::int64_t MaxPosition = std::numeric_limits<std::int64_t>::max();

// One call even for no bytes, so that the system judges the position.
// Returns the error, 0 when all bytes were written.
int writeAll(const FileSystemOps &fs, int fd, const char *data, std::int64_t size, std::int64_t position)
{
    std::int64_t done = 0;
    for (;;) {
        const ssize_t put = fs.pwrite(fd, data + done, std::size_t(size - done), off_t(position + done));
        if (put < 0) {
            if (errno == EINTR)
                continue;
            return errno;
        }
        done += put;
        if (done >= size)
            return 0;
        // A short write is how a full disk first shows; no progress at all
        // would otherwise loop for ever.
        if (put == 0)
            return EIO;
    }
}

struct OldRange {
    bool regular = false; // only a regular file has bytes to restore and a size to cut back to
    off_t size = 0;       // the file's size before the write
    QByteArray bytes;     // the part of the range inside the file
};

// Returns the error, 0 when the range was kept.
int readOldRange(const FileHandle &file, std::int64_t position, std::int64_t size, OldRange &old)
{
    const FileHandle::Status status = file.status();
    // A device has nothing to restore: a size it cannot tell stops no write.
    if (status.error && !S_ISBLK(status.info.st_mode))
        return status.error;
    old.regular = S_ISREG(status.info.st_mode);
    old.size = status.info.st_size;
    if (!old.regular || position >= old.size || size == 0)
        return 0;
    const std::int64_t count = std::min<std::int64_t>(size, old.size - position);
    old.bytes = QByteArray(count, Qt::Uninitialized);
    const FileHandle::Read read = file.readAt(position, count, old.bytes.data());
    if (read.error)
        return read.error;
    old.bytes.truncate(read.held); // shrunk meanwhile: what is gone needs no restoring
    return 0;
}

// Puts the range back as it was and flushes it; false when that failed too.
bool restoreOldRange(const FileSystemOps &fs, int fd, const OldRange &old, std::int64_t position)
{
    if (!old.regular)
        return true;
    if (!old.bytes.isEmpty() && writeAll(fs, fd, old.bytes.constData(), old.bytes.size(), position) != 0)
        return false;
    struct stat info {};
    if (::fstat(fd, &info) == 0 && info.st_size > old.size && ::ftruncate(fd, old.size) != 0)
        return false;
    return fs.flushData(fd) == 0 || FlushUnsupported(errno);
}

} // namespace

QString SystemErrorText(int error)
{
    return QString::fromLocal8Bit(std::strerror(error));
}

std::optional<QString> DumpFileProblem(const QString &path)
{
    const QByteArray name = QFile::encodeName(path);
    struct stat info {};
    if (name.isEmpty())
        return SystemErrorText(ENOENT);
    if (::stat(name.constData(), &info) != 0)
        return SystemErrorText(errno);
    if (S_ISDIR(info.st_mode))
        return SystemErrorText(EISDIR);
    if (::access(name.constData(), R_OK) != 0)
        return SystemErrorText(errno);
    return std::nullopt;
}

FileHandle::FileHandle(const QString &path, Mode mode, const FileSystemOps &fs) : fs_(&fs)
{
    if (mode == Mode::ReadExisting || mode == Mode::WriteExisting) {
        if (const std::optional<QString> problem = DumpFileProblem(path)) {
            failure_ = *problem;
            return;
        }
    }
    const QByteArray name = QFile::encodeName(path);
    int flags = O_RDWR | O_CREAT;
    switch (mode) {
    case Mode::LoadOrCreate:
    case Mode::SaveOrCreate:
        break;
    case Mode::ReadExisting:
        flags = O_RDONLY;
        break;
    case Mode::WriteExisting:
        flags = O_RDWR;
        break;
    case Mode::Peek:
        flags = O_RDONLY | O_NONBLOCK;
        break;
    }
    fd_ = fs.open(name.constData(), flags | O_CLOEXEC, 0666);
    if (fd_ >= 0)
        return;
    const int refused = errno;
    // A file that can only be read still loads.
    if (mode == Mode::LoadOrCreate)
        fd_ = fs.open(name.constData(), O_RDONLY | O_CLOEXEC, 0666);
    if (fd_ < 0)
        failure_ = SystemErrorText(refused);
}

FileHandle::~FileHandle()
{
    if (fd_ >= 0)
        ::close(fd_);
}

FileHandle::FileHandle(FileHandle &&other) noexcept
    : fs_(other.fs_), fd_(std::exchange(other.fd_, -1)), failure_(std::move(other.failure_))
{
}

FileHandle &FileHandle::operator=(FileHandle &&other) noexcept
{
    if (this != &other) {
        if (fd_ >= 0)
            ::close(fd_);
        fs_ = other.fs_;
        fd_ = std::exchange(other.fd_, -1);
        failure_ = std::move(other.failure_);
    }
    return *this;
}

FileHandle::Status FileHandle::status() const
{
    Status out;
    if (fd_ < 0) {
        out.error = EBADF;
        return out;
    }
    if (::fstat(fd_, &out.info) != 0) {
        out.error = errno;
        return out;
    }
    out.size = out.info.st_size;
    if (S_ISBLK(out.info.st_mode)) {
        std::uint64_t bytes = 0;
        if (::ioctl(fd_, BLKGETSIZE64, &bytes) != 0)
            out.error = errno;
        else
            out.size = std::int64_t(bytes);
    }
    return out;
}

FileHandle::Read FileHandle::readAt(std::int64_t offset, std::int64_t count, void *into) const
{
    char *const out = static_cast<char *>(into);
    Read read;
    for (;;) {
        const ssize_t got = ::pread(fd_, out + read.held, std::size_t(count - read.held), off_t(offset + read.held));
        if (got < 0) {
            if (errno == EINTR)
                continue;
            read.error = errno;
            return read;
        }
        read.held += got;
        if (got == 0 || read.held >= count)
            break;
    }
    // Only what the file did not fill is cleared.
    std::memset(out + read.held, 0, std::size_t(count - read.held));
    return read;
}

FileHandle::Extent FileHandle::dataFrom(std::int64_t offset, std::int64_t size) const
{
    if (offset >= size)
        return {size, size};
    const off_t data = ::lseek(fd_, off_t(offset), SEEK_DATA);
    if (data < 0)
        return errno == ENXIO ? Extent{size, size} : Extent{offset, size}; // ENXIO: only a hole follows
    const std::int64_t begin = std::min<std::int64_t>(data, size);
    const off_t hole = ::lseek(fd_, data, SEEK_HOLE);
    return {begin, hole < 0 ? size : std::clamp<std::int64_t>(hole, begin, size)};
}

QString FileHandle::writeAt(std::int64_t offset, const char *data, std::int64_t size)
{
    if (fd_ < 0)
        return SystemErrorText(EBADF);
    if (offset > MaxPosition - size)
        return SystemErrorText(EOVERFLOW);
    // What the range holds now, to put back when the write does not reach
    // the disk: a failed write leaves the file as it was.
    OldRange old;
    if (const int error = readOldRange(*this, offset, size, old))
        return SystemErrorText(error);
    int error = writeAll(*fs_, fd_, data, size, offset);
    if (!error && fs_->flushData(fd_) != 0 && !FlushUnsupported(errno))
        error = errno;
    if (!error)
        return {};
    QString failure = SystemErrorText(error);
    if (!restoreOldRange(*fs_, fd_, old, offset))
        failure += QStringLiteral(" (the range could not be restored and may be partly written)");
    return failure;
}

QString FileHandle::close()
{
    if (fd_ < 0)
        return {};
    const int fd = std::exchange(fd_, -1);
    return ::close(fd) == 0 ? QString() : SystemErrorText(errno);
}
