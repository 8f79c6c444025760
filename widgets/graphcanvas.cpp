#include "widgets/graphcanvas.h"

#include "graph/geometry.h"

#include <QFocusEvent>
#include <QMouseEvent>
#include <QPaintEvent>
#include <QPainter>
#include <algorithm>
#include <cmath>

namespace {

int buttonsOf(Qt::MouseButtons buttons)
{
    return (buttons & Qt::LeftButton ? GraphCanvas::LeftButton : 0)
           | (buttons & Qt::RightButton ? GraphCanvas::RightButton : 0)
           | (buttons & Qt::MiddleButton ? GraphCanvas::MiddleButton : 0);
}

int shiftOf(Qt::KeyboardModifiers mods)
{
    return (mods & Qt::ShiftModifier ? GraphCanvas::ShiftKey : 0)
           | (mods & Qt::ControlModifier ? GraphCanvas::CtrlKey : 0)
           | (mods & Qt::AltModifier ? GraphCanvas::AltKey : 0);
}

} // namespace

GraphCanvas::GraphCanvas(QWidget *parent) : QWidget(parent)
{
    setCursor(Qt::CrossCursor);
    setMouseTracking(true); // the caption follows the pointer without a button
    setAttribute(Qt::WA_OpaquePaintEvent);
    updateScaleCells();
}

void GraphCanvas::setGrid(const CellGrid *grid)
{
    grid_ = grid;
    update();
}

void GraphCanvas::setScaleWidth(double units)
{
    scaleWidth_ = units;
    updateScaleCells();
}

void GraphCanvas::setScaleHeight(double units)
{
    scaleHeight_ = units;
    updateScaleCells();
}

void GraphCanvas::updateScaleCells()
{
    const long long cols = ScaleCells(scaleWidth_);
    const long long rows = ScaleCells(scaleHeight_);
    if (cols == cols_ && rows == rows_)
        return;
    cols_ = cols;
    rows_ = rows;
    // Strokes that no longer fit the scale are gone, as their drawing would be.
    std::erase_if(strokes_, [this](const auto &stroke) {
        return !inScale(stroke.first % MaxKeyColumns, stroke.first / MaxKeyColumns);
    });
    setAccessibleDescription(QStringLiteral("%1 x %2 cells").arg(cols).arg(rows));
    update();
}

void GraphCanvas::showCells(long long columns, long long rows)
{
    shownColumns_ = std::max(0LL, columns);
    shownRows_ = std::max(0LL, rows);
    strokes_.clear();
    update();
}

void GraphCanvas::drawCell(long long x, long long y, Look look, bool repaint)
{
    // Outside the scale the drawing has no visible effect.
    if (!inScale(x, y))
        return;
    strokes_[key(x, y)] = look;
    if (repaint)
        update(cellRect(x, y));
}

void GraphCanvas::cellsChanged(const QRect &cells)
{
    const QRect inside = cells.intersected(QRect(0, 0, int(std::min(cols_, MaxKeyColumns)), int(rows_)));
    if (inside.isEmpty())
        return;
    for (int x = inside.left(); x <= inside.right(); ++x)
        for (int y = inside.top(); y <= inside.bottom(); ++y)
            strokes_.erase(key(x, y));
    update(cellRect(inside.left(), inside.top()).united(cellRect(inside.right(), inside.bottom())));
}

GraphCanvas::Look GraphCanvas::look(long long x, long long y) const
{
    if (!inScale(x, y))
        return Look::None;
    if (const auto stroke = strokes_.find(key(x, y)); stroke != strokes_.end())
        return stroke->second;
    if (x >= shownColumns_ || y >= shownRows_)
        return Look::None;
    return grid_ && grid_->at(x, y) ? Look::Filled : Look::Outline;
}

long long GraphCanvas::leftOf(long long x) const
{
    return static_cast<long long>(std::floor(double(x) * width() / scaleWidth_));
}

long long GraphCanvas::topOf(long long y) const
{
    return static_cast<long long>(std::floor(double(y) * height() / scaleHeight_));
}

QRect GraphCanvas::cellRect(long long x, long long y) const
{
    const long long l = leftOf(x);
    const long long t = topOf(y);
    // Neighbouring cells share their edge line; the last one stays inside.
    const long long r = std::min<long long>(leftOf(x + 1), width() - 1);
    const long long b = std::min<long long>(topOf(y + 1), height() - 1);
    return QRect(QPoint(int(l), int(t)), QPoint(int(std::max(l, r)), int(std::max(t, b))));
}

QPointF GraphCanvas::toUser(QPointF widgetPos) const
{
    const double w = std::max(1, width());
    const double h = std::max(1, height());
    return {widgetPos.x() * scaleWidth_ / w, widgetPos.y() * scaleHeight_ / h};
}

