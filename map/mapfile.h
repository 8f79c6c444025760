#pragma once
// Read-only access of the map to the dump file. Every call opens the file by
// path and closes it again, and reads only the part asked for, so a file that
// changes, shrinks or grows between two calls is simply read as it is now.
// Regular files and block devices are shown; other special files are refused.

#include "fileio/filehandle.h"

#include <QString>
#include <atomic>
#include <cstdint>
#include <functional>
#include <optional>
#include <vector>

struct MapRead {
    std::optional<QString> problem; // why nothing could be read, for the user
    std::int64_t fileSize = 0;      // the size at the time of the read
    std::int64_t got = 0;           // bytes placed at the start of the buffer
};

// The file opened for reading, with its size; `problem` says why it is not
// (a kind the map does not show, or the system's reason).
struct OpenedDump {
    FileHandle file;
    std::int64_t size = 0;
    std::optional<QString> problem;
};
OpenedDump OpenMapFile(const QString &path);

// Reads up to `count` bytes from `offset` (not negative) into `into`; bytes
// past the end of the file are not read (`got` says how many were). A count
// of 0 only checks the path and gives its size.
MapRead ReadMapWindow(const QString &path, std::int64_t offset, std::int64_t count, std::uint8_t *into);

struct DensityScan {
    std::optional<QString> problem;
    std::vector<float> shares;   // per strip row: set bits / bits looked at
    bool sampled = false;        // true when only evenly spread parts were read
    bool cancelled = false;
    std::int64_t fileSize = 0;
    std::int64_t bytesRead = 0;
};

// Files up to this size are read whole; larger ones are sampled so that the
// scan reads about this much. At the 1 GB/s of a cached read that is about
// two seconds.
inline constexpr std::int64_t DensityReadBudget = std::int64_t(2) << 30;

// The share of set bits in each of `rows` equal slices of the file. Checks
// `cancel` between reads; `progress` gets 0..1000 now and then.
DensityScan ScanDensity(const QString &path, int rows, const std::atomic<bool> &cancel,
                        const std::function<void(int)> &progress = {}, std::int64_t budget = DensityReadBudget);

// Set bits in a block of bytes; the scan's inner loop.
std::int64_t CountSetBits(const std::uint8_t *bytes, std::int64_t count);
