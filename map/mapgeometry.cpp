/*
 * Converts between byte offsets and band/column cells, between band positions and int scroll
 * values, and between offsets and the offset fields' text. lead_ is the number of empty columns
 * before offset 0, chosen so that offsets equal to the phase modulo the width start a band.
 */
#include "map/mapgeometry.h"

#include "text/offsetrange.h"

#include <algorithm>
#include <limits>

MapGeometry::MapGeometry(std::int64_t fileSize, int width, int phase)
    : size_(std::max<std::int64_t>(0, fileSize)), width_(std::clamp(width, 1, MaxWidth))
{
    // For example, width 16 and phase −3 give phase 13 and lead 3. Offsets 0..12 then fill columns
    // 3..15 of band 0, and offset 13 starts band 1.
    phase_ = ((phase % width_) + width_) % width_;
    lead_ = (width_ - phase_) % width_;
}

std::int64_t MapGeometry::bandCount() const
{
    if (size_ == 0)
        return 0;
    // For example, size 20, width 16 and lead 3 give (19 + 3) / 16 + 1 = 2 bands.
    return (size_ - 1 + lead_) / width_ + 1;
}

MapCell MapGeometry::cellOf(std::int64_t offset) const
{
    const std::int64_t v = offset + lead_;
    // Floor division, so that offsets before the file land in band -1.
    std::int64_t band = v / width_;
    // C++ division truncates toward zero. So v = −1 first gives band 0, column −1, which is
    // corrected to band −1, column 15 at width 16.
    std::int64_t column = v % width_;
    if (column < 0) {
        column += width_;
        --band;
    }
    return {band, int(column)};
}

std::int64_t MapGeometry::offsetAt(std::int64_t band, int column) const
{
    return band * width_ + column - lead_;
}

std::int64_t MapGeometry::lastTop(std::int64_t visibleBands) const
{
    // Counts at least one band as visible, and never returns a value below 0.
    return std::max<std::int64_t>(0, bandCount() - std::max<std::int64_t>(1, visibleBands));
}

int ScrollMaximum(std::int64_t lastTop)
{
    return int(std::clamp<std::int64_t>(lastTop, 0, ScrollUnits));
}

int ScrollValueOfBand(std::int64_t band, std::int64_t lastTop)
{
    band = std::clamp<std::int64_t>(band, 0, std::max<std::int64_t>(0, lastTop));
    if (lastTop <= ScrollUnits)
        return int(band);
    // Rounded to the nearest unit; __int128 keeps band * units exact.
    const __int128 scaled = (__int128(band) * ScrollUnits * 2 + lastTop) / (__int128(lastTop) * 2);
    return int(scaled);
}

std::int64_t BandOfScrollValue(int value, std::int64_t lastTop)
{
    const int v = std::clamp(value, 0, ScrollMaximum(lastTop));
    if (lastTop <= ScrollUnits)
        return v;
    // The inverse, with the same rounding: value ScrollUnits gives lastTop, and 0 gives 0.
    return std::int64_t((__int128(v) * lastTop * 2 + ScrollUnits) / (__int128(ScrollUnits) * 2));
}

std::optional<QString> OffsetFieldText(std::int64_t offset, bool hex)
{
    const QString text = hex ? QString::number(offset, 16).toUpper() : QString::number(offset);
    // The fields' own reading decides: doubles, and 32-bit two's complement
    // for eight hexadecimal digits.
    const double back = OffsetValue(text, hex);
    // A text is refused when it reads back as a different value, a negative one, or one not below
    // 9e18.
    if (offset < 0 || !(back >= 0 && back < 9.0e18) || std::int64_t(back) != offset)
        return std::nullopt;
    return text;
}

std::optional<std::int64_t> ParseMapOffset(const QString &text, bool hex)
{
    const QString t = text.trimmed();
    // 19 characters is the number of decimal digits in the largest int64, so a longer text is
    // refused, leading zeros included.
    if (t.isEmpty() || t.size() > 19)
        return std::nullopt;
    for (QChar c : t) {
        // isDigit also accepts digits of other scripts. The test below 128 keeps only ASCII 0–9.
        const bool digit = c.isDigit() && c.unicode() < 128;
        const bool hexLetter = (c >= u'a' && c <= u'f') || (c >= u'A' && c <= u'F');
        if (!digit && !(hex && hexLetter))
            return std::nullopt;
    }
    bool ok = false;
    const qulonglong value = t.toULongLong(&ok, hex ? 16 : 10);
    // Values above the int64 maximum are refused, for example hexadecimal FFFFFFFFFFFFFFFF.
    if (!ok || value > qulonglong(std::numeric_limits<std::int64_t>::max()))
        return std::nullopt;
    return std::int64_t(value);
}
