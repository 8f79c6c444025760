#include "widgets/glyphmapview.h"

#include "map/mapfile.h"
#include "map/mapgeometry.h"
#include "widgets/accessiblefactory.h"

#include <QAccessible>
#include <QKeyEvent>
#include <QMouseEvent>
#include <QPainter>
#include <QPainterPath>
#include <QScrollBar>
#include <QWheelEvent>
#include <algorithm>

namespace {

// Bytes read for one repaint at most, as in the map view; glyphs past them
// show as outside the file until a stride that large is narrowed.
constexpr std::int64_t MaxReadBytes = std::int64_t(16) << 20;

const QColor RangeColour(220, 30, 30);
const QColor ListedColour(0, 120, 90); // listed pictures, as the map outlines them
const QColor MarkColour(20, 110, 230);
constexpr std::uint32_t SeparatorColour = 0xff8c96a8;

} // namespace

GlyphMapView::GlyphMapView(QWidget *parent) : QWidget(parent)
{
    setMouseTracking(true);
    setFocusPolicy(Qt::StrongFocus);
    setAttribute(Qt::WA_OpaquePaintEvent);
    setCursor(Qt::PointingHandCursor);
    setMinimumSize(64, 64);
    installWidgetAccessibility();
    rebuild(false);
}

void GlyphMapView::setPath(const QString &path)
{
    path_ = path;
    top_ = 0;
    mark_.reset();
    reload();
}

void GlyphMapView::reload()
{
    probe();
    update();
    emit fileChanged();
}

void GlyphMapView::probe()
{
    const MapRead r = ReadMapWindow(path_, 0, 0, nullptr);
    problem_ = r.problem;
    size_ = r.problem ? 0 : r.fileSize;
    rebuild(false);
}

void GlyphMapView::rebuild(bool keepFirstGlyph)
{
    // The first byte shown stays in view when the table changes shape.
    const std::int64_t first = geometry_.glyphOffset(top_ * geometry_.table().perRow);
    geometry_ = GlyphMapGeometry(size_, start_, table_, layout_, scale_);
    bits_ = GlyphBitPlaces(geometry_.table(), layout_);
    if (keepFirstGlyph)
        if (const std::optional<std::int64_t> glyph = geometry_.glyphOfOffset(first))
            top_ = *glyph / geometry_.table().perRow;
    top_ = std::clamp<std::int64_t>(top_, 0, lastTop());
    updateDownBar();
}

void GlyphMapView::setTable(const GlyphTable &table)
{
    if (table == table_)
        return;
    table_ = table;
    rebuild(true);
    update();
    emit topRowChanged(top_);
}

void GlyphMapView::setStart(std::int64_t start)
{
    if (start == start_)
        return;
    start_ = start;
    rebuild(false);
    update();
    emit topRowChanged(top_);
}

void GlyphMapView::setLayout(Layout layout, bool inverted)
{
    if (layout == layout_ && inverted == inverted_)
        return;
    layout_ = layout;
    inverted_ = inverted;
    rebuild(true);
    update();
    emit topRowChanged(top_);
}

void GlyphMapView::setScale(int pixelsPerPixel)
{
    scale_ = std::clamp(pixelsPerPixel, 1, 16);
    rebuild(true);
    update();
    emit topRowChanged(top_);
}

std::int64_t GlyphMapView::visibleRows() const
{
    return std::max(1, height() / geometry_.cellHeight());
}

int GlyphMapView::rowsShown() const
{
    return (height() + geometry_.cellHeight() - 1) / geometry_.cellHeight();
}

void GlyphMapView::setTopRow(std::int64_t row)
{
    row = std::clamp<std::int64_t>(row, 0, lastTop());
    if (row == top_)
        return;
    const std::int64_t delta = row - top_;
    top_ = row;
    // A short step moves what is on screen and paints only the rows that
    // come into view; outlines and marks move with the glyphs.
    if (std::llabs(delta) < rowsShown() && !problem_ && size_ > 0)
        scroll(0, int(-delta) * geometry_.cellHeight());
    else
        update();
    updateDownBar();
    emit topRowChanged(top_);
    QAccessibleEvent changed(this, QAccessible::DescriptionChanged);
    QAccessible::updateAccessibility(&changed);
}

