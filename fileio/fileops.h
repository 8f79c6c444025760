#pragma once
// The system calls through which files are written, as one replaceable
// object. The base class makes the real calls; a test passes a subclass that
// fails one step, to show that every failure ends in a message and no file
// is left half written. Each caller takes the object as an argument, so no
// choice outlives the call that made it.

#include <QByteArrayView>
#include <QString>
#include <sys/types.h>

class FileSystemOps {
public:
    virtual ~FileSystemOps() = default;
    // Each returns what its system call returns and leaves errno as it sets it.
    virtual int open(const char *path, int flags, mode_t mode) const;
    virtual ssize_t pwrite(int fd, const void *data, size_t size, off_t offset) const;
    // For what has no file position: a FIFO, a device.
    virtual ssize_t write(int fd, const void *data, size_t size) const;
    // fdatasync: the data and what is needed to read it back.
    virtual int flushData(int fd) const;
    // fsync: everything, for new files and folders.
    virtual int flushAll(int fd) const;
    virtual int rename(const char *from, const char *to) const;
};

// The real calls; stateless.
const FileSystemOps &RealFileSystem();

// True when a flush failed only because the file cannot be flushed at all
// (a device or pipe, a file system without folder flushes): nothing of ours
// is waiting in a cache there.
bool FlushUnsupported(int error);

// The one rule for writing a whole file, for every caller:
// - a regular file (or a name not taken yet) is replaced as a whole: the
//   bytes go into a temporary file beside it, which is flushed, takes the
//   destination's name, and then the folder is flushed. A power loss leaves
//   the old file or the new one, never a partial one; any failure before the
//   rename leaves the destination as it was;
// - a symbolic link keeps pointing where it did: the file it names is
//   replaced by that rule;
// - anything else that exists (a device, a FIFO) is written in place: never
//   created, truncated or replaced, so /dev/null stays a device and a FIFO's
//   reader gets the bytes. A FIFO that nobody reads is a failure at once
//   (after readerWait), never a wait without end.
class ReplacementFile {
public:
    // directWriteFallback: when the folder refuses a temporary file but the
    // destination itself may be written, write it in place (not atomic).
    explicit ReplacementFile(const QString &destination, const FileSystemOps &fs = RealFileSystem(),
                             bool directWriteFallback = false);
    // How long open() waits for a FIFO's reader to come (default: not at
    // all). A script may start the reader just after the writer.
    void setReaderWait(int milliseconds) { readerWaitMs_ = milliseconds; }
    ~ReplacementFile(); // removes an uncommitted temporary file
    ReplacementFile(const ReplacementFile &) = delete;
    ReplacementFile &operator=(const ReplacementFile &) = delete;

    // Each returns the system's description of a failure, empty on success.
    QString open();
    QString write(const char *data, qint64 size);
    QString commit();
    void cancel();

    // True once open() chose to write a device or FIFO in place.
    bool inPlace() const { return inPlace_; }

private:
    QString failWith(int error);
    QString openInPlace(const QByteArray &target, bool fifo);

    const FileSystemOps &fs_;
    QString destination_;
    QString target_; // the destination with links resolved
    QByteArray temporary_;
    bool directWriteFallback_ = false;
    bool direct_ = false;  // written under its own name, no rename
    bool inPlace_ = false; // a device or FIFO: no flush of the folder either
    int readerWaitMs_ = 0;
    int fd_ = -1;
    qint64 written_ = 0;
};

// True when a whole file written to `path` goes in place (the rule above):
// the path, through links, names something that exists and is neither a
// regular file nor a folder.
bool WrittenInPlace(const QString &path);

// The message for a FIFO that nobody reads.
QString NoFifoReaderText();

// Replaces the file at `path` with `bytes` in one go through a ReplacementFile
// (directWriteFallback as there). Returns why it could not, empty on success.
QString ReplaceFileContents(const QString &path, QByteArrayView bytes, const FileSystemOps &fs = RealFileSystem(),
                            bool directWriteFallback = false);
