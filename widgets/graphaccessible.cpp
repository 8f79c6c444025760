/*
 * Presents a GraphCanvas to assistive technology as a read-only multi-line text whose characters
 * are the canvas's cells, one line a row, joined by line breaks. Text, length, offsets and
 * rectangles all come from the canvas (pictureText, textOffset, cellAtOffset, cellRect), so they
 * follow its textColumns and textRows. The caret is the canvas's cursor cell in both directions.
 * Selection and scrolling calls change nothing, and the Description text carries the baseline's
 * place and the canvas's latest announcement.
 */
#include "widgets/graphaccessible.h"

#include "widgets/graphcanvas.h"

#include <algorithm>

GraphAccessible::GraphAccessible(GraphCanvas *canvas) : QAccessibleWidget(canvas, QAccessible::Canvas)
{
}

GraphCanvas *GraphAccessible::canvas() const
{
    // The constructor takes only a GraphCanvas, so the widget can be cast back to one.
    return static_cast<GraphCanvas *>(widget());
}

void *GraphAccessible::interface_cast(QAccessible::InterfaceType type)
{
    // Handing out this object as the text interface is what lets a reader call the text methods
    // below.
    if (type == QAccessible::TextInterface)
        return static_cast<QAccessibleTextInterface *>(this);
    return QAccessibleWidget::interface_cast(type);
}

QString GraphAccessible::text(QAccessible::Text t) const
{
    QString own = QAccessibleWidget::text(t);
    // The baseline is a red line to the eye; a reader hears where it runs (rows counted from 1).
    if (t == QAccessible::Description && canvas()->baseline()) {
        const long long row = *canvas()->baseline();
        const QString line = row == 0 ? QStringLiteral("the baseline above row 1")
                                      : QStringLiteral("the baseline under row %1").arg(row);
        own = own.isEmpty() ? line : own + QStringLiteral("; ") + line;
    }
    if (t != QAccessible::Description || canvas()->announcement().isEmpty())
        return own;
    // What the last key asked for comes first: a reader speaks it on the change.
    return own.isEmpty() ? canvas()->announcement() : canvas()->announcement() + QStringLiteral("; ") + own;
}

QAccessible::State GraphAccessible::state() const
{
    QAccessible::State state = QAccessibleWidget::state();
    state.multiLine = true;
    state.readOnly = true; // edited by its keys and the mouse, not as text
    return state;
}

void GraphAccessible::selection(int, int *startOffset, int *endOffset) const
{
    *startOffset = *endOffset = 0;
}

int GraphAccessible::selectionCount() const
{
    return 0;
}

void GraphAccessible::addSelection(int, int) {}

void GraphAccessible::removeSelection(int) {}

void GraphAccessible::setSelection(int, int, int) {}

int GraphAccessible::cursorPosition() const
{
    const long long columns = canvas()->textColumns();
    const long long rows = canvas()->textRows();
    if (columns <= 0 || rows <= 0)
        return 0;
    const QPoint cell = canvas()->cursorCell();
    // The cursor is clamped into the text so the caret always names a character: with 3 columns
    // and 2 rows, cell (5, 1) becomes (2, 1), offset 1 * 4 + 2 = 6.
    return canvas()->textOffset(
        {int(std::clamp<long long>(cell.x(), 0, columns - 1)), int(std::clamp<long long>(cell.y(), 0, rows - 1))});
}

void GraphAccessible::setCursorPosition(int position)
{
    // A line break stands for the last cell of its row.
    const QPoint cell = canvas()->cellAtOffset(position);
    // cellAtOffset gives x = -1 for a line break or past the end; for a break the cell before it
    // is used (3 columns: offset 3 is a break, so cell (2, 0)). Past the end nothing moves.
    if (cell.x() >= 0)
        canvas()->setCursorCell(cell);
    else if (position > 0 && canvas()->cellAtOffset(position - 1).x() >= 0)
        canvas()->setCursorCell(canvas()->cellAtOffset(position - 1));
}

QString GraphAccessible::text(int startOffset, int endOffset) const
{
    const QString all = canvas()->pictureText();
    // A range outside the text gives nothing rather than a part of it.
    if (startOffset < 0 || endOffset < startOffset || endOffset > all.size())
        return {};
    return all.mid(startOffset, endOffset - startOffset);
}

int GraphAccessible::characterCount() const
{
    const long long columns = canvas()->textColumns();
    const long long rows = canvas()->textRows();
    // Each row has its columns plus a line break, except the last: 3 columns, 2 rows gives 2 * 4 -
    // 1 = 7, the length pictureText builds.
    return columns > 0 && rows > 0 ? int(rows * (columns + 1) - 1) : 0;
}

QRect GraphAccessible::characterRect(int offset) const
{
    const QPoint cell = canvas()->cellAtOffset(offset);
    if (cell.x() < 0)
        return {};
    // cellRect is in widget coordinates; the interface expects screen coordinates.
    const QRect r = canvas()->cellRect(cell.x(), cell.y());
    return QRect(canvas()->mapToGlobal(r.topLeft()), r.size());
}

int GraphAccessible::offsetAtPoint(const QPoint &point) const
{
    // toUser gives cell units, so truncation picks the cell; textOffset answers -1 past the drawn
    // cells.
    const QPointF user = canvas()->toUser(canvas()->mapFromGlobal(QPointF(point)));
    if (user.x() < 0 || user.y() < 0)
        return -1;
    return canvas()->textOffset(QPoint(int(user.x()), int(user.y())));
}

void GraphAccessible::scrollToSubstring(int, int) {}

QString GraphAccessible::attributes(int offset, int *startOffset, int *endOffset) const
{
    // One run: the characters differ by what they are, not by how they look.
    const bool valid = offset >= 0 && offset <= characterCount();
    *startOffset = valid ? 0 : -1;
    *endOffset = valid ? characterCount() : -1;
    return {};
}
