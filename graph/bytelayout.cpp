#include "graph/bytelayout.h"

#include "text/buffertext.h"

#include <optional>

namespace {

// The band changes only where the width text is exactly the digits of a
// column count: no sign, blank, leading zero or point.
std::optional<long long> bandWidth(QStringView widthText)
{
    if (widthText.isEmpty() || widthText.size() > 18 || widthText.front() == u'0')
        return std::nullopt;
    long long w = 0;
    for (QChar ch : widthText) {
        if (ch < u'0' || ch > u'9')
            return std::nullopt;
        w = w * 10 + (ch.unicode() - u'0');
    }
    return w;
}

} // namespace

void DecodeBufferText(QStringView bufferText, QStringView widthText, CellGrid &grid, bool inverted)
{
    grid.clear();
    const std::optional<long long> width = bandWidth(widthText);
    long long x = 0;
    long long r = 0;
    PairReader pairs(bufferText);
    std::uint8_t v = 0;
    // Bands only move down, so once the band top has left the grid, or the
    // column has left it with no band change ahead, nothing later can land.
    while (r < CellGrid::Size && pairs.next(v)) {
        if (inverted)
            v = std::uint8_t(~v);
        if (x < CellGrid::Size) {
            for (int i = 0; i < 8; ++i)
                grid.set(x, r + i, (v >> i) & 1);
        } else if (!width) {
            break;
        }
        ++x;
        if (width && x == *width) {
            x = 0;
            r += 8;
        }
    }
}

QByteArray GridToBytes(const QByteArray &oldBytes, double W, double H, const CellGrid &grid, bool inverted)
{
    QByteArray out = oldBytes;
    long long c = 0;
    long long r = 0;
    for (qsizetype k = 0; k < out.size(); ++k) {
        auto v = static_cast<std::uint8_t>(out[k]);
        for (int j = 0; j < 8; ++j) {
            // A bit whose pixel has no cell (a column past the grid, reached
            // with a width that is not whole) keeps its old value.
            if (double(r + j) < H && CellGrid::contains(c, r + j)) {
                const auto bit = std::uint8_t(1u << j);
                v = grid.at(c, r + j) != inverted ? std::uint8_t(v | bit) : std::uint8_t(v & ~bit);
            }
        }
        out[k] = static_cast<char>(v);
        ++c;
        if (double(c) == W) {
            c = 0;
            r += 8;
        }
    }
    return out;
}
