/*
 * Holds the behaviour that the dump map's views share, leaving layout, drawing and hit testing to
 * the subclass through virtual calls. Each change of file, scale, columns or size goes through
 * relayOut, which lays out first and then clamps the top row and left unit to ranges that depend
 * on that layout before syncing both scroll bars. Scrolling moves through setTop, which shifts the
 * pixels already on screen for short steps and repaints the seams, or repaints everything for long
 * ones. Keys, wheel, clicks and the keyboard cursor all end in setTop, setLeft or showMark, which
 * keep the bars, signals and assistive technology in step.
 */
#include "widgets/mapviewbase.h"

#include "map/mapfile.h"
#include "map/mapgeometry.h"
#include "widgets/accessiblefactory.h"

#include <QAccessible>
#include <QKeyEvent>
#include <QMouseEvent>
#include <QPainter>
#include <QRegion>
#include <QScrollBar>
#include <QWheelEvent>
#include <algorithm>
#include <cmath>

// Mouse tracking lets mouseMoveEvent report the hovered place with no button held, and the
// opaque-paint attribute tells Qt that paints cover every pixel, so no background is erased first.
MapViewBase::MapViewBase(QWidget *parent) : QWidget(parent)
{
    setMouseTracking(true);
    setFocusPolicy(Qt::StrongFocus);
    setAttribute(Qt::WA_OpaquePaintEvent);
    setMinimumSize(64, 64);
    installWidgetAccessibility();
}

// The top row and cursor are reset before reload, so a position in the old file is not carried
// into the new one.
void MapViewBase::setPath(const QString &path)
{
    path_ = path;
    top_ = 0;
    mark_.reset();
    reload();
}

void MapViewBase::reload()
{
    probe();
    update();
    emit fileChanged();
}

// A file with a problem counts as size 0; only the problem and file size of the read are used
// here.
void MapViewBase::probe()
{
    const MapRead r = ReadMapWindow(path_, 0, 0, nullptr);
    problem_ = r.problem;
    size_ = r.problem ? 0 : r.fileSize;
    relayOut(false);
}

// layOut must run first, because lastTop and lastLeft depend on the row count and flow that it
// sets.
void MapViewBase::relayOut(bool keepFirst)
{
    layOut(keepFirst);
    top_ = std::clamp<std::int64_t>(top_, 0, lastTop());
    left_ = std::clamp(left_, 0, lastLeft());
    updateDownBar();
    updateAcrossBar();
}

// For example, 1000 rows with 40 in view gives 960; a file with fewer rows than fit gives 0.
std::int64_t MapViewBase::lastTop() const
{
    return std::max<std::int64_t>(0, rowCount() - std::max<std::int64_t>(1, visibleRows()));
}

int MapViewBase::visibleAcross() const
{
    return std::max(1, width() / acrossUnit());
}

int MapViewBase::lastLeft() const
{
    return std::max(0, rowFlow().contentWidth() - visibleAcross());
}

// Top and left are signalled even when unchanged, because the clamp in relayOut may have moved
// them.
void MapViewBase::setScale(int pixelsPerPixel)
{
    scale_ = std::clamp(pixelsPerPixel, 1, 16);
    relayOut(true);
    update();
    emit topChanged(top_);
    emit leftChanged(left_);
}

void MapViewBase::setColumns(int choice)
{
    choice = std::clamp(choice, 0, MapFlow::MaxColumns);
    if (choice == columnChoice_)
        return;
    columnChoice_ = choice;
    relayOut(false);
    update();
    emit topChanged(top_);
    emit leftChanged(left_);
}

void MapViewBase::setLeft(int across)
{
    across = std::clamp(across, 0, lastLeft());
    if (across == left_)
        return;
    left_ = across;
    update();
    updateAcrossBar();
    emit leftChanged(left_);
}

// For example, columnX 100, left_ 20 and a unit of 2 put the column at x 160; a column scrolled
// out of the widget comes back empty, and dirtyRuns skips it.
QRect MapViewBase::columnRect(int column) const
{
    const MapFlow &flow = rowFlow();
    const int unit = acrossUnit();
    return QRect((flow.columnX(column) - left_) * unit, 0, flow.bandWidth() * unit, flow.rowsPainted(column) * rowPixels())
           & rect();
}

