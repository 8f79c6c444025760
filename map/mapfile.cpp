/*
 * Opens a dump file for the map, reads a window of its bytes, and measures how dense in set bits
 * each slice of it is. OpenMapFile is the shared way in: ReadMapWindow and ScanDensity each open
 * the path afresh through it, so both refuse the same kinds of file with the same messages.
 * ScanDensity splits the file into `rows` equal slices, reads each whole or samples evenly spread
 * pieces of it, and counts bits with CountSetBits, which picks the processor's popcount
 * instruction when it is there.
 */
#include "map/mapfile.h"

#include "fileio/filehandle.h"

#include <QFile>
#include <algorithm>
#include <bit>
#include <cerrno>
#include <cstring>
#include <sys/stat.h>

namespace {

// Why a file of this kind is not shown; none for regular files and block devices.
std::optional<QString> refusedKind(const struct stat &info)
{
    if (S_ISREG(info.st_mode) || S_ISBLK(info.st_mode))
        return std::nullopt;
    if (S_ISDIR(info.st_mode))
        return SystemErrorText(EISDIR);
    const char *kind = S_ISCHR(info.st_mode)    ? "a character device"
                       : S_ISFIFO(info.st_mode) ? "a pipe"
                       : S_ISSOCK(info.st_mode) ? "a socket"
                                                : "a special file";
    return QStringLiteral("This is %1; the map shows regular files and block devices only.").arg(QLatin1String(kind));
}

} // namespace

OpenedDump OpenMapFile(const QString &path)
{
    OpenedDump out;
    const QByteArray name = QFile::encodeName(path);
    if (name.isEmpty()) {
        out.problem = QStringLiteral("No dump file has been chosen yet.");
        return out;
    }
    // Checked before opening: opening a pipe would wait for a writer.
    struct stat info {};
    if (::stat(name.constData(), &info) != 0) {
        out.problem = SystemErrorText(errno);
        return out;
    }
    // The assignment is the test: an empty optional means the kind is accepted and opening goes
    // on.
    if ((out.problem = refusedKind(info)))
        return out;
    out.file = FileHandle(path, FileHandle::Mode::Peek);
    if (!out.file.isOpen()) {
        out.problem = out.file.failure();
        return out;
    }
    // The path may have been replaced between stat and open.
    const FileHandle::Status status = out.file.status();
    // The kind is checked again on the handle's own status, so the verdict is about the file
    // actually opened; a status error is reported in place of the kind.
    out.problem = status.error ? std::optional<QString>(SystemErrorText(status.error)) : refusedKind(status.info);
    if (out.problem) {
        // A refused file is not handed back open.
        out.file = FileHandle();
        return out;
    }
    out.size = status.size;
    return out;
}

MapRead ReadMapWindow(const QString &path, std::int64_t offset, std::int64_t count, std::uint8_t *into)
{
    MapRead out;
    OpenedDump dump = OpenMapFile(path);
    if (dump.problem) {
        out.problem = dump.problem;
        return out;
    }
    out.fileSize = dump.size;
    // A negative offset reads nothing, and the count is held to the bytes left in the file: size
    // 100, offset 90, count 32 gives 10; offset 150 gives 0.
    const std::int64_t wanted = offset < 0 ? 0 : std::min(count, dump.size - std::min(offset, dump.size));
    if (wanted > 0) {
        const FileHandle::Read read = dump.file.readAt(offset, wanted, into);
        // A short read still reports the bytes it held; a problem is set only on an error.
        out.got = read.held;
        if (read.error)
            out.problem = SystemErrorText(read.error);
    }
    return out;
}

namespace {

std::int64_t countPortable(const std::uint8_t *bytes, std::int64_t count)
{
    std::int64_t bits = 0;
    std::int64_t i = 0;
    // Whole 8-byte words are copied out with memcpy, so any alignment of `bytes` works; the tail
    // is counted a byte at a time.
    for (; i + 8 <= count; i += 8) {
        std::uint64_t w;
        std::memcpy(&w, bytes + i, 8);
        bits += std::popcount(w);
    }
    for (; i < count; ++i)
        bits += std::popcount(unsigned(bytes[i]));
    return bits;
}

// The same loop with the processor's popcount instruction, which the default
// target leaves out; four sums keep the instruction's latency hidden.
__attribute__((target("popcnt"))) std::int64_t countPopcnt(const std::uint8_t *bytes, std::int64_t count)
{
    std::uint64_t s0 = 0, s1 = 0, s2 = 0, s3 = 0;
    std::int64_t i = 0;
    for (; i + 32 <= count; i += 32) {
        std::uint64_t w[4];
        std::memcpy(w, bytes + i, 32);
        s0 += __builtin_popcountll(w[0]);
        s1 += __builtin_popcountll(w[1]);
        s2 += __builtin_popcountll(w[2]);
        s3 += __builtin_popcountll(w[3]);
    }
    // The fewer than 32 bytes left over go through the portable loop.
    return std::int64_t(s0 + s1 + s2 + s3) + countPortable(bytes + i, count - i);
}

} // namespace

