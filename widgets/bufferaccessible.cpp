/*
 * Exposes the buffer box to assistive technology as editable text. Queries for the caret,
 * selection, text, boundaries and geometry are answered from the BufferEdit and its TextModel.
 * Edits go through the box's own selection and insertion, so they behave as typing does. Every
 * text query copies only the range asked for, and word, sentence and character boundaries come
 * from Qt's default rules run over a small Excerpt of nearby visual lines. The free functions at
 * the end send Qt's events for text changes and for caret and selection moves, the latter only
 * when they differ from what was last sent.
 */
#include "widgets/bufferaccessible.h"

#include "widgets/bufferedit.h"

#include <QScrollBar>
#include <algorithm>
#include <limits>

namespace {

int toInt(qsizetype value)
{
    // Qt's text interface takes int offsets, so a value beyond int's range is cut to its maximum
    // and a negative one becomes 0.
    return int(std::clamp<qsizetype>(value, 0, std::numeric_limits<int>::max()));
}

// A piece of the text around an offset, for Qt's own word, sentence and
// character rules, so that they never read the whole text.
class Excerpt : public QAccessibleTextInterface {
public:
    // Only text() and characterCount() carry content, and Qt's default boundary functions read
    // just those; caret, selection and geometry are empty stubs.
    explicit Excerpt(QString text) : text_(std::move(text)) {}
    void selection(int, int *start, int *end) const override { *start = *end = 0; }
    int selectionCount() const override { return 0; }
    void addSelection(int, int) override {}
    void removeSelection(int) override {}
    void setSelection(int, int, int) override {}
    int cursorPosition() const override { return 0; }
    void setCursorPosition(int) override {}
    QString text(int start, int end) const override { return text_.mid(start, end - start); }
    int characterCount() const override { return int(text_.size()); }
    QRect characterRect(int) const override { return {}; }
    int offsetAtPoint(const QPoint &) const override { return -1; }
    void scrollToSubstring(int, int) override {}
    QString attributes(int, int *start, int *end) const override
    {
        *start = *end = 0;
        return {};
    }

private:
    QString text_;
};

} // namespace

BufferAccessible::BufferAccessible(BufferEdit *edit) : QAccessibleWidget(edit, QAccessible::EditableText)
{
}

BufferEdit *BufferAccessible::edit() const
{
    return static_cast<BufferEdit *>(widget());
}

void *BufferAccessible::interface_cast(QAccessible::InterfaceType type)
{
    // Without these casts the box would report its role but offer no text or editable text
    // interface.
    if (type == QAccessible::TextInterface)
        return static_cast<QAccessibleTextInterface *>(this);
    if (type == QAccessible::EditableTextInterface)
        return static_cast<QAccessibleEditableTextInterface *>(this);
    return QAccessibleWidget::interface_cast(type);
}

QAccessible::State BufferAccessible::state() const
{
    QAccessible::State state = QAccessibleWidget::state();
    state.multiLine = true;
    state.selectableText = true;
    // readOnly and editable are always opposite, and both follow the box's read-only setting.
    state.readOnly = edit()->isReadOnly();
    state.editable = !edit()->isReadOnly();
    return state;
}

QString BufferAccessible::slice(int start, int end) const
{
    // From the model: only the range is copied, never the whole text.
    return edit()->model().mid(start, end - start);
}

// ---------------------------------------------------------------- caret and selection

void BufferAccessible::selection(int selectionIndex, int *startOffset, int *endOffset) const
{
    *startOffset = *endOffset = 0;
    // There is only selection 0; any other index, or no selection, leaves both offsets at 0.
    if (selectionIndex != 0 || !edit()->hasSelection())
        return;
    *startOffset = toInt(edit()->selectionStart());
    *endOffset = toInt(edit()->selectionEnd());
}

int BufferAccessible::selectionCount() const
{
    return edit()->hasSelection() ? 1 : 0;
}

void BufferAccessible::addSelection(int startOffset, int endOffset)
{
    // One selection only: a second replaces the first, as in Qt's own boxes.
    setSelection(0, startOffset, endOffset);
}

void BufferAccessible::removeSelection(int selectionIndex)
{
    // Setting the caret to where it already is collapses the selection without moving the caret.
    if (selectionIndex == 0 && edit()->hasSelection())
        edit()->setCursorPosition(edit()->cursorPosition());
}

void BufferAccessible::setSelection(int selectionIndex, int startOffset, int endOffset)
{
    // Offsets outside the text are ignored rather than clamped.
    if (selectionIndex != 0 || startOffset < 0 || endOffset < 0 || startOffset > characterCount()
        || endOffset > characterCount())
        return;
    // The caret goes to the end offset, as a user's selection leaves it.
    edit()->setSelection(startOffset, endOffset - startOffset);
}

int BufferAccessible::cursorPosition() const
{
    return toInt(edit()->cursorPosition());
}

void BufferAccessible::setCursorPosition(int position)
{
    if (position >= 0 && position <= characterCount())
        edit()->setCursorPosition(position);
}

// ---------------------------------------------------------------- text

int BufferAccessible::characterCount() const
{
    return toInt(edit()->length());
}

