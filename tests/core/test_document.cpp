#include "document/document.h"

#include <gtest/gtest.h>

namespace {

// Sets the cells of a column band so that a step stores `cells` cells.
void paint(CellGrid &grid, int cells, bool on)
{
    for (int i = 0; i < cells; ++i)
        grid.set(i % CellGrid::Size, i / CellGrid::Size, on);
}

TEST(Document, GraphStepsAreNamedUndoCommandsThatFollowTheHistory)
{
    Document doc;
    HistoryStack *stack = doc.graphUndo();
    int recorded = 0;
    std::vector<std::vector<GridHistory::Cell>> restored;
    QObject::connect(&doc, &Document::graphStepRecorded, [&](bool) { ++recorded; });
    QObject::connect(&doc, &Document::cellsRestored, [&](const std::vector<GridHistory::Cell> &c) { restored.push_back(c); });

    doc.graphStep(QStringLiteral("stroke"), [](CellGrid &g) { g.set(1, 1, true); });
    doc.graphStep(QStringLiteral("flip"), [](CellGrid &g) { g.set(2, 2, true); });
    doc.graphStep(QStringLiteral("nothing"), [](CellGrid &) {}); // no change, no step
    EXPECT_EQ(stack->count(), 2);
    EXPECT_EQ(doc.graphHistory().steps(), 2u);
    EXPECT_EQ(stack->undoText(), QStringLiteral("flip"));
    EXPECT_EQ(recorded, 2);
    EXPECT_TRUE(doc.unsaved().graph());

    stack->undo();
    EXPECT_FALSE(doc.grid().at(2, 2));
    EXPECT_TRUE(doc.grid().at(1, 1));
    EXPECT_EQ(stack->undoText(), QStringLiteral("stroke"));
    EXPECT_EQ(stack->redoText(), QStringLiteral("flip"));
    ASSERT_EQ(restored.size(), 1u);
    ASSERT_EQ(restored[0].size(), 1u);
    EXPECT_EQ(restored[0][0].x, 2);

    stack->redo();
    EXPECT_TRUE(doc.grid().at(2, 2));
    EXPECT_EQ(doc.graphHistory().position(), 2u);

    // A new step after an undo drops what could be redone, in both.
    stack->undo();
    doc.graphStep(QStringLiteral("cell"), [](CellGrid &g) { g.set(3, 3, true); });
    EXPECT_FALSE(stack->canRedo());
    EXPECT_FALSE(doc.graphHistory().canRedo());
    EXPECT_EQ(stack->count(), 2);
}

TEST(Document, AStepBegunInsideAnotherBelongsToItAndARebuildIsNotAnEdit)
{
    Document doc;
    EXPECT_TRUE(doc.beginGraphStep(QStringLiteral("stroke")));
    doc.grid().set(0, 0, true);
    EXPECT_FALSE(doc.beginGraphStep(QStringLiteral("rebuild")));
    doc.grid().set(0, 1, true);
    doc.endGraphStep();
    EXPECT_EQ(doc.graphUndo()->count(), 1);
    EXPECT_EQ(doc.graphUndo()->undoText(), QStringLiteral("stroke"));

    doc.graphCarried();
    doc.beginGraphStep(QStringLiteral("rebuild from the buffer"));
    doc.grid().set(5, 5, true);
    doc.endGraphStep(false);
    EXPECT_EQ(doc.graphUndo()->count(), 2);
    EXPECT_FALSE(doc.unsaved().graph()) << "the buffer, not the graph, was the editor";
}

TEST(Document, TheStackKeepsOnlyTheStepsTheHistoryKeeps)
{
    Document doc;
    // Each step stores 5000 cells of two bytes; the default limit of 8 MiB
    // is far off, so lower it through many large steps instead: count the
    // steps the history keeps and compare.
    for (int i = 0; i < 1200; ++i)
        doc.graphStep(QStringLiteral("invert %1").arg(i), [i](CellGrid &g) { paint(g, 5000, i % 2 == 0); });
    const std::size_t kept = doc.graphHistory().steps();
    ASSERT_LT(kept, 1200u) << "the history dropped its oldest steps";
    EXPECT_EQ(std::size_t(doc.graphUndo()->count()), kept);
    EXPECT_EQ(doc.graphUndo()->undoText(), QStringLiteral("invert 1199"));
    EXPECT_EQ(doc.graphUndo()->command(0)->text(), QStringLiteral("invert %1").arg(1200 - kept));
    // Every step left can be undone, and no more.
    for (std::size_t i = 0; i < kept; ++i)
        doc.graphUndo()->undo();
    EXPECT_FALSE(doc.graphUndo()->canUndo());
    EXPECT_FALSE(doc.graphHistory().canUndo());
}

TEST(Document, RangeRequestsAreCheckedBeforeTheFieldsHearOfThem)
{
    Document doc;
    std::vector<std::int64_t> requested;
    int changed = 0;
    QObject::connect(&doc, &Document::rangeRequested,
                     [&](std::int64_t start, std::optional<std::int64_t>) { requested.push_back(start); });
    QObject::connect(&doc, &Document::rangeChanged, [&] { ++changed; });

    DocumentRange range{std::int64_t(16), std::int64_t(8), 2, true};
    doc.setRange(range);
    doc.setRange(range);
    EXPECT_EQ(changed, 1) << "only a change is told";

    EXPECT_FALSE(doc.requestRange(0x100, 32));
    ASSERT_EQ(requested.size(), 1u);
    EXPECT_EQ(requested[0], 0x100);

    // Eight hexadecimal digits from 8 on read as negative numbers.
    const std::optional<QString> refusal = doc.requestRange(0x80000000LL, std::nullopt);
    ASSERT_TRUE(refusal);
    EXPECT_TRUE(refusal->contains(QStringLiteral("80000000"))) << refusal->toStdString();
    EXPECT_EQ(requested.size(), 1u) << "a refusal changes nothing";

    range.hex = false;
    doc.setRange(range);
    EXPECT_FALSE(doc.requestRange(0x80000000LL, std::nullopt)) << "decimal fields reach it";
}

TEST(Document, GlyphTableIsToldOnceAChangeAndHeldToWhatTheMapDraws)
{
    Document doc;
    int changed = 0;
    QObject::connect(&doc, &Document::glyphTableChanged, [&] { ++changed; });
    EXPECT_FALSE(doc.glyphTable());

    GlyphTable font;
    font.width = 5;
    font.height = 8;
    font.stride = 6;
    font.firstChar = 32;
    doc.setGlyphTable(font, 0x41);
    doc.setGlyphTable(font, 0x41);
    EXPECT_EQ(changed, 1) << "only a change is told";
    EXPECT_EQ(doc.glyphTable(), std::optional<GlyphTable>(font));
    EXPECT_EQ(doc.glyphStart(), 0x41);
    doc.setGlyphTable(font, 0x42); // the start alone is a change
    EXPECT_EQ(changed, 2);

    GlyphTable bad;
    bad.width = 0;
    bad.height = -3;
    bad.perRow = 0;
    bad.count = -1;
    bad.stride = -5;
    doc.setGlyphTable(bad, -7);
    ASSERT_TRUE(doc.glyphTable());
    EXPECT_EQ(doc.glyphTable()->width, 1);
    EXPECT_EQ(doc.glyphTable()->height, 1);
    EXPECT_EQ(doc.glyphTable()->perRow, 1);
    EXPECT_EQ(doc.glyphTable()->count, 0);
    EXPECT_EQ(doc.glyphTable()->stride, 0);
    EXPECT_EQ(doc.glyphStart(), 0);

    doc.setGlyphTable(std::nullopt, 0);
    EXPECT_FALSE(doc.glyphTable());
    EXPECT_EQ(changed, 4);
}

} // namespace
