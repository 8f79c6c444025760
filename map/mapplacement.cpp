/*
 * Picks the map window's rectangle from the screen's available area, the main window's frame and
 * the wanted size: right of the main window, then left, then a narrowed map in the larger gap,
 * else over it, and finally clamps the result into the area.
 */
#include "map/mapplacement.h"

#include <algorithm>

QRect PlaceMap(const QRect &area, const std::optional<QRect> &main, QSize wanted, int leastWidth)
{
    QSize size = wanted.boundedTo(area.size()).expandedTo(QSize(1, 1));
    if (!main)
        return QRect(area.topLeft(), size);
    const int roomRight = area.right() - main->right() - MapPlacementGap;
    const int roomLeft = main->left() - MapPlacementGap - area.left();
    // The least room a narrowed map may be given. A map 800 wide gets 500 and a map 300 wide gets
    // 300, either raised to leastWidth when that is larger.
    const int need = std::max(std::min(MapMinBesideWidth, size.width()), leastWidth);
    int x = 0;
    if (roomRight >= size.width()) {
        x = main->right() + 1 + MapPlacementGap;
    } else if (roomLeft >= size.width()) {
        x = main->left() - MapPlacementGap - size.width();
    } else if (std::max(roomRight, roomLeft) >= need) {
        // Narrowed to the larger room beside it.
        if (roomRight >= roomLeft) {
            size.setWidth(roomRight);
            x = main->right() + 1 + MapPlacementGap;
        } else {
            size.setWidth(roomLeft);
            x = area.left();
        }
    } else {
        x = area.right() + 1 - size.width(); // over it, at the screen's edge
    }
    x = std::clamp(x, area.left(), area.right() + 1 - size.width());
    const int y = std::clamp(main->top(), area.top(), area.bottom() + 1 - size.height());
    return QRect(QPoint(x, y), size);
}
