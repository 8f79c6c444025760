/*
 * Decodes a BMP file's bytes into an ARGB32 image, or refuses it with a reason. ReadBmp runs the
 * steps in order: readHeader checks the file and picture headers against the file's size, and
 * readCoding turns the compression number, in Windows or OS/2 numbering, into a Coding. An
 * embedded PNG or JPEG is handed to Qt. Otherwise readMasks and readPalette prepare the colours,
 * and the pixels are decoded as Modified Huffman rows, as run-length data by RunLengthDecoder, or
 * as plain rows, after which any ICC profile is applied. Every step shares one Reader, whose
 * fail() records the reason and returns false so that a step can stop with "return r.fail(...)".
 */
#include "picturefiles/bmpreader.h"

#include <QColorSpace>
#include <QtEndian>
#include <algorithm>
#include <array>
#include <bit>
#include <cmath>
#include <cstring>
#include <vector>

namespace {

// The compression numbers as Windows headers give them; readCoding reads 3 and 4 as OS/2's codings
// when the header looks like OS/2's.
enum Compression : quint32 { Rgb = 0, Rle8 = 1, Rle4 = 2, BitFields = 3, Jpeg = 4, Png = 5, AlphaBitFields = 6 };

// Beyond 25 400 dots an inch no device has printed or shown a pixel; such
// a density is a damaged header, not a picture's.
constexpr qint64 MaxDensity = 1000000;

// u16 and u32 read little-endian and give 0 past the end of the bytes, but at() checks nothing, so
// each caller checks the size before reading through a pointer from it.
struct Reader {
    const QByteArray &bytes;
    QString failure;

