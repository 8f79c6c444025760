#include "picturefiles/pictureconvert.h"

#include <algorithm>
#include <array>
#include <thread>

namespace {

struct NamedDithering {
    const char *name;
    Dithering dithering;
};
constexpr NamedDithering DitheringNames[] = {
    {"none", Dithering::None},         {"floyd-steinberg", Dithering::FloydSteinberg},
    {"atkinson", Dithering::Atkinson}, {"bayer4", Dithering::Bayer4},
    {"bayer8", Dithering::Bayer8},
};

// The classic recursive Bayer matrices: entry k is the k-th pixel of a tile
// to turn to ink as the grey darkens.
constexpr std::array<std::uint8_t, 16> Bayer4Matrix{0, 8, 2, 10, 12, 4, 14, 6, 3, 11, 1, 9, 15, 7, 13, 5};
constexpr std::array<std::uint8_t, 64> Bayer8Matrix{
    0,  32, 8,  40, 2,  34, 10, 42, 48, 16, 56, 24, 50, 18, 58, 26, 12, 44, 4,  36, 14, 46,
    6,  38, 60, 28, 52, 20, 62, 30, 54, 22, 3,  35, 11, 43, 1,  33, 9,  41, 51, 19, 59, 27,
    49, 17, 57, 25, 15, 47, 7,  39, 13, 45, 5,  37, 63, 31, 55, 23, 61, 29, 53, 21};

// Rec. 601 weights in 1/256: 77 + 150 + 29 = 256, so white stays 255.
inline int luminance(QRgb p)
{
    return (77 * qRed(p) + 150 * qGreen(p) + 29 * qBlue(p) + 128) >> 8;
}

// The comparison level on 0..256 for a threshold in percent.
int thresholdLevel(int percent)
{
    return (std::clamp(percent, 0, 100) * 256 + 50) / 100;
}

// One row of luminance over paper; see PictureLuminance.
void luminanceRow(const QRgb *line, int width, bool invert, std::uint8_t *v)
{
    // Premultiplied over white paper: the colour plus the paper showing
    // through. Inverted, the colour's share flips and the paper stays
    // paper. RGB32 has alpha 255 throughout.
    if (invert)
        for (int x = 0; x < width; ++x)
            v[x] = std::uint8_t(255 - luminance(line[x]));
    else
        for (int x = 0; x < width; ++x)
            v[x] = std::uint8_t(luminance(line[x]) + 255 - qAlpha(line[x]));
}

// The rows the ditherers read: of a plane kept for the preview, or made one
// at a time from the sized picture, so that a large conversion holds no
// plane of its own.
struct PlaneRows {
    const LuminancePlane &plane;
    int width, height;
    explicit PlaneRows(const LuminancePlane &p) : plane(p), width(p.width), height(p.height) {}
    const std::uint8_t *row(int y) const { return plane.values.data() + std::size_t(y) * std::size_t(width); }
};

struct StreamRows {
    const QImage &image;
    bool invert;
    int width, height;
    std::vector<std::uint8_t> buffer;
    StreamRows(const QImage &i, bool inv)
        : image(i), invert(inv), width(i.width()), height(i.height()), buffer(std::size_t(std::max(width, 0)))
    {
    }
    const std::uint8_t *row(int y)
    {
        luminanceRow(reinterpret_cast<const QRgb *>(image.constScanLine(y)), width, invert, buffer.data());
        return buffer.data();
    }
};

// Packs one row of ink flags into the picture's row.
class RowPacker {
public:
    explicit RowPacker(std::uint8_t *row) : row_(row) {}
    void push(bool ink)
    {
        byte_ = std::uint8_t((byte_ << 1) | (ink ? 1 : 0));
        if (++count_ == 8) {
            *row_++ = byte_;
            byte_ = 0;
            count_ = 0;
        }
    }
    ~RowPacker()
    {
        if (count_)
            *row_ = std::uint8_t(byte_ << (8 - count_));
    }

private:
    std::uint8_t *row_;
    std::uint8_t byte_ = 0;
    int count_ = 0;
};

template <class Rows>
void threshold(Rows &plane, int level, BitPicture &out)
{
    for (int y = 0; y < plane.height; ++y) {
        const std::uint8_t *v = plane.row(y);
        std::uint8_t *row = out.row(y);
        // Whole bytes first, eight comparisons each, then the row's rest.
        const int whole = plane.width / 8;
        for (int b = 0; b < whole; ++b, v += 8) {
            unsigned byte = 0;
            for (int i = 0; i < 8; ++i)
                byte = (byte << 1) | unsigned(v[i] < level);
            row[b] = std::uint8_t(byte);
        }
        RowPacker pack(row + whole);
        for (int x = whole * 8; x < plane.width; ++x)
            pack.push(*v++ < level);
    }
}

template <class Rows>
void ordered(Rows &plane, int level, const std::uint8_t *matrix, int n, BitPicture &out)
{
    // A tile entry's level: (2M + 1) * 128 / n^2 is exact for n = 4 and 8,
    // so a flat grey of 256 k / n^2 inks exactly the entries from k up.
    std::array<int, 64> levels{};
    for (int i = 0; i < n * n; ++i)
        levels[std::size_t(i)] = (2 * matrix[i] + 1) * 128 / (n * n) + level - 128;
    for (int y = 0; y < plane.height; ++y) {
        const std::uint8_t *v = plane.row(y);
        const int *rowLevels = levels.data() + (y % n) * n;
        RowPacker pack(out.row(y));
        for (int x = 0; x < plane.width; ++x)
            pack.push(v[x] < rowLevels[x & (n - 1)]);
    }
}

// Error diffusion with errors kept in sixteenths (Floyd-Steinberg) or
// eighths (Atkinson). The errors for the pixel to the right and for the
// cells below that are still collecting ride in registers; each cell of
// the next row is stored once, when it is complete.
template <class Rows>
void floydSteinberg(Rows &plane, int level, BitPicture &out)
{
    const std::ptrdiff_t w = plane.width;
    std::vector<int> current(std::size_t(w) + 1, 0), next(std::size_t(w) + 1, 0);
    for (int y = 0; y < plane.height; ++y) {
        const std::uint8_t *v = plane.row(y);
        const int *cur = current.data();
        int *nxt = next.data();
        RowPacker pack(out.row(y));
        int right = 0;     // 7/16 of the last error, for this pixel
        int belowLeft = 0; // the cell below the last pixel, still collecting
        int below = 0;     // the cell below this pixel, still collecting
        for (std::ptrdiff_t x = 0; x < w; ++x) {
            const int value = v[x] + ((cur[x] + right) >> 4);
            const bool ink = value < level;
            pack.push(ink);
            const int error = value - (ink ? 0 : 255);
            right = error * 7;
            if (x > 0)
                nxt[x - 1] = belowLeft + error * 3;
            belowLeft = below + error * 5;
            below = error;
        }
        nxt[w - 1] = belowLeft;
        std::swap(current, next);
    }
}

template <class Rows>
void atkinson(Rows &plane, int level, BitPicture &out)
{
    const std::ptrdiff_t w = plane.width;
    // Rows padded by two on each side, so the spreads need no bounds checks.
    std::vector<int> rows[3] = {std::vector<int>(std::size_t(w) + 4, 0), std::vector<int>(std::size_t(w) + 4, 0),
                                std::vector<int>(std::size_t(w) + 4, 0)};
    for (int y = 0; y < plane.height; ++y) {
        const std::uint8_t *v = plane.row(y);
        const int *cur = rows[0].data() + 2;
        int *one = rows[1].data() + 2;
        int *two = rows[2].data() + 2;
        RowPacker pack(out.row(y));
        int right1 = 0, right2 = 0; // errors for the next two pixels of this row
        for (std::ptrdiff_t x = 0; x < w; ++x) {
            const int value = v[x] + ((cur[x] + right1) >> 3);
            const bool ink = value < level;
            pack.push(ink);
            // Three quarters of the error goes on; the rest is dropped,
            // which keeps Atkinson's light, high-contrast look.
            const int error = value - (ink ? 0 : 255);
            right1 = right2 + error;
            right2 = error;
            one[x - 1] += error;
            one[x] += error;
            one[x + 1] += error;
            two[x] += error;
        }
        std::swap(rows[0], rows[1]);
        std::swap(rows[1], rows[2]);
        std::fill(rows[2].begin(), rows[2].end(), 0);
    }
}

// How the box filter reads a source pixel: as it is (RGB32 or already
// premultiplied), made opaque (the colour under the alpha counts), or
// premultiplied on the way (ARGB32 laid over paper).
enum class PixelRead { AsIs, Opaque, Premultiply };

template <PixelRead Read>
inline QRgb readPixel(QRgb p)
{
    if constexpr (Read == PixelRead::Opaque)
        return p | 0xFF000000u;
    else if constexpr (Read == PixelRead::Premultiply)
        return qPremultiply(p);
    else
        return p;
}

// Area-average downscaling of a source to a smaller size: each result
// pixel is the mean of the source area it covers, edge pixels weighted by
// the share they lie inside, on integers, rounded. One pass over the
// source, no intermediate picture: fitting a large picture into the graph
// is what the preview waits for.
//
// Source pixel x covers [x * dw, (x + 1) * dw) and result pixel X covers
// [X * sw, (X + 1) * sw) on a common scale, so every overlap is a whole
// number and a result pixel's weights add up to sw (sh down the side).
struct BoxSpan {
    // A result column's first and last source pixels with their weights;
    // the whole pixels between weigh dw each.
    qint64 first, last;
    quint64 firstWeight, lastWeight;
};

// Result rows [Y0, Y1) of the box filter into `out` (rows `stride` bytes
// apart), reading only the source rows they cover.
template <PixelRead Read>
void boxRows(const QImage &source, QSize size, const std::vector<BoxSpan> &spans, uchar *out, qsizetype stride, int Y0,
             int Y1)
{
    const qint64 sw = source.width(), sh = source.height();
    const int dw = size.width(), dh = size.height();
    // Channel sums (B, G, R, A) of one source row for each result column,
    // and of the result row being gathered and the one after it, which a
    // source row across their border shares.
    const std::size_t sums = std::size_t(dw) * 4;
    std::vector<quint64> rowSums(sums), gather(sums), nextGather(sums);
    const auto addWeighted = [](quint64 *sum, QRgb p, quint64 weight) {
        sum[0] += weight * qBlue(p);
        sum[1] += weight * qGreen(p);
        sum[2] += weight * qRed(p);
        sum[3] += weight * qAlpha(p);
    };
    const quint64 total = quint64(sw) * quint64(sh);
    int Y = Y0;
    for (qint64 y = qint64(Y0) * sh / dh; Y < Y1; ++y) {
        const QRgb *line = reinterpret_cast<const QRgb *>(source.constScanLine(int(y)));
        for (int X = 0; X < dw; ++X) {
            const BoxSpan &s = spans[std::size_t(X)];
            quint64 *sum = rowSums.data() + 4 * X;
            sum[0] = sum[1] = sum[2] = sum[3] = 0;
            addWeighted(sum, readPixel<Read>(line[s.first]), s.firstWeight);
            if (s.last > s.first)
                addWeighted(sum, readPixel<Read>(line[s.last]), s.lastWeight);
            // The whole pixels: all four channels in 16-bit lanes of one
            // 64-bit sum (B, R, G, A), emptied before 257 pixels could
            // overflow a lane.
            for (qint64 x = s.first + 1; x < s.last;) {
                const qint64 stop = std::min(s.last, x + 256);
                quint64 lanes = 0;
                for (; x < stop; ++x) {
                    const quint64 p = readPixel<Read>(line[x]);
                    lanes += (p & 0x00FF00FFu) | ((p & 0xFF00FF00u) << 24);
                }
                sum[0] += quint64(dw) * (lanes & 0xFFFF);
                sum[2] += quint64(dw) * ((lanes >> 16) & 0xFFFF);
                sum[1] += quint64(dw) * ((lanes >> 32) & 0xFFFF);
                sum[3] += quint64(dw) * (lanes >> 48);
            }
        }
        // The source row's share of the result row being gathered; what
        // lies past that row's end belongs to the next one.
        const qint64 top = y * dh, bottom = top + dh, rowStart = qint64(Y) * sh, rowEnd = rowStart + sh;
        const quint64 here = quint64(std::min(bottom, rowEnd) - std::max(top, rowStart));
        const quint64 below = bottom > rowEnd ? quint64(bottom - rowEnd) : 0;
        for (std::size_t i = 0; i < sums; ++i) {
            gather[i] += here * rowSums[i];
            nextGather[i] += below * rowSums[i];
        }
        if (bottom >= rowEnd) {
            QRgb *outLine = reinterpret_cast<QRgb *>(out + stride * Y);
            for (int X = 0; X < dw; ++X) {
                const quint64 *g = gather.data() + 4 * X;
                const auto mean = [&](int c) { return int((g[c] + total / 2) / total); };
                outLine[X] = qRgba(mean(2), mean(1), mean(0), mean(3));
            }
            std::swap(gather, nextGather);
            std::fill(nextGather.begin(), nextGather.end(), 0);
            ++Y;
        }
    }
}

template <PixelRead Read>
QImage boxDownscale(const QImage &source, QSize size, QImage::Format format)
{
    const qint64 sw = source.width();
    const int dw = size.width(), dh = size.height();
    QImage out(size, format);
    if (out.isNull())
        return out;
    std::vector<BoxSpan> spans;
    spans.reserve(std::size_t(dw));
    for (int X = 0; X < dw; ++X) {
        const qint64 begin = X * sw, end = begin + sw;
        BoxSpan s;
        s.first = begin / dw;
        s.last = (end - 1) / dw;
        s.firstWeight = quint64(std::min(end, (s.first + 1) * dw) - begin);
        s.lastWeight = s.last > s.first ? quint64(end - s.last * dw) : 0;
        spans.push_back(s);
    }
    // The top and bottom halves of the result apart, the bottom on a second
    // core when there is one: reading the source is all the time it takes.
    // The pointer is taken once: scanLine() may not be called from two
    // threads at once.
    uchar *bits = out.bits();
    const qsizetype stride = out.bytesPerLine();
    const int half = dh / 2;
    if (half > 0 && std::thread::hardware_concurrency() > 1) {
        std::thread bottom([&] { boxRows<Read>(source, size, spans, bits, stride, half, dh); });
        boxRows<Read>(source, size, spans, bits, stride, 0, half);
        bottom.join();
    } else {
        boxRows<Read>(source, size, spans, bits, stride, 0, half);
        boxRows<Read>(source, size, spans, bits, stride, half, dh);
    }
    return out;
}

// Fits a picture that shrinks (both sides at most the picture's) by the box
// filter, reading RGB32 and ARGB32 in place and converting anything else
// first. Returns RGB32, or premultiplied ARGB32 when transparency counts.
QImage shrink(const QImage &picture, QSize size, bool alpha)
{
    const QImage::Format format = alpha ? QImage::Format_ARGB32_Premultiplied : QImage::Format_RGB32;
    switch (picture.format()) {
    case QImage::Format_RGB32:
        return boxDownscale<PixelRead::Opaque>(picture, size, format);
    case QImage::Format_ARGB32:
        return alpha ? boxDownscale<PixelRead::Premultiply>(picture, size, format)
                     : boxDownscale<PixelRead::Opaque>(picture, size, format);
    case QImage::Format_ARGB32_Premultiplied:
        if (alpha)
            return boxDownscale<PixelRead::AsIs>(picture, size, format);
        break;
    default:
        break;
    }
    if (alpha)
        return boxDownscale<PixelRead::AsIs>(picture.convertToFormat(format), size, format);
    // Straight colours first, so that the colour under a zero alpha counts.
    return boxDownscale<PixelRead::Opaque>(
        picture.convertToFormat(picture.hasAlphaChannel() ? QImage::Format_ARGB32 : QImage::Format_RGB32), size, format);
}

} // namespace

