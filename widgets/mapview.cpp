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
const QColor OutlineColour(0, 120, 90); // listed pictures
const QColor SelectionColour(20, 110, 230, 70);
const QColor FoundColour(255, 140, 0);
// Marks drawn of one paint at most; more places than this on one screen
// are a pattern too common to mark each.
constexpr int MaxFoundMarks = 20000;

} // namespace

MapView::MapView(QWidget *parent) : MapViewBase(parent)
{
    setCursor(Qt::CrossCursor);
    relayOut(false);
}

void MapView::layOut(bool)
{
    // The band under the top stays the top: a band's bytes do not depend on
    // the scale or the columns (changeShape keeps the first byte itself).
    geometry_ = MapGeometry(fileSize(), shape_.bandBytes(), phase_);
    flow_ = MapFlow(columnChoice(), shape_.width(), shape_.bandRows(), scale_, width(), height());
}

void MapView::changeShape(const MapShape &shape)
{
    if (shape == shape_)
        return;
    // The first byte shown stays in view.
    const std::int64_t first = std::max<std::int64_t>(0, geometry_.bandStart(top_));
    shape_ = shape;
    relayOut(false);
    setTop(geometry_.cellOf(first).band);
    update();
    emit topChanged(top_);
    emit leftChanged(left_);
}

void MapView::setMapWidth(int width)
{
    changeShape(shape_.resized(width, shape_.columnBytes()));
}

void MapView::setColumnBytes(int bytes)
{
    changeShape(shape_.resized(shape_.width(), bytes));
}

void MapView::setPhase(int phase)
{
    if (phase == phase_)
        return;
    phase_ = phase;
    relayOut(false);
    update();
    emit topChanged(top_);
}

void MapView::setLayout(MapLayout layout, bool inverted)
{
    inverted_ = inverted;
    changeShape(MapShape(layout, shape_.width(), shape_.columnBytes()));
    update();
}

void MapView::setLayout(const LayoutDescription &layout)
{
    inverted_ = layout.invert;
    changeShape(MapShape(layout, shape_.width(), shape_.columnBytes()));
    update();
}

void MapView::setNote(const QString &note)
{
    note_ = note;
}

void MapView::repaintSeams(const QRect &column, int dy)
{
    // One column reaches past the view's foot: nothing of a mark is left
    // behind. In columns, a line of a mark that reaches a pixel over a
    // band's edge belongs to the band's old neighbour at the column's ends
    // and where the moved bands meet the new ones: painted anew.
    if (flow_.columns() == 1)
        return;
    const int seam = dy < 0 ? column.bottom() + 1 + dy : column.top() + dy;
    for (const int y : {column.top(), column.bottom() - 1, seam - 2})
        update(QRect(column.left(), y, column.width(), y == seam - 2 ? 4 : 2));
}

int MapView::bandsShown() const
{
    return (height() + bandPixels() - 1) / bandPixels();
}

QRect MapView::bandRect(const MapSlot &slot) const
{
    return QRect((flow_.columnX(slot.column) - left_) * scale_, slot.row * bandPixels(), shape_.width() * scale_,
                  bandPixels());
}

template <typename Run>
void MapView::forEachShownRun(std::int64_t first, std::int64_t last, Run run) const
{
    for (int c = 0; c < flow_.columns(); ++c) {
        const std::int64_t top = top_ + flow_.bandAt(c, 0);
        const std::int64_t a = std::max(first, top);
        const std::int64_t b = std::min(last, top + flow_.rowsPainted(c) - 1);
        if (a <= b)
            run(MapSlot{c, int(a - top)}, int(b - a + 1));
    }
}

void MapView::setFoundPlaces(std::shared_ptr<const std::vector<std::int64_t>> places, std::int64_t length)
{
    found_ = std::move(places);
    foundLength_ = length;
    currentFound_.reset();
    update();
}

void MapView::showFound(std::optional<std::int64_t> offset)
{
    currentFound_ = offset;
    if (offset)
        bringIntoView(*offset);
    update();
}

void MapView::bringIntoView(std::int64_t offset)
{
    const MapCell cell = geometry_.cellOf(offset);
    if (cell.band < top_ || cell.band >= top_ + visibleRows())
        setTop(cell.band - visibleRows() / 2);
    const std::optional<MapSlot> slot = flow_.slotOf(cell.band - top_);
    const int x = flow_.columnX(slot ? slot->column : 0) + shape_.byteBox(cell.column).x;
    const int w = shape_.byteBox(cell.column).width;
    if (x < left_ || x + w > left_ + visibleAcross())
        setLeft(x - visibleAcross() / 2);
    update();
}

