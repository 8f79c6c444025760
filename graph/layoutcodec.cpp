/*
 * Compiles a layout description, for one shown picture size, into a plan of slot arithmetic, and
 * moves pictures between bytes and that plan. The constructor derives the memory picture's sizes,
 * the slots per line, the byte count and the word's chunk-to-byte table, and bitOf, decode and
 * encode all rest on slotOf. Decoding clamps the count and takes the direct row path when it
 * applies. Otherwise it builds the bit stream, or uses the bytes as the stream, reads the folded
 * memory picture, unfolds it, then mirrors and turns it. Encoding undoes the turn and the mirrors
 * in reverse order and writes through a stream made from the old bytes.
 */
#include "graph/layoutcodec.h"

#include "graph/bitbytes.h"
#include "graph/bitcodec.h"

#include <algorithm>
#include <cstring>
#include <limits>

namespace {

// A byte as its pixel slots, first pixel in the top bit: by bit order (msb)
// and by inversion. Made once, not on every decode.
constexpr auto ByteToSlots = [] {
    // Indexed [msb][invert][byte]: the byte is inverted first, then stored as is when msb is set,
    // or looked up in ReversedBits when it is not.
    std::array<std::array<std::array<std::uint8_t, 256>, 2>, 2> tables{};
    for (int msb = 0; msb < 2; ++msb)
        for (int invert = 0; invert < 2; ++invert)
            for (int v = 0; v < 256; ++v) {
                const auto b = std::uint8_t(invert ? v ^ 0xFF : v);
                tables[msb][invert][std::size_t(v)] = msb ? b : ReversedBits[b];
            }
    return tables;
}();

// Slot totals stay below a sixteenth of the int64 range, which leaves headroom for the later
// roundings and products with n_.
constexpr std::int64_t MaxSlots = std::numeric_limits<std::int64_t>::max() / 16;

// Bits pos .. pos + 7 of a stream of n bytes, the first the top bit;
// bits past its end are clear.
inline std::uint8_t get8(const std::uint8_t *s, std::int64_t n, std::int64_t pos)
{
    const std::int64_t i = pos >> 3;
    const int shift = int(pos & 7);
    // A byte index past n reads as 0, so a read that runs off the stream gives clear bits.
    const unsigned hi = i < n ? s[i] : 0u;
    if (shift == 0)
        return std::uint8_t(hi);
    const unsigned lo = i + 1 < n ? s[i + 1] : 0u;
    // E.g. pos 13 gives byte 1 and shift 5: the 16 bits of s[1] and s[2] are moved up 5, down 8
    // and cut to a byte, which leaves s[1]'s low 3 bits on top and s[2]'s top 5 below them.
    return std::uint8_t(((hi << 8 | lo) << shift) >> 8);
}

inline bool getBit(const std::uint8_t *s, std::int64_t n, std::int64_t pos)
{
    const std::int64_t i = pos >> 3;
    // The bit is 7 - (pos & 7), so slot 0 is the top bit of byte 0; a position past the stream
    // reads clear.
    return i < n && ((s[i] >> (7 - (pos & 7))) & 1);
}

// The top `count` bits (1..8) of v into bits pos .. of the stream; the
// others and bytes past n keep their values.
inline void put(std::uint8_t *s, std::int64_t n, std::int64_t pos, std::uint8_t v, int count)
{
    const std::int64_t i = pos >> 3;
    const int shift = int(pos & 7);
    const unsigned mask = (0xFF00u >> count) & 0xFFu;
    // The count-bit mask and the value start at the top of a 16-bit window and move right by the
    // bit offset, split over s[i] and s[i+1]. E.g. count 3 at pos 6 gives m16 0x0380: the low two
    // bits of s[i] and the top bit of s[i+1].
    const unsigned m16 = (mask << 8) >> shift;
    const unsigned v16 = ((unsigned(v) & mask) << 8) >> shift;
    if (i < n)
        s[i] = std::uint8_t((s[i] & ~(m16 >> 8)) | (v16 >> 8));
    // The second byte is written only when the bits cross into it.
    if ((m16 & 0xFF) && i + 1 < n)
        s[i + 1] = std::uint8_t((s[i + 1] & ~m16) | (v16 & 0xFF));
}

inline void putBit(std::uint8_t *s, std::int64_t n, std::int64_t pos, bool on)
{
    const std::int64_t i = pos >> 3;
    if (i >= n)
        return;
    const auto bit = std::uint8_t(0x80 >> (pos & 7));
    s[i] = on ? std::uint8_t(s[i] | bit) : std::uint8_t(s[i] & ~bit);
}

// `bits` bits of the stream from `pos` into a picture row from its first pixel;
// the row's padding stays clear.
void readBits(const std::uint8_t *s, std::int64_t n, std::int64_t pos, std::uint8_t *row, int bits)
{
    const int whole = (bits + 7) / 8;
    // A byte-aligned start whose whole bytes all lie in the stream is copied; every other case
    // goes through get8 one byte at a time.
    if ((pos & 7) == 0 && (pos >> 3) + whole <= n)
        std::memcpy(row, s + (pos >> 3), std::size_t(whole));
    else
        for (int j = 0; j < whole; ++j)
            row[j] = get8(s, n, pos + 8 * std::int64_t(j));
    // bits must be at least 1, which makes whole at least 1. The mask clears whatever the copy or
    // get8 brought in past the row's last pixel.
    row[whole - 1] &= LastByteMask(bits);
}

// A picture row's first `bits` pixels into the stream from `pos`.
void writeBits(std::uint8_t *s, std::int64_t n, std::int64_t pos, const std::uint8_t *row, int bits)
{
    int j = 0;
    // On an aligned start the row's whole bytes are copied, clamped to what the stream still
    // holds. The last partial byte, or every byte when the start is unaligned, goes through put,
    // which changes only the bits it is given, so stream bits after the row keep their values.
    // E.g. 13 bits at pos 16: one byte is copied, then row[1] is put with 5 bits.
    if ((pos & 7) == 0) {
        const std::int64_t at = pos >> 3;
        const int whole = int(std::clamp<std::int64_t>(n - at, 0, bits / 8));
        std::memcpy(s + at, row, std::size_t(whole));
        j = whole;
        if (whole < bits / 8)
            return; // the stream ends first
    }
    for (; 8 * j < bits; ++j)
        put(s, n, pos + 8 * std::int64_t(j), row[j], std::min(8, bits - 8 * j));
}

std::uint8_t reversedLow(std::uint8_t v, int n)
{
    // v carries n bits at the bottom. It is looked up in ReversedBits and shifted down by 8 - n,
    // so the result again has n bits at the bottom.
    return std::uint8_t(ReversedBits[v] >> (8 - n));
}

// The picture turned about its main diagonal.
BitPicture TransposedPicture(const BitPicture &f)
{
    // Works in 8 x 8 blocks. Up to eight rows' byte x0/8 are packed top byte first and passed
    // through Transposed8x8, and byte i goes to byte y0/8 of output row x0 + i. Rows past the
    // height add zero bytes.
    BitPicture t(f.height(), f.width());
    if (f.isNull())
        return t;
    for (int y0 = 0; y0 < f.height(); y0 += 8)
        for (int x0 = 0; x0 < f.width(); x0 += 8) {
            std::uint64_t block = 0;
            const int rows = std::min(8, f.height() - y0);
            for (int r = 0; r < rows; ++r)
                block |= std::uint64_t(f.row(y0 + r)[x0 / 8]) << (56 - 8 * r);
            block = Transposed8x8(block);
            const int columns = std::min(8, f.width() - x0);
            for (int i = 0; i < columns; ++i)
                t.row(x0 + i)[y0 / 8] = std::uint8_t(block >> (56 - 8 * i));
        }
    return t;
}

void MirrorPictureX(BitPicture &p)
{
    const std::size_t rb = p.rowBytes();
    const int lead = int(8 * rb) - p.width(); // the padding, in front once mirrored
    // The separate buffer lets readBits write the very row the buffer was made from.
    std::vector<std::uint8_t> reversed(rb);
    for (int y = 0; y < p.height(); ++y) {
        std::uint8_t *row = p.row(y);
        for (std::size_t j = 0; j < rb; ++j)
            reversed[j] = ReversedBits[row[rb - 1 - j]];
        readBits(reversed.data(), std::int64_t(rb), lead, row, p.width());
    }
}

void MirrorPictureY(BitPicture &p)
{
    // Swaps each row of the top half with its mirror row; on an odd height the middle row stays in
    // place.
    for (int y = 0; y < p.height() / 2; ++y)
        std::swap_ranges(p.row(y), p.row(y) + p.rowBytes(), p.row(p.height() - 1 - y));
}

} // namespace

