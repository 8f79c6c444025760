// The rules the window's handlers apply: size field corrections and readings,
// what "<" rewrites, the stepping of "<<" / ">>", and the checks of "copy it".
#include "dump/filecopy.h"
#include "graph/graphsize.h"
#include "support/files.h"
#include "text/offsetrange.h"

#include <QDir>
#include <QFile>
#include <QTemporaryDir>
#include <gtest/gtest.h>
#include <ostream>
#include <string>
#include <sys/stat.h>

namespace {

// Prints a correction quoted, or "(stands)" when the field keeps its text, so a failing row shows
// both sides readably.
std::string show(const std::optional<QString> &text) { return text ? '"' + text->toStdString() + '"' : "(stands)"; }

// CorrectedSizeText gives the text a size field should change to, or nothing when it stands. "200"
// with limit 96 drops to "96" and "1e9" with 64 to "64", while empty, non-numeric, negative, zero
// and "0.5" texts all rise to "1".
TEST(GraphSizeRules, ASizeTextIsHeldBetweenOneAndItsLimit)
{
    struct Row {
        const char *text;
        double limit;
        std::optional<QString> corrected;
    };
    const Row rows[] = {
        {"200", 96, "96"},   {"96", 96, std::nullopt}, {"97", 96, "96"},   {"0", 30, "1"},
        {"", 64, "1"},       {"abc", 64, "1"},         {"12a", 96, std::nullopt}, // leading number in range
        {"0.5", 30, "1"},    {"1", 30, std::nullopt},  {"-3", 64, "1"},    {"1e9", 64, "64"},
    };
    for (const Row &row : rows)
        EXPECT_EQ(show(CorrectedSizeText(QString::fromLatin1(row.text), row.limit)), show(row.corrected))
            << row.text << " limit " << row.limit;
    EXPECT_EQ(GraphSizeLimits, (std::array<int, 3>{96, 64, 30}));
}

// The strict reading takes a field only when its whole text, spaces around it allowed, is one
// number: " 16 " gives 16 and "12a" gives nothing. The lenient whole readings take the leading
// number, 12 from "12a", and 0 when there is none.
TEST(GraphSizeRules, StrictAndLenientReadingsDifferOnTextsThatAreNotOneNumber)
{
    const GraphSize strict = ReadGraphSizeFields(u"12a", u" 16 ");
    EXPECT_FALSE(strict.width);
    ASSERT_TRUE(strict.height);
    EXPECT_EQ(*strict.height, 16);
    const GraphSize lenient = ReadGraphSizeFields(u"12a", u"x");
    EXPECT_EQ(lenient.wholeWidth, 12);
    EXPECT_EQ(lenient.wholeHeight, 0);
}

// Printers for the optional fields, used by PrintTo below.
std::string show(const std::optional<double> &v) { return v ? std::to_string(*v) : "none"; }
std::string show(const std::optional<std::int64_t> &v) { return v ? std::to_string(*v) : "none"; }
std::string show(const std::optional<std::array<std::int64_t, 2>> &v)
{
    return v ? std::to_string((*v)[0]) + "x" + std::to_string((*v)[1]) : "none";
}

} // namespace

// googletest calls this to print a GraphSize when a comparison of two of them fails.
void PrintTo(const GraphSize &s, std::ostream *os)
{
    *os << "strict " << show(s.width) << " " << show(s.height) << " zoom " << show(s.zoom) << ", pictures "
        << show(s.bandPicture) << " " << show(s.picture) << ", whole " << s.wholeWidth << "x" << s.wholeHeight
        << ", bands " << show(s.decodeBandWidth) << "/" << show(s.encodeBandWidth) << ", rows " << s.encodeRows
        << ", covered [" << s.pagesCovered.askBelow << ", " << s.pagesCovered.selectFrom << "]";
}

