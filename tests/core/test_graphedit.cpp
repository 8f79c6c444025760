// Undo history, transforms and the cell-to-byte reading of the graph.

#include "graph/cellbyte.h"
#include "graph/gridhistory.h"
#include "graph/gridtransform.h"
#include "support/cells.h"

#include <gtest/gtest.h>

namespace {

// Sets each listed cell and leaves every other cell clear; a coordinate listed twice just sets the
// same cell again.
CellGrid gridOf(const Cells &cells)
{
    CellGrid grid;
    for (const auto &[x, y] : cells)
        grid.set(x, y, true);
    return grid;
}

// Reduces the changed cells that undo or redo report to a set of coordinates, so the comparisons
// ignore the order of the list and any repeats in it.
Cells cellsOf(const std::vector<GridHistory::Cell> &changed)
{
    Cells cells;
    for (const GridHistory::Cell &c : changed)
        cells.insert({c.x, c.y});
    return cells;
}

} // namespace

TEST(GridHistory, UndoAndRedoRestoreExactlyTheChangedCells)
{
    GridHistory history;
    // The start state has the single cell (5,5); the first step sets (0,0) and (100,100) and
    // clears (5,5), so it changes three cells.
    CellGrid grid = gridOf({{5, 5}});
    const CellGrid start = grid;

    CellGrid before = grid;
    grid.set(0, 0, true);
    grid.set(100, 100, true); // the far corner packs like any other cell
    grid.set(5, 5, false);
    // record compares the grid before and after the edit, and returns true here because they
    // differ.
    ASSERT_TRUE(history.record(before, grid));
    const CellGrid afterFirst = grid;
    before = grid;
    grid.set(1, 0, true);
    ASSERT_TRUE(history.record(before, grid));
    EXPECT_EQ(history.steps(), 2u);

    // Undo reports only the cell of the last step, (1,0), and rewinds the grid to the state after
    // the first step.
    EXPECT_EQ(cellsOf(history.undo(grid)), (Cells{{1, 0}}));
    EXPECT_EQ(grid, afterFirst);
    EXPECT_EQ(cellsOf(history.undo(grid)), (Cells{{0, 0}, {100, 100}, {5, 5}}));
    EXPECT_EQ(grid, start);
    EXPECT_FALSE(history.canUndo());
    // With both steps undone, a further undo returns an empty list and leaves the grid as it is.
    EXPECT_TRUE(history.undo(grid).empty()) << "nothing to undo changes nothing";
    EXPECT_EQ(grid, start);

    EXPECT_EQ(cellsOf(history.redo(grid)), (Cells{{0, 0}, {100, 100}, {5, 5}}));
    EXPECT_EQ(grid, afterFirst);
    // The second redo replays the (1,0) step, so the grid holds (0,0), (1,0) and (100,100), with
    // (5,5) still cleared.
    history.redo(grid);
    EXPECT_EQ(setCells(grid), (Cells{{0, 0}, {1, 0}, {100, 100}}));
    EXPECT_FALSE(history.canRedo());
    EXPECT_TRUE(history.redo(grid).empty());
}

TEST(GridHistory, ANewStepAfterUndoEndsTheUndoneBranch)
{
    GridHistory history;
    CellGrid grid;
    // Three steps set (0,0), (1,0) and (2,0) in turn; the two undos below leave only (0,0).
    for (int x = 0; x < 3; ++x) {
        const CellGrid before = grid;
        grid.set(x, 0, true);
        history.record(before, grid);
    }
    history.undo(grid);
    history.undo(grid);
    // A step that changes nothing is no step and keeps the branch.
    EXPECT_FALSE(history.record(grid, grid));
    EXPECT_TRUE(history.canRedo());

    const CellGrid before = grid;
    grid.set(7, 7, true);
    // The new step drops the two undone steps, so the history holds two: the (0,0) step and the
    // (7,7) step.
    ASSERT_TRUE(history.record(before, grid));
    EXPECT_FALSE(history.canRedo()) << "redo after a new edit does nothing";
    EXPECT_TRUE(history.redo(grid).empty());
    EXPECT_EQ(history.steps(), 2u);
    // Two undos remove (7,7) and then (0,0) and leave an empty grid, which shows the dropped (1,0)
    // and (2,0) steps are gone.
    history.undo(grid);
    history.undo(grid);
    EXPECT_TRUE(setCells(grid).empty());
}

