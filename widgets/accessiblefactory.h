#pragma once
// What assistive technology is given for the program's own widgets: one
// factory, installed once, makes the interface of each (the buffer box's
// editable text, the graph's canvas, the map view and strip with their
// descriptions, every combo box named by its label) and of the windows
// registered below.

#include <QAccessible>

// Installs the factory with Qt; safe to call again. Our widgets call it when
// they are made, so that a widget on its own is read as it is in the window.
void installWidgetAccessibility();

// Makes the widgets of a class, by its Qt class name, read as plain widgets
// of the given role (a window of the program's own as a Window, say).
// Installs the factory too.
void setAccessibleRole(const char *className, QAccessible::Role role);
