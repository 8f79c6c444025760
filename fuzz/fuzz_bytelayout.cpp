// Decoding a buffer text into the grid at a width text, then encoding the
// same bytes back at that width and a height H that is a multiple of 8.
//
// Which bytes must come back unchanged: the decoding starts a new band only
// where the width text is exactly the digits of a whole number W >= 1 (else
// every byte stays in band 0); the encoding reads the width leniently and
// starts a band where the column count equals that number. Byte k keeps its
// value when
// - its band (as the encoding places it) starts at or below row H: no bit of
//   it is encoded; or
// - both place it at the same column and band, the column lies within 0..100
//   and the band's eight rows within 0..100: a whole band of the grid, each
//   of whose cells holds exactly the bit this byte put there.
// With the exact digits of W that is every byte of the whole bands in the
// grid; with any other width text, the first bytes of band 0.
//
// Input: byte 0 text mode (see fuzzText), byte 1 the width text's length
// (0..15), byte 2 the height in bands (0..15), then the width text as
// Latin-1, then the buffer text.
#include "fuzzcheck.h"
#include "graph/bytelayout.h"
#include "graph/graphsize.h"
#include "text/buffertext.h"
#include "text/numbers.h"
#include "text/textmodel.h"

#include <algorithm>
#include <cmath>
#include <optional>

namespace {

struct Place {
    long long column;
    long long top;
    bool operator==(const Place &) const = default;
};

Place placeAt(long long k, std::optional<long long> width)
{
    if (!width)
        return {k, 0};
    return {k % *width, 8 * (k / *width)};
}

// The band width the decoding uses: the text must be exactly the decimal
// digits of a number from 1 on (here at most 15 of them).
std::optional<long long> decodingWidth(QStringView text)
{
    if (text.isEmpty() || text.front() == u'0')
        return std::nullopt;
    for (const QChar c : text)
        if (c < u'0' || c > u'9')
            return std::nullopt;
    return text.toLongLong();
}

// The encoding compares the column count with the lenient reading; only a
// whole number from 1 on is ever reached (and none beyond 10^15 bytes).
std::optional<long long> encodingWidth(double w)
{
    if (w < 1 || w > 1e15 || w != std::floor(w))
        return std::nullopt;
    return static_cast<long long>(w);
}

// The encoding bit by bit over every byte, without stopping early: what the
// fast GridToBytes must give.
QByteArray encodedByEveryBit(QByteArray out, double W, double H, const CellGrid &grid)
{
    long long c = 0;
    long long r = 0;
    for (qsizetype k = 0; k < out.size(); ++k) {
        auto v = static_cast<std::uint8_t>(out[k]);
        for (int j = 0; j < 8; ++j) {
            if (double(r + j) < H && CellGrid::contains(c, r + j)) {
                const auto bit = std::uint8_t(1u << j);
                v = grid.at(c, r + j) ? std::uint8_t(v | bit) : std::uint8_t(v & ~bit);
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

} // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t *data, std::size_t size)
{
    if (size < 3)
        return 0;
    const std::size_t widthLength = std::min<std::size_t>(data[1] % 16, size - 3);
    const double H = 8.0 * (data[2] % 16);
    const QString widthText = QString::fromLatin1(reinterpret_cast<const char *>(data + 3), qsizetype(widthLength));
    const QString text = fuzzText(data[0], data + 3 + widthLength, size - 3 - widthLength);

    // The size fields as the graph reads them, checked against the rules
    // written out here.
    const GraphSize fields = ReadGraphSizeFields(widthText, QString::number(H));
    FUZZ_CHECK(fields.decodeBandWidth == decodingWidth(widthText));

    CellGrid grid;
    DecodeBufferText(text, fields.decodeBandWidth, grid);
    const QByteArray bytes = BufferTextToBytes(text);
    const QByteArray encoded = GridToBytes(bytes, fields.encodeBandWidth, fields.encodeRows, grid);
    FUZZ_CHECK(encoded.size() == bytes.size());
    FUZZ_CHECK(encoded == encodedByEveryBit(bytes, TextValue(widthText), H, grid));

    // Decoding from a text model reads only the start of the text that can
    // reach the grid, from either storage.
    TextModel model;
    model.setText(text);
    CellGrid fromModel;
    DecodeBufferText(model, fields.decodeBandWidth, fromModel);
    FUZZ_CHECK(fromModel == grid);

    // "<" in the text's own memory, for a text of one byte a character, is
    // the text of the copies above.
    if (QString::fromLatin1(text.toLatin1()) == text) {
        const qsizetype whole = text.size() / 2;
        Latin1Text own(text.size());
        std::copy_n(text.toLatin1().constData(), text.size(), own.data());
        EncodeGridIntoText(own, whole, fields.encodeBandWidth, fields.encodeRows, grid);
        const QByteArray copies = GridToBytes(bytes.first(whole), fields.encodeBandWidth, fields.encodeRows, grid);
        FUZZ_CHECK(QLatin1StringView(own.data(), own.size()) == BytesToBufferText(copies));
    }

    const std::optional<long long> decodedWidth = decodingWidth(widthText);
    const std::optional<long long> encodedWidth = encodingWidth(TextValue(widthText));
    for (qsizetype k = 0; k < bytes.size(); ++k) {
        const Place place = placeAt(k, encodedWidth);
        const bool belowGraph = place.top >= H;
        const bool wholeBandInGrid = place == placeAt(k, decodedWidth) && place.column < CellGrid::Size
                                     && place.top + 7 < CellGrid::Size;
        if (belowGraph || wholeBandInGrid)
            FUZZ_CHECK(encoded[k] == bytes[k]);
    }
    return 0;
}