QPointF GraphCanvas::fromUser(QPointF userPos) const
{
    const double sw = scaleWidth_ > 0 ? scaleWidth_ : 1;
    const double sh = scaleHeight_ > 0 ? scaleHeight_ : 1;
    return {userPos.x() * width() / sw, userPos.y() * height() / sh};
}

void GraphCanvas::repaintCursor()
{
    if (hasFocus() && inScale(cursor_.x(), cursor_.y()))
        update(cellRect(cursor_.x(), cursor_.y()));
}

void GraphCanvas::setCursorCell(QPoint cell)
{
    if (cell == cursor_ && cursorShown_)
        return;
    if (cursorShown_)
        repaintCursor();
    cursor_ = cell;
    cursorShown_ = true;
    repaintCursor();
}

// QWidget's own focus handlers repaint the whole box; only the cursor changes.
void GraphCanvas::focusInEvent(QFocusEvent *event)
{
    const Qt::FocusReason reason = event->reason();
    cursorShown_ = reason == Qt::TabFocusReason || reason == Qt::BacktabFocusReason || reason == Qt::ShortcutFocusReason;
    if (cursorShown_)
        repaintCursor();
}

void GraphCanvas::focusOutEvent(QFocusEvent *)
{
    if (cursorShown_)
        repaintCursor();
    cursorShown_ = false;
}

void GraphCanvas::resetPaintedRegion()
{
    painted_ = QRegion();
    recording_ = true;
}

void GraphCanvas::paintEvent(QPaintEvent *event)
{
    const QRect area = event->rect();
    if (recording_)
        painted_ += event->region();
    QPainter p(this);
    p.fillRect(area, palette().color(QPalette::Base));
    if (cols_ == 0 || rows_ == 0 || width() <= 0 || height() <= 0)
        return;

    // Only the cells that touch the exposed area, one more to the left and
    // above for the edge lines they share with it.
    const QPointF from = toUser(area.topLeft());
    const QPointF to = toUser(area.bottomRight() + QPoint(1, 1));
    const long long x0 = std::clamp<long long>(static_cast<long long>(std::floor(from.x())) - 1, 0, cols_ - 1);
    const long long y0 = std::clamp<long long>(static_cast<long long>(std::floor(from.y())) - 1, 0, rows_ - 1);
    const long long x1 = std::clamp<long long>(static_cast<long long>(std::ceil(to.x())), 0, cols_ - 1);
    const long long y1 = std::clamp<long long>(static_cast<long long>(std::ceil(to.y())), 0, rows_ - 1);

    p.setPen(QPen(Qt::black, 0));
    p.setBrush(Qt::NoBrush);
    for (long long x = x0; x <= x1; ++x) {
        for (long long y = y0; y <= y1; ++y) {
            const Look look = this->look(x, y);
            if (look == Look::None)
                continue;
            const QRect r = cellRect(x, y);
            switch (look) {
            case Look::Filled:
                p.fillRect(r, Qt::black);
                break;
            case Look::Cleared:
                p.fillRect(r, Qt::white);
                p.drawRect(r.adjusted(0, 0, -1, -1));
                break;
            case Look::Outline:
                p.drawRect(r.adjusted(0, 0, -1, -1));
                break;
            case Look::None:
                break;
            }
        }
    }
    if (cursorShown() && inScale(cursor_.x(), cursor_.y())) {
        // A two-colour frame stays visible on set and clear cells alike.
        const QRect r = cellRect(cursor_.x(), cursor_.y());
        p.setPen(QPen(palette().color(QPalette::Highlight), 2));
        p.drawRect(QRectF(r).adjusted(1, 1, -1, -1));
        p.setPen(QPen(Qt::white, 0, Qt::DotLine));
        p.drawRect(r.adjusted(0, 0, -1, -1));
    }
}

void GraphCanvas::mousePressEvent(QMouseEvent *event)
{
    const QPointF u = toUser(event->position());
    if (cursorShown_)
        repaintCursor();
    cursorShown_ = false;
    const QPoint cell(int(std::clamp(std::floor(u.x()), 0.0, double(std::max(0LL, cols_ - 1)))),
                      int(std::clamp(std::floor(u.y()), 0.0, double(std::max(0LL, rows_ - 1)))));
    cursor_ = cell;
    emit mouseDown(buttonsOf(event->buttons()), shiftOf(event->modifiers()), u.x(), u.y());
}

void GraphCanvas::mouseReleaseEvent(QMouseEvent *event)
{
    const QPointF u = toUser(event->position());
    emit mouseUp(buttonsOf(event->buttons()), shiftOf(event->modifiers()), u.x(), u.y());
}

void GraphCanvas::mouseMoveEvent(QMouseEvent *event)
{
    const QPointF u = toUser(event->position());
    emit mouseMove(buttonsOf(event->buttons()), shiftOf(event->modifiers()), u.x(), u.y());
}
