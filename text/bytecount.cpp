/*
 * Writes a text's byte count at two characters per byte, so 3 characters give "1" then
 * decimalPoint then "5".
 */
#include "text/bytecount.h"

QString ByteCountText(qsizetype characters, const QString &decimalPoint)
{
    QString text = QString::number(characters / 2);
    if (characters % 2 != 0)
        text += decimalPoint + QLatin1Char('5');
    return text;
}