TEST(GridHistory, OldestStepsGoOnceTheLimitIsReached)
{
    GridHistory history;
    history.setByteLimit(1000); // 500 cells
    CellGrid grid;
    for (int step = 0; step < 10; ++step) {
        const CellGrid before = grid;
        // Invert on a 10 x 10 graph flips all 100 cells, so the grid alternates between clear and
        // full, and ten such steps go past the 1000-byte limit.
        ApplyTransform(GridTransform::Invert, grid, 10, 10); // 100 cells a step
        history.record(before, grid);
    }
    EXPECT_LT(history.steps(), 10u);
    EXPECT_GE(history.steps(), 3u);
    // What is left still undoes correctly: an even number of inversions from clear.
    const std::size_t left = history.steps();
    while (history.canUndo())
        history.undo(grid);
    // Ten inversions leave the grid clear. Undoing the kept steps leaves 10 - left inversions
    // applied: with left = 4, six remain and the grid is clear; with left = 5, five remain and all
    // 100 cells are set.
    EXPECT_EQ(setCells(grid).empty(), (10 - left) % 2 == 0);

    // A single step larger than the limit is kept.
    GridHistory small;
    // A 20 x 20 inversion changes 400 cells, far past a 10-byte limit, yet the test expects record
    // to keep it and undo to clear it.
    small.setByteLimit(10);
    CellGrid other;
    const CellGrid before = other;
    ApplyTransform(GridTransform::Invert, other, 20, 20);
    small.record(before, other);
    EXPECT_EQ(small.steps(), 1u);
    small.undo(other);
    EXPECT_TRUE(setCells(other).empty());
}

TEST(GridTransform, EachTransformOnAFixture)
{
    // An L in a 4 x 3 graph, and a cell outside it that no transform touches.
    //   X . . .
    //   X . . .
    //   X X . .
    const Cells fixture{{0, 0}, {0, 1}, {0, 2}, {1, 2}};
    const std::pair<int, int> outside{6, 6};
    struct Case {
        const char *name;
        GridTransform transform;
        Cells expected;
    };
    // The expected cells in the 4 x 3 graph are traced from the L. Shift left moves x to x - 1, so
    // only (1,2) survives, as (0,2). Flip horizontal maps x to 3 - x and flip vertical maps y to 2
    // - y. Invert sets the 12 - 4 = 8 cells that were clear.
    const Case cases[] = {
        {"shift left loses the left column", GridTransform::ShiftLeft, {{0, 2}}},
        {"shift right", GridTransform::ShiftRight, {{1, 0}, {1, 1}, {1, 2}, {2, 2}}},
        {"shift up loses the top row", GridTransform::ShiftUp, {{0, 0}, {0, 1}, {1, 1}}},
        {"shift down loses the bottom row", GridTransform::ShiftDown, {{0, 1}, {0, 2}}},
        {"flip horizontally", GridTransform::FlipHorizontal, {{3, 0}, {3, 1}, {3, 2}, {2, 2}}},
        {"flip vertically", GridTransform::FlipVertical, {{0, 0}, {1, 0}, {0, 1}, {0, 2}}},
        {"invert", GridTransform::Invert,
         {{1, 0}, {2, 0}, {3, 0}, {1, 1}, {2, 1}, {3, 1}, {2, 2}, {3, 2}}},
        {"clear", GridTransform::Clear, {}},
    };
    for (const Case &c : cases) {
        SCOPED_TRACE(c.name);
        CellGrid grid = gridOf(fixture);
        grid.set(outside.first, outside.second, true);
        // These two cells sit one step past the right and bottom edges, so an off-by-one bound in
        // a transform would touch them.
        grid.set(4, 0, true); // right beside the graph
        grid.set(0, 3, true); // right below it
        ApplyTransform(c.transform, grid, 4, 3);
        // setCells with a width and height compares only the cells inside the graph, so the
        // outside cells set above do not enter the expected sets.
        EXPECT_EQ(setCells(grid, 4, 3), c.expected);
        EXPECT_TRUE(grid.at(6, 6) && grid.at(4, 0) && grid.at(0, 3)) << "cells outside the graph stay";
    }
}

TEST(GridTransform, TransformThenItsInverseGivesThePictureBack)
{
    // A picture with clear edges, so that no shift loses a cell.
    const Cells picture{{1, 1}, {2, 1}, {3, 2}, {2, 3}, {4, 4}};
    const std::pair<GridTransform, GridTransform> pairs[] = {
        {GridTransform::ShiftLeft, GridTransform::ShiftRight}, {GridTransform::ShiftRight, GridTransform::ShiftLeft},
        {GridTransform::ShiftUp, GridTransform::ShiftDown},    {GridTransform::ShiftDown, GridTransform::ShiftUp},
        {GridTransform::FlipHorizontal, GridTransform::FlipHorizontal},
        {GridTransform::FlipVertical, GridTransform::FlipVertical},
        {GridTransform::Invert, GridTransform::Invert},
    };
    for (const auto &[forth, back] : pairs) {
        for (const auto &[w, h] : {std::pair{6, 6}, std::pair{7, 6}, std::pair{96, 64}}) {
            CellGrid grid = gridOf(picture);
            ApplyTransform(forth, grid, w, h);
            // Each forward transform must change the picture, so a pair cannot pass by both steps
            // doing nothing.
            EXPECT_NE(setCells(grid), picture) << int(forth) << " changes the picture";
            ApplyTransform(back, grid, w, h);
            EXPECT_EQ(setCells(grid), picture) << int(forth) << " at " << w << "x" << h;
        }
    }
}

