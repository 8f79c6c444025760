// The buffer text conversions on any text:
// - BufferTextToBytes gives ceil(L / 2) bytes for a text of L characters
//   (code points, a lone surrogate counting as one), and byte k is the
//   lenient hexadecimal reading of the characters 2k and 2k + 1;
// - BytesToBufferText of those bytes is 2 x that many upper-case hex digits
//   and reads back to the same bytes;
// - a text made only of hex digit pairs comes back upper-cased.
#include "fuzzcheck.h"
#include "text/buffertext.h"
#include "text/numbers.h"

#include <QList>

namespace {

bool isUpperHexDigit(QChar c) { return (c >= u'0' && c <= u'9') || (c >= u'A' && c <= u'F'); }

void checkAnyText(const QString &text)
{
    // toUcs4 makes one entry of every code point and of every lone surrogate.
    const QList<uint> points = text.toUcs4();
    const qsizetype length = CharacterCount(text);
    FUZZ_CHECK(length == points.size());

    const QByteArray bytes = BufferTextToBytes(text);
    FUZZ_CHECK(bytes.size() == (length + 1) / 2);
    for (qsizetype k = 0; k < bytes.size(); ++k) {
        // Character by character: QString::fromUcs4 would drop a leading U+FEFF.
        QString pair = QStringView(QChar::fromUcs4(points[2 * k])).toString();
        if (2 * k + 1 < length)
            pair += QStringView(QChar::fromUcs4(points[2 * k + 1]));
        FUZZ_CHECK(static_cast<std::uint8_t>(bytes[k]) == TextValue(QStringLiteral("&H") + pair));
    }

    // The pair reader the decoding into the grid uses gives the same bytes
    // and ends exactly at the end of the text.
    PairReader reader(text);
    std::uint8_t value = 0;
    qsizetype k = 0;
    while (reader.next(value)) {
        FUZZ_CHECK(k < bytes.size() && value == static_cast<std::uint8_t>(bytes[k]));
        ++k;
    }
    FUZZ_CHECK(k == bytes.size() && reader.position() == text.size());

    const QString written = BytesToBufferText(bytes);
    FUZZ_CHECK(written.size() == 2 * bytes.size());
    for (const QChar c : written)
        FUZZ_CHECK(isUpperHexDigit(c));
    FUZZ_CHECK(BufferTextToBytes(written) == bytes);
}

void checkHexPairs(const std::uint8_t *data, std::size_t size)
{
    static constexpr char kDigits[] = "0123456789abcdefABCDEF";
    QString text;
    for (std::size_t i = 0; i + 1 < size; i += 2) {
        text += QLatin1Char(kDigits[data[i] % 22]);
        text += QLatin1Char(kDigits[data[i + 1] % 22]);
    }
    FUZZ_CHECK(BytesToBufferText(BufferTextToBytes(text)) == text.toUpper());
}

} // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t *data, std::size_t size)
{
    checkAnyText(fuzzText(data, size));
    checkHexPairs(data, size);
    return 0;
}
