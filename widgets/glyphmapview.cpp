/*
 * Draws a file's bytes as a table of glyphs on the map view base. layOut rebuilds three things
 * from the file size, start offset, table, layout and scale: the geometry (each glyph's offset),
 * the flow (where glyphs sit in screen columns) and the bit places. Each setter lays out again,
 * repaints and emits topChanged. Painting reads only the rows that the dirty region touches and
 * decodes them into a reused frame. The range, the listed pictures and the mark are drawn over it.
 * glyphsOf turns a byte range into a range of glyph indexes for the highlight, the outlines and
 * the spoken description.
 */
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

// Used at full strength for the range's border and with alpha 50 for its fill.
const QColor RangeColour(220, 30, 30);
const QColor ListedColour(0, 120, 90); // listed pictures, as the map outlines them
constexpr std::uint32_t SeparatorColour = 0xff8c96a8;

} // namespace

// The scale is set before the first layout, so the first geometry already uses it.
GlyphMapView::GlyphMapView(QWidget *parent) : MapViewBase(parent)
{
    scale_ = 2;
    setCursor(Qt::PointingHandCursor);
    relayOut(false);
}

void GlyphMapView::layOut(bool keepFirstGlyph)
{
    // The first byte shown stays in view when the table changes shape.
    const std::int64_t first = geometry_.glyphOffset(top_ * geometry_.table().perRow);
    // The old geometry still gives the offset of the first glyph on the top row. With 16 glyphs a
    // row and top_ 10, that is glyph 160's offset.
    geometry_ = GlyphMapGeometry(fileSize(), start_, table_, layout_, scale_);
    flow_ = GlyphFlow(geometry_, columnChoice(), width(), height());
    // Built from layout_, which never holds the inversion; inverted_ is applied only when cells
    // are decoded.
    bits_ = GlyphBitPlaces(geometry_.table(), layout_);
    // If that offset now belongs to glyph 95 at 8 glyphs a row, top_ becomes 11. When no glyph
    // holds that offset, top_ is left as it was.
    if (keepFirstGlyph)
        if (const std::optional<std::int64_t> glyph = geometry_.glyphOfOffset(first))
            top_ = *glyph / geometry_.table().perRow;
}

void GlyphMapView::setTable(const GlyphTable &table)
{
    if (table == table_)
        return;
    table_ = table;
    relayOut(true);
    update();
    emit topChanged(top_);
}

void GlyphMapView::setStart(std::int64_t start)
{
    if (start == start_)
        return;
    // A new start offset moves every glyph, so there is no first glyph to keep.
    start_ = start;
    relayOut(false);
    update();
    emit topChanged(top_);
}

void GlyphMapView::setLayout(Layout layout, bool inverted)
{
    setLayout(DescriptionOf(layout, inverted));
}

void GlyphMapView::setLayout(const LayoutDescription &layout)
{
    // The inversion is kept apart in inverted_. Changing either the layout or the inversion alone
    // still lays the view out again.
    LayoutDescription plain = layout;
    plain.invert = false;
    if (plain == layout_ && layout.invert == inverted_)
        return;
    layout_ = plain;
    inverted_ = layout.invert;
    relayOut(true);
    update();
    emit topChanged(top_);
}

void GlyphMapView::bringIntoView(std::int64_t index)
{
    const std::int64_t row = index / geometry_.table().perRow;
    // A row outside the view is brought to about the middle: with 20 visible rows, row 100 gives
    // setTop(90). The horizontal check then uses the new top_.
    if (row < top_ || row >= top_ + visibleRows())
        setTop(row - visibleRows() / 2);
    // Across too, when the columns are wider than the view.
    if (const std::optional<MapBox> box = flow_.glyphBox(index, top_))
        if (box->x < left_ || box->x + box->width > left_ + width())
            setLeft(box->x - width() / 2);
}

std::optional<std::int64_t> GlyphMapView::firstInView() const
{
    if (problem() || geometry_.glyphCount() == 0)
        return std::nullopt;
    // Clamped to the last glyph in case the top row's first index reaches past it.
    return std::min(geometry_.glyphCount() - 1, top_ * geometry_.table().perRow);
}

std::optional<std::int64_t> GlyphMapView::markStep(std::int64_t index, int across, int down) const
{
    // Across: the next glyph; down: the glyph below it in the next row.
    const std::int64_t to = index + across + std::int64_t(down) * geometry_.table().perRow;
    if (to < 0 || to >= geometry_.glyphCount())
        return std::nullopt;
    return to;
}

