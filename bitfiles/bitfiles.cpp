/*
 * Writes a one-bit picture as PNG, BMP, binary or plain PBM, or XBM, and reads those formats back
 * into a BitPicture, whose rows keep a set bit as black and the leftmost pixel in the high bit.
 * The writers build each file straight into Pieces, which collects small writes up to a quarter
 * megabyte, hands large blocks on uncopied, and stops calling the caller's callback after its
 * first false. The readers take the whole file at once. PNM and XBM are parsed by small scanners
 * whose numbers stop growing just past a limit; PNG goes through libpng, reading from memory and
 * returning through setjmp on failure; BMP is read by hand. Each reader compares the size with
 * maxSide before it makes the picture.
 */
#include "bitfiles/bitfiles.h"

#include "graph/bitbytes.h"

#include <QtEndian>
#include <algorithm>
#include <array>
#include <cctype>
#include <csetjmp>
#include <cstring>
#include <png.h>
#include <zlib.h>

namespace {

// The compressed rows go in IDAT chunks of this many bytes, the last one shorter.
constexpr std::size_t IdatSize = std::size_t(1) << 18;

// The one reason given for truncated or malformed data, whatever part of the file failed.
QString incompleteText()
{
    return QStringLiteral("The picture file is incomplete or damaged");
}

// A refusal pairs a null picture with the reason text.
BitPictureRead refused(const QString &why)
{
    return {BitPicture(), why};
}

// ---- writers ----

QByteArray identifier(QStringView name)
{
    // As the picture writers have always named an XBM's arrays.
    QByteArray id;
    // Each UTF-16 unit outside ASCII letters, digits and '_' becomes one '_'. A leading '_' is
    // added when the result is empty or starts with a digit, so "3 wide.png" gives "_3_wide_png".
    for (const QChar c : name) {
        const char16_t u = c.unicode();
        const bool kept = (u >= u'a' && u <= u'z') || (u >= u'A' && u <= u'Z') || (u >= u'0' && u <= u'9') || u == u'_';
        id += kept ? char(u) : '_';
    }
    if (id.isEmpty() || (id[0] >= '0' && id[0] <= '9'))
        id.prepend('_');
    return id;
}

// For example "P4\n128 64\n". For P4 the final newline is the single blank that ends a raw header.
QByteArray headerText(const char *magic, const BitPicture &picture)
{
    return QByteArray(magic) + '\n' + QByteArray::number(picture.width()) + ' ' + QByteArray::number(picture.height())
           + '\n';
}

// The bytes of a file handed on in pieces of a quarter megabyte: a large
// picture's file is never held whole, and a large block of the picture's
// own rows goes on without a copy.
class Pieces {
public:
    static constexpr std::size_t Size = 1 << 18;
    explicit Pieces(const BytePieces &put) : put_(put) {}

    // Room for n more bytes, n at most Size; advance() takes what was written.
    char *room(std::size_t n)
    {
        // A request is never split across two pieces, which is why n must not exceed Size.
        if (used_ + n > Size)
            flush();
        // Grown as needed: a small picture's file takes no quarter megabyte.
        if (used_ + n > buffer_.size())
            buffer_.resize(std::min(Size, std::max(used_ + n, 2 * buffer_.size())));
        return buffer_.data() + used_;
    }
    // Must follow room() with at most the n asked for there.
    void advance(std::size_t n) { used_ += n; }
    void append(const void *data, std::size_t n)
    {
        // The buffered bytes are flushed first so that order is kept, then the large block goes to
        // put as it is.
        if (n > Size / 2) {
            flush();
            pass(static_cast<const char *>(data), n);
            return;
        }
        std::memcpy(room(n), data, n);
        used_ += n;
    }
    void append(const QByteArray &bytes) { append(bytes.constData(), std::size_t(bytes.size())); }
    // False when any call to put returned false.
    bool finish()
    {
        flush();
        return ok_;
    }

private:
    void flush()
    {
        if (used_)
            pass(buffer_.data(), used_);
        used_ = 0;
    }
    void pass(const char *data, std::size_t n)
    {
        // After the first failure, every later piece is dropped.
        if (ok_)
            ok_ = put_(QByteArrayView(data, qsizetype(n)));
    }

