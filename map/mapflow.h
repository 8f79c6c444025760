#pragma once
// How bands flow through the view: down the first column of bands, then on
// in the next, as many columns side by side as the choice asks for (or as
// fit), a small gap between them. Positions across are map pixels of the
// whole row of columns; a row of columns wider than the view is scrolled
// across as one picture. Band places are counted from the view's top band.

#include <cstdint>
#include <optional>

struct MapSlot {
    int column = 0; // the column of bands, 0 on the left
    int row = 0;    // the band's place down that column
    bool operator==(const MapSlot &) const = default;
};

class MapFlow {
public:
    static constexpr int MaxColumns = 64;
    // Screen pixels between two columns at least; the gap is whole map
    // pixels, so that every column starts on a map pixel.
    static constexpr int GapPixels = 8;

    MapFlow() = default;
    // `choice` 0 asks for as many columns as fit (at least one), otherwise
    // that many (held to 1..MaxColumns). Band sizes are map pixels, the
    // view's size screen pixels.
    MapFlow(int choice, int bandWidth, int bandRows, int scale, int viewWidth, int viewHeight);

    int columns() const { return columns_; }
    // Whole bands down one column (at least 1).
    int bandsPerColumn() const { return perColumn_; }
    // Bands down a column that are painted: the whole ones, and in the last
    // column also the one the view's foot cuts (the others leave that room
    // empty, since that band heads the next column).
    int rowsPainted(int column) const { return column == columns_ - 1 ? rowsCut_ : perColumn_; }
    std::int64_t visibleBands() const { return std::int64_t(columns_) * perColumn_; }
    int gap() const { return gap_; }
    int bandWidth() const { return bandWidth_; }
    // Map pixels from one column's left edge to the next one's.
    int stride() const { return bandWidth_ + gap_; }
    int columnX(int column) const { return column * stride(); }
    // Map pixels across all columns and the gaps between them.
    int contentWidth() const { return columns_ * bandWidth_ + (columns_ - 1) * gap_; }

    // Where the band `rel` bands after the top one is painted; none when it
    // is not.
    std::optional<MapSlot> slotOf(std::int64_t rel) const;
    // The band (counted from the top one) at a slot.
    std::int64_t bandAt(int column, int row) const { return std::int64_t(column) * perColumn_ + row; }
    // The column under a map pixel across, none in a gap or past the last.
    std::optional<int> columnAt(int x) const;

private:
    int columns_ = 1;
    int perColumn_ = 1;
    int rowsCut_ = 1;
    int bandWidth_ = 1;
    int gap_ = 0;
};