QPainterPath MapView::rangeOutline(std::int64_t start, std::int64_t length, const QRect &touched) const
{
    QPainterPath outline;
    if (length <= 0 || problem() || fileSize() == 0)
        return outline;
    addByteOutline(outline, start, length, touched);
    // One outline around the pieces, not one per band.
    return outline.simplified();
}

std::int64_t MapView::dragBand(int column, int y) const
{
    int row = 0;
    if (y < 0)
        row = -1;
    else if (y >= height())
        row = flow_.rowsPainted(column);
    else
        row = std::min(y / bandPixels(), flow_.rowsPainted(column) - 1);
    return top_ + flow_.bandAt(column, row);
}

std::optional<std::int64_t> MapView::offsetAt(QPoint pos) const
{
    if (problem() || pos.x() < 0 || pos.y() < 0)
        return std::nullopt;
    const int across = pos.x() / scale_ + left_;
    const std::optional<int> column = flow_.columnAt(across);
    const int row = pos.y() / bandPixels();
    if (!column || row >= flow_.rowsPainted(*column))
        return std::nullopt;
    const int x = across - flow_.columnX(*column);
    const int y = pos.y() % bandPixels() / scale_;
    const std::int64_t offset = geometry_.offsetAt(top_ + flow_.bandAt(*column, row), shape_.byteAt(x, y));
    if (offset < 0 || offset >= fileSize())
        return std::nullopt;
    return offset;
}

QRect MapView::byteRect(std::int64_t offset) const
{
    const MapCell cell = geometry_.cellOf(offset);
    const std::optional<MapSlot> slot = flow_.slotOf(cell.band - top_);
    if (!slot)
        return {};
    const MapBox box = shape_.byteBox(cell.column);
    const QPoint corner = bandRect(*slot).topLeft();
    return QRect(corner.x() + box.x * scale_, corner.y() + box.y * scale_, box.width * scale_, box.height * scale_);
}

std::optional<int> MapView::valueAt(std::int64_t offset) const
{
    std::uint8_t byte = 0;
    const MapRead r = ReadMapWindow(path(), offset, 1, &byte);
    if (r.problem || r.got != 1)
        return std::nullopt;
    return byte;
}

QString MapView::wordsAt(std::int64_t offset) const
{
    QString text = QStringLiteral("Offset 0x%1 = %2").arg(QString::number(offset, 16).toUpper()).arg(offset);
    if (const std::optional<int> value = valueAt(offset))
        text += QStringLiteral(", value 0x%1 = %2").arg(QString::number(*value, 16).toUpper(), 2, QLatin1Char('0')).arg(*value);
    return text;
}

std::optional<std::int64_t> MapView::placeOfOffset(std::int64_t offset) const
{
    if (offset < 0 || offset >= fileSize())
        return std::nullopt;
    return offset;
}

std::optional<std::int64_t> MapView::firstInView() const
{
    if (problem() || fileSize() == 0)
        return std::nullopt;
    return std::clamp<std::int64_t>(geometry_.bandStart(top_), 0, fileSize() - 1);
}

std::optional<std::int64_t> MapView::markStep(std::int64_t offset, int across, int down) const
{
    // Across: the next byte of the file; down: the byte at the same place
    // in the next band.
    const std::int64_t to = offset + across + std::int64_t(down) * shape_.bandBytes();
    if (to < 0 || to >= fileSize())
        return std::nullopt;
    return to;
}

void MapView::activateMark(std::int64_t offset, Qt::KeyboardModifiers modifiers)
{
    // Enter as a click, Shift+Enter as a double-click.
    if (modifiers & Qt::ShiftModifier)
        emit doubleClicked(offset);
    else
        emit clicked(offset);
}

QString MapView::describe() const
{
    if (problem())
        return *problem();
    if (fileSize() == 0)
        return QStringLiteral("The file is empty.");
    const std::int64_t count = geometry_.bandCount();
    QString text = QStringLiteral("Bands %1 to %2 of %3%4, %5 bytes per band, phase %6, file of %7 bytes")
                       .arg(top_)
                       .arg(std::min(count, top_ + visibleRows()) - 1)
                       .arg(count)
                       .arg(flow_.columns() > 1 ? QStringLiteral(" in %1 columns").arg(flow_.columns()) : QString())
                       .arg(shape_.bandBytes())
                       .arg(geometry_.phase())
                       .arg(fileSize());
    if (!note_.isEmpty())
        text += QStringLiteral(" (") + note_ + QLatin1Char(')');
    QStringList shown;
    for (const MapOutline &listed : outlines_)
        if (!rangeOutline(listed.start, listed.length, rect()).isEmpty())
            shown << listed.name;
    if (!shown.isEmpty())
        text += QStringLiteral("; pictures in view: ") + shown.join(QStringLiteral(", "));
    return text;
}

