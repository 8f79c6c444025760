/*
 * Paints a grid of cells scaled to the widget and reports it to assistive technology. A cell's
 * look comes first from a pending stroke, then from the CellGrid within the shown columns and
 * rows; cells outside the scale or the shown area draw nothing. leftOf and topOf turn cell edges
 * into pixels, toUser and fromUser convert points between pixels and cell units, and mouse events
 * leave as signals in cell units. Each change to the picture or the cursor calls
 * tellAccessibility, which compares the picture text with what it last told and sends only the
 * span that differs and the caret.
 */
#include "widgets/graphcanvas.h"

#include "graph/geometry.h"
#include "widgets/accessiblefactory.h"

#include <QAccessible>
#include <QFocusEvent>
#include <QMouseEvent>
#include <QPaintEvent>
#include <QPainter>
#include <algorithm>
#include <cmath>

namespace {

// Qt's buttons become GraphCanvas's own flags; buttons other than left, right and middle are
// dropped.
int buttonsOf(Qt::MouseButtons buttons)
{
    return (buttons & Qt::LeftButton ? GraphCanvas::LeftButton : 0)
           | (buttons & Qt::RightButton ? GraphCanvas::RightButton : 0)
           | (buttons & Qt::MiddleButton ? GraphCanvas::MiddleButton : 0);
}

// Only Shift, Ctrl and Alt are passed on.
int shiftOf(Qt::KeyboardModifiers mods)
{
    return (mods & Qt::ShiftModifier ? GraphCanvas::ShiftKey : 0)
           | (mods & Qt::ControlModifier ? GraphCanvas::CtrlKey : 0)
           | (mods & Qt::AltModifier ? GraphCanvas::AltKey : 0);
}

} // namespace

GraphCanvas::GraphCanvas(QWidget *parent) : QWidget(parent)
{
    installWidgetAccessibility();
    setCursor(Qt::CrossCursor);
    setMouseTracking(true); // the caption follows the pointer without a button
    // paintEvent fills the whole exposed area itself, so Qt need not clear it first.
    setAttribute(Qt::WA_OpaquePaintEvent);
    // Sets cols_ and rows_ from the starting scale before any paint.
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
    // An unchanged cell count keeps the strokes and sends no accessibility events.
    if (cols == cols_ && rows == rows_)
        return;
    cols_ = cols;
    rows_ = rows;
    // Strokes that no longer fit the scale are gone, as their drawing would be.
    std::erase_if(strokes_, [this](const auto &stroke) {
        // Strokes are keyed by y * MaxKeyColumns + x, as the remainder and quotient here unpack.
        return !inScale(stroke.first % MaxKeyColumns, stroke.first / MaxKeyColumns);
    });
    setAccessibleDescription(QStringLiteral("%1 x %2 cells").arg(cols).arg(rows));
    update();
    tellAccessibility();
}

void GraphCanvas::showCells(long long columns, long long rows)
{
    // Negative counts become 0, so textColumns and textRows never go below zero.
    shownColumns_ = std::max(0LL, columns);
    shownRows_ = std::max(0LL, rows);
    // With a new shown area the grid is the source again, so pending strokes go.
    strokes_.clear();
    update();
    tellAccessibility();
}

void GraphCanvas::drawCell(long long x, long long y, Look look, bool repaint)
{
    // Outside the scale the drawing has no visible effect.
    if (!inScale(x, y))
        return;
    // The stroke wins over the grid in look() until showCells, cellsChanged or a scale change
    // removes it.
    strokes_[key(x, y)] = look;
    if (repaint)
        update(cellRect(x, y));
    tellAccessibility();
}