QString GlyphMapView::wordsAt(std::int64_t index) const
{
    const std::int64_t offset = geometry_.glyphOffset(index);
    // The offset is given both in hexadecimal and in decimal.
    QString text = QStringLiteral("Glyph %1 at 0x%2 = %3").arg(index).arg(QString::number(offset, 16).toUpper()).arg(offset);
    if (const std::optional<int> first = geometry_.table().firstChar) {
        const std::int64_t code = *first + index;
        text += QStringLiteral(", character 0x%1").arg(QString::number(code, 16).toUpper());
        // Printable characters are named as well as numbered.
        if (code <= 0x10FFFF && QChar::isPrint(char32_t(code))) {
            const char32_t c = char32_t(code);
            text += QStringLiteral(" '%1'").arg(QString::fromUcs4(&c, 1));
        }
    }
    return text;
}

std::optional<std::int64_t> GlyphMapView::glyphAt(QPoint pos) const
{
    if (problem())
        return std::nullopt;
    // Only x is shifted by the horizontal scroll; rows scroll through top_, which the flow takes
    // separately.
    return flow_.glyphAt(pos.x() + left_, pos.y(), top_);
}

QRect GlyphMapView::glyphRect(std::int64_t index) const
{
    if (index < 0 || index >= geometry_.glyphCount())
        return {};
    const std::optional<MapBox> box = flow_.glyphBox(index, top_);
    if (!box)
        return {};
    // The box is in content coordinates, so subtracting left_ puts it in the viewport.
    return QRect(box->x - left_, box->y, box->width, box->height);
}

QString GlyphMapView::describe() const
{
    if (problem())
        return *problem();
    if (fileSize() == 0)
        return QStringLiteral("The file is empty.");
    const GlyphTable &t = geometry_.table();
    const std::int64_t rows = geometry_.rowCount();
    if (rows == 0)
        return QStringLiteral("No glyph starts at offset %1 or later: the file holds %2 bytes.").arg(start_).arg(fileSize());
    // The last row named is min(rows, top_ + visible) - 1: with 50 rows, top 45 and 10 visible,
    // that is 49.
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
        .arg(fileSize())
        + listedInView();
}

void GlyphMapView::renderRows(std::int64_t first, int count, int from, int to)
{
    const int perRow = geometry_.table().perRow;
    const std::int64_t firstGlyph = first * perRow;
    const std::int64_t glyphs = std::int64_t(count) * perRow;
    const std::int64_t from0 = geometry_.glyphOffset(firstGlyph);
    // For 2 rows of 16 glyphs with stride 8 and 8 bytes a glyph, the span is 31 x 8 + 8 = 256
    // bytes.
    const std::int64_t span = (glyphs - 1) * geometry_.stride() + geometry_.glyphBytes();
    // Never past the end of the file and never below zero (when from0 lies beyond it), and at most
    // MaxReadBytes. Glyphs past the bytes read are decoded as lying outside the file.
    const std::int64_t want = std::clamp<std::int64_t>(std::min(span, fileSize() - from0), 0, MaxReadBytes);
    bytes_.resize(std::size_t(want));
    std::int64_t got = 0;
    if (want > 0) {
        const MapRead r = ReadMapWindow(path(), from0, want, bytes_.data());
        // The reload is queued, so it runs after this paint has finished. Bytes from a failed read
        // are not used: got stays 0.
        if (r.problem || r.fileSize != fileSize())
            QMetaObject::invokeMethod(this, [this] { reload(); }, Qt::QueuedConnection);
        if (!r.problem)
            got = r.got;
    }
    const int w = to - from;
    const int h = count * geometry_.cellHeight();
    // The frame only grows and is reused from one paint to the next.
    if (frame_.width() < w || frame_.height() < h)
        frame_ = QImage(std::max(w, frame_.width()), std::max(h, frame_.height()), QImage::Format_RGB32);
    // The row length is passed in pixels: RGB32 stores 4 bytes per pixel.
    DecodeGlyphCells(geometry_, inverted_, bits_, bytes_.data(), got, firstGlyph, glyphs,
                     reinterpret_cast<std::uint32_t *>(frame_.bits()), frame_.bytesPerLine() / 4, from, w, h,
                     MapColors{}, SeparatorColour);
}

