#pragma once
// PNG files through libpng: every colour type and depth, interlacing, and a
// transparent colour at any depth (Qt's reader refuses 16-bit pictures with
// one). The samples are taken as stored, without gamma, as the rest of the
// program sees colours. Any fault libpng finds, however small, refuses the
// file: a damaged picture would otherwise come in as blank or black cells.

#include <QByteArray>
#include <QImage>
#include <QString>

// True for bytes that begin with the PNG signature.
bool LooksLikePng(const QByteArray &bytes);

// The picture as ARGB32, or a null image and `failure` set. Pictures of
// more than maxPixels are refused before their pixels are allocated.
QImage ReadPng(const QByteArray &bytes, qint64 maxPixels, QString &failure);
