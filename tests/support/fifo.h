#pragma once
// Things a whole file may be written onto besides a file, made in a test's
// folder: a FIFO with a reader of the test's own, and a private null device.

#include <QByteArray>
#include <QFile>
#include <QString>
#include <atomic>
#include <cerrno>
#include <chrono>
#include <cstring>
#include <fcntl.h>
#include <poll.h>
#include <sys/stat.h>
#include <sys/sysmacros.h>
#include <string>
#include <thread>
#include <unistd.h>

// What kind of thing is at a path, without following a link: S_IFIFO,
// S_IFCHR, S_IFREG...; 0 when nothing is there.
inline mode_t kindAt(const QString &path)
{
    struct stat info {};
    return ::lstat(QFile::encodeName(path).constData(), &info) == 0 ? mode_t(info.st_mode & S_IFMT) : mode_t(0);
}

// A FIFO with its reader: opened before any writer comes and drained by a
// thread, so that a writer of any size never waits on the test. A writer
// that never comes (or a FIFO replaced by a file) ends the reading after
// the deadline with nothing read, failing the test instead of hanging it.
class FifoReader {
public:
    // make: the FIFO is made first; otherwise it must be there already.
    explicit FifoReader(const QString &path, bool make = true)
    {
        const QByteArray name = QFile::encodeName(path);
        if (make && ::mkfifo(name.constData(), 0600) != 0) {
            problem_ = std::strerror(errno);
            return;
        }
        fd_ = ::open(name.constData(), O_RDONLY | O_NONBLOCK | O_CLOEXEC);
        if (fd_ < 0) {
            problem_ = std::strerror(errno);
            return;
        }
        thread_ = std::thread([this] { drain(); });
    }
    ~FifoReader()
    {
        if (thread_.joinable())
            thread_.join();
        if (fd_ >= 0)
            ::close(fd_);
    }
    FifoReader(const FifoReader &) = delete;
    FifoReader &operator=(const FifoReader &) = delete;

    // Empty when the FIFO and its reader are there; otherwise why not.
    const std::string &problem() const { return problem_; }
    // Everything written, once the writer closed its end.
    QByteArray bytes()
    {
        if (thread_.joinable())
            thread_.join();
        return read_;
    }

private:
    void drain()
    {
        const auto deadline = std::chrono::steady_clock::now() + std::chrono::seconds(20);
        char chunk[65536];
        while (std::chrono::steady_clock::now() < deadline) {
            pollfd p{fd_, POLLIN, 0};
            if (::poll(&p, 1, 50) <= 0)
                continue;
            const ssize_t got = ::read(fd_, chunk, sizeof chunk);
            if (got > 0)
                read_.append(chunk, got);
            else if (got == 0)
                return; // the writer came and closed its end (Linux reports no hang-up before)
            else if (errno != EAGAIN && errno != EINTR)
                return;
        }
    }

    int fd_ = -1;
    std::string problem_;
    QByteArray read_;
    std::thread thread_;
};

// A device node of the test's own: the null device (character device 1, 3)
// or the full one (1, 7), where the system lets the test make one. Empty
// when made; otherwise why not.
inline std::string makeDevice(const QString &path, unsigned minor)
{
    if (::mknod(QFile::encodeName(path).constData(), S_IFCHR | 0666, makedev(1, minor)) != 0)
        return std::string("cannot make a device node here: ") + std::strerror(errno);
    return {};
}
inline std::string makeNullDevice(const QString &path)
{
    return makeDevice(path, 3);
}
inline std::string makeFullDevice(const QString &path)
{
    return makeDevice(path, 7);
}