    qint64 size() const { return bytes.size(); }
    const uchar *at(qint64 offset) const { return reinterpret_cast<const uchar *>(bytes.constData()) + offset; }
    quint16 u16(qint64 o) const { return o + 2 <= size() ? qFromLittleEndian<quint16>(at(o)) : 0; }
    quint32 u32(qint64 o) const { return o + 4 <= size() ? qFromLittleEndian<quint32>(at(o)) : 0; }
    bool fail(const QString &why)
    {
        failure = why;
        return false;
    }
};

// One colour channel of a bit field: where it sits and how wide it is.
struct Channel {
    quint32 mask = 0;
    int shift = 0;
    int bits = 0;
    quint64 max = 0;
    void setMask(quint32 m)
    {
        mask = m;
        // A mask of 0x03E0 gives shift 5, bits 5 and max 31. An empty mask leaves every field at
        // 0.
        shift = m ? std::countr_zero(m) : 0;
        bits = std::popcount(m);
        max = bits ? (quint64(1) << bits) - 1 : 0;
    }
    // The channel's value scaled to 0..255, rounded.
    int value(quint32 pixel, int absent) const
    {
        // A channel with no bits gets the caller's value: readRows passes 0 for colours and 255
        // for alpha, so a picture without an alpha mask is opaque.
        if (!bits)
            return absent;
        const quint64 v = (pixel & mask) >> shift;
        // Rounds to the nearest 0..255 value: with max 31, v = 16 gives (4080 + 15) / 31 = 132,
        // and v = 31 gives 255.
        return int((v * 255 + max / 2) / max);
    }
};

QString channelProblem(const Channel &c, const char *name, int bitsPerPixel)
{
    // The mask must be one unbroken run. 0x0500 gives shift 8 and 0x0500 >> 8 = 5, but its two
    // bits give max 3, so it is refused.
    if (c.mask && (c.mask >> c.shift) != quint32(c.max))
        return QStringLiteral("the %1 bit field %2 is not one run of bits").arg(QLatin1String(name)).arg(c.mask, 8, 16, QLatin1Char('0'));
    // Only asked below 32 bits, which also keeps the shift within the width of a 32-bit value; a
    // 16-bit pixel may use no bit above bit 15.
    if (bitsPerPixel < 32 && (c.mask >> bitsPerPixel) != 0)
        return QStringLiteral("the %1 bit field %2 is wider than a %3-bit pixel")
            .arg(QLatin1String(name))
            .arg(c.mask, 8, 16, QLatin1Char('0'))
            .arg(bitsPerPixel);
    return {};
}

// Linear light of 64-bit pixels (s2.13 fixed point) to sRGB's curve.
int linearToSrgb(qint16 v)
{
    // 8192 stands for 1.0, and values below 0 or above 1 are clamped. For v = 4096 (l = 0.5) the
    // curve gives about 0.735, stored as 188.
    const double l = std::clamp(double(v) / 8192.0, 0.0, 1.0);
    const double s = l <= 0.0031308 ? 12.92 * l : 1.055 * std::pow(l, 1.0 / 2.4) - 0.055;
    return int(std::lround(s * 255.0));
}

int linearToByte(qint16 v)
{
    // Alpha is taken linearly, without the sRGB curve: 4096 gives 128.
    return int(std::lround(std::clamp(double(v) / 8192.0, 0.0, 1.0) * 255.0));
}

// ITU-T T.4's Modified Huffman codes (the one-dimensional coding of fax
// Group 3): a run is zero or more make-up codes (multiples of 64) and one
// terminating code (0..63).
struct RunCode {
    const char *bits;
    quint16 run;
};
// The codes are held as text of '0' and '1', read most significant bit first by RunTable::add.
constexpr RunCode WhiteCodes[] = {
    {"00110101", 0},    {"000111", 1},      {"0111", 2},        {"1000", 3},        {"1011", 4},
    {"1100", 5},        {"1110", 6},        {"1111", 7},        {"10011", 8},       {"10100", 9},
    {"00111", 10},      {"01000", 11},      {"001000", 12},     {"000011", 13},     {"110100", 14},
    {"110101", 15},     {"101010", 16},     {"101011", 17},     {"0100111", 18},    {"0001100", 19},
    {"0001000", 20},    {"0010111", 21},    {"0000011", 22},    {"0000100", 23},    {"0101000", 24},
    {"0101011", 25},    {"0010011", 26},    {"0100100", 27},    {"0011000", 28},    {"00000010", 29},
    {"00000011", 30},   {"00011010", 31},   {"00011011", 32},   {"00010010", 33},   {"00010011", 34},
    {"00010100", 35},   {"00010101", 36},   {"00010110", 37},   {"00010111", 38},   {"00101000", 39},
    {"00101001", 40},   {"00101010", 41},   {"00101011", 42},   {"00101100", 43},   {"00101101", 44},
    {"00000100", 45},   {"00000101", 46},   {"00001010", 47},   {"00001011", 48},   {"01010010", 49},
    {"01010011", 50},   {"01010100", 51},   {"01010101", 52},   {"00100100", 53},   {"00100101", 54},
    {"01011000", 55},   {"01011001", 56},   {"01011010", 57},   {"01011011", 58},   {"01001010", 59},
    {"01001011", 60},   {"00110010", 61},   {"00110011", 62},   {"00110100", 63},
    {"11011", 64},      {"10010", 128},     {"010111", 192},    {"0110111", 256},   {"00110110", 320},
    {"00110111", 384},  {"01100100", 448},  {"01100101", 512},  {"01101000", 576},  {"01100111", 640},
    {"011001100", 704}, {"011001101", 768}, {"011010010", 832}, {"011010011", 896}, {"011010100", 960},
    {"011010101", 1024}, {"011010110", 1088}, {"011010111", 1152}, {"011011000", 1216}, {"011011001", 1280},
    {"011011010", 1344}, {"011011011", 1408}, {"010011000", 1472}, {"010011001", 1536}, {"010011010", 1600},
    {"011000", 1664},   {"010011011", 1728},
};
constexpr RunCode BlackCodes[] = {
    {"0000110111", 0},     {"010", 1},            {"11", 2},             {"10", 3},             {"011", 4},
    {"0011", 5},           {"0010", 6},           {"00011", 7},          {"000101", 8},         {"000100", 9},
    {"0000100", 10},       {"0000101", 11},       {"0000111", 12},       {"00000100", 13},      {"00000111", 14},
    {"000011000", 15},     {"0000010111", 16},    {"0000011000", 17},    {"0000001000", 18},    {"00001100111", 19},
    {"00001101000", 20},   {"00001101100", 21},   {"00000110111", 22},   {"00000101000", 23},   {"00000010111", 24},
    {"00000011000", 25},   {"000011001010", 26},  {"000011001011", 27},  {"000011001100", 28},  {"000011001101", 29},
    {"000001101000", 30},  {"000001101001", 31},  {"000001101010", 32},  {"000001101011", 33},  {"000011010010", 34},
    {"000011010011", 35},  {"000011010100", 36},  {"000011010101", 37},  {"000011010110", 38},  {"000011010111", 39},
    {"000001101100", 40},  {"000001101101", 41},  {"000011011010", 42},  {"000011011011", 43},  {"000001010100", 44},
    {"000001010101", 45},  {"000001010110", 46},  {"000001010111", 47},  {"000001100100", 48},  {"000001100101", 49},
    {"000001010010", 50},  {"000001010011", 51},  {"000000100100", 52},  {"000000110111", 53},  {"000000111000", 54},
    {"000000100111", 55},  {"000000101000", 56},  {"000001011000", 57},  {"000001011001", 58},  {"000000101011", 59},
    {"000000101100", 60},  {"000001011010", 61},  {"000001100110", 62},  {"000001100111", 63},
    {"0000001111", 64},    {"000011001000", 128}, {"000011001001", 192}, {"000001011011", 256}, {"000000110011", 320},
    {"000000110100", 384}, {"000000110101", 448}, {"0000001101100", 512}, {"0000001101101", 576}, {"0000001001010", 640},
    {"0000001001011", 704}, {"0000001001100", 768}, {"0000001001101", 832}, {"0000001110010", 896}, {"0000001110011", 960},
    {"0000001110100", 1024}, {"0000001110101", 1088}, {"0000001110110", 1152}, {"0000001110111", 1216},
    {"0000001010010", 1280}, {"0000001010011", 1344}, {"0000001010100", 1408}, {"0000001010101", 1472},
    {"0000001011010", 1536}, {"0000001011011", 1600}, {"0000001100100", 1664}, {"0000001100101", 1728},
};
// The long make-up codes both colours share.
constexpr RunCode SharedMakeUpCodes[] = {
    {"00000001000", 1792},  {"00000001100", 1856},  {"00000001101", 1920},  {"000000010010", 1984},
    {"000000010011", 2048}, {"000000010100", 2112}, {"000000010101", 2176}, {"000000010110", 2240},
    {"000000010111", 2304}, {"000000011100", 2368}, {"000000011101", 2432}, {"000000011110", 2496},
    {"000000011111", 2560},
};
// No code is longer than 13 bits; EOL is eleven zeros and a one, after
// any number of zero fill bits.
constexpr int LongestCode = 13;
// Fewer zeros than this before a one are part of a code, not an EOL.
constexpr int EolZeros = 11;

// The code each 13-bit window of the stream begins with, for one colour:
// its length (0: none) and run.
struct RunTable {
    // Indexed by the next 13 bits of the stream, whatever length the code is.
    std::array<quint8, 1 << LongestCode> length{};
    std::array<quint16, 1 << LongestCode> run{};
    template <std::size_t N>
    void add(const RunCode (&codes)[N])
    {
        for (const RunCode &c : codes) {
            const int bits = int(std::strlen(c.bits));
            quint32 code = 0;
            for (int i = 0; i < bits; ++i)
                code = (code << 1) | quint32(c.bits[i] == '1');
            // A code of n bits fills every window that starts with it, 2^(13 - n) entries, so a
            // 4-bit code takes 512 entries.
            const quint32 first = code << (LongestCode - bits), count = 1u << (LongestCode - bits);
            for (quint32 w = first; w < first + count; ++w) {
                length[w] = quint8(bits);
                run[w] = c.run;
            }
        }
    }
};

const RunTable &runTable(bool black)
{
    // Built once, on the first call, in a function-local static. White is table 0 and black table
    // 1, and each also gets the shared long make-up codes.
    static const std::array<RunTable, 2> tables = [] {
        std::array<RunTable, 2> t;
        t[0].add(WhiteCodes);
        t[0].add(SharedMakeUpCodes);
        t[1].add(BlackCodes);
        t[1].add(SharedMakeUpCodes);
        return t;
    }();
    return tables[black ? 1 : 0];
}

// Reads a bit stream most significant bit first; past its end it reads
// zeros, which callers tell from data by the position.
struct BitStream {
    const uchar *data;
    qint64 bits;
    qint64 pos = 0;
    quint32 peek(int n) const
    {
        quint32 v = 0;
        for (int i = 0; i < n; ++i) {
            const qint64 at = pos + i;
            // A bit at or past `bits` reads as zero.
            v = (v << 1) | (at < bits ? (data[at >> 3] >> (7 - (at & 7))) & 1u : 0u);
        }
        return v;
    }
    // Zero bits from here, up to `limit`.
    qint64 zeros(qint64 limit) const
    {
        qint64 n = 0;
        while (n < limit && pos + n < bits && !((data[(pos + n) >> 3] >> (7 - ((pos + n) & 7))) & 1))
            ++n;
        return n;
    }
    // Skips an EOL (with its fill bits) if one starts here.
    bool skipEol()
    {
        // Counts every zero to the end. If nothing but zeros is left they are taken as fill, the
        // position moves to the end and no EOL is reported.
        const qint64 n = zeros(bits - pos);
        if (pos + n >= bits) {
            pos = bits; // only fill bits are left
            return false;
        }
        // More than eleven zeros still make an EOL: the extra ones are fill bits before it.
        if (n < EolZeros)
            return false;
        // Consumes the zeros and the closing one bit.
        pos += n + 1;
        return true;
    }
};

// OS/2's "Huffman 1D" one-bit pictures: the rows, bottom first as in any
// BMP, each alternating white and black runs starting with white, each
// after an EOL; six EOLs may end the page. White is palette index 0,
// black index 1. The stream is read most significant bit first, which is
// how fax data is filled by default; the header has no field to say
// otherwise. Anything else is refused with the row it happens in (counted
// from the top, as the picture shows).
bool decodeModifiedHuffman(const uchar *data, qint64 size, qint64 width, qint64 height, std::vector<quint8> &indices,
                           QString &failure)
{
    BitStream s{data, size * 8};
    // Every index starts at 0 (white), and rows are stored in the file's order, bottom row first.
    indices.assign(std::size_t(width * height), 0);
    for (qint64 row = 0; row < height; ++row) {
        const qint64 shownRow = height - 1 - row;
        // An EOL before a row is consumed when present, and a row without one is still decoded. A
        // second EOL straight after the first is the page's end, refused while rows are still
        // missing.
        if (s.skipEol() && s.skipEol()) {
            failure = QStringLiteral("the Huffman-coded data marks the page's end after %1 of %2 rows").arg(row).arg(height);
            return false;
        }
        // Also reached when skipEol found nothing but fill to the end.
        if (s.pos >= s.bits) {
            failure = QStringLiteral("the Huffman-coded data ends after %1 of %2 rows").arg(row).arg(height);
            return false;
        }
        quint8 *out = indices.data() + std::size_t(row * width);
        qint64 x = 0;
        bool black = false;
        while (true) {
            const RunTable &table = runTable(black);
            qint64 run = 0;
            while (true) {
                if (s.pos >= s.bits) {
                    failure = QStringLiteral("the Huffman-coded data ends inside row %1").arg(shownRow);
                    return false;
                }
                const quint32 window = s.peek(LongestCode);
                const int length = table.length[window];
                // No code fits the window. Zeros to the end mean the data was cut short, eleven or
                // more zeros mean an EOL came before the row was full, and anything else is a
                // pattern no code of this colour has.
                if (!length) {
                    // Zeros to the end are the last byte's fill: the data stops here.
                    const qint64 zeros = s.zeros(s.bits - s.pos);
                    if (s.pos + zeros >= s.bits)
                        failure = QStringLiteral("the Huffman-coded data ends inside row %1").arg(shownRow);
                    else if (zeros >= EolZeros)
                        failure = QStringLiteral("row %1 of the Huffman-coded data ends after %2 of %3 pixels")
                                      .arg(shownRow)
                                      .arg(x + run)
                                      .arg(width);
                    else
                        failure = QStringLiteral("row %1 of the Huffman-coded data holds a bit pattern that is no %2 run's code")
                                      .arg(shownRow)
                                      .arg(QLatin1String(black ? "black" : "white"));
                    return false;
                }
                if (s.pos + length > s.bits) {
                    failure = QStringLiteral("the Huffman-coded data ends inside row %1").arg(shownRow);
                    return false;
                }
                s.pos += length;
                // Make-up codes add up until a terminating code, so 128 then 5 gives a run of 133.
                run += table.run[window];
                // Checked after each code, so a run can never write past the row's end.
                if (x + run > width) {
                    failure = QStringLiteral("row %1 of the Huffman-coded data runs past the picture's width of %2 pixels")
                                  .arg(shownRow)
                                  .arg(width);
                    return false;
                }
                if (table.run[window] < 64)
                    break; // a terminating code ends the run
            }
            std::fill(out + x, out + x + run, quint8(black ? 1 : 0));
            x += run;
            // The row must end exactly at its width. The next row starts white again, because
            // `black` is reset at the top of the row loop.
            if (x == width)
                break;
            // Colours alternate after every run, even a run of 0, which is how a row that starts
            // with black is coded.
            black = !black;
        }
    }
    return true;
}

// OS/2's headers number their compressions differently: 3 is its Modified
// Huffman code for one-bit pictures, 4 its RLE24.
enum class Coding { Plain, Rle8, Rle4, Rle24, Huffman, Fields, Embedded };

// What the file header and the picture header say, checked against each
// other and the file's size.
struct Header {
    quint32 dataOffset = 0;
    quint32 headerSize = 0;
    bool core = false; // OS/2 1.x's 12-byte header: 3-byte palette entries
    qint64 width = 0;
    qint64 height = 0; // positive; topDown tells the order
    bool topDown = false;
    quint16 bitsPerPixel = 0;
    quint32 compression = Rgb;
    quint32 imageSize = 0;
    quint32 colorsUsed = 0;
    Coding coding = Coding::Plain;
    // Whether an alpha mask is read along with the colour masks.
    bool alphaMaskInFile = false;