    // Held by reference: the callback must outlive this object.
    const BytePieces &put_;
    std::vector<char> buffer_;
    std::size_t used_ = 0;
    bool ok_ = true;
};

// The rows are handed on as one block from row 0, rowBytes apart; a block of more than Size / 2
// bytes reaches put without a copy.
void writePbm(const BitPicture &picture, Pieces &out)
{
    out.append(headerText("P4", picture));
    // The picture's rows are already P4's: a set bit is black, the leftmost first.
    out.append(picture.row(0), picture.rowBytes() * std::size_t(picture.height()));
}

void writePlainPbm(const BitPicture &picture, Pieces &out)
{
    // Digits apart, 35 to a line: the 70 characters PBM allows, and a file
    // every reader takes (some want blanks between the digits).
    constexpr int PerLine = 35;
    out.append(headerText("P1", picture));
    const int width = picture.width();
    for (int y = 0; y < picture.height(); ++y) {
        const std::uint8_t *row = picture.row(y);
        for (int x0 = 0; x0 < width; x0 += PerLine) {
            const int end = std::min(x0 + PerLine, width);
            // Room for a full run of digits; advance counts only this run's pixels. A width of 40
            // gives a line of 35 digits, then one of 5.
            char *p = out.room(2 * PerLine);
            for (int x = x0; x < end; ++x) {
                *p++ = (row[x >> 3] & (0x80 >> (x & 7))) ? '1' : '0';
                *p++ = x + 1 == end ? '\n' : ' ';
            }
            out.advance(std::size_t(2 * (end - x0)));
        }
    }
}

void writeXbm(const BitPicture &picture, QStringView name, Pieces &out)
{
    // Twelve values to a line, each line indented by two spaces.
    constexpr int PerLine = 12;
    static constexpr char Hex[] = "0123456789abcdef";
    const QByteArray id = identifier(name);
    out.append("#define " + id + "_width " + QByteArray::number(picture.width()) + "\n#define " + id + "_height "
               + QByteArray::number(picture.height()) + "\nstatic char " + id + "_bits[] = {\n");
    const std::size_t rowBytes = picture.rowBytes();
    // The count of all bytes in the array, so that the last value can be told apart.
    const std::int64_t total = std::int64_t(rowBytes) * picture.height();
    std::int64_t k = 0;
    for (int y = 0; y < picture.height(); ++y) {
        const std::uint8_t *row = picture.row(y);
        for (std::size_t i = 0; i < rowBytes; ++i, ++k) {
            // At most 8 bytes are written per value: the indent, "0x", two hex digits, and a comma
            // with its separator.
            char *const start = out.room(9);
            char *p = start;
            if (k % PerLine == 0) {
                *p++ = ' ';
                *p++ = ' ';
            }
            // XBM keeps the leftmost pixel in bit 0.
            const std::uint8_t v = ReversedBits[row[i]];
            *p++ = '0';
            *p++ = 'x';
            *p++ = Hex[v >> 4];
            *p++ = Hex[v & 15];
            // The last value has no comma, so "};" follows it directly.
            if (k + 1 == total) {
                *p++ = ' ';
            } else {
                *p++ = ',';
                *p++ = (k % PerLine == PerLine - 1) ? '\n' : ' ';
            }
            out.advance(std::size_t(p - start));
        }
    }
    out.append("};\n", 3);
}

void writeBmp(const BitPicture &picture, Pieces &out)
{
    // Rows are padded to whole 4-byte words: a width of 100 needs 13 bytes, which are stored in
    // 16.
    const std::uint32_t stride = std::uint32_t((std::int64_t(picture.width()) + 31) / 32 * 4);
    // The 14-byte file header, the 40-byte information header, and a palette of two 4-byte
    // entries.
    const std::uint32_t dataOffset = 14 + 40 + 8;
    const std::uint32_t dataSize = stride * std::uint32_t(picture.height());
    char b[dataOffset] = {};
    b[0] = 'B';
    b[1] = 'M';
    // File size, data offset, header size, width, and a positive height (rows stored bottom
    // first). Then one plane, one bit, and compression left at 0, the data size, resolution, and
    // two colours used.
    qToLittleEndian<std::uint32_t>(dataOffset + dataSize, b + 2);
    qToLittleEndian<std::uint32_t>(dataOffset, b + 10);
    qToLittleEndian<std::uint32_t>(40, b + 14);
    qToLittleEndian<std::int32_t>(picture.width(), b + 18);
    qToLittleEndian<std::int32_t>(picture.height(), b + 22);
    qToLittleEndian<std::uint16_t>(1, b + 26);
    qToLittleEndian<std::uint16_t>(1, b + 28);
    qToLittleEndian<std::uint32_t>(dataSize, b + 34);
    qToLittleEndian<std::int32_t>(2835, b + 38); // 72 dots an inch
    qToLittleEndian<std::int32_t>(2835, b + 42);
    qToLittleEndian<std::uint32_t>(2, b + 46);
    // Black first, as one-bit bitmaps have it: a set bit is white.
    const char palette[8] = {0, 0, 0, 0, char(0xFF), char(0xFF), char(0xFF), 0};
    std::memcpy(b + 54, palette, 8);
    out.append(b, dataOffset);
    const std::size_t rowBytes = picture.rowBytes();
    const std::uint8_t last = LastByteMask(picture.width());
    // Bottom row first, as the positive height declares.
    for (int y = picture.height() - 1; y >= 0; --y) {
        const std::uint8_t *row = picture.row(y);
        // In pieces, so that a row of any width fits the room.
        for (std::size_t first = 0; first < stride; first += Pieces::Size) {
            const std::size_t n = std::min<std::size_t>(stride - first, Pieces::Size);
            auto *p = reinterpret_cast<std::uint8_t *>(out.room(n));
            for (std::size_t i = 0; i < n; ++i) {
                const std::size_t at = first + i;
                // The bits past the width are clear, whatever they stand for.
                p[i] = at < rowBytes ? std::uint8_t(~row[at] & (at + 1 == rowBytes ? last : 0xFF)) : 0;
            }
            out.advance(n);
        }
    }
}

void putChunk(Pieces &out, const char *type, const std::uint8_t *data, std::size_t size)
{
    char head[8];
    // PNG's order: a big-endian length, the type, the data, then a CRC-32 over the type and data.
    qToBigEndian<std::uint32_t>(std::uint32_t(size), head);
    std::memcpy(head + 4, type, 4);
    out.append(head, 8);
    if (size)
        out.append(data, size);
    uLong crc = crc32(0, reinterpret_cast<const Bytef *>(type), 4);
    if (size)
        crc = crc32(crc, data, uInt(size));
    char tail[4];
    qToBigEndian<std::uint32_t>(std::uint32_t(crc), tail);
    out.append(tail, 4);
}

// The picture's PNG rows, filtered "none", deflated at a level by a
// strategy: one-bit rows pack no better with the byte-wise filters.
std::vector<std::uint8_t> deflateRows(const BitPicture &picture, int level, int strategy)
{
    z_stream z{};
    // A window of 15 bits gives the zlib wrapper that IDAT data needs.
    deflateInit2(&z, level, Z_DEFLATED, 15, 9, strategy);
    // Each row carries one leading filter byte.
    const std::size_t raw = (picture.rowBytes() + 1) * std::size_t(picture.height());
    // Sized by deflateBound, so the one Z_FINISH call below completes the stream.
    std::vector<std::uint8_t> out(deflateBound(&z, uLong(raw)));
    z.next_out = out.data();
    z.avail_out = uInt(out.size());
    std::vector<std::uint8_t> line(picture.rowBytes() + 1);
    const std::uint8_t last = LastByteMask(picture.width());
    for (int y = 0; y < picture.height(); ++y) {
        const std::uint8_t *row = picture.row(y);
        line[0] = 0;
        // Grey 0 is black: ink is a clear bit.
        for (std::size_t i = 0; i < picture.rowBytes(); ++i)
            line[i + 1] = std::uint8_t(~row[i]);
        // The inversion set the bits past the width, so they are cleared again.
        line[picture.rowBytes()] &= last;
        z.next_in = line.data();
        z.avail_in = uInt(line.size());
        deflate(&z, Z_NO_FLUSH); // the room is deflateBound's: never short
    }
    deflate(&z, Z_FINISH);
    // Trims the output to what deflate wrote.
    out.resize(out.size() - z.avail_out);
    deflateEnd(&z);
    return out;
}

void writePng(const BitPicture &picture, Pieces &out)
{
    out.append("\x89PNG\r\n\x1a\n", 8);
    std::uint8_t ihdr[13] = {};
    qToBigEndian<std::uint32_t>(std::uint32_t(picture.width()), ihdr);
    qToBigEndian<std::uint32_t>(std::uint32_t(picture.height()), ihdr + 4);
    // Bytes 10 to 12 stay 0: compression, filter and no interlace.
    ihdr[8] = 1; // bit depth
    ihdr[9] = 0; // grey
    putChunk(out, "IHDR", ihdr, sizeof ihdr);

    // Measured on font sheets and frame buffers: "filtered" at level 4
    // packs one-bit rows smaller than any level of the default strategy,
    // in a fraction of level 9's time. Bits without pattern do not pack at
    // all, and are then stored as they are, which is smallest for them.
    std::vector<std::uint8_t> deflated = deflateRows(picture, 4, Z_FILTERED);
    const std::size_t raw = (picture.rowBytes() + 1) * std::size_t(picture.height());
    // Stored blocks hold at most 65535 bytes with 5 bytes of head each, plus 6 bytes of zlib
    // header and checksum. Raw data of 8256 bytes gives 8256 + 5 + 6 = 8267.
    const std::size_t stored = raw + 5 * (raw / 65535 + 1) + 6;
    if (deflated.size() > stored)
        deflated = deflateRows(picture, 0, Z_DEFAULT_STRATEGY);
    // Chunks of IdatSize bytes, with the last one shorter.
    for (std::size_t first = 0; first < deflated.size(); first += IdatSize)
        putChunk(out, "IDAT", deflated.data() + first, std::min(IdatSize, deflated.size() - first));
    putChunk(out, "IEND", nullptr, 0);
}

// ---- readers ----

bool isSpace(char c)
{
    return c == ' ' || c == '\t' || c == '\n' || c == '\r' || c == '\v' || c == '\f';
}

// PNM: tokens of the header, "#" comments to the end of the line anywhere
// between them.
class PnmScanner {
public:
    explicit PnmScanner(QByteArrayView file) : p_(file.data()), end_(file.data() + file.size()) {}

