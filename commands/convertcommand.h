#pragma once
// Pictures to one bit on the command line:
//   --threshold P, --dither D and --fit WxH for `import`: without them the
//   import keeps its exact rule (only opaque black is ink);
//   quillbit convert PICTURE -o OUT [--threshold P] [--dither D] [--fit WxH]
//       [--width W] [--height H] [--layout L] [--invert] [--format F]
//   writes the one-bit picture (or a C array) without any dump.

#include "bitfiles/bitfiles.h"
#include "picturefiles/pictureconvert.h"

#include <QString>
#include <QStringList>
#include <QTextStream>

struct PictureOptions {
    ConvertOptions options;
    bool given = false; // any of --threshold, --dither, --fit
    QString problem;    // empty when they can be acted on
};
// Takes --threshold, --dither and --fit (with their values) out of `args`,
// up to a "--", leaving the rest to the command's own reading.
PictureOptions TakePictureOptions(QStringList &args);

// The picture at `path` to one bit by the options, read through the general
// reader; a picture kept at its size is at most the command line's largest.
BitPictureRead ReadConvertedPicture(const QString &path, const ConvertOptions &options);

// The arguments after the word "convert".
int RunConvertCommand(const QStringList &args, QTextStream &out, QTextStream &err);
