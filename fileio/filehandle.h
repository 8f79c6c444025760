#pragma once
// The one way the dump file is opened, read and written, by the window, the
// command line and the map alike, so that a flush, an error text or a 64-bit
// offset is right in one place. A handle owns its descriptor and closes it
// when it goes; offsets are 64-bit file positions. Failures come back in the
// system's own words (SystemErrorText).

#include "fileio/fileops.h"

#include <QString>
#include <cstdint>
#include <optional>
#include <sys/stat.h>

// The system's description of an errno value, as every message shows it.
QString SystemErrorText(int error);

// Why a path cannot serve as the dump file (missing, a folder, unreadable),
// in the system's words; none when it can. For paths that come from outside
// a file dialog: a drop, the command line.
std::optional<QString> DumpFileProblem(const QString &path);

class FileHandle {
public:
    enum class Mode {
        LoadOrCreate,  // read and write, created when missing; read only when writing is refused
        SaveOrCreate,  // read and write, created when missing
        ReadExisting,  // read only; what DumpFileProblem names is refused before opening
        WriteExisting, // read and write; refused as ReadExisting
        Peek,          // read only and never waiting (a pipe would wait for a writer); the caller checks the kind
    };

    FileHandle() = default;
    // Opens the path; failure() says why when it did not open.
    FileHandle(const QString &path, Mode mode, const FileSystemOps &fs = RealFileSystem());
    ~FileHandle(); // closes, ignoring the close's failure: call close() to hear it
    FileHandle(FileHandle &&other) noexcept;
    FileHandle &operator=(FileHandle &&other) noexcept;
    FileHandle(const FileHandle &) = delete;
    FileHandle &operator=(const FileHandle &) = delete;

    bool isOpen() const { return fd_ >= 0; }
    const QString &failure() const { return failure_; }

    struct Status {
        struct stat info {};
        std::int64_t size = 0; // in bytes; a block device's own size
        int error = 0;         // errno of the look or of a device's size, 0 when none
    };
    Status status() const;

    struct Read {
        std::int64_t held = 0; // bytes the file held; the rest of the range reads 00
        int error = 0;         // errno of a failed read, 0 when none
    };
    // Reads [offset, offset + count) into `into`. What lies past the end of the
    // file reads as 00; on an error the room's content is undefined. Even no
    // bytes make one call, so that the system judges the position.
    Read readAt(std::int64_t offset, std::int64_t count, void *into) const;

    // The next stretch at or after `offset` that may hold data, [begin, end)
    // within `size`; what lies between such stretches are holes of a sparse
    // file, all 00. Where the system cannot tell, the whole rest.
    struct Extent {
        std::int64_t begin = 0;
        std::int64_t end = 0;
    };
    Extent dataFrom(std::int64_t offset, std::int64_t size) const;

    // Writes the bytes at `offset` over what is there; the file grows where
    // they pass its end. Succeeds only once the bytes are flushed to the disk;
    // a write or flush that fails puts the range and the file's size back as
    // they were. The failure, empty on success.
    QString writeAt(std::int64_t offset, const char *data, std::int64_t size);

    // Closes the file; the failure of the close (data may only fail to reach
    // the disk here), empty when none or when nothing was open.
    QString close();

private:
    const FileSystemOps *fs_ = nullptr;
    int fd_ = -1;
    QString failure_;
};
