#include "graph/cellbyte.h"

#include "text/numbers.h"

#include <cmath>

std::optional<CellByte> CellByteAt(long long x, long long y, double width, double height)
{
    if (!(width >= 1) || !(height > 0) || width != std::floor(width) || width > 1e15)
        return std::nullopt;
    const long long w = static_cast<long long>(width);
    if (x < 0 || y < 0 || x >= w || double(y) >= height)
        return std::nullopt;
    return CellByte{(y / 8) * w + x, int(y % 8)};
}

QString CellByteToolTip(const CellByte &cell, double start, bool hex, std::optional<std::uint8_t> value)
{
    const double offset = start + double(cell.byte);
    const std::optional<QString> offsetText = hex ? HexText(offset) : std::optional<QString>(DecimalText(offset));
    const QString valueText = value ? QStringLiteral("%1").arg(*value, 2, 16, QLatin1Char('0')).toUpper()
                                    : QStringLiteral("not in the buffer");
    return QStringLiteral("Offset: %1\nValue: %2\nBit: %3")
        .arg(offsetText.value_or(QStringLiteral("out of range")), valueText)
        .arg(cell.bit);
}
