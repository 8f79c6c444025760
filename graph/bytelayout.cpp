#include "graph/bytelayout.h"

#include "text/buffertext.h"
#include "text/textmodel.h"

#include <algorithm>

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

template <typename View>
void decode(View bufferText, std::optional<long long> width, CellGrid &grid, bool inverted)
{
    grid.clear();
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

} // namespace

void DecodeBufferText(QStringView bufferText, QStringView widthText, CellGrid &grid, bool inverted)
{
    decode(bufferText, bandWidth(widthText), grid, inverted);
}

void DecodeBufferText(const TextModel &bufferText, QStringView widthText, CellGrid &grid, bool inverted)
{
    // The decoding reads at most as many pairs as the bands that reach the
    // grid hold (with no band width, one more than a row), and a pair takes
    // at most four units.
    const std::optional<long long> width = bandWidth(widthText);
    constexpr long long bands = (CellGrid::Size + 7) / 8;
    const qsizetype size = bufferText.size();
    const long long pairs = width ? (*width > size ? size : bands * *width) : CellGrid::Size + 1;
    const qsizetype units = qsizetype(std::min<long long>(size, 4 * pairs + 4));
    bufferText.visit(0, units, [&](auto view) { decode(view, width, grid, inverted); });
}

void GridToBytes(char *data, qsizetype count, double W, double H, const CellGrid &grid, bool inverted)
{
    long long c = 0;
    long long r = 0;
    for (qsizetype k = 0; k < count; ++k) {
        // Bands only move down: once the band top is past the grid or the
        // height, no later bit has a cell.
        if (r >= CellGrid::Size || double(r) >= H)
            break;
        auto v = static_cast<std::uint8_t>(data[k]);
        for (int j = 0; j < 8; ++j) {
            // A bit whose pixel has no cell (a column past the grid, reached
            // with a width that is not whole) keeps its old value.
            if (double(r + j) < H && CellGrid::contains(c, r + j)) {
                const auto bit = std::uint8_t(1u << j);
                v = grid.at(c, r + j) != inverted ? std::uint8_t(v | bit) : std::uint8_t(v & ~bit);
            }
        }
        data[k] = static_cast<char>(v);
        ++c;
        if (double(c) == W) {
            c = 0;
            r += 8;
        }
    }
}

QByteArray GridToBytes(QByteArray out, double W, double H, const CellGrid &grid, bool inverted)
{
    // Bytes handed over whole are changed in place.
    GridToBytes(out.data(), out.size(), W, H, grid, inverted);
    return out;
}

void EncodeGridIntoText(Latin1Text &text, qsizetype bytes, double W, double H, const CellGrid &grid, bool inverted)
{
    bytes = std::clamp<qsizetype>(bytes, 0, text.size() / 2);
    char *data = text.data();
    // Two characters a byte read into the first half, back out over the whole.
    BufferTextToBytes(QLatin1StringView(data, 2 * bytes), data);
    GridToBytes(data, bytes, W, H, grid, inverted);
    ExpandBytesToBufferText(data, bytes);
    text.truncate(2 * bytes);
    text.markWithoutLineFeeds();
}
