#pragma once
#include <QString>

// The buffer's byte count for a text of the given number of characters:
// "16", "0", or a half written with the given decimal separator ("1,5").
QString ByteCountText(qsizetype characters, const QString &decimalPoint);
