/*
 * Edits a TextModel in a scroll area, drawing it in a fixed-width font and wrapping it into visual
 * lines that layout_ keeps and lineAt, lineOf, cellsBetween and positionInLine read. Every change
 * takes one path: edit() records it in the model's undo log, apply() replaces the text, updates
 * the layout and tells an accessibility listener, and textEdited() updates the scroll bar, the
 * cursor and textChanged. Undo and redo reach apply() through the HistoryStack callback
 * restoreStep. Each cursor or selection move goes through placeCursor and cursorMoved, which share
 * cursor_, anchor_, atLineEnd_ and goalColumn_ with painting, input methods and the mouse and drag
 * handlers.
 */
#include "widgets/bufferedit.h"

#include "widgets/accessiblefactory.h"
#include "widgets/bufferaccessible.h"
#include "history/historystack.h"

#include <QApplication>
#include <QClipboard>
#include <QAccessible>
#include <QContextMenuEvent>
#include <QDrag>
#include <QDropEvent>
#include <QFontDatabase>
#include <QFontMetrics>
#include <QFontMetricsF>
#include <QInputMethodEvent>
#include <QKeyEvent>
#include <QMenu>
#include <QMimeData>
#include <QPainter>
#include <QScrollBar>
#include <cmath>
#include <iterator>
#include <limits>

namespace {

// Space between the frame and the text, on every side.
constexpr int Margin = 3;

// True only for a non-empty text whose every code point is printable. Converting to UCS-4 tests a
// surrogate pair as one character. A key with no text, such as an arrow key, gives an empty text
// and is never typed.
bool isPrintable(const QString &text)
{
    for (const char32_t c : text.toUcs4())
        if (!QChar::isPrint(c))
            return false;
    return !text.isEmpty();
}

// Adds without signed overflow and clamps into [0, high]. For example, a = 10, b = -20, high = 50
// gives 0, and a = 5 with b near the maximum gives high instead of wrapping.
qsizetype clampedSum(qsizetype a, qsizetype b, qsizetype high)
{
    if (b > 0 && a > std::numeric_limits<qsizetype>::max() - b)
        return high;
    if (b < 0 && a < std::numeric_limits<qsizetype>::min() - b)
        return 0;
    return std::clamp<qsizetype>(a + b, 0, high);
}

} // namespace

// text_ is bound to *ownText_ when no model is given, so ownText_ must be initialized before it;
// members initialize in declaration order. The undo stack's callback is what applies an undo or
// redo step.
BufferEdit::BufferEdit(QWidget *parent, TextModel *model)
    : QAbstractScrollArea(parent), ownText_(model ? nullptr : std::make_unique<TextModel>()),
      text_(model ? *model : *ownText_), undoStack_(new HistoryStack([this](bool undo) { restoreStep(undo); }, this))
{
    installWidgetAccessibility();
    // With the bar always shown, the viewport does not narrow when the text first needs scrolling,
    // so perLineForWidth and the wrapping do not change as lines are added.
    setVerticalScrollBarPolicy(Qt::ScrollBarAlwaysOn);
    setHorizontalScrollBarPolicy(Qt::ScrollBarAlwaysOff);
    setFocusPolicy(Qt::StrongFocus);
    setAttribute(Qt::WA_InputMethodEnabled);
    viewport()->setCursor(Qt::IBeamCursor);
    setAcceptDrops(true);
    viewport()->setAcceptDrops(true);
    viewport()->setBackgroundRole(QPalette::Base);
    viewport()->setAutoFillBackground(true);
    // The scroll bar's value is the index of the top visual line, so one step is one line.
    verticalScrollBar()->setSingleStep(1);
    // The metrics come first because perLineForWidth divides by cellWidth_.
    updateMetrics();
    layout_.setCharactersPerLine(perLineForWidth());
    updateScrollBar();
}

BufferEdit::~BufferEdit() = default;

// ---------------------------------------------------------------- layout

void BufferEdit::updateMetrics()
{
    // Only the size is taken from the widget's font; the face is always the system fixed-width
    // font. Kerning is turned off so that each character advances by exactly cellWidth_.
    QFont fixed = QFontDatabase::systemFont(QFontDatabase::FixedFont);
    const QFont own = font();
    if (own.pointSizeF() > 0)
        fixed.setPointSizeF(own.pointSizeF());
    else if (own.pixelSize() > 0)
        fixed.setPixelSize(own.pixelSize());
    fixed.setKerning(false);
    textFont_ = fixed;
    const QFontMetricsF metrics(textFont_, viewport());
    // At least 1, since perLineForWidth, hit and the painting divide or step by the cell width and
    // line height.
    cellWidth_ = std::max<qreal>(1, metrics.horizontalAdvance(QLatin1Char('0')));
    const QFontMetrics whole(textFont_, viewport());
    lineHeight_ = std::max(1, whole.lineSpacing());
    ascent_ = whole.ascent();
}

qsizetype BufferEdit::perLineForWidth() const
{
    // Whole cells between the margins, at least 1. For example, a 500 pixel viewport with 8 pixel
    // cells gives (500 - 6) / 8 = 61.
    return std::max<qsizetype>(1, qsizetype((viewport()->width() - 2 * Margin) / cellWidth_));
}

int BufferEdit::visibleLines() const
{
    // Whole lines only: a 406 pixel viewport with 16 pixel lines shows (406 - 6) / 16 = 25.
    return std::max(1, (viewport()->height() - 2 * Margin) / lineHeight_);
}

int BufferEdit::firstVisibleLine() const
{
    return verticalScrollBar()->value();
}

void BufferEdit::updateScrollBar()
{
    // The top line can go as far as puts the last line at the bottom: 100 lines with 25 visible
    // give a range of 0 to 75. QScrollBar takes an int, so the range is capped there.
    const qsizetype top = std::max<qsizetype>(0, layout_.lineCount() - visibleLines());
    verticalScrollBar()->setPageStep(visibleLines());
    verticalScrollBar()->setRange(0, int(std::min<qsizetype>(top, std::numeric_limits<int>::max())));
}

QRect BufferEdit::lineRect(qsizetype line) const
{
    // Clamped so that lines far off screen do not overflow the coordinates.
    const qsizetype row = std::clamp<qsizetype>(line - firstVisibleLine(), -100000, 100000);
    return QRect(0, Margin + int(row) * lineHeight_, viewport()->width(), lineHeight_);
}