LayoutPlan::LayoutPlan(const LayoutDescription &description, std::int64_t width, std::int64_t height)
    : d_(description)
{
    // Sides are capped at half of int's range so that lw_ = 2 * mw_ under fold 2 still fits in an
    // int.
    constexpr std::int64_t maxSide = std::numeric_limits<int>::max() / 2;
    if (width < 1 || height < 1 || width > maxSide || height > maxSide)
        return;
    width_ = int(width);
    height_ = int(height);
    // A quarter turn swaps the shown sides for the memory's sides. A rot other than 90, 180 or 270
    // is treated as no turn by bitOf, decode and encode.
    const bool turned = d_.rot == 90 || d_.rot == 270;
    mw_ = turned ? height_ : width_;
    mh_ = turned ? width_ : height_;
    // Any fold other than 2 counts as 1.
    d_.fold = d_.fold == 2 ? 2 : 1;
    lw_ = d_.fold * mw_;
    // Fold 2 doubles the width and halves the rows, rounding up: a 128 x 64 memory picture becomes
    // 256 x 32, and a height of 5 gives 3 rows, the last with an unused right half.
    lh_ = (mh_ + d_.fold - 1) / d_.fold;
    // bits is clamped to 1..8 and the word size to 1, 2 or 4 bytes; u_ is the number of pixels one
    // word covers.
    n_ = std::clamp(d_.bits, 1, 8);
    ub_ = d_.wordBytes == 2 || d_.wordBytes == 4 ? d_.wordBytes : 1;
    u_ = n_ * ub_;
    for (int k = 0; k < ub_; ++k) {
        // sig is the significance of chunk k, most significant first under msb, and the byte order
        // then places it. E.g. ub_ 2 with msb gives bytes 0, 1 when big-endian and 1, 0 when
        // little-endian.
        const int sig = d_.msb ? ub_ - 1 - k : k;
        chunkByte_[std::size_t(k)] = d_.bigEndian ? ub_ - 1 - sig : sig;
    }
    // A line spans the larger of ram and col + lw_, so the panel always fits after its col offset.
    const std::int64_t memWidth = std::max<std::int64_t>(d_.ram, std::int64_t(d_.col) + lw_);
    std::int64_t data = 0;
    switch (d_.base) {
    // data is the slots one line holds before padding. For rows it is memWidth pixels. For pages
    // it is memWidth columns of u_ rows each. For columns it is one column of lh_ pixels, with
    // memWidth such lines.
    case LayoutBase::Rows:
        data = memWidth;
        lines_ = lh_;
        break;
    case LayoutBase::Pages:
        data = memWidth * u_;
        lines_ = (lh_ + u_ - 1) / u_;
        break;
    case LayoutBase::Columns:
        data = lh_;
        lines_ = memWidth;
        break;
    }
    if (d_.pad > 0) {
        // Padding rounds data up to whole units of max(pad, ub_) bytes, counted in slots. E.g.
        // bits 5, pad 1 and memWidth 12 give align 5 and data 15, which is three bytes. pad 0
        // leaves the line bit-packed.
        const std::int64_t align = std::int64_t(std::max(d_.pad, ub_)) * n_;
        data = (data + align - 1) / align * align;
    }
    // pre and post count bytes, so each one adds n_ slots.
    lineSlots_ = std::int64_t(d_.pre + d_.post) * n_ + data;
    // lineSlots_ is at least 1 here. Layouts whose total slots would pass MaxSlots are rejected,
    // so the plan stays not valid and byteCount is 0.
    if (lines_ > MaxSlots / lineSlots_)
        return;
    // Memory bytes in stream order, rounded up to whole words: e.g. 21 slots of 5 bits make 5
    // chunks, and 2-byte words turn those into 6 bytes.
    chunks_ = (lines_ * lineSlots_ + n_ - 1) / n_;
    bytes_ = (chunks_ + ub_ - 1) / ub_ * ub_;
    valid_ = true;
}

