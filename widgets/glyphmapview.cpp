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
    flow_ = GlyphFlow(geometry_, columnChoice_, width(), height());
    bits_ = GlyphBitPlaces(geometry_.table(), layout_);
    if (keepFirstGlyph)
        if (const std::optional<std::int64_t> glyph = geometry_.glyphOfOffset(first))
            top_ = *glyph / geometry_.table().perRow;
    top_ = std::clamp<std::int64_t>(top_, 0, lastTop());
    left_ = std::clamp(left_, 0, lastLeft());
    updateDownBar();
    updateAcrossBar();
}

void GlyphMapView::setColumns(int choice)
{
    choice = std::clamp(choice, 0, MapFlow::MaxColumns);
    if (choice == columnChoice_)
        return;
    columnChoice_ = choice;
    rebuild(false);
    update();
    emit topRowChanged(top_);
}

int GlyphMapView::lastLeft() const
{
    return std::max(0, flow_.flow().contentWidth() - width());
}

void GlyphMapView::setLeftPixel(int x)
{
    x = std::clamp(x, 0, lastLeft());
    if (x == left_)
        return;
    left_ = x;
    update();
    updateAcrossBar();
}

void GlyphMapView::updateAcrossBar()
{
    if (!across_)
        return;
    const QSignalBlocker quiet(across_);
    across_->setMaximum(lastLeft());
    across_->setPageStep(std::max(1, width()));
    across_->setSingleStep(std::max(1, width() / 8));
    across_->setValue(left_);
    // Only columns wider than the view need it; hidden with the view.
    across_->setVisible(!isHidden() && lastLeft() > 0);
}

QRect GlyphMapView::columnRect(int column) const
{
    const MapFlow &flow = flow_.flow();
    return QRect(flow.columnX(column) - left_, 0, flow.bandWidth(), flow.rowsPainted(column) * geometry_.cellHeight())
           & rect();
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
    return flow_.visibleRows();
}

void GlyphMapView::setTopRow(std::int64_t row)
{
    row = std::clamp<std::int64_t>(row, 0, lastTop());
    if (row == top_)
        return;
    const std::int64_t delta = row - top_;
    top_ = row;
    // A short step moves what is on screen and paints only the rows that
    // come into view; outlines and marks move with the glyphs. Each column
    // moves on its own: the rows leaving one column's top come in at the
    // foot of the one before.
    if (std::llabs(delta) < flow_.flow().bandsPerColumn() && !problem_ && size_ > 0) {
        const int dy = int(-delta) * geometry_.cellHeight();
        for (int c = 0; c < flow_.flow().columns(); ++c) {
            const QRect column = columnRect(c);
            if (column.isEmpty())
                continue;
            scroll(0, dy, column);
            // The lines of an outline or a mark reach a pixel past a glyph:
            // where the moved rows meet the new ones they are painted anew.
            const int seam = dy < 0 ? column.bottom() + 1 + dy : column.top() + dy;
            update(QRect(column.left(), seam - 2, column.width(), 4));
        }
    } else {
        update();
    }
    updateDownBar();
    emit topRowChanged(top_);
    QAccessibleEvent changed(this, QAccessible::DescriptionChanged);
    QAccessible::updateAccessibility(&changed);
}

void GlyphMapView::setScrollBars(QScrollBar *down, QScrollBar *across)
{
    down_ = down;
    across_ = across;
    if (across_) {
        connect(across_, &QScrollBar::valueChanged, this, &GlyphMapView::setLeftPixel);
        updateAcrossBar();
    }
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
    // Across too, when the columns are wider than the view.
    if (const std::optional<MapBox> box = flow_.glyphBox(index, top_))
        if (box->x < left_ || box->x + box->width > left_ + width())
            setLeftPixel(box->x - width() / 2);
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
    return flow_.glyphAt(pos.x() + left_, pos.y(), top_);
}

