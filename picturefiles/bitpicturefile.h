#pragma once
// Picture files to and from the one-bit picture, on the fast path where the
// file allows it: PNM and XBM by their own readers, one-bit PNG and BMP read
// straight into packed bits, any other picture through the general reader
// (LoadPicture) and its ink rule (IsInk). Writing is always one bit a pixel.

#include "fileio/fileops.h"
#include "bitfiles/bitfiles.h"

#include <QImage>
#include <QString>
#include <optional>

// The picture in a file; a side beyond maxSide is refused with
// PictureTooLargeText. A file that cannot be opened is refused in the
// system's words; one that is no picture, or is damaged, with the reason.
BitPictureRead ReadBitPictureFile(const QString &path, int maxSide);

// The format a file's name asks for, by its extension in any case: "png",
// "bmp", "pbm", "xbm"; none for any other. `plain` picks P1 for a PBM.
std::optional<BitFormat> BitFormatOfName(const QString &path, bool plain = false);
// The same by a format's name ("png", "bmp", "pbm", "xbm").
std::optional<BitFormat> BitFormatNamed(const QString &name, bool plain = false);

// Writes the picture through a flushed temporary file that takes the name;
// an XBM's names come from the file's base name. Returns why it could not,
// empty on success.
QString SaveBitPicture(const BitPicture &picture, BitFormat format, const QString &path,
                       const FileSystemOps &fs = RealFileSystem());

// A picture of any format by the ink rule, and back as black on white.
BitPicture ImageToBits(const QImage &image);
QImage BitsToImage(const BitPicture &picture);