    // The codings that RunLengthDecoder reads.
    bool runLength() const { return coding == Coding::Rle8 || coding == Coding::Rle4 || coding == Coding::Rle24; }
    // Where the pixel data ends: at imageSize when it is given.
    qint64 dataEnd(const Reader &r) const { return imageSize ? std::min<qint64>(r.size(), qint64(dataOffset) + imageSize) : r.size(); }
};

// The compression's coding, and whether the depth suits it.
bool readCoding(Reader &r, bool os2v2, Header &h)
{
    const quint32 compression = h.compression;
    const quint16 bitsPerPixel = h.bitsPerPixel;
    // An OS/2 2.x header always uses OS/2's numbers. So does a 40-byte header whose 3 or 4 could
    // not be Windows's: 3 with a depth other than 16 or 32, or 4 whose data does not start with
    // the JPEG start marker (bytes FF D8). For example, a 40-byte header with compression 3 and 1
    // bit per pixel is read as Huffman.
    const bool os2Numbers = os2v2 || (h.headerSize == 40 && (compression == 3 || compression == 4) && bitsPerPixel != 16
                                      && bitsPerPixel != 32 && !(compression == 4 && r.u16(h.dataOffset) == 0xD8FF));
    switch (compression) {
    case Rgb:
        h.coding = Coding::Plain;
        return true;
    case Rle8:
        h.coding = Coding::Rle8;
        if (bitsPerPixel != 8)
            return r.fail(QStringLiteral("RLE8 compression needs 8 bits per pixel, not %1").arg(bitsPerPixel));
        return true;
    case Rle4:
        h.coding = Coding::Rle4;
        if (bitsPerPixel != 4)
            return r.fail(QStringLiteral("RLE4 compression needs 4 bits per pixel, not %1").arg(bitsPerPixel));
        return true;
    case BitFields:
    case AlphaBitFields:
        if (os2Numbers && compression == 3) {
            h.coding = Coding::Huffman;
            if (bitsPerPixel != 1)
                return r.fail(QStringLiteral("Huffman compression needs 1 bit per pixel, not %1").arg(bitsPerPixel));
            return true;
        }
        h.coding = Coding::Fields;
        // Compression 6 stores an alpha mask, and so does every header of 56 bytes or more.
        h.alphaMaskInFile = compression == AlphaBitFields || h.headerSize >= 56;
        if (bitsPerPixel != 16 && bitsPerPixel != 32)
            return r.fail(QStringLiteral("bit fields need 16 or 32 bits per pixel, not %1").arg(bitsPerPixel));
        return true;
    case Jpeg:
        if (os2Numbers) {
            h.coding = Coding::Rle24;
            if (bitsPerPixel != 24)
                return r.fail(QStringLiteral("RLE24 compression needs 24 bits per pixel, not %1").arg(bitsPerPixel));
            return true;
        }
        // With Windows numbering, 4 is a JPEG stored whole.
        h.coding = Coding::Embedded;
        return true;
    case Png:
        h.coding = Coding::Embedded;
        return true;
    default:
        return r.fail(QStringLiteral("the compression %1 is none a BMP has").arg(compression));
    }
}

// The file header and the picture header of any kind.
bool readHeader(Reader &r, qint64 maxPixels, Header &h)
{
    // 14 bytes of file header plus the smallest picture header (12 bytes), beginning with "BM".
    if (r.size() < 14 + 12 || !LooksLikeBmp(r.bytes))
        return r.fail(QStringLiteral("the file is too short for a BMP header"));
    const quint32 fileSize = r.u32(2);
    h.dataOffset = r.u32(10);
    h.headerSize = r.u32(14);
    const quint32 headerSize = h.headerSize;
    // A stored size smaller than the file is common (OS/2 writers stored the
    // header's); a larger one means the file lost its end.
    if (fileSize > quint64(r.size()))
        return r.fail(QStringLiteral("the file is incomplete: its header says it has %1 bytes, it has %2").arg(fileSize).arg(r.size()));

    h.core = headerSize == 12;
    // 40, 52, 56, 108 and 124 are the Windows header sizes. Any other multiple of four from 16 to
    // 64 is taken for an OS/2 2.x header, which may be cut short.
    const bool info = headerSize == 40 || headerSize == 52 || headerSize == 56 || headerSize == 108 || headerSize == 124;
    const bool os2v2 = !info && headerSize >= 16 && headerSize <= 64 && headerSize % 4 == 0;
    if (!h.core && !info && !os2v2)
        return r.fail(QStringLiteral("the header size %1 is none a BMP has").arg(headerSize));
    if (14 + qint64(headerSize) > r.size())
        return r.fail(QStringLiteral("the file ends inside its header"));
    // Fields past a short OS/2 header read as zero.
    auto field32 = [&](quint32 offset) { return offset + 4 <= headerSize ? r.u32(14 + offset) : 0u; };

    quint16 planes;
    qint32 densityX = 0, densityY = 0;
    if (h.core) {
        h.width = r.u16(18);
        // The core header's sides are 16 bits, and its height is signed so that it can mark
        // top-down order.
        h.height = qint16(r.u16(20));
        planes = r.u16(22);
        h.bitsPerPixel = r.u16(24);
    } else {
        h.width = qint32(r.u32(18));
        h.height = qint32(r.u32(22));
        planes = r.u16(26);
        h.bitsPerPixel = r.u16(28);
        h.compression = field32(16);
        h.imageSize = field32(20);
        densityX = qint32(field32(24));
        densityY = qint32(field32(28));
        h.colorsUsed = field32(32);
    }
    const quint16 bitsPerPixel = h.bitsPerPixel;
    if (planes != 1)
        return r.fail(QStringLiteral("the header gives %1 colour planes; a BMP has one").arg(planes));
    const bool embedded = info && (h.compression == Jpeg || h.compression == Png);
    if (!embedded && bitsPerPixel != 1 && bitsPerPixel != 2 && bitsPerPixel != 4 && bitsPerPixel != 8 && bitsPerPixel != 16
        && bitsPerPixel != 24 && bitsPerPixel != 32 && bitsPerPixel != 64)
        return r.fail(QStringLiteral("%1 bits per pixel is no BMP depth").arg(bitsPerPixel));
    if (h.width <= 0)
        return r.fail(QStringLiteral("the width %1 is not positive").arg(h.width));
    if (h.height == 0)
        return r.fail(QStringLiteral("the height is 0"));
    h.topDown = h.height < 0;
    h.height = std::abs(h.height);
    // Checked before anything is allocated; two 32-bit sides cannot overflow the 64-bit product.
    if (h.width * h.height > maxPixels)
        return r.fail(QStringLiteral("the picture is too large: %1 x %2 pixels").arg(h.width).arg(h.height));
    if (std::abs(qint64(densityX)) > MaxDensity || std::abs(qint64(densityY)) > MaxDensity)
        return r.fail(QStringLiteral("the pixel density %1 x %2 a metre is not a real one").arg(densityX).arg(densityY));

    if (!readCoding(r, os2v2, h))
        return false;
    // Run-length and Huffman rows are only read bottom first.
    if ((h.runLength() || h.coding == Coding::Huffman) && h.topDown)
        return r.fail(QStringLiteral("a run-length coded picture cannot be stored top down"));
    // The data must start inside the file, and a given imageSize must end inside it.
    if (h.dataOffset >= quint64(r.size()))
        return r.fail(QStringLiteral("the pixel data would start at byte %1, past the file's end").arg(h.dataOffset));
    if (h.imageSize != 0 && quint64(h.dataOffset) + h.imageSize > quint64(r.size()))
        return r.fail(QStringLiteral("the header says the pixels take %1 bytes, but the file holds %2 after its start")
                          .arg(h.imageSize)
                          .arg(r.size() - h.dataOffset));
    return true;
}

// A PNG or JPEG picture inside the BMP file.
QImage readEmbedded(Reader &r, const Header &h)
{
    // With imageSize 0, mid takes everything from the data offset to the file's end.
    const QByteArray inner = r.bytes.mid(h.dataOffset, h.imageSize ? qsizetype(h.imageSize) : -1);
    const char *format = h.compression == Png ? "PNG" : "JPEG";
    QImage image = QImage::fromData(inner, format);
    if (image.isNull()) {
        r.fail(QStringLiteral("the embedded %1 picture cannot be read").arg(QLatin1String(format)));
        return {};
    }
    // The header's size must agree with the embedded picture's, so a header that checked out small
    // cannot hide a larger picture.
    if (image.size() != QSize(int(h.width), int(h.height))) {
        r.fail(QStringLiteral("the embedded picture is %1 x %2 pixels, the header says %3 x %4")
                   .arg(image.width())
                   .arg(image.height())
                   .arg(h.width)
                   .arg(h.height));
        return {};
    }
    // The same format every other path returns.
    return image.convertToFormat(QImage::Format_ARGB32);
}

struct Channels {
    Channel red, green, blue, alpha;
};

// The colour channels of 16- and 32-bit pixels, from the bit fields or the
// fixed ones; moves `paletteStart` past masks stored after a 40-byte header.
bool readMasks(Reader &r, const Header &h, Channels &c, qint64 &paletteStart)
{
    // Without bit fields, 16-bit pixels are 5-5-5 and 32-bit pixels 8-8-8. Alpha is left empty and
    // so reads as opaque. Other depths pass through here too and never use the masks.
    if (h.coding != Coding::Fields) {
        if (h.bitsPerPixel == 16) {
            c.red.setMask(0x7C00);
            c.green.setMask(0x03E0);
            c.blue.setMask(0x001F);
        } else {
            c.red.setMask(0xFF0000);
            c.green.setMask(0x00FF00);
            c.blue.setMask(0x0000FF);
        }
        return true;
    }
    // Masks follow a 40-byte header; larger headers hold them.
    const qint64 maskAt = h.headerSize >= 52 ? 14 + 40 : paletteStart;
    if (h.headerSize < 52)
        paletteStart += h.alphaMaskInFile && h.headerSize < 56 && h.compression == AlphaBitFields ? 16 : 12;
    c.red.setMask(r.u32(maskAt));
    c.green.setMask(r.u32(maskAt + 4));
    c.blue.setMask(r.u32(maskAt + 8));
    if (h.alphaMaskInFile)
        c.alpha.setMask(r.u32(maskAt + 12));

    // Alpha is checked with the rest but may be empty, since an empty mask passes channelProblem.
    const std::pair<const Channel *, const char *> channels[] = {{&c.red, "red"}, {&c.green, "green"}, {&c.blue, "blue"}, {&c.alpha, "alpha"}};
    for (const auto &[channel, name] : channels)
        if (QString why = channelProblem(*channel, name, h.bitsPerPixel); !why.isEmpty())
            return r.fail(why);
    for (const auto &[channel, name] : channels)
        if (channel != &c.alpha && !channel->mask)
            return r.fail(QStringLiteral("the %1 bit field is empty").arg(QLatin1String(name)));
    // All six pairs among the four masks.
    for (std::size_t i = 0; i < 4; ++i)
        for (std::size_t j = i + 1; j < 4; ++j)
            if (channels[i].first->mask & channels[j].first->mask)
                return r.fail(QStringLiteral("the %1 and %2 bit fields overlap")
                                  .arg(QLatin1String(channels[i].second), QLatin1String(channels[j].second)));
    return true;
}

struct Palette {
    std::vector<QRgb> colours;
    // The colour of pixel (x, y) with the given index; a failure names it.
    bool colour(Reader &r, quint32 index, qint64 x, qint64 y, QRgb &out) const
    {
        // A palette shorter than the depth allows makes an index past its end an error for the
        // pixel that uses it, not a black pixel.
        if (index >= colours.size())
            return r.fail(QStringLiteral("pixel (%1, %2) uses colour %3 of a palette of %4")
                              .arg(x)
                              .arg(y)
                              .arg(index)
                              .arg(colours.size()));
        out = colours[index];
        return true;
    }
};

// The palette of a picture of 8 bits a pixel or fewer.
bool readPalette(Reader &r, const Header &h, qint64 paletteStart, Palette &palette)
{
    if (h.bitsPerPixel > 8)
        return true;
    const int entrySize = h.core ? 3 : 4;
    // 16 colours for 4 bits a pixel.
    const qint64 full = qint64(1) << h.bitsPerPixel;
    qint64 count = h.colorsUsed ? qint64(h.colorsUsed) : full;
    // Checked before any trimming, so a colorsUsed far beyond the file, or a full palette that the
    // file cannot hold, is refused.
    if (paletteStart + count * entrySize > r.size())
        return r.fail(QStringLiteral("the palette of %1 colours does not fit in the file").arg(count));
    // A palette may stop short where the pixels begin (old OS/2 writers), or
    // hold more colours than the depth can name.
    if (!h.colorsUsed && h.dataOffset > paletteStart)
        count = std::min(count, (qint64(h.dataOffset) - paletteStart) / entrySize);
    // A colorsUsed above 2^depth is cut to 2^depth, since no index can reach further.
    count = std::min(count, full);
    if (count < 1)
        return r.fail(QStringLiteral("the palette is empty"));
    for (qint64 i = 0; i < count; ++i) {
        const uchar *e = r.at(paletteStart + i * entrySize);
        // Entries are blue, green, red; a fourth byte in 4-byte entries is skipped.
        palette.colours.push_back(qRgb(e[2], e[1], e[0]));
    }
    return true;
}

// A V5 header may carry an ICC profile; its colours are brought to sRGB,
// which the rest of the program assumes.
void applyProfile(const Reader &r, const Header &h, QImage &image)
{
    // Only a 124-byte header carries a profile. The colour space type at offset 56 of that header
    // must say the profile is embedded.
    if (h.headerSize < 124 || r.u32(14 + 56) != 0x4D424544u) // 'MBED'
        return;
    // The profile's offset counts from the start of the picture header, which follows the 14-byte
    // file header.
    const qint64 at = 14 + qint64(r.u32(14 + 112));
    const qint64 length = r.u32(14 + 116);
    // A profile outside the file, or of no length, is ignored, and the colours are kept as stored.
    if (at + length > r.size() || length <= 0)
        return;
    const QColorSpace space = QColorSpace::fromIccProfile(r.bytes.mid(at, length));
    // A profile Qt cannot parse is ignored in the same way.
    if (space.isValid()) {
        image.setColorSpace(space);
        image.convertToColorSpace(QColorSpace::SRgb);
    }
}

bool readHuffmanRows(Reader &r, const Header &h, const Palette &palette, QImage &image)
{
    const qint64 width = h.width, height = h.height;
    std::vector<quint8> indices;
    QString why;
    // Decoding stops at the data's end as imageSize gives it, or at the file's end.
    if (!decodeModifiedHuffman(r.at(h.dataOffset), h.dataEnd(r) - h.dataOffset, width, height, indices, why))
        return r.fail(why);
    for (qint64 row = 0; row < height; ++row) {
        // Row 0 of the indices is the picture's bottom row.
        const qint64 imageY = height - 1 - row;
        QRgb *out = reinterpret_cast<QRgb *>(image.scanLine(int(imageY)));
        const quint8 *in = indices.data() + std::size_t(row * width);
        // A one-colour palette makes every black pixel (index 1) fail here.
        for (qint64 x = 0; x < width; ++x)
            if (!palette.colour(r, in[x], x, imageY, out[x]))
                return false;
    }
    return true;
}

// RLE8, RLE4 and RLE24: runs, literal pixels, moves and marks, rows from
// the bottom. Pixels the runs skip over stay transparent.
class RunLengthDecoder {
public:
    // Reads from the data offset up to the data's end, taking 3 bytes a pixel for RLE24 and a
    // palette index otherwise.
    RunLengthDecoder(Reader &r, const Header &h, const Palette &palette, QImage &image)
        : r_(r), h_(h), palette_(palette), image_(image), pos_(h.dataOffset), end_(h.dataEnd(r)),
          pixelBytes_(h.coding == Coding::Rle24 ? 3 : 1)
    {
    }