std::int64_t CountSetBits(const std::uint8_t *bytes, std::int64_t count)
{
    // The processor is asked once, on the first call.
    static const bool hasPopcnt = __builtin_cpu_supports("popcnt");
    return hasPopcnt ? countPopcnt(bytes, count) : countPortable(bytes, count);
}

DensityScan ScanDensity(const QString &path, int rows, const std::atomic<bool> &cancel,
                        const std::function<void(int)> &progress, std::int64_t budget)
{
    DensityScan out;
    OpenedDump dump = OpenMapFile(path);
    if (dump.problem) {
        out.problem = dump.problem;
        return out;
    }
    out.fileSize = dump.size;
    rows = std::max(rows, 1);
    out.shares.assign(std::size_t(rows), 0.0f);
    const std::int64_t size = dump.size;
    if (size == 0)
        return out;

    constexpr std::int64_t Chunk = 1 << 20;
    std::vector<std::uint8_t> buffer(static_cast<std::size_t>(Chunk));
    std::vector<std::int64_t> setBits(std::size_t(rows), 0);
    std::vector<std::int64_t> seenBytes(std::size_t(rows), 0);
    // The 128-bit product cannot overflow for large files; size 10 and 3 rows give slices starting
    // at 0, 3, 6 and ending at 10.
    const auto sliceStart = [&](std::int64_t r) { return std::int64_t(__int128(size) * r / rows); };

    // Pieces to read: the whole file, or per row a few evenly spread parts.
    out.sampled = size > budget;
    // Sampling starts only past the budget; a row then gets at least 4096 bytes, read in pieces of
    // at most 64 KiB.
    const std::int64_t perRow = out.sampled ? std::max<std::int64_t>(4096, budget / rows) : 0;
    const std::int64_t pieceSize = out.sampled ? std::min<std::int64_t>(perRow, 64 * 1024) : Chunk;
    int lastReported = -1;
    int error = 0;
    for (int r = 0; r < rows && !error; ++r) {
        const std::int64_t begin = sliceStart(r);
        const std::int64_t end = sliceStart(r + 1);
        const std::int64_t slice = end - begin;
        std::int64_t pieces = 1;
        std::int64_t length = slice;
        if (out.sampled) {
            // As many pieces as the row's share allows, no more than fit in the slice, and at
            // least one: a slice smaller than a piece is read as one piece of its own length.
            pieces = std::max<std::int64_t>(1, std::min(perRow / pieceSize, slice / pieceSize));
            length = std::min(pieceSize, slice);
        }
        for (std::int64_t p = 0; p < pieces && !error; ++p) {
            if (cancel.load(std::memory_order_relaxed)) {
                out.cancelled = true;
                return out;
            }
            // Evenly spread: piece p starts at its share of the slice.
            std::int64_t at = out.sampled ? begin + std::int64_t(__int128(slice - length) * p / std::max<std::int64_t>(1, pieces - 1)) : begin;
            std::int64_t left = length;
            while (left > 0 && !error) {
                const std::int64_t n = std::min(left, Chunk);
                const FileHandle::Read read = dump.file.readAt(at, n, buffer.data());
                error = read.error;
                const std::int64_t got = read.held;
                setBits[std::size_t(r)] += CountSetBits(buffer.data(), got);
                seenBytes[std::size_t(r)] += got;
                out.bytesRead += got;
                // A short read ends this piece; the next piece is still tried.
                if (got < n)
                    break; // the file has shrunk meanwhile
                at += n;
                left -= n;
                // This break only leaves the piece; the check before the next piece returns the
                // scan as cancelled.
                if (cancel.load(std::memory_order_relaxed))
                    break;
            }
        }
        // Progress runs in thousandths and is reported only when it changes, so with 4000 rows
        // about every fourth row reports.
        const int permille = int(std::int64_t(r + 1) * 1000 / rows);
        if (progress && permille != lastReported) {
            lastReported = permille;
            progress(permille);
        }
    }
    dump.file = FileHandle();
    // On an error the partial counts are dropped and only the problem is returned.
    if (error) {
        out.problem = SystemErrorText(error);
        return out;
    }
    for (int r = 0; r < rows; ++r) {
        const std::int64_t bits = seenBytes[std::size_t(r)] * 8;
        // The share is set bits over bits read; a row that read nothing stays 0.
        out.shares[std::size_t(r)] = bits ? float(double(setBits[std::size_t(r)]) / double(bits)) : 0.0f;
    }
    return out;
}
