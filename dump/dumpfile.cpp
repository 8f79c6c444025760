#include "dump/dumpfile.h"

#include "text/buffertext.h"

#include <QFile>
#include <algorithm>
#include <cerrno>
#include <cmath>
#include <cstring>
#include <fcntl.h>
#include <functional>
#include <sys/stat.h>
#include <limits>
#include <unistd.h>

namespace {

constexpr std::int64_t MaxPosition = std::numeric_limits<std::int64_t>::max();

QString systemText(int error)
{
    return QString::fromLocal8Bit(std::strerror(error));
}

TransferResult failed(const QString &failure)
{
    return {false, {}, failure};
}

double roundHalfEven(double x)
{
    if (std::fabs(x - std::trunc(x)) == 0.5)
        return 2.0 * std::round(x / 2.0);
    return std::round(x);
}

std::optional<std::int64_t> toInt64(double x)
{
    // 2^63 itself is the first value out of range; NaN fails both tests.
    constexpr double limit = 9223372036854775808.0;
    if (!(x >= -limit && x < limit))
        return std::nullopt;
    return static_cast<std::int64_t>(x);
}

// What the system says of a start that no file position can hold.
int unrepresentableStart(double start)
{
    return start > 0 ? EOVERFLOW : EINVAL;
}

QString tooLargeToLoad()
{
    return QStringLiteral("The range is too large to load: at most %1 bytes (16 MiB) are loaded at once.")
        .arg(MaxLoadLength);
}

int openDump(const QString &path, int flags)
{
    const QByteArray name = QFile::encodeName(path);
    int fd = -1;
    do
        fd = ::open(name.constData(), flags | O_CLOEXEC, 0666);
    while (fd < 0 && errno == EINTR);
    return fd;
}

// Returns the error of the close, 0 when none; data may only fail to reach
// the disk here.
int closeDump(int fd)
{
    return ::close(fd) == 0 ? 0 : errno;
}

// One call even for no bytes, so that the system judges the position.
// Returns the error, 0 when all bytes were written.
int writeAll(const FileSystemOps &fs, int fd, const QByteArray &bytes, std::int64_t position)
{
    const std::int64_t size = bytes.size();
    std::int64_t done = 0;
    for (;;) {
        const ssize_t put = fs.pwrite(fd, bytes.constData() + done, std::size_t(size - done), off_t(position + done));
        if (put < 0) {
            if (errno == EINTR)
                continue;
            return errno;
        }
        done += put;
        if (done >= size)
            return 0;
        if (put == 0)
            return EIO;
    }
}

struct OldRange {
    bool regular = false; // only a regular file has bytes to restore and a size to cut back to
    off_t size = 0;       // the file's size before the write
    QByteArray bytes;     // the part of the range inside the file
};

std::optional<OldRange> readOldRange(int fd, std::int64_t position, std::int64_t size)
{
    struct stat info {};
    if (::fstat(fd, &info) != 0)
        return std::nullopt;
    OldRange old;
    old.regular = S_ISREG(info.st_mode);
    old.size = info.st_size;
    if (!old.regular || position >= old.size || size == 0)
        return old;
    const std::int64_t count = std::min<std::int64_t>(size, old.size - position);
    old.bytes = QByteArray(count, Qt::Uninitialized);
    std::int64_t done = 0;
    while (done < count) {
        const ssize_t got = ::pread(fd, old.bytes.data() + done, std::size_t(count - done), off_t(position + done));
        if (got < 0 && errno == EINTR)
            continue;
        if (got < 0)
            return std::nullopt;
        if (got == 0)
            break; // shrunk meanwhile: what is gone needs no restoring
        done += got;
    }
    old.bytes.truncate(done);
    return old;
}

// Puts the range back as it was and flushes it; false when that failed too.
bool restoreOldRange(const FileSystemOps &fs, int fd, const OldRange &old, std::int64_t position)
{
    if (!old.regular)
        return true;
    if (!old.bytes.isEmpty() && writeAll(fs, fd, old.bytes, position) != 0)
        return false;
    struct stat info {};
    if (::fstat(fd, &info) == 0 && info.st_size > old.size && ::ftruncate(fd, old.size) != 0)
        return false;
    return fs.flushData(fd) == 0 || FlushUnsupported(errno);
}

} // namespace

std::optional<std::int64_t> RoundedStart(double start)
{
    if (!std::isfinite(start))
        return std::nullopt;
    const std::optional<std::int64_t> position = toInt64(roundHalfEven(start + 1.0));
    if (!position || *position == std::numeric_limits<std::int64_t>::min())
        return std::nullopt;
    return *position - 1;
}

std::optional<std::int64_t> RoundedLength(double length)
{
    if (!std::isfinite(length))
        return std::nullopt;
    return toInt64(roundHalfEven(length));
}

