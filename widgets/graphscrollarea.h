#pragma once
// The part of the graph frame that shows the picture box: it reaches from
// where the box sits to the frame's inner right and bottom edge and shows
// scroll bars only while the box does not fit. It paints nothing itself, so
// a box that fits looks as if it sat in the frame directly.

#include <QScrollArea>

class GraphScrollArea : public QScrollArea {
    Q_OBJECT
public:
    explicit GraphScrollArea(QWidget *frame);

    // Scrolls so that the widget point lands at the given viewport point, as
    // far as the scroll ranges allow.
    void placeAt(QPointF widgetPoint, QPoint viewportPoint);

signals:
    // Ctrl + wheel: whole steps up (positive) or down, at a viewport point.
    void zoomWheel(int steps, QPoint viewportPoint);
    // The view moved under a pointer that may not have moved.
    void scrolled();

protected:
    bool eventFilter(QObject *watched, QEvent *event) override;
    void wheelEvent(QWheelEvent *event) override;
    void moveEvent(QMoveEvent *event) override;

private:
    void fitFrame();
    void zoomBy(int angle, QPoint viewportPoint);
    int wheelRest_ = 0; // eighths of a degree not yet a whole step
};