    bool decode()
    {
        // Pixels that no run or literal writes, such as those skipped by moves or an early end of
        // line, stay 0: transparent black.
        image_.fill(0);
        bool ended = false;
        while (!ended) {
            // Every command is at least a pair of bytes.
            if (pos_ + 2 > end_)
                return r_.fail(QStringLiteral("the run-length data ends without its end mark"));
            const int count = *r_.at(pos_);
            const int code = *r_.at(pos_ + 1);
            // A non-zero first byte is a repeated run; 0 is followed by an escape code.
            if (count > 0) {
                if (!encodedRun(count, code))
                    return false;
                continue;
            }
            pos_ += 2;
            switch (code) {
            case 0: // end of line
                // Leaves the rest of the row unwritten and goes up one row.
                x_ = 0;
                ++row_;
                break;
            case 1: // end of picture
                ended = true;
                break;
            case 2: // move right and up
                if (!move())
                    return false;
                break;
            default:
                if (!literalRun(code))
                    return false;
                break;
            }
        }
        return true;
    }

private:
    bool put(QRgb colour)
    {
        // row_ counts from the bottom, so it is turned over to the image's row, which counts from
        // the top.
        if (row_ >= h_.height || x_ >= h_.width)
            return r_.fail(QStringLiteral("a run passes the picture's edge at row %1").arg(h_.height - 1 - row_));
        reinterpret_cast<QRgb *>(image_.scanLine(int(h_.height - 1 - row_)))[x_++] = colour;
        return true;
    }
    bool indexColour(quint32 index, QRgb &out) { return palette_.colour(r_, index, x_, h_.height - 1 - row_, out); }