    void skipBlanks()
    {
        while (p_ < end_) {
            if (*p_ == '#') {
                // The line end itself is left for the blank branch.
                while (p_ < end_ && *p_ != '\n' && *p_ != '\r')
                    ++p_;
            } else if (isSpace(*p_)) {
                ++p_;
            } else {
                return;
            }
        }
    }
    // An unsigned decimal number after blanks, held at limit + 1 when it
    // passes the limit; none when there is none.
    std::optional<std::int64_t> number(std::int64_t limit)
    {
        skipBlanks();
        if (p_ == end_ || *p_ < '0' || *p_ > '9')
            return std::nullopt;
        std::int64_t value = 0;
        while (p_ < end_ && *p_ >= '0' && *p_ <= '9')
            value = std::min(value * 10 + (*p_++ - '0'), limit + 1);
        return value;
    }
    bool atEnd() const { return p_ == end_; }
    const char *at() const { return p_; }
    std::size_t left() const { return std::size_t(end_ - p_); }
    // Reads without a bounds check; callers test atEnd() first.
    char next() { return *p_++; }

private:
    const char *p_;
    const char *end_;
};

BitPictureRead readPnmRaster(PnmScanner &scan, int kind, int width, int height, int maxval)
{
    BitPicture picture(width, height);
    // P1 to P3 are text, P4 to P6 raw; P3 and P6 have three samples per pixel.
    const bool plain = kind <= 3;
    const int samples = (kind == 3 || kind == 6) ? 3 : 1;
    if (kind == 1) {
        // One character a pixel; blanks between them are optional.
        for (int y = 0; y < height; ++y) {
            std::uint8_t *row = picture.row(y);
            for (int x = 0; x < width; ++x) {
                // The blanks are optional, so "0110" gives four pixels.
                scan.skipBlanks();
                if (scan.atEnd())
                    return refused(incompleteText());
                const char c = scan.next();
                if (c != '0' && c != '1')
                    return refused(incompleteText());
                if (c == '1')
                    row[x >> 3] |= std::uint8_t(0x80 >> (x & 7));
            }
        }
        return {picture, {}};
    }
    if (kind == 4) {
        // After the header's one blank: rows of packed bits, 1 black.
        const std::size_t rowBytes = picture.rowBytes();
        // The whole raster must be present before any row is copied.
        if (scan.left() < rowBytes * std::size_t(height))
            return refused(incompleteText());
        const auto *in = reinterpret_cast<const std::uint8_t *>(scan.at());
        const std::uint8_t last = LastByteMask(width);
        for (int y = 0; y < height; ++y) {
            std::memcpy(picture.row(y), in + std::size_t(y) * rowBytes, rowBytes);
            // Bits past the width that the file may set are cleared.
            picture.row(y)[rowBytes - 1] &= last;
        }
        return {picture, {}};
    }
    // Grey or colour: ink where every sample is 0.
    const int bytesPerSample = maxval > 255 ? 2 : 1;
    // Only raw data can be measured up front; plain data is checked number by number.
    if (!plain && scan.left() < std::size_t(width) * std::size_t(height) * std::size_t(samples * bytesPerSample))
        return refused(incompleteText());
    const auto *in = reinterpret_cast<const std::uint8_t *>(scan.at());
    std::size_t k = 0;
    for (int y = 0; y < height; ++y) {
        std::uint8_t *row = picture.row(y);
        for (int x = 0; x < width; ++x) {
            bool black = true;
            for (int s = 0; s < samples; ++s) {
                std::int64_t v;
                if (plain) {
                    // The cap at maxval + 1 lets any larger value fail the test below.
                    const std::optional<std::int64_t> n = scan.number(maxval);
                    if (!n || *n > maxval)
                        return refused(incompleteText());
                    v = *n;
                } else {
                    // Samples above 255 take two bytes, high byte first.
                    v = bytesPerSample == 1 ? in[k] : (in[k] << 8 | in[k + 1]);
                    k += std::size_t(bytesPerSample);
                    if (v > maxval)
                        return refused(incompleteText());
                }
                // For example, a P3 pixel "0 0 1" is not ink.
                black = black && v == 0;
            }
            if (black)
                row[x >> 3] |= std::uint8_t(0x80 >> (x & 7));
        }
    }
    return {picture, {}};
}

// XBM: a C-like text; blanks and comments between its words.
class XbmScanner {
public:
    explicit XbmScanner(QByteArrayView file) : p_(file.data()), end_(file.data() + file.size()) {}

