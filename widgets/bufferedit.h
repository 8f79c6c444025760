#pragma once
// A multi-line text box for very long texts (the hexadecimal buffer runs to
// millions of characters on one line). Every character takes one cell of a
// fixed-width font, so wrapping is arithmetic instead of text layout, and only
// the visible lines are ever measured or drawn.

#include "text/textmodel.h"
#include "text/wraplayout.h"

#include <QAbstractScrollArea>
#include <QBasicTimer>
#include <QElapsedTimer>
#include <QFont>
#include <QString>
#include <algorithm>
#include <memory>
#include <utility>

class QMenu;

class HistoryStack;

class BufferEdit : public QAbstractScrollArea {
    Q_OBJECT
public:
    // Shows and edits `model`, which outlives the box; with none the box
    // keeps a text of its own.
    explicit BufferEdit(QWidget *parent = nullptr, TextModel *model = nullptr);
    ~BufferEdit() override;

    // A word-wise move or deletion (Ctrl+Left, Ctrl+Delete...) goes at most
    // this many units: a buffer of digits without a blank is one run, which
    // is then crossed in steps that cost the same at any length.
    static constexpr qsizetype WordStepLimit = qsizetype(1) << 16;

    // A copy of the whole text; model() reads it without one.
    QString text() const { return text_.text(); }
    // Replaces everything and forgets the undo history, as a program's own
    // setText does in Qt's boxes.
    void setText(const QString &text);
    // The same for a text built one byte per character (a load).
    void setText(Latin1Text &&text);
    qsizetype length() const { return text_.size(); }
    // The text, its counts and its history, for reading.
    const TextModel &model() const { return text_; }
    // The model's owner replaces its whole text: the box is told before and
    // after (differs: another text), and then behaves as after setText.
    void modelAboutToBeReplaced(bool differs);
    void modelReplaced(bool differs);

    qsizetype cursorPosition() const { return cursor_; }
    void setCursorPosition(qsizetype position);
    // Anchor at start, cursor at start + length, both clamped to the text.
    void setSelection(qsizetype start, qsizetype length);
    bool hasSelection() const { return anchor_ != cursor_; }
    qsizetype selectionStart() const { return std::min(anchor_, cursor_); }
    qsizetype selectionEnd() const { return std::max(anchor_, cursor_); }
    QString selectedText() const;
    void selectAll();

    // Replaces the selection or inserts at the cursor, as typing does.
    void insertText(const QString &text);

    // Undo and redo go through the box's undo stack, which names the steps
    // of the text's history and follows it.
    void undo();
    void redo();
    bool isUndoAvailable() const { return text_.isUndoAvailable(); }
    bool isRedoAvailable() const { return text_.isRedoAvailable(); }
    HistoryStack *undoStack() const { return undoStack_; }
    void cut();
    void copy() const;
    void paste();

    // A read-only box still moves its cursor and selects, but no key, paste,
    // drop or assistive technology changes its text.
    void setReadOnly(bool readOnly) { readOnly_ = readOnly; }
    bool isReadOnly() const { return readOnly_; }

    // Layout, as assistive technology asks for it; positions are clamped.
    // The visual line holding a position: its start and its end without '\n'.
    std::pair<qsizetype, qsizetype> visualLine(qsizetype position) const;
    // The cell of the character at a position, in viewport coordinates.
    QRect characterRect(qsizetype position) const;
    // The character whose cell holds a viewport point, or -1.
    qsizetype characterAt(const QPoint &point) const;
    // Scrolls a position's line into view; the cursor stays.
    void scrollToPosition(qsizetype position);

