#pragma once
// File calls that fail on purpose. FailingFileSystem: real file calls, except
// that one step fails once, on its nth call, with a chosen error; the calls
// after it work again (as a retry or a clean-up would). RefusingFolder: no
// new file can be made.

#include "fileio/fileops.h"

#include <cerrno>
#include <fcntl.h>

class FailingFileSystem : public FileSystemOps {
public:
    enum class Step { Open, Write, Flush, Rename };

    FailingFileSystem(Step step, int error, int nth = 1) : step_(step), error_(error), nth_(nth) {}

    int open(const char *path, int flags, mode_t mode) const override
    {
        return failsNow(Step::Open) ? -1 : FileSystemOps::open(path, flags, mode);
    }
    ssize_t pwrite(int fd, const void *data, size_t size, off_t offset) const override
    {
        return failsNow(Step::Write) ? -1 : FileSystemOps::pwrite(fd, data, size, offset);
    }
    int flushData(int fd) const override { return failsNow(Step::Flush) ? -1 : FileSystemOps::flushData(fd); }
    int flushAll(int fd) const override { return failsNow(Step::Flush) ? -1 : FileSystemOps::flushAll(fd); }
    int rename(const char *from, const char *to) const override
    {
        return failsNow(Step::Rename) ? -1 : FileSystemOps::rename(from, to);
    }

    bool failed() const { return calls_ >= nth_; }

private:
    bool failsNow(Step step) const
    {
        if (step != step_ || ++calls_ != nth_)
            return false;
        errno = error_;
        return true;
    }

    Step step_;
    int error_;
    int nth_;
    mutable int calls_ = 0;
};

// A folder that takes no new file, as a read-only one does (even for root,
// whom a folder's mode does not stop).
class RefusingFolder : public FileSystemOps {
public:
    int open(const char *path, int flags, mode_t mode) const override
    {
        if (flags & O_CREAT) {
            errno = EACCES;
            return -1;
        }
        return FileSystemOps::open(path, flags, mode);
    }
};

inline const char *stepName(FailingFileSystem::Step step)
{
    switch (step) {
    case FailingFileSystem::Step::Open:
        return "open";
    case FailingFileSystem::Step::Write:
        return "write";
    case FailingFileSystem::Step::Flush:
        return "flush";
    case FailingFileSystem::Step::Rename:
        return "rename";
    }
    return "?";
}
