/*
 * Reads a byte range of a dump file, or reads it, lets a callback change it and writes it back. In
 * both cases, when a size check is given, it first runs against the open file's size. readRange
 * does the shared check-and-read, and each caller closes the file, so the first failure is the one
 * returned.
 */
#include "commands/dumprange.h"

#include "fileio/filehandle.h"

namespace {

// The range read from an open dump, after the check.
DumpRange readRange(const FileHandle &file, std::int64_t start, std::int64_t count, const DumpSizeCheck &check)
{
    DumpRange range;
    // If the file's status reports an error, that error's text replaces the check's result; the
    // check sees the size only when the status read succeeded.
    if (check) {
        const FileHandle::Status status = file.status();
        range.failure = status.error ? SystemErrorText(status.error) : check(status.size);
        if (!range.failure.isEmpty())
            return range;
    }
    // The buffer is left uninitialised at count bytes, and readAt fills it from start.
    range.bytes = QByteArray(qsizetype(count), Qt::Uninitialized);
    const FileHandle::Read read = file.readAt(start, count, range.bytes.data());
    if (read.error)
        range.failure = SystemErrorText(read.error);
    return range;
}

} // namespace

DumpRange ReadDumpRange(const QString &dump, std::int64_t start, std::int64_t count, const DumpSizeCheck &check)
{
    FileHandle file(dump, FileHandle::Mode::ReadExisting);
    if (!file.isOpen())
        return {{}, file.failure()};
    DumpRange range = readRange(file, start, count, check);
    // A close failure is reported only when the read itself succeeded.
    const QString closeFailure = file.close();
    if (range.failure.isEmpty())
        range.failure = closeFailure;
    return range;
}

QString EditDumpRange(const QString &dump, std::int64_t start, std::int64_t count, const DumpSizeCheck &check,
                      const std::function<void(QByteArray &bytes)> &change, const FileSystemOps &fs)
{
    FileHandle file(dump, FileHandle::Mode::WriteExisting, fs);
    if (!file.isOpen())
        return file.failure();
    // change is called, and the write made, only when the check and the read both succeeded. The
    // bytes are written back at the same start.
    DumpRange range = readRange(file, start, count, check);
    QString reason = range.failure;
    if (reason.isEmpty()) {
        // Flushed before success; a failed write or flush puts the old bytes
        // and size back.
        change(range.bytes);
        reason = file.writeAt(start, range.bytes.constData(), range.bytes.size());
    }
    const QString closeFailure = file.close();
    return reason.isEmpty() ? closeFailure : reason;
}
