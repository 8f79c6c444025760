/*
 * Finds the byte and bit of a layout that hold a cell, and writes the tool tip naming them; the
 * GraphSize overload picks the picture size for the layout and hands it to the width and height
 * overload, which asks the layout table.
 */
#include "graph/cellbyte.h"

#include "text/numbers.h"


std::optional<CellByte> CellByteAt(Layout layout, long long x, long long y, std::int64_t width, std::int64_t height)
{
    if (width < 1 || height < 1 || x < 0 || y < 0 || x >= width || y >= height)
        return std::nullopt;
    const BitPlace place = LayoutBitOfPixel(layout, LayoutLineBytes(layout, width, height), x, y);
    return CellByte{place.byte, place.bit};
}

std::optional<CellByte> CellByteAt(Layout layout, long long x, long long y, const GraphSize &size)
{
    // Band layouts are sized by bandPicture, the others by picture; with no size there is no byte.
    const auto &picture = LayoutHasBands(layout) ? size.bandPicture : size.picture;
    if (!picture)
        return std::nullopt;
    return CellByteAt(layout, x, y, (*picture)[0], (*picture)[1]);
}

QString CellByteToolTip(const CellByte &cell, double start, bool hex, std::optional<std::uint8_t> value)
{
    const double offset = start + double(cell.byte);
    const std::optional<QString> offsetText = hex ? HexText(offset) : std::optional<QString>(DecimalText(offset));
    // Two upper-case hex digits, so 10 shows as "0A".
    const QString valueText = value ? QStringLiteral("%1").arg(*value, 2, 16, QLatin1Char('0')).toUpper()
                                    : QStringLiteral("not in the buffer");
    // An offset the hex writer gives no text for shows as "out of range".
    return QStringLiteral("Offset: %1\nValue: %2\nBit: %3")
        .arg(offsetText.value_or(QStringLiteral("out of range")), valueText)
        .arg(cell.bit);
}