void GraphCanvas::cellsChanged(const QRect &cells)
{
    // Clipped to the columns a key can hold and the rows in scale, so the erase loops stay in
    // range.
    const QRect inside = cells.intersected(QRect(0, 0, int(std::min(cols_, MaxKeyColumns)), int(rows_)));
    if (inside.isEmpty())
        return;
    for (int x = inside.left(); x <= inside.right(); ++x)
        for (int y = inside.top(); y <= inside.bottom(); ++y)
            strokes_.erase(key(x, y));
    // The union of the two corner cells' rectangles covers the whole block.
    update(cellRect(inside.left(), inside.top()).united(cellRect(inside.right(), inside.bottom())));
    tellAccessibility();
}

GraphCanvas::Look GraphCanvas::look(long long x, long long y) const
{
    // Order of precedence: outside the scale, a stroke, outside the shown area, then the grid;
    // with no grid every shown cell is an outline.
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
    // Cells need not be whole pixels: width 200 and scaleWidth 8 put column 3's left edge at
    // floor(3 * 200 / 8) = 75.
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
    // The max keeps a rectangle at least a pixel wide when a cell is narrower than a pixel.
    return QRect(QPoint(int(l), int(t)), QPoint(int(std::max(l, r)), int(std::max(t, b))));
}

QPointF GraphCanvas::toUser(QPointF widgetPos) const
{
    // At least 1 so an unsized widget divides by no zero.
    const double w = std::max(1, width());
    const double h = std::max(1, height());
    return {widgetPos.x() * scaleWidth_ / w, widgetPos.y() * scaleHeight_ / h};
}

QPointF GraphCanvas::fromUser(QPointF userPos) const
{
    // A zero scale is taken as 1 to avoid dividing by zero.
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
    // Nothing to do when the same cell is already shown.
    if (cell == cursor_ && cursorShown_)
        return;
    // The old frame's area is repainted before the cursor moves, so no frame is left behind.
    if (cursorShown_)
        repaintCursor();
    cursor_ = cell;
    cursorShown_ = true;
    repaintCursor();
    tellAccessibility();
}

// QWidget's own focus handlers repaint the whole box; only the cursor changes.
void GraphCanvas::focusInEvent(QFocusEvent *event)
{
    const Qt::FocusReason reason = event->reason();
    // Only keyboard focus shows the cursor; focus from a click keeps it hidden, as mousePressEvent
    // does.
    cursorShown_ = reason == Qt::TabFocusReason || reason == Qt::BacktabFocusReason || reason == Qt::ShortcutFocusReason;
    if (cursorShown_)
        repaintCursor();
}

void GraphCanvas::focusOutEvent(QFocusEvent *)
{
    if (cursorShown_)
        repaintCursor();
    // The repaint is only scheduled, so it runs after the flag is cleared and draws no frame.
    cursorShown_ = false;
}

long long GraphCanvas::textColumns() const
{
    // The text covers only cells that are both shown and inside the scale.
    return std::min(shownColumns_, cols_);
}

long long GraphCanvas::textRows() const
{
    return std::min(shownRows_, rows_);
}

QString GraphCanvas::pictureText() const
{
    const long long columns = textColumns();
    const long long rows = textRows();
    if (columns <= 0 || rows <= 0)
        return {};
    QString text;
    // Exactly the final length: rows * (columns + 1) - 1, the last row having no break.
    text.reserve(qsizetype(rows * (columns + 1) - 1));
    for (long long y = 0; y < rows; ++y) {
        if (y > 0)
            text += u'\n';
        for (long long x = 0; x < columns; ++x)
            text += look(x, y) == Look::Filled ? u'#' : u'.';
    }
    return text;
}

int GraphCanvas::textOffset(QPoint cell) const
{
    if (cell.x() < 0 || cell.y() < 0 || cell.x() >= textColumns() || cell.y() >= textRows())
        return -1;
    // With 4 columns, cell (2, 1) is at 1 * 5 + 2 = 7.
    return int(cell.y() * (textColumns() + 1) + cell.x());
}