    // One colour (RLE8, RLE24) or two alternating (RLE4), `count` times.
    bool encodedRun(int count, int code)
    {
        QRgb colours[2];
        if (h_.coding == Coding::Rle24) {
            // An RLE24 run is four bytes: the count, then blue, green and red.
            if (pos_ + 4 > end_)
                return r_.fail(QStringLiteral("the run-length data ends inside a run"));
            const uchar *p = r_.at(pos_ + 1);
            colours[0] = colours[1] = qRgb(p[2], p[1], p[0]);
            pos_ += 4;
        } else {
            const bool rle4 = h_.coding == Coding::Rle4;
            // The high nibble comes first. Count 5 with code 0x12 writes indices 1, 2, 1, 2, 1.
            const quint32 first = rle4 ? quint32(code >> 4) : quint32(code);
            const quint32 second = rle4 ? quint32(code & 15) : quint32(code);
            if (!indexColour(first, colours[0]) || (rle4 && !indexColour(second, colours[1])))
                return false;
            if (!rle4)
                colours[1] = colours[0];
            pos_ += 2;
        }
        for (int i = 0; i < count; ++i)
            if (!put(colours[i & 1]))
                return false;
        return true;
    }

    bool move()
    {
        if (pos_ + 2 > end_)
            return r_.fail(QStringLiteral("the run-length data ends inside a move"));
        // The deltas are unsigned, so a move only goes right and up.
        x_ += *r_.at(pos_);
        row_ += *r_.at(pos_ + 1);
        pos_ += 2;
        // The move may land just past the right edge, or at x = 0 just above the top row, but any
        // pixel put there is refused by put().
        if (x_ > h_.width || row_ > h_.height || (row_ == h_.height && x_ > 0))
            return r_.fail(QStringLiteral("a move passes the picture's edge"));
        return true;
    }

