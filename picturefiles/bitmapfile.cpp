#include "picturefiles/bitmapfile.h"

#include "fileio/fileops.h"
#include "picturefiles/bitpicturefile.h"
#include "picturefiles/bmpreader.h"
#include "picturefiles/pngreader.h"
#include "text/carray.h"

#include <QBuffer>
#include <QFile>
#include <QFileInfo>
#include <QImageReader>
#include <QImageWriter>
#include <algorithm>

namespace {

// Far beyond any picture worth cutting a 101 x 101 graph from, and within
// what the image reader will allocate at four bytes a pixel.
constexpr qint64 MaxPicturePixels = qint64(1) << 25;

// One decoding of the file into an image filled beforehand with the given
// value, so that pixels the decoder never writes (a file cut short) keep it.
bool decodeGridPart(const QString &path, int keep, uint fill, QImage &part, QString &failure)
{
    QImageReader reader(path);
    const QSize declared = reader.size();
    if (declared.isValid() && qint64(declared.width()) * declared.height() > MaxPicturePixels) {
        failure = QStringLiteral("The picture is too large: %1 x %2 pixels").arg(declared.width()).arg(declared.height());
        return false;
    }
    QImage image;
    if (declared.isValid() && reader.imageFormat() != QImage::Format_Invalid) {
        image = QImage(declared, reader.imageFormat());
        image.fill(fill);
    }
    if (!reader.read(&image)) {
        failure = reader.errorString();
        return false;
    }
    if (image.isNull()) {
        failure = QStringLiteral("The picture has no pixels");
        return false;
    }
    part = image.copy(0, 0, std::min(image.width(), keep), std::min(image.height(), keep))
               .convertToFormat(QImage::Format_ARGB32);
    return true;
}

QString savePictureAs(const QImage &picture, const QString &path, const QByteArray &format, const FileSystemOps &fs);

} // namespace

QImage GridToImage(const CellGrid &grid, int width, int height, const QColor &background)
{
    if (width <= 0 || height <= 0)
        return {};
    QImage image(width, height, QImage::Format_RGB32);
    if (image.isNull())
        return {};
    image.fill(background.rgb());
    for (int y = 0; y < height; ++y)
        for (int x = 0; x < width; ++x)
            if (grid.at(x, y))
                image.setPixel(x, y, qRgb(0, 0, 0));
    return image;
}

QString SaveBitmap(const QImage &image, const QString &path, const FileSystemOps &fs)
{
    return savePictureAs(image, path, "bmp", fs);
}

QByteArray PictureFormatFor(const QString &path, const QByteArray &otherwise)
{
    const QString suffix = QFileInfo(path).suffix().toLower();
    for (const char *format : {"png", "pbm", "xbm", "bmp"})
        if (suffix == QLatin1String(format))
            return format;
    return otherwise;
}

QString SavePicture(const QImage &image, const QString &path, const FileSystemOps &fs, const QByteArray &otherwise)
{
    return savePictureAs(image, path, PictureFormatFor(path, otherwise), fs);
}

QString PictureSaveFilter()
{
    return QStringLiteral("Bitmap|*.bmp|PNG|*.png|PBM|*.pbm|XBM|*.xbm");
}

QString PictureLoadFilter()
{
    QStringList all;
    QString each;
    for (const QByteArray &format : QImageReader::supportedImageFormats()) {
        const QString name = QString::fromLatin1(format).toLower();
        all << QStringLiteral("*.") + name;
        if (name != QLatin1String("bmp"))
            each += u'|' + name.toUpper() + QStringLiteral("|*.") + name;
    }
    return QStringLiteral("Bitmap|*.bmp|All pictures|") + all.join(u';') + each;
}

InkPicture ImageToInk(const QImage &picture)
{
    InkPicture ink(picture.width(), picture.height());
    const QImage argb = picture.convertToFormat(QImage::Format_ARGB32);
    for (int y = 0; y < argb.height(); ++y)
        for (int x = 0; x < argb.width(); ++x)
            ink.set(x, y, IsInk(argb.pixel(x, y)));
    return ink;
}

QImage InkToImage(const InkPicture &ink)
{
    QImage image(ink.width(), ink.height(), QImage::Format_RGB32);
    if (image.isNull())
        return {};
    image.fill(Qt::white);
    for (int y = 0; y < ink.height(); ++y)
        for (int x = 0; x < ink.width(); ++x)
            if (ink.at(x, y))
                image.setPixel(x, y, qRgb(0, 0, 0));
    return image;
}