QPoint GraphCanvas::cellAtOffset(int offset) const
{
    const long long columns = textColumns();
    if (offset < 0 || columns <= 0)
        return {-1, -1};
    // The inverse of textOffset: offset 7 with 4 columns gives (2, 1); offset 4 gives x = 4, the
    // first row's break.
    const QPoint cell(int(offset % (columns + 1)), int(offset / (columns + 1)));
    // The line break after a row is no cell.
    return cell.x() < columns && cell.y() < textRows() ? cell : QPoint(-1, -1);
}

namespace {

QString stateWord(bool ink)
{
    return ink ? QStringLiteral("ink") : QStringLiteral("paper");
}

} // namespace

void GraphCanvas::announceCursor()
{
    // Covers a cursor outside the text, including when nothing is shown.
    if (textOffset(cursor_) < 0) {
        announce(QStringLiteral("no cells drawn"));
        return;
    }
    announce(QStringLiteral("row %1, column %2, %3")
                 .arg(cursor_.y() + 1)
                 .arg(cursor_.x() + 1)
                 .arg(stateWord(look(cursor_.x(), cursor_.y()) == Look::Filled)));
}

void GraphCanvas::announceRow()
{
    if (textOffset(cursor_) < 0) {
        announce(QStringLiteral("no cells drawn"));
        return;
    }
    // Runs, not cell by cell: "2 paper, 1 ink" is what a listener can take in.
    QStringList runs;
    const long long columns = textColumns();
    long long x = 0;
    while (x < columns) {
        // Collects runs of equal cells: a row ". . # ." is told as "2 paper, 1 ink, 1 paper".
        const bool ink = look(x, cursor_.y()) == Look::Filled;
        long long end = x + 1;
        while (end < columns && (look(end, cursor_.y()) == Look::Filled) == ink)
            ++end;
        runs << QStringLiteral("%1 %2").arg(end - x).arg(stateWord(ink));
        x = end;
    }
    announce(QStringLiteral("row %1: %2").arg(cursor_.y() + 1).arg(runs.join(QStringLiteral(", "))));
}

void GraphCanvas::announce(const QString &text)
{
    // Kept even with no reader active, so GraphAccessible::text can still give it.
    announcement_ = text;
    if (!QAccessible::isActive())
        return;
    QAccessibleEvent event(this, QAccessible::DescriptionChanged);
    QAccessible::updateAccessibility(&event);
}

void GraphCanvas::tellAccessibility()
{
    if (!QAccessible::isActive()) {
        // Nothing told, nothing to compare with once a reader listens.
        toldText_.reset();
        toldCaret_ = -1;
        return;
    }
    QAccessibleInterface *iface = QAccessible::queryAccessibleInterface(this);
    if (!iface || !iface->textInterface())
        return;
    const QString text = pictureText();
    // No event on the first call after a reader starts listening: there is only a text to
    // remember.
    if (toldText_ && *toldText_ != text) {
        // Only the span that differs: a stroke changes one character.
        const QString &old = *toldText_;
        qsizetype head = 0;
        const qsizetype shorter = std::min(old.size(), text.size());
        // Common head and tail, e.g. old "..#" and new ".##": head 1, tail 1, so "." is replaced
        // by "#" at offset 1.
        while (head < shorter && old[head] == text[head])
            ++head;
        qsizetype tail = 0;
        // The tail is bounded by shorter - head, so head and tail never overlap.
        while (tail < shorter - head && old[old.size() - 1 - tail] == text[text.size() - 1 - tail])
            ++tail;
        const QString removed = old.mid(head, old.size() - head - tail);
        const QString inserted = text.mid(head, text.size() - head - tail);
        if (removed.isEmpty()) {
            QAccessibleTextInsertEvent event(iface, int(head), inserted);
            QAccessible::updateAccessibility(&event);
        } else if (inserted.isEmpty()) {
            QAccessibleTextRemoveEvent event(iface, int(head), removed);
            QAccessible::updateAccessibility(&event);
        } else {
            QAccessibleTextUpdateEvent event(iface, int(head), removed, inserted);
            QAccessible::updateAccessibility(&event);
        }
    }
    toldText_ = text;
    // Taken from the interface so the caret told matches GraphAccessible's clamped cursorPosition.
    const int caret = iface->textInterface()->cursorPosition();
    if (caret != toldCaret_) {
        toldCaret_ = caret;
        QAccessibleTextCursorEvent event(iface, caret);
        QAccessible::updateAccessibility(&event);
    }
}