    void skipBlanks()
    {
        for (;;) {
            while (p_ < end_ && isSpace(*p_))
                ++p_;
            // An unclosed comment runs to the end of the text.
            if (end_ - p_ >= 2 && p_[0] == '/' && p_[1] == '*') {
                const char *close = std::search(p_ + 2, end_, "*/", "*/" + 2);
                p_ = close == end_ ? end_ : close + 2;
            } else if (end_ - p_ >= 2 && p_[0] == '/' && p_[1] == '/') {
                while (p_ < end_ && *p_ != '\n')
                    ++p_;
            } else {
                return;
            }
        }
    }
    // A word of letters, digits and '_' (and '#' at its start).
    QByteArrayView word()
    {
        skipBlanks();
        const char *start = p_;
        if (p_ < end_ && *p_ == '#')
            ++p_;
        // The word is empty when no word character follows the blanks.
        while (p_ < end_ && (std::isalnum(static_cast<unsigned char>(*p_)) || *p_ == '_'))
            ++p_;
        return QByteArrayView(start, p_ - start);
    }
    bool punct(char c)
    {
        skipBlanks();
        if (p_ < end_ && *p_ == c) {
            ++p_;
            return true;
        }
        return false;
    }
    // A C number, 0x hexadecimal or decimal, held at limit + 1 when it
    // passes the limit; none for any other word.
    std::optional<std::int64_t> number(std::int64_t limit)
    {
        QByteArrayView w = word();
        // A bare "0x" is not taken as hex, and then fails on the 'x'.
        const bool hex = w.size() > 2 && w[0] == '0' && (w[1] == 'x' || w[1] == 'X');
        if (hex)
            w = w.sliced(2);
        if (w.isEmpty())
            return std::nullopt;
        std::int64_t value = 0;
        for (const char c : w) {
            const int d = c >= '0' && c <= '9'          ? c - '0'
                          : hex && c >= 'a' && c <= 'f' ? c - 'a' + 10
                          : hex && c >= 'A' && c <= 'F' ? c - 'A' + 10
                                                        : -1;
            if (d < 0)
                return std::nullopt;
            // Capped at limit + 1 to avoid overflow, as in the PNM scanner.
            value = std::min(value * (hex ? 16 : 10) + d, limit + 1);
        }
        return value;
    }
    bool atEnd()
    {
        skipBlanks();
        return p_ == end_;
    }

private:
    const char *p_;
    const char *end_;
};

struct PngSource {
    const std::uint8_t *data;
    std::size_t size;
    // The read position, advanced by each libpng read.
    std::size_t at = 0;
};

void readFromMemory(png_structp png, png_bytep into, png_size_t count)
{
    auto *source = static_cast<PngSource *>(png_get_io_ptr(png));
    // The request is compared with what is left, so a read never passes the end; png_error jumps
    // back to the active setjmp.
    if (count > source->size - source->at)
        png_error(png, "cut short");
    std::memcpy(into, source->data + source->at, count);
    source->at += count;
}

void pngFailed(png_structp png, png_const_charp)
{
    // libpng's error handler must not return, so it jumps to the last setjmp.
    png_longjmp(png, 1);
}

void pngWarned(png_structp, png_const_charp) {}

// Ink of the two values a one-bit pixel takes: 0b01 for value 0, 0b10 for 1.
BitPicture inkOfValues(BitPicture picture, int inkValues)
{
    const std::uint8_t last = LastByteMask(picture.width());
    for (int y = 0; y < picture.height(); ++y) {
        std::uint8_t *row = picture.row(y);
        for (std::size_t i = 0; i < picture.rowBytes(); ++i)
            row[i] = inkValues == 0b10 ? row[i] : inkValues == 0b01 ? std::uint8_t(~row[i]) : inkValues ? 0xFF : 0;
        row[picture.rowBytes() - 1] &= last;
    }
    return picture;
}

// Everything libpng's jumps must not skip lives outside the function that
// calls setjmp.
struct PngRead {
    png_structp png = nullptr;
    png_infop info = nullptr;
    // Frees what was made, also after a longjmp has left the reading function.
    ~PngRead() { png_destroy_read_struct(&png, info ? &info : nullptr, nullptr); }
};

// One-bit PNG rows straight into the picture; false when libpng stops.
bool readPngRows(PngRead &r, BitPicture &picture)
{
    // Row pointers point straight into the picture, so libpng decodes in place.
    std::vector<png_bytep> rows(std::size_t(picture.height()));
    for (int y = 0; y < picture.height(); ++y)
        rows[std::size_t(y)] = picture.row(y);
    // Its own jump target, so a failure while reading rows lands here and not in the caller's
    // frame.
    if (setjmp(png_jmpbuf(r.png)))
        return false;
    png_read_image(r.png, rows.data());
    png_read_end(r.png, nullptr);
    return true;
}

} // namespace