// ------------------------------------------------------- cursor and selection

bool BufferEdit::splitsPair(qsizetype position) const
{
    return text_.splitsPair(position);
}

qsizetype BufferEdit::snapped(qsizetype position, bool forward) const
{
    // A position inside a surrogate pair is moved one unit, forward or back as asked, so that the
    // cursor never sits between the halves.
    position = std::clamp<qsizetype>(position, 0, text_.size());
    if (!splitsPair(position))
        return position;
    return forward ? position + 1 : position - 1;
}

// Steps over a whole surrogate pair: from 4, with a pair at 4 and 5, splitsPair(5) is true and the
// result is 6.
qsizetype BufferEdit::nextPosition(qsizetype position) const
{
    if (position >= text_.size())
        return text_.size();
    return splitsPair(position + 1) ? position + 2 : position + 1;
}

qsizetype BufferEdit::previousPosition(qsizetype position) const
{
    if (position <= 0)
        return 0;
    return splitsPair(position - 1) ? position - 2 : position - 1;
}

// Scans at most WordStepLimit units, so a long run without blanks does not read the whole text;
// the limit can fall inside a pair, hence the snap. From 0 in "foo  bar" it skips "foo" to 3, then
// the two blanks to 5.
qsizetype BufferEdit::wordEnd(qsizetype position) const
{
    // Past the rest of this run of non-blank characters and the blanks after it.
    const qsizetype n = std::min(text_.size(), position + WordStepLimit);
    while (position < n && !text_.at(position).isSpace())
        ++position;
    while (position < n && text_.at(position).isSpace())
        ++position;
    return snapped(position, true);
}

qsizetype BufferEdit::wordStart(qsizetype position) const
{
    // The mirror of wordEnd: blanks before the cursor first, then the word, bounded by
    // WordStepLimit and snapped backward.
    const qsizetype first = std::max<qsizetype>(0, position - WordStepLimit);
    while (position > first && text_.at(position - 1).isSpace())
        --position;
    while (position > first && !text_.at(position - 1).isSpace())
        --position;
    return snapped(position, false);
}

qsizetype BufferEdit::hit(const QPoint &point, bool *atLineEnd) const
{
    // The floor makes a point above the first visible line give a row before it, which is used
    // while drag-scrolling.
    const qsizetype row = firstVisibleLine() + qsizetype(std::floor(double(point.y() - Margin) / lineHeight_));
    *atLineEnd = false;
    // Above the text is its start, below it its end.
    if (row < 0)
        return 0;
    if (row >= layout_.lineCount())
        return text_.size();
    const Line line = lineAt(row);
    const qsizetype cells = cellsBetween(line.start, line.end);
    // Rounds to the nearest cell boundary, so a click in the right half of a cell lands after it:
    // with 8 pixel cells, x = 23.8 gives (23.8 - 3) / 8 + 0.5 = 3.1, column 3. A click past the
    // end of the line is clamped to its end.
    const qsizetype column
        = std::clamp<qsizetype>(qsizetype(std::floor((point.x() - Margin) / cellWidth_ + 0.5)), 0, cells);
    *atLineEnd = line.wrapped && column == cells;
    return positionInLine(line, column);
}

void BufferEdit::setCursorPosition(qsizetype position)
{
    placeCursor(position, false);
}

void BufferEdit::setSelection(qsizetype start, qsizetype length)
{
    anchor_ = snapped(start);
    // The cursor goes to start + length, clamped to the text, so a negative length selects
    // backward from start.
    placeCursor(clampedSum(start, length, text_.size()), true);
}

QString BufferEdit::selectedText() const
{
    return text_.mid(selectionStart(), selectionEnd() - selectionStart());
}

void BufferEdit::selectAll()
{
    anchor_ = 0;
    placeCursor(text_.size(), true);
}

// placeCursor resets goalColumn_ through cursorMoved, so the goal is set again after it; only
// vertical moves give a goal of 0 or more. Moving Down from column 40 onto a 10-cell line lands at
// column 10, and the next Down onto a long line returns to column 40.
void BufferEdit::moveCursor(Move move, bool select)
{
    qsizetype position = cursor_;
    bool atEnd = false;
    qsizetype goal = -1;
    switch (move) {
    case Move::Left:
        // Without Shift, Left and Right on a selection collapse it to its start or end rather than
        // moving from the cursor.
        position = !select && hasSelection() ? selectionStart() : previousPosition(cursor_);
        break;
    case Move::Right:
        position = !select && hasSelection() ? selectionEnd() : nextPosition(cursor_);
        break;
    case Move::WordLeft:
        position = wordStart(cursor_);
        break;
    case Move::WordRight:
        position = wordEnd(cursor_);
        break;
    case Move::LineStart:
        // atLineEnd_ chooses the line shown, so a cursor drawn at the end of a wrapped line goes
        // to that line's start, not the next one's.
        position = lineAt(lineOf(cursor_, atLineEnd_)).start;
        break;
    case Move::LineEnd: {
        const Line line = lineAt(lineOf(cursor_, atLineEnd_));
        position = line.end;
        // A wrapped line's end equals the next line's start; atEnd keeps the cursor on this line.
        atEnd = line.wrapped;
        break;
    }
    case Move::Top:
        position = 0;
        break;
    case Move::Bottom:
        position = text_.size();
        break;
    case Move::Up:
    case Move::Down:
    case Move::PageUp:
    case Move::PageDown: {
        const qsizetype line = lineOf(cursor_, atLineEnd_);
        goal = goalColumn_ >= 0 ? goalColumn_ : cellsBetween(lineAt(line).start, cursor_);
        const qsizetype step = move == Move::Up ? -1
            : move == Move::Down                ? 1
            : move == Move::PageUp              ? -visibleLines()
                                                : visibleLines();
        // Paging scrolls the view by the same step as the cursor, so the cursor keeps its place on
        // screen.
        const qsizetype target = std::clamp<qsizetype>(line + step, 0, layout_.lineCount() - 1);
        if (move == Move::PageUp || move == Move::PageDown)
            verticalScrollBar()->setValue(
                int(std::clamp<qsizetype>(firstVisibleLine() + step, 0, verticalScrollBar()->maximum())));
        if (target == line) {
            // Paging past either end goes to it; a line step there stays put.
            if (move == Move::PageUp)
                position = 0;
            else if (move == Move::PageDown)
                position = text_.size();
            else
                atEnd = atLineEnd_;
            break;
        }
        const Line to = lineAt(target);
        const qsizetype cells = cellsBetween(to.start, to.end);
        // The goal column is kept even when a short line cuts it down.
        const qsizetype column = std::min(goal, cells);
        position = positionInLine(to, column);
        atEnd = to.wrapped && column == cells;
        break;
    }
    }
    placeCursor(position, select, atEnd);
    goalColumn_ = goal;
}