std::pair<int, int> MapView::shownAcross(int column) const
{
    const int across = (width() + scale_ - 1) / scale_; // map pixels the view can show
    const int x0 = flow_.columnX(column) - left_;
    return {std::max(0, -x0), std::min(shape_.width(), across - x0)};
}

void MapView::renderBands(std::int64_t first, int count)
{
    const int bandBytes = shape_.bandBytes();
    const std::int64_t start = geometry_.bandStart(first);
    const int lead = start < 0 ? int(-start) : 0;
    const std::int64_t want = std::min<std::int64_t>(std::int64_t(count) * bandBytes - lead, MaxReadBytes);
    bytes_.resize(std::size_t(std::max<std::int64_t>(0, want)));
    std::int64_t got = 0;
    if (want > 0) {
        const MapRead r = ReadMapWindow(path(), start + lead, want, bytes_.data());
        if (r.problem || r.fileSize != fileSize()) {
            // Changed on disk since it was last looked at: show what is there
            // now, once this paint is over.
            QMetaObject::invokeMethod(this, [this] { reload(); }, Qt::QueuedConnection);
        }
        if (!r.problem)
            got = r.got;
    }

    // Slots for the bands of the columns in view across, which are in a row
    // of the file: a frame about the size of the view, whatever the columns.
    int c0 = 0;
    int c1 = flow_.columns() - 1;
    const auto hidden = [this](int c) {
        const auto [from, to] = shownAcross(c);
        return from >= to;
    };
    while (c0 < c1 && hidden(c0))
        ++c0;
    while (c1 > c0 && hidden(c1))
        --c1;
    const int rows = shape_.bandRows();
    const int bandPixels = this->bandPixels();
    const FrameKey key{shape_,
                       scale_,
                       inverted_,
                       geometry_.bandStart(0),
                       (c1 - c0) * flow_.bandsPerColumn() + flow_.rowsPainted(c1),
                       std::min(shape_.width(), (width() + scale_ - 1) / scale_)};
    if (!(key == frameKey_)) {
        frameKey_ = key;
        frame_ = QImage(key.across * scale_, key.slotCount * bandPixels, QImage::Format_RGB32);
        frameBand_.assign(std::size_t(key.slotCount), FrameSlot{});
        frameBytes_.assign(std::size_t(key.slotCount) * std::size_t(bandBytes), 0);
    }
    if (frame_.isNull())
        return;
    MapColors colors;
    if (inverted_)
        std::swap(colors.set, colors.clear);
    auto *const framePixels = reinterpret_cast<std::uint32_t *>(frame_.bits());
    const std::int64_t frameStride = frame_.bytesPerLine() / 4;
    for (int k = 0; k < count; ++k) {
        const std::int64_t band = first + k;
        const std::optional<MapSlot> slot = flow_.slotOf(band - top_);
        if (!slot)
            continue;
        const auto [from, to] = shownAcross(slot->column);
        if (from >= to)
            continue;
        // The band's bytes [byteFrom, byteTo) that were read; bytes_[at + i]
        // is its byte i.
        const std::int64_t at = std::int64_t(k) * bandBytes - lead;
        const int byteFrom = k == 0 ? lead : 0;
        const int byteTo = int(std::clamp<std::int64_t>(got - at, byteFrom, bandBytes));
        const std::uint8_t *read = bytes_.data() + (byteTo > byteFrom ? at + byteFrom : 0);
        FrameSlot &held = frameBand_[std::size_t(frameSlot(band))];
        std::uint8_t *kept = frameBytes_.data() + std::size_t(frameSlot(band)) * std::size_t(bandBytes);
        if (held.band == band && held.from <= from && held.to >= to && held.byteFrom == byteFrom
            && held.byteTo == byteTo && std::equal(read, read + (byteTo - byteFrom), kept + byteFrom))
            continue;
        held = {band, from, std::min(shape_.width(), from + key.across), byteFrom, byteTo};
        std::copy(read, read + (byteTo - byteFrom), kept + byteFrom);
        std::uint32_t *top = framePixels + std::int64_t(frameSlot(band)) * bandPixels * frameStride;
        if (scale_ == 1 && held.from == 0 && held.to == shape_.width()) {
            DecodeMapBands(shape_, read, byteTo - byteFrom, byteFrom, 1, top, frameStride, colors);
            continue;
        }
        // Decoded once at one pixel per map pixel, then each pixel written
        // scale times across and each row copied down: no scaled drawing.
        bandScratch_.resize(std::size_t(shape_.width()) * std::size_t(rows));
        DecodeMapBands(shape_, read, byteTo - byteFrom, byteFrom, 1, bandScratch_.data(), shape_.width(), colors);
        const int across = held.to - held.from;
        for (int y = 0; y < rows; ++y) {
            const std::uint32_t *source = bandScratch_.data() + std::size_t(y) * std::size_t(shape_.width()) + held.from;
            std::uint32_t *line = top + std::int64_t(y) * scale_ * frameStride;
            std::uint32_t *out = line;
            for (int x = 0; x < across; ++x)
                out = std::fill_n(out, scale_, source[x]);
            for (int r = 1; r < scale_; ++r)
                std::copy_n(line, std::size_t(across) * std::size_t(scale_), line + r * frameStride);
        }
    }
}