// Each dirty rectangle becomes a range of rows, clamped to the column's last painted row. The
// ranges are then sorted and merged where they overlap or touch. from and to are measured from the
// column's own left edge x0.
std::vector<MapViewBase::PaintRun> MapViewBase::dirtyRuns(const QRegion &dirty, QRegion &picture) const
{
    const MapFlow &flow = rowFlow();
    const int rowHeight = rowPixels();
    std::vector<PaintRun> runs;
    for (int c = 0; c < flow.columns(); ++c) {
        const QRect column = columnRect(c);
        if (column.isEmpty())
            continue;
        picture += column;
        const int x0 = (flow.columnX(c) - left_) * acrossUnit();
        std::vector<std::pair<int, int>> rows;
        for (const QRect &touched : dirty & column)
            rows.emplace_back(touched.top() / rowHeight, std::min(flow.rowsPainted(c) - 1, touched.bottom() / rowHeight));
        std::sort(rows.begin(), rows.end());
        for (std::size_t k = 0; k < rows.size(); ++k) {
            auto [first, last] = rows[k];
            // Ranges (0,2), (3,5) and (8,9) become runs of 6 rows from row 0 and of 2 rows from
            // row 8.
            while (k + 1 < rows.size() && rows[k + 1].first <= last + 1)
                last = std::max(last, rows[++k].second);
            runs.push_back({{c, first}, last - first + 1, column.left() - x0, column.right() + 1 - x0});
        }
    }
    return runs;
}

// Bands run down one column and go on at the top of the next. So a run ending at the column's foot
// joins a run at row 0 of the next column. With 50 bands per column, rows 40 to 49 of column 0 and
// rows 0 to 19 of column 1 join into 30 rows.
std::pair<std::size_t, int> MapViewBase::joinedRuns(const std::vector<PaintRun> &runs, std::size_t first,
                                                    bool sameAcross) const
{
    const int perColumn = rowFlow().bandsPerColumn();
    std::size_t j = first;
    int count = runs[first].count;
    while (j + 1 < runs.size() && runs[j].slot.row + runs[j].count == perColumn
           && runs[j + 1].slot.column == runs[j].slot.column + 1 && runs[j + 1].slot.row == 0
           && (!sameAcross || (runs[j + 1].from == runs[first].from && runs[j + 1].to == runs[first].to)))
        count += runs[++j].count;
    return {j + 1, count};
}

// Unchanged values cause no repaint.
void MapViewBase::setRange(std::optional<std::int64_t> start, std::int64_t length)
{
    if (start == rangeStart_ && length == rangeLength_)
        return;
    rangeStart_ = start;
    rangeLength_ = length;
    update();
}

void MapViewBase::setOutlines(std::vector<MapOutline> outlines)
{
    outlines_ = std::move(outlines);
    update();
}

void MapViewBase::setTop(std::int64_t row)
{
    row = std::clamp<std::int64_t>(row, 0, lastTop());
    if (row == top_)
        return;
    const std::int64_t delta = row - top_;
    top_ = row;
    // A short step moves what is on screen and paints only the rows that
    // come into view; outlines and marks move with the bytes. Each column
    // moves on its own: the rows leaving one column's top come in at the
    // foot of the one before.
    const MapFlow &flow = rowFlow();
    // A short step only applies to a readable, non-empty file and to fewer rows than one column
    // holds, so some rows of each column stay on screen to be moved.
    if (std::llabs(delta) < flow.bandsPerColumn() && !problem_ && size_ > 0) {
        // Moving down 3 rows of 8 pixels gives dy -24, so the pixels shift up.
        const int dy = int(-delta) * rowPixels();
        // One column moves with all the view, lines a pixel past it included.
        if (flow.columns() == 1) {
            scroll(0, dy);
            repaintSeams(rect(), dy);
        }
        // This loop only runs for two or more columns, so a single column is not scrolled twice.
        for (int c = 0; c < flow.columns() && flow.columns() > 1; ++c) {
            const QRect column = columnRect(c);
            if (column.isEmpty())
                continue;
            scroll(0, dy, column);
            repaintSeams(column, dy);
        }
    } else {
        update();
    }
    updateDownBar();
    emit topChanged(top_);
    // describe reports the rows in view, so assistive technology is told that the description
    // changed.
    QAccessibleEvent changed(this, QAccessible::DescriptionChanged);
    QAccessible::updateAccessibility(&changed);
}

// When content moves up (dy < 0), new rows enter at the foot. With a column from y 0 to 399 and dy
// -24, the seam is at 376, and y 374 to 377 is repainted.
void MapViewBase::repaintSeams(const QRect &column, int dy)
{
    const int seam = dy < 0 ? column.bottom() + 1 + dy : column.top() + dy;
    update(QRect(column.left(), seam - 2, column.width(), 4));
}

