#pragma once
// What assistive technology (a screen reader, a UI test tool on the desktop
// accessibility bus) sees of our own widgets. The buffer box is an editable
// text with its caret, selection and character geometry; its edits go
// through the box's own edit path, so undo and the window's handlers follow.
// Long texts stay fast: every answer reads only the range it is about.

#include <QAccessibleWidget>
#include <QString>

class BufferEdit;

class BufferAccessible : public QAccessibleWidget,
                         public QAccessibleTextInterface,
                         public QAccessibleEditableTextInterface {
public:
    explicit BufferAccessible(BufferEdit *edit);

    void *interface_cast(QAccessible::InterfaceType type) override;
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
    QString textBeforeOffset(int offset, QAccessible::TextBoundaryType boundaryType, int *startOffset,
                             int *endOffset) const override;
    QString textAfterOffset(int offset, QAccessible::TextBoundaryType boundaryType, int *startOffset,
                            int *endOffset) const override;
    QString textAtOffset(int offset, QAccessible::TextBoundaryType boundaryType, int *startOffset,
                         int *endOffset) const override;
    int characterCount() const override;
    QRect characterRect(int offset) const override;
    int offsetAtPoint(const QPoint &point) const override;
    void scrollToSubstring(int startIndex, int endIndex) override;
    QString attributes(int offset, int *startOffset, int *endOffset) const override;

    // QAccessibleEditableTextInterface
    void deleteText(int startOffset, int endOffset) override;
    void insertText(int offset, const QString &text) override;
    void replaceText(int startOffset, int endOffset, const QString &text) override;

    // Caret and selection as last told, so that only changes are told.
    int toldCursor = -1;
    int toldSelectionStart = 0;
    int toldSelectionEnd = 0;

private:
    BufferEdit *edit() const;
    // The one place that reads a range of the text.
    QString slice(int start, int end) const;
    enum class Side { Before, At, After };
    QString textNear(Side side, int offset, QAccessible::TextBoundaryType boundaryType, int *startOffset,
                     int *endOffset) const;
    // The visual line holding an offset, with its line break: [start, end).
    std::pair<int, int> lineAround(int offset) const;
};

// Registers the interfaces of our own widgets with Qt; safe to call again.
void installWidgetAccessibility();

// Called by the buffer box while a listener is active: the changed range, and
// caret or selection moves.
void announceBufferEdit(BufferEdit *edit, qsizetype position, const QString &removed, const QString &inserted);
void announceBufferCursor(BufferEdit *edit);
