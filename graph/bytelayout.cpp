#include "graph/bytelayout.h"

#include "graph/layouttable.h"
#include "text/buffertext.h"
#include "text/textmodel.h"

#include <algorithm>

#include <optional>

namespace {

// This file is the pages layout, placed by the table's steps: a band's bytes
// run across one column a byte, bands start lineY rows apart, bit i lies i
// bit steps down from bit 0. The loops keep the column and the band top as
// running counts, which lets the compiler bound the rows once a byte.
constexpr LayoutSteps Pages = StepsOf(Layout::Pages);
static_assert(Pages.byteX == 1 && Pages.byteY == 0 && Pages.lineX == 0 && Pages.bitX == 0,
              "pages: bytes across a band, bits down a column");

// The cell of bit i of the byte in column x of the band whose top is row r.
constexpr PixelPlace pixelOf(std::int64_t x, std::int64_t r, int i)
{
    return {x + Pages.bit0X, r + Pages.bit0Y + i * Pages.bitY};
}

template <typename View>
void decode(View bufferText, std::optional<std::int64_t> width, CellGrid &grid, bool inverted)
{
    grid.clear();
    std::int64_t x = 0;
    std::int64_t r = 0;
    PairReader pairs(bufferText);
    std::uint8_t v = 0;
    // Bands only move down, so once the band top has left the grid, or the
    // column has left it with no band change ahead, nothing later can land.
    while (r < CellGrid::Size && pairs.next(v)) {
        if (inverted)
            v = std::uint8_t(~v);
        if (x < CellGrid::Size) {
            for (int i = 0; i < 8; ++i) {
                const PixelPlace p = pixelOf(x, r, i);
                grid.set(p.x, p.y, (v >> i) & 1);
            }
        } else if (!width) {
            break;
        }
        ++x;
        if (width && x == *width) {
            x = 0;
            r += Pages.lineY;
        }
    }
}

} // namespace

void DecodeBufferText(QStringView bufferText, std::optional<std::int64_t> bandWidth, CellGrid &grid, bool inverted)
{
    decode(bufferText, bandWidth, grid, inverted);
}

void DecodeBufferText(const TextModel &bufferText, std::optional<std::int64_t> width, CellGrid &grid, bool inverted)
{
    // The decoding reads at most as many pairs as the bands that reach the
    // grid hold (with no band width, one more than a row), and a pair takes
    // at most four units.
    constexpr long long bands = (CellGrid::Size + 7) / 8;
    const qsizetype size = bufferText.size();
    const long long pairs = width ? (*width > size ? size : bands * *width) : CellGrid::Size + 1;
    const qsizetype units = qsizetype(std::min<long long>(size, 4 * pairs + 4));
    bufferText.visit(0, units, [&](auto view) { decode(view, width, grid, inverted); });
}

void GridToBytes(char *data, qsizetype count, std::optional<std::int64_t> width, std::int64_t rows,
                 const CellGrid &grid, bool inverted)
{
    std::int64_t c = 0;
    std::int64_t r = 0;
    for (qsizetype k = 0; k < count; ++k) {
        // Bands only move down: once the band top is past the grid or the
        // rows written, no later bit has a cell.
        if (r >= CellGrid::Size || r >= rows)
            break;
        auto v = static_cast<std::uint8_t>(data[k]);
        for (int j = 0; j < 8; ++j) {
            // A bit whose pixel has no cell (a column past the grid, reached
            // with no band width) keeps its old value.
            const PixelPlace p = pixelOf(c, r, j);
            if (p.y < rows && CellGrid::contains(p.x, p.y)) {
                const auto bit = std::uint8_t(1u << j);
                v = grid.at(p.x, p.y) != inverted ? std::uint8_t(v | bit) : std::uint8_t(v & ~bit);
            }
        }
        data[k] = static_cast<char>(v);
        ++c;
        if (width && c == *width) {
            c = 0;
            r += Pages.lineY;
        }
    }
}

QByteArray GridToBytes(QByteArray out, std::optional<std::int64_t> width, std::int64_t rows, const CellGrid &grid,
                       bool inverted)
{
    // Bytes handed over whole are changed in place.
    GridToBytes(out.data(), out.size(), width, rows, grid, inverted);
    return out;
}

void EncodeGridIntoText(Latin1Text &text, qsizetype bytes, std::optional<std::int64_t> width, std::int64_t rows,
                        const CellGrid &grid, bool inverted)
{
    bytes = std::clamp<qsizetype>(bytes, 0, text.size() / 2);
    char *data = text.data();
    // Two characters a byte read into the first half, back out over the whole.
    BufferTextToBytes(QLatin1StringView(data, 2 * bytes), data);
    GridToBytes(data, bytes, width, rows, grid, inverted);
    ExpandBytesToBufferText(data, bytes);
    text.truncate(2 * bytes);
    text.markWithoutLineFeeds();
}
