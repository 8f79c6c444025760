/*
 * Reads any picture file into a one-bit picture and writes one back. ReadBitPictureFile maps or
 * reads the file, chooses a reader from the kind its first 256 bytes show, and sends one-bit PNG
 * and BMP files to readers that may decline. Whatever no fast reader takes goes through
 * LoadPicture and ImageToBits. Format names become BitFormat values, and saving encodes the
 * picture before replacing the file's contents. Pixels are packed with the leftmost one in bit 7,
 * and BitsToImage copies those rows unchanged into a Format_Mono image.
 */
#include "picturefiles/bitpicturefile.h"

#include "fileio/filehandle.h"
#include "picturefiles/bitmapfile.h"

#include <QFile>
#include <QFileInfo>
#include <QImageReader>
#include <cerrno>
#include <cstring>

namespace {

// The general reader's way, for every picture the one-bit readers leave.
BitPictureRead readGeneral(const QString &path, int maxSide)
{
    // A header that already claims too many pixels is refused before any
    // decoding, which would allocate for all of them (a top-down BMP claims
    // a negative height).
    const QSize declared = QImageReader(path).size();
    if (qAbs(qint64(declared.width())) > maxSide || qAbs(qint64(declared.height())) > maxSide)
        return {BitPicture(), PictureTooLargeText(maxSide)};
    // Keeps one pixel more than allowed on each side. A picture larger than maxSide then comes
    // back larger than maxSide and is refused just below: with maxSide 101, a picture 200 wide is
    // cut to 102 and refused.
    const PictureLoad load = LoadPicture(path, maxSide + 1);
    if (load.picture.isNull())
        return {BitPicture(), load.failure};
    if (load.picture.width() > maxSide || load.picture.height() > maxSide)
        return {BitPicture(), PictureTooLargeText(maxSide)};
    return {ImageToBits(load.picture), {}};
}

} // namespace

BitPictureRead ReadBitPictureFile(const QString &path, int maxSide)
{
    // A directory is refused with the system's text for EISDIR before it is opened.
    if (QFileInfo(path).isDir())
        return {BitPicture(), SystemErrorText(EISDIR)};
    QFile file(path);
    if (!file.open(QIODevice::ReadOnly))
        return {BitPicture(), file.errorString()};
    // Mapped rather than read: a large plain file costs no copy.
    QByteArray read;
    QByteArrayView bytes;
    const qint64 size = file.size();
    // An empty file, or one that cannot be mapped, is read into memory instead, and a read error
    // is reported in the file's own words.
    if (uchar *mapped = size > 0 ? file.map(0, size) : nullptr) {
        bytes = QByteArrayView(reinterpret_cast<const char *>(mapped), size);
    } else {
        read = file.readAll();
        if (file.error() != QFileDevice::NoError)
            return {BitPicture(), file.errorString()};
        bytes = read;
    }
    // Only the first 256 bytes decide which reader is tried.
    switch (BitFileKindOf(bytes.first(std::min<qsizetype>(bytes.size(), 256)))) {
    case BitFileKind::Pnm:
        return ReadPnm(bytes, maxSide);
    case BitFileKind::Xbm:
        return ReadXbm(bytes, maxSide);
    case BitFileKind::Png:
        // An empty optional means the one-bit reader declines this PNG, which then falls through
        // to the general reader.
        if (std::optional<BitPictureRead> r = ReadOneBitPng(bytes, maxSide))
            return std::move(*r);
        break;
    case BitFileKind::Bmp:
        if (std::optional<BitPictureRead> r = ReadOneBitBmp(bytes, maxSide))
            return std::move(*r);
        break;
    case BitFileKind::Other:
        break;
    }
    return readGeneral(path, maxSide);
}

std::optional<BitFormat> BitFormatNamed(const QString &name, bool plain)
{
    if (name == QLatin1String("png"))
        return BitFormat::Png;
    if (name == QLatin1String("bmp"))
        return BitFormat::Bmp;
    if (name == QLatin1String("pbm"))
        return plain ? BitFormat::PlainPbm : BitFormat::Pbm;
    if (name == QLatin1String("xbm"))
        return BitFormat::Xbm;
    return std::nullopt;
}

std::optional<BitFormat> BitFormatOfName(const QString &path, bool plain)
{
    // The suffix is lowercased first, so "PICTURE.PNG" gives BitFormat::Png.
    return BitFormatNamed(QFileInfo(path).suffix().toLower(), plain);
}

QString SaveBitPicture(const BitPicture &picture, BitFormat format, const QString &path, const FileSystemOps &fs)
{
    if (picture.isNull())
        return QStringLiteral("There is no picture to save");
    const QByteArray bytes = EncodeBitPicture(picture, format, QFileInfo(path).completeBaseName());
    // A failed write leaves an existing file as it was.
    return ReplaceFileContents(path, bytes, fs, true);
}

BitPicture ImageToBits(const QImage &image)
{
    BitPicture bits(image.width(), image.height());
    const QImage argb = image.convertToFormat(QImage::Format_ARGB32);
    for (int y = 0; y < argb.height(); ++y) {
        const auto *line = reinterpret_cast<const QRgb *>(argb.constScanLine(y));
        std::uint8_t *row = bits.row(y);
        for (int x = 0; x < argb.width(); ++x)
            if (IsInk(line[x]))
                row[x >> 3] |= std::uint8_t(0x80 >> (x & 7));
    }
    return bits;
}

QImage BitsToImage(const BitPicture &picture)
{
    if (picture.isNull())
        return {};
    // Format_Mono keeps rows as the picture does: the leftmost pixel in bit 7.
    QImage image(picture.width(), picture.height(), QImage::Format_Mono);
    if (image.isNull())
        return {};
    // Index 0 is white and index 1 is black, so a set bit shows as ink.
    image.setColorTable({qRgb(255, 255, 255), qRgb(0, 0, 0)});
    for (int y = 0; y < picture.height(); ++y)
        std::memcpy(image.scanLine(y), picture.row(y), picture.rowBytes());
    return image;
}