namespace {

// Each expected value lists its fields in the order PrintTo prints them, ending with the covered
// pair. For 32 by 16 that pair is 128 twice; 12.3 by 8 covers 24.6 characters, which becomes 25 in
// the first entry and 24 in the second.
TEST(GraphSizeRules, EachRuleReadsTheFieldsItsOwnWay)
{
    // Worked by hand from the readings: strict (one number), lenient (the
    // leading number) and the width text's own digits.
    using P = std::array<std::int64_t, 2>;
    constexpr auto none = std::nullopt;
    struct Row {
        const char16_t *width, *height, *zoom;
        GraphSize expected;
    };
    const Row rows[] = {
        {u"32", u"16", u"4", {32, 16, 4, P{32, 16}, P{32, 16}, 32, 16, 32, 32, 16, {128, 128}}},
        // Not the exact digits: one band row when decoding, bands of 32 when encoding.
        {u"032", u"16", u"", {32, 16, none, P{32, 16}, P{32, 16}, 32, 16, none, 32, 16, {128, 128}}},
        {u" 32", u"8", u"", {32, 8, none, P{32, 8}, P{32, 8}, 32, 8, none, 32, 8, {64, 64}}},
        {u"&H20", u"0.5", u"", {none, 0.5, none, none, none, 32, 0, none, 32, 1, {0, 0}}},
        // A fraction never bands; a fractional height writes its last row
        // when encoding and rounds up for the band layouts' tool tip.
        {u"32.5", u"12.5", u"", {32.5, 12.5, none, none, P{32, 12}, 32, 12, none, none, 13, {65, 65}}},
        {u"8", u"12.5", u"2.5", {8, 12.5, 2.5, P{8, 13}, P{8, 12}, 8, 12, 8, 8, 13, {16, 16}}},
        // 12.3 bytes covered: 24.6 characters.
        {u"12.3", u"8", u"", {12.3, 8, none, none, P{12, 8}, 12, 8, none, none, 8, {25, 24}}},
        {u"12a", u"x", u"", {none, none, none, none, none, 12, 0, none, 12, 0, {0, 0}}},
        {u"", u"", u"", {none, none, none, none, none, 0, 0, none, none, 0, {0, 0}}},
        {u"0", u"8", u"", {0, 8, none, none, none, 0, 8, none, none, 8, {0, 0}}},
        {u"12", u"-8", u"", {12, -8, none, none, none, 12, 0, 12, 12, 0, {-24, -24}}},
        // The whole readings stop at the cells a graph draws.
        {u"5000", u"2000", u"", {5000, 2000, none, P{5000, 2000}, P{5000, 2000}, 1024, 1024, 5000, 5000, 2000,
                                  {2500000, 2500000}}},
    };
    for (const Row &row : rows) {
        SCOPED_TRACE(QString::fromUtf16(row.width).toStdString() + " / " + QString::fromUtf16(row.height).toStdString());
        EXPECT_EQ(ReadGraphSizeFields(QStringView(row.width), QStringView(row.height), QStringView(row.zoom)),
                  row.expected);
    }
}

// In every row bytes is the character count halved and rounded down: 4 gives 2, 3 gives 1, 6 gives
// 3. askFirst is set in the rows with fewer characters than the graph covers, such as 2 characters
// against 2 by 8. The selection marks characters beyond the covered ones, such as 2 to 6 for 6
// characters against 1 by 12.
TEST(EncodingPlan, AsksBelowTheCoveredBytesAndSelectsWhatLiesBeyond)
{
    struct Row {
        const char *name;
        qsizetype characters;
        double w, h;
        bool ask;
        qsizetype bytes;
        std::optional<std::pair<qsizetype, qsizetype>> selection;
    };
    const Row rows[] = {
        {"exactly covered", 4, 2, 8, false, 2, std::nullopt},
        {"fewer bytes than covered", 2, 2, 8, true, 1, std::nullopt},
        {"partial band covers nothing", 4, 1, 4, false, 2, std::make_pair(0, 4)},
        {"bytes beyond one band", 6, 1, 12, false, 3, std::make_pair(2, 6)},
        {"lone last character dropped", 3, 1, 4, false, 1, std::make_pair(0, 2)},
        {"empty buffer, empty graph", 0, 1, 4, false, 0, std::nullopt},
        {"empty buffer", 0, 32, 16, true, 0, std::nullopt},
    };
    for (const Row &row : rows) {
        SCOPED_TRACE(row.name);
        const EncodingPlan plan = PlanEncoding(
            row.characters, ReadGraphSizeFields(QString::number(row.w), QString::number(row.h)).pagesCovered);
        EXPECT_EQ(plan.askFirst, row.ask);
        EXPECT_EQ(plan.bytes, row.bytes);
        EXPECT_EQ(plan.selection, row.selection);
    }
}

// The range shifts by its own length: from 16 with 8, forward gives 24 to 32 and backward gives 8
// to 16.
TEST(StepRange, MovesByTheLengthBothWays)
{
    const SteppedRange next = StepRange(16, 8, false);
    EXPECT_EQ(next.start, 24);
    EXPECT_EQ(next.end, 32);
    const SteppedRange previous = StepRange(16, 8, true);
    EXPECT_EQ(previous.start, 8);
    EXPECT_EQ(previous.end, 16);
    // Before the file's start the values go negative; the writing refuses them later.
    EXPECT_EQ(StepRange(4, 8, true).start, -4);
}

// CheckCopy's verdicts come in a fixed order: a missing source first, then the same file, then
// what lies at the destination. Both files hold two bytes written by store() in a temporary folder
// that is removed with the test.
TEST(CopyChecks, ComeInTheirOrder)
{
    QTemporaryDir dir;
    ASSERT_TRUE(dir.isValid());
    const QString source = dir.filePath("a.fls");
    const QString existing = dir.filePath("b.fls");
    store(source, "ab");
    store(existing, "cd");
    EXPECT_EQ(CheckCopy(QString(), existing), CopyCheck::NoSource) << "no source comes before an existing target";
    EXPECT_EQ(CheckCopy(source, source), CopyCheck::SameFile);
    // A different spelling of the same path still counts as the same file.
    EXPECT_EQ(CheckCopy(source, dir.filePath("./a.fls")), CopyCheck::SameFile);
    EXPECT_EQ(CheckCopy(source, existing), CopyCheck::AskReplace);
    EXPECT_EQ(CheckCopy(source, dir.filePath("new.fls")), CopyCheck::Copy);
    EXPECT_EQ(CheckCopy(source, dir.path()), CopyCheck::Copy) << "a folder is not replaced; the copy reports it";
    // Written into, not replaced: asked in other words.
    const QString fifo = dir.filePath("pipe");
    // A FIFO, a symbolic link to it and /dev/null would be written into rather than replaced, so
    // each of them gets AskWriteInto.
    ASSERT_EQ(::mkfifo(QFile::encodeName(fifo).constData(), 0600), 0);
    ASSERT_TRUE(QFile::link(fifo, dir.filePath("link")));
    for (const QString &destination : {fifo, dir.filePath("link"), QStringLiteral("/dev/null")})
        EXPECT_EQ(CheckCopy(source, destination), CopyCheck::AskWriteInto) << destination.toStdString();
    EXPECT_EQ(CheckCopy(fifo, dir.filePath("link")), CopyCheck::SameFile) << "the same file comes first";
}

} // namespace