    // `count` literal pixels, padded to a whole number of 16-bit words.
    bool literalRun(int count)
    {
        // RLE4 holds two pixels a byte, so 5 pixels take 3 bytes; RLE24 holds 3 bytes a pixel.
        const qint64 dataBytes = h_.coding == Coding::Rle4 ? (count + 1) / 2 : qint64(count) * pixelBytes_;
        if (pos_ + dataBytes > end_)
            return r_.fail(QStringLiteral("the run-length data ends inside a literal run"));
        for (int i = 0; i < count; ++i) {
            QRgb colour;
            if (h_.coding == Coding::Rle24) {
                const uchar *p = r_.at(pos_ + 3 * i);
                colour = qRgb(p[2], p[1], p[0]);
            } else {
                // Even pixels come from the high nibble and odd pixels from the low one.
                const quint32 index = h_.coding == Coding::Rle4 ? quint32((*r_.at(pos_ + i / 2) >> (i & 1 ? 0 : 4)) & 15)
                                                                : quint32(*r_.at(pos_ + i));
                if (!indexColour(index, colour))
                    return false;
            }
            if (!put(colour))
                return false;
        }
        // An odd byte count is padded by one byte, so 3 bytes move the position by 4.
        pos_ += dataBytes + (dataBytes & 1);
        return true;
    }

