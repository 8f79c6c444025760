#pragma once
// The picture box of the graph. It keeps what has been drawn on it as one look
// per cell of its user scale and paints that in its paint event, so memory
// stays the size of the grid whatever the zoom: no bitmap of the zoomed picture.

#include <QRegion>
#include <QWidget>
#include <cstdint>
#include <vector>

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

    // User scale: the drawing area is scaleWidth units across and scaleHeight
    // units down, one unit per cell. The two are set separately.
    void setScaleWidth(double units);
    void setScaleHeight(double units);
    double scaleWidth() const { return scaleWidth_; }
    double scaleHeight() const { return scaleHeight_; }

    // Clears the whole picture to the background and repaints it.
    void clearPicture();
    // Records a cell without scheduling a repaint; for drawing many cells
    // followed by one update().
    void putCell(long long x, long long y, Look look);
    // Records a cell and repaints just its rectangle.
    void drawCell(long long x, long long y, Look look);
    Look look(long long x, long long y) const;

    // Widget pixels covered by a cell, its shared right and bottom edge included.
    QRect cellRect(long long x, long long y) const;
    // A widget position in user-scale units.
    QPointF toUser(QPointF widgetPos) const;

    // What paint events have covered since the last reset; lets tests see that
    // an edit repaints only its cell.
    QRegion paintedRegion() const { return painted_; }
    void resetPaintedRegion() { painted_ = QRegion(); }

signals:
    void mouseDown(int button, int shift, double x, double y);
    void mouseMove(int button, int shift, double x, double y);

protected:
    void paintEvent(QPaintEvent *event) override;
    void mousePressEvent(QMouseEvent *event) override;
    void mouseMoveEvent(QMouseEvent *event) override;

private:
    void resizeLooks();
    long long leftOf(long long x) const;
    long long topOf(long long y) const;

    double scaleWidth_ = 1;
    double scaleHeight_ = 1;
    long long cols_ = 0;
    long long rows_ = 0;
    std::vector<Look> looks_;
    QRegion painted_;
};
