#pragma once
// The glyphs of the edited font as a list for an item view: a row a glyph in
// code order, named "0x41 A" (the display and the accessible text), drawn in
// the cell every glyph shares so that their baselines line up. It follows
// the editor: a changed glyph repaints its row, an added or removed one
// inserts or removes it.

#include "fontedit/glyphediting.h"

#include <QAbstractListModel>
#include <QPointer>
#include <optional>

class FontEditor;

class GlyphListModel : public QAbstractListModel {
    Q_OBJECT
public:
    // The glyph's code, as a number.
    static constexpr int CodeRole = Qt::UserRole + 1;

    explicit GlyphListModel(FontEditor *editor, QObject *parent = nullptr);

    int rowCount(const QModelIndex &parent = {}) const override;
    QVariant data(const QModelIndex &index, int role) const override;

    // The row of a code; none when the font has no such glyph.
    std::optional<int> rowOf(char32_t code) const;
    std::optional<char32_t> codeAt(int row) const;
    // Screen pixels a font pixel takes in the cells' pictures, and their size.
    int scale() const { return scale_; }
    QSize cellSize() const;

private:
    void reset();
    void follow(char32_t code, bool added, bool removed);

    QPointer<FontEditor> editor_;
    FontCell cell_;
    int scale_ = 1;
    int rows_ = 0;
};
