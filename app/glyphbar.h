#pragma once
// The dump map's glyph table fields: the glyph's size, glyphs a row, the
// stride, the count and the first character, two a line so that glyph mode
// does not widen the map's window.

#include "graph/glyphtable.h"

#include <QWidget>
#include <functional>

class QSpinBox;

class GlyphBar : public QWidget {
    Q_OBJECT
public:
    explicit GlyphBar(QWidget *parent = nullptr);

    // Shows a table without telling of a change; values the fields cannot
    // hold are held to their ranges.
    void showTable(const GlyphTable &table);
    // The table as the fields give it.
    GlyphTable table() const;

    // Named as fields: `width` and `height` would hide the widget's own.
    QSpinBox *widthField = nullptr;
    QSpinBox *heightField = nullptr;
    QSpinBox *perRowField = nullptr;
    QSpinBox *strideField = nullptr;
    QSpinBox *countField = nullptr;
    QSpinBox *firstCharField = nullptr;

signals:
    // The user changed a field: `edit` puts its new value into a table.
    void edited(const std::function<void(GlyphTable &)> &edit);
};
