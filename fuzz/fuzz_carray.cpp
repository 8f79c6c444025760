// The C array reader on any text:
// - a refusal says what and where, and gives no bytes;
// - what it reads, the writer writes and the reader reads back the same;
// - on texts of decimal and octal words between commas, blanks and line
//   breaks only, it reads exactly what a plain split and a base-8-or-10
//   reading give, and refuses exactly when one word is above 255 or no number.
//
// Input: the text (see fuzzText).
#include "fuzzcheck.h"
#include "text/carray.h"

#include <optional>

namespace {

// The expected reading when every character is a decimal digit or one of
// ", \n"; none when the text holds anything else.
std::optional<std::optional<QByteArray>> plainReading(QStringView text)
{
    QByteArray bytes;
    bool refused = false;
    qsizetype i = 0;
    while (i < text.size()) {
        const QChar c = text[i];
        if (c == u',' || c == u' ' || c == u'\n') {
            ++i;
            continue;
        }
        if (c < u'0' || c > u'9')
            return std::nullopt;
        qsizetype j = i;
        while (j < text.size() && text[j] >= u'0' && text[j] <= u'9')
            ++j;
        if (j < text.size() && !(text[j] == u',' || text[j] == u' ' || text[j] == u'\n'))
            return std::nullopt;
        const QStringView word = text.sliced(i, j - i);
        const int base = word.size() > 1 && word[0] == u'0' ? 8 : 10;
        long long value = 0;
        bool bad = false;
        for (const QChar d : word) {
            const int digit = d.unicode() - u'0';
            if (digit >= base)
                bad = true;
            value = std::min(value * base + digit, 1000LL);
        }
        if (bad || value > 255)
            refused = true;
        else
            bytes.append(char(value));
        i = j;
    }
    if (refused)
        return std::optional<QByteArray>();
    return std::optional<QByteArray>(bytes);
}

} // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t *data, std::size_t size)
{
    const QString text = fuzzText(data, size);
    const CArrayReading reading = ReadCArray(text);
    FUZZ_CHECK(reading.ok == reading.failure.isEmpty());
    if (!reading.ok) {
        FUZZ_CHECK(reading.bytes.isEmpty());
        FUZZ_CHECK(reading.failure.contains(QLatin1String("line")));
    } else {
        FUZZ_CHECK(ReadCArray(BytesToCArray(reading.bytes, CArrayComment(0, reading.bytes.size(), 1, 1, "pages"))).bytes
                   == reading.bytes);
    }
    if (const auto expected = plainReading(text)) {
        FUZZ_CHECK(reading.ok == expected->has_value());
        if (reading.ok)
            FUZZ_CHECK(reading.bytes == **expected);
    }
    return 0;
}
