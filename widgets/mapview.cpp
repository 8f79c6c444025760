#include "widgets/mapview.h"

#include "map/mapfile.h"
#include "widgets/accessiblefactory.h"

#include <QAccessible>
#include <QApplication>
#include <QKeyEvent>
#include <QMouseEvent>
#include <QPainter>
#include <QPainterPath>
#include <QScrollBar>
#include <QWheelEvent>
#include <algorithm>

namespace {

// Bytes read for one repaint at most; keeps a wide map at a large window from
// reading more than a few megabytes per frame.
constexpr std::int64_t MaxReadBytes = std::int64_t(16) << 20;

const QColor RangeColour(220, 30, 30);
const QColor MarkColour(20, 110, 230);
const QColor SelectionColour(20, 110, 230, 70);

} // namespace

MapView::MapView(QWidget *parent) : QWidget(parent)
{
    setMouseTracking(true);
    setFocusPolicy(Qt::StrongFocus);
    setAttribute(Qt::WA_OpaquePaintEvent);
    setCursor(Qt::CrossCursor);
    setMinimumSize(64, 64);
    installWidgetAccessibility();
    rebuildGeometry();
}

void MapView::setPath(const QString &path)
{
    path_ = path;
    top_ = 0;
    mark_.reset();
    reload();
}

void MapView::reload()
{
    probe();
    update();
    emit fileChanged();
}

void MapView::probe()
{
    const MapRead r = ReadMapWindow(path_, 0, 0, nullptr);
    problem_ = r.problem;
    size_ = r.problem ? 0 : r.fileSize;
    rebuildGeometry();
}

void MapView::rebuildGeometry()
{
    geometry_ = MapGeometry(size_, shape_.bandBytes(), phase_);
    const std::int64_t last = lastTop();
    if (top_ > last)
        top_ = last;
    left_ = std::clamp(left_, 0, lastLeft());
}

int MapView::visibleColumns() const
{
    return std::max(1, width() / scale_);
}

int MapView::lastLeft() const
{
    return std::max(0, shape_.width() - visibleColumns());
}

void MapView::setLeftColumn(int column)
{
    column = std::clamp(column, 0, lastLeft());
    if (column == left_)
        return;
    left_ = column;
    update();
    emit leftColumnChanged(left_);
}

void MapView::setScrollBars(QScrollBar *down, QScrollBar *across)
{
    down_ = down;
    across_ = across;
    if (down_) {
        connect(down_, &QScrollBar::actionTriggered, this, &MapView::scrollDownBy);
        connect(down_, &QScrollBar::valueChanged, this, [this](int v) {
            if (ScrollValueOfBand(top_, lastTop()) != v)
                setTopBand(BandOfScrollValue(v, lastTop()));
        });
        connect(this, &MapView::topBandChanged, this, &MapView::updateDownBar);
        connect(this, &MapView::fileChanged, this, &MapView::updateDownBar);
        updateDownBar();
    }
    if (across_) {
        connect(across_, &QScrollBar::valueChanged, this, &MapView::setLeftColumn);
        connect(this, &MapView::leftColumnChanged, this, &MapView::updateAcrossBar);
        updateAcrossBar();
    }
}

void MapView::updateDownBar()
{
    if (!down_)
        return;
    const std::int64_t last = lastTop();
    const std::int64_t visible = visibleBands();
    const QSignalBlocker quiet(down_);
    down_->setMaximum(ScrollMaximum(last));
    down_->setPageStep(int(last <= ScrollUnits ? visible : std::max<std::int64_t>(1, ScrollValueOfBand(visible, last))));
    down_->setValue(ScrollValueOfBand(top_, last));
}

