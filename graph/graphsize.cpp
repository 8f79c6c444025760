#include "graph/graphsize.h"

#include "text/numbers.h"

#include <algorithm>
#include <cmath>

std::optional<QString> CorrectedSizeText(QStringView text, double limit)
{
    const double value = TextValue(text);
    if (limit < value)
        return DecimalText(limit);
    if (value < GraphSizeMinimum)
        return QString::number(GraphSizeMinimum);
    return std::nullopt;
}

StrictGraphSize ReadStrictGraphSize(QStringView widthText, QStringView heightText)
{
    return {StrictValue(widthText), StrictValue(heightText)};
}

LenientGraphSize ReadLenientGraphSize(QStringView widthText, QStringView heightText)
{
    return {TextValue(widthText), TextValue(heightText)};
}

EncodingPlan PlanEncoding(qsizetype characters, LenientGraphSize size)
{
    return PlanEncoding(characters, std::floor(size.height / 8) * size.width);
}

EncodingPlan PlanEncoding(qsizetype characters, double covered)
{
    EncodingPlan plan;
    const double n = characters / 2.0;
    plan.askFirst = n < covered;
    // Whole pairs only; a lone last character is dropped.
    plan.bytes = characters / 2;
    if (n > covered) {
        const qsizetype length = 2 * plan.bytes;
        const qsizetype from = std::clamp<qsizetype>(qsizetype(2 * covered), 0, length);
        const qsizetype to = std::clamp<qsizetype>(qsizetype(2 * n), from, length);
        plan.selection = std::make_pair(from, to);
    }
    return plan;
}