void GraphCanvas::resetPaintedRegion()
{
    // From now on each paintEvent adds its region to painted_.
    painted_ = QRegion();
    recording_ = true;
}

void GraphCanvas::paintCells(QPainter &p, const QRect &area)
{
    // The image is kept between paints of the same size.
    if (image_.size() != area.size())
        image_ = QImage(area.size(), QImage::Format_RGB32);
    image_.fill(palette().color(QPalette::Base));
    auto *const bits = reinterpret_cast<std::uint32_t *>(image_.bits());
    // Format_RGB32 has four bytes a pixel, so the stride is counted in 32-bit pixels.
    const qsizetype stride = image_.bytesPerLine() / 4;
    const QRect bounds(QPoint(0, 0), area.size());
    const auto fill = [&](QRect r, std::uint32_t colour) {
        // Rectangles arrive in widget coordinates; moved into the image and clipped, so no write
        // falls outside its buffer.
        r = r.translated(-area.topLeft()).intersected(bounds);
        for (int y = r.top(); y <= r.bottom(); ++y)
            std::fill_n(bits + y * stride + r.left(), r.width(), colour);
    };
    constexpr std::uint32_t White = 0xffffffff;
    constexpr std::uint32_t Black = 0xff000000;
    for (const QRect &r : cleared_)
        fill(r, White);
    for (const QRect &r : filled_)
        fill(r, Black);
    // A one-pixel pen around a w x h rectangle covers w + 1 x h + 1 pixels:
    // its edges are the columns left and left + w, the rows top and top + h.
    for (const QRect &r : outlined_) {
        const int right = r.left() + r.width();
        const int bottom = r.top() + r.height();
        fill(QRect(QPoint(r.left(), r.top()), QPoint(right, r.top())), Black);
        fill(QRect(QPoint(r.left(), bottom), QPoint(right, bottom)), Black);
        fill(QRect(QPoint(r.left(), r.top()), QPoint(r.left(), bottom)), Black);
        fill(QRect(QPoint(right, r.top()), QPoint(right, bottom)), Black);
    }
    p.drawImage(area.topLeft(), image_);
}