void GlyphMapView::paintEvent(QPaintEvent *event)
{
    QPainter painter(this);
    const QColor background = palette().color(QPalette::Mid);
    if (problem() || fileSize() == 0 || geometry_.glyphCount() == 0) {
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
    QRegion picture;
    const std::vector<PaintRun> pieces = dirtyRuns(dirty, picture);
    for (std::size_t i = 0; i < pieces.size();) {
        // joinedRuns groups the following pieces into one read and decode. end is one past the
        // group's last piece, and count is the group's rows.
        const auto [end, count] = joinedRuns(pieces, i, true);
        renderRows(top_ + flow.bandAt(pieces[i].slot.column, pieces[i].slot.row), count, pieces[i].from, pieces[i].to);
        // The pieces of a group lie one below another in the frame, and frameRow follows their
        // offset.
        int frameRow = 0;
        for (; i < end; ++i) {
            const PaintRun &piece = pieces[i];
            // A piece's x is its column's x, minus the horizontal scroll, plus its own start
            // inside the column.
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
        std::vector<std::int64_t> held;
        for (const PaintRun &piece : pieces) {
            const int c = piece.slot.column;
            const std::int64_t columnTop = top_ + flow.bandAt(c, 0);
            // The glyphs from one row above the piece to one row below it, clamped to the column's
            // painted rows and to the glyph count.
            const std::int64_t a = std::max<std::int64_t>(0, (columnTop + std::max(0, piece.slot.row - 1)) * perRow);
            const std::int64_t b = std::min<std::int64_t>(
                geometry_.glyphCount() - 1,
                (columnTop + std::min(flow.rowsPainted(c) - 1, piece.slot.row + piece.count)) * perRow + perRow - 1);
            const auto [from, to] = glyphsOf(*rangeStart_, rangeLength_, a, b);
            for (std::int64_t g = from; g <= to; ++g)
                held.push_back(g);
        }
        // Neighbouring pieces reach into the same rows, so each glyph is added to the outline only
        // once.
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
    paintMark(painter);
}

std::pair<std::int64_t, std::int64_t> GlyphMapView::glyphsOf(std::int64_t start, std::int64_t length,
                                                             std::int64_t first, std::int64_t last) const
{
    // Glyph i holds a byte of the range when start_ + i x stride < end and
    // start_ + i x stride + bytes > start.
    const std::int64_t stride = std::max<std::int64_t>(geometry_.stride(), 1);
    // Rounds toward negative infinity, where C++ division rounds toward zero: floorDiv(-3, 8) is
    // -1, not 0.
    const auto floorDiv = [](std::int64_t a, std::int64_t b) { return a / b - (a % b != 0 && a < 0); };
    // With start_ 0, stride 8 and 8 bytes a glyph, the range 20 to 23 gives from = floorDiv(12, 8)
    // + 1 = 2 and to = floorDiv(23, 8) = 2: glyph 2, bytes 16 to 23.
    const std::int64_t from = floorDiv(start - geometry_.glyphBytes() - start_, stride) + 1;
    const std::int64_t to = floorDiv(start + length - start_ - 1, stride);
    // The result is clamped to first..last; it is empty when from > to.
    return {std::max(first, from), std::min(last, to)};
}

std::pair<std::int64_t, std::int64_t> GlyphMapView::glyphsInView() const
{
    const int perRow = geometry_.table().perRow;
    // With no glyphs, last is -1 and the range is empty.
    return {top_ * perRow, std::min(geometry_.glyphCount(), (top_ + visibleRows()) * perRow) - 1};
}

QString GlyphMapView::listedInView() const
{
    const auto [first, last] = glyphsInView();
    QStringList shown;
    // A picture is named when any glyph in view holds one of its bytes.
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
        // simplified() merges the glyph boxes that touch into one outline.
        painter.strokePath(outline.simplified(), QPen(ListedColour, 1, Qt::DashLine));
        // The name on the first glyph shown.
        const QFontMetrics metrics(font());
        // The label sits at the top-left of the first glyph in view, as wide as the name plus 6.
        const QRect label(glyphRect(from).topLeft(), QSize(metrics.horizontalAdvance(listed.name) + 6, metrics.height()));
        painter.fillRect(label, ListedColour);
        painter.setPen(Qt::white);
        painter.drawText(label.adjusted(3, 0, 0, 0), Qt::AlignLeft | Qt::AlignVCenter, listed.name);
    }
}

void GlyphMapView::mousePressEvent(QMouseEvent *event)
{
    // A press that misses every glyph leaves nothing pressed.
    if (event->button() == Qt::LeftButton)
        pressed_ = glyphAt(event->position().toPoint());
}

void GlyphMapView::mouseReleaseEvent(QMouseEvent *event)
{
    if (event->button() != Qt::LeftButton)
        return;
    // pressed_ is cleared on every left release, whether or not it makes a click.
    const std::optional<std::int64_t> pressed = std::exchange(pressed_, std::nullopt);
    // A click is a press and a release on the same glyph.
    if (pressed && glyphAt(event->position().toPoint()) == pressed) {
        // The mark is set, the view repainted, the mark announced and clicked emitted, in that
        // order.
        setMarkQuietly(pressed);
        update();
        announceMark();
        emit clicked(*pressed);
    }
}

