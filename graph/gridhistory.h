#pragma once
// Undo and redo of the picture. A step keeps only the cells it changed, each
// packed into 16 bits (cell index and new value; the old value is the
// opposite), so a one-cell step costs a few bytes.

#include "graph/cellgrid.h"

#include <cstddef>
#include <cstdint>
#include <vector>

class GridHistory {
public:
    // A changed cell as the history hands it back for repainting.
    struct Cell {
        int x;
        int y;
    };

    // Records the change from before to after as one step and drops whatever
    // could be redone. Records nothing when the two are equal; says whether
    // it recorded.
    bool record(const CellGrid &before, const CellGrid &after);

    bool canUndo() const { return position_ > 0; }
    bool canRedo() const { return position_ < stepEnds_.size(); }
    // Puts the cells of the last step back to what they were before it and
    // returns them; nothing when there is no step.
    std::vector<Cell> undo(CellGrid &grid);
    // Applies the step last undone again and returns its cells.
    std::vector<Cell> redo(CellGrid &grid);

    std::size_t steps() const { return stepEnds_.size(); }
    std::size_t position() const { return position_; }
    // Bytes the history holds on the heap and in itself.
    std::size_t bytes() const;

    // The oldest steps are dropped once the cells stored exceed this many
    // bytes, so a long session of whole-picture transforms stays bounded.
    void setByteLimit(std::size_t limit) { byteLimit_ = limit; }
    void clear();

private:
    static constexpr int Cells = CellGrid::Size * CellGrid::Size;
    static_assert(Cells < (1 << 15), "a cell index and its value fit in 16 bits");

    std::size_t stepBegin(std::size_t step) const { return step == 0 ? 0 : stepEnds_[step - 1]; }
    void dropOldest();

    std::vector<std::uint16_t> cells_; // (index << 1) | new value, step after step
    std::vector<std::uint32_t> stepEnds_; // end of each step in cells_
    std::size_t position_ = 0; // steps applied; those after it can be redone
    std::size_t byteLimit_ = 8u << 20;
};