std::int64_t LayoutPlan::slotOf(std::int64_t lx, std::int64_t ly) const
{
    const std::int64_t pre = std::int64_t(d_.pre) * n_;
    switch (d_.base) {
    case LayoutBase::Rows:
        return ly * lineSlots_ + pre + d_.col + lx;
    case LayoutBase::Pages:
        // E.g. u_ 8 and col 2 put pixel (3, 10) in band 1, at lineSlots_ + pre + 40 + 2.
        return ly / u_ * lineSlots_ + pre + (d_.col + lx) * u_ + ly % u_;
    case LayoutBase::Columns:
        return (d_.col + lx) * lineSlots_ + pre + ly;
    }
    return 0;
}

BitPlace LayoutPlan::bitOf(std::int64_t x, std::int64_t y) const
{
    // Shown pixel to the unfolded memory picture: the turn undone, then the mirrors.
    std::int64_t fx = x, fy = y;
    // Each case inverts decode's turn: e.g. with rot 90, memory pixel (fx, fy) is shown at (width_
    // - 1 - fy, fx).
    switch (d_.rot) {
    case 90:
        fx = y;
        fy = width_ - 1 - x;
        break;
    case 180:
        fx = width_ - 1 - x;
        fy = height_ - 1 - y;
        break;
    case 270:
        fx = height_ - 1 - y;
        fy = x;
        break;
    default:
        break;
    }
    if (d_.flipX)
        fx = mw_ - 1 - fx;
    if (d_.flipY)
        fy = mh_ - 1 - fy;
    // Unfolds: memory rows at or past lh_ sit to the right of the first lh_ rows, mw_ columns
    // further on.
    const std::int64_t lx = fx + fy / lh_ * mw_;
    const std::int64_t ly = fy % lh_;
    const std::int64_t p = slotOf(lx, ly);
    const std::int64_t chunk = p / n_;
    const int within = int(p % n_);
    // The chunk's word is found in whole ub_ steps, and the byte inside the word through
    // chunkByte_. Under msb a chunk's first pixel is its top bit. E.g. rows of 8 bits with msb put
    // pixel (3, 0) in byte 0 at bit 4.
    const std::int64_t byte = chunk / ub_ * ub_ + chunkByte_[std::size_t(chunk % ub_)];
    return {byte, d_.msb ? n_ - 1 - within : within};
}

