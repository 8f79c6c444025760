/*
 * Shows the editor's font as a flat list model. reset caches the row count, the shared cell and
 * the scale, and data reads each glyph from the font by row. follow reacts to every change: it
 * resets when the shared cell moves, inserts a row for an added glyph, and otherwise repaints one
 * row. rowOf searches by binary search, so it relies on the font's glyphs being sorted by code.
 */
#include "fontedit/glyphlistmodel.h"

#include "fontedit/fonteditor.h"

#include <algorithm>

namespace {
// The cells' pictures are drawn at least this high, so that a 5 x 7 font is
// not a speck.
constexpr int LeastCellPixels = 24;
} // namespace

GlyphListModel::GlyphListModel(FontEditor *editor, QObject *parent) : QAbstractListModel(parent), editor_(editor)
{
    connect(editor, &FontEditor::fontReset, this, &GlyphListModel::reset);
    connect(editor, &FontEditor::changed, this, &GlyphListModel::follow);
    // The cache is filled once here, since no signal arrives before the first change.
    reset();
}

int GlyphListModel::rowCount(const QModelIndex &parent) const
{
    return parent.isValid() ? 0 : rows_;
}

QVariant GlyphListModel::data(const QModelIndex &index, int role) const
{
    // rows_ is the cached count, so a row beyond it is refused even if the font already holds more
    // glyphs.
    if (!editor_ || !index.isValid() || index.row() >= rows_)
        return {};
    const FontGlyph &glyph = editor_->font().glyphs[std::size_t(index.row())];
    switch (role) {
    case Qt::DisplayRole:
    case Qt::AccessibleTextRole:
    case Qt::ToolTipRole:
        return GlyphCellName(glyph.code);
    case Qt::AccessibleDescriptionRole:
        return QStringLiteral("%1 x %2 pixels, advance %3").arg(glyph.bitmap.width()).arg(glyph.bitmap.height()).arg(glyph.advance);
    case Qt::DecorationRole:
        return BitPictureImage(GlyphInCell(glyph, cell_), scale_);
    case CodeRole:
        return quint32(glyph.code);
    default:
        return {};
    }
}

std::optional<int> GlyphListModel::rowOf(char32_t code) const
{
    if (!editor_)
        return std::nullopt;
    const auto &glyphs = editor_->font().glyphs;
    const auto it = std::lower_bound(glyphs.begin(), glyphs.end(), code,
                                     [](const FontGlyph &g, char32_t c) { return g.code < c; });
    if (it == glyphs.end() || it->code != code)
        return std::nullopt;
    return int(it - glyphs.begin());
}

std::optional<char32_t> GlyphListModel::codeAt(int row) const
{
    if (!editor_ || row < 0 || row >= rows_)
        return std::nullopt;
    return editor_->font().glyphs[std::size_t(row)].code;
}

QSize GlyphListModel::cellSize() const
{
    return {cell_.width * scale_, cell_.height * scale_};
}

void GlyphListModel::reset()
{
    beginResetModel();
    rows_ = editor_ ? int(editor_->font().glyphs.size()) : 0;
    cell_ = editor_ ? GlyphGridCell(editor_->font()) : FontCell{};
    // This rounds up to reach LeastCellPixels: a cell 7 high gives (24 + 6) / 7 = 4, so 28 pixels;
    // a cell 30 high gives 1.
    scale_ = std::max(1, (LeastCellPixels + cell_.height - 1) / std::max(cell_.height, 1));
    endResetModel();
}

void GlyphListModel::follow(char32_t code, bool added, bool removed)
{
    // A glyph that no longer fits the shared cell changes every cell.
    const FontCell cell = GlyphGridCell(editor_->font());
    // Each picture is drawn by the cell's left and ascent, so any change to them shifts every
    // row's image.
    if (cell.width != cell_.width || cell.height != cell_.height || cell.ascent != cell_.ascent || cell.left != cell_.left) {
        reset();
        return;
    }
    if (added) {
        // The font already holds the new glyph, so its sorted position is the row to insert; a
        // code not found is appended at the end.
        const int row = rowOf(code).value_or(rows_);
        beginInsertRows({}, row, row);
        ++rows_;
        endInsertRows();
        return;
    }
    if (removed) {
        // The glyph is gone already: the list starts anew (the window keeps the choice).
        reset();
        return;
    }
    if (const std::optional<int> row = rowOf(code))
        emit dataChanged(index(*row), index(*row));
}
