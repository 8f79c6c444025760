#pragma once
// Copying a whole file. The copy goes into a temporary file beside the
// destination and takes the destination's name only once it is complete, so
// a failed or cancelled copy never leaves a truncated destination.

#include "fileio/fileops.h"

#include <QString>
#include <functional>

struct CopyOutcome {
    enum class Status { Copied, Cancelled, Failed };
    Status status = Status::Failed;
    QString failure; // the system's description when Failed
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
// replacing an existing file, or just copy.
enum class CopyCheck { NoSource, SameFile, AskReplace, Copy };
CopyCheck CheckCopy(const QString &source, const QString &destination);