void MapView::addByteOutline(QPainterPath &path, std::int64_t start, std::int64_t length, const QRect &touched) const
{
    const std::int64_t end = start + length;
    const MapCell a = geometry_.cellOf(start);
    const MapCell b = geometry_.cellOf(end - 1);
    const auto addSpans = [&](MapSlot slot, int c0, int c1) {
        const QPoint corner = bandRect(slot).topLeft();
        for (const MapBox &box : shape_.spanBoxes(c0, c1))
            path.addRect(QRect(corner.x() + box.x * scale_, corner.y() + box.y * scale_, box.width * scale_,
                           box.height * scale_));
    };
    forEachShownRun(a.band, b.band, [&](MapSlot slot, int count) {
        const QRect run = bandRect(slot).united(bandRect({slot.column, slot.row + count - 1}));
        if (!run.adjusted(-2, -2, 2, 2).intersects(touched)) // the pen reaches a pixel past the band
            return;
        std::int64_t first = top_ + flow_.bandAt(slot.column, slot.row);
        std::int64_t last = first + count - 1;
        MapSlot top = slot;
        MapSlot foot{slot.column, slot.row + count - 1};
        if (first == a.band) {
            addSpans(top, a.column, a.band == b.band ? b.column : shape_.bandBytes() - 1);
            ++first;
            ++top.row;
        }
        if (last == b.band && last >= first) {
            addSpans(foot, 0, b.column);
            --last;
        }
        if (first <= last)
            path.addRect(bandRect(top).united(bandRect({top.column, top.row + int(last - first)})));
    });
}

