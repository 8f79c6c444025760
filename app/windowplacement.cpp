/*
 * Places a tool window beside the main window, then clamps it into the screen's available area.
 */
#include "app/windowplacement.h"

#include <QScreen>
#include <QWidget>
#include <algorithm>

void PlaceNextTo(QWidget &own, const QWidget *window, WindowSide side)
{
    const QScreen *screen = window ? window->screen() : own.screen();
    if (!screen || !window)
        return;
    const QRect area = screen->availableGeometry();
    const QRect main = window->frameGeometry();
    const QSize size = own.frameGeometry().size();
    constexpr int gap = 8;
    // Right keeps the window's top edge; Below keeps its left edge.
    QPoint at = side == WindowSide::Right ? QPoint(main.right() + 1 + gap, main.top())
                                          : QPoint(main.left(), main.bottom() + 1 + gap);
    // The max keeps clamp's range valid when the tool is wider than the area, pinning it to the
    // left edge.
    at.setX(std::clamp(at.x(), area.left(), std::max(area.left(), area.right() + 1 - size.width())));
    at.setY(std::clamp(at.y(), area.top(), std::max(area.top(), area.bottom() + 1 - size.height())));
    own.move(at);
}