void GlyphMapView::setScrollBar(QScrollBar *down)
{
    down_ = down;
    if (!down_)
        return;
    connect(down_, &QScrollBar::actionTriggered, this, &GlyphMapView::scrollDownBy);
    connect(down_, &QScrollBar::valueChanged, this, [this](int v) {
        if (ScrollValueOfBand(top_, lastTop()) != v)
            setTopRow(BandOfScrollValue(v, lastTop()));
    });
    connect(this, &GlyphMapView::fileChanged, this, &GlyphMapView::updateDownBar);
    updateDownBar();
}

void GlyphMapView::updateDownBar()
{
    if (!down_)
        return;
    const std::int64_t last = lastTop();
    const std::int64_t visible = visibleRows();
    const QSignalBlocker quiet(down_);
    down_->setMaximum(ScrollMaximum(last));
    down_->setPageStep(int(last <= ScrollUnits ? visible : std::max<std::int64_t>(1, ScrollValueOfBand(visible, last))));
    down_->setValue(ScrollValueOfBand(top_, last));
}

void GlyphMapView::scrollDownBy(int action)
{
    // Steps are rows of glyphs, also where a scroll unit spans many of them.
    std::int64_t to = top_;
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
    setTopRow(to);
    down_->setSliderPosition(ScrollValueOfBand(top_, lastTop()));
}

void GlyphMapView::showGlyph(std::int64_t index)
{
    mark_ = index;
    const std::int64_t row = index / geometry_.table().perRow;
    if (row < top_ || row >= top_ + visibleRows())
        setTopRow(row - visibleRows() / 2);
    update();
}

void GlyphMapView::setRange(std::optional<std::int64_t> start, std::int64_t length)
{
    if (start == rangeStart_ && length == rangeLength_)
        return;
    rangeStart_ = start;
    rangeLength_ = length;
    update();
}

std::optional<std::int64_t> GlyphMapView::glyphAt(QPoint pos) const
{
    if (problem_)
        return std::nullopt;
    return geometry_.glyphAt(pos.x(), pos.y(), top_);
}

QRect GlyphMapView::glyphRect(std::int64_t index) const
{
    const std::int64_t row = index / geometry_.table().perRow;
    if (index < 0 || index >= geometry_.glyphCount() || row < top_ || row >= top_ + rowsShown())
        return {};
    const MapBox box = geometry_.glyphBox(index, top_);
    return QRect(box.x, box.y, box.width, box.height);
}

QString GlyphMapView::describe() const
{
    if (problem_)
        return *problem_;
    if (size_ == 0)
        return QStringLiteral("The file is empty.");
    const GlyphTable &t = geometry_.table();
    const std::int64_t rows = geometry_.rowCount();
    if (rows == 0)
        return QStringLiteral("No glyph starts at offset %1 or later: the file holds %2 bytes.").arg(start_).arg(size_);
    return QStringLiteral("Glyph rows %1 to %2 of %3, %4 glyphs of %5 x %6 a row, %7 bytes apart from offset %8, "
                          "file of %9 bytes")
        .arg(top_)
        .arg(std::min(rows, top_ + visibleRows()) - 1)
        .arg(rows)
        .arg(t.perRow)
        .arg(t.width)
        .arg(t.height)
        .arg(geometry_.stride())
        .arg(start_)
        .arg(size_)
        + listedInView();
}

