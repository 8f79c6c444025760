#include "graph/cellbyte.h"

#include "text/numbers.h"

#include <cmath>

std::optional<CellByte> CellByteAt(Layout layout, long long x, long long y, double width, double height)
{
    const bool bands = layout == Layout::Pages || layout == Layout::PagesMsb;
    if (!(width >= 1) || !(height >= 1) || width > 1e15 || height > 1e15 || (bands && width != std::floor(width)))
        return std::nullopt;
    const long long w = static_cast<long long>(width);
    const long long h = static_cast<long long>(bands ? std::ceil(height) : std::floor(height));
    if (x < 0 || y < 0 || x >= w || y >= h)
        return std::nullopt;
    const long long rowBytes = (w + 7) / 8;
    const long long columnBytes = (h + 7) / 8;
    switch (layout) {
    case Layout::Pages:
        return CellByte{(y / 8) * w + x, int(y % 8)};
    case Layout::PagesMsb:
        return CellByte{(y / 8) * w + x, 7 - int(y % 8)};
    case Layout::Rows:
        return CellByte{y * rowBytes + x / 8, 7 - int(x % 8)};
    case Layout::RowsLsb:
        return CellByte{y * rowBytes + x / 8, int(x % 8)};
    case Layout::Columns:
        return CellByte{x * columnBytes + y / 8, int(y % 8)};
    }
    return std::nullopt;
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