bool LayoutPlan::identity() const
{
    // Only 8-bit chunks, msb, no inversion and words in byte order make the bytes equal the
    // stream, which lets callers skip normalized and denormalize.
    if (n_ != 8 || !d_.msb || d_.invert)
        return false;
    for (int k = 0; k < ub_; ++k)
        if (chunkByte_[std::size_t(k)] != k)
            return false;
    return true;
}

std::vector<std::uint8_t> LayoutPlan::normalized(const std::uint8_t *bytes, std::int64_t count) const
{
    const auto flip = std::uint8_t(d_.invert ? 0xFF : 0x00);
    // The stream holds chunks_ * n_ bits rounded up to bytes and starts clear. count is cut to
    // bytes_, and bytes past it stay clear in the stream.
    std::vector<std::uint8_t> stream(std::size_t((chunks_ * n_ + 7) / 8), 0);
    count = std::min(count, bytes_);
    // With 8-bit chunks, each byte maps whole through ByteToSlots to stream byte c.
    if (n_ == 8) {
        const std::array<std::uint8_t, 256> &table = ByteToSlots[d_.msb][d_.invert];
        std::int64_t c = 0;
        for (std::int64_t unit = 0; unit < count; unit += ub_)
            for (int k = 0; k < ub_ && c < chunks_; ++k, ++c) {
                const std::int64_t b = unit + chunkByte_[std::size_t(k)];
                if (b < count)
                    stream[std::size_t(c)] = table[bytes[b]];
            }
        return stream;
    }
    // Otherwise the low n_ bits of each byte are inverted as set, passed through reversedLow for
    // lsb, and packed n_ at a time, top first, through acc. A byte is emitted whenever 8 bits are
    // held: e.g. with n_ 5 the second chunk emits one byte and keeps 2 bits.
    const auto mask = std::uint8_t((1u << n_) - 1);
    std::uint64_t acc = 0;
    int held = 0;
    std::size_t out = 0;
    std::int64_t c = 0;
    for (std::int64_t unit = 0; unit < bytes_ && c < chunks_; unit += ub_)
        for (int k = 0; k < ub_ && c < chunks_; ++k, ++c) {
            const std::int64_t b = unit + chunkByte_[std::size_t(k)];
            std::uint8_t v = b < count ? std::uint8_t((bytes[b] ^ flip) & mask) : 0;
            if (!d_.msb && b < count)
                v = reversedLow(v, n_);
            acc = acc << n_ | v;
            held += n_;
            if (held >= 8) {
                held -= 8;
                stream[out++] = std::uint8_t(acc >> held);
            }
        }
    // The last partial byte goes out with its bits at the top.
    if (held > 0)
        stream[out] = std::uint8_t(acc << (8 - held));
    return stream;
}

