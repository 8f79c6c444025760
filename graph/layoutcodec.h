#pragma once
// Pictures to and from bytes in any described layout (graph/layoutdescription.h).
//
// A description compiles, for one picture size, to a plan: the memory's
// bytes are first put in one order, a bit stream in which pixel slot p is
// bit p (most significant first), by a table of where each byte of a word
// goes and whether its bits run backwards; every layout is then the same
// few steps on that stream:
//   rows     memory row y at  y L + pre + col + x
//   pages    band j at        j L + pre + (col + x) U + (y mod U)
//   columns  column x at      (col + x) L + pre + y
// with L the slots of a row (band, column) with its padding, pre and post,
// and U the rows a byte or word covers. The memory's picture is then
// unfolded, mirrored and turned as whole rows and 8 x 8 blocks.
// Where the table is the identity (rows, st7920), the bytes are the stream.
//
// Decoding and encoding keep the rules of the five layouts: a pixel whose
// byte lies past the bytes given is clear, and encoding changes only the
// bits that hold the picture's pixels.

#include "graph/bitpicture.h"
#include "graph/layoutdescription.h"
#include "graph/layouttable.h"

#include <QByteArray>
#include <QByteArrayView>
#include <array>
#include <cstdint>
#include <vector>

class LayoutPlan {
public:
    // A plan for a width x height picture as shown; not valid when a side
    // is below 1 or the memory would pass what 64-bit offsets count.
    LayoutPlan(const LayoutDescription &description, std::int64_t width, std::int64_t height);

    bool isValid() const { return valid_; }
    const LayoutDescription &description() const { return d_; }
    int width() const { return width_; }
    int height() const { return height_; }
    // The bytes the picture's memory takes, from the first row's pre bytes
    // to the last row's post bytes; 0 when not valid.
    std::int64_t byteCount() const { return valid_ ? bytes_ : 0; }

    // The byte and bit (value 2^bit) holding pixel (x, y) of the picture as
    // shown; (x, y) must lie inside it.
    BitPlace bitOf(std::int64_t x, std::int64_t y) const;

    // The picture the first `count` bytes hold.
    BitPicture decode(const std::uint8_t *bytes, std::int64_t count) const;
    // Puts the picture (of the plan's size) into the first `count` bytes.
    void encode(const BitPicture &picture, std::uint8_t *bytes, std::int64_t count) const;

    // The bytes as the bit stream of pixel slots (see above), and the
    // slots of one row (band, column) with its padding, pre and post.
    std::vector<std::uint8_t> normalized(const std::uint8_t *bytes, std::int64_t count) const;
    std::int64_t lineSlots() const { return lineSlots_; }

private:
    std::int64_t slotOf(std::int64_t lx, std::int64_t ly) const; // of a pixel of the memory's picture
    bool identity() const;
    bool decodeRowsDirect(const std::uint8_t *bytes, std::int64_t count, BitPicture &picture) const;
    void denormalize(const std::vector<std::uint8_t> &stream, std::uint8_t *bytes, std::int64_t count) const;
    BitPicture readMemory(const std::uint8_t *stream, std::int64_t streamBytes) const;
    void writeMemory(const BitPicture &memory, std::uint8_t *stream, std::int64_t streamBytes) const;

    LayoutDescription d_;
    bool valid_ = false;
    int width_ = 0, height_ = 0;
    int mw_ = 0, mh_ = 0;     // the unfolded memory picture, before mirroring and turning
    int lw_ = 0, lh_ = 0;     // the memory picture as memory holds it (folded)
    std::int64_t lines_ = 0;  // rows, bands or columns of memory
    std::int64_t lineSlots_ = 0;
    int n_ = 8;               // pixels a byte
    int ub_ = 1;              // bytes a word
    int u_ = 8;               // pixels a word
    std::int64_t chunks_ = 0; // bytes of memory, in stream order
    std::int64_t bytes_ = 0;
    std::array<int, 4> chunkByte_{}; // byte of a word holding its k-th chunk of pixels
};

std::int64_t DescribedByteCount(const LayoutDescription &description, std::int64_t width, std::int64_t height);
// The width x height picture the bytes hold; null when a side is below 1.
BitPicture DescribedBytesToBits(QByteArrayView bytes, const LayoutDescription &description, int width, int height);
// Puts the picture into the first `count` bytes; other bits keep their values.
void BitsIntoDescribedBytes(const BitPicture &picture, const LayoutDescription &description, std::uint8_t *bytes,
                            std::int64_t count);
QByteArray BitsToDescribedBytes(const QByteArray &oldBytes, const LayoutDescription &description,
                                const BitPicture &picture);

