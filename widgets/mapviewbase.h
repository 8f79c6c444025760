#pragma once
// What the dump map's two views share: the file (looked at again at every
// paint, so that they show it as it is on disk), the 64-bit row at the top
// and the first pixel across, the scroll bars kept in step, the wheel, the
// keys, the keyboard cursor and the part of the file the strip marks. A view
// of its own lays its rows out (a MapFlow of columns), draws them and says
// what lies under a point; a row is a band of the plain map or a row of
// glyphs.

#include "map/mapflow.h"

#include <QPointer>
#include <QString>
#include <QWidget>
#include <cstdint>
#include <optional>
#include <utility>
#include <vector>

class QPainter;
class QRegion;
class QScrollBar;

// A named byte range the map outlines (a listed picture).
struct MapOutline {
    std::int64_t start = 0;
    std::int64_t length = 0;
    QString name;
};

class MapViewBase : public QWidget {
    Q_OBJECT
public:
    explicit MapViewBase(QWidget *parent = nullptr);

    // The file to show; an empty path shows that none is chosen.
    void setPath(const QString &path);
    QString path() const { return path_; }
    // Looks at the file again (its size may have changed) and repaints.
    void reload();
    // Why nothing is shown, when nothing is.
    std::optional<QString> problem() const { return problem_; }
    std::int64_t fileSize() const { return size_; }

    // Screen pixels per pixel of the file, 1..16.
    void setScale(int pixelsPerPixel);
    int scale() const { return scale_; }
    // Columns of rows side by side: 0 for as many as fit, otherwise
    // 1..MapFlow::MaxColumns.
    void setColumns(int choice);
    int columnChoice() const { return columnChoice_; }

    // Rows of the whole file, and how the rows flow through the view.
    virtual std::int64_t rowCount() const = 0;
    virtual const MapFlow &rowFlow() const = 0;
    std::int64_t top() const { return top_; }
    void setTop(std::int64_t row);
    // Rows that fit wholly into the view, in all its columns (at least 1).
    std::int64_t visibleRows() const { return rowFlow().visibleBands(); }
    std::int64_t lastTop() const;
    // The first unit shown across (a map pixel in the plain map, a screen
    // pixel in the glyph table), for rows wider than the view; counted
    // across all columns and gaps.
    int left() const { return left_; }
    void setLeft(int across);
    int lastLeft() const;
    // Units across that fit wholly into the view (at least 1).
    int visibleAcross() const;
    // The scroll bars down the file and across rows wider than the view,
    // made and placed by the holder (either may be null; set once). The view
    // keeps their ranges, steps and values in step with what it shows, moves
    // as they are moved, and shows the one across only when it is needed.
    void setScrollBars(QScrollBar *down, QScrollBar *across);

    // The part of the file's rows in view, as shares of all of them, for the
    // strip; none for a file with no rows.
    std::optional<std::pair<double, double>> shownShare() const;
    // Brings the row at this share of the file into the middle of the view.
    void jumpTo(double share);

    // The keyboard cursor (a byte's offset in the plain map, a glyph's
    // index in the glyph table): marked in the view, moved by Ctrl with the
    // arrow keys, put by a click and "Go to"; none before the first.
    std::optional<std::int64_t> mark() const { return mark_; }
    // Puts the cursor there and brings it into view.
    void showMark(std::int64_t at);
    // What is at a byte or glyph, in words: the status line's text for the
    // place under the pointer and what assistive technology says of the
    // keyboard cursor.
    virtual QString wordsAt(std::int64_t at) const = 0;
    // Widget rectangle of a byte or glyph; empty when not in view.
    virtual QRect placeRect(std::int64_t at) const = 0;
    // The byte or glyph that holds a file offset; none where none does.
    virtual std::optional<std::int64_t> placeOfOffset(std::int64_t offset) const = 0;
    // The byte or glyph under a widget position; none where there is none.
    virtual std::optional<std::int64_t> placeAt(QPoint pos) const = 0;
    // The byte range outlined (Start, Length), byte by byte or glyph by
    // glyph; none hides it.
    void setRange(std::optional<std::int64_t> start, std::int64_t length);
    // The listed pictures, each outlined with its name where it is in view.
    void setOutlines(std::vector<MapOutline> outlines);
    const std::vector<MapOutline> &outlines() const { return outlines_; }