void BufferEdit::placeCursor(qsizetype position, bool select, bool atLineEnd)
{
    // Clamped and moved out of a surrogate pair here, so every move and edit leaves the cursor on
    // a whole character.
    cursor_ = snapped(position);
    if (!select)
        anchor_ = cursor_;
    atLineEnd_ = atLineEnd;
    cursorMoved();
}

void BufferEdit::cursorMoved()
{
    goalColumn_ = -1;
    ensureCursorVisible();
    restartBlink();
    viewport()->update();
    if (QAccessible::isActive())
        announceBufferCursor(this);
}

void BufferEdit::ensureCursorVisible()
{
    const qsizetype line = lineOf(cursor_, atLineEnd_);
    const qsizetype first = firstVisibleLine();
    if (line < first)
        verticalScrollBar()->setValue(int(line));
    else if (line >= first + visibleLines())
        verticalScrollBar()->setValue(int(line - visibleLines() + 1));
}

QRect BufferEdit::cursorRect() const
{
    const qsizetype line = lineOf(cursor_, atLineEnd_);
    const qsizetype column = cellsBetween(lineAt(line).start, cursor_);
    const QRect row = lineRect(line);
    // One pixel wide, at the cell boundary before the cursor, floored to a whole pixel.
    return QRect(Margin + int(std::floor(column * cellWidth_)), row.top(), 1, lineHeight_);
}

// Each move shows the cursor and restarts the timer, so the cursor stays visible while typing.
// Each tick flips it, so half the flash time gives one full on-off cycle per flash period; a flash
// time below 2, such as Qt's 0 for no blinking, leaves it steady. Without focus it is hidden.
void BufferEdit::restartBlink()
{
    if (!hasFocus()) {
        blinkTimer_.stop();
        cursorShown_ = false;
        return;
    }
    cursorShown_ = true;
    const int flash = QApplication::cursorFlashTime();
    if (flash >= 2)
        blinkTimer_.start(flash / 2, this);
    else
        blinkTimer_.stop();
}

void BufferEdit::updateCursorArea()
{
    // Repaints only the cursor's strip, one pixel wider on each side.
    viewport()->update(cursorRect().adjusted(-1, 0, 1, 0));
}

// ---------------------------------------------------------------- changes

QString BufferEdit::oldTextForListener(bool differs) const
{
    // Only a listener gets the old text, and then what a change tells of it.
    return differs && QAccessible::isActive() ? announcedText(text_, 0, text_.size()) : QString();
}

void BufferEdit::setText(const QString &text)
{
    // When the text is the same it is not set again, but textReplaced still clears the undo
    // history and resets the cursor.
    const bool differs = !(text_ == text);
    // Read before the text changes, since afterwards the old text is gone.
    const QString old = oldTextForListener(differs);
    if (differs)
        text_.setText(text);
    textReplaced(differs, old);
}

void BufferEdit::modelAboutToBeReplaced(bool differs)
{
    // Must be followed by modelReplaced, which takes this saved text and leaves the member empty
    // so that no copy stays behind.
    oldForListener_ = oldTextForListener(differs);
}

void BufferEdit::modelReplaced(bool differs)
{
    textReplaced(differs, std::exchange(oldForListener_, QString()));
}

void BufferEdit::setText(Latin1Text &&text)
{
    // Compares the Latin-1 bytes in place, without making a QString first.
    const bool differs = !(text_ == QLatin1StringView(text.data(), text.size()));
    const QString old = oldTextForListener(differs);
    if (differs)
        text_.setText(std::move(text));
    textReplaced(differs, old);
}

// Both branches leave no undo history: a new text is laid out again and told as one change
// replacing everything from 0, and an unchanged one has its history cleared. The cursor and the
// view then go back to the start.
void BufferEdit::textReplaced(bool differs, const QString &old)
{
    if (differs) {
        layout_.rebuild(); // the model forgot its history with the text
        if (QAccessible::isActive())
            announceBufferEdit(this, 0, old, text_.size());
    } else {
        text_.clearHistory();
    }
    undoStack_->clear();
    cursor_ = anchor_ = 0;
    atLineEnd_ = false;
    updateScrollBar();
    verticalScrollBar()->setValue(0);
    cursorMoved();
    if (differs)
        emit textChanged();
}

void BufferEdit::insertText(const QString &text)
{
    // Replaces the selection, or inserts at the cursor when nothing is selected.
    edit(selectionStart(), selectionEnd() - selectionStart(), text, Merge::None);
}

void BufferEdit::edit(qsizetype position, qsizetype removed, const QString &inserted, Merge merge)
{
    if (readOnly_)
        return;
    // Typing and deleting at the same spot join the last undo step.
    const std::size_t steps = text_.undoSteps();
    // When record does not take the change, the text stays as it is and only the cursor moves to
    // where the change would have ended.
    if (!text_.record(position, removed, inserted, merge, cursor_)) {
        placeCursor(position + inserted.size(), false);
        return;
    }
    // The step count grows only when record opened a new step instead of joining the last one, so
    // the history stack gets one entry per step.
    if (text_.undoSteps() > steps)
        undoStack_->recorded(stepName(removed, inserted.size()));
    apply(position, removed, inserted);
    // After the change, as after typing; a half that joined its other half
    // leaves the cursor after the character they make.
    cursor_ = anchor_ = snapped(position + inserted.size(), true);
    textEdited();
}

// Shared by edits and by undo and redo, so all three update the layout and tell a listener the
// same way.
void BufferEdit::apply(qsizetype position, qsizetype removed, const QString &inserted)
{
    // Nothing but the changed range is told, and only to a listener.
    const bool told = QAccessible::isActive();
    // Taken before the replace, which removes the text.
    const QString removedText = told ? announcedText(text_, position, removed) : QString();
    text_.replace(position, removed, inserted);
    layout_.changed(position, removed, inserted.size());
    atLineEnd_ = false;
    if (told)
        announceBufferEdit(this, position, removedText, inserted.size());
}