bool WriteBitPicture(const BitPicture &picture, BitFormat format, QStringView name, const BytePieces &put)
{
    // A null picture writes nothing and reports success.
    if (picture.isNull())
        return true;
    Pieces out(put);
    switch (format) {
    case BitFormat::Png:
        writePng(picture, out);
        break;
    case BitFormat::Bmp:
        writeBmp(picture, out);
        break;
    case BitFormat::Pbm:
        writePbm(picture, out);
        break;
    case BitFormat::PlainPbm:
        writePlainPbm(picture, out);
        break;
    case BitFormat::Xbm:
        writeXbm(picture, name, out);
        break;
    }
    return out.finish();
}

QByteArray EncodeBitPicture(const BitPicture &picture, BitFormat format, QStringView name)
{
    QByteArray bytes;
    // The callback always accepts, so the array ends up holding the whole file.
    WriteBitPicture(picture, format, name, [&](QByteArrayView piece) {
        bytes.append(piece);
        return true;
    });
    return bytes;
}

QString PictureTooLargeText(int maxSide)
{
    return QStringLiteral("the picture is larger than %1 x %1 pixels").arg(maxSide);
}

BitFileKind BitFileKindOf(QByteArrayView head)
{
    // "P1" to "P6", followed by a blank or a comment.
    if (head.size() >= 3 && head[0] == 'P' && head[1] >= '1' && head[1] <= '6' && (isSpace(head[2]) || head[2] == '#'))
        return BitFileKind::Pnm;
    if (head.startsWith("\x89PNG\r\n\x1a\n"))
        return BitFileKind::Png;
    if (head.startsWith("BM"))
        return BitFileKind::Bmp;
    // After blanks and comments, an XBM starts with "#define".
    XbmScanner scan(head);
    if (scan.word() == "#define")
        return BitFileKind::Xbm;
    return BitFileKind::Other;
}

