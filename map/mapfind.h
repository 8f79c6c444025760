#pragma once
// Every place in a dump file where a run of bytes occurs: the map's "Find".
// The file is read once from front to back in blocks; places that run over
// a block's end are found from the bytes kept of the block before. Holes of
// a sparse file are not read: they hold 00 bytes only, and are searched as
// such without touching the disk.

#include "graph/graphsize.h"
#include "graph/layoutdescription.h"

#include <QByteArray>
#include <QString>
#include <atomic>
#include <cstdint>
#include <functional>
#include <optional>
#include <vector>

class CellGrid;

// Bytes typed as hexadecimal pairs, blanks between the bytes allowed; none
// with the reason when the text is no such run (an odd digit, another sign).
struct FindBytesReading {
    QByteArray bytes;
    std::optional<QString> problem;
};
FindBytesReading ReadFindBytes(const QString &text);

// The graph's bytes as "<" writes them in the layout, into 00 bytes: bits
// outside the picture are 0. Empty when the graph's size covers no byte.
QByteArray GraphFindBytes(const GraphSize &size, const LayoutDescription &layout, const CellGrid &grid);

// Keeps the places of a stream of bytes fed in order, block by block.
class ByteFinder {
public:
    // Places past `keep` are counted but not kept.
    ByteFinder(QByteArray pattern, std::int64_t keep);

    // The next `count` bytes of the stream.
    void feed(const std::uint8_t *bytes, std::int64_t count);
    // The next `count` bytes are 00.
    void feedZeros(std::int64_t count);

    std::int64_t position() const { return position_; }
    std::int64_t count() const { return count_; }
    const std::vector<std::int64_t> &places() const { return places_; }
    std::vector<std::int64_t> takePlaces() { return std::move(places_); }

private:
    void found(std::int64_t at);
    void foundRun(std::int64_t first, std::int64_t n);

    QByteArray pattern_;
    bool allZero_ = false;
    std::int64_t keep_ = 0;
    std::int64_t position_ = 0;
    std::int64_t count_ = 0;
    std::vector<std::int64_t> places_;
    std::vector<std::uint8_t> tail_; // the stream's last pattern size - 1 bytes at most
    std::vector<std::uint8_t> joint_;
};

struct FindResult {
    std::optional<QString> problem;
    std::vector<std::int64_t> places; // the first `keep` places, in file order
    std::int64_t count = 0;            // all places
    bool cancelled = false;
    std::int64_t fileSize = 0;
    std::int64_t bytesRead = 0; // from the disk; holes are not read
};

// Places kept of one search: 8 MiB of positions.
inline constexpr std::int64_t FindKeptPlaces = std::int64_t(1) << 20;
inline constexpr std::int64_t FindBlockBytes = std::int64_t(4) << 20;

// Searches the whole file for the bytes (not empty). Checks `cancel` between
// blocks; `progress` gets 0..1000 now and then.
FindResult FindInFile(const QString &path, const QByteArray &pattern, const std::atomic<bool> &cancel,
                      const std::function<void(int)> &progress = {}, std::int64_t blockBytes = FindBlockBytes,
                      std::int64_t keep = FindKeptPlaces);