void BufferEdit::textEdited()
{
    updateScrollBar();
    cursorMoved();
    emit textChanged();
}

// Named by its shape, not its source: a paste with no selection counts as typing, an edit that
// only removes is a deletion, and one that does both is a replacement.
QString BufferEdit::stepName(qsizetype removed, qsizetype inserted)
{
    if (removed == 0)
        return tr("typing");
    return inserted == 0 ? tr("deletion") : tr("replacement");
}

void BufferEdit::undo()
{
    // The history stack calls restoreStep(true) for this.
    if (!readOnly_)
        undoStack_->undo();
}

void BufferEdit::redo()
{
    if (!readOnly_)
        undoStack_->redo();
}

void BufferEdit::restoreStep(bool undo)
{
    // An empty history gives no change and nothing happens. The cursor ends after the restored
    // text, like after typing.
    const std::optional<TextModel::Change> change = undo ? text_.takeUndo() : text_.takeRedo();
    if (!change)
        return;
    apply(change->position, change->removed, change->inserted);
    cursor_ = anchor_ = snapped(change->position + change->inserted.size(), true);
    textEdited();
}

void BufferEdit::deleteBackward(bool word)
{
    if (hasSelection()) {
        edit(selectionStart(), selectionEnd() - selectionStart(), QString(), Merge::None);
        return;
    }
    // At the start of the text there is nothing before the cursor, and no empty edit is made.
    // Plain backspaces merge into one undo step; a word deletion is its own step.
    const qsizetype from = word ? wordStart(cursor_) : previousPosition(cursor_);
    if (from < cursor_)
        edit(from, cursor_ - from, QString(), word ? Merge::None : Merge::Backspace);
}

void BufferEdit::deleteForward(bool word)
{
    if (hasSelection()) {
        edit(selectionStart(), selectionEnd() - selectionStart(), QString(), Merge::None);
        return;
    }
    const qsizetype to = word ? wordEnd(cursor_) : nextPosition(cursor_);
    if (to > cursor_)
        edit(cursor_, to - cursor_, QString(), word ? Merge::None : Merge::Delete);
}

void BufferEdit::typed(const QString &text)
{
    // Merge::Typing lets consecutive keystrokes join one undo step.
    edit(selectionStart(), selectionEnd() - selectionStart(), text, Merge::Typing);
}

void BufferEdit::cut()
{
    if (!hasSelection())
        return;
    // Copied first, because the edit removes the selection.
    copy();
    edit(selectionStart(), selectionEnd() - selectionStart(), QString(), Merge::None);
}

void BufferEdit::copy() const
{
    if (hasSelection())
        QGuiApplication::clipboard()->setText(selectedText());
}

void BufferEdit::paste()
{
    const QString pasted = QGuiApplication::clipboard()->text();
    if (!pasted.isEmpty())
        insertText(pasted);
}

void BufferEdit::copyToSelectionClipboard() const
{
    QClipboard *clipboard = QGuiApplication::clipboard();
    // Only on platforms with a primary selection, which a middle click pastes back.
    if (hasSelection() && clipboard->supportsSelection())
        clipboard->setText(selectedText(), QClipboard::Selection);
}

QMenu *BufferEdit::createStandardContextMenu(QWidget *parent)
{
    auto *menu = new QMenu(parent);
    // The shortcut follows a tab, which QMenu shows in its shortcut column.
    // QKeySequence::UnknownKey gives an empty string, so Delete shows no shortcut.
    auto add = [&](const QString &text, QKeySequence::StandardKey key, bool enabled, auto slot) {
        const QString shortcut = QKeySequence(key).toString(QKeySequence::NativeText);
        QAction *action = menu->addAction(shortcut.isEmpty() ? text : text + u'\t' + shortcut);
        action->setEnabled(enabled);
        connect(action, &QAction::triggered, this, slot);
        return action;
    };
    // Each action is enabled from the state at the time the menu is built.
    const QMimeData *clip = QGuiApplication::clipboard()->mimeData();
    add(tr("&Undo"), QKeySequence::Undo, isUndoAvailable(), [this] { undo(); });
    add(tr("&Redo"), QKeySequence::Redo, isRedoAvailable(), [this] { redo(); });
    menu->addSeparator();
    add(tr("Cu&t"), QKeySequence::Cut, hasSelection(), [this] { cut(); });
    add(tr("&Copy"), QKeySequence::Copy, hasSelection(), [this] { copy(); });
    add(tr("&Paste"), QKeySequence::Paste, clip && clip->hasText(), [this] { paste(); });
    add(tr("Delete"), QKeySequence::UnknownKey, hasSelection(), [this] { deleteForward(false); });
    menu->addSeparator();
    add(tr("Select All"), QKeySequence::SelectAll, !text_.isEmpty(), [this] { selectAll(); });
    return menu;
}

// ---------------------------------------------------------------- events

bool BufferEdit::event(QEvent *event)
{
    // Called with act false, handleKey only tests the key; accepting the override makes Qt deliver
    // it as a key press to this box instead of firing a window shortcut.
    if (event->type() == QEvent::ShortcutOverride && handleKey(static_cast<QKeyEvent *>(event), false)) {
        // The box's own keys must not trigger a shortcut of the window.
        event->accept();
        return true;
    }
    return QAbstractScrollArea::event(event);
}

void BufferEdit::keyPressEvent(QKeyEvent *event)
{
    if (handleKey(event, true))
        event->accept();
    else
        event->ignore();
}

