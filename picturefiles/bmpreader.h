#pragma once
// An exact reader of BMP files, Windows and OS/2 kinds: every header size
// (12, 16..64, 40, 52, 56, 108, 124), 1, 2, 4, 8, 16, 24, 32 and 64 bits a
// pixel, palettes, bit fields of any width with or without alpha, RLE4,
// RLE8, OS/2's RLE24 and its one-bit Huffman code (fax Group 3's
// one-dimensional code), and an embedded PNG or JPEG. Anything the header
// and the data do not agree on is refused with what is wrong, rather than
// guessed at. QtGui only.

#include <QByteArray>
#include <QImage>
#include <QString>

// True for bytes that begin like a BMP file ("BM").
bool LooksLikeBmp(const QByteArray &bytes);

// The picture as ARGB32; pixels an RLE picture leaves out are transparent.
// A null image and `failure` set when refused. Pictures of more than
// maxPixels are refused before anything is allocated for them.
QImage ReadBmp(const QByteArray &bytes, qint64 maxPixels, QString &failure);
