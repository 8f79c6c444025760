#pragma once
// Hand-made BMP headers, for pictures whose header claims what no real
// picture would.

#include <QByteArray>
#include <QtEndian>

// A BMP file header and info header only, claiming the given size.
inline QByteArray bmpHeader(qint32 width, qint32 height, quint16 bitsPerPixel = 24)
{
    QByteArray b(54, '\0');
    b[0] = 'B';
    b[1] = 'M';
    qToLittleEndian<quint32>(54, b.data() + 2);
    qToLittleEndian<quint32>(54, b.data() + 10);
    qToLittleEndian<quint32>(40, b.data() + 14);
    qToLittleEndian<qint32>(width, b.data() + 18);
    qToLittleEndian<qint32>(height, b.data() + 22);
    qToLittleEndian<quint16>(1, b.data() + 26);
    qToLittleEndian<quint16>(bitsPerPixel, b.data() + 28);
    return b;
}
