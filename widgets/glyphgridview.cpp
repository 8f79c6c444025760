/*
 * Sets up a list view as a wrapping grid of equal cells, laid out left to right and rewrapped when
 * the view's width changes, with single selection and no editing or dragging. setPictureSize
 * derives each cell's size from the picture size and the font.
 */
#include "widgets/glyphgridview.h"

#include <QFontMetrics>
#include <algorithm>

GlyphGridView::GlyphGridView(QWidget *parent) : QListView(parent)
{
    setViewMode(QListView::IconMode);
    setFlow(QListView::LeftToRight);
    setWrapping(true);
    setResizeMode(QListView::Adjust);
    setMovement(QListView::Static);
    setUniformItemSizes(true);
    setSelectionMode(QAbstractItemView::SingleSelection);
    setEditTriggers(QAbstractItemView::NoEditTriggers);
    setDragEnabled(false);
    setTextElideMode(Qt::ElideNone);
    setSpacing(2);
}

void GlyphGridView::setPictureSize(QSize size)
{
    setIconSize(size);
    // Room for the widest name ("0x10FFFF"), so that every cell is as wide.
    const QFontMetrics metrics(font());
    // Cell width is the larger of the picture width and the sample text's advance, plus 8:
    // pictures 16 wide and text 60 wide give 68. The height adds one text line and 8.
    const int width = std::max(size.width(), metrics.horizontalAdvance(QStringLiteral("0x0000 W"))) + 8;
    setGridSize(QSize(width, size.height() + metrics.height() + 8));
}
