#pragma once
// The rules of the graph's size fields (width, height, zoom) and of "<":
// their limits, the correction of a field's text, the one reading of the
// three texts into numbers, and what an encoding rewrites.

#include <QString>
#include <QStringView>
#include <array>
#include <cstdint>
#include <optional>

// Field indexes of the size fields.
enum GraphSizeField { WidthField = 0, HeightField = 1, ZoomField = 2 };

// Upper limits of width, height and zoom; the lower limit of all three is 1.
inline constexpr std::array<int, 3> GraphSizeLimits{96, 64, 30};
inline constexpr int GraphSizeMinimum = 1;

// The text a size field is corrected to, read leniently: the limit when above
// it, "1" when below 1; none when the text stands.
std::optional<QString> CorrectedSizeText(QStringView text, double limit);

// Bytes a graph covers, counted in buffer characters (two a byte); the pages
// layout's count may end in a fraction of a character. "<" asks first on a
// buffer of fewer than `askBelow` characters and selects the characters from
// `selectFrom` on when the buffer has more than `selectFrom`.
struct CoveredCharacters {
    std::int64_t askBelow = 0;
    std::int64_t selectFrom = 0;
    bool operator==(const CoveredCharacters &) const = default;
};
// Of a whole number of bytes.
constexpr CoveredCharacters CoveredBytes(std::int64_t bytes)
{
    return {2 * bytes, 2 * bytes};
}

// The graph's size fields as the graph's rules read them. Each rule has its
// own reading, kept as it always was:
struct GraphSize {
    // The strict readings, the whole text one number (blanks around it
    // allowed), or none. The canvas, its scale and the cells drawn follow
    // them, fractions and all.
    std::optional<double> width;
    std::optional<double> height;
    std::optional<double> zoom;
    // The picture the cell tool tip names at the strict readings, for the
    // band layouts (pages, pages-msb: the width whole, the height rounded
    // up) and for the others (both rounded down). None when a reading is
    // missing, below 1, above 1e15, or (bands) a width not whole.
    std::optional<std::array<std::int64_t, 2>> bandPicture;
    std::optional<std::array<std::int64_t, 2>> picture;
    // The lenient readings (the leading number, 0 when none) as whole
    // numbers: rounded down, 0 below 1, at most the cells a graph draws.
    // The picture of every layout but pages.
    std::int64_t wholeWidth = 0;
    std::int64_t wholeHeight = 0;
    // The pages layout's decoding starts a new band after this many bytes:
    // only when the width text is exactly the decimal digits of a count (no
    // sign, blank, leading zero or point), so "032" never starts one.
    std::optional<std::int64_t> decodeBandWidth;
    // The pages layout's encoding starts a new band after this many bytes:
    // only when the lenient width is whole and at least 1, so "032" does and
    // "32.5" never does.
    std::optional<std::int64_t> encodeBandWidth;
    // The pages layout's encoding writes the rows above this one: the
    // lenient height rounded up ("12.5" takes row 12), 0 when not above 0.
    std::int64_t encodeRows = 0;
    // What the pages layout's "<" covers: floor(H / 8) x W bytes of the
    // lenient readings, W fractions included.
    CoveredCharacters pagesCovered;

    bool operator==(const GraphSize &) const = default;
};

// The one place where the size fields' texts become numbers for the graph.
GraphSize ReadGraphSizeFields(QStringView widthText, QStringView heightText, QStringView zoomText = {});

// What "<" does with a buffer of the given number of characters: whether it
// must ask first (fewer bytes than the graph covers), how many bytes it
// rewrites (whole pairs), and the characters it selects after (the bytes
// beyond the graph), if any.
struct EncodingPlan {
    bool askFirst = false;
    qsizetype bytes = 0;
    std::optional<std::pair<qsizetype, qsizetype>> selection; // [from, to) in the new text
};
EncodingPlan PlanEncoding(qsizetype characters, CoveredCharacters covered);