QString BufferAccessible::text(int startOffset, int endOffset) const
{
    if (startOffset < 0 || endOffset < startOffset || endOffset > characterCount())
        return {};
    return slice(startOffset, endOffset);
}

std::pair<int, int> BufferAccessible::lineAround(int offset) const
{
    // visualLine gives the wrapped line around offset, without its '\n'. Example: if it gives [4,
    // 6) and unit 6 is '\n', the line reported is [4, 7).
    const auto [start, end] = edit()->visualLine(offset);
    // The last visual line of a paragraph owns its line break, so that the
    // lines cover the text without gaps.
    const bool newline = end < edit()->length() && edit()->model().at(end) == u'\n';
    return {toInt(start), toInt(end) + (newline ? 1 : 0)};
}

QString BufferAccessible::textNear(Side side, int offset, QAccessible::TextBoundaryType boundaryType,
                                   int *startOffset, int *endOffset) const
{
    *startOffset = *endOffset = -1;
    const int count = characterCount();
    if (offset < 0 || offset > count)
        return {};
    auto answer = [&](int start, int end) {
        *startOffset = start;
        *endOffset = end;
        return slice(start, end);
    };
    switch (boundaryType) {
    case QAccessible::NoBoundary:
        // NoBoundary means the whole text, and only At returns it.
        return side == Side::At ? answer(0, count) : QString();
    case QAccessible::LineBoundary: {
        const auto [start, end] = lineAround(offset);
        // The line before holds the unit just before this line's start. The line after starts at
        // this line's end, so no line follows one that reaches the text's end.
        if (side == Side::At)
            return answer(start, end);
        if (side == Side::Before)
            return start == 0 ? QString() : [&] {
                const auto [s, e] = lineAround(start - 1);
                return answer(s, e);
            }();
        return end >= count || end == start ? QString() : [&] {
            const auto [s, e] = lineAround(end);
            return answer(s, e);
        }();
    }
    case QAccessible::ParagraphBoundary: {
        // Asked for on purpose; costs the paragraph's length.
        const TextModel &model = edit()->model();
        // The paragraph starts after the previous '\n', found by stepping back, and ends after its
        // own '\n', or at the text's end if none follows.
        auto paragraph = [&](int at) -> std::pair<int, int> {
            int start = at;
            while (start > 0 && model.at(start - 1) != u'\n')
                --start;
            const qsizetype newline = model.indexOf(u'\n', at);
            return {start, newline < 0 ? count : int(newline) + 1};
        };
        const auto [start, end] = paragraph(offset);
        if (side == Side::At)
            return answer(start, end);
        if (side == Side::Before)
            return start == 0 ? QString() : [&] {
                const auto [s, e] = paragraph(start - 1);
                return answer(s, e);
            }();
        return end >= count ? QString() : [&] {
            const auto [s, e] = paragraph(end);
            return answer(s, e);
        }();
    }
    case QAccessible::CharBoundary:
    case QAccessible::WordBoundary:
    case QAccessible::SentenceBoundary:
        break;
    }
    // Qt's rules over the visual line and its neighbours: a word or sentence
    // of the hex text may run for megabytes, but a reader moves by what it shows.
    const int from = offset == 0 ? 0 : lineAround(std::max(0, lineAround(offset).first - 1)).first;
    // from is the start of the visual line before the offset's, and to is the end of the one
    // after, so the rules see up to three lines. Example: lines of 16 units and offset 40 give
    // from 16, to 64 and a local offset of 24.
    const int to = lineAround(std::min(count, lineAround(offset).second)).second;
    const Excerpt excerpt(slice(from, to));
    int start = -1;
    int end = -1;
    QString found;
    const int local = offset - from;
    // These calls run Qt's default implementations against the excerpt; their offsets are relative
    // to from and are shifted back below.
    if (side == Side::Before)
        found = excerpt.QAccessibleTextInterface::textBeforeOffset(local, boundaryType, &start, &end);
    else if (side == Side::At)
        found = excerpt.QAccessibleTextInterface::textAtOffset(local, boundaryType, &start, &end);
    else
        found = excerpt.QAccessibleTextInterface::textAfterOffset(local, boundaryType, &start, &end);
    // When nothing is found, both out-offsets stay at -1, as set on entry.
    if (start < 0 || end < 0)
        return {};
    *startOffset = start + from;
    *endOffset = end + from;
    return found;
}

QString BufferAccessible::textBeforeOffset(int offset, QAccessible::TextBoundaryType boundaryType, int *startOffset,
                                           int *endOffset) const
{
    return textNear(Side::Before, offset, boundaryType, startOffset, endOffset);
}

QString BufferAccessible::textAtOffset(int offset, QAccessible::TextBoundaryType boundaryType, int *startOffset,
                                       int *endOffset) const
{
    return textNear(Side::At, offset, boundaryType, startOffset, endOffset);
}

QString BufferAccessible::textAfterOffset(int offset, QAccessible::TextBoundaryType boundaryType, int *startOffset,
                                          int *endOffset) const
{
    return textNear(Side::After, offset, boundaryType, startOffset, endOffset);
}

