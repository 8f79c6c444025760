#pragma once
// The glyphs of a font as a grid of cells, each the glyph's picture over its
// name ("0x41 A"). An item view, so that the arrow keys, Home, End and the
// page keys move the chosen cell, and assistive technology reads it as Qt's
// item views are read: a list whose cells are named by the model's
// accessible text.

#include <QListView>

class GlyphGridView : public QListView {
    Q_OBJECT
public:
    explicit GlyphGridView(QWidget *parent = nullptr);
    // The pictures' size; the cells take it and a line of text below.
    void setPictureSize(QSize size);
};
