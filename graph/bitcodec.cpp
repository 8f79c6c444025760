#include "graph/bitcodec.h"

#include "graph/bitbytes.h"

#include <algorithm>
#include <array>
#include <cstring>

namespace {

// Where the layouts whose bytes run down (pages, pages-msb, columns) keep
// the byte of column x in band j: at j * band + x * column. Bit b of it is
// row 8j + b, or 8j + 7 - b when `msb`.
struct Bands {
    std::int64_t band;
    std::int64_t column;
    bool msb;
};

Bands bandsOf(Layout layout, int width, int height)
{
    if (layout == Layout::Columns)
        return {1, CeilEighth(height), false};
    return {width, 1, layout == Layout::PagesMsb};
}

// One byte of a layout as it holds the run of eight pixels: bit r for the
// r-th pixel from the top or left, after "inverted" is taken off.
std::uint8_t bandByte(std::uint8_t stored, bool msb, std::uint8_t flip)
{
    stored ^= flip;
    return msb ? ReversedBits[stored] : stored;
}

void decodeBands(QByteArrayView bytes, const LayoutChoice &choice, BitPicture &picture)
{
    const int width = picture.width();
    const int height = picture.height();
    const Bands at = bandsOf(choice.layout, width, height);
    const auto flip = std::uint8_t(choice.inverted ? 0xFF : 0x00);
    const auto *data = reinterpret_cast<const std::uint8_t *>(bytes.data());
    const std::int64_t count = bytes.size();
    const std::int64_t bands = CeilEighth(height);
    for (std::int64_t j = 0; j < bands; ++j) {
        const int rows = int(std::min<std::int64_t>(8, height - 8 * j));
        for (int x0 = 0; x0 < width; x0 += 8) {
            // Byte i from the top: column x0 + i, its bit 7 - r the pixel of
            // row r; a byte past the end is clear.
            std::uint64_t block = 0;
            const int columns = std::min(8, width - x0);
            for (int i = 0; i < columns; ++i) {
                const std::int64_t k = j * at.band + std::int64_t(x0 + i) * at.column;
                const std::uint8_t v = k < count ? bandByte(data[k], at.msb, flip) : 0;
                block |= std::uint64_t(ReversedBits[v]) << (56 - 8 * i);
            }
            // Mirrored, byte r holds row r as a picture's row does: bit 7 - i
            // for column x0 + i.
            block = Transposed8x8(block);
            for (int r = 0; r < rows; ++r)
                picture.row(int(8 * j + r))[x0 / 8] = std::uint8_t(block >> (56 - 8 * r));
        }
    }
}

void encodeBands(const BitPicture &picture, const LayoutChoice &choice, std::uint8_t *data, std::int64_t count)
{
    const int width = picture.width();
    const int height = picture.height();
    const Bands at = bandsOf(choice.layout, width, height);
    const auto flip = std::uint8_t(choice.inverted ? 0xFF : 0x00);
    const std::int64_t bands = CeilEighth(height);
    for (std::int64_t j = 0; j < bands; ++j) {
        const int rows = int(std::min<std::int64_t>(8, height - 8 * j));
        // The bits of a band byte that hold rows of the picture.
        const auto rowBits = std::uint8_t((1u << rows) - 1);
        const std::uint8_t keep = at.msb ? std::uint8_t(~ReversedBits[rowBits]) : std::uint8_t(~rowBits);
        for (int x0 = 0; x0 < width; x0 += 8) {
            // Rows in, columns out: the mirror of the decoding.
            std::uint64_t block = 0;
            for (int r = 0; r < rows; ++r)
                block |= std::uint64_t(picture.row(int(8 * j + r))[x0 / 8]) << (56 - 8 * r);
            block = Transposed8x8(block);
            const int columns = std::min(8, width - x0);
            for (int i = 0; i < columns; ++i) {
                const std::int64_t k = j * at.band + std::int64_t(x0 + i) * at.column;
                if (k >= count)
                    break; // later columns of the band lie further on
                const std::uint8_t run = ReversedBits[std::uint8_t(block >> (56 - 8 * i))];
                const std::uint8_t stored = std::uint8_t((at.msb ? ReversedBits[run] : run) ^ flip);
                data[k] = std::uint8_t((data[k] & keep) | (stored & ~keep));
            }
        }
    }
}

void decodeRows(QByteArrayView bytes, const LayoutChoice &choice, BitPicture &picture)
{
    const bool lsb = choice.layout == Layout::RowsLsb;
    const auto flip = std::uint8_t(choice.inverted ? 0xFF : 0x00);
    const std::size_t rowBytes = picture.rowBytes();
    const std::uint8_t last = LastByteMask(picture.width());
    const auto *data = reinterpret_cast<const std::uint8_t *>(bytes.data());
    const std::int64_t count = bytes.size();
    for (int y = 0; y < picture.height(); ++y) {
        const std::int64_t first = std::int64_t(y) * std::int64_t(rowBytes);
        if (first >= count)
            break; // the picture starts clear
        const std::size_t n = std::size_t(std::min<std::int64_t>(std::int64_t(rowBytes), count - first));
        std::uint8_t *row = picture.row(y);
        const std::uint8_t *in = data + first;
        if (!lsb && !flip)
            std::memcpy(row, in, n);
        else if (!lsb)
            for (std::size_t i = 0; i < n; ++i)
                row[i] = std::uint8_t(in[i] ^ flip);
        else
            for (std::size_t i = 0; i < n; ++i)
                row[i] = ReversedBits[std::uint8_t(in[i] ^ flip)];
        if (n == rowBytes)
            row[rowBytes - 1] &= last; // padding stays clear
    }
}

void encodeRows(const BitPicture &picture, const LayoutChoice &choice, std::uint8_t *data, std::int64_t count)
{
    const bool lsb = choice.layout == Layout::RowsLsb;
    const auto flip = std::uint8_t(choice.inverted ? 0xFF : 0x00);
    const std::size_t rowBytes = picture.rowBytes();
    const std::uint8_t lastMask = LastByteMask(picture.width());
    const std::uint8_t last = lsb ? ReversedBits[lastMask] : lastMask;
    for (int y = 0; y < picture.height(); ++y) {
        const std::int64_t first = std::int64_t(y) * std::int64_t(rowBytes);
        if (first >= count)
            return;
        const std::size_t n = std::size_t(std::min<std::int64_t>(std::int64_t(rowBytes), count - first));
        const std::uint8_t *row = picture.row(y);
        std::uint8_t *out = data + first;
        // Every byte but the last is whole; the last keeps its bits past the width.
        const std::size_t whole = n == rowBytes ? n - 1 : n;
        if (!lsb && !flip)
            std::memcpy(out, row, whole);
        else if (!lsb)
            for (std::size_t i = 0; i < whole; ++i)
                out[i] = std::uint8_t(row[i] ^ flip);
        else
            for (std::size_t i = 0; i < whole; ++i)
                out[i] = std::uint8_t(ReversedBits[row[i]] ^ flip);
        if (whole < n) {
            const std::uint8_t v = row[n - 1];
            const std::uint8_t stored = std::uint8_t((lsb ? ReversedBits[v] : v) ^ flip);
            out[n - 1] = std::uint8_t((out[n - 1] & ~last) | (stored & last));
        }
    }
}

} // namespace

