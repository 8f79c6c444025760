// Any file content through every picture reader (our BMP and PNG readers
// by their signatures, Qt's for the rest), into the grid, as the graph's "L"
// and the command line's import take it, and through the conversion to one
// bit that "Import picture..." and --dither use:
// - a refusal gives a reason and no picture; a picture is never empty and
//   never larger than the grid;
// - the grid takes the picture's cells by the ink rule and keeps every cell
//   outside the picture;
// - the picture as ink flags comes back unchanged from a black and white image;
// - the one-bit readers (PNM, XBM, one-bit PNG and BMP, and the reader that
//   picks among them) give a picture within the limit with its padding bits
//   clear, which a PBM holds exactly, or a reason.
// - the one-bit conversion has the picture's size (or the fitted one) and
//   clear padding bits, whatever the options.
//
// Input: byte 0 picks the file name's extension among the formats Qt reads
// (the reader goes by content first, by name second), the rest is the file.
#include "fuzzcheck.h"
#include "bitfiles/bitfiles.h"
#include "picturefiles/bitmapfile.h"
#include "picturefiles/bitpicturefile.h"
#include "picturefiles/pictureconvert.h"

#include <QDir>
#include <QFile>
#include <QImageReader>
#include <unistd.h>

namespace {

const QList<QByteArray> &formats()
{
    static const QList<QByteArray> list = QImageReader::supportedImageFormats();
    return list;
}

void checkBitRead(const BitPictureRead &read, int maxSide)
{
    if (read.picture.isNull()) {
        FUZZ_CHECK(!read.failure.isEmpty());
        return;
    }
    const BitPicture &p = read.picture;
    FUZZ_CHECK(p.width() >= 1 && p.height() >= 1 && p.width() <= maxSide && p.height() <= maxSide);
    if (p.width() % 8)
        for (int y = 0; y < p.height(); ++y)
            FUZZ_CHECK((p.row(y)[p.rowBytes() - 1] & (0xFF >> (p.width() % 8))) == 0);
    FUZZ_CHECK(ReadPnm(EncodeBitPicture(p, BitFormat::Pbm), maxSide).picture == p);
}

} // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t *data, std::size_t size)
{
    if (size < 1)
        return 0;
    const QByteArray suffix = formats().isEmpty() ? QByteArray("bmp") : formats()[data[0] % formats().size()];
    const QString path = QDir::temp().filePath(QStringLiteral("quillbit-fuzz-%1.").arg(::getpid()) + QString::fromLatin1(suffix));
    {
        QFile file(path);
        FUZZ_CHECK(file.open(QIODevice::WriteOnly | QIODevice::Truncate));
        FUZZ_CHECK(file.write(reinterpret_cast<const char *>(data + 1), qint64(size - 1)) == qint64(size - 1));
    }
    const PictureLoad load = LoadPicture(path);
    checkBitRead(ReadBitPictureFile(path, CellGrid::Size), CellGrid::Size);
    QFile::remove(path);

    const QByteArrayView file(reinterpret_cast<const char *>(data + 1), qsizetype(size - 1));
    checkBitRead(ReadPnm(file, CellGrid::Size), CellGrid::Size);
    checkBitRead(ReadXbm(file, CellGrid::Size), CellGrid::Size);
    if (const std::optional<BitPictureRead> png = ReadOneBitPng(file, CellGrid::Size))
        checkBitRead(*png, CellGrid::Size);
    if (const std::optional<BitPictureRead> bmp = ReadOneBitBmp(file, CellGrid::Size))
        checkBitRead(*bmp, CellGrid::Size);

    if (load.picture.isNull()) {
        FUZZ_CHECK(!load.failure.isEmpty());
        return 0;
    }
    const QImage &picture = load.picture;
    FUZZ_CHECK(picture.width() >= 1 && picture.height() >= 1);
    FUZZ_CHECK(picture.width() <= CellGrid::Size && picture.height() <= CellGrid::Size);

    // A chequered grid, so that a cell written outside the picture shows.
    CellGrid grid;
    for (int y = 0; y < CellGrid::Size; ++y)
        for (int x = 0; x < CellGrid::Size; ++x)
            grid.set(x, y, (x + y) % 2 == 0);
    PictureToGrid(picture, grid);
    for (int y = 0; y < CellGrid::Size; ++y)
        for (int x = 0; x < CellGrid::Size; ++x) {
            const bool inside = x < picture.width() && y < picture.height();
            FUZZ_CHECK(grid.at(x, y) == (inside ? IsInk(picture.pixel(x, y)) : (x + y) % 2 == 0));
        }

    const InkPicture ink = ImageToInk(picture);
    FUZZ_CHECK(ink.width() == picture.width() && ink.height() == picture.height());
    FUZZ_CHECK(ImageToInk(InkToImage(ink)) == ink);

    ConvertOptions options;
    options.dithering = Dithering(data[0] % 5);
    options.invert = (data[0] & 8) != 0;
    options.transparentAsBackground = (data[0] & 32) == 0;
    options.threshold = data[0] % 101;
    options.fit = (data[0] & 16) != 0;
    options.fitWidth = 17;
    options.fitHeight = 13;
    const BitPicture bits = ConvertPicture(picture, options);
    const QSize expected = options.fit ? FittedSize(picture.size(), QSize(17, 13)) : picture.size();
    FUZZ_CHECK(bits.width() == expected.width() && bits.height() == expected.height());
    if (const int spare = bits.width() % 8)
        for (int y = 0; y < bits.height(); ++y)
            FUZZ_CHECK((bits.row(y)[bits.rowBytes() - 1] & (0xFF >> spare)) == 0);
    return 0;
}