void GlyphMapView::renderRows(std::int64_t first, int count)
{
    const int perRow = geometry_.table().perRow;
    const std::int64_t firstGlyph = first * perRow;
    const std::int64_t glyphs = std::int64_t(count) * perRow;
    const std::int64_t from = geometry_.glyphOffset(firstGlyph);
    const std::int64_t span = (glyphs - 1) * geometry_.stride() + geometry_.glyphBytes();
    const std::int64_t want = std::clamp<std::int64_t>(std::min(span, size_ - from), 0, MaxReadBytes);
    bytes_.resize(std::size_t(want));
    std::int64_t got = 0;
    if (want > 0) {
        const MapRead r = ReadMapWindow(path_, from, want, bytes_.data());
        if (r.problem || r.fileSize != size_)
            QMetaObject::invokeMethod(this, [this] { reload(); }, Qt::QueuedConnection);
        if (!r.problem)
            got = r.got;
    }
    const int w = width();
    const int h = count * geometry_.cellHeight();
    if (frame_.width() < w || frame_.height() < h)
        frame_ = QImage(w, std::max(h, rowsShown() * geometry_.cellHeight()), QImage::Format_RGB32);
    DecodeGlyphCells(geometry_, inverted_, bits_, bytes_.data(), got, firstGlyph, glyphs,
                     reinterpret_cast<std::uint32_t *>(frame_.bits()), frame_.bytesPerLine() / 4, w, h, MapColors{},
                     SeparatorColour);
}

void GlyphMapView::paintEvent(QPaintEvent *event)
{
    QPainter painter(this);
    if (problem_ || size_ == 0 || geometry_.glyphCount() == 0) {
        painter.fillRect(rect(), palette().color(QPalette::Mid));
        painter.setPen(palette().color(QPalette::BrightText));
        painter.drawText(rect().adjusted(12, 12, -12, -12), Qt::AlignCenter | Qt::TextWordWrap, describe());
        return;
    }
    // Only the rows the dirty rectangle touches are read and drawn.
    const QRect dirty = event->rect();
    const int cellH = geometry_.cellHeight();
    const int firstRow = std::max(0, dirty.top() / cellH);
    const int lastRow = std::min(rowsShown() - 1, dirty.bottom() / cellH);
    if (lastRow >= firstRow) {
        renderRows(top_ + firstRow, lastRow - firstRow + 1);
        painter.drawImage(QPoint(0, firstRow * cellH), frame_, QRect(0, 0, width(), (lastRow - firstRow + 1) * cellH));
    }
    // Beside the table the view is background, as around the map's bands.
    const int tableWidth = geometry_.table().perRow * geometry_.cellWidth();
    if (tableWidth < width())
        painter.fillRect(QRect(tableWidth, 0, width() - tableWidth, height()).intersected(dirty), palette().color(QPalette::Mid));
    const int perRow = geometry_.table().perRow;
    const std::int64_t firstShown = (top_ + firstRow) * perRow;
    const std::int64_t lastShown = std::min(geometry_.glyphCount(), (top_ + lastRow + 1) * perRow) - 1;

    // The range, glyph by glyph: each glyph that holds a byte of it.
    if (rangeStart_ && rangeLength_ > 0 && lastShown >= firstShown) {
        const std::int64_t start = *rangeStart_;
        const std::int64_t end = start + rangeLength_;
        QPainterPath outline;
        for (std::int64_t i = firstShown; i <= lastShown; ++i) {
            const std::int64_t at = geometry_.glyphOffset(i);
            if (at < end && start < at + geometry_.glyphBytes())
                outline.addRect(glyphRect(i));
        }
        if (!outline.isEmpty()) {
            painter.fillPath(outline, QColor(RangeColour.red(), RangeColour.green(), RangeColour.blue(), 50));
            painter.strokePath(outline, QPen(RangeColour, 2));
        }
    }
    paintOutlines(painter, firstShown, lastShown);
    if (mark_) {
        const QRect r = glyphRect(*mark_);
        if (!r.isEmpty()) {
            painter.setPen(QPen(MarkColour, 2));
            painter.setBrush(Qt::NoBrush);
            painter.drawRect(r.adjusted(-1, -1, 0, 0));
        }
    }
}

void GlyphMapView::setOutlines(std::vector<MapOutline> outlines)
{
    outlines_ = std::move(outlines);
    update();
}

std::pair<std::int64_t, std::int64_t> GlyphMapView::glyphsOf(std::int64_t start, std::int64_t length,
                                                             std::int64_t first, std::int64_t last) const
{
    // Glyph i holds a byte of the range when start_ + i x stride < end and
    // start_ + i x stride + bytes > start.
    const std::int64_t stride = std::max<std::int64_t>(geometry_.stride(), 1);
    const auto floorDiv = [](std::int64_t a, std::int64_t b) { return a / b - (a % b != 0 && a < 0); };
    const std::int64_t from = floorDiv(start - geometry_.glyphBytes() - start_, stride) + 1;
    const std::int64_t to = floorDiv(start + length - start_ - 1, stride);
    return {std::max(first, from), std::min(last, to)};
}

