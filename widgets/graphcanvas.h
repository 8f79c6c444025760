#pragma once
// The picture box of the graph: a view of the cell grid. It paints the cells
// of the drawn width x height from the grid it is given, and what the mouse
// has drawn since the last full drawing, so it holds no copy of the picture
// and its memory does not grow with the zoom.

#include "graph/cellgrid.h"

#include <QImage>
#include <QRect>
#include <QRegion>
#include <QWidget>
#include <cstdint>
#include <optional>
#include <unordered_map>
#include <vector>

class QPainter;

class GraphCanvas : public QWidget {
    Q_OBJECT
public:
    enum class Look : std::uint8_t {
        None,    // background only
        Outline, // black outline over the background
        Filled,  // black square
        Cleared, // white square with a black outline
    };

    // Mouse buttons and modifier keys, as the handlers receive them.
    enum Button { LeftButton = 1, RightButton = 2, MiddleButton = 4 };
    enum Shift { ShiftKey = 1, CtrlKey = 2, AltKey = 4 };

    explicit GraphCanvas(QWidget *parent = nullptr);

    // The grid this box shows; it must outlive the box.
    void setGrid(const CellGrid *grid);

    // User scale: the drawing area is scaleWidth units across and scaleHeight
    // units down, one unit per cell. The two are set separately.
    void setScaleWidth(double units);
    void setScaleHeight(double units);
    double scaleWidth() const { return scaleWidth_; }
    double scaleHeight() const { return scaleHeight_; }

    // Draws the whole picture anew: the first columns x rows cells from the
    // grid, set ones black, clear ones outlined; nothing else. Forgets what
    // the mouse drew.
    void showCells(long long columns, long long rows);
    // Draws one cell as the mouse does (Filled or Cleared), repainting just
    // its rectangle unless told that nothing shown changes.
    void drawCell(long long x, long long y, Look look, bool repaint = true);
    // The grid changed in these cells (an undo, a transform): repaints them
    // as a full drawing shows them.
    void cellsChanged(const QRect &cells);
    Look look(long long x, long long y) const;
    long long shownColumns() const { return shownColumns_; }
    long long shownRows() const { return shownRows_; }

    // Widget pixels covered by a cell, its shared right and bottom edge included.
    QRect cellRect(long long x, long long y) const;
    // A widget position in user-scale units, and back.
    QPointF toUser(QPointF widgetPos) const;
    QPointF fromUser(QPointF userPos) const;

    // The keyboard's cell: drawn as a frame while the box has the focus and
    // the keyboard is in use (focus by Tab, or a key since the last click).
    // A click moves it to its cell without showing it.
    void setCursorCell(QPoint cell);
    QPoint cursorCell() const { return cursor_; }
    bool cursorShown() const { return cursorShown_ && hasFocus(); }

    // What assistive technology reads: the drawn cells as text, one line a
    // row ('#' ink, '.' paper, rows joined by '\n'), with the keyboard's cell
    // as the caret. Built from the cells as shown, so it says what the eye sees.
    QString pictureText() const;
    long long textColumns() const;
    long long textRows() const;
    // Where a cell's character stands in pictureText(), and back; -1 and an
    // invalid point outside the drawn cells.
    int textOffset(QPoint cell) const;
    QPoint cellAtOffset(int offset) const;
    // Says what is at the keyboard's cell ("row 3, column 5, ink"; rows and
    // columns counted from 1), or the cursor's row as runs ("row 3: 2 paper,
    // 1 ink, 29 paper"), to a listening screen reader: it becomes the first
    // part of the description. Told again even when unchanged, since the key
    // that asked for it wants an answer.
    void announceCursor();
    void announceRow();
    QString announcement() const { return announcement_; }

    // A glyph's baseline, drawn as a line on the top edge of this row (the
    // row count: below the last); none draws none.
    void setBaseline(std::optional<long long> row);
    std::optional<long long> baseline() const { return baseline_; }

    // Tests see that an edit repaints only its cell: a reset starts a record
    // of what paint events cover, read back with paintedRegion.
    QRegion paintedRegion() const { return painted_; }
    void resetPaintedRegion();

signals:
    void mouseDown(int button, int shift, double x, double y);
    void mouseMove(int button, int shift, double x, double y);
    void mouseUp(int button, int shift, double x, double y);

protected:
    void paintEvent(QPaintEvent *event) override;
    void mousePressEvent(QMouseEvent *event) override;
    void mouseMoveEvent(QMouseEvent *event) override;
    void mouseReleaseEvent(QMouseEvent *event) override;
    void focusInEvent(QFocusEvent *event) override;
    void focusOutEvent(QFocusEvent *event) override;

private:
    // The cells of one paint by look, and the image they are set into; kept
    // only to save allocations.
    std::vector<QRect> cleared_, filled_, outlined_;
    QImage image_;
    void paintCells(QPainter &p, const QRect &area);

    bool inScale(long long x, long long y) const { return x >= 0 && y >= 0 && x < cols_ && y < rows_; }
    long long key(long long x, long long y) const { return y * MaxKeyColumns + x; }
    void updateScaleCells();
    long long leftOf(long long x) const;
    long long topOf(long long y) const;

    static constexpr long long MaxKeyColumns = 1 << 20;

    const CellGrid *grid_ = nullptr;
    double scaleWidth_ = 1;
    double scaleHeight_ = 1;
    long long cols_ = 0; // cells of the scale
    long long rows_ = 0;
    long long shownColumns_ = 0; // cells of the last full drawing
    long long shownRows_ = 0;
    // Cells the mouse drew since the last full drawing, by their look.
    std::unordered_map<long long, Look> strokes_;
    void repaintCursor();
    void announce(const QString &text);
    // Tells a listening screen reader what changed in the text and where the
    // caret now is, against what it was told last.
    void tellAccessibility();
    std::optional<QString> toldText_;
    int toldCaret_ = -1;
    QString announcement_;
    QPoint cursor_{0, 0};
    bool cursorShown_ = false;
    bool recording_ = false;
    QRegion painted_;
    std::optional<long long> baseline_;
};