void MapViewBase::setScrollBars(QScrollBar *down, QScrollBar *across)
{
    down_ = down;
    across_ = across;
    if (down_) {
        connect(down_, &QScrollBar::actionTriggered, this, &MapViewBase::scrollDownBy);
        // The top only moves when the bar's value differs from the one the current top maps to.
        // This keeps a top that shares a scroll unit with other rows from being pulled to another
        // row.
        connect(down_, &QScrollBar::valueChanged, this, [this](int v) {
            if (ScrollValueOfBand(top_, lastTop()) != v)
                setTop(BandOfScrollValue(v, lastTop()));
        });
        connect(this, &MapViewBase::fileChanged, this, &MapViewBase::updateDownBar);
        updateDownBar();
    }
    if (across_) {
        connect(across_, &QScrollBar::valueChanged, this, &MapViewBase::setLeft);
        updateAcrossBar();
    }
}

void MapViewBase::updateDownBar()
{
    if (!down_)
        return;
    const std::int64_t last = lastTop();
    const std::int64_t visible = visibleRows();
    // Blocking signals keeps these updates from coming back through valueChanged into setTop.
    const QSignalBlocker quiet(down_);
    down_->setMaximum(ScrollMaximum(last));
    // When the rows fit the bar's units, a page is the rows in view; otherwise it is their size in
    // bar units, at least 1.
    down_->setPageStep(int(last <= ScrollUnits ? visible : std::max<std::int64_t>(1, ScrollValueOfBand(visible, last))));
    down_->setValue(ScrollValueOfBand(top_, last));
}

void MapViewBase::updateAcrossBar()
{
    if (!across_)
        return;
    const QSignalBlocker quiet(across_);
    across_->setMaximum(lastLeft());
    across_->setPageStep(visibleAcross());
    across_->setSingleStep(std::max(1, visibleAcross() / 8));
    across_->setValue(left_);
    // Only rows wider than the view need it, as with Qt's own views; a
    // view put away takes its bar along.
    across_->setVisible(!isHidden() && lastLeft() > 0);
}

void MapViewBase::scrollDownBy(int action)
{
    // Steps are rows, also where a scroll unit spans many of them.
    std::int64_t to = top_;
    // Only single steps and page steps are handled here; a dragged or set value arrives through
    // valueChanged.
    if (action == QAbstractSlider::SliderSingleStepAdd)
        to = top_ + 1;
    else if (action == QAbstractSlider::SliderSingleStepSub)
        to = top_ - 1;
    else if (action == QAbstractSlider::SliderPageStepAdd)
        to = top_ + visibleRows();
    else if (action == QAbstractSlider::SliderPageStepSub)
        to = top_ - visibleRows();
    else
        return;
    setTop(to);
    // Setting the slider position inside actionTriggered replaces the position the action would
    // have given, so the bar lands on the value of the clamped new top.
    down_->setSliderPosition(ScrollValueOfBand(top_, lastTop()));
}

std::optional<std::pair<double, double>> MapViewBase::shownShare() const
{
    const std::int64_t rows = rowCount();
    if (rows <= 0)
        return std::nullopt;
    // 1000 rows, a top of 960 and 50 rows in view give (0.96, 1.0); the end is held to the row
    // count.
    return std::pair{double(top_) / double(rows), double(std::min(rows, top_ + visibleRows())) / double(rows)};
}

void MapViewBase::jumpTo(double share)
{
    // A share of 0.5 with 1000 rows and 40 in view asks for row 480; setTop clamps the result.
    setTop(std::int64_t(std::floor(share * double(rowCount()))) - visibleRows() / 2);
}

void MapViewBase::showMark(std::int64_t at)
{
    mark_ = at;
    bringIntoView(at);
    update();
    announceMark();
}

void MapViewBase::paintMark(QPainter &painter) const
{
    if (!mark_)
        return;
    const QRect r = placeRect(*mark_);
    if (r.isEmpty())
        return;
    painter.setPen(QPen(QColor(20, 110, 230), 2));
    painter.setBrush(Qt::NoBrush);
    // The frame is drawn one pixel up and left of the place, so the 2-pixel pen sits around its
    // pixels.
    painter.drawRect(r.adjusted(-1, -1, 0, 0));
}