void MapView::scrollDownBy(int action)
{
    if (!down_)
        return;
    // Steps are bands, also where a scroll unit spans many of them.
    std::int64_t to = top_;
    if (action == QAbstractSlider::SliderSingleStepAdd)
        to = top_ + 1;
    else if (action == QAbstractSlider::SliderSingleStepSub)
        to = top_ - 1;
    else if (action == QAbstractSlider::SliderPageStepAdd)
        to = top_ + visibleBands();
    else if (action == QAbstractSlider::SliderPageStepSub)
        to = top_ - visibleBands();
    else
        return;
    setTopBand(to);
    down_->setSliderPosition(ScrollValueOfBand(top_, lastTop()));
}

void MapView::updateAcrossBar()
{
    if (!across_)
        return;
    const QSignalBlocker quiet(across_);
    across_->setMaximum(lastLeft());
    across_->setPageStep(visibleColumns());
    across_->setSingleStep(std::max(1, visibleColumns() / 8));
    across_->setValue(left_);
    // Only a map wider than the view needs it, as with Qt's own views.
    across_->setVisible(lastLeft() > 0);
}

void MapView::changeShape(const MapShape &shape)
{
    if (shape == shape_)
        return;
    // The first byte shown stays in view.
    const std::int64_t first = std::max<std::int64_t>(0, geometry_.bandStart(top_));
    shape_ = shape;
    rebuildGeometry();
    setTopBand(geometry_.cellOf(first).band);
    update();
    emit topBandChanged(top_);
    emit leftColumnChanged(left_);
}

void MapView::setMapWidth(int width)
{
    changeShape(MapShape(shape_.layout(), width, shape_.columnBytes()));
}

void MapView::setColumnBytes(int bytes)
{
    changeShape(MapShape(shape_.layout(), shape_.width(), bytes));
}

void MapView::setScale(int pixelsPerPixel)
{
    scale_ = std::clamp(pixelsPerPixel, 1, 16);
    rebuildGeometry();
    update();
    emit topBandChanged(top_);
    emit leftColumnChanged(left_);
}

void MapView::setPhase(int phase)
{
    phase_ = phase;
    rebuildGeometry();
    update();
    emit topBandChanged(top_);
}

void MapView::setLayout(MapLayout layout, bool inverted)
{
    inverted_ = inverted;
    changeShape(MapShape(layout, shape_.width(), shape_.columnBytes()));
    update();
}

void MapView::setNote(const QString &note)
{
    note_ = note;
}

void MapView::setTopBand(std::int64_t band)
{
    band = std::clamp<std::int64_t>(band, 0, lastTop());
    if (band == top_)
        return;
    const std::int64_t delta = band - top_;
    top_ = band;
    // A short step moves what is on screen and paints only the bands that
    // come into view; the range outline and marks move with the bytes.
    if (std::llabs(delta) < bandsShown() && !problem_ && size_ > 0 && !selection_)
        scroll(0, int(-delta) * bandPixels());
    else
        update();
    emit topBandChanged(top_);
    QAccessibleEvent changed(this, QAccessible::DescriptionChanged);
    QAccessible::updateAccessibility(&changed);
}

std::int64_t MapView::visibleBands() const
{
    return std::max(1, height() / bandPixels());
}

int MapView::bandsShown() const
{
    return (height() + bandPixels() - 1) / bandPixels();
}

int MapView::columnsShown() const
{
    return std::min(shape_.width() - left_, (width() + scale_ - 1) / scale_);
}

void MapView::showOffset(std::int64_t offset)
{
    mark_ = offset;
    const MapCell cell = geometry_.cellOf(offset);
    if (cell.band < top_ || cell.band >= top_ + visibleBands())
        setTopBand(cell.band - visibleBands() / 2);
    const MapBox box = shape_.byteBox(cell.column);
    if (box.x < left_ || box.x + box.width > left_ + visibleColumns())
        setLeftColumn(box.x - visibleColumns() / 2);
    update();
}

void MapView::setRange(std::optional<std::int64_t> start, std::int64_t length)
{
    if (start == rangeStart_ && length == rangeLength_)
        return;
    rangeStart_ = start;
    rangeLength_ = length;
    update();
}

