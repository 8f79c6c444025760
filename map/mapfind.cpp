/*
 * Reads the bytes to find, either typed as hexadecimal or taken from the graph, and then searches
 * a dump file for them in one pass from front to back. FindInFile opens the file, asks it where
 * data lies, and hands a ByteFinder either the blocks it reads or the length of a hole of zeros.
 * The finder's position is the one cursor: each feed moves it on, and the outer loops test it.
 * ByteFinder holds the last pattern size − 1 bytes in tail_, so it also finds places that span two
 * feeds. It counts every place but keeps only the first `keep`.
 */
#include "map/mapfind.h"

#include "map/mapfile.h"
#include "graph/layoutgrid.h"
#include "text/buffertext.h"

#include <algorithm>
#include <cstring>

// Digits are paired in order. Blanks may come between bytes but not inside one, so "3c7E" gives 3C
// 7E and "3 C" is refused.
FindBytesReading ReadFindBytes(const QString &text)
{
    FindBytesReading out;
    int high = -1; // the first digit of a pair
    for (QChar c : text) {
        if (c.isSpace()) {
            if (high >= 0) {
                out.problem = QStringLiteral("Write each byte as two hexadecimal digits, as in \"3C 7E FF\".");
                return out;
            }
            continue;
        }
        const char16_t u = c.unicode();
        const int digit = u >= '0' && u <= '9'   ? u - '0'
                          : u >= 'a' && u <= 'f' ? u - 'a' + 10
                          : u >= 'A' && u <= 'F' ? u - 'A' + 10
                                                 : -1;
        if (digit < 0) {
            out.problem = QStringLiteral("\"%1\" is no hexadecimal digit: write the bytes to find as in \"3C 7E FF\".")
                              .arg(c);
            return out;
        }
        if (high < 0) {
            high = digit;
        } else {
            // For example, 'F' then 'F' gives 15 * 16 + 15 = 255, which is stored as a char.
            out.bytes.append(char(high * 16 + digit));
            high = -1;
        }
    }
    // An odd number of digits leaves half a byte at the end.
    if (high >= 0)
        out.problem = QStringLiteral("Write each byte as two hexadecimal digits, as in \"3C 7E FF\".");
    return out;
}

QByteArray GraphFindBytes(const GraphSize &size, const LayoutDescription &layout, const CellGrid &grid)
{
    const CoveredCharacters covered = LayoutCoveredBytes(size, layout);
    // Rounds half up, so 7 gives 4 bytes. Counts of zero, or above 1 << 30, give an empty pattern.
    const std::int64_t bytes = (covered.selectFrom + 1) / 2;
    if (bytes <= 0 || bytes > std::int64_t(1) << 30)
        return {};
    return LayoutGridToBytes(QByteArray(qsizetype(bytes), '\0'), size, layout, grid);
}

ByteFinder::ByteFinder(QByteArray pattern, std::int64_t keep) : pattern_(std::move(pattern)), keep_(keep)
{
    // When every byte is 00, feedZeros can count the places inside a hole without feeding the
    // hole.
    allZero_ = std::all_of(pattern_.cbegin(), pattern_.cend(), [](char c) { return c == 0; });
}

void ByteFinder::found(std::int64_t at)
{
    if (std::int64_t(places_.size()) < keep_)
        places_.push_back(at);
    ++count_;
}

void ByteFinder::foundRun(std::int64_t first, std::int64_t n)
{
    // Never negative, because found and foundRun stop adding at keep_. For example, with 3 places
    // left to keep, a run of 5 keeps 3 and counts 5.
    const std::int64_t room = std::min(n, keep_ - std::int64_t(places_.size()));
    for (std::int64_t i = 0; i < room; ++i)
        places_.push_back(first + i);
    count_ += n;
}

void ByteFinder::feed(const std::uint8_t *bytes, std::int64_t count)
{
    const std::int64_t m = pattern_.size();
    // With an empty pattern, or nothing fed, only the position moves on.
    if (m == 0 || count <= 0) {
        position_ += std::max<std::int64_t>(count, 0);
        return;
    }
    const auto *needle = reinterpret_cast<const std::uint8_t *>(pattern_.constData());
    const std::int64_t kept = std::int64_t(tail_.size());
    const std::int64_t start = position_ - kept; // stream position of tail_[0]
    // Places that begin in the kept bytes and end in these.
    if (kept > 0) {
        // joint_ is the tail plus at most m − 1 new bytes, so every place that starts in the tail
        // ends inside it. For example, with m = 4, the tail holds 3 bytes and joint_ holds 6.
        joint_.assign(tail_.begin(), tail_.end());
        joint_.insert(joint_.end(), bytes, bytes + std::min(count, m - 1));
        const std::uint8_t *from = joint_.data();
        const std::uint8_t *end = joint_.data() + joint_.size();
        while (const void *hit = ::memmem(from, std::size_t(end - from), needle, std::size_t(m))) {
            const std::int64_t i = static_cast<const std::uint8_t *>(hit) - joint_.data();
            // A place that starts at or after `kept` lies wholly in the new bytes. The scan below
            // finds it, so counting it here would count it twice.
            if (i >= kept)
                break;
            found(start + i);
            // Moving on by one byte, not m, finds places that overlap: "AA" in "AAA" is found at 0
            // and at 1.
            from = static_cast<const std::uint8_t *>(hit) + 1;
        }
    }
    // Places wholly in these bytes.
    const std::uint8_t *from = bytes;
    const std::uint8_t *end = bytes + count;
    while (const void *hit = ::memmem(from, std::size_t(end - from), needle, std::size_t(m))) {
        found(position_ + (static_cast<const std::uint8_t *>(hit) - bytes));
        from = static_cast<const std::uint8_t *>(hit) + 1;
    }
    // The last m - 1 bytes of the stream, for the next block.
    if (count >= m - 1) {
        // A block of at least m − 1 bytes replaces the tail outright. A shorter one is appended
        // and the front is cut: with m = 4, a tail of 3 plus 1 new byte keeps the last 3.
        tail_.assign(end - (m - 1), end);
    } else {
        tail_.insert(tail_.end(), bytes, end);
        if (std::int64_t(tail_.size()) > m - 1)
            tail_.erase(tail_.begin(), tail_.end() - (m - 1));
    }
    position_ += count;
}

