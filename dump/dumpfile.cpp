#include "dump/dumpfile.h"

#include "text/buffertext.h"

#include <cerrno>
#include <cmath>
#include <functional>
#include <limits>

namespace {

constexpr std::int64_t MaxPosition = std::numeric_limits<std::int64_t>::max();

TransferResult failed(const QString &failure)
{
    return {false, {}, failure};
}

double roundHalfEven(double x)
{
    if (std::fabs(x - std::trunc(x)) == 0.5)
        return 2.0 * std::round(x / 2.0);
    return std::round(x);
}

std::optional<std::int64_t> toInt64(double x)
{
    // 2^63 itself is the first value out of range; NaN fails both tests.
    constexpr double limit = 9223372036854775808.0;
    if (!(x >= -limit && x < limit))
        return std::nullopt;
    return static_cast<std::int64_t>(x);
}

QString tooLargeToLoad()
{
    return QStringLiteral("The range is too large to load: at most %1 bytes (16 MiB) are loaded at once.")
        .arg(MaxLoadLength);
}

// Why a load of `count` bytes is refused before anything is read; none when it is not.
std::optional<QString> loadRefusal(std::int64_t count)
{
    if (count < 0)
        return SystemErrorText(EINVAL);
    if (count > MaxLoadLength)
        return tooLargeToLoad();
    return std::nullopt;
}

} // namespace

std::optional<std::int64_t> RoundedStart(double start)
{
    if (!std::isfinite(start))
        return std::nullopt;
    const std::optional<std::int64_t> position = toInt64(roundHalfEven(start + 1.0));
    if (!position || *position == std::numeric_limits<std::int64_t>::min())
        return std::nullopt;
    return *position - 1;
}

std::optional<std::int64_t> RoundedLength(double length)
{
    if (!std::isfinite(length))
        return std::nullopt;
    return toInt64(roundHalfEven(length));
}

QString UnroundedRangeFailure(double start, std::optional<double> length)
{
    if (length) {
        const std::optional<std::int64_t> count = RoundedLength(*length);
        if (!count)
            return *length > 0 ? tooLargeToLoad() : SystemErrorText(EINVAL);
        if (const std::optional<QString> refusal = loadRefusal(*count))
            return *refusal;
    }
    // What the system says of a start that no file position can hold.
    return SystemErrorText(start > 0 ? EOVERFLOW : EINVAL);
}

namespace {

// Reads the range into the memory that room(count) gives once the range has
// been checked; the part of it past the end of the file reads as 00.
TransferResult readRange(const QString &path, std::int64_t start, std::int64_t length,
                         const std::function<char *(std::int64_t)> &room)
{
    FileHandle file(path, FileHandle::Mode::LoadOrCreate);
    if (!file.isOpen())
        return failed(file.failure());

    TransferResult result;
    if (const std::optional<QString> refusal = loadRefusal(length))
        result.failure = *refusal;
    else if (start > MaxPosition - length)
        result.failure = SystemErrorText(EOVERFLOW);
    else if (const FileHandle::Read read = file.readAt(start, length, room(length)); read.error)
        result.failure = SystemErrorText(read.error);

    const QString closeFailure = file.close();
    if (result.failure.isEmpty())
        result.failure = closeFailure;
    result.ok = result.failure.isEmpty();
    return result;
}

} // namespace

TransferResult ReadDumpRange(const QString &path, std::int64_t start, std::int64_t length)
{
    QByteArray bytes;
    TransferResult result = readRange(path, start, length, [&bytes](std::int64_t count) {
        bytes = QByteArray(qsizetype(count), Qt::Uninitialized);
        return bytes.data();
    });
    if (result.ok)
        result.bytes = std::move(bytes);
    return result;
}

BufferTextLoad ReadDumpRangeAsBufferText(const QString &path, std::int64_t start, std::int64_t length)
{
    // One allocation: the bytes are read into the upper half of the text's
    // room and written out as digits in place.
    Latin1Text text;
    qsizetype count = 0;
    const TransferResult read = readRange(path, start, length, [&](std::int64_t n) {
        count = qsizetype(n);
        text = Latin1Text(2 * count);
        return text.data() + count;
    });
    BufferTextLoad load;
    load.ok = read.ok;
    load.failure = read.failure;
    if (read.ok) {
        ExpandToBufferText(text.data(), count);
        text.markWithoutLineFeeds();
        load.text = std::move(text);
    }
    return load;
}

TransferResult WriteDumpRange(const QString &path, std::int64_t start, const QByteArray &bytes, const FileSystemOps &fs)
{
    FileHandle file(path, FileHandle::Mode::SaveOrCreate, fs);
    if (!file.isOpen())
        return failed(file.failure());
    TransferResult result;
    result.failure = file.writeAt(start, bytes.constData(), bytes.size());
    const QString closeFailure = file.close();
    if (result.failure.isEmpty())
        result.failure = closeFailure;
    result.ok = result.failure.isEmpty();
    return result;
}
