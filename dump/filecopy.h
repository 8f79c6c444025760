#pragma once
// Copying a whole file by the file layer's rule (ReplacementFile): the copy
// goes into a temporary file beside the destination and takes the
// destination's name only once it is complete, so a failed or cancelled copy
// never leaves a truncated destination; a device or FIFO is written in place.

#include "fileio/fileops.h"

#include <QString>
#include <functional>

struct CopyOutcome {
    enum class Status { Copied, Cancelled, Failed };
    Status status = Status::Failed;
    QString failure; // the system's description when Failed
    bool inPlace = false; // written into a device or FIFO: no file holds the copy
};

// Told the bytes copied so far and the source's size; false cancels the copy.
using CopyProgress = std::function<bool(qint64 copied, qint64 total)>;

// Copies source to destination, replacing a file of that name. The copy is
// flushed to the disk before it takes the name, and the folder after.
CopyOutcome CopyWholeFile(const QString &source, const QString &destination, const CopyProgress &progress = {},
                          const FileSystemOps &fs = RealFileSystem());

// True when both paths name one existing file (also through links).
bool SameFile(const QString &a, const QString &b);

// What "copy it" must do before copying, in the order it checks: refuse for
// want of a source, refuse a copy onto the source itself, ask before
// replacing an existing file or before writing into a device or FIFO, or
// just copy.
enum class CopyCheck { NoSource, SameFile, AskReplace, AskWriteInto, Copy };
CopyCheck CheckCopy(const QString &source, const QString &destination);