QString DitheringName(Dithering dithering)
{
    for (const NamedDithering &d : DitheringNames)
        if (d.dithering == dithering)
            return QString::fromLatin1(d.name);
    return {};
}

std::optional<Dithering> DitheringNamed(QStringView name)
{
    for (const NamedDithering &d : DitheringNames)
        if (name == QLatin1String(d.name))
            return d.dithering;
    return std::nullopt;
}

QSize FittedSize(QSize picture, QSize box)
{
    if (picture.isEmpty() || box.isEmpty())
        return {};
    const qint64 w = picture.width(), h = picture.height(), bw = box.width(), bh = box.height();
    // Height-bound when the picture is relatively taller than the box.
    if (w * bh <= bw * h)
        return {int(std::clamp<qint64>((w * bh + h / 2) / h, 1, bw)), int(bh)};
    return {int(bw), int(std::clamp<qint64>((h * bw + w / 2) / w, 1, bh))};
}

SizedPicture SizePicture(const QImage &picture, const ConvertOptions &options)
{
    SizedPicture sized;
    if (picture.isNull())
        return sized;
    QImage image = picture;
    const bool alpha = image.hasAlphaChannel() && options.transparentAsBackground;
    if (options.fit) {
        const QSize size = FittedSize(image.size(), QSize(options.fitWidth, options.fitHeight));
        if (size.isEmpty())
            return sized;
        if (size != image.size() && size.width() <= image.width() && size.height() <= image.height()) {
            sized.image = shrink(image, size, alpha);
            return sized;
        }
    }
    if (!alpha) {
        // The colour under the alpha counts: alpha set to opaque before any
        // scaling could mix it in.
        if (image.hasAlphaChannel()) {
            image = image.convertToFormat(QImage::Format_ARGB32);
            for (int y = 0; y < image.height(); ++y) {
                QRgb *line = reinterpret_cast<QRgb *>(image.scanLine(y));
                for (int x = 0; x < image.width(); ++x)
                    line[x] |= 0xFF000000u;
            }
        }
        image = image.convertToFormat(QImage::Format_RGB32);
    }

    if (options.fit) {
        const QSize size = FittedSize(image.size(), QSize(options.fitWidth, options.fitHeight));
        if (size.isEmpty())
            return sized;
        if (alpha)
            image = image.convertToFormat(QImage::Format_ARGB32_Premultiplied);
        if (size != image.size())
            image = image.scaled(size, Qt::IgnoreAspectRatio, Qt::SmoothTransformation);
    } else if (image.width() > options.keepWidth || image.height() > options.keepHeight) {
        const int w = std::min(image.width(), std::max(options.keepWidth, 1));
        const int h = std::min(image.height(), std::max(options.keepHeight, 1));
        sized.note = QStringLiteral("The picture is %1 x %2 pixels: only its top left %3 x %4 are kept")
                         .arg(image.width())
                         .arg(image.height())
                         .arg(w)
                         .arg(h);
        image = image.copy(0, 0, w, h);
    }
    sized.image = image.convertToFormat(alpha ? QImage::Format_ARGB32_Premultiplied : QImage::Format_RGB32);
    return sized;
}

