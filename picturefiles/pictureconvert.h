#pragma once
// Any picture to one bit: luminance against a threshold, with or without
// dithering, optionally inverted and scaled to fit a box. QtGui only; no
// window code.
//
// The luminance of a pixel is Rec. 601's (0.299 R + 0.587 G + 0.114 B) on
// 0..255. With "transparent as background" a pixel is laid over paper: a
// transparent one is never ink, a half transparent one half as dark.

#include "graph/bitpicture.h"

#include <QImage>
#include <QString>
#include <QStringView>
#include <cstdint>
#include <optional>
#include <vector>

enum class Dithering { None, FloydSteinberg, Atkinson, Bayer4, Bayer8 };

// The command line's names: none, floyd-steinberg, atkinson, bayer4, bayer8.
QString DitheringName(Dithering dithering);
std::optional<Dithering> DitheringNamed(QStringView name);

struct ConvertOptions {
    // Percent of full luminance, 0..100. Without dithering a pixel darker
    // than this is ink: 0 gives no ink, 100 ink everywhere. With dithering
    // it moves the middle grey: 50 dithers every grey as it is.
    int threshold = 50;
    Dithering dithering = Dithering::None;
    bool invert = false;                 // light pixels become ink
    bool transparentAsBackground = true; // else the colour under the alpha counts
    // Fit the picture into fitWidth x fitHeight keeping its aspect (smooth
    // scaling: the exact area average when it shrinks, Qt's smooth scaling
    // when it grows); otherwise keep its size and crop it to keepWidth x
    // keepHeight from the top left.
    bool fit = false;
    int fitWidth = 0;
    int fitHeight = 0;
    int keepWidth = 1 << 30;
    int keepHeight = 1 << 30;
    bool operator==(const ConvertOptions &) const = default;
};

// The size a picture of width x height gets fitted into box width x box
// height keeping its aspect: one side fills the box, neither side below 1.
QSize FittedSize(QSize picture, QSize box);

// The picture's part the options keep, scaled as they ask: RGB32, or
// premultiplied ARGB32 when transparency counts as paper. It depends on
// fit, its box, the crop size and transparentAsBackground alone, so that a
// preview keeps it while the other options change.
struct SizedPicture {
    QImage image;
    QString note; // why part of the picture was left out, when it was
};
SizedPicture SizePicture(const QImage &picture, const ConvertOptions &options);

// Luminance over paper (0 black .. 255 white) with inversion applied:
// everything the threshold and dithering need.
struct LuminancePlane {
    int width = 0;
    int height = 0;
    std::vector<std::uint8_t> values; // row by row
    QString note;                     // the sized picture's note
};
LuminancePlane PictureLuminance(const SizedPicture &sized, const ConvertOptions &options);
// Both: SizePicture, then PictureLuminance.
LuminancePlane PrepareLuminance(const QImage &picture, const ConvertOptions &options);

// The plane to one bit by the threshold and dithering of the options.
BitPicture DitherLuminance(const LuminancePlane &plane, const ConvertOptions &options);

// Both steps. `note` (when given) says what cropping left out.
BitPicture ConvertPicture(const QImage &picture, const ConvertOptions &options, QString *note = nullptr);