    Reader &r_;
    const Header &h_;
    const Palette &palette_;
    QImage &image_;
    qint64 pos_;
    const qint64 end_;
    const int pixelBytes_;
    qint64 x_ = 0;
    qint64 row_ = 0; // counted from the bottom
};

// Uncompressed rows and bit fields, each padded to four bytes.
bool readRows(Reader &r, const Header &h, const Palette &palette, const Channels &c, QImage &image)
{
    const qint64 width = h.width, height = h.height;
    const int bitsPerPixel = h.bitsPerPixel;
    // Rows are padded to 4 bytes. Width 10 at 1 bit takes 4 bytes, and width 10 at 24 bits takes
    // 30 bytes padded to 32.
    const qint64 stride = (width * bitsPerPixel + 31) / 32 * 4;
    // Every row must lie inside the file, whatever imageSize says.
    if (qint64(h.dataOffset) + stride * height > r.size())
        return r.fail(QStringLiteral("the file is incomplete: its pixels need %1 bytes, it holds %2")
                          .arg(stride * height)
                          .arg(r.size() - h.dataOffset));
    for (qint64 y = 0; y < height; ++y) {
        const uchar *line = r.at(h.dataOffset + stride * y);
        // Bottom-up files store the image's last row first.
        const qint64 imageY = h.topDown ? y : height - 1 - y;
        QRgb *out = reinterpret_cast<QRgb *>(image.scanLine(int(imageY)));
        for (qint64 x = 0; x < width; ++x) {
            switch (bitsPerPixel) {
            case 1:
            case 2:
            case 4:
            case 8: {
                const qint64 bit = x * bitsPerPixel;
                // Leftmost pixel in the high bits. At 4 bits, x = 3 is bit 12, which is the low
                // nibble of byte 1.
                const quint32 index = (line[bit >> 3] >> (8 - bitsPerPixel - (bit & 7))) & ((1u << bitsPerPixel) - 1);
                if (!palette.colour(r, index, x, imageY, out[x]))
                    return false;
                break;
            }
            case 16:
            case 32: {
                const quint32 p = bitsPerPixel == 16 ? qFromLittleEndian<quint16>(line + 2 * x) : qFromLittleEndian<quint32>(line + 4 * x);
                out[x] = qRgba(c.red.value(p, 0), c.green.value(p, 0), c.blue.value(p, 0), c.alpha.value(p, 255));
                break;
            }
            case 24:
                out[x] = qRgb(line[3 * x + 2], line[3 * x + 1], line[3 * x]);
                break;
            case 64: {
                const uchar *p = line + 8 * x;
                // Each 64-bit pixel is blue, green, red and alpha as signed 16-bit values at byte
                // offsets 0, 2, 4 and 6.
                out[x] = qRgba(linearToSrgb(qFromLittleEndian<qint16>(p + 4)), linearToSrgb(qFromLittleEndian<qint16>(p + 2)),
                               linearToSrgb(qFromLittleEndian<qint16>(p)), linearToByte(qFromLittleEndian<qint16>(p + 6)));
                break;
            }
            }
        }
    }
    return true;
}

} // namespace

