#pragma once
// The font the font window edits, and its undo steps: every change of a
// glyph (its pixels, advance, offsets or box), every glyph added or removed
// is one step on the editor's QUndoStack, and every change, done or undone,
// is told through changed() so that the grid, the graph and the sample line
// follow it.

#include "font/font.h"

#include <QObject>
#include <QString>
#include <optional>

class QUndoStack;

class FontEditor : public QObject {
    Q_OBJECT
public:
    // What a step of the same kind on the same glyph joins ("12" typed into
    // the advance field is one step, not two).
    enum Merge { NoMerge = -1, AdvanceMerge = 1, LeftMerge, TopMerge, BoxMerge };

    explicit FontEditor(QObject *parent = nullptr);

    const Font &font() const { return font_; }
    const FontGlyph *glyph(char32_t code) const { return font_.find(code); }
    QUndoStack *undoStack() const { return undo_; }

    // A new font to edit; the steps of the old one are forgotten.
    void setFont(Font font);
    // The glyph of after.code becomes `after`, as one step named `name`
    // ("edit 0x41 A"). False when the font has no such glyph or nothing changes.
    bool editGlyph(const FontGlyph &after, const QString &name, Merge merge = NoMerge);
    // A glyph for a code the font lacks; false when it has one.
    bool addGlyph(const FontGlyph &glyph);
    // False when the font has no glyph of that code.
    bool removeGlyph(char32_t code);

    // Graph undo and redo keep in step with the font's: when the step that
    // would be undone (or redone) next turns the glyph into `glyph`, it is
    // undone (or redone) and true is returned.
    bool undoIfItGives(const FontGlyph &glyph);
    bool redoIfItGives(const FontGlyph &glyph);

    // Applies a change without a step; the steps call it.
    void apply(char32_t code, const std::optional<FontGlyph> &glyph);

signals:
    // The whole font was replaced.
    void fontReset();
    // The glyph of `code` changed, was added (added) or removed (removed).
    void changed(char32_t code, bool added, bool removed);

private:
    Font font_;
    QUndoStack *undo_ = nullptr;
};
