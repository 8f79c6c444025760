#include "graph/graphsize.h"

#include "graph/geometry.h"
#include "text/numbers.h"

#include <algorithm>
#include <cmath>

namespace {

// Far beyond any buffer or picture, and exact as a double.
constexpr double Huge = 4611686018427387904.0; // 2^62

std::int64_t clampedWhole(double value)
{
    return std::int64_t(std::clamp(value, -Huge, Huge));
}

// The band changes only where the width text is exactly the digits of a
// column count: no sign, blank, leading zero or point.
std::optional<std::int64_t> digitsWidth(QStringView widthText)
{
    if (widthText.isEmpty() || widthText.size() > 18 || widthText.front() == u'0')
        return std::nullopt;
    std::int64_t w = 0;
    for (QChar ch : widthText) {
        if (ch < u'0' || ch > u'9')
            return std::nullopt;
        w = w * 10 + (ch.unicode() - u'0');
    }
    return w;
}

// The strict sides as the tool tip's picture takes them.
std::optional<std::array<std::int64_t, 2>> strictPicture(std::optional<double> width, std::optional<double> height,
                                                         bool bands)
{
    if (!width || !height)
        return std::nullopt;
    const double w = *width;
    const double h = *height;
    if (!(w >= 1) || !(h >= 1) || w > 1e15 || h > 1e15 || (bands && w != std::floor(w)))
        return std::nullopt;
    return std::array<std::int64_t, 2>{std::int64_t(w), std::int64_t(bands ? std::ceil(h) : std::floor(h))};
}

} // namespace

std::optional<QString> CorrectedSizeText(QStringView text, double limit)
{
    const double value = TextValue(text);
    if (limit < value)
        return DecimalText(limit);
    if (value < GraphSizeMinimum)
        return QString::number(GraphSizeMinimum);
    return std::nullopt;
}

GraphSize ReadGraphSizeFields(QStringView widthText, QStringView heightText, QStringView zoomText)
{
    GraphSize size;
    size.width = StrictValue(widthText);
    size.height = StrictValue(heightText);
    size.zoom = StrictValue(zoomText);
    size.bandPicture = strictPicture(size.width, size.height, true);
    size.picture = strictPicture(size.width, size.height, false);

    const double W = TextValue(widthText);
    const double H = TextValue(heightText);
    size.wholeWidth = VisibleCells(W);
    size.wholeHeight = VisibleCells(H);
    size.decodeBandWidth = digitsWidth(widthText);
    // The encoding counts columns from 1 and compares the count with W.
    if (W >= 1 && W <= Huge && W == std::floor(W))
        size.encodeBandWidth = std::int64_t(W);
    // Row r is written when r < H.
    size.encodeRows = H > 0 ? clampedWhole(std::ceil(H)) : 0;
    // A buffer of c characters holds c / 2 bytes: it is short of the covered
    // count below 2 x covered characters, and has more beyond it.
    const double twice = 2 * (std::floor(H / 8) * W);
    size.pagesCovered = {clampedWhole(std::ceil(twice)), clampedWhole(std::floor(twice))};
    return size;
}

EncodingPlan PlanEncoding(qsizetype characters, CoveredCharacters covered)
{
    EncodingPlan plan;
    plan.askFirst = characters < covered.askBelow;
    // Whole pairs only; a lone last character is dropped.
    plan.bytes = characters / 2;
    if (characters > covered.selectFrom) {
        const qsizetype length = 2 * plan.bytes;
        const qsizetype from = qsizetype(std::clamp<std::int64_t>(covered.selectFrom, 0, length));
        const qsizetype to = std::clamp<qsizetype>(characters, from, length);
        plan.selection = std::make_pair(from, to);
    }
    return plan;
}