// With act false it only reports whether the key is the box's own. The standard bindings are tried
// first, so a key such as Ctrl+A selects all before the printable-text test can type it.
bool BufferEdit::handleKey(QKeyEvent *event, bool act)
{
    struct Binding {
        QKeySequence::StandardKey key;
        void (*run)(BufferEdit *);
    };
    static const Binding bindings[] = {
        {QKeySequence::Undo, [](BufferEdit *e) { e->undo(); }},
        {QKeySequence::Redo, [](BufferEdit *e) { e->redo(); }},
        {QKeySequence::SelectAll, [](BufferEdit *e) { e->selectAll(); }},
        {QKeySequence::Copy, [](BufferEdit *e) { e->copy(); }},
        {QKeySequence::Cut, [](BufferEdit *e) { e->cut(); }},
        {QKeySequence::Paste, [](BufferEdit *e) { e->paste(); }},
        {QKeySequence::Delete, [](BufferEdit *e) { e->deleteForward(false); }},
        {QKeySequence::DeleteStartOfWord, [](BufferEdit *e) { e->deleteBackward(true); }},
        {QKeySequence::DeleteEndOfWord, [](BufferEdit *e) { e->deleteForward(true); }},
        {QKeySequence::InsertParagraphSeparator, [](BufferEdit *e) { e->typed(QStringLiteral("\n")); }},
        {QKeySequence::InsertLineSeparator, [](BufferEdit *e) { e->typed(QStringLiteral("\n")); }},
        {QKeySequence::MoveToNextChar, [](BufferEdit *e) { e->moveCursor(Move::Right, false); }},
        {QKeySequence::MoveToPreviousChar, [](BufferEdit *e) { e->moveCursor(Move::Left, false); }},
        {QKeySequence::MoveToNextWord, [](BufferEdit *e) { e->moveCursor(Move::WordRight, false); }},
        {QKeySequence::MoveToPreviousWord, [](BufferEdit *e) { e->moveCursor(Move::WordLeft, false); }},
        {QKeySequence::MoveToNextLine, [](BufferEdit *e) { e->moveCursor(Move::Down, false); }},
        {QKeySequence::MoveToPreviousLine, [](BufferEdit *e) { e->moveCursor(Move::Up, false); }},
        {QKeySequence::MoveToStartOfLine, [](BufferEdit *e) { e->moveCursor(Move::LineStart, false); }},
        {QKeySequence::MoveToEndOfLine, [](BufferEdit *e) { e->moveCursor(Move::LineEnd, false); }},
        {QKeySequence::MoveToStartOfDocument, [](BufferEdit *e) { e->moveCursor(Move::Top, false); }},
        {QKeySequence::MoveToEndOfDocument, [](BufferEdit *e) { e->moveCursor(Move::Bottom, false); }},
        {QKeySequence::MoveToNextPage, [](BufferEdit *e) { e->moveCursor(Move::PageDown, false); }},
        {QKeySequence::MoveToPreviousPage, [](BufferEdit *e) { e->moveCursor(Move::PageUp, false); }},
        {QKeySequence::SelectNextChar, [](BufferEdit *e) { e->moveCursor(Move::Right, true); }},
        {QKeySequence::SelectPreviousChar, [](BufferEdit *e) { e->moveCursor(Move::Left, true); }},
        {QKeySequence::SelectNextWord, [](BufferEdit *e) { e->moveCursor(Move::WordRight, true); }},
        {QKeySequence::SelectPreviousWord, [](BufferEdit *e) { e->moveCursor(Move::WordLeft, true); }},
        {QKeySequence::SelectNextLine, [](BufferEdit *e) { e->moveCursor(Move::Down, true); }},
        {QKeySequence::SelectPreviousLine, [](BufferEdit *e) { e->moveCursor(Move::Up, true); }},
        {QKeySequence::SelectStartOfLine, [](BufferEdit *e) { e->moveCursor(Move::LineStart, true); }},
        {QKeySequence::SelectEndOfLine, [](BufferEdit *e) { e->moveCursor(Move::LineEnd, true); }},
        {QKeySequence::SelectStartOfDocument, [](BufferEdit *e) { e->moveCursor(Move::Top, true); }},
        {QKeySequence::SelectEndOfDocument, [](BufferEdit *e) { e->moveCursor(Move::Bottom, true); }},
        {QKeySequence::SelectNextPage, [](BufferEdit *e) { e->moveCursor(Move::PageDown, true); }},
        {QKeySequence::SelectPreviousPage, [](BufferEdit *e) { e->moveCursor(Move::PageUp, true); }},
    };
    for (const Binding &binding : bindings) {
        if (event->matches(binding.key)) {
            if (act)
                binding.run(this);
            return true;
        }
    }
    // Shift and the keypad flag do not count, so capitals and keypad digits are typed as plain
    // keys.
    const Qt::KeyboardModifiers mods = event->modifiers() & ~(Qt::ShiftModifier | Qt::KeypadModifier);
    // Backspace with any other modifier is left to the bindings above or to the window.
    if (event->key() == Qt::Key_Backspace && mods == Qt::NoModifier) {
        if (act)
            deleteBackward(false);
        return true;
    }
    // Ctrl+Alt is AltGr on some keyboards and types characters.
    if ((mods == Qt::NoModifier || mods == (Qt::ControlModifier | Qt::AltModifier)) && isPrintable(event->text())) {
        if (act)
            typed(event->text());
        return true;
    }
    return false;
}

// replacementStart counts from the cursor: the range it names is selected, then typed() replaces
// it with the commit string. A replacement with an empty commit string deletes the range.
void BufferEdit::inputMethodEvent(QInputMethodEvent *event)
{
    const bool replacing = event->replacementLength() > 0;
    if (replacing) {
        anchor_ = snapped(clampedSum(cursor_, event->replacementStart(), text_.size()));
        cursor_ = snapped(clampedSum(anchor_, event->replacementLength(), text_.size()));
    }
    if (replacing || !event->commitString().isEmpty())
        typed(event->commitString());
    event->accept();
}

// Positions are given relative to the visual line's start, and the anchor is clamped into that
// line, because only that line is passed as the surrounding text.
QVariant BufferEdit::inputMethodQuery(Qt::InputMethodQuery query) const
{
    // Input methods see the visual line around the cursor, not the whole text.
    const Line line = lineAt(lineOf(cursor_, atLineEnd_));
    switch (query) {
    case Qt::ImEnabled:
        return true;
    case Qt::ImCursorRectangle:
        // The cursor rectangle is in viewport coordinates; input methods expect widget
        // coordinates, so it is moved by the viewport's position.
        return cursorRect().translated(viewport()->pos());
    case Qt::ImFont:
        return textFont_;
    case Qt::ImCursorPosition:
        return int(cursor_ - line.start);
    case Qt::ImAnchorPosition:
        return int(std::clamp(anchor_, line.start, line.end) - line.start);
    case Qt::ImSurroundingText:
        return text_.mid(line.start, line.end - line.start);
    case Qt::ImCurrentSelection:
        return selectedText();
    default:
        return QAbstractScrollArea::inputMethodQuery(query);
    }
}

