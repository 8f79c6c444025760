#pragma once
// The dump file drawn as a table of glyphs (map/glyphmap.h): the map's glyph
// mode. Like the map view it reads only the rows it shows, at every repaint,
// so it always shows the file as it is on disk; positions are 64-bit glyph
// rows, mapped onto its scroll bar. Rows flow in columns side by side as the
// map's bands do (GlyphFlow).

#include "map/glyphmap.h"
#include "widgets/mapview.h"

#include <QImage>
#include <QPointer>
#include <QWidget>
#include <cstdint>
#include <optional>
#include <vector>

class QPainter;
class QScrollBar;

class GlyphMapView : public QWidget {
    Q_OBJECT
public:
    explicit GlyphMapView(QWidget *parent = nullptr);

    void setPath(const QString &path);
    QString path() const { return path_; }
    // Looks at the file again (its size may have changed) and repaints.
    void reload();
    std::optional<QString> problem() const { return problem_; }

    // The glyph's size, glyphs a row and stride (its count is not used).
    void setTable(const GlyphTable &table);
    // The offset of glyph 0.
    void setStart(std::int64_t start);
    void setLayout(Layout layout, bool inverted);
    void setScale(int pixelsPerPixel);
    const GlyphMapGeometry &glyphGeometry() const { return geometry_; }

    // Columns of rows: 0 for as many as fit, otherwise 1..MapFlow::MaxColumns.
    void setColumns(int choice);
    const GlyphFlow &glyphFlow() const { return flow_; }

    std::int64_t topRow() const { return top_; }
    void setTopRow(std::int64_t row);
    // Rows that fit wholly into the view, in all its columns (at least 1).
    std::int64_t visibleRows() const;
    std::int64_t lastTop() const { return geometry_.lastTop(visibleRows()); }
    // The first pixel across shown, for columns wider than the view.
    int leftPixel() const { return left_; }
    void setLeftPixel(int x);
    int lastLeft() const;
    // The scroll bars down the table and across columns wider than the
    // view, made and placed by the holder (the one across may be null); set
    // once. The one across is shown only when the columns are wider.
    void setScrollBars(QScrollBar *down, QScrollBar *across);

    // Brings a glyph's row into view and marks the glyph.
    void showGlyph(std::int64_t index);
    // The byte range outlined (Start, Length), glyph by glyph; none hides it.
    void setRange(std::optional<std::int64_t> start, std::int64_t length);

    // The listed pictures, each outlined glyph by glyph with its name on it.
    void setOutlines(std::vector<MapOutline> outlines);
    const std::vector<MapOutline> &outlines() const { return outlines_; }

    // The glyph under a widget position; none between cells or past the last glyph.
    std::optional<std::int64_t> glyphAt(QPoint pos) const;
    // Widget rectangle of a glyph's pixels; empty when not in view.
    QRect glyphRect(std::int64_t index) const;

    QString describe() const;

signals:
    void topRowChanged(std::int64_t top);
    void fileChanged();
    // The pointer is over this glyph (-1 when over none).
    void hovered(std::int64_t index);
    void clicked(std::int64_t index);
    void startStepped(int delta);

protected:
    void paintEvent(QPaintEvent *event) override;
    void resizeEvent(QResizeEvent *event) override;
    void mousePressEvent(QMouseEvent *event) override;
    void mouseMoveEvent(QMouseEvent *event) override;
    void mouseReleaseEvent(QMouseEvent *event) override;
    void leaveEvent(QEvent *event) override;
    void wheelEvent(QWheelEvent *event) override;
    void keyPressEvent(QKeyEvent *event) override;

private:
    void probe();
    void rebuild(bool keepFirstGlyph);
    void updateDownBar();
    void updateAcrossBar();
    void scrollDownBy(int action);
    // Widget rectangle of a column's painted rows, inside the view.
    QRect columnRect(int column) const;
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

    QString path_;
    std::optional<QString> problem_;
    std::int64_t size_ = 0;
    GlyphTable table_;
    std::int64_t start_ = 0;
    Layout layout_ = Layout::Pages;
    bool inverted_ = false;
    int scale_ = 2;
    int columnChoice_ = 0;
    GlyphMapGeometry geometry_;
    GlyphFlow flow_;
    GlyphBitPixels bits_;
    std::int64_t top_ = 0;
    int left_ = 0;
    std::optional<std::int64_t> rangeStart_;
    std::int64_t rangeLength_ = 0;
    std::optional<std::int64_t> mark_;
    std::vector<MapOutline> outlines_;
    std::optional<std::int64_t> pressed_;

    std::vector<std::uint8_t> bytes_;
    QImage frame_;
    QPointer<QScrollBar> down_;
    QPointer<QScrollBar> across_;
};