BitPictureRead ReadPnm(QByteArrayView file, int maxSide)
{
    if (file.size() < 3 || file[0] != 'P' || file[1] < '1' || file[1] > '6')
        return refused(QStringLiteral("not a PNM picture"));
    const int kind = file[1] - '0';
    PnmScanner scan(file.sliced(2));
    const std::optional<std::int64_t> width = scan.number(maxSide);
    // The height is read only when a width was read.
    const std::optional<std::int64_t> height = width ? scan.number(maxSide) : std::nullopt;
    if (!width || !height)
        return refused(scan.atEnd() ? incompleteText() : QStringLiteral("The picture's size is unreadable"));
    if (*width == 0 || *height == 0)
        return refused(QStringLiteral("The picture has no pixels"));
    // A value capped at maxSide + 1 fails here.
    if (*width > maxSide || *height > maxSide)
        return refused(PictureTooLargeText(maxSide));
    int maxval = 1;
    // P1 and P4 have no largest value.
    if (kind != 1 && kind != 4) {
        const std::optional<std::int64_t> m = scan.number(65535);
        if (!m || *m == 0 || *m > 65535)
            return refused(scan.atEnd() ? incompleteText() : QStringLiteral("The picture's largest value is unreadable"));
        maxval = int(*m);
    }
    if (kind >= 4) {
        // Exactly one blank ends a raw header.
        if (scan.atEnd() || !isSpace(scan.next()))
            return refused(incompleteText());
    }
    return readPnmRaster(scan, kind, int(*width), int(*height), maxval);
}