void LayoutPlan::denormalize(const std::vector<std::uint8_t> &stream, std::uint8_t *bytes, std::int64_t count) const
{
    const auto flip = std::uint8_t(d_.invert ? 0xFF : 0x00);
    // Only the low n_ bits of each byte are replaced: e.g. bits 5 gives mask 0x1F, and the top
    // three bits keep their values.
    const auto mask = std::uint8_t(0xFF >> (8 - n_));
    const auto *s = stream.data();
    const auto n = std::int64_t(stream.size());
    count = std::min(count, bytes_);
    std::int64_t c = 0;
    for (std::int64_t unit = 0; unit < count; unit += ub_)
        for (int k = 0; k < ub_ && c < chunks_; ++k, ++c) {
            const std::int64_t b = unit + chunkByte_[std::size_t(k)];
            if (b >= count)
                continue;
            // Chunk c is read from stream bit c * n_, passed through reversedLow for lsb, and
            // inverted as normalized inverted it.
            std::uint8_t v = n_ == 8 ? s[c] : std::uint8_t(get8(s, n, c * n_) >> (8 - n_));
            if (!d_.msb)
                v = reversedLow(v, n_);
            bytes[b] = std::uint8_t((bytes[b] & ~mask) | ((v ^ flip) & mask));
        }
}

BitPicture LayoutPlan::readMemory(const std::uint8_t *s, std::int64_t n) const
{
    BitPicture memory(lw_, lh_);
    // In rows each memory row is one run of lw_ slots, starting at slotOf(0, y).
    if (d_.base == LayoutBase::Rows) {
        for (int y = 0; y < lh_; ++y)
            readBits(s, n, slotOf(0, y), memory.row(y), lw_);
        return memory;
    }
    // Vertical runs: eight columns' runs of eight rows at a time, turned
    // into eight rows' bytes.
    const bool wholeGroups = u_ % 8 == 0 || d_.base == LayoutBase::Columns;
    for (int y0 = 0; y0 < lh_; y0 += 8) {
        const int rows = std::min(8, lh_ - y0);
        const bool runs = wholeGroups || y0 / u_ == (y0 + rows - 1) / u_;
        for (int x0 = 0; x0 < lw_; x0 += 8) {
            const int columns = std::min(8, lw_ - x0);
            std::uint64_t block = 0;
            for (int i = 0; i < columns; ++i) {
                std::uint8_t v = 0;
                // get8 reads eight slots even when fewer rows are left, and the extra bits only
                // land in block rows that are never stored.
                if (runs)
                    v = get8(s, n, slotOf(x0 + i, y0));
                else
                    for (int r = 0; r < rows; ++r)
                        v |= std::uint8_t(getBit(s, n, slotOf(x0 + i, y0 + r)) << (7 - r));
                block |= std::uint64_t(v) << (56 - 8 * i);
            }
            block = Transposed8x8(block);
            // Only the last group of columns is masked, which clears the row's padding.
            const std::uint8_t last = x0 + 8 >= lw_ ? LastByteMask(lw_) : 0xFF;
            for (int r = 0; r < rows; ++r)
                memory.row(y0 + r)[x0 / 8] = std::uint8_t(block >> (56 - 8 * r)) & last;
        }
    }
    return memory;
}

