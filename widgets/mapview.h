#pragma once
// The dump file drawn as pixels: bands of the chosen byte layout and width
// (see MapShape), one after the other down the view, in columns of bands side
// by side (see MapFlow). Reads only the bands it shows,
// at every repaint, so it always shows the file as it is on disk. Positions
// are 64-bit band numbers; the view maps them onto its scroll bar.

#include "map/mapdecode.h"
#include "map/mapflow.h"
#include "map/mapgeometry.h"
#include "widgets/mapviewbase.h"

#include <QImage>
#include <QPainterPath>
#include <QWidget>
#include <cstdint>
#include <memory>
#include <optional>
#include <vector>


class MapView : public MapViewBase {
    Q_OBJECT
public:
    explicit MapView(QWidget *parent = nullptr);

    // Pixels across (also bytes per band in the page layouts).
    void setMapWidth(int width);
    void setPhase(int phase);
    void setLayout(MapLayout layout, bool inverted);
    // Any described layout, its ink included (see MapShape).
    void setLayout(const LayoutDescription &layout);
    // Bytes per pixel column of the columns layout.
    void setColumnBytes(int bytes);
    MapShape shape() const { return shape_; }
    // A line that the description adds (what the map cannot show, say).
    void setNote(const QString &note);
    MapGeometry mapGeometry() const { return geometry_; }

    // How the bands flow through the view now (columns, bands per column).
    const MapFlow &flow() const { return flow_; }
    const MapFlow &rowFlow() const override { return flow_; }
    std::int64_t rowCount() const override { return geometry_.bandCount(); }

    // Brings the band of an offset into view and marks the byte.
    void showOffset(std::int64_t offset) { showMark(offset); }

    // The places of a find, each `length` bytes, in file order: marked in
    // the map. None clears them.
    void setFoundPlaces(std::shared_ptr<const std::vector<std::int64_t>> places, std::int64_t length);
    // The place outlined as the current one (none for no such), brought
    // into view.
    void showFound(std::optional<std::int64_t> offset);
    std::optional<std::int64_t> currentFound() const { return currentFound_; }
    // At most this many bands in one drag (the graph's height limit).
    void setMaxSelectedBands(int bands) { maxSelectedBands_ = bands; }

    // The file offset under a widget position; none outside the file.
    std::optional<std::int64_t> offsetAt(QPoint pos) const;
    std::optional<std::int64_t> placeAt(QPoint pos) const override { return offsetAt(pos); }
    std::optional<std::int64_t> placeOfOffset(std::int64_t offset) const override;
    // Widget rectangle of a byte's eight pixels; empty when not in view.
    QRect byteRect(std::int64_t offset) const;
    QRect placeRect(std::int64_t offset) const override { return byteRect(offset); }
    // The byte's value as last read; none when not in view.
    std::optional<int> valueAt(std::int64_t offset) const;
    // "Offset 0x10 = 16, value 0x3C = 60".
    QString wordsAt(std::int64_t offset) const override;

    QString describe() const override;

signals:
    void doubleClicked(std::int64_t offset);
    void bandsSelected(std::int64_t firstBand, std::int64_t bands);

protected:
    void layOut(bool keepFirst) override;
    int acrossUnit() const override { return scale_; }
    int rowPixels() const override { return bandPixels(); }
    std::optional<std::int64_t> firstInView() const override;
    std::optional<std::int64_t> markStep(std::int64_t at, int across, int down) const override;
    void bringIntoView(std::int64_t offset) override;
    void activateMark(std::int64_t offset, Qt::KeyboardModifiers modifiers) override;
    void repaintSeams(const QRect &column, int dy) override;
    void paintEvent(QPaintEvent *event) override;
    void mousePressEvent(QMouseEvent *event) override;
    void mouseMoveEvent(QMouseEvent *event) override;
    void mouseReleaseEvent(QMouseEvent *event) override;
    void mouseDoubleClickEvent(QMouseEvent *event) override;

private:
    void changeShape(const MapShape &shape);
    int bandPixels() const { return shape_.bandRows() * scale_; }
    // Reads bands [first, first + count), all shown, and brings their
    // pixels in frame_ up to date with the bytes read.
    void renderBands(std::int64_t first, int count);
    // Map pixels across [from, to) of a band that the view shows in a column.
    std::pair<int, int> shownAcross(int column) const;
    // The frame_ slot of a band.
    int frameSlot(std::int64_t band) const { return int(band % std::int64_t(frameBand_.size())); }
    // The band a drag that began in `column` is at, for a pointer at height
    // y: held to that column, one past its ends beyond the view's edges.
    std::int64_t dragBand(int column, int y) const;
    // Widget rectangle of a band shown at a slot.
    QRect bandRect(const MapSlot &slot) const;
    // Calls `run(slot, count)` for each piece of one column that shows
    // bands [first, last], top to bottom.
    template <typename Run>
    void forEachShownRun(std::int64_t first, std::int64_t last, Run run) const;
    std::pair<std::int64_t, std::int64_t> selectionBands(std::int64_t a, std::int64_t b) const;
    int bandsShown() const;
    // Adds the pieces that cover bytes [start, start + length) in the bands
    // shown near `touched` to the path, a few rectangles per column.
    void addByteOutline(QPainterPath &path, std::int64_t start, std::int64_t length, const QRect &touched) const;

    MapGeometry geometry_;
    MapShape shape_;
    bool inverted_ = false;
    QString note_;
    int phase_ = 0;
    MapFlow flow_;
    // The outline of a byte range's pieces in view, where they touch `touched`.
    QPainterPath rangeOutline(std::int64_t start, std::int64_t length, const QRect &touched) const;
    std::shared_ptr<const std::vector<std::int64_t>> found_;
    std::int64_t foundLength_ = 0;
    std::optional<std::int64_t> currentFound_;

    // The bytes of the bands of one paint; kept only to save allocations.
    std::vector<std::uint8_t> bytes_;
    // The pixels of the bands shown, at the view's scale, so that a paint is
    // a plain copy: band b in the slot b mod the slots, its map pixels
    // [frameFrom_, frameTo_) across from the slot's left edge. A slot is
    // kept only while the bytes read for its band at a paint are the ones
    // its pixels were made of (frameBytes_, band bytes [byteFrom, byteTo)),
    // so the view still shows the file as it is on disk at every paint.
    struct FrameKey {
        MapShape shape;
        int scale = 0;
        bool inverted = false;
        std::int64_t firstStart = 0; // the phase
        int slotCount = 0;
        int across = 0;
        bool operator==(const FrameKey &) const = default;
    };
    struct FrameSlot {
        std::int64_t band = -1;
        int from = 0, to = 0;         // map pixels across
        int byteFrom = 0, byteTo = 0; // band bytes the pixels show
    };
    FrameKey frameKey_;
    QImage frame_;
    std::vector<FrameSlot> frameBand_;
    std::vector<std::uint8_t> frameBytes_;
    std::vector<std::uint32_t> bandScratch_; // one band, one pixel per map pixel

    std::optional<QPoint> pressPos_;
    std::int64_t pressBand_ = 0;
    int pressColumn_ = 0;
    std::optional<std::pair<std::int64_t, std::int64_t>> selection_; // first band, count
    int maxSelectedBands_ = 8;
};
