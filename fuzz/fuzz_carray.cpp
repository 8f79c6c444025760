// The C array reader on any text:
// - a refusal says what and where, and gives no bytes;
// - what it reads, the writer writes and the reader reads back the same;
// - on texts of decimal and octal words between commas, blanks and line
//   breaks only, it reads exactly what a plain split and a base-8-or-10
//   reading give, and refuses exactly when one word is above 255 or no number.
//
// - picking an array of the text as a C source (the import): a reading
//   names the array among the names found, and its bytes written as a C file
//   under that name pick back the same; several arrays without a name are
//   never read; a refusal says why; every name found is picked by name,
//   and a name not found is said to be missing.
//
// Input: the text (see fuzzText).
#include "fuzzcheck.h"
#include "text/carray.h"
#include "text/csource.h"
#include "text/cwriter.h"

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

void checkPick(const QString &text)
{
    using Outcome = CSourcePick::Outcome;
    const CSourcePick pick = PickCArray(text, {});
    FUZZ_CHECK((pick.outcome == Outcome::Refused) == !pick.failure.isEmpty());
    FUZZ_CHECK(pick.outcome != Outcome::NoSuchName);
    FUZZ_CHECK(pick.outcome == Outcome::Read || pick.bytes.isEmpty());
    FUZZ_CHECK((pick.outcome == Outcome::Several) == (pick.names.size() > 1 && pick.failure.isEmpty()));
    if (pick.outcome == Outcome::Read) {
        FUZZ_CHECK(pick.names == QStringList{pick.name});
        if (!pick.bytes.isEmpty() && CNameProblem(pick.name).isEmpty()) {
            CSourceOptions o;
            o.name = pick.name;
            o.comment = CArrayComment(0, pick.bytes.size(), 1, 1, QStringLiteral("pages"));
            o.header = true;
            const CSourcePick back = PickCArray(WriteCSource(pick.bytes, o), {});
            FUZZ_CHECK(back.outcome == Outcome::Read && back.name == pick.name && back.bytes == pick.bytes);
        }
    }
    // Each name found is picked by that name: read, or refused with a reason.
    for (const QString &name : pick.names) {
        const CSourcePick named = PickCArray(text, name);
        FUZZ_CHECK(named.outcome == Outcome::Read || named.outcome == Outcome::Refused);
        FUZZ_CHECK(named.outcome != Outcome::Read || named.name == name);
    }
    // No C name holds a blank.
    FUZZ_CHECK(pick.names.isEmpty() || PickCArray(text, QStringLiteral("no such name")).outcome == Outcome::NoSuchName);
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
    checkPick(text);
    if (const auto expected = plainReading(text)) {
        FUZZ_CHECK(reading.ok == expected->has_value());
        if (reading.ok)
            FUZZ_CHECK(reading.bytes == **expected);
    }
    return 0;
}
