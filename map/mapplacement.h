#pragma once
// Where the dump map's window goes: wholly inside the screen's available
// area, beside the main window wherever there is room for it there, and
// over the main window only when neither side has room.

#include <QRect>
#include <QSize>
#include <optional>

// The least room beside the main window in which the map is put there
// (sized to that room) rather than over it.
inline constexpr int MapMinBesideWidth = 500;
// Pixels between the main window and the map.
inline constexpr int MapPlacementGap = 8;

// The map's outer rectangle (frame included) for a wanted outer size: right
// of the main window when the whole map fits there, else left of it, else on
// the side with more room when that is at least MapMinBesideWidth (or the
// map's width) wide and no narrower than the map can be (`leastWidth`),
// narrowed to it; else over the main window at the screen's right edge. The
// top is the main window's, moved up as far as the screen's foot asks.
// Without a main window, at the area's top left.
QRect PlaceMap(const QRect &area, const std::optional<QRect> &main, QSize wanted, int leastWidth = 1);