QString GlyphMapView::listedInView() const
{
    const int perRow = geometry_.table().perRow;
    const std::int64_t first = top_ * perRow;
    const std::int64_t last = std::min(geometry_.glyphCount(), (top_ + visibleRows()) * perRow) - 1;
    QStringList shown;
    for (const MapOutline &listed : outlines_)
        if (const auto [from, to] = glyphsOf(listed.start, listed.length, first, last); from <= to)
            shown << listed.name;
    return shown.isEmpty() ? QString() : QStringLiteral("; pictures in view: ") + shown.join(QStringLiteral(", "));
}

void GlyphMapView::paintOutlines(QPainter &painter, std::int64_t first, std::int64_t last) const
{
    for (const MapOutline &listed : outlines_) {
        const auto [from, to] = glyphsOf(listed.start, listed.length, first, last);
        if (from > to)
            continue;
        QPainterPath outline;
        for (std::int64_t i = from; i <= to; ++i)
            outline.addRect(glyphRect(i));
        painter.strokePath(outline.simplified(), QPen(ListedColour, 1, Qt::DashLine));
        // The name on the first glyph shown.
        const QFontMetrics metrics(font());
        const QRect label(glyphRect(from).topLeft(), QSize(metrics.horizontalAdvance(listed.name) + 6, metrics.height()));
        painter.fillRect(label, ListedColour);
        painter.setPen(Qt::white);
        painter.drawText(label.adjusted(3, 0, 0, 0), Qt::AlignLeft | Qt::AlignVCenter, listed.name);
    }
}

void GlyphMapView::resizeEvent(QResizeEvent *event)
{
    QWidget::resizeEvent(event);
    top_ = std::clamp<std::int64_t>(top_, 0, lastTop());
    updateDownBar();
    emit topRowChanged(top_);
}

void GlyphMapView::mousePressEvent(QMouseEvent *event)
{
    if (event->button() == Qt::LeftButton)
        pressed_ = glyphAt(event->position().toPoint());
}

void GlyphMapView::mouseMoveEvent(QMouseEvent *event)
{
    emit hovered(glyphAt(event->position().toPoint()).value_or(-1));
}

void GlyphMapView::mouseReleaseEvent(QMouseEvent *event)
{
    if (event->button() != Qt::LeftButton)
        return;
    const std::optional<std::int64_t> pressed = std::exchange(pressed_, std::nullopt);
    // A click is a press and a release on the same glyph.
    if (pressed && glyphAt(event->position().toPoint()) == pressed) {
        mark_ = pressed;
        update();
        emit clicked(*pressed);
    }
}

void GlyphMapView::leaveEvent(QEvent *)
{
    emit hovered(-1);
}

void GlyphMapView::wheelEvent(QWheelEvent *event)
{
    // Rows of glyphs, three a notch as the map's bands.
    if (const int steps = event->angleDelta().y() / 40)
        setTopRow(top_ - steps);
    event->accept();
}

void GlyphMapView::keyPressEvent(QKeyEvent *event)
{
    switch (event->key()) {
    case Qt::Key_Up:
        setTopRow(top_ - 1);
        break;
    case Qt::Key_Down:
        setTopRow(top_ + 1);
        break;
    case Qt::Key_PageUp:
        setTopRow(top_ - visibleRows());
        break;
    case Qt::Key_PageDown:
        setTopRow(top_ + visibleRows());
        break;
    case Qt::Key_Home:
        setTopRow(0);
        break;
    case Qt::Key_End:
        setTopRow(lastTop());
        break;
    case Qt::Key_Left:
        emit startStepped(-1);
        break;
    case Qt::Key_Right:
        emit startStepped(1);
        break;
    default:
        QWidget::keyPressEvent(event);
        return;
    }
    event->accept();
}
