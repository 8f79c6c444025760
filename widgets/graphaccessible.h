#pragma once
// What assistive technology sees of the graph: a canvas named by the window,
// described by what the keyboard's cell holds and the graph's size, and a
// read-only text of the picture, one line a row ('#' ink, '.' paper), whose
// caret is the keyboard's cell. A braille display shows the row the cursor
// is on, with the cell under its cursor; moving the caret moves the cell.

#include <QAccessibleWidget>

class GraphCanvas;

class GraphAccessible : public QAccessibleWidget, public QAccessibleTextInterface {
public:
    explicit GraphAccessible(GraphCanvas *canvas);

    void *interface_cast(QAccessible::InterfaceType type) override;
    QString text(QAccessible::Text t) const override;
    QAccessible::State state() const override;

    // QAccessibleTextInterface
    void selection(int selectionIndex, int *startOffset, int *endOffset) const override;
    int selectionCount() const override;
    void addSelection(int startOffset, int endOffset) override;
    void removeSelection(int selectionIndex) override;
    void setSelection(int selectionIndex, int startOffset, int endOffset) override;
    int cursorPosition() const override;
    void setCursorPosition(int position) override;
    QString text(int startOffset, int endOffset) const override;
    int characterCount() const override;
    QRect characterRect(int offset) const override;
    int offsetAtPoint(const QPoint &point) const override;
    void scrollToSubstring(int startIndex, int endIndex) override;
    QString attributes(int offset, int *startOffset, int *endOffset) const override;

private:
    GraphCanvas *canvas() const;
};