BitPicture LayoutBytesToBits(QByteArrayView bytes, const LayoutChoice &choice, int width, int height)
{
    BitPicture picture(width, height);
    if (picture.isNull())
        return picture;
    if (LayoutBitsRunDown(choice.layout))
        decodeBands(bytes, choice, picture);
    else
        decodeRows(bytes, choice, picture);
    return picture;
}

void BitsIntoLayoutBytes(const BitPicture &picture, const LayoutChoice &choice, std::uint8_t *bytes,
                         std::int64_t count)
{
    if (picture.isNull() || count <= 0)
        return;
    count = std::min(count, LayoutByteCount(choice.layout, picture.width(), picture.height()));
    if (LayoutBitsRunDown(choice.layout))
        encodeBands(picture, choice, bytes, count);
    else
        encodeRows(picture, choice, bytes, count);
}

QByteArray BitsToLayoutBytes(const QByteArray &oldBytes, const LayoutChoice &choice, const BitPicture &picture)
{
    QByteArray out = oldBytes;
    BitsIntoLayoutBytes(picture, choice, reinterpret_cast<std::uint8_t *>(out.data()), out.size());
    return out;
}

BitPicture InkToBits(const InkPicture &ink)
{
    BitPicture bits(ink.width(), ink.height());
    for (int y = 0; y < ink.height(); ++y)
        for (int x = 0; x < ink.width(); ++x)
            if (ink.at(x, y))
                bits.set(x, y, true);
    return bits;
}

InkPicture BitsToInk(const BitPicture &bits)
{
    InkPicture ink(bits.width(), bits.height());
    for (int y = 0; y < bits.height(); ++y)
        for (int x = 0; x < bits.width(); ++x)
            ink.set(x, y, bits.at(x, y));
    return ink;
}