namespace {

// Reads the range into the memory that room(count) gives once the range has
// been checked; the part of it past the end of the file reads as 00.
TransferResult readRange(const QString &path, double start, double length, const std::function<char *(std::int64_t)> &room)
{
    int fd = openDump(path, O_RDWR | O_CREAT);
    if (fd < 0) {
        const int refused = errno;
        fd = openDump(path, O_RDONLY);
        if (fd < 0)
            return failed(systemText(refused));
    }

    TransferResult result;
    const std::optional<std::int64_t> position = RoundedStart(start);
    const std::optional<std::int64_t> count = RoundedLength(length);
    if (!count)
        result.failure = length > 0 ? tooLargeToLoad() : systemText(EINVAL);
    else if (*count < 0)
        result.failure = systemText(EINVAL);
    else if (*count > MaxLoadLength)
        result.failure = tooLargeToLoad();
    else if (!position)
        result.failure = systemText(unrepresentableStart(start));
    else if (*position > MaxPosition - *count)
        result.failure = systemText(EOVERFLOW);
    else {
        char *const out = room(*count);
        std::int64_t done = 0;
        // One call even for no bytes, so that the system judges the position.
        for (;;) {
            const ssize_t got = ::pread(fd, out + done, std::size_t(*count - done), off_t(*position + done));
            if (got < 0) {
                if (errno == EINTR)
                    continue;
                result.failure = systemText(errno);
                break;
            }
            done += got;
            if (got == 0 || done >= *count)
                break;
        }
        // Only what the file did not fill is cleared: the rest reads as 00.
        if (result.failure.isEmpty())
            std::memset(out + done, 0, std::size_t(*count - done));
    }

    const int closeError = closeDump(fd);
    if (result.failure.isEmpty() && closeError)
        result.failure = systemText(closeError);
    result.ok = result.failure.isEmpty();
    return result;
}

} // namespace

TransferResult ReadDumpRange(const QString &path, double start, double length)
{
    QByteArray bytes;
    TransferResult result = readRange(path, start, length, [&bytes](std::int64_t count) {
        bytes = QByteArray(qsizetype(count), Qt::Uninitialized);
        return bytes.data();
    });
    if (result.ok)
        result.bytes = std::move(bytes);
    return result;
}

BufferTextLoad ReadDumpRangeAsBufferText(const QString &path, double start, double length)
{
    // One allocation: the bytes are read into the upper half of the text's
    // room and written out as digits in place.
    Latin1Text text;
    qsizetype count = 0;
    const TransferResult read = readRange(path, start, length, [&](std::int64_t n) {
        count = qsizetype(n);
        text = Latin1Text(2 * count);
        return text.data() + count;
    });
    BufferTextLoad load;
    load.ok = read.ok;
    load.failure = read.failure;
    if (read.ok) {
        ExpandToBufferText(text.data(), count);
        text.markWithoutLineFeeds();
        load.text = std::move(text);
    }
    return load;
}

TransferResult WriteDumpRange(const QString &path, double start, const QByteArray &bytes, const FileSystemOps &fs)
{
    const QByteArray name = QFile::encodeName(path);
    const int fd = fs.open(name.constData(), O_RDWR | O_CREAT | O_CLOEXEC, 0666);
    if (fd < 0)
        return failed(systemText(errno));

    TransferResult result;
    const std::optional<std::int64_t> position = RoundedStart(start);
    const std::int64_t size = bytes.size();
    if (!position)
        result.failure = systemText(unrepresentableStart(start));
    else if (*position > MaxPosition - size)
        result.failure = systemText(EOVERFLOW);
    else {
        // What the range holds now, to put back when the write does not
        // reach the disk: a failed save leaves the file as it was.
        const std::optional<OldRange> old = readOldRange(fd, *position, size);
        if (!old) {
            result.failure = systemText(errno);
        } else {
            int error = writeAll(fs, fd, bytes, *position);
            if (!error && fs.flushData(fd) != 0 && !FlushUnsupported(errno))
                error = errno;
            if (error) {
                result.failure = systemText(error);
                if (!restoreOldRange(fs, fd, *old, *position))
                    result.failure += QStringLiteral(" (the range could not be restored and may be partly written)");
            }
        }
    }

    const int closeError = closeDump(fd);
    if (result.failure.isEmpty() && closeError)
        result.failure = systemText(closeError);
    result.ok = result.failure.isEmpty();
    return result;
}

std::optional<QString> DumpFileProblem(const QString &path)
{
    const QByteArray name = QFile::encodeName(path);
    struct stat info {};
    if (name.isEmpty())
        return systemText(ENOENT);
    if (::stat(name.constData(), &info) != 0)
        return systemText(errno);
    if (S_ISDIR(info.st_mode))
        return systemText(EISDIR);
    if (::access(name.constData(), R_OK) != 0)
        return systemText(errno);
    return std::nullopt;
}
