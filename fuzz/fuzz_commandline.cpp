// The command line's number and option reading on any arguments:
// - a number is read exactly when it is decimal digits, or "0x"/"0X" and
//   hexadecimal digits, of a value up to 2^63 - 1, and then to that value;
//   every value written in either way reads back;
// - arguments the commands accept give W and H from 1 to 4096, a range that
//   ends within 64-bit offsets, the right count of files and a known output
//   extension; arguments they refuse name the problem.
//
// Input: byte 0 picks the command (even export, odd import), the rest is
// the arguments, split at 0 bytes, as UTF-8.
#include "commands/transfercommands.h"
#include "fuzzcheck.h"

#include <QFileInfo>
#include <limits>

namespace {

// Independent reading in 128 bits: none for a malformed or too large text.
std::optional<std::int64_t> expectedNumber(QStringView text)
{
    const bool hex = text.size() > 2 && text[0] == u'0' && (text[1] == u'x' || text[1] == u'X');
    const QStringView digits = hex ? text.sliced(2) : text;
    if (digits.isEmpty())
        return std::nullopt;
    unsigned __int128 value = 0;
    for (const QChar c : digits) {
        int d = -1;
        if (c >= u'0' && c <= u'9')
            d = c.unicode() - u'0';
        else if (hex && c >= u'a' && c <= u'f')
            d = c.unicode() - u'a' + 10;
        else if (hex && c >= u'A' && c <= u'F')
            d = c.unicode() - u'A' + 10;
        if (d < 0)
            return std::nullopt;
        value = value * (hex ? 16 : 10) + unsigned(d);
        if (value > (unsigned __int128)std::numeric_limits<std::int64_t>::max())
            return std::nullopt;
    }
    return std::int64_t(value);
}

} // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t *data, std::size_t size)
{
    if (size < 1)
        return 0;
    const bool exporting = data[0] % 2 == 0;
    const QList<QByteArray> parts = QByteArray(reinterpret_cast<const char *>(data + 1), qsizetype(size - 1)).split('\0');
    QStringList args;
    for (const QByteArray &part : parts)
        args << QString::fromUtf8(part);

    for (const QString &arg : args) {
        const CommandNumber number = ParseCommandNumber(arg);
        FUZZ_CHECK(number.value == expectedNumber(arg));
        FUZZ_CHECK(number.value.has_value() == number.problem.isEmpty());
        if (number.value) {
            FUZZ_CHECK(ParseCommandNumber(QString::number(*number.value)).value == number.value);
            FUZZ_CHECK(ParseCommandNumber(QStringLiteral("0x") + QString::number(*number.value, 16)).value == number.value);
        }
    }

    const CommandArguments parsed = exporting ? ParseExportArguments(args) : ParseImportArguments(args);
    if (parsed.help) {
        FUZZ_CHECK(args.contains(QStringLiteral("--help")) || args.contains(QStringLiteral("-h")));
        return 0;
    }
    if (!parsed.problem.isEmpty())
        return 0;
    FUZZ_CHECK(parsed.start >= 0);
    bool startGiven = false;
    for (const QString &arg : args)
        startGiven = startGiven || arg == QLatin1String("--start") || arg.startsWith(QLatin1String("--start="));
    FUZZ_CHECK(startGiven);
    FUZZ_CHECK(parsed.files.size() == (exporting ? 1 : 2));
    for (const QString &file : parsed.files)
        FUZZ_CHECK(!file.isEmpty());
    if (exporting) {
        FUZZ_CHECK(parsed.width >= 1 && parsed.width <= MaxCommandSide);
        FUZZ_CHECK(parsed.height >= 1 && parsed.height <= MaxCommandSide);
        const std::int64_t count = LayoutByteCount(parsed.choice.layout, parsed.width, parsed.height);
        FUZZ_CHECK(count >= 1 && parsed.start <= std::numeric_limits<std::int64_t>::max() - count);
        FUZZ_CHECK(QStringList({"bmp", "png", "pbm", "xbm", "c"}).contains(parsed.format));
        bool formatGiven = false;
        for (const QString &arg : args)
            formatGiven = formatGiven || arg == QLatin1String("--format") || arg.startsWith(QLatin1String("--format="));
        // Without --format the name decides; standard output has none.
        const QString suffix = QFileInfo(parsed.output).suffix().toLower();
        if (!formatGiven)
            FUZZ_CHECK(parsed.output != QLatin1String("-")
                       && parsed.format == (suffix == QLatin1String("h") ? QStringLiteral("c") : suffix));
    } else {
        FUZZ_CHECK(parsed.output.isEmpty() && parsed.format.isEmpty() && parsed.width == 0 && parsed.height == 0);
    }
    return 0;
}
