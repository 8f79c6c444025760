/*
 * Maps an edit of one offset field to the field that must follow it and writes that field's new
 * text, all through the reading and writing rules of numbers.h. OffsetRecomputeFor chooses the
 * target field and its formula, and RecomputedOffsetText applies that plan to the three current
 * texts. Hexadecimal field texts hold bare digits, so every hexadecimal reading first puts an "&H"
 * in front of them.
 */
#include "text/offsetrange.h"

#include "text/numbers.h"

namespace {

constexpr int Start = 0;
constexpr int End = 1;
constexpr int Length = 2;

// With the prefix, TextValue reads the digits as hexadecimal, and an empty field gives "&H", which
// reads as 0.
QString withHexPrefix(const QString &text) { return QStringLiteral("&H") + text; }

} // namespace

std::optional<OffsetRecompute> OffsetRecomputeFor(int fixed, int edited)
{
    // Equal indices leave no single third field to rewrite, so that case gives no plan.
    if (fixed < 0 || fixed > 2 || edited < 0 || edited > 2 || fixed == edited)
        return std::nullopt;
    // The one field that is neither fixed nor edited follows.
    switch (3 - fixed - edited) {
    // The indices 0, 1 and 2 sum to 3. With End fixed (1) and Length edited (2), 3 - 1 - 2 = 0
    // picks Start = End - Length.
    case Start:
        return OffsetRecompute{Start, End, Length, false};
    case End:
        return OffsetRecompute{End, Start, Length, true};
    default:
        return OffsetRecompute{Length, End, Start, false};
    }
}

std::optional<QString> RecomputedOffsetText(const OffsetRecompute &plan, const std::array<QString, 3> &texts,
                                            bool hex)
{
    const QString &firstText = texts.at(plan.first);
    const QString &secondText = texts.at(plan.second);
    if (hex) {
        const double first = TextValue(withHexPrefix(firstText));
        const double second = TextValue(withHexPrefix(secondText));
        return HexText(plan.add ? first + second : first - second);
    }
    // A decimal first term with stray text, such as "12x", gives no value, so the target keeps its
    // old text.
    const std::optional<double> first = StrictValue(firstText);
    if (!first)
        return std::nullopt;
    const double second = TextValue(secondText);
    return DecimalText(plan.add ? *first + second : *first - second);
}

std::optional<QString> SwitchedOffsetText(const QString &text, bool toHex)
{
    if (!toHex)
        return DecimalText(TextValue(withHexPrefix(text)));
    const std::optional<double> value = StrictValue(text);
    if (!value)
        return std::nullopt;
    return HexText(*value);
}

double OffsetValue(const QString &text, bool hex)
{
    return hex ? TextValue(withHexPrefix(text)) : TextValue(text);
}

SteppedRange StepRange(double start, double length, bool backward)
{
    // Forward from start 16 with length 8 gives 24..32, and backward gives 8..16.
    const double moved = backward ? start - length : start + length;
    return {moved, moved + length};
}
