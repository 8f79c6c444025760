#pragma once
// One-bit picture files read and written straight from packed bits, black
// ink on white: PNG as one-bit grey, BMP with a two-colour palette, PBM raw
// (P4) or plain (P1), and XBM. The readers take every PNM (P1 to P6) and
// XBM file themselves, and a PNG or BMP only when it is one bit a pixel;
// any other picture is the general reader's (picturefiles/bitpicturefile.h).
// No QtGui: these are byte formats.

#include "graph/bitpicture.h"

#include <QByteArray>
#include <QByteArrayView>
#include <QString>
#include <QStringView>
#include <functional>
#include <optional>

enum class BitFormat {
    Png,      // 1-bit greyscale: 0 black, 1 white
    Bmp,      // 1 bit a pixel, palette black (0) and white (1), bottom row first
    Pbm,      // P4: 1 black, rows of packed bits
    PlainPbm, // P1: one digit a pixel, 1 black, lines of at most 70 characters
    Xbm,      // X11 bitmap, C source: 1 black, the leftmost pixel in bit 0
};

// Receives a file's bytes in pieces, in order; false stops the writing.
using BytePieces = std::function<bool(QByteArrayView piece)>;

// Hands the file's bytes to `put` in pieces of at most a quarter megabyte
// (a large block of the picture's own rows may go whole), so that a large
// file is never held. An XBM's macros and array are named after `name` made
// into a C identifier. Nothing for a null picture. False when `put` stopped it.
bool WriteBitPicture(const BitPicture &picture, BitFormat format, QStringView name, const BytePieces &put);

// The whole file's bytes, the same.
QByteArray EncodeBitPicture(const BitPicture &picture, BitFormat format, QStringView name = u"picture");

// What a reader found in a file.
struct BitPictureRead {
    BitPicture picture; // null when refused
    QString failure;    // why it was refused
};

// The message of a picture whose side passes the limit the caller sets.
QString PictureTooLargeText(int maxSide);

// The kinds of file the one-bit readers know by their first bytes.
enum class BitFileKind { Pnm, Xbm, Png, Bmp, Other };
BitFileKind BitFileKindOf(QByteArrayView head);

// Any PNM, plain or raw, one bit to sixteen bits a sample: a pixel is ink
// when every sample of it is 0 (black), as the general reader's rule has it.
// A side beyond maxSide is refused before any pixel is read.
BitPictureRead ReadPnm(QByteArrayView file, int maxSide);

// An X11 (char) or X10 (short) bitmap: a set bit is ink.
BitPictureRead ReadXbm(QByteArrayView file, int maxSide);

// A PNG or BMP of one bit a pixel without transparency (PNG grey, or a
// palette of at most two colours): a pixel is ink when its colour is
// opaque black. None for any other picture and for a file the reader
// cannot take whole, which the general reader then judges.
std::optional<BitPictureRead> ReadOneBitPng(QByteArrayView file, int maxSide);
std::optional<BitPictureRead> ReadOneBitBmp(QByteArrayView file, int maxSide);