BitPictureRead ReadXbm(QByteArrayView file, int maxSide)
{
    XbmScanner scan(file);
    std::optional<std::int64_t> width;
    std::optional<std::int64_t> height;
    // "#define NAME_width W" and "_height H", perhaps hot spots, then the array.
    for (;;) {
        const QByteArrayView w = scan.word();
        if (w != "#define")
            return refused(QStringLiteral("The picture's size is unreadable"));
        const QByteArrayView name = scan.word();
        const std::optional<std::int64_t> value = scan.number(maxSide);
        if (!value)
            return refused(QStringLiteral("The picture's size is unreadable"));
        if (name.endsWith("_width") || name == "width")
            width = value;
        else if (name.endsWith("_height") || name == "height")
            height = value;
        if (width && height)
            break;
    }
    // Both are set here, because the loop only leaves once both have been read.
    if (*width == 0 || *height == 0)
        return refused(QStringLiteral("The picture has no pixels"));
    if (*width > maxSide || *height > maxSide)
        return refused(PictureTooLargeText(maxSide));
    // Further defines (the hot spot), then [static] [unsigned] char|short NAME_bits[] = {
    QByteArrayView w = scan.word();
    while (w == "#define") {
        scan.word();
        // A hot spot of -1 says there is none, as X writes it.
        scan.punct('-');
        // With a limit of 0, any number passes; only a missing number refuses the file.
        if (!scan.number(0))
            return refused(incompleteText());
        w = scan.word();
    }
    if (w == "static")
        w = scan.word();
    if (w == "const")
        w = scan.word();
    if (w == "unsigned")
        w = scan.word();
    const bool shorts = w == "short";
    if (!shorts && w != "char")
        return refused(incompleteText());
    // The comma expression skips an optional size inside the brackets, as in "foo_bits[32]".
    if (!scan.word().endsWith("bits") || !scan.punct('[') || (scan.word(), !scan.punct(']')) || !scan.punct('=')
        || !scan.punct('{'))
        return refused(incompleteText());

    BitPicture picture{int(*width), int(*height)};
    const std::size_t rowBytes = picture.rowBytes();
    // A short holds 16 pixels, its low byte the left ones; rows fill whole numbers.
    const std::size_t storedRowBytes = shorts ? (rowBytes + 1) / 2 * 2 : rowBytes;
    const std::uint8_t last = LastByteMask(picture.width());
    std::uint8_t pair[2] = {};
    for (int y = 0; y < picture.height(); ++y) {
        std::uint8_t *row = picture.row(y);
        for (std::size_t i = 0; i < storedRowBytes; ++i) {
            std::uint8_t v;
            // The odd byte of a short is its high byte; no new number is read for it.
            if (shorts && i % 2 == 1) {
                v = pair[1];
            } else {
                // A comma comes before every number but the first.
                if ((y > 0 || i > 0) && !scan.punct(','))
                    return refused(incompleteText());
                const std::int64_t most = shorts ? 0xFFFF : 0xFF;
                const std::optional<std::int64_t> n = scan.number(most);
                if (!n || *n > most)
                    return refused(incompleteText());
                pair[0] = std::uint8_t(*n);
                pair[1] = std::uint8_t(*n >> 8);
                v = pair[0];
            }
            if (i < rowBytes)
                row[i] = ReversedBits[v];
        }
        row[rowBytes - 1] &= last;
    }
    return {picture, {}};
}

