#pragma once
// The rules of the graph's size fields (width, height, zoom) and of "<":
// their limits, the correction of a field's text, the two readings of the
// width and height texts, and what an encoding rewrites.

#include <QString>
#include <QStringView>
#include <array>
#include <optional>

// Field indexes of the size fields.
enum GraphSizeField { WidthField = 0, HeightField = 1, ZoomField = 2 };

// Upper limits of width, height and zoom; the lower limit of all three is 1.
inline constexpr std::array<int, 3> GraphSizeLimits{96, 64, 30};
inline constexpr int GraphSizeMinimum = 1;

// The text a size field is corrected to, read leniently: the limit when above
// it, "1" when below 1; none when the text stands.
std::optional<QString> CorrectedSizeText(QStringView text, double limit);

// Width and height as the drawing and the geometry read them: each one
// number as a whole, or none.
struct StrictGraphSize {
    std::optional<double> width;
    std::optional<double> height;
};
StrictGraphSize ReadStrictGraphSize(QStringView widthText, QStringView heightText);

// Width and height as the encoding reads them: the leading number, 0 when
// there is none.
struct LenientGraphSize {
    double width = 0;
    double height = 0;
};
LenientGraphSize ReadLenientGraphSize(QStringView widthText, QStringView heightText);

// What "<" does with a buffer of the given number of characters at the given
// size: whether it must ask first (fewer bytes than the graph covers), how
// many bytes it rewrites (whole pairs), and the characters it selects after
// (the bytes beyond the graph), if any.
struct EncodingPlan {
    bool askFirst = false;
    qsizetype bytes = 0;
    std::optional<std::pair<qsizetype, qsizetype>> selection; // [from, to) in the new text
};
EncodingPlan PlanEncoding(qsizetype characters, LenientGraphSize size);
// The same for a graph that covers the given number of bytes.
EncodingPlan PlanEncoding(qsizetype characters, double covered);