void LayoutPlan::writeMemory(const BitPicture &memory, std::uint8_t *s, std::int64_t n) const
{
    // In rows each memory row is written as one run, and writeBits leaves slots after it
    // unchanged.
    if (d_.base == LayoutBase::Rows) {
        for (int y = 0; y < lh_; ++y)
            writeBits(s, n, slotOf(0, y), memory.row(y), lw_);
        return;
    }
    // Uses the same run test as readMemory. put writes only the group's rows bits and putBit
    // writes single bits, so slots outside the memory picture keep their values.
    const bool wholeGroups = u_ % 8 == 0 || d_.base == LayoutBase::Columns;
    for (int y0 = 0; y0 < lh_; y0 += 8) {
        const int rows = std::min(8, lh_ - y0);
        const bool runs = wholeGroups || y0 / u_ == (y0 + rows - 1) / u_;
        for (int x0 = 0; x0 < lw_; x0 += 8) {
            std::uint64_t block = 0;
            for (int r = 0; r < rows; ++r)
                block |= std::uint64_t(memory.row(y0 + r)[x0 / 8]) << (56 - 8 * r);
            block = Transposed8x8(block);
            const int columns = std::min(8, lw_ - x0);
            for (int i = 0; i < columns; ++i) {
                const auto v = std::uint8_t(block >> (56 - 8 * i));
                if (runs)
                    put(s, n, slotOf(x0 + i, y0), v, rows);
                else
                    for (int r = 0; r < rows; ++r)
                        putBit(s, n, slotOf(x0 + i, y0 + r), (v >> (7 - r)) & 1);
            }
        }
    }
}

// Applies only when every picture row starts on a byte of whole 8-bit chunks: lines of whole
// bytes, pre and col on a byte, and under fold 2 a width of whole bytes so the right half starts
// on a byte. Otherwise it returns false and leaves picture alone.
bool LayoutPlan::decodeRowsDirect(const std::uint8_t *bytes, std::int64_t count, BitPicture &picture) const
{
    // Rows of whole bytes that start on a byte, unfolded or not: each row of
    // the picture is read straight from the bytes through the word table,
    // with no stream or memory picture between (fresh memory is slow).
    if (d_.base != LayoutBase::Rows || n_ != 8 || lineSlots_ % 8 || (std::int64_t(d_.pre) * 8 + d_.col) % 8
        || (d_.fold == 2 && mw_ % 8))
        return false;
    picture = BitPicture(mw_, mh_);
    const std::array<std::uint8_t, 256> &table = ByteToSlots[d_.msb][d_.invert];
    const std::size_t rowBytes = picture.rowBytes();
    const bool plain = identity();
    for (int y = 0; y < mh_; ++y) {
        std::uint8_t *row = picture.row(y);
        // Byte c is the row's start in stream order: memory row y % lh_, moved mw_ columns right
        // for rows of the folded half.
        std::int64_t c = slotOf(std::int64_t(y / lh_) * mw_, y % lh_) / 8;
        // Identity bytes are the stream, so a row lying wholly within count is copied straight.
        if (plain && c + std::int64_t(rowBytes) <= count) {
            std::memcpy(row, bytes + c, rowBytes);
        } else {
            // Otherwise each stream byte is found through its word and chunkByte_, and bytes past
            // count read clear.
            std::int64_t unit = c / ub_ * ub_;
            int k = int(c % ub_);
            for (std::size_t j = 0; j < rowBytes; ++j) {
                const std::int64_t b = unit + chunkByte_[std::size_t(k)];
                row[j] = b < count ? table[bytes[b]] : std::uint8_t(0);
                if (++k == ub_) {
                    k = 0;
                    unit += ub_;
                }
            }
        }
        // Clears the row's padding bits.
        row[rowBytes - 1] &= LastByteMask(mw_);
    }
    return true;
}

BitPicture LayoutPlan::decode(const std::uint8_t *bytes, std::int64_t count) const
{
    if (!valid_)
        return {};
    // count is cut to [0, bytes_], so a negative count reads every pixel clear.
    count = std::max<std::int64_t>(0, std::min(count, bytes_));
    BitPicture picture;
    if (!decodeRowsDirect(bytes, count, picture)) {
        BitPicture memory;
        if (identity()) {
            memory = readMemory(bytes, count);
        } else {
            const std::vector<std::uint8_t> stream = normalized(bytes, count);
            memory = readMemory(stream.data(), std::int64_t(stream.size()));
        }
        if (d_.fold == 2) {
            picture = BitPicture(mw_, mh_);
            // Unfolds: picture row y comes from memory row y % lh_, starting at bit (y / lh_) *
            // mw_. E.g. with lh_ 32, row 40 is memory row 8 from bit mw_.
            for (int y = 0; y < mh_; ++y)
                readBits(memory.row(y % lh_), std::int64_t(memory.rowBytes()), std::int64_t(y / lh_) * mw_,
                         picture.row(y), mw_);
        } else {
            picture = std::move(memory);
        }
    }
    // The mirrors come before the turn, the reverse of bitOf's order.
    if (d_.flipX)
        MirrorPictureX(picture);
    if (d_.flipY)
        MirrorPictureY(picture);
    switch (d_.rot) {
    // A transpose followed by a left-right mirror makes the quarter turn, which matches bitOf's
    // rot 90 case.
    case 90:
        picture = TransposedPicture(picture);
        MirrorPictureX(picture);
        break;
    case 180:
        MirrorPictureX(picture);
        MirrorPictureY(picture);
        break;
    case 270:
        picture = TransposedPicture(picture);
        MirrorPictureY(picture);
        break;
    default:
        break;
    }
    return picture;
}