std::int64_t MapView::bandAtY(int y) const
{
    return top_ + (y < 0 ? -1 : y / bandPixels());
}

std::optional<std::int64_t> MapView::offsetAt(QPoint pos) const
{
    if (problem_ || pos.x() < 0 || pos.y() < 0)
        return std::nullopt;
    const int x = pos.x() / scale_ + left_;
    if (x >= shape_.width())
        return std::nullopt;
    const int y = pos.y() % bandPixels() / scale_;
    const std::int64_t offset = geometry_.offsetAt(bandAtY(pos.y()), shape_.byteAt(x, y));
    if (offset < 0 || offset >= size_)
        return std::nullopt;
    return offset;
}

QRect MapView::byteRect(std::int64_t offset) const
{
    const MapCell cell = geometry_.cellOf(offset);
    if (cell.band < top_ || cell.band >= top_ + bandsShown())
        return {};
    const MapBox box = shape_.byteBox(cell.column);
    return QRect((box.x - left_) * scale_, int(cell.band - top_) * bandPixels() + box.y * scale_, box.width * scale_,
                 box.height * scale_);
}

std::optional<int> MapView::valueAt(std::int64_t offset) const
{
    std::uint8_t byte = 0;
    const MapRead r = ReadMapWindow(path_, offset, 1, &byte);
    if (r.problem || r.got != 1)
        return std::nullopt;
    return byte;
}

QString MapView::describe() const
{
    if (problem_)
        return *problem_;
    if (size_ == 0)
        return QStringLiteral("The file is empty.");
    const std::int64_t count = geometry_.bandCount();
    QString text = QStringLiteral("Bands %1 to %2 of %3, %4 bytes per band, phase %5, file of %6 bytes")
                       .arg(top_)
                       .arg(std::min(count, top_ + visibleBands()) - 1)
                       .arg(count)
                       .arg(shape_.bandBytes())
                       .arg(geometry_.phase())
                       .arg(size_);
    if (!note_.isEmpty())
        text += QStringLiteral(" (") + note_ + QLatin1Char(')');
    return text;
}

void MapView::renderBands(std::int64_t first, int count)
{
    const std::int64_t start = geometry_.bandStart(first);
    const int lead = start < 0 ? int(-start) : 0;
    const std::int64_t want = std::min<std::int64_t>(std::int64_t(count) * shape_.bandBytes() - lead, MaxReadBytes);
    bytes_.resize(std::size_t(std::max<std::int64_t>(0, want)));
    std::int64_t got = 0;
    if (want > 0) {
        const MapRead r = ReadMapWindow(path_, start + lead, want, bytes_.data());
        if (r.problem || r.fileSize != size_) {
            // Changed on disk since it was last looked at: show what is there
            // now, once this paint is over.
            QMetaObject::invokeMethod(this, [this] { reload(); }, Qt::QueuedConnection);
        }
        if (!r.problem)
            got = r.got;
    }
    const int rows = shape_.bandRows();
    if (frame_.width() < shape_.width() || frame_.height() < count * rows)
        frame_ = QImage(shape_.width(), std::max(count, bandsShown()) * rows, QImage::Format_RGB32);
    MapColors colors;
    if (inverted_)
        std::swap(colors.set, colors.clear);
    DecodeMapBands(shape_, bytes_.data(), got, lead, count, reinterpret_cast<std::uint32_t *>(frame_.bits()),
                   frame_.bytesPerLine() / 4, colors);
}