    // The view in words: rows in view, the file, the pictures in view.
    virtual QString describe() const = 0;

signals:
    void topChanged(std::int64_t top);
    void leftChanged(int left);
    // The file's size or readability changed (also after setPath).
    void fileChanged();
    // The pointer is over this byte or glyph (-1 when over none).
    void hovered(std::int64_t at);
    // A click on a byte or glyph, or Enter on the keyboard cursor.
    void clicked(std::int64_t at);
    // Left and Right: the phase (the plain map) or the table's start a byte
    // back or on.
    void phaseStepped(int delta);
    // The keyboard cursor moved (also by a click or "Go to").
    void markMoved(std::int64_t at);

protected:
    // Lays the rows out anew for the file's size, the scale, the columns and
    // the view's size; `keepFirst` keeps the first byte shown in view where
    // the shape of a row changed.
    virtual void layOut(bool keepFirst) = 0;
    // Screen pixels per unit across, and down one row.
    virtual int acrossUnit() const = 0;
    virtual int rowPixels() const = 0;
    // The first byte or glyph in view, where the keyboard cursor starts.
    virtual std::optional<std::int64_t> firstInView() const = 0;
    // The byte or glyph `across` places on and `down` rows down from `at`;
    // none past the file's ends.
    virtual std::optional<std::int64_t> markStep(std::int64_t at, int across, int down) const = 0;
    // Brings a byte or glyph into view, down and across.
    virtual void bringIntoView(std::int64_t at) = 0;
    // Enter on the keyboard cursor; Shift may ask more of it.
    virtual void activateMark(std::int64_t at, Qt::KeyboardModifiers modifiers);
    // After a column's pixels moved by dy on a short scroll: lines that
    // reach a pixel past a row, to be painted anew where the moved rows meet
    // the new ones.
    virtual void repaintSeams(const QRect &column, int dy);
    // Widget rectangle of a column's painted rows, inside the view.
    QRect columnRect(int column) const;
    // Rows of one column a paint draws: `count` from `slot`, and the column's
    // screen pixels [from, to) across that are in view.
    struct PaintRun {
        MapSlot slot;
        int count = 0;
        int from = 0;
        int to = 0;
    };
    // The rows the dirty region touches, column by column and top to
    // bottom, joined where they meet; `picture` gets the columns' part of
    // the view.
    std::vector<PaintRun> dirtyRuns(const QRegion &dirty, QRegion &picture) const;
    // How far the runs from `first` on go on at the next column's top (with
    // the same pixels across, where asked): rows in a row of the file, read
    // and decoded in one go. The index past them, and their rows.
    std::pair<std::size_t, int> joinedRuns(const std::vector<PaintRun> &runs, std::size_t first, bool sameAcross) const;
    // Lays out, holds the top and left inside their ranges, and brings the
    // scroll bars and the window (by the signals) up to date.
    void relayOut(bool keepFirst);
    void setMarkQuietly(std::optional<std::int64_t> at) { mark_ = at; }
    // Draws the keyboard cursor's frame.
    void paintMark(QPainter &painter) const;
    // Tells assistive technology and the window where the cursor is now.
    void announceMark();

    void resizeEvent(QResizeEvent *event) override;
    void wheelEvent(QWheelEvent *event) override;
    void keyPressEvent(QKeyEvent *event) override;
    void focusInEvent(QFocusEvent *event) override;
    void mouseMoveEvent(QMouseEvent *event) override;
    void leaveEvent(QEvent *event) override;

    std::int64_t top_ = 0;
    int left_ = 0;
    int scale_ = 1;
    std::optional<std::int64_t> rangeStart_;
    std::int64_t rangeLength_ = 0;
    std::vector<MapOutline> outlines_;

private:
    void probe();
    void updateDownBar();
    void updateAcrossBar();
    void scrollDownBy(int action);

    QString path_;
    std::optional<QString> problem_;
    std::int64_t size_ = 0;
    int columnChoice_ = 0;
    std::optional<std::int64_t> mark_;
    QPointer<QScrollBar> down_;
    QPointer<QScrollBar> across_;
};