bool LooksLikeBmp(const QByteArray &bytes)
{
    // Only the two-byte signature is checked; readHeader checks the rest.
    return bytes.startsWith("BM");
}

QImage ReadBmp(const QByteArray &bytes, qint64 maxPixels, QString &failure)
{
    Reader r{bytes, {}};
    auto refused = [&] {
        failure = r.failure;
        return QImage();
    };
    Header h;
    if (!readHeader(r, maxPixels, h))
        return refused();
    if (h.coding == Coding::Embedded) {
        QImage image = readEmbedded(r, h);
        return image.isNull() ? refused() : image;
    }
    // The palette, or a 40-byte header's masks, follows the file header and the picture header.
    qint64 paletteStart = 14 + qint64(h.headerSize);
    Channels channels;
    Palette palette;
    if (!readMasks(r, h, channels, paletteStart) || !readPalette(r, h, paletteStart, palette))
        return refused();

    // Allocated only after the header's pixel count has passed maxPixels.
    QImage image(int(h.width), int(h.height), QImage::Format_ARGB32);
    if (image.isNull()) {
        r.fail(QStringLiteral("there is not enough memory for %1 x %2 pixels").arg(h.width).arg(h.height));
        return refused();
    }
    // Returns before applyProfile, which could not act anyway: Huffman needs a header of at most
    // 64 bytes, and a profile needs 124.
    if (h.coding == Coding::Huffman)
        return readHuffmanRows(r, h, palette, image) ? image : refused();
    const bool read = h.runLength() ? RunLengthDecoder(r, h, palette, image).decode() : readRows(r, h, palette, channels, image);
    if (!read)
        return refused();
    // Applied only to plain, bit-field and run-length pictures; an embedded picture returned
    // earlier.
    applyProfile(r, h, image);
    return image;
}