void ByteFinder::feedZeros(std::int64_t count)
{
    static const std::vector<std::uint8_t> zeros(64 * 1024, 0);
    const std::int64_t m = pattern_.size();
    const auto feedPlain = [&](std::int64_t n) {
        while (n > 0) {
            const std::int64_t k = std::min<std::int64_t>(n, std::int64_t(zeros.size()));
            feed(zeros.data(), k);
            n -= k;
        }
    };
    // Runs shorter than m plus 64 KiB are fed as real zeros. Only longer runs take the shortcut.
    if (count < m + std::int64_t(zeros.size())) {
        feedPlain(count);
        return;
    }
    // The first m - 1 zeros join the bytes before; after them the kept bytes
    // are zeros and stay so. Places wholly in the zeros begin at
    // [holeStart, holeStart + count - m].
    const std::int64_t holeStart = position_;
    // These m − 1 zeros find the places that start before the hole and end in it, and they leave a
    // tail of zeros. Places that start in the hole's last m − 1 zeros and end in the data after it
    // are then found by the next feed's joint.
    feedPlain(m - 1);
    // Places wholly in the hole start at holeStart through holeStart + count − m, which is count −
    // m + 1 places. For example, count 100000 with m 3 gives 99998.
    if (allZero_)
        foundRun(holeStart, count - m + 1);
    // Jumping straight to the end is correct because the tail is already zeros.
    position_ = holeStart + count;
}

FindResult FindInFile(const QString &path, const QByteArray &pattern, const std::atomic<bool> &cancel,
                      const std::function<void(int)> &progress, std::int64_t blockBytes, std::int64_t keep)
{
    FindResult out;
    OpenedDump dump = OpenMapFile(path);
    if (dump.problem) {
        out.problem = dump.problem;
        return out;
    }
    out.fileSize = dump.size;
    const std::int64_t size = dump.size;
    ByteFinder finder(pattern, keep);
    // At least 1 byte, so an empty file still has a block, and no larger than the file.
    std::vector<std::uint8_t> block(std::size_t(std::max<std::int64_t>(1, std::min(blockBytes, size))));
    int lastReported = -1;
    const auto report = [&] {
        // __int128 keeps position * 1000 exact past about 9.2e15 bytes. An empty file reports
        // 1000.
        const int permille = size ? int(__int128(finder.position()) * 1000 / size) : 1000;
        if (progress && permille != lastReported) {
            lastReported = permille;
            progress(permille);
        }
    };
    while (finder.position() < size) {
        if (cancel.load(std::memory_order_relaxed)) {
            out.cancelled = true;
            break;
        }
        // When the next data starts past the position, the bytes between are fed as zeros without
        // reading them.
        const FileHandle::Extent data = dump.file.dataFrom(finder.position(), size);
        if (data.begin > finder.position()) {
            finder.feedZeros(data.begin - finder.position());
            report();
            continue;
        }
        // The size is the one seen at open, so anything the file grows by afterwards is not
        // searched.
        const std::int64_t end = std::min(data.end, size);
        while (finder.position() < end) {
            const std::int64_t n = std::min<std::int64_t>(end - finder.position(), std::int64_t(block.size()));
            const FileHandle::Read read = dump.file.readAt(finder.position(), n, block.data());
            if (read.error) {
                out.problem = SystemErrorText(read.error);
                return out;
            }
            out.bytesRead += read.held;
            // A file that shrinks meanwhile ends here.
            finder.feed(block.data(), read.held);
            report();
            // A short read means the file has shrunk. The block is still fed, and the search ends.
            if (read.held < n || cancel.load(std::memory_order_relaxed))
                break;
        }
        if (finder.position() < end)
            break; // shrunk, or cancelled: the outer test says which
    }
    // A cancel that arrives only after the last byte was read does not mark the result as
    // cancelled.
    if (cancel.load(std::memory_order_relaxed) && finder.position() < size)
        out.cancelled = true;
    out.count = finder.count();
    out.places = finder.takePlaces();
    return out;
}
