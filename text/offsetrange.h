#pragma once
// How the three offset fields (0 Start, 1 End, 2 Length) stay in
// End = Start + Length, and how their texts are read and rewritten when the
// writing switches between hexadecimal and decimal. Pure functions.

#include <QString>
#include <array>
#include <optional>

// The field written after an edit, and its formula: first + second when
// `add`, otherwise first - second.
struct OffsetRecompute {
    int target = 0;
    int first = 0;
    int second = 0;
    bool add = false;
};

// None when the edited field is the fixed one itself (or an index is not 0..2).
std::optional<OffsetRecompute> OffsetRecomputeFor(int fixed, int edited);

// The new text of plan.target from the three field texts. Hexadecimal: both
// terms read leniently as hex digits, an empty field being 0. Decimal: the
// first term must be one number as a whole, the second is read leniently. None
// when the first term cannot be read or the result cannot be written; the
// field then keeps its text.
std::optional<QString> RecomputedOffsetText(const OffsetRecompute &plan, const std::array<QString, 3> &texts,
                                            bool hex);

// A field's text after "HEX" was ticked (toHex) or cleared; none when the
// field keeps its text.
std::optional<QString> SwitchedOffsetText(const QString &text, bool toHex);

// The number in a field in the given writing; never fails, empty gives 0.
double OffsetValue(const QString &text, bool hex);

// "<<" (backward) and ">>": the range moved by its length, as the Start and
// End values to write.
struct SteppedRange {
    double start = 0;
    double end = 0;
};
SteppedRange StepRange(double start, double length, bool backward);