QRect GlyphMapView::glyphRect(std::int64_t index) const
{
    if (index < 0 || index >= geometry_.glyphCount())
        return {};
    const std::optional<MapBox> box = flow_.glyphBox(index, top_);
    if (!box)
        return {};
    return QRect(box->x - left_, box->y, box->width, box->height);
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
    return QStringLiteral("Glyph rows %1 to %2 of %3%4, %5 glyphs of %6 x %7 a row, %8 bytes apart from offset %9, "
                          "file of %10 bytes")
        .arg(top_)
        .arg(std::min(rows, top_ + visibleRows()) - 1)
        .arg(rows)
        .arg(flow_.flow().columns() > 1 ? QStringLiteral(" in %1 columns").arg(flow_.flow().columns()) : QString())
        .arg(t.perRow)
        .arg(t.width)
        .arg(t.height)
        .arg(geometry_.stride())
        .arg(start_)
        .arg(size_)
        + listedInView();
}

void GlyphMapView::renderRows(std::int64_t first, int count, int from, int to)
{
    const int perRow = geometry_.table().perRow;
    const std::int64_t firstGlyph = first * perRow;
    const std::int64_t glyphs = std::int64_t(count) * perRow;
    const std::int64_t from0 = geometry_.glyphOffset(firstGlyph);
    const std::int64_t span = (glyphs - 1) * geometry_.stride() + geometry_.glyphBytes();
    const std::int64_t want = std::clamp<std::int64_t>(std::min(span, size_ - from0), 0, MaxReadBytes);
    bytes_.resize(std::size_t(want));
    std::int64_t got = 0;
    if (want > 0) {
        const MapRead r = ReadMapWindow(path_, from0, want, bytes_.data());
        if (r.problem || r.fileSize != size_)
            QMetaObject::invokeMethod(this, [this] { reload(); }, Qt::QueuedConnection);
        if (!r.problem)
            got = r.got;
    }
    const int w = to - from;
    const int h = count * geometry_.cellHeight();
    if (frame_.width() < w || frame_.height() < h)
        frame_ = QImage(std::max(w, frame_.width()), std::max(h, frame_.height()), QImage::Format_RGB32);
    DecodeGlyphCells(geometry_, inverted_, bits_, bytes_.data(), got, firstGlyph, glyphs,
                     reinterpret_cast<std::uint32_t *>(frame_.bits()), frame_.bytesPerLine() / 4, from, w, h,
                     MapColors{}, SeparatorColour);
}

