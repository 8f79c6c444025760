#pragma once
// Pictures to one bit on the command line:
//   --threshold P, --dither D and --fit WxH for `import`: without them the
//   import keeps its exact rule (only opaque black is ink);
//   `quillbit convert` writes the one-bit picture (or a C array) of any
//   picture without a dump. --width or --height scales to that side, the
//   other following the aspect; both together are refused (they would not
//   keep it, and a script asking for W x H expects that size): --fit WxH
//   scales into a box.

#include "cli/optionreader.h"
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
// --threshold, --dither and --fit among the command's options.
PictureOptions ReadPictureOptions(const OptionValues &values);

// The picture at `path` to one bit by the options, read through the general
// reader; a picture kept at its size is at most the command line's largest.
BitPictureRead ReadConvertedPicture(const QString &path, const ConvertOptions &options);

// The arguments after the word "convert".
int RunConvertCommand(const QStringList &args, QTextStream &out, QTextStream &err);