void MapView::paintEvent(QPaintEvent *event)
{
    QPainter painter(this);
    const QColor background = palette().color(QPalette::Mid);
    if (problem() || fileSize() == 0) {
        painter.fillRect(rect(), background);
        painter.setPen(palette().color(QPalette::BrightText));
        const QString text = problem() ? *problem() : QStringLiteral("The file is empty.");
        painter.drawText(rect().adjusted(12, 12, -12, -12), Qt::AlignCenter | Qt::TextWordWrap, text);
        return;
    }
    // Only the bands the dirty region touches are read and drawn; a scroll
    // step moves the rest on screen.
    const QRegion dirty = event->region();
    const int bandPixels = this->bandPixels();
    QRegion picture;
    const std::vector<PaintRun> pieces = dirtyRuns(dirty, picture);
    for (std::size_t i = 0; i < pieces.size();) {
        const auto [end, count] = joinedRuns(pieces, i, false);
        renderBands(top_ + flow_.bandAt(pieces[i].slot.column, pieces[i].slot.row), count);
        if (frame_.isNull()) { // no memory for the frame: the picture stays empty
            i = end;
            continue;
        }
        for (; i < end; ++i) {
            const PaintRun &piece = pieces[i];
            // Only the part of the column inside the view across.
            const auto [from, to] = shownAcross(piece.slot.column);
            if (from >= to)
                continue;
            const int x = (flow_.columnX(piece.slot.column) - left_ + from) * scale_;
            const std::int64_t band0 = top_ + flow_.bandAt(piece.slot.column, piece.slot.row);
            // Bands in slots one after the other, from the same place across
            // in them, in one plain copy.
            for (int k = 0; k < piece.count;) {
                const int slot = frameSlot(band0 + k);
                const int held = frameBand_[std::size_t(slot)].from;
                int n = 1;
                while (k + n < piece.count && slot + n < int(frameBand_.size())
                       && frameBand_[std::size_t(slot + n)].from == held)
                    ++n;
                const QRect source((from - held) * scale_, slot * bandPixels, (to - from) * scale_, n * bandPixels);
                painter.drawImage(QPoint(x, (piece.slot.row + k) * bandPixels), frame_, source);
                k += n;
            }
        }
    }
    // Around the picture: the part of the view no band reaches.
    for (const QRect &r : dirty.subtracted(picture))
        painter.fillRect(r, background);
    // Marks stay inside the columns: each column scrolls on its own, and a
    // line in a gap would be left behind.
    if (flow_.columns() > 1)
        painter.setClipRegion(picture);

    // The listed pictures under the range, each outlined with its name.
    for (const MapOutline &listed : outlines_) {
        const QPainterPath outline = rangeOutline(listed.start, listed.length, dirty.boundingRect().adjusted(-200, -40, 0, 0));
        if (outline.isEmpty())
            continue;
        painter.strokePath(outline, QPen(OutlineColour, 1, Qt::DashLine));
        // The name sits on the picture's first byte, or on the first piece shown.
        const QRect first = byteRect(listed.start);
        const QPoint at = first.isEmpty() ? outline.toFillPolygons().front().boundingRect().toRect().topLeft()
                                          : first.topLeft();
        const QFontMetrics metrics(font());
        const QRect label(at, QSize(metrics.horizontalAdvance(listed.name) + 6, metrics.height()));
        painter.fillRect(label, OutlineColour);
        painter.setPen(Qt::white);
        painter.drawText(label.adjusted(3, 0, 0, 0), Qt::AlignLeft | Qt::AlignVCenter, listed.name);
    }
    // The range of the offset fields.
    if (rangeStart_ && rangeLength_ > 0) {
        const QPainterPath outline = rangeOutline(*rangeStart_, rangeLength_, dirty.boundingRect());
        painter.fillPath(outline, QColor(RangeColour.red(), RangeColour.green(), RangeColour.blue(), 50));
        painter.strokePath(outline, QPen(RangeColour, 2));
    }
    if (selection_) {
        const auto [first, count] = *selection_;
        forEachShownRun(first, first + count - 1, [&](MapSlot slot, int rows) {
            const QRect r = bandRect(slot).united(bandRect({slot.column, slot.row + rows - 1}));
            painter.fillRect(r, SelectionColour);
            painter.setPen(QPen(MarkColour, 1));
            painter.setBrush(Qt::NoBrush);
            painter.drawRect(r.adjusted(0, 0, -1, -1));
        });
    }
    if (found_ && foundLength_ > 0 && !found_->empty()) {
        // The places that reach into the bands shown.
        const std::int64_t first = geometry_.bandStart(top_) - foundLength_ + 1;
        const std::int64_t last = geometry_.bandStart(top_ + visibleRows() + bandsShown()); // past what is shown
        QPainterPath marks;
        marks.setFillRule(Qt::WindingFill);
        const QRect touched = dirty.boundingRect();
        int drawn = 0;
        for (auto it = std::lower_bound(found_->begin(), found_->end(), first);
             it != found_->end() && *it < last && drawn < MaxFoundMarks; ++it, ++drawn)
            addByteOutline(marks, *it, foundLength_, touched);
        painter.fillPath(marks, QColor(FoundColour.red(), FoundColour.green(), FoundColour.blue(), 110));
        if (currentFound_) {
            QPainterPath current;
            addByteOutline(current, *currentFound_, foundLength_, touched);
            painter.strokePath(current.simplified(), QPen(FoundColour, 2));
        }
    }
    paintMark(painter);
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
    // A drag stays in the column it began in.
    pressColumn_ = std::clamp((pressPos_->x() / scale_ + left_) / flow_.stride(), 0, flow_.columns() - 1);
    pressBand_ = dragBand(pressColumn_, pressPos_->y());
    selection_.reset();
}

void MapView::mouseMoveEvent(QMouseEvent *event)
{
    MapViewBase::mouseMoveEvent(event);
    const QPoint pos = event->position().toPoint();
    if (!pressPos_ || !(event->buttons() & Qt::LeftButton) || problem() || fileSize() == 0)
        return;
    const std::int64_t band = dragBand(pressColumn_, pos.y());
    if (selection_ || band != pressBand_ || (pos - *pressPos_).manhattanLength() >= QApplication::startDragDistance()) {
        selection_ = selectionBands(pressBand_, band);
        // Dragging past the edge scrolls.
        if (pos.y() < 0)
            setTop(top_ - 1);
        else if (pos.y() >= height())
            setTop(top_ + 1);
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
        setMarkQuietly(offset);
        update();
        announceMark();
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