TEST(GridTransform, OneCellAndEmptyGraphs)
{
    // A 1 x 1 graph covers only (0,0); (1,0) lies outside it and must survive every transform
    // below.
    CellGrid grid = gridOf({{0, 0}, {1, 0}});
    for (GridTransform t : {GridTransform::FlipHorizontal, GridTransform::FlipVertical}) {
        ApplyTransform(t, grid, 1, 1);
        EXPECT_EQ(setCells(grid), (Cells{{0, 0}, {1, 0}}));
    }
    ApplyTransform(GridTransform::ShiftRight, grid, 1, 1); // the one cell leaves, a clear one comes in
    EXPECT_EQ(setCells(grid), (Cells{{1, 0}}));
    // A zero or negative width or height gives an empty graph, so Invert changes nothing.
    for (const auto &[w, h] : {std::pair{0LL, 5LL}, std::pair{5LL, 0LL}, std::pair{-3LL, -3LL}}) {
        ApplyTransform(GridTransform::Invert, grid, w, h);
        EXPECT_EQ(setCells(grid), (Cells{{1, 0}}));
    }
    // A size beyond the grid is bounded by it.
    ApplyTransform(GridTransform::Invert, grid, 1000, 1000);
    // Inverting the whole grid sets every cell but (1,0), the one cell that was set, which gives
    // Size * Size - 1.
    EXPECT_EQ(setCells(grid).size(), std::size_t(CellGrid::Size * CellGrid::Size - 1));
}

TEST(CellByte, TheLayoutReadBackwards)
{
    struct Case {
        long long x, y;
        double w, h;
        std::optional<std::pair<long long, int>> expected;
    };
    // Under the Pages layout a pixel (x, y) in a graph W wide sits in byte (y / 8) * W + x, at bit
    // y % 8. For example (1,13) with W = 2 gives byte 1 * 2 + 1 = 3 and bit 5. The sizes pass
    // through QString::number, so they are read as text, the way the size fields give them.
    const Case cases[] = {
        {0, 0, 32, 16, {{0, 0}}},
        {31, 7, 32, 16, {{31, 7}}},
        {0, 8, 32, 16, {{32, 0}}}, // the second band starts after W bytes
        {5, 13, 2, 16, std::nullopt}, // beyond the width
        {1, 13, 2, 16, {{3, 5}}},
        {0, 16, 32, 16, std::nullopt}, // below the height
        {0, 11, 1, 12, {{1, 3}}}, // a partial last band
        {0, 0, 12.5, 8, std::nullopt}, // no whole number of columns
        {-1, 0, 32, 16, std::nullopt},
    };
    for (const Case &c : cases) {
        const std::optional<CellByte> got
            = CellByteAt(Layout::Pages, c.x, c.y, ReadGraphSizeFields(QString::number(c.w), QString::number(c.h)));
        ASSERT_EQ(got.has_value(), c.expected.has_value()) << c.x << "," << c.y;
        if (got) {
            EXPECT_EQ(got->byte, c.expected->first) << c.x << "," << c.y;
            EXPECT_EQ(got->bit, c.expected->second) << c.x << "," << c.y;
        }
    }
}

TEST(CellByte, EveryLayoutReadBackwardsFindsTheBitOfEachPixel)
{
    // Round trip against the layouts' own forward rule, partial bands and
    // bytes included.
    for (Layout layout : AllLayouts) {
        // For each layout and size, every bit of every byte goes through the forward rule
        // PixelOfBit. Bits past the right or bottom edge are padding in a partial band and are
        // skipped, and the rest must read back to the same byte and bit. The count of seen pixels
        // must equal w * h.
        for (const auto &[w, h] : {std::pair{32, 16}, std::pair{5, 11}, std::pair{1, 1}, std::pair{13, 3}}) {
            Cells seen;
            for (std::int64_t k = 0; k < LayoutByteCount(layout, w, h); ++k) {
                for (int b = 0; b < 8; ++b) {
                    const PixelPlace p = PixelOfBit(layout, w, h, k, b);
                    if (p.x >= w || p.y >= h)
                        continue;
                    const std::optional<CellByte> got = CellByteAt(layout, p.x, p.y, w, h);
                    ASSERT_TRUE(got) << LayoutName(layout).toStdString() << " " << p.x << "," << p.y;
                    EXPECT_EQ(got->byte, k) << LayoutName(layout).toStdString() << " " << w << "x" << h;
                    EXPECT_EQ(got->bit, b) << LayoutName(layout).toStdString() << " " << w << "x" << h;
                    seen.insert({int(p.x), int(p.y)});
                }
            }
            EXPECT_EQ(seen.size(), std::size_t(w * h)) << "every pixel has its bit";
        }
    }
}

TEST(CellByte, ToolTipNamesOffsetValueAndBit)
{
    // Both offsets are 256 + 32 = 288: the flag true shows it in hex as 120, false shows it in
    // decimal as 288. The value always appears as two hex digits.
    EXPECT_EQ(CellByteToolTip({32, 3}, 256, true, 0x0F), "Offset: 120\nValue: 0F\nBit: 3");
    EXPECT_EQ(CellByteToolTip({32, 3}, 256, false, 0xA0), "Offset: 288\nValue: A0\nBit: 3");
    EXPECT_EQ(CellByteToolTip({0, 7}, 0, true, std::nullopt), "Offset: 0\nValue: not in the buffer\nBit: 7");
}
