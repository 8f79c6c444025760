#pragma once
// The dump file drawn as a table of glyphs (map/glyphmap.h): the map's glyph
// mode. Like the map view it reads only the rows it shows, at every repaint,
// so it always shows the file as it is on disk; positions are 64-bit glyph
// rows, mapped onto its scroll bar. Rows flow in columns side by side as the
// map's bands do (GlyphFlow).

#include "map/glyphmap.h"
#include "widgets/mapviewbase.h"

#include <QImage>
#include <QWidget>
#include <cstdint>
#include <optional>
#include <vector>

class QPainter;

class GlyphMapView : public MapViewBase {
    Q_OBJECT
public:
    explicit GlyphMapView(QWidget *parent = nullptr);

    // The glyph's size, glyphs a row and stride (its count is not used).
    void setTable(const GlyphTable &table);
    // The offset of glyph 0.
    void setStart(std::int64_t start);
    void setLayout(Layout layout, bool inverted);
    // Any described layout, its ink included.
    void setLayout(const LayoutDescription &layout);
    const GlyphMapGeometry &glyphGeometry() const { return geometry_; }
    const GlyphFlow &glyphFlow() const { return flow_; }
    const MapFlow &rowFlow() const override { return flow_.flow(); }
    std::int64_t rowCount() const override { return geometry_.rowCount(); }

    // Brings a glyph's row into view and marks the glyph.
    void showGlyph(std::int64_t index) { showMark(index); }

    // The glyph under a widget position; none between cells or past the last glyph.
    std::optional<std::int64_t> glyphAt(QPoint pos) const;
    std::optional<std::int64_t> placeAt(QPoint pos) const override { return glyphAt(pos); }
    std::optional<std::int64_t> placeOfOffset(std::int64_t offset) const override
    {
        return geometry_.glyphOfOffset(offset);
    }
    // Widget rectangle of a glyph's pixels; empty when not in view.
    QRect glyphRect(std::int64_t index) const;
    QRect placeRect(std::int64_t index) const override { return glyphRect(index); }
    // "Glyph 65 at 0x410 = 1040, character 0x41 'A'".
    QString wordsAt(std::int64_t index) const override;

    QString describe() const override;

protected:
    void layOut(bool keepFirstGlyph) override;
    int acrossUnit() const override { return 1; }
    int rowPixels() const override { return geometry_.cellHeight(); }
    std::optional<std::int64_t> firstInView() const override;
    std::optional<std::int64_t> markStep(std::int64_t index, int across, int down) const override;
    void bringIntoView(std::int64_t index) override;
    void paintEvent(QPaintEvent *event) override;
    void mousePressEvent(QMouseEvent *event) override;
    void mouseReleaseEvent(QMouseEvent *event) override;

private:
    // Reads and decodes rows [first, first + count) into frame_'s top,
    // pixels [from, to) of the table across.
    void renderRows(std::int64_t first, int count, int from, int to);
    // Glyphs first .. last (those shown) that hold a byte of [start, start + length).
    std::pair<std::int64_t, std::int64_t> glyphsOf(std::int64_t start, std::int64_t length, std::int64_t first,
                                                   std::int64_t last) const;
    // The listed pictures among glyphs first .. last, each outlined with its
    // name on the first of its glyphs shown.
    void paintOutlines(QPainter &painter, std::int64_t first, std::int64_t last) const;
    // "; pictures in view: NAME, ..." for those with a glyph in view; empty for none.
    QString listedInView() const;
    // The first and last glyph of the rows in view, in every column.
    std::pair<std::int64_t, std::int64_t> glyphsInView() const;

    GlyphTable table_;
    std::int64_t start_ = 0;
    LayoutDescription layout_; // without its ink, which inverted_ holds
    bool inverted_ = false;
    GlyphMapGeometry geometry_;
    GlyphFlow flow_;
    GlyphBitPixels bits_;
    std::optional<std::int64_t> pressed_;

    std::vector<std::uint8_t> bytes_;
    QImage frame_;
};
