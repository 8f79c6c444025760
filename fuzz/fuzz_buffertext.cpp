// The buffer text conversions on any text:
// - BufferTextToBytes gives ceil(L / 2) bytes for a text of L characters
//   (code points, a lone surrogate counting as one), and byte k is the
//   lenient hexadecimal reading of the characters 2k and 2k + 1;
// - BytesToBufferText of those bytes is 2 x that many upper-case hex digits
//   and reads back to the same bytes;
// - a text made only of hex digit pairs comes back upper-cased;
// - mostly plain hex (read many characters at a time) and texts stored one
//   byte a character read exactly as the pairs above say; digits written
//   one byte a character, also in place, are the same digits;
// - so do the ways large conversions run (streaming stores, a second thread
//   from any place on), given here on small texts.
#include "fuzzcheck.h"
#include "text/buffertext.h"
#include "text/numbers.h"
#include "text/textmodel.h"

using namespace Qt::StringLiterals;

#include <QList>
#include <algorithm>
#include <iterator>
#include <vector>

namespace {

bool isUpperHexDigit(QChar c) { return (c >= u'0' && c <= u'9') || (c >= u'A' && c <= u'F'); }

// The pair reader reads exactly the given bytes, and nothing past them.
void checkPairReader(const QString &text, const QByteArray &bytes)
{
    PairReader reader(text);
    std::uint8_t value = 0;
    qsizetype k = 0;
    while (reader.next(value)) {
        FUZZ_CHECK(k < bytes.size() && value == static_cast<std::uint8_t>(bytes[k]));
        ++k;
    }
    FUZZ_CHECK(k == bytes.size() && reader.position() == text.size());
}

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
    checkPairReader(text, bytes);

    const QString written = BytesToBufferText(bytes);
    FUZZ_CHECK(written.size() == 2 * bytes.size());
    for (const QChar c : written)
        FUZZ_CHECK(isUpperHexDigit(c));
    FUZZ_CHECK(BufferTextToBytes(written) == bytes);
}

// A text mostly of hex digits in both cases, with now and then a character
// the fast reading must leave to the exact rules: long runs go through the
// block path, and every block with something else in it through the pairs.
QString mostlyHex(const std::uint8_t *data, std::size_t size)
{
    static constexpr char Digits[] = "0123456789abcdefABCDEF";
    static const QString others[] = {u" "_s, u"\n"_s, u"\t"_s, u"\r"_s, u"G"_s, u"g"_s, u"/"_s, u":"_s, u"@"_s, u"`"_s,
                                     u"\u00E9"_s, u"\u00FF"_s, u"\u0130"_s, u"\U0001F600"_s,
                                     QString(QChar(char16_t(0xD800))), QString(QChar(char16_t(0xDC00))),
                                     QString(QChar(char16_t(0x0010))), QString(QChar(char16_t(0xFF10)))};
    QString text;
    for (std::size_t i = 0; i < size; ++i) {
        if (data[i] < 240) {
            // Runs of digits, so that the text is long for few input bytes.
            for (int k = 0; k < 1 + data[i] % 8; ++k)
                text += QLatin1Char(Digits[(data[i] / 8 + k * 7) % 22]);
        } else {
            text += others[data[i] % std::size(others)];
        }
    }
    return text;
}

// Streamed, split at a place the input picks (in the middle of a pair or of
// a surrogate pair, too), and both.
std::vector<ConversionPlan> plansFor(qsizetype size, std::uint8_t pick)
{
    const qsizetype split = size > 1 ? 1 + pick % (size - 1) : 0;
    return {ConversionPlan{true, 0}, ConversionPlan{false, split}, ConversionPlan{true, split},
            ConversionPlan{true, size / 2 / 64 * 64}};
}

// The whole-text conversion, fast where it can be and in every plan, gives
// the bytes of the pair reader, which reads every pair by the exact rules
// (checked against the lenient number reading in checkAnyText).
void checkFastPath(const QString &text, std::uint8_t pick)
{
    const QByteArray bytes = BufferTextToBytes(text);
    FUZZ_CHECK(bytes.size() == (CharacterCount(text) + 1) / 2);
    checkPairReader(text, bytes);

    const bool fitsLatin1 = QString::fromLatin1(text.toLatin1()) == text;
    for (const ConversionPlan &plan : plansFor(text.size(), pick)) {
        // One byte more than the text can take, to see that none is written.
        QByteArray out((text.size() + 1) / 2 + 1, '\x5A');
        FUZZ_CHECK(BufferTextToBytes(QStringView(text), out.data(), plan) == bytes.size());
        FUZZ_CHECK(out.first(bytes.size()) == bytes && out.back() == '\x5A');
        if (fitsLatin1) {
            QByteArray latin1 = text.toLatin1();
            out.fill('\x5A');
            FUZZ_CHECK(BufferTextToBytes(QLatin1StringView(latin1), out.data(), plan) == bytes.size());
            FUZZ_CHECK(out.first(bytes.size()) == bytes && out.back() == '\x5A');
            // Into its own memory: the plan's second thread is left out.
            FUZZ_CHECK(BufferTextToBytes(QLatin1StringView(latin1), latin1.data(), plan) == bytes.size());
            FUZZ_CHECK(latin1.first(bytes.size()) == bytes);
        }
    }
}

// Stored one byte a character, a text that fits reads the same.
void checkLatin1Agrees(const QString &text)
{
    if (QString::fromLatin1(text.toLatin1()) != text)
        return;
    const QByteArray latin1 = text.toLatin1();
    FUZZ_CHECK(BufferTextToBytes(QLatin1StringView(latin1)) == BufferTextToBytes(text));
    TextModel model;
    model.setText(text);
    FUZZ_CHECK(!model.isWide());
    FUZZ_CHECK(BufferTextToBytes(model) == BufferTextToBytes(text));
}

// Writing digits one byte a character, into fresh memory and in place,
// gives the digits of the two-byte writing.
void checkWriting(const std::uint8_t *data, std::size_t size)
{
    const QByteArrayView bytes(data, qsizetype(size));
    const QByteArray expected = BytesToBufferText(bytes).toLatin1();
    QByteArray out(2 * bytes.size(), '\0');
    WriteBufferText(bytes, out.data());
    FUZZ_CHECK(out == expected);
    QByteArray room(bytes.size(), '\0');
    room.append(bytes.data(), bytes.size());
    ExpandToBufferText(room.data(), bytes.size());
    FUZZ_CHECK(room == expected);
    for (const ConversionPlan &plan : plansFor(bytes.size(), size > 0 ? data[0] : 0)) {
        out.fill('\0');
        WriteBufferText(bytes, out.data(), plan);
        FUZZ_CHECK(out == expected);
    }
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
    const QString text = fuzzText(data, size);
    checkAnyText(text);
    checkLatin1Agrees(text);
    checkHexPairs(data, size);
    if (size > 0) {
        // A few dozen input bytes make a text of hundreds of characters.
        const QString hex = mostlyHex(data + 1, std::min<std::size_t>(size - 1, 96));
        checkFastPath(hex, data[0]);
        checkLatin1Agrees(hex);
    }
    checkWriting(data, size);
    return 0;
}
