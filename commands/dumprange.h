#pragma once
// The commands' one way to a range of a dump file: read it, or read it,
// change it and write it back. A check of the dump's size may refuse the
// range before anything is read. Each returns the system's reason (or the
// check's) for a failure, empty on success; on any failure the dump is left
// as it was.

#include "fileio/fileops.h"

#include <QByteArray>
#include <QString>
#include <cstdint>
#include <functional>

// Given the dump's size, why the range cannot be taken; empty when it can.
using DumpSizeCheck = std::function<QString(std::int64_t dumpSize)>;

struct DumpRange {
    QByteArray bytes; // past the dump's end: 00
    QString failure;
};
DumpRange ReadDumpRange(const QString &dump, std::int64_t start, std::int64_t count, const DumpSizeCheck &check = {});

// Reads the range, lets `change` make its new bytes (of the same count) and
// writes them at `start`: the file grows where they pass its end. Success
// only once the bytes are flushed to the disk.
QString EditDumpRange(const QString &dump, std::int64_t start, std::int64_t count, const DumpSizeCheck &check,
                      const std::function<void(QByteArray &bytes)> &change, const FileSystemOps &fs = RealFileSystem());