    // Characters that fit on one visual line at the current width.
    qsizetype charactersPerLine() const { return layout_.charactersPerLine(); }
    // Where the text cursor is drawn, in viewport coordinates.
    QRect cursorRect() const;
    QMenu *createStandardContextMenu(QWidget *parent = nullptr);

signals:
    void textChanged();

protected:
    bool event(QEvent *event) override;
    void paintEvent(QPaintEvent *event) override;
    void resizeEvent(QResizeEvent *event) override;
    void changeEvent(QEvent *event) override;
    void keyPressEvent(QKeyEvent *event) override;
    void inputMethodEvent(QInputMethodEvent *event) override;
    QVariant inputMethodQuery(Qt::InputMethodQuery query) const override;
    void mousePressEvent(QMouseEvent *event) override;
    void mouseMoveEvent(QMouseEvent *event) override;
    void mouseReleaseEvent(QMouseEvent *event) override;
    void mouseDoubleClickEvent(QMouseEvent *event) override;
    void contextMenuEvent(QContextMenuEvent *event) override;
    void dragEnterEvent(QDragEnterEvent *event) override;
    void dragMoveEvent(QDragMoveEvent *event) override;
    void dragLeaveEvent(QDragLeaveEvent *event) override;
    void dropEvent(QDropEvent *event) override;
    void focusInEvent(QFocusEvent *event) override;
    void focusOutEvent(QFocusEvent *event) override;
    void timerEvent(QTimerEvent *event) override;
    void scrollContentsBy(int dx, int dy) override;

private:
    using Line = WrapLayout::Line;
    using Merge = TextModel::Merge;
    enum class Move { Left, Right, WordLeft, WordRight, Up, Down, LineStart, LineEnd, Top, Bottom, PageUp, PageDown };

    // Layout: the wrap layout at the width of the view.
    void updateMetrics();
    qsizetype perLineForWidth() const;
    Line lineAt(qsizetype line) const { return layout_.line(line); }
    qsizetype lineOf(qsizetype position, bool atLineEnd) const { return layout_.lineOf(position, atLineEnd); }
    qsizetype cellsBetween(qsizetype from, qsizetype to) const { return layout_.cellsBetween(from, to); }
    qsizetype positionInLine(const Line &line, qsizetype cells) const { return layout_.positionInLine(line, cells); }
    int visibleLines() const;
    int firstVisibleLine() const;
    void updateScrollBar();
    QRect lineRect(qsizetype line) const;

    // Cursor and selection.
    bool splitsPair(qsizetype position) const;
    qsizetype snapped(qsizetype position, bool forward = false) const;
    qsizetype nextPosition(qsizetype position) const;
    qsizetype previousPosition(qsizetype position) const;
    qsizetype wordEnd(qsizetype position) const;
    qsizetype wordStart(qsizetype position) const;
    qsizetype hit(const QPoint &point, bool *atLineEnd) const;
    void moveCursor(Move move, bool select);
    void placeCursor(qsizetype position, bool select, bool atLineEnd = false);
    void cursorMoved();
    void ensureCursorVisible();
    void restartBlink();
    void updateCursorArea();

    // Keys: does this box use the key (and with act, do what it says)?
    bool handleKey(QKeyEvent *event, bool act);

    // Changes.
    void edit(qsizetype position, qsizetype removed, const QString &inserted, Merge merge);
    void apply(qsizetype position, qsizetype removed, const QString &inserted);
    void deleteBackward(bool word);
    void deleteForward(bool word);
    void typed(const QString &text);
    void textEdited();
    // The text before a replacement, as a listener is told of it; empty
    // when nobody listens or nothing changes.
    QString oldTextForListener(bool differs) const;
    // The name of an edit's undo step in the Edit menu.
    static QString stepName(qsizetype removed, qsizetype inserted);
    // Takes the text's last step back (undo) or makes the last one undone again.
    void restoreStep(bool undo);
    void textReplaced(bool differs, const QString &old);
    void copyToSelectionClipboard() const;

    std::unique_ptr<TextModel> ownText_; // when no model was given
    TextModel &text_;
    QString oldForListener_; // between the two calls of a replacement
    HistoryStack *undoStack_ = nullptr;
    WrapLayout layout_{text_};
    qsizetype cursor_ = 0;
    qsizetype anchor_ = 0;
    bool atLineEnd_ = false; // a cursor on a wrap point shows at the end of the upper line
    qsizetype goalColumn_ = -1;

    QFont textFont_;
    qreal cellWidth_ = 1;
    int lineHeight_ = 1;
    int ascent_ = 0;

    QBasicTimer blinkTimer_;
    bool cursorShown_ = false;
    QBasicTimer scrollTimer_;
    bool dragging_ = false;
    QPoint dragPoint_;

    bool readOnly_ = false;
    QElapsedTimer sinceDoubleClick_; // a press soon after is a triple click
    QPoint doubleClickPoint_;
    bool dragPending_ = false; // pressed inside the selection: a drag may start
    QPoint dragStart_;
    qsizetype dropCaret_ = -1; // where a drag over the box would drop

    void startTextDrag();
    bool acceptsTextDrop(const QDropEvent *event) const;
};