void GraphCanvas::paintEvent(QPaintEvent *event)
{
    const QRect area = event->rect();
    // Recorded before any early return, so a blank paint counts too.
    if (recording_)
        painted_ += event->region();
    QPainter p(this);
    p.fillRect(area, palette().color(QPalette::Base));
    // With no cells or no size only the background is painted.
    if (cols_ == 0 || rows_ == 0 || width() <= 0 || height() <= 0)
        return;

    // Only the cells that touch the exposed area, one more to the left and
    // above for the edge lines they share with it.
    const QPointF from = toUser(area.topLeft());
    const QPointF to = toUser(area.bottomRight() + QPoint(1, 1));
    // One cell back for shared edges: area left 75, width 200, scaleWidth 8 gives from.x = 3, so
    // x0 = 2.
    const long long x0 = std::clamp<long long>(static_cast<long long>(std::floor(from.x())) - 1, 0, cols_ - 1);
    const long long y0 = std::clamp<long long>(static_cast<long long>(std::floor(from.y())) - 1, 0, rows_ - 1);
    const long long x1 = std::clamp<long long>(static_cast<long long>(std::ceil(to.x())), 0, cols_ - 1);
    const long long y1 = std::clamp<long long>(static_cast<long long>(std::ceil(to.y())), 0, rows_ - 1);

    // Neighbouring cells share their edge lines, and every painted cell's
    // edge is black: the picture does not depend on the order, so the cells
    // go in three batches (white fills, black fills, outlines), which costs
    // the painter a few calls instead of one or two per cell.
    cleared_.clear();
    filled_.clear();
    outlined_.clear();
    for (long long x = x0; x <= x1; ++x) {
        for (long long y = y0; y <= y1; ++y) {
            const Look look = this->look(x, y);
            if (look == Look::None)
                continue;
            const QRect r = cellRect(x, y);
            if (look == Look::Filled) {
                filled_.push_back(r);
                continue;
            }
            if (look == Look::Cleared)
                cleared_.push_back(r);
            // Outline and cleared cells both get an outline; shrinking by one makes the pen's w +
            // 1 pixels cover exactly the cell's rectangle.
            outlined_.push_back(r.adjusted(0, 0, -1, -1));
        }
    }
    // The image is in device pixels, which match the widget's own only at a ratio of 1.
    if (devicePixelRatioF() == 1.0) {
        // Whole pixels: the cells are set straight into an image of the
        // exposed area, drawn with one call (the painter's per-rectangle
        // work was most of a keystroke at small zooms).
        paintCells(p, area);
    } else {
        p.setPen(Qt::NoPen);
        p.setBrush(Qt::white);
        p.drawRects(cleared_.data(), int(cleared_.size()));
        p.setBrush(Qt::black);
        p.drawRects(filled_.data(), int(filled_.size()));
        p.setPen(QPen(Qt::black, 0));
        p.setBrush(Qt::NoBrush);
        p.drawRects(outlined_.data(), int(outlined_.size()));
    }
    // Row 0 is the top edge and shownRows_ the edge under the last row; y is clamped so a bottom
    // line stays inside the widget.
    if (baseline_ && *baseline_ >= 0 && *baseline_ <= shownRows_ && shownColumns_ > 0) {
        // A glyph's baseline: a coloured line on the cells' shared edge, seen on ink and paper.
        const int y = int(std::min<long long>(topOf(*baseline_), height() - 1));
        const int right = int(std::min<long long>(leftOf(shownColumns_), width() - 1));
        p.setPen(QPen(QColor(220, 40, 40), 2));
        p.drawLine(QPoint(0, y), QPoint(right, y));
    }
    if (cursorShown() && inScale(cursor_.x(), cursor_.y())) {
        // A two-colour frame stays visible on set and clear cells alike.
        const QRect r = cellRect(cursor_.x(), cursor_.y());
        p.setPen(QPen(palette().color(QPalette::Highlight), 2));
        // Inset by one so the two-pixel pen stays within the cell; the dotted white line sits on
        // the cell's edge.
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
    // The cursor moves to the clicked cell, clamped into the scale, but stays hidden until
    // keyboard focus.
    const QPoint cell(int(std::clamp(std::floor(u.x()), 0.0, double(std::max(0LL, cols_ - 1)))),
                      int(std::clamp(std::floor(u.y()), 0.0, double(std::max(0LL, rows_ - 1)))));
    cursor_ = cell;
    tellAccessibility();
    // Coordinates go out in cell units, fractional and unclamped.
    emit mouseDown(buttonsOf(event->buttons()), shiftOf(event->modifiers()), u.x(), u.y());
}

void GraphCanvas::mouseReleaseEvent(QMouseEvent *event)
{
    const QPointF u = toUser(event->position());
    // On release Qt's buttons() no longer holds the button that was let go.
    emit mouseUp(buttonsOf(event->buttons()), shiftOf(event->modifiers()), u.x(), u.y());
}

void GraphCanvas::mouseMoveEvent(QMouseEvent *event)
{
    const QPointF u = toUser(event->position());
    emit mouseMove(buttonsOf(event->buttons()), shiftOf(event->modifiers()), u.x(), u.y());
}

void GraphCanvas::setBaseline(std::optional<long long> row)
{
    if (row == baseline_)
        return;
    baseline_ = row;
    update();
    // The description tells the baseline's row, so readers are told it changed.
    QAccessibleEvent event(this, QAccessible::DescriptionChanged);
    QAccessible::updateAccessibility(&event);
}
