/*
 * Keeps picture edits as steps of packed cells in one flat array, with the end of each step in a
 * second array. position_ splits applied steps from those that can be redone. record compares two
 * grids cell by cell, undo and redo replay one step's cells onto a grid, and dropOldest trims the
 * oldest steps once the stored cells pass the byte limit.
 */
#include "graph/gridhistory.h"

#include <algorithm>

bool GridHistory::record(const CellGrid &before, const CellGrid &after)
{
    // The redo steps go first: a new step ends the branch that was undone.
    const std::size_t keep = stepBegin(position_);
    // The redo branch is cut only at the first differing cell, so a record that finds no change
    // leaves the redo steps intact.
    bool changed = false;
    for (int y = 0; y < CellGrid::Size; ++y) {
        for (int x = 0; x < CellGrid::Size; ++x) {
            const bool now = after.at(x, y);
            if (before.at(x, y) == now)
                continue;
            if (!changed) {
                cells_.resize(keep);
                stepEnds_.resize(position_);
                changed = true;
            }
            // Setting cell (2, 1) gives index 1 x 101 + 2 = 103, stored as 103 << 1 | 1 = 207.
            cells_.push_back(std::uint16_t((y * CellGrid::Size + x) << 1 | (now ? 1 : 0)));
        }
    }
    if (!changed)
        return false;
    stepEnds_.push_back(std::uint32_t(cells_.size()));
    position_ = stepEnds_.size();
    if (cells_.size() * sizeof(cells_[0]) > byteLimit_)
        dropOldest();
    return true;
}

std::vector<GridHistory::Cell> GridHistory::undo(CellGrid &grid)
{
    std::vector<Cell> changed;
    if (!canUndo())
        return changed;
    --position_;
    for (std::size_t i = stepBegin(position_); i < stepEnds_[position_]; ++i) {
        const int index = cells_[i] >> 1;
        const Cell cell{index % CellGrid::Size, index / CellGrid::Size};
        // Undo writes the opposite of the stored new value.
        grid.set(cell.x, cell.y, (cells_[i] & 1) == 0);
        changed.push_back(cell);
    }
    return changed;
}

std::vector<GridHistory::Cell> GridHistory::redo(CellGrid &grid)
{
    std::vector<Cell> changed;
    if (!canRedo())
        return changed;
    for (std::size_t i = stepBegin(position_); i < stepEnds_[position_]; ++i) {
        const int index = cells_[i] >> 1;
        const Cell cell{index % CellGrid::Size, index / CellGrid::Size};
        grid.set(cell.x, cell.y, (cells_[i] & 1) != 0);
        changed.push_back(cell);
    }
    // Redo applies step position_ and only then moves past it.
    ++position_;
    return changed;
}

void GridHistory::dropOldest()
{
    // Down to three quarters of the limit, so that dropping is rare; the last
    // step always stays, however large.
    const std::size_t target = byteLimit_ / 4 * 3 / sizeof(cells_[0]);
    std::size_t drop = 0;
    // At the default 8 MiB limit the target is 6291456 bytes, which is 3145728 cells. Steps are
    // counted off from the front while what remains exceeds that, never counting the newest step.
    while (drop + 1 < stepEnds_.size() && cells_.size() - stepBegin(drop) > target)
        ++drop;
    if (drop == 0)
        return;
    const std::uint32_t cut = stepEnds_[drop - 1];
    cells_.erase(cells_.begin(), cells_.begin() + cut);
    stepEnds_.erase(stepEnds_.begin(), stepEnds_.begin() + std::ptrdiff_t(drop));
    for (std::uint32_t &end : stepEnds_)
        end -= cut;
    // A position inside the dropped steps becomes 0.
    position_ -= std::min(position_, drop);
}

std::size_t GridHistory::bytes() const
{
    // Counts the vectors' capacity, not their size, since that is what is held on the heap.
    return sizeof(*this) + cells_.capacity() * sizeof(cells_[0]) + stepEnds_.capacity() * sizeof(stepEnds_[0]);
}

void GridHistory::clear()
{
    cells_.clear();
    stepEnds_.clear();
    position_ = 0;
}
