#pragma once
// Moving bytes between a dump file and memory. Every call opens the file by
// path (through FileHandle) and closes it before it returns, so no file stays
// open between events. A failure comes back with the system's own
// description of it.

#include "fileio/filehandle.h"
#include "text/textmodel.h"

#include <QByteArray>
#include <QString>
#include <cstdint>
#include <optional>

// The largest range one load takes. Its buffer text is 32 Mi characters; the
// 256 MiB that eight hexadecimal digits can ask for would exhaust memory or
// freeze the window long before the text box showed it.
inline constexpr std::int64_t MaxLoadLength = 16 * 1024 * 1024;

struct TransferResult {
    bool ok = false;
    QByteArray bytes; // the bytes read (loads only)
    QString failure;  // the system's description when !ok
};

// Zero-based offset from a start that may be fractional: Start + 1, the
// one-based position, is rounded half to even. None when not a 64-bit value.
std::optional<std::int64_t> RoundedStart(double start);
// A length rounded half to even. None when not a 64-bit value.
std::optional<std::int64_t> RoundedLength(double length);
// What a load (with its length) or a save (none) reports when RoundedStart or
// RoundedLength finds no 64-bit value: the length is judged first, as a load
// judges it; then a start above every position overflows, and one below them
// or no number at all is invalid.
QString UnroundedRangeFailure(double start, std::optional<double> length);

// Reads Length bytes from offset Start. The part of the range beyond the end
// of the file reads as 00 bytes. A missing file is created empty; a file that
// can only be read still loads. A negative start or length is invalid; at
// most MaxLoadLength bytes are read.
TransferResult ReadDumpRange(const QString &path, std::int64_t start, std::int64_t length);

struct BufferTextLoad {
    bool ok = false;
    Latin1Text text; // the bytes read as buffer text (two digits a byte)
    QString failure; // the system's description when !ok
};
// ReadDumpRange and BytesToBufferText in one, with one copy of the range in
// memory instead of three: the text is what BytesToBufferText would give.
BufferTextLoad ReadDumpRangeAsBufferText(const QString &path, std::int64_t start, std::int64_t length);

// Writes the bytes at offset Start over what is there; the file grows where
// they pass its end. A missing file is created. No bytes write nothing.
// Succeeds only once the bytes are flushed to the disk; a write or flush that
// fails puts the range and the file's size back as they were.
TransferResult WriteDumpRange(const QString &path, std::int64_t start, const QByteArray &bytes,
                              const FileSystemOps &fs = RealFileSystem());