void BufferEdit::mousePressEvent(QMouseEvent *event)
{
    const QPoint point = event->position().toPoint();
    bool atEnd = false;
    // The primary selection is pasted at the click point; a read-only box or an empty selection
    // lets the event go on.
    if (event->button() == Qt::MiddleButton) {
        // The primary selection is pasted where the middle button is pressed.
        QClipboard *clipboard = QGuiApplication::clipboard();
        const QString pasted = clipboard->supportsSelection() ? clipboard->text(QClipboard::Selection) : QString();
        if (readOnly_ || pasted.isEmpty()) {
            event->ignore();
            return;
        }
        placeCursor(hit(point, &atEnd), false, atEnd);
        insertText(pasted);
        return;
    }
    if (event->button() != Qt::LeftButton) {
        event->ignore();
        return;
    }
    // A click ends the current undo step, so typing elsewhere afterwards starts a new one.
    text_.closeUndoStep();
    const bool shift = event->modifiers() & Qt::ShiftModifier;
    // A press soon after a double click and near the same point is a triple click.
    if (!shift && sinceDoubleClick_.isValid() && sinceDoubleClick_.elapsed() < QApplication::doubleClickInterval()
        && (point - doubleClickPoint_).manhattanLength() < QApplication::startDragDistance()) {
        // A triple click selects the paragraph with its line break: the
        // wrapped visual line is not a line of the text.
        sinceDoubleClick_.invalidate();
        const qsizetype at = hit(point, &atEnd);
        qsizetype start = at;
        // From just after the previous line break to just after the next one; with no break after
        // the click, up to the end of the text.
        while (start > 0 && text_.at(start - 1) != u'\n')
            --start;
        const qsizetype newline = text_.indexOf(u'\n', at);
        anchor_ = start;
        placeCursor(newline < 0 ? text_.size() : newline + 1, true);
        copyToSelectionClipboard();
        return;
    }
    sinceDoubleClick_.invalidate();
    // characterAt gives the character under the point, not the nearest boundary, so only a press
    // on a selected character starts a drag.
    const qsizetype under = characterAt(point);
    if (!shift && hasSelection() && under >= selectionStart() && under < selectionEnd()) {
        // Pressed on the selection: a drag may follow; a click without one
        // places the cursor on release.
        dragPending_ = true;
        dragStart_ = point;
        return;
    }
    // With Shift the anchor stays and the selection is extended.
    placeCursor(hit(point, &atEnd), shift, atEnd);
    dragging_ = true;
    dragPoint_ = point;
}

void BufferEdit::mouseMoveEvent(QMouseEvent *event)
{
    // The drag begins only after the pointer has moved the platform's drag distance.
    if (dragPending_ && (event->buttons() & Qt::LeftButton)
        && (event->position().toPoint() - dragStart_).manhattanLength() >= QApplication::startDragDistance()) {
        dragPending_ = false;
        startTextDrag();
        return;
    }
    if (!dragging_ || !(event->buttons() & Qt::LeftButton))
        return;
    dragPoint_ = event->position().toPoint();
    bool atEnd = false;
    const qsizetype position = hit(dragPoint_, &atEnd);
    placeCursor(position, true, atEnd);
    // Dragging above or below the text keeps scrolling while the button is held.
    if (dragPoint_.y() < 0 || dragPoint_.y() >= viewport()->height())
        scrollTimer_.start(50, this);
    else
        scrollTimer_.stop();
}

void BufferEdit::mouseReleaseEvent(QMouseEvent *event)
{
    if (event->button() != Qt::LeftButton)
        return;
    // A press on the selection that never became a drag places the cursor here, on release.
    if (dragPending_) {
        dragPending_ = false;
        bool atEnd = false;
        placeCursor(hit(event->position().toPoint(), &atEnd), false, atEnd);
        return;
    }
    dragging_ = false;
    scrollTimer_.stop();
    // Each mouse selection is offered as the primary selection.
    copyToSelectionClipboard();
}

void BufferEdit::mouseDoubleClickEvent(QMouseEvent *event)
{
    if (event->button() != Qt::LeftButton)
        return;
    dragging_ = false;
    dragPending_ = false;
    const QPoint point = event->position().toPoint();
    // Starts the window in which a third press counts as a triple click.
    sinceDoubleClick_.start();
    doubleClickPoint_ = point;
    const qsizetype row = qsizetype(std::floor(double(point.y() - Margin) / lineHeight_));
    const Line line = lineAt(firstVisibleLine() + row);
    // Floored, not rounded as in hit, so the click must be on a character; a blank, or a point
    // past the end of the line, selects nothing.
    const qsizetype cell = qsizetype(std::floor((point.x() - Margin) / cellWidth_));
    if (cell < 0 || cell >= cellsBetween(line.start, line.end))
        return;
    const qsizetype at = positionInLine(line, cell);
    if (text_.at(at).isSpace())
        return;
    qsizetype start = at;
    qsizetype end = at;
    // Selects the whole run of non-blank characters around the click.
    while (start > 0 && !text_.at(start - 1).isSpace())
        --start;
    while (end < text_.size() && !text_.at(end).isSpace())
        ++end;
    anchor_ = start;
    placeCursor(end, true);
    copyToSelectionClipboard();
}

void BufferEdit::contextMenuEvent(QContextMenuEvent *event)
{
    QMenu *menu = createStandardContextMenu(this);
    // The menu deletes itself once closed.
    menu->setAttribute(Qt::WA_DeleteOnClose);
    menu->popup(event->globalPos());
}

void BufferEdit::focusInEvent(QFocusEvent *event)
{
    QAbstractScrollArea::focusInEvent(event);
    // Starts the blink timer when focus arrives and stops it when focus leaves.
    restartBlink();
    viewport()->update();
}

void BufferEdit::focusOutEvent(QFocusEvent *event)
{
    QAbstractScrollArea::focusOutEvent(event);
    restartBlink();
    viewport()->update();
}

