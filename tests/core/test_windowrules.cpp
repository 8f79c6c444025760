// The rules the window's handlers apply: size field corrections and readings,
// what "<" rewrites, the stepping of "<<" / ">>", and the checks of "copy it".
#include "dump/filecopy.h"
#include "graph/graphsize.h"
#include "support/files.h"
#include "text/offsetrange.h"

#include <QDir>
#include <QTemporaryDir>
#include <gtest/gtest.h>

namespace {

std::string show(const std::optional<QString> &text) { return text ? '"' + text->toStdString() + '"' : "(stands)"; }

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

TEST(GraphSizeRules, StrictAndLenientReadingsDifferOnTextsThatAreNotOneNumber)
{
    const StrictGraphSize strict = ReadStrictGraphSize(u"12a", u" 16 ");
    EXPECT_FALSE(strict.width);
    ASSERT_TRUE(strict.height);
    EXPECT_EQ(*strict.height, 16);
    const LenientGraphSize lenient = ReadLenientGraphSize(u"12a", u"x");
    EXPECT_EQ(lenient.width, 12);
    EXPECT_EQ(lenient.height, 0);
}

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
        const EncodingPlan plan = PlanEncoding(row.characters, {row.w, row.h});
        EXPECT_EQ(plan.askFirst, row.ask);
        EXPECT_EQ(plan.bytes, row.bytes);
        EXPECT_EQ(plan.selection, row.selection);
    }
}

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
    EXPECT_EQ(CheckCopy(source, dir.filePath("./a.fls")), CopyCheck::SameFile);
    EXPECT_EQ(CheckCopy(source, existing), CopyCheck::AskReplace);
    EXPECT_EQ(CheckCopy(source, dir.filePath("new.fls")), CopyCheck::Copy);
    EXPECT_EQ(CheckCopy(source, dir.path()), CopyCheck::Copy) << "a folder is not replaced; the copy reports it";
}

} // namespace
