#pragma once
// The graph as a picture file: one pixel per cell, black for a set cell.
// QtGui only; no window code.

#include "fileio/fileops.h"
#include "graph/cellgrid.h"
#include "graph/layouts.h"

#include <QColor>
#include <QImage>
#include <QString>

// Cells (0, 0) .. (width - 1, height - 1) as a picture of width x height
// pixels: colour value 0 for a set cell, the background for the rest. A null
// image when either side is not positive.
QImage GridToImage(const CellGrid &grid, int width, int height, const QColor &background);

// Writes the picture as a BMP file, through a flushed temporary file that
// takes the name. Returns why it could not, empty on success.
QString SaveBitmap(const QImage &image, const QString &path, const FileSystemOps &fs = RealFileSystem());

// The formats a picture is written in, by the name's extension in any case:
// "png", "pbm", "xbm", "bmp"; `otherwise` for any other name.
QByteArray PictureFormatFor(const QString &path, const QByteArray &otherwise = "bmp");

// The picture as the bytes of a file in `format` ("bmp", "png", "pbm",
// "xbm"), as SavePicture writes it; an XBM's arrays are named after `name`.
// Returns why it could not, empty on success.
QString EncodePicture(const QImage &image, const QByteArray &format, const QString &name, QByteArray &bytes);

// Writes the picture in the format its name asks for, or in `otherwise`
// ("png", "bmp", ...) when its extension names none. PNG, PBM and XBM are
// one bit a pixel: ink stays black, every other colour becomes white; BMP
// keeps the picture's colours. Returns why it could not, empty on success.
QString SavePicture(const QImage &image, const QString &path, const FileSystemOps &fs = RealFileSystem(),
                    const QByteArray &otherwise = "bmp");

// The file dialogs' filters, "Bitmap|*.bmp" first: for saving, the formats
// SavePicture writes; for loading, every format this Qt reads.
QString PictureSaveFilter();
QString PictureLoadFilter();

struct PictureLoad {
    QImage picture;  // the part of the picture that the grid holds; null when refused
    QString failure; // the reason it was refused
};

// Reads any picture Qt can read and keeps its top left part of at most
// keep x keep pixels. Refuses, with a reason, a file that is no picture, an
// empty or incompletely stored one, and one too large to read without
// allocating far more than the grid needs.
PictureLoad LoadPicture(const QString &path, int keep = CellGrid::Size);

// Only an opaque pixel of colour value 0 is a set cell: a pixel with any
// transparency would show the background through it.
bool IsInk(QRgb pixel);

// Sets or clears the cells under the picture's pixels; cells beyond its width
// and height keep their values.
void PictureToGrid(const QImage &picture, CellGrid &grid);

// The whole picture as ink flags by the same rule, and back as black ink on
// white.
InkPicture ImageToInk(const QImage &picture);
QImage InkToImage(const InkPicture &ink);
