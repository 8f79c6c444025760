#pragma once
// Where a tool window opens: next to the main window, held on its screen.

class QWidget;

enum class WindowSide { Right, Below };

// Moves `own` to the given side of `window` with a small gap, or as near as
// the screen allows; nothing without a window or a screen.
void PlaceNextTo(QWidget &own, const QWidget *window, WindowSide side);
