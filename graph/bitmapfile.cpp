#include "graph/bitmapfile.h"

#include "dump/fileops.h"

#include <QBuffer>
#include <QImageReader>
#include <QImageWriter>
#include <algorithm>

namespace {

// Far beyond any picture worth cutting a 101 x 101 graph from, and within
// what the image reader will allocate at four bytes a pixel.
constexpr qint64 MaxPicturePixels = qint64(1) << 25;

// One decoding of the file into an image filled beforehand with the given
// value, so that pixels the decoder never writes (a file cut short) keep it.
bool decodeGridPart(const QString &path, uint fill, QImage &part, QString &failure)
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
    part = image.copy(0, 0, std::min(image.width(), CellGrid::Size), std::min(image.height(), CellGrid::Size))
               .convertToFormat(QImage::Format_ARGB32);
    return true;
}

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
    if (image.isNull())
        return QStringLiteral("There is no picture to save");
    // Encoded in memory first: the image writer names no reason for a file it
    // cannot write, the file does.
    QByteArray bytes;
    QBuffer buffer(&bytes);
    buffer.open(QIODevice::WriteOnly);
    QImageWriter writer(&buffer, "bmp");
    if (!writer.write(image))
        return writer.errorString();
    // A failed write leaves an existing file as it was.
    ReplacementFile file(path, fs, true);
    if (QString why = file.open(); !why.isEmpty())
        return why;
    if (QString why = file.write(bytes.constData(), bytes.size()); !why.isEmpty())
        return why;
    return file.commit();
}

PictureLoad LoadPicture(const QString &path)
{
    // Decoded twice over different fillings: a pixel that comes out unlike
    // itself was never in the file, and is refused rather than taken as ink.
    PictureLoad load;
    QImage again;
    if (!decodeGridPart(path, 0x00000000u, load.picture, load.failure)
        || !decodeGridPart(path, 0xFFFFFFFFu, again, load.failure)) {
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
