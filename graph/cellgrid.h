#pragma once
// The picture: a fixed 101 x 101 grid of pixel flags, true for a set (black)
// pixel. Width and height of the graph only decide how much of it is shown and
// encoded; cells outside keep their values.

#include <array>

class CellGrid {
public:
    static constexpr int Size = 101;

    static bool contains(long long x, long long y) { return x >= 0 && y >= 0 && x < Size && y < Size; }

    // Out-of-range reads give false.
    bool at(long long x, long long y) const { return contains(x, y) && cells_[index(x, y)]; }
    // A store outside the grid does nothing and says so.
    bool set(long long x, long long y, bool on)
    {
        if (!contains(x, y))
            return false;
        cells_[index(x, y)] = on;
        return true;
    }
    void clear() { cells_.fill(false); }

    bool operator==(const CellGrid &) const = default;

private:
    static std::size_t index(long long x, long long y) { return std::size_t(y) * Size + std::size_t(x); }
    std::array<bool, Size * Size> cells_{};
};
