/*
 * Sends a command's output to standard output or through ReplacementFile, and copies standard
 * input into a temporary file. CommandOutput must be used as open(), then any number of write()
 * calls, then finish(). WriteCommandOutput runs that sequence for one buffer. CopyStandardInput
 * reads in chunks until end of input, refusing more than its limit.
 */
#include "commands/commandstreams.h"

#include "fileio/filehandle.h"
#include "fileio/fileops.h"

#include <QStringList>
#include <cerrno>
#include <limits>
#include <unistd.h>

namespace {

// Every byte, or the errno of the write that failed.
int writeAll(int fd, const char *data, std::int64_t size)
{
    // write may put fewer bytes than asked, so it loops; EINTR retries, any other errno ends the
    // write.
    while (size > 0) {
        const ssize_t put = ::write(fd, data, std::size_t(size));
        if (put < 0) {
            if (errno == EINTR)
                continue;
            return errno;
        }
        data += put;
        size -= put;
    }
    return 0;
}

// A script may start a FIFO's reader just after the command: it has this
// long to open its end.
constexpr int FifoReaderWaitMs = 5000;

} // namespace

QString StreamLabel(const QString &path, bool output)
{
    if (IsStandardStream(path))
        return output ? QStringLiteral("standard output") : QStringLiteral("standard input");
    return path;
}

CommandOutput::CommandOutput(const QString &path) : path_(path) {}

CommandOutput::~CommandOutput() = default;

QString CommandOutput::open()
{
    // For "-" no file is made: writes go to descriptor 1 and finish() has nothing to commit.
    if (IsStandardStream(path_)) {
        fd_ = STDOUT_FILENO;
        return {};
    }
    // The file layer's rule: a device or FIFO (also /dev/stdout, a link) is
    // written in place. A failed write leaves an existing file as it was.
    file_ = std::make_unique<ReplacementFile>(path_, RealFileSystem(), true);
    file_->setReaderWait(FifoReaderWaitMs);
    return file_->open();
}

QString CommandOutput::write(const char *data, std::int64_t size)
{
    if (file_)
        return file_->write(data, size);
    if (const int error = writeAll(fd_, data, size))
        return SystemErrorText(error);
    return {};
}

QString CommandOutput::finish()
{
    if (file_)
        return file_->commit();
    return {};
}

QString WriteCommandOutput(const QString &path, const QByteArray &bytes)
{
    CommandOutput output(path);
    // Each step returns early on failure, so finish(), which makes a regular file take its name,
    // runs only after every byte is written.
    if (QString why = output.open(); !why.isEmpty())
        return why;
    if (QString why = output.write(bytes.constData(), bytes.size()); !why.isEmpty())
        return why;
    return output.finish();
}

QString StandardInputCopy::path() const
{
    // Empty when the copy failed, since then no file is held.
    return file ? file->fileName() : QString();
}

StandardInputCopy CopyStandardInput(std::int64_t limit)
{
    StandardInputCopy copy;
    // Shared so that the temporary file lasts as long as any copy of the result holds it.
    auto file = std::make_shared<QTemporaryFile>();
    if (!file->open()) {
        copy.failure = file->errorString();
        return copy;
    }
    QByteArray chunk(1 << 16, Qt::Uninitialized);
    std::int64_t total = 0;
    for (;;) {
        const ssize_t got = ::read(STDIN_FILENO, chunk.data(), std::size_t(chunk.size()));
        if (got < 0) {
            if (errno == EINTR)
                continue;
            copy.failure = SystemErrorText(errno);
            return copy;
        }
        if (got == 0)
            break;
        total += got;
        // Checked before the chunk is written: with limit 100, a first read of 150 bytes is
        // refused and nothing of it reaches the file.
        if (total > limit) {
            copy.failure = QStringLiteral("more than %1 bytes, more than any picture that can be imported").arg(limit);
            return copy;
        }
        if (file->write(chunk.constData(), got) != got) {
            copy.failure = file->errorString();
            return copy;
        }
    }
    // Flushed so that the whole copy can be read through its path.
    if (!file->flush()) {
        copy.failure = file->errorString();
        return copy;
    }
    copy.file = std::move(file);
    return copy;
}