QString BufferAccessible::attributes(int offset, int *startOffset, int *endOffset) const
{
    // One font and colour for all: the whole text is one run.
    const bool valid = offset >= 0 && offset <= characterCount();
    *startOffset = valid ? 0 : -1;
    *endOffset = valid ? characterCount() : -1;
    return {};
}

// ---------------------------------------------------------------- geometry

QRect BufferAccessible::characterRect(int offset) const
{
    // Unlike the other range checks, this one excludes the offset just past the last character,
    // which has no cell.
    if (offset < 0 || offset >= characterCount())
        return {};
    const QRect cell = edit()->characterRect(offset);
    // characterRect is in viewport coordinates, while Qt wants screen coordinates.
    return QRect(edit()->viewport()->mapToGlobal(cell.topLeft()), cell.size());
}

int BufferAccessible::offsetAtPoint(const QPoint &point) const
{
    const qsizetype at = edit()->characterAt(edit()->viewport()->mapFromGlobal(point));
    // A negative result from characterAt means no character is under the point, and it is passed
    // on as -1.
    return at < 0 ? -1 : toInt(at);
}

void BufferAccessible::scrollToSubstring(int startIndex, int endIndex)
{
    // Only the start is scrolled to; the end is checked but not otherwise used.
    if (startIndex >= 0 && startIndex <= endIndex && endIndex <= characterCount())
        edit()->scrollToPosition(startIndex);
}

// ---------------------------------------------------------------- editing

void BufferAccessible::deleteText(int startOffset, int endOffset)
{
    // Empty ranges and empty insertions stop here, so no empty edit reaches the box.
    if (startOffset < endOffset)
        replaceText(startOffset, endOffset, QString());
}

void BufferAccessible::insertText(int offset, const QString &text)
{
    if (!text.isEmpty())
        replaceText(offset, offset, text);
}

void BufferAccessible::replaceText(int startOffset, int endOffset, const QString &text)
{
    // A read-only box, or a range outside the text, leaves everything unchanged.
    if (edit()->isReadOnly() || startOffset < 0 || endOffset < startOffset || endOffset > characterCount())
        return;
    // Selected and replaced as typing does: undo, the byte count and the
    // graph follow.
    edit()->setSelection(startOffset, endOffset - startOffset);
    edit()->insertText(text);
}

// ---------------------------------------------------------------- announcements

QString announcedText(const TextModel &text, qsizetype position, qsizetype length)
{
    // The announced text is capped at AnnouncedTextLimit. If the cut leaves a high surrogate as
    // the last unit, that unit is dropped, so the event never ends in half a pair. The text is
    // read from the model at position, so the model must already hold the insertion.
    if (length > AnnouncedTextLimit) {
        length = AnnouncedTextLimit;
        if (text.at(position + length - 1).isHighSurrogate())
            --length;
    }
    return text.mid(position, length);
}

void announceBufferEdit(BufferEdit *edit, qsizetype position, const QString &removed, qsizetype inserted)
{
    QAccessibleInterface *iface = QAccessible::queryAccessibleInterface(edit);
    if (!iface)
        return;
    // Nothing is sent for an empty change. Otherwise the event kind follows which side is empty:
    // insert, remove, or both as an update. The removed text comes from the caller, because the
    // model no longer holds it.
    if (removed.isEmpty() && inserted == 0)
        return;
    const QString insertedText = announcedText(edit->model(), position, inserted);
    if (removed.isEmpty()) {
        QAccessibleTextInsertEvent event(iface, toInt(position), insertedText);
        QAccessible::updateAccessibility(&event);
    } else if (inserted == 0) {
        QAccessibleTextRemoveEvent event(iface, toInt(position), removed);
        QAccessible::updateAccessibility(&event);
    } else {
        QAccessibleTextUpdateEvent event(iface, toInt(position), removed, insertedText);
        QAccessible::updateAccessibility(&event);
    }
}

void announceBufferCursor(BufferEdit *edit)
{
    // dynamic_cast is used because the interface Qt returns for the box may be of another kind,
    // and then nothing is sent.
    auto *iface = dynamic_cast<BufferAccessible *>(QAccessible::queryAccessibleInterface(edit));
    if (!iface)
        return;
    const int cursor = toInt(edit->cursorPosition());
    // Without a selection both ends are 0, and that is the value compared and reported.
    const int start = edit->hasSelection() ? toInt(edit->selectionStart()) : 0;
    const int end = edit->hasSelection() ? toInt(edit->selectionEnd()) : 0;
    // toldCursor and the told selection bounds hold what was last sent, so a call made when
    // nothing has moved sends no event.
    if (cursor != iface->toldCursor) {
        iface->toldCursor = cursor;
        QAccessibleTextCursorEvent event(iface, cursor);
        QAccessible::updateAccessibility(&event);
    }
    if (start != iface->toldSelectionStart || end != iface->toldSelectionEnd) {
        iface->toldSelectionStart = start;
        iface->toldSelectionEnd = end;
        QAccessibleTextSelectionEvent event(iface, start, end);
        event.setCursorPosition(cursor);
        QAccessible::updateAccessibility(&event);
    }
}