// The drag-scroll tick redoes the hit at the last pointer point: above the view it gives the line
// before the top one, and placeCursor then scrolls it into view, one line per tick. With 16 pixel
// lines, y = -5 gives row floor(-8 / 16) = -1 from the top.
void BufferEdit::timerEvent(QTimerEvent *event)
{
    if (event->timerId() == blinkTimer_.timerId()) {
        cursorShown_ = !cursorShown_;
        updateCursorArea();
    } else if (event->timerId() == scrollTimer_.timerId()) {
        if (!dragging_) {
            scrollTimer_.stop();
            return;
        }
        bool atEnd = false;
        const qsizetype position = hit(dragPoint_, &atEnd);
        placeCursor(position, true, atEnd);
    } else {
        QAbstractScrollArea::timerEvent(event);
    }
}

void BufferEdit::scrollContentsBy(int, int)
{
    // All painting is done from firstVisibleLine, so any scroll repaints the whole viewport
    // instead of shifting pixels.
    viewport()->update();
}

void BufferEdit::resizeEvent(QResizeEvent *event)
{
    QAbstractScrollArea::resizeEvent(event);
    const qsizetype perLine = perLineForWidth();
    // Only a change in characters per line rewraps; a height change needs only the scroll bar.
    if (perLine != layout_.charactersPerLine()) {
        // The line at the top stays at the top.
        const qsizetype top = lineAt(firstVisibleLine()).start;
        layout_.setCharactersPerLine(perLine);
        updateScrollBar();
        verticalScrollBar()->setValue(int(lineOf(top, false)));
    } else {
        updateScrollBar();
    }
}

void BufferEdit::changeEvent(QEvent *event)
{
    QAbstractScrollArea::changeEvent(event);
    if (event->type() == QEvent::FontChange) {
        // A new font changes the cell width, so the text is rewrapped for the same width.
        updateMetrics();
        layout_.setCharactersPerLine(perLineForWidth());
        updateScrollBar();
        ensureCursorVisible();
        viewport()->update();
    }
}

void BufferEdit::paintEvent(QPaintEvent *event)
{
    QPainter painter(viewport());
    painter.setFont(textFont_);
    const QPalette &pal = palette();
    const QRect area = event->rect();
    const qsizetype first = firstVisibleLine();
    // Only lines meeting the dirty rectangle are drawn: an area from y 0 to 100 with 16 pixel
    // lines covers rows 0 to 6 from the top line.
    const qsizetype top = first + std::max(0, (area.top() - Margin) / lineHeight_);
    const qsizetype bottom
        = std::min<qsizetype>(layout_.lineCount() - 1, first + std::max(0, (area.bottom() - Margin) / lineHeight_));
    const qsizetype selStart = selectionStart();
    const qsizetype selEnd = selectionEnd();
    // The units of the line being drawn, from lineStart on.
    QString units;
    qsizetype lineStart = 0;

    // Draws [from, to) of one line, its first cell at x.
    auto run = [&](qsizetype from, qsizetype to, qreal x, int y, const QColor &colour) {
        // Offset by lineStart so that the loops below index it by text position; only [lineStart,
        // lineStart + units.size()) is read.
        const char16_t *t = reinterpret_cast<const char16_t *>(units.constData()) - lineStart;
        if (from >= to)
            return;
        painter.setPen(colour);
        bool plain = true;
        // Printable ASCII is one cell per character in the fixed font with kerning off, so such a
        // run is drawn as one string.
        for (qsizetype i = from; i < to && plain; ++i)
            plain = t[i] >= 0x20 && t[i] < 0x7F;
        if (plain) {
            painter.drawText(QPointF(x, y + ascent_),
                             QString::fromRawData(reinterpret_cast<const QChar *>(t + from), to - from));
            return;
        }
        // Glyphs that are not one cell wide would push the rest out of place:
        // each character goes into its own cell, clipped to it.
        for (qsizetype i = from; i < to; x += cellWidth_) {
            const qsizetype width
                = (i + 1 < to && QChar::isHighSurrogate(t[i]) && QChar::isLowSurrogate(t[i + 1])) ? 2 : 1;
            const char16_t c = t[i];
            if (width == 2 || (c >= 0x20 && !(c >= 0x7F && c < 0xA0))) {
                painter.save();
                painter.setClipRect(QRectF(x, y, cellWidth_, lineHeight_), Qt::IntersectClip);
                painter.drawText(QPointF(x, y + ascent_),
                                 QString::fromRawData(reinterpret_cast<const QChar *>(t + i), width));
                painter.restore();
            }
            i += width;
        }
    };

    for (qsizetype l = top; l <= bottom; ++l) {
        const Line line = lineAt(l);
        units = text_.mid(line.start, line.end - line.start);
        lineStart = line.start;
        const int y = lineRect(l).top();
        // Each line is drawn as three runs: before the selection, inside it and after it; a and b
        // are the selection clamped to this line.
        const qsizetype a = std::clamp(selStart, line.start, line.end);
        const qsizetype b = std::clamp(selEnd, line.start, line.end);
        const qreal xa = Margin + cellsBetween(line.start, a) * cellWidth_;
        const qreal xb = xa + cellsBetween(a, b) * cellWidth_;
        // A selected line break shows as a half cell after the line.
        const bool breakSelected
            = !line.wrapped && line.end < text_.size() && selStart <= line.end && selEnd > line.end;
        if (a < b || breakSelected)
            painter.fillRect(QRectF(xa, y, xb - xa + (breakSelected ? cellWidth_ / 2 : 0), lineHeight_),
                             pal.highlight());
        run(line.start, a, Margin, y, pal.color(QPalette::Text));
        run(a, b, xa, y, pal.color(QPalette::HighlightedText));
        run(b, line.end, xb, y, pal.color(QPalette::Text));
    }

    // The blink turns only the caret on and off; it is drawn only with focus.
    if (cursorShown_ && hasFocus())
        painter.fillRect(cursorRect(), pal.text());
    // While a drag is over the box, a caret marks where the drop would insert.
    if (dropCaret_ >= 0)
        painter.fillRect(QRect(characterRect(dropCaret_).topLeft(), QSize(1, lineHeight_)), pal.text());
}

// ---------------------------------------------------------------- drag and drop