QString EncodePicture(const QImage &picture, const QByteArray &format, const QString &name, QByteArray &bytes)
{
    if (picture.isNull())
        return QStringLiteral("There is no picture to save");
    if (format == "png") {
        // One bit a pixel, as the command line writes it: the same picture
        // gives the same file from either.
        bytes = EncodeBitPicture(ImageToBits(picture), BitFormat::Png);
        return bytes.isEmpty() ? QStringLiteral("The picture could not be encoded") : QString();
    }
    QImage image = picture;
    if (format == "pbm" || format == "xbm") {
        // Two colours: decided here by the ink rule, not by the converter's dithering.
        image = QImage(picture.size(), QImage::Format_Mono);
        image.setColorTable({qRgb(255, 255, 255), qRgb(0, 0, 0)});
        // The bits past each row's last pixel are written too (XBM): cleared,
        // so that the same picture always gives the same bytes.
        image.fill(0);
        const QImage argb = picture.convertToFormat(QImage::Format_ARGB32);
        for (int y = 0; y < argb.height(); ++y)
            for (int x = 0; x < argb.width(); ++x)
                image.setPixel(x, y, IsInk(argb.pixel(x, y)) ? 1 : 0);
    }
    // Encoded in memory first: the image writer names no reason for a file it
    // cannot write, the file does.
    bytes.clear();
    QBuffer buffer(&bytes);
    buffer.open(QIODevice::WriteOnly);
    QImageWriter writer(&buffer, format);
    if (!writer.write(image))
        return writer.errorString();
    if (format == "xbm") {
        // The writer names the picture after the file it writes to, and a
        // buffer has no name; C code wants the one given.
        const QByteArray id = CIdentifier(name).toLatin1();
        bytes.replace("#define _width ", "#define " + id + "_width ");
        bytes.replace("#define _height ", "#define " + id + "_height ");
        bytes.replace("static char _bits[]", "static char " + id + "_bits[]");
    }
    return {};
}

namespace {

QString savePictureAs(const QImage &picture, const QString &path, const QByteArray &format, const FileSystemOps &fs)
{
    QByteArray bytes;
    if (QString why = EncodePicture(picture, format, QFileInfo(path).completeBaseName(), bytes); !why.isEmpty())
        return why;
    // A failed write leaves an existing file as it was.
    return ReplaceFileContents(path, bytes, fs, true);
}

} // namespace

PictureLoad LoadPicture(const QString &path, int keep)
{
    // Formats read by our own exact readers; Qt's reader for the rest.
    {
        QFile file(path);
        if (!file.open(QIODevice::ReadOnly))
            return {QImage(), file.errorString()};
        const QByteArray head = file.peek(8);
        if (LooksLikeBmp(head) || LooksLikePng(head)) {
            const QByteArray bytes = file.readAll();
            PictureLoad load;
            const QImage image = LooksLikeBmp(head) ? ReadBmp(bytes, MaxPicturePixels, load.failure)
                                                    : ReadPng(bytes, MaxPicturePixels, load.failure);
            if (!image.isNull())
                load.picture = image.copy(0, 0, std::min(image.width(), keep), std::min(image.height(), keep));
            return load;
        }
    }
    // Decoded twice over different fillings: a pixel that comes out unlike
    // itself was never in the file, and is refused rather than taken as ink.
    PictureLoad load;
    QImage again;
    if (!decodeGridPart(path, keep, 0x00000000u, load.picture, load.failure)
        || !decodeGridPart(path, keep, 0xFFFFFFFFu, again, load.failure)) {
        load.picture = QImage();
        return load;
    }
    if (load.picture != again) {
        load.picture = QImage();
        load.failure = QStringLiteral("The picture file is incomplete or damaged");
    }
    return load;
}

bool IsInk(QRgb pixel)
{
    return pixel == qRgba(0, 0, 0, 255);
}

void PictureToGrid(const QImage &picture, CellGrid &grid)
{
    for (int y = 0; y < picture.height(); ++y)
        for (int x = 0; x < picture.width(); ++x)
            grid.set(x, y, IsInk(picture.pixel(x, y)));
}
