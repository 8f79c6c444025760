#pragma once
#include <QIcon>

// The window's icon, drawn at 16 and 32 pixels.
QIcon appIcon();