void LayoutPlan::encode(const BitPicture &shown, std::uint8_t *bytes, std::int64_t count) const
{
    // A picture of another size, a plan that is not valid, or no bytes leaves the bytes untouched.
    if (!valid_ || shown.width() != width_ || shown.height() != height_ || count <= 0)
        return;
    count = std::min(count, bytes_);
    // The turn and mirrors undone, in reverse order.
    BitPicture picture = shown;
    switch (d_.rot) {
    case 90:
        MirrorPictureX(picture);
        picture = TransposedPicture(picture);
        break;
    case 180:
        MirrorPictureX(picture);
        MirrorPictureY(picture);
        break;
    case 270:
        MirrorPictureY(picture);
        picture = TransposedPicture(picture);
        break;
    default:
        break;
    }
    if (d_.flipY)
        MirrorPictureY(picture);
    if (d_.flipX)
        MirrorPictureX(picture);

    // The stream is built from the old bytes, so bits outside the picture (pre, post, padding,
    // other ram columns, bits above n_) come back unchanged through denormalize. With identity
    // bytes the memory is written in place.
    const bool direct = identity();
    std::vector<std::uint8_t> stream;
    std::uint8_t *s = bytes;
    std::int64_t n = count;
    if (!direct) {
        stream = normalized(bytes, count);
        s = stream.data();
        n = std::int64_t(stream.size());
    }
    BitPicture memory;
    if (d_.fold == 2) {
        // An odd height leaves the end of the last memory row without a
        // pixel: it starts as memory holds it, so it is written back unchanged.
        memory = mh_ % 2 ? readMemory(s, n) : BitPicture(lw_, lh_);
        for (int y = 0; y < mh_; ++y)
            writeBits(memory.row(y % lh_), std::int64_t(memory.rowBytes()), std::int64_t(y / lh_) * mw_,
                      picture.row(y), mw_);
    } else {
        memory = std::move(picture);
    }
    // writeMemory touches only the memory picture's slots.
    writeMemory(memory, s, n);
    if (!direct)
        denormalize(stream, bytes, count);
}

// Returns 0 when the description and sides give a plan that is not valid.
std::int64_t DescribedByteCount(const LayoutDescription &description, std::int64_t width, std::int64_t height)
{
    return LayoutPlan(description, width, height).byteCount();
}

BitPicture DescribedBytesToBits(QByteArrayView bytes, const LayoutDescription &description, int width, int height)
{
    // The five old layouts keep their own block codec, which gives the same
    // pixels (tested) and is faster for the bands.
    if (const std::optional<LayoutChoice> old = OldLayoutOf(description))
        return LayoutBytesToBits(bytes, *old, width, height);
    // decode cuts the count to the plan's byteCount; with a side below 1 the plan is not valid and
    // decode returns an empty BitPicture.
    return LayoutPlan(description, width, height)
        .decode(reinterpret_cast<const std::uint8_t *>(bytes.data()), bytes.size());
}

void BitsIntoDescribedBytes(const BitPicture &picture, const LayoutDescription &description, std::uint8_t *bytes,
                            std::int64_t count)
{
    if (const std::optional<LayoutChoice> old = OldLayoutOf(description))
        return BitsIntoLayoutBytes(picture, *old, bytes, count);
    // The plan is built for the picture's own size, so encode's size check passes for any picture.
    LayoutPlan(description, picture.width(), picture.height()).encode(picture, bytes, count);
}

QByteArray BitsToDescribedBytes(const QByteArray &oldBytes, const LayoutDescription &description,
                                const BitPicture &picture)
{
    // Works on a copy of oldBytes and keeps its length, so pixels whose bytes lie past it are not
    // stored.
    QByteArray out = oldBytes;
    BitsIntoDescribedBytes(picture, description, reinterpret_cast<std::uint8_t *>(out.data()), out.size());
    return out;
}