void MapView::paintEvent(QPaintEvent *event)
{
    QPainter painter(this);
    const QColor background = palette().color(QPalette::Mid);
    if (problem_ || size_ == 0) {
        painter.fillRect(rect(), background);
        painter.setPen(palette().color(QPalette::BrightText));
        const QString text = problem_ ? *problem_ : QStringLiteral("The file is empty.");
        painter.drawText(rect().adjusted(12, 12, -12, -12), Qt::AlignCenter | Qt::TextWordWrap, text);
        return;
    }
    // Only the bands the dirty rectangle touches are read and drawn; a scroll
    // step moves the rest on screen.
    const QRect dirty = event->rect();
    const int bandPixels = this->bandPixels();
    const int firstRow = std::max(0, dirty.top() / bandPixels);
    const int lastRow = std::min(bandsShown() - 1, dirty.bottom() / bandPixels);
    const int rows = lastRow - firstRow + 1;
    const QRect picture(0, 0, columnsShown() * scale_, bandsShown() * bandPixels);
    if (rows > 0 && dirty.intersects(picture)) {
        renderBands(top_ + firstRow, rows);
        const QRect source(left_, 0, columnsShown(), rows * shape_.bandRows());
        const int y = firstRow * bandPixels;
        if (scale_ == 1)
            painter.drawImage(QPoint(0, y), frame_, source); // a plain copy
        else
            painter.drawImage(QRect(0, y, source.width() * scale_, source.height() * scale_), frame_, source);
    }
    // Around the picture: the part of the view no band reaches.
    const QRegion rest = QRegion(dirty).subtracted(picture);
    for (const QRect &r : rest)
        painter.fillRect(r, background);

    // The range of the offset fields, band by band.
    if (rangeStart_ && rangeLength_ > 0) {
        const std::int64_t start = *rangeStart_;
        const std::int64_t end = start + rangeLength_; // just past the range
        const MapCell a = geometry_.cellOf(start);
        const MapCell b = geometry_.cellOf(end - 1);
        const std::int64_t from = std::max(a.band, top_ + firstRow);
        const std::int64_t to = std::min(b.band, top_ + lastRow);
        // One outline around the bands' pieces, not one per band.
        QPainterPath outline;
        for (std::int64_t band = from; band <= to; ++band) {
            const int c0 = band == a.band ? a.column : 0;
            const int c1 = band == b.band ? b.column : shape_.bandBytes() - 1;
            const int y = int(band - top_) * bandPixels;
            for (const MapBox &box : shape_.spanBoxes(c0, c1))
                outline.addRect(
                    QRect((box.x - left_) * scale_, y + box.y * scale_, box.width * scale_, box.height * scale_));
        }
        outline = outline.simplified();
        painter.fillPath(outline, QColor(RangeColour.red(), RangeColour.green(), RangeColour.blue(), 50));
        painter.strokePath(outline, QPen(RangeColour, 2));
    }
    if (selection_) {
        const auto [first, count] = *selection_;
        const QRect r(-left_ * scale_, int(first - top_) * bandPixels, shape_.width() * scale_, int(count) * bandPixels);
        painter.fillRect(r, SelectionColour);
        painter.setPen(QPen(MarkColour, 1));
        painter.setBrush(Qt::NoBrush);
        painter.drawRect(r.adjusted(0, 0, -1, -1));
    }
    if (mark_) {
        const QRect r = byteRect(*mark_);
        if (!r.isEmpty()) {
            painter.setPen(QPen(MarkColour, 2));
            painter.setBrush(Qt::NoBrush);
            painter.drawRect(r.adjusted(-1, -1, 0, 0));
        }
    }
}

void MapView::resizeEvent(QResizeEvent *event)
{
    QWidget::resizeEvent(event);
    rebuildGeometry();
    emit topBandChanged(top_);
    emit leftColumnChanged(left_);
}

std::pair<std::int64_t, std::int64_t> MapView::selectionBands(std::int64_t a, std::int64_t b) const
{
    // A lead-in band holds no whole band of the file.
    const std::int64_t firstWhole = geometry_.bandStart(0) < 0 ? 1 : 0;
    const std::int64_t last = std::max(firstWhole, geometry_.bandCount() - 1);
    a = std::clamp(a, firstWhole, last);
    b = std::clamp(b, firstWhole, last);
    const std::int64_t most = std::max(1, maxSelectedBands_);
    if (b >= a)
        return {a, std::min(b - a + 1, most)};
    const std::int64_t first = std::max(b, a - most + 1);
    return {first, a - first + 1};
}

