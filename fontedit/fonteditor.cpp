/*
 * Keeps the edited font and records each change as a GlyphStep on a QUndoStack. Edits, adds and
 * removes each build a step holding the glyph before and after, then push it. QUndoStack::push
 * runs redo at once, so font_ changes and changed is emitted only through apply, both on doing and
 * on undoing. undoIfItGives and redoIfItGives look at the step next in line and let the stack run
 * it only when it yields the given glyph.
 */
#include "fontedit/fonteditor.h"

#include "fontedit/glyphediting.h"

#include <QUndoStack>

namespace {

// One step: the glyph of a code before and after; none for "not in the font".
class GlyphStep : public QUndoCommand {
public:
    GlyphStep(FontEditor *editor, char32_t code, std::optional<FontGlyph> before, std::optional<FontGlyph> after,
              const QString &name, int merge)
        : QUndoCommand(name), editor_(editor), code_(code), before_(std::move(before)), after_(std::move(after)),
          merge_(merge)
    {
    }
    void undo() override { editor_->apply(code_, before_); }
    void redo() override { editor_->apply(code_, after_); }
    // QUndoStack never merges a step whose id is -1, so NoMerge steps (adds and removes) stand
    // alone. When two pushes in a row share any other id, the stack offers them to mergeWith.
    int id() const override { return merge_; }
    bool mergeWith(const QUndoCommand *other) override
    {
        const auto *next = static_cast<const GlyphStep *>(other);
        // Only edits of the same glyph join. The merged step keeps its first `before` and takes
        // the newer `after`, so typing 1 then 2 undoes in one go back to the original advance.
        if (next->code_ != code_ || !after_ || !next->after_)
            return false;
        after_ = next->after_;
        return true;
    }
    const std::optional<FontGlyph> &before() const { return before_; }
    const std::optional<FontGlyph> &after() const { return after_; }

private:
    FontEditor *editor_;
    char32_t code_;
    std::optional<FontGlyph> before_, after_;
    int merge_;
};

} // namespace

FontEditor::FontEditor(QObject *parent) : QObject(parent), undo_(new QUndoStack(this)) {}

void FontEditor::setFont(Font font)
{
    // The stack is cleared before the font is replaced. The old steps hold glyphs of the old font
    // and would otherwise write them into the new one.
    undo_->clear();
    font_ = std::move(font);
    emit fontReset();
}

bool FontEditor::editGlyph(const FontGlyph &after, const QString &name, Merge merge)
{
    const FontGlyph *before = font_.find(after.code);
    if (!before || *before == after)
        return false;
    // push runs redo right away, and redo applies `after` through apply.
    undo_->push(new GlyphStep(this, after.code, *before, after, name, merge));
    return true;
}

bool FontEditor::addGlyph(const FontGlyph &glyph)
{
    if (font_.find(glyph.code))
        return false;
    undo_->push(new GlyphStep(this, glyph.code, std::nullopt, glyph,
                              QStringLiteral("add %1").arg(GlyphCellName(glyph.code)), NoMerge));
    return true;
}

bool FontEditor::removeGlyph(char32_t code)
{
    const FontGlyph *glyph = font_.find(code);
    if (!glyph)
        return false;
    undo_->push(new GlyphStep(this, code, *glyph, std::nullopt, QStringLiteral("remove %1").arg(GlyphCellName(code)),
                              NoMerge));
    return true;
}

bool FontEditor::undoIfItGives(const FontGlyph &glyph)
{
    if (!undo_->canUndo())
        return false;
    // The step at index - 1 is the one an undo would revert. It is cast to a GlyphStep to read its
    // glyphs.
    const auto *step = static_cast<const GlyphStep *>(undo_->command(undo_->index() - 1));
    // Only an edit qualifies: it must have both a before and an after of the same code, and its
    // before must equal `glyph`. Adds and removes are left alone.
    if (!step->before() || *step->before() != glyph || !step->after() || step->after()->code != glyph.code)
        return false;
    undo_->undo();
    return true;
}

bool FontEditor::redoIfItGives(const FontGlyph &glyph)
{
    if (!undo_->canRedo())
        return false;
    const auto *step = static_cast<const GlyphStep *>(undo_->command(undo_->index()));
    // The step at index is the next redo. It must lead to `glyph` and must not be an add.
    if (!step->after() || *step->after() != glyph || !step->before())
        return false;
    undo_->redo();
    return true;
}

void FontEditor::apply(char32_t code, const std::optional<FontGlyph> &glyph)
{
    // This is read before the change so that `added` can tell a new code from a replaced glyph.
    // For example, undoing an add passes no glyph while had is true, so `removed` is true.
    const bool had = font_.find(code) != nullptr;
    if (glyph)
        font_.insert(*glyph);
    else
        font_.remove(code);
    emit changed(code, glyph && !had, !glyph && had);
}
