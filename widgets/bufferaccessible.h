#pragma once
// What assistive technology (a screen reader, a UI test tool on the desktop
// accessibility bus) sees of the buffer box: an editable text with its caret,
// selection and character geometry; its edits go through the box's own edit
// path, so undo and the window's handlers follow.
// Long texts stay fast: every answer reads only the range it is about.

#include <QAccessibleWidget>
#include <QString>

class BufferEdit;
class TextModel;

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

// A change is told with at most this many units of each of its texts. A
// screen reader reads what is near the caret, and the caret is at the change;
// a whole copy of a replaced buffer, for the old text and the new, would cost
// the program more memory than the buffer itself.
inline constexpr qsizetype AnnouncedTextLimit = qsizetype(1) << 16;

// The part of the text's [position, position + length) a change tells: all
// of it up to the limit, else its first units up to it, never half of a
// surrogate pair. Copies only that part.
QString announcedText(const TextModel &text, qsizetype position, qsizetype length);

// Called by the buffer box while a listener is active: a change at position,
// after it is made, with the removed text as announcedText gave it before;
// the inserted text is read from the box. And caret or selection moves.
void announceBufferEdit(BufferEdit *edit, qsizetype position, const QString &removed, qsizetype inserted);
void announceBufferCursor(BufferEdit *edit);