void BufferEdit::startTextDrag()
{
    const qsizetype from = selectionStart();
    const qsizetype to = selectionEnd();
    auto *data = new QMimeData;
    data->setText(text_.mid(from, to - from));
    auto *drag = new QDrag(this);
    drag->setMimeData(data);
    // exec waits until the drop is done. A read-only box offers only a copy, so the source text is
    // never removed.
    const Qt::DropAction action
        = drag->exec(readOnly_ ? Qt::CopyAction : Qt::CopyAction | Qt::MoveAction, Qt::MoveAction);
    // A move into this box is done by its drop; a move elsewhere leaves a gap.
    QObject *target = drag->target();
    // A drop into this box changes the selection, and its dropEvent has already made the move;
    // only an unchanged selection after a move elsewhere is removed here.
    if (action == Qt::MoveAction && target != this && target != viewport() && from == selectionStart()
        && to == selectionEnd())
        edit(from, to - from, QString(), Merge::None);
}

bool BufferEdit::acceptsTextDrop(const QDropEvent *event) const
{
    // Plain text only; files are the window's to take.
    const QMimeData *data = event->mimeData();
    // Data carrying URLs is refused even when it also carries text.
    return !readOnly_ && data && data->hasText() && !data->hasUrls();
}

void BufferEdit::dragEnterEvent(QDragEnterEvent *event)
{
    if (acceptsTextDrop(event))
        event->acceptProposedAction();
    else
        event->ignore();
}

void BufferEdit::dragMoveEvent(QDragMoveEvent *event)
{
    if (!acceptsTextDrop(event)) {
        event->ignore();
        return;
    }
    bool atEnd = false;
    const qsizetype at = hit(event->position().toPoint(), &atEnd);
    // Only a changed drop position repaints, and then just the old and the new caret strips.
    if (at != dropCaret_) {
        if (dropCaret_ >= 0)
            viewport()->update(characterRect(dropCaret_).adjusted(-1, 0, 1, 0));
        dropCaret_ = at;
        viewport()->update(characterRect(dropCaret_).adjusted(-1, 0, 1, 0));
    }
    event->acceptProposedAction();
}

void BufferEdit::dragLeaveEvent(QDragLeaveEvent *)
{
    if (dropCaret_ >= 0)
        viewport()->update(characterRect(dropCaret_).adjusted(-1, 0, 1, 0));
    dropCaret_ = -1;
}

void BufferEdit::dropEvent(QDropEvent *event)
{
    // Clears the drop caret first; dragLeaveEvent does not read its argument, so nullptr is
    // passed.
    dragLeaveEvent(nullptr);
    if (!acceptsTextDrop(event)) {
        event->ignore();
        return;
    }
    bool atEnd = false;
    const qsizetype at = hit(event->position().toPoint(), &atEnd);
    const QString dropped = event->mimeData()->text();
    const qsizetype from = selectionStart();
    const qsizetype to = selectionEnd();
    const bool inside = event->source() == this || event->source() == viewport();
    if (inside && event->dropAction() == Qt::MoveAction && hasSelection()) {
        // A drop on the selection or at its edges sets IgnoreAction, so startTextDrag does not
        // delete anything.
        if (at >= from && at <= to) {
            event->setDropAction(Qt::IgnoreAction); // onto itself: nothing moves
            event->accept();
            return;
        }
        // The move is one change over the span from the text to the drop
        // point, so one undo takes it back.
        const QString moved = text_.mid(from, to - from);
        const qsizetype start = std::min(at, from);
        const qsizetype end = std::max(at, to);
        // One replace covers the span from the selection to the drop point. For "abcdef" with "bc"
        // selected (1 to 3) and a drop at 5, the span 1 to 5 becomes "de" + "bc", giving "adebcf".
        const QString span = at < from ? moved + text_.mid(at, from - at) : text_.mid(to, at - to) + moved;
        edit(start, end - start, span, Merge::None);
        // A drop after the selection lands earlier by the moved length: in that example 5 - 2 = 3,
        // so "bc" is selected at 3 to 5.
        const qsizetype placed = at < from ? at : at - moved.size();
        anchor_ = placed;
        placeCursor(placed + moved.size(), true);
    } else {
        // A copy, or text from elsewhere, is inserted at the drop point and selected.
        edit(at, 0, dropped, Merge::None);
        anchor_ = at;
        placeCursor(at + dropped.size(), true);
    }
    event->acceptProposedAction();
}

// ---------------------------------------------------------------- layout queries

std::pair<qsizetype, qsizetype> BufferEdit::visualLine(qsizetype position) const
{
    // The position is clamped first; with atLineEnd false, a position at a wrap boundary belongs
    // to the line it starts.
    const Line line = lineAt(lineOf(std::clamp<qsizetype>(position, 0, text_.size()), false));
    return {line.start, line.end};
}

QRect BufferEdit::characterRect(qsizetype position) const
{
    const qsizetype at = std::clamp<qsizetype>(position, 0, text_.size());
    const qsizetype line = lineOf(at, false);
    const qsizetype column = cellsBetween(lineAt(line).start, at);
    // Both edges are floored, so neighbouring cells meet without a gap: with 7.5 pixel cells,
    // column 3 gives left 3 + 22 = 25 and right 3 + 30 = 33. The width is at least 1.
    const int left = Margin + int(std::floor(column * cellWidth_));
    const int right = Margin + int(std::floor((column + 1) * cellWidth_));
    return QRect(left, lineRect(line).top(), std::max(1, right - left), lineHeight_);
}

qsizetype BufferEdit::characterAt(const QPoint &point) const
{
    // Returns -1 outside the viewport, outside the lines, or past the end of a line; otherwise the
    // character whose cell holds the point.
    if (!viewport()->rect().contains(point))
        return -1;
    const qsizetype row = firstVisibleLine() + qsizetype(std::floor(double(point.y() - Margin) / lineHeight_));
    if (row < 0 || row >= layout_.lineCount())
        return -1;
    const Line line = lineAt(row);
    const qsizetype cell = qsizetype(std::floor((point.x() - Margin) / cellWidth_));
    if (cell < 0 || cell >= cellsBetween(line.start, line.end))
        return -1;
    return positionInLine(line, cell);
}

// The same minimal scroll as ensureCursorVisible, for any position; the cursor does not move.
void BufferEdit::scrollToPosition(qsizetype position)
{
    const qsizetype line = lineOf(std::clamp<qsizetype>(position, 0, text_.size()), false);
    const qsizetype first = firstVisibleLine();
    if (line < first)
        verticalScrollBar()->setValue(int(line));
    else if (line >= first + visibleLines())
        verticalScrollBar()->setValue(int(line - visibleLines() + 1));
}