void GlyphMapView::paintEvent(QPaintEvent *event)
{
    QPainter painter(this);
    const QColor background = palette().color(QPalette::Mid);
    if (problem_ || size_ == 0 || geometry_.glyphCount() == 0) {
        painter.fillRect(rect(), background);
        painter.setPen(palette().color(QPalette::BrightText));
        painter.drawText(rect().adjusted(12, 12, -12, -12), Qt::AlignCenter | Qt::TextWordWrap, describe());
        return;
    }
    // Only the rows the dirty region touches are read and drawn; a scroll
    // step moves the rest on screen.
    const QRegion dirty = event->region();
    const MapFlow &flow = flow_.flow();
    const int cellH = geometry_.cellHeight();
    // Per column the rows to draw and the pixels across in view; pieces that
    // go on at the next column's top are rows in a row of the file, read and
    // decoded in one go.
    struct Piece {
        MapSlot slot;
        int count;
        int from; // table pixels across, [from, to)
        int to;
    };
    std::vector<Piece> pieces;
    QRegion picture;
    for (int c = 0; c < flow.columns(); ++c) {
        const QRect column = columnRect(c);
        if (column.isEmpty())
            continue;
        picture += column;
        const int x0 = flow.columnX(c) - left_;
        std::vector<std::pair<int, int>> rows;
        for (const QRect &touched : dirty & column)
            rows.emplace_back(touched.top() / cellH, std::min(flow.rowsPainted(c) - 1, touched.bottom() / cellH));
        std::sort(rows.begin(), rows.end());
        for (std::size_t k = 0; k < rows.size(); ++k) {
            auto [first, last] = rows[k];
            while (k + 1 < rows.size() && rows[k + 1].first <= last + 1)
                last = std::max(last, rows[++k].second);
            pieces.push_back({{c, first}, last - first + 1, column.left() - x0, column.right() + 1 - x0});
        }
    }
    for (std::size_t i = 0; i < pieces.size();) {
        std::size_t j = i;
        int count = pieces[i].count;
        while (j + 1 < pieces.size() && pieces[j].slot.row + pieces[j].count == flow.bandsPerColumn()
               && pieces[j + 1].slot.column == pieces[j].slot.column + 1 && pieces[j + 1].slot.row == 0
               && pieces[j + 1].from == pieces[i].from && pieces[j + 1].to == pieces[i].to)
            count += pieces[++j].count;
        renderRows(top_ + flow.bandAt(pieces[i].slot.column, pieces[i].slot.row), count, pieces[i].from, pieces[i].to);
        int frameRow = 0;
        for (; i <= j; ++i) {
            const Piece &piece = pieces[i];
            const QPoint at(flow.columnX(piece.slot.column) - left_ + piece.from, piece.slot.row * cellH);
            painter.drawImage(at, frame_, QRect(0, frameRow, piece.to - piece.from, piece.count * cellH));
            frameRow += piece.count * cellH;
        }
    }
    // Beside and between the columns the view is background, as around the map's bands.
    for (const QRect &r : dirty.subtracted(picture))
        painter.fillRect(r, background);
    // Marks stay inside the columns: each column scrolls on its own, and a
    // line in a gap would be left behind.
    painter.setClipRegion(picture);

    // The range, glyph by glyph: each glyph that holds a byte of it, in the
    // rows drawn and the rows next to them (whose lines reach a pixel over).
    if (rangeStart_ && rangeLength_ > 0) {
        const int perRow = geometry_.table().perRow;
        const std::int64_t start = *rangeStart_;
        const std::int64_t end = start + rangeLength_;
        const std::int64_t step = geometry_.stride();
        // The glyphs whose bytes can meet the range.
        const std::int64_t lo = std::max<std::int64_t>(0, (start - geometry_.start() - geometry_.glyphBytes()) / step);
        const std::int64_t hi = std::min(geometry_.glyphCount() - 1, (end - geometry_.start()) / step);
        std::vector<std::int64_t> held;
        for (const Piece &piece : pieces) {
            const int c = piece.slot.column;
            const std::int64_t columnTop = top_ + flow.bandAt(c, 0);
            const std::int64_t a = std::max<std::int64_t>(lo, (columnTop + std::max(0, piece.slot.row - 1)) * perRow);
            const std::int64_t b = std::min<std::int64_t>(
                hi, (columnTop + std::min(flow.rowsPainted(c) - 1, piece.slot.row + piece.count)) * perRow + perRow - 1);
            for (std::int64_t g = a; g <= b; ++g) {
                const std::int64_t at = geometry_.glyphOffset(g);
                if (at < end && start < at + geometry_.glyphBytes())
                    held.push_back(g);
            }
        }
        std::sort(held.begin(), held.end());
        held.erase(std::unique(held.begin(), held.end()), held.end());
        QPainterPath outline;
        for (const std::int64_t g : held)
            outline.addRect(glyphRect(g));
        if (!outline.isEmpty()) {
            painter.fillPath(outline, QColor(RangeColour.red(), RangeColour.green(), RangeColour.blue(), 50));
            painter.strokePath(outline, QPen(RangeColour, 2));
        }
    }
    {
        const auto [first, last] = glyphsInView();
        paintOutlines(painter, first, last);
    }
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

std::pair<std::int64_t, std::int64_t> GlyphMapView::glyphsInView() const
{
    const int perRow = geometry_.table().perRow;
    return {top_ * perRow, std::min(geometry_.glyphCount(), (top_ + visibleRows()) * perRow) - 1};
}

QString GlyphMapView::listedInView() const
{
    const auto [first, last] = glyphsInView();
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
    rebuild(false);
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
    // Rows of glyphs, three a notch as the map's bands; a sideways wheel, or
    // Shift with the wheel, moves across columns wider than the view.
    QPoint delta = event->angleDelta();
    if (event->modifiers() & Qt::ShiftModifier && delta.x() == 0)
        delta = QPoint(delta.y(), 0);
    if (const int steps = delta.y() / 40)
        setTopRow(top_ - steps);
    if (delta.x() != 0)
        setLeftPixel(left_ - delta.x() * std::max(1, width() / 8) / 120);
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
