/*
 * Paints a narrow strip standing for the whole file: each pixel row is shaded by the darkest share
 * of set bits among the scan slices falling into it, orange ticks mark slices holding found
 * places, and a red frame marks the part the map shows. Setters store their input and ask for a
 * repaint; setState also tells assistive technology the description changed. Left presses and
 * drags turn the pointer's height into a fraction of the file for jumpRequested.
 */
#include "widgets/mapstrip.h"

#include "widgets/accessiblefactory.h"

#include <QAccessible>
#include <QMouseEvent>
#include <QPainter>
#include <algorithm>
#include <cmath>

MapStrip::MapStrip(QWidget *parent) : QWidget(parent)
{
    setFixedWidth(28);
    setCursor(Qt::PointingHandCursor);
    installWidgetAccessibility();
}

void MapStrip::setShares(std::vector<float> shares, bool sampled)
{
    shares_ = std::move(shares);
    sampled_ = sampled;
    update();
}

void MapStrip::setMarks(std::vector<std::uint8_t> slices)
{
    marks_ = std::move(slices);
    update();
}

void MapStrip::setShown(double from, double to)
{
    // Unchanged bounds return early, so repeated calls cost no repaint.
    if (from == shownFrom_ && to == shownTo_)
        return;
    shownFrom_ = from;
    shownTo_ = to;
    update();
}

void MapStrip::setState(const QString &state)
{
    if (state == state_)
        return;
    state_ = state;
    update();
    QAccessibleEvent event(this, QAccessible::DescriptionChanged);
    QAccessible::updateAccessibility(&event);
}

QString MapStrip::describe() const
{
    QString text = QStringLiteral("The whole file, top to bottom, darker where more bits are set");
    if (!state_.isEmpty())
        text += QStringLiteral("; ") + state_;
    if (std::any_of(marks_.begin(), marks_.end(), [](std::uint8_t v) { return v != 0; }))
        text += QStringLiteral("; places found are ticked at its right edge");
    return text;
}

void MapStrip::paintEvent(QPaintEvent *)
{
    QPainter painter(this);
    const int h = height();
    const int w = width();
    painter.fillRect(rect(), palette().color(QPalette::Mid));
    const int n = int(shares_.size());
    if (n > 0) {
        for (int y = 0; y < h; ++y) {
            // Rows of the scan that fall into this pixel row: their darkest.
            const int a = int(std::int64_t(y) * n / h);
            // With 50 shares on 100 rows, rows 14 and 15 both take slice 7, since b is at least a
            // + 1; with 1000 shares, row 7 takes slices 70 to 79.
            const int b = std::max(a + 1, int(std::int64_t(y + 1) * n / h));
            float share = 0;
            for (int i = a; i < std::min(b, n); ++i)
                share = std::max(share, shares_[std::size_t(i)]);
            // Even a few set bits show: a square root lifts the low shares.
            const int grey = 255 - int(std::lround(255 * std::sqrt(std::clamp(share, 0.0f, 1.0f))));
            // A share of 0.04 gives a square root of 0.2, so grey 204 instead of the 245 a linear
            // scale would give.
            painter.fillRect(0, y, w, 1, QColor(grey, grey, grey));
        }
    }
    // Places found: a tick at the right edge where a slice holds one, at
    // least three pixels high so that a single place shows.
    const int m = int(marks_.size());
    for (int i = 0; i < m; ++i)
        if (marks_[std::size_t(i)]) {
            const int y = int(std::int64_t(i) * h / m);
            // The min keeps a tick of the last slice, three pixels high, inside the strip.
            painter.fillRect(w - 9, std::min(y, h - 3), 9, std::max(3, int(std::int64_t(i + 1) * h / m) - y),
                             QColor(255, 140, 0));
        }
    // The part shown in the map, at least two pixels high.
    const int top = int(std::floor(shownFrom_ * h));
    // Equal fractions of 0.5 on 200 rows still give a frame from row 100 to 102.
    const int bottom = std::max(top + 2, int(std::ceil(shownTo_ * h)));
    painter.setPen(QPen(QColor(220, 30, 30), 2));
    painter.setBrush(Qt::NoBrush);
    painter.drawRect(QRect(1, top, w - 2, std::min(bottom, h) - top).adjusted(0, 0, -1, -1));
}

void MapStrip::mousePressEvent(QMouseEvent *event)
{
    // The height check keeps the division off a zero-height strip.
    if (event->button() == Qt::LeftButton && height() > 0)
        emit jumpRequested(std::clamp(event->position().y() / height(), 0.0, 1.0));
}

void MapStrip::mouseMoveEvent(QMouseEvent *event)
{
    // While the left button is held, points past either end are pinned to 0 or 1 by the clamp.
    if ((event->buttons() & Qt::LeftButton) && height() > 0)
        emit jumpRequested(std::clamp(event->position().y() / height(), 0.0, 1.0));
}