LuminancePlane PictureLuminance(const SizedPicture &sized, const ConvertOptions &options)
{
    LuminancePlane plane;
    plane.note = sized.note;
    const QImage &image = sized.image;
    if (image.isNull())
        return plane;
    plane.width = image.width();
    plane.height = image.height();
    plane.values.resize(std::size_t(plane.width) * std::size_t(plane.height));
    for (int y = 0; y < plane.height; ++y)
        luminanceRow(reinterpret_cast<const QRgb *>(image.constScanLine(y)), plane.width, options.invert,
                     plane.values.data() + std::size_t(y) * std::size_t(plane.width));
    return plane;
}

LuminancePlane PrepareLuminance(const QImage &picture, const ConvertOptions &options)
{
    return PictureLuminance(SizePicture(picture, options), options);
}

namespace {

template <class Rows>
BitPicture dither(Rows &rows, const ConvertOptions &options)
{
    BitPicture out(rows.width, rows.height);
    if (out.isNull())
        return out;
    const int level = thresholdLevel(options.threshold);
    switch (options.dithering) {
    case Dithering::None:
        threshold(rows, level, out);
        break;
    case Dithering::FloydSteinberg:
        floydSteinberg(rows, level, out);
        break;
    case Dithering::Atkinson:
        atkinson(rows, level, out);
        break;
    case Dithering::Bayer4:
        ordered(rows, level, Bayer4Matrix.data(), 4, out);
        break;
    case Dithering::Bayer8:
        ordered(rows, level, Bayer8Matrix.data(), 8, out);
        break;
    }
    return out;
}

} // namespace

BitPicture DitherLuminance(const LuminancePlane &plane, const ConvertOptions &options)
{
    PlaneRows rows(plane);
    return dither(rows, options);
}

BitPicture ConvertPicture(const QImage &picture, const ConvertOptions &options, QString *note)
{
    const SizedPicture sized = SizePicture(picture, options);
    if (note)
        *note = sized.note;
    StreamRows rows(sized.image, options.invert);
    return dither(rows, options);
}
