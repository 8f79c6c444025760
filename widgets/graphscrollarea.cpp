#include "widgets/graphscrollarea.h"

#include <QMouseEvent>
#include <QScrollBar>
#include <QStyle>
#include <QWheelEvent>
#include <algorithm>
#include <cmath>

GraphScrollArea::GraphScrollArea(QWidget *frame) : QScrollArea(frame)
{
    setFrameShape(QFrame::NoFrame);
    setWidgetResizable(false); // the box keeps exactly the size its fields give it
    setAlignment(Qt::AlignLeft | Qt::AlignTop);
    setFocusPolicy(Qt::NoFocus); // the keyboard goes to the box, not to its view
    setAutoFillBackground(false);
    viewport()->setAutoFillBackground(false);
    horizontalScrollBar()->setFocusPolicy(Qt::NoFocus);
    verticalScrollBar()->setFocusPolicy(Qt::NoFocus);
    frame->installEventFilter(this);
    connect(horizontalScrollBar(), &QScrollBar::valueChanged, this, &GraphScrollArea::scrolled);
    connect(verticalScrollBar(), &QScrollBar::valueChanged, this, &GraphScrollArea::scrolled);
}

void GraphScrollArea::moveEvent(QMoveEvent *event)
{
    QScrollArea::moveEvent(event);
    fitFrame();
}

void GraphScrollArea::fitFrame()
{
    const QWidget *frame = parentWidget();
    // Inside the frame's line, so that scroll bars do not cover it.
    const int edge = frame->style()->pixelMetric(QStyle::PM_DefaultFrameWidth, nullptr, frame);
    resize(std::max(0, frame->width() - edge - x()), std::max(0, frame->height() - edge - y()));
}

bool GraphScrollArea::eventFilter(QObject *watched, QEvent *event)
{
    if (watched == parentWidget() && event->type() == QEvent::Resize) {
        fitFrame();
    } else if (watched == widget() && event->type() == QEvent::Wheel) {
        // Ctrl + wheel over the picture zooms before the picture sees it.
        auto *wheel = static_cast<QWheelEvent *>(event);
        if (wheel->modifiers() & Qt::ControlModifier) {
            zoomBy(wheel->angleDelta().y(), widget()->mapTo(viewport(), wheel->position().toPoint()));
            wheel->accept();
            return true;
        }
    } else if (watched == widget() && event->type() == QEvent::MouseMove) {
        // A stroke dragged past the visible edge brings the cells there into view.
        const auto *move = static_cast<QMouseEvent *>(event);
        if (move->buttons() != Qt::NoButton) {
            const QPoint p = move->position().toPoint();
            const QPoint inside(std::clamp(p.x(), 0, std::max(0, widget()->width() - 1)),
                                std::clamp(p.y(), 0, std::max(0, widget()->height() - 1)));
            ensureVisible(inside.x(), inside.y(), 1, 1);
        }
    }
    return QScrollArea::eventFilter(watched, event);
}

void GraphScrollArea::wheelEvent(QWheelEvent *event)
{
    if (!(event->modifiers() & Qt::ControlModifier)) {
        wheelRest_ = 0;
        QScrollArea::wheelEvent(event);
        return;
    }
    event->accept();
    zoomBy(event->angleDelta().y(), event->position().toPoint());
}

void GraphScrollArea::zoomBy(int angle, QPoint viewportPoint)
{
    // A high-resolution wheel sends small parts of a step; they add up.
    wheelRest_ += angle;
    const int steps = wheelRest_ / QWheelEvent::DefaultDeltasPerStep;
    wheelRest_ -= steps * QWheelEvent::DefaultDeltasPerStep;
    if (steps != 0)
        emit zoomWheel(steps, viewportPoint);
}

void GraphScrollArea::placeAt(QPointF widgetPoint, QPoint viewportPoint)
{
    horizontalScrollBar()->setValue(int(std::lround(widgetPoint.x() - viewportPoint.x())));
    verticalScrollBar()->setValue(int(std::lround(widgetPoint.y() - viewportPoint.y())));
}