std::optional<BitPictureRead> ReadOneBitPng(QByteArrayView file, int maxSide)
{
    PngSource source{reinterpret_cast<const std::uint8_t *>(file.data()), std::size_t(file.size())};
    PngRead r;
    // With pngFailed as the handler, libpng errors return through the setjmp below.
    r.png = png_create_read_struct(PNG_LIBPNG_VER_STRING, nullptr, pngFailed, pngWarned);
    if (!r.png)
        return std::nullopt;
    r.info = png_create_info_struct(r.png);
    if (!r.info)
        return std::nullopt;
    png_uint_32 width = 0;
    png_uint_32 height = 0;
    int depth = 0;
    int colour = 0;
    int interlace = 0;
    // Covers reading the header; readPngRows sets its own target for the rows.
    if (setjmp(png_jmpbuf(r.png)))
        return std::nullopt;
    png_set_read_fn(r.png, &source, readFromMemory);
    png_read_info(r.png, r.info);
    png_get_IHDR(r.png, r.info, &width, &height, &depth, &colour, &interlace, nullptr, nullptr);
    // Only one-bit grey and one-bit palette files are read here; anything else gives no result.
    if (depth != 1 || (colour != PNG_COLOR_TYPE_GRAY && colour != PNG_COLOR_TYPE_PALETTE))
        return std::nullopt;
    if (width > png_uint_32(maxSide) || height > png_uint_32(maxSide))
        return BitPictureRead{BitPicture(), PictureTooLargeText(maxSide)};

    // Which of the two values is opaque black.
    int inkValues = 0;
    png_bytep alpha = nullptr;
    int alphas = 0;
    png_color_16p transparentGrey = nullptr;
    if (png_get_valid(r.png, r.info, PNG_INFO_tRNS))
        png_get_tRNS(r.png, r.info, &alpha, &alphas, &transparentGrey);
    if (colour == PNG_COLOR_TYPE_GRAY) {
        const bool zeroSeeThrough = transparentGrey && transparentGrey->gray == 0;
        // Grey 0 is black, so value 0 is ink, unless the transparent grey is 0, which leaves no
        // ink.
        inkValues = zeroSeeThrough ? 0 : 0b01;
    } else {
        png_colorp palette = nullptr;
        int colours = 0;
        if (!png_get_PLTE(r.png, r.info, &palette, &colours) || colours < 2)
            return std::nullopt;
        for (int v = 0; v < 2; ++v) {
            // A missing tRNS, or an index past its alpha count, means opaque. An entry is ink only
            // when it is opaque and black.
            const bool opaque = !alpha || v >= alphas || alpha[v] == 255;
            if (opaque && palette[v].red == 0 && palette[v].green == 0 && palette[v].blue == 0)
                inkValues |= 1 << v;
        }
    }
    if (interlace != PNG_INTERLACE_NONE)
        png_set_interlace_handling(r.png);
    png_read_update_info(r.png, r.info);
    BitPicture picture{int(width), int(height)};
    // The decoded row size must equal the picture's, since libpng writes the rows in place.
    if (picture.isNull() || png_get_rowbytes(r.png, r.info) != picture.rowBytes())
        return std::nullopt;
    if (!readPngRows(r, picture))
        return std::nullopt;
    return BitPictureRead{inkOfValues(std::move(picture), inkValues), {}};
}

std::optional<BitPictureRead> ReadOneBitBmp(QByteArrayView file, int maxSide)
{
    // 54 bytes are the 14-byte file header plus the smallest information header.
    if (file.size() < 54 || !file.startsWith("BM"))
        return std::nullopt;
    const char *b = file.data();
    const std::uint32_t dataOffset = qFromLittleEndian<std::uint32_t>(b + 10);
    const std::uint32_t infoSize = qFromLittleEndian<std::uint32_t>(b + 14);
    if (infoSize != 40 && infoSize != 52 && infoSize != 56 && infoSize != 108 && infoSize != 124)
        return std::nullopt;
    const std::int64_t width = qFromLittleEndian<std::int32_t>(b + 18);
    const std::int64_t storedHeight = qFromLittleEndian<std::int32_t>(b + 22);
    const std::uint16_t planes = qFromLittleEndian<std::uint16_t>(b + 26);
    const std::uint16_t bits = qFromLittleEndian<std::uint16_t>(b + 28);
    const std::uint32_t compression = qFromLittleEndian<std::uint32_t>(b + 30);
    const std::uint32_t colours = qFromLittleEndian<std::uint32_t>(b + 46);
    // Only uncompressed, single-plane one-bit files are read here. A colour count of 1 is refused,
    // because two palette entries are read.
    if (planes != 1 || bits != 1 || compression != 0 || width <= 0 || storedHeight == 0 || colours == 1)
        return std::nullopt;
    // A negative height means the rows are stored top first.
    const std::int64_t height = storedHeight < 0 ? -storedHeight : storedHeight;
    if (width > maxSide || height > maxSide)
        return BitPictureRead{BitPicture(), PictureTooLargeText(maxSide)};
    const std::int64_t paletteAt = 14 + std::int64_t(infoSize);
    const std::int64_t stride = (width + 31) / 32 * 4;
    // The palette and all rows must lie within the file, and the data must start after the
    // palette.
    if (paletteAt + 8 > file.size() || dataOffset < paletteAt + 8 || std::int64_t(dataOffset) + stride * height > file.size())
        return std::nullopt;
    int inkValues = 0;
    for (int v = 0; v < 2; ++v) {
        const char *entry = b + paletteAt + 4 * v;
        // Entries are blue, green, red, then a reserved byte; an all-zero colour is ink.
        if (entry[0] == 0 && entry[1] == 0 && entry[2] == 0)
            inkValues |= 1 << v;
    }
    BitPicture picture{int(width), int(height)};
    for (int y = 0; y < picture.height(); ++y) {
        // Stored bottom first unless the height was negative.
        const std::int64_t stored = storedHeight < 0 ? y : height - 1 - y;
        // Only rowBytes of each padded stride are copied; the bits past the width are cleared by
        // inkOfValues.
        std::memcpy(picture.row(y), b + dataOffset + stored * stride, picture.rowBytes());
    }
    return BitPictureRead{inkOfValues(std::move(picture), inkValues), {}};
}
