#include "widgets/graphcanvas.h"

#include <QMouseEvent>
#include <QPaintEvent>
#include <QPainter>
#include <algorithm>
#include <cmath>

namespace {

// Keeps the look store small even if a scale is set far beyond any graph.
constexpr long long MaxCells = 1024;

long long cellCount(double units)
{
    if (!(units > 0))
        return 0;
    return std::min<long long>(MaxCells, static_cast<long long>(std::ceil(std::min(units, double(MaxCells)))));
}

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
    resizeLooks();
}

void GraphCanvas::setScaleWidth(double units)
{
    scaleWidth_ = units;
    resizeLooks();
}

void GraphCanvas::setScaleHeight(double units)
{
    scaleHeight_ = units;
    resizeLooks();
}

void GraphCanvas::resizeLooks()
{
    const long long cols = cellCount(scaleWidth_);
    const long long rows = cellCount(scaleHeight_);
    if (cols == cols_ && rows == rows_)
        return;
    // What was drawn stays where it was, as far as it still fits.
    std::vector<Look> looks(std::size_t(cols * rows), Look::None);
    for (long long x = 0; x < std::min(cols, cols_); ++x)
        for (long long y = 0; y < std::min(rows, rows_); ++y)
            looks[std::size_t(x * rows + y)] = looks_[std::size_t(x * rows_ + y)];
    looks_.swap(looks);
    cols_ = cols;
    rows_ = rows;
    setAccessibleDescription(QStringLiteral("%1 x %2 cells").arg(cols).arg(rows));
    update();
}

void GraphCanvas::clearPicture()
{
    std::fill(looks_.begin(), looks_.end(), Look::None);
    update();
}

void GraphCanvas::putCell(long long x, long long y, Look look)
{
    // Outside the scale the drawing has no visible effect.
    if (x < 0 || y < 0 || x >= cols_ || y >= rows_)
        return;
    looks_[std::size_t(x * rows_ + y)] = look;
}

void GraphCanvas::drawCell(long long x, long long y, Look look)
{
    putCell(x, y, look);
    if (x >= 0 && y >= 0 && x < cols_ && y < rows_)
        update(cellRect(x, y));
}

GraphCanvas::Look GraphCanvas::look(long long x, long long y) const
{
    if (x < 0 || y < 0 || x >= cols_ || y >= rows_)
        return Look::None;
    return looks_[std::size_t(x * rows_ + y)];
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

void GraphCanvas::paintEvent(QPaintEvent *event)
{
    const QRect area = event->rect();
    painted_ += area;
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
            const Look look = looks_[std::size_t(x * rows_ + y)];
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
}

void GraphCanvas::mousePressEvent(QMouseEvent *event)
{
    const QPointF u = toUser(event->position());
    emit mouseDown(buttonsOf(event->buttons()), shiftOf(event->modifiers()), u.x(), u.y());
}

void GraphCanvas::mouseMoveEvent(QMouseEvent *event)
{
    const QPointF u = toUser(event->position());
    emit mouseMove(buttonsOf(event->buttons()), shiftOf(event->modifiers()), u.x(), u.y());
}