void MapViewBase::announceMark()
{
    if (!mark_)
        return;
    emit markMoved(*mark_);
    // The cursor is the view's focused child for assistive technology: a
    // screen reader says its name when it moves.
    if (QAccessibleInterface *view = QAccessible::queryAccessibleInterface(this); view && view->childCount() > 0)
        if (QAccessibleInterface *cursor = view->child(0)) {
            QAccessibleEvent named(cursor, QAccessible::NameChanged);
            QAccessible::updateAccessibility(&named);
            if (hasFocus()) {
                QAccessibleEvent focus(cursor, QAccessible::Focus);
                QAccessible::updateAccessibility(&focus);
            }
        }
}

void MapViewBase::activateMark(std::int64_t at, Qt::KeyboardModifiers)
{
    // The base ignores the modifiers; a subclass may use them.
    emit clicked(at);
}

void MapViewBase::resizeEvent(QResizeEvent *event)
{
    QWidget::resizeEvent(event);
    relayOut(false);
    emit topChanged(top_);
    emit leftChanged(left_);
}

void MapViewBase::wheelEvent(QWheelEvent *event)
{
    // Three rows a notch; a sideways wheel, or Shift with the wheel, moves
    // across rows wider than the view, an eighth of the view a notch.
    QPoint delta = event->angleDelta();
    if (event->modifiers() & Qt::ShiftModifier && delta.x() == 0)
        delta = QPoint(delta.y(), 0);
    // A notch of 120 gives 3 rows; deltas under 40, as from some touchpads, move nothing.
    if (const int steps = delta.y() / 40)
        setTop(top_ - steps);
    if (delta.x() != 0)
        setLeft(left_ - delta.x() * std::max(1, visibleAcross() / 8) / 120);
    event->accept();
}

void MapViewBase::keyPressEvent(QKeyEvent *event)
{
    // Ctrl with an arrow moves the keyboard cursor a byte or glyph across or
    // a row down, from the first one in view when there is none yet.
    if (event->modifiers() & Qt::ControlModifier) {
        int across = 0, down = 0;
        switch (event->key()) {
        case Qt::Key_Left: across = -1; break;
        case Qt::Key_Right: across = 1; break;
        case Qt::Key_Up: down = -1; break;
        case Qt::Key_Down: down = 1; break;
        default: QWidget::keyPressEvent(event); return;
        }
        // With no cursor yet, the first Ctrl+arrow only puts it at the first place in view. A step
        // past the file's ends leaves it where it is.
        const std::optional<std::int64_t> from = mark_ ? mark_ : firstInView();
        if (from) {
            const std::optional<std::int64_t> to = mark_ ? markStep(*from, across, down) : from;
            showMark(to.value_or(*from));
        }
        event->accept();
        return;
    }
    switch (event->key()) {
    case Qt::Key_Up: setTop(top_ - 1); break;
    case Qt::Key_Down: setTop(top_ + 1); break;
    case Qt::Key_PageUp: setTop(top_ - visibleRows()); break;
    case Qt::Key_PageDown: setTop(top_ + visibleRows()); break;
    case Qt::Key_Home: setTop(0); break;
    case Qt::Key_End: setTop(lastTop()); break;
    // Plain Left and Right do not scroll; they ask the holder to step the phase.
    case Qt::Key_Left: emit phaseStepped(-1); break;
    case Qt::Key_Right: emit phaseStepped(1); break;
    case Qt::Key_Return:
    case Qt::Key_Enter:
        if (!mark_) {
            QWidget::keyPressEvent(event);
            return;
        }
        activateMark(*mark_, event->modifiers());
        break;
    default: QWidget::keyPressEvent(event); return;
    }
    event->accept();
}

void MapViewBase::focusInEvent(QFocusEvent *event)
{
    QWidget::focusInEvent(event);
    // Coming back to the view, the cursor is said again.
    if (mark_ && QAccessible::isActive())
        if (QAccessibleInterface *view = QAccessible::queryAccessibleInterface(this); view && view->childCount() > 0) {
            QAccessibleEvent focus(view->child(0), QAccessible::Focus);
            QAccessible::updateAccessibility(&focus);
        }
}

void MapViewBase::mouseMoveEvent(QMouseEvent *event)
{
    // -1 is reported where no place lies under the pointer.
    emit hovered(placeAt(event->position().toPoint()).value_or(-1));
}

void MapViewBase::leaveEvent(QEvent *)
{
    emit hovered(-1);
}