void MapView::mousePressEvent(QMouseEvent *event)
{
    if (event->button() != Qt::LeftButton)
        return;
    pressPos_ = event->position().toPoint();
    pressBand_ = bandAtY(pressPos_->y());
    selection_.reset();
}

void MapView::mouseMoveEvent(QMouseEvent *event)
{
    const QPoint pos = event->position().toPoint();
    const std::optional<std::int64_t> offset = offsetAt(pos);
    const std::optional<int> value = offset ? valueAt(*offset) : std::nullopt;
    emit hovered(offset.value_or(-1), value.value_or(-1));
    if (!pressPos_ || !(event->buttons() & Qt::LeftButton) || problem_ || size_ == 0)
        return;
    const std::int64_t band = bandAtY(pos.y());
    if (selection_ || band != pressBand_ || (pos - *pressPos_).manhattanLength() >= QApplication::startDragDistance()) {
        selection_ = selectionBands(pressBand_, band);
        // Dragging past the edge scrolls.
        if (pos.y() < 0)
            setTopBand(top_ - 1);
        else if (pos.y() >= height())
            setTopBand(top_ + 1);
        update();
    }
}

void MapView::mouseReleaseEvent(QMouseEvent *event)
{
    if (event->button() != Qt::LeftButton || !pressPos_)
        return;
    const QPoint press = *pressPos_;
    pressPos_.reset();
    if (selection_) {
        const auto [first, count] = *selection_;
        selection_.reset();
        update();
        emit bandsSelected(first, count);
        return;
    }
    if (const std::optional<std::int64_t> offset = offsetAt(press)) {
        mark_ = offset;
        update();
        emit clicked(*offset);
    }
}

void MapView::mouseDoubleClickEvent(QMouseEvent *event)
{
    if (event->button() != Qt::LeftButton)
        return;
    pressPos_.reset(); // the release that follows is no click
    if (const std::optional<std::int64_t> offset = offsetAt(event->position().toPoint()))
        emit doubleClicked(*offset);
}

void MapView::leaveEvent(QEvent *)
{
    emit hovered(-1, -1);
}

void MapView::wheelEvent(QWheelEvent *event)
{
    // Three bands a notch; a sideways wheel, or Shift with the wheel, moves
    // across a map wider than the view, an eighth of the view a notch.
    QPoint delta = event->angleDelta();
    if (event->modifiers() & Qt::ShiftModifier && delta.x() == 0)
        delta = QPoint(delta.y(), 0);
    if (const int steps = delta.y() / 40)
        setTopBand(top_ - steps);
    if (delta.x() != 0)
        setLeftColumn(left_ - delta.x() * std::max(1, visibleColumns() / 8) / 120);
    event->accept();
}

void MapView::keyPressEvent(QKeyEvent *event)
{
    switch (event->key()) {
    case Qt::Key_Up:
        setTopBand(top_ - 1);
        break;
    case Qt::Key_Down:
        setTopBand(top_ + 1);
        break;
    case Qt::Key_PageUp:
        setTopBand(top_ - visibleBands());
        break;
    case Qt::Key_PageDown:
        setTopBand(top_ + visibleBands());
        break;
    case Qt::Key_Home:
        setTopBand(0);
        break;
    case Qt::Key_End:
        setTopBand(lastTop());
        break;
    case Qt::Key_Left:
        emit phaseStepped(-1);
        break;
    case Qt::Key_Right:
        emit phaseStepped(1);
        break;
    default:
        QWidget::keyPressEvent(event);
        return;
    }
    event->accept();
}
