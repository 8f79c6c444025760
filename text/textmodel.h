#pragma once
// The buffer box's text without the box: storage, edits, the undo history
// with its merging rules, and counting.
//
// Positions and lengths are UTF-16 units, as in a QString. Callers ask the
// model, never a QString of the whole text: the storage is a gap buffer that
// holds one byte per unit while every unit fits into Latin-1 (a buffer of
// hexadecimal pairs), and switches to two bytes per unit for good when a
// wider unit is typed or pasted. Typing at one spot moves the gap there once;
// every later keystroke there costs the same at any length.

#include <QChar>
#include <QLatin1StringView>
#include <QString>
#include <QStringView>
#include <algorithm>
#include <memory>
#include <optional>
#include <utility>
#include <vector>

// A Latin-1 text built outside a model (one byte per unit, uninitialised
// until the builder writes it) and handed over whole with
// TextModel::setText. It leaves room after the text for the first edits.
class Latin1Text {
public:
    Latin1Text() = default;
    explicit Latin1Text(qsizetype size);
    Latin1Text(Latin1Text &&other) noexcept { *this = std::move(other); }
    Latin1Text &operator=(Latin1Text &&other) noexcept
    {
        data_ = std::move(other.data_);
        size_ = std::exchange(other.size_, 0);
        capacity_ = std::exchange(other.capacity_, 0);
        lineFeeds_ = std::exchange(other.lineFeeds_, -1);
        return *this;
    }
    char *data() { return data_.get(); }
    // The builder wrote no '\n' (digits only, say): the model then need not
    // look for one.
    void markWithoutLineFeeds() { lineFeeds_ = 0; }
    // Shortens the text (size at most size()).
    void truncate(qsizetype size)
    {
        if (size < size_ && lineFeeds_ > 0)
            lineFeeds_ = -1;
        size_ = std::min(size, size_);
    }
    const char *data() const { return data_.get(); }
    qsizetype size() const { return size_; }

private:
    friend class TextModel;
    std::unique_ptr<char[]> data_;
    qsizetype size_ = 0;
    qsizetype capacity_ = 0;
    qsizetype lineFeeds_ = -1; // not counted yet
};

class TextModel {
public:
    // How an edit may join the last undo step: typing (nothing removed) and
    // deleting (nothing inserted) at the spot where the last edit of the same
    // kind left the cursor.
    enum class Merge { None, Typing, Backspace, Delete };
    // A change to make: the units [position, position + removed) become
    // `inserted`.
    struct Change {
        qsizetype position = 0;
        qsizetype removed = 0;
        QString inserted;
    };

    TextModel();
    ~TextModel();
    TextModel(const TextModel &) = delete;
    TextModel &operator=(const TextModel &) = delete;

    // ------------------------------------------------------------ reading
    qsizetype size() const;
    bool isEmpty() const { return size() == 0; }
    // The unit at i (0 <= i < size()).
    QChar at(qsizetype i) const;
    QString mid(qsizetype position, qsizetype length) const;
    // The whole text as one QString: a copy, for tests and small texts.
    QString text() const;
    bool operator==(QStringView other) const;
    bool operator==(QLatin1StringView other) const;
    // First place of the unit in [from, to) (to -1: the end); -1 when none.
    qsizetype indexOf(QChar unit, qsizetype from = 0, qsizetype to = -1) const;
    // Does the position fall between the halves of a surrogate pair?
    bool splitsPair(qsizetype position) const;
    // Code points, a lone surrogate counting as one (the rule of
    // CharacterCount); follows every edit without recounting.
    qsizetype characters() const;
    // Number of '\n' units; follows every edit without recounting, so that
    // looking for line ends in a text without any costs nothing.
    qsizetype lineFeeds() const { return lineFeeds_; }
    // True once the storage holds two bytes per unit; only then can the text
    // hold surrogates at all.
    bool isWide() const { return wide_; }

    // Calls f with a view of the units [from, from + length) as they are
    // stored: a QLatin1StringView while narrow, a QStringView once wide.
    // The view lasts until the next change. May move the gap out of the range.
    template <typename F>
    decltype(auto) visit(qsizetype from, qsizetype length, F &&f) const
    {
        if (wide_)
            return f(QStringView(wideRange(from, length), length));
        return f(QLatin1StringView(narrowRange(from, length), length));
    }
    template <typename F>
    decltype(auto) visit(F &&f) const
    {
        return visit(0, size(), std::forward<F>(f));
    }

    // ------------------------------------------------------------ changes
    // Replaces everything and forgets the history.
    void setText(QStringView text);
    void setText(Latin1Text &&text);
    // Hands over the text and its memory when stored one byte a character,
    // leaving the model empty and without history; otherwise none, and the
    // model unchanged.
    std::optional<Latin1Text> takeLatin1();
    // Changes the text without touching the history.
    void replace(qsizetype position, qsizetype removed, QStringView inserted);

    // ------------------------------------------------------------ history
    // Records the change about to be made by an edit with the cursor at
    // `cursor`: joins the last undo step when the merge kind and the spot
    // match, clears what could be redone. False, recording nothing, when the
    // change would change nothing. The caller then makes the change.
    bool record(qsizetype position, qsizetype removed, QStringView inserted, Merge merge, qsizetype cursor);
    // Takes the last step off the undo list (onto the redo list) and returns
    // the change that takes it back; the caller makes that change. None when
    // there is nothing to undo. Redo likewise.
    std::optional<Change> takeUndo();
    std::optional<Change> takeRedo();
    void clearHistory();
    // The next edit starts a new undo step (a click, a program's change).
    void closeUndoStep() { merge_ = Merge::None; }
    bool isUndoAvailable() const { return !undo_.empty(); }
    bool isRedoAvailable() const { return !redo_.empty(); }
    // Steps that can be undone; an edit that joins the last step adds none.
    std::size_t undoSteps() const { return undo_.size(); }

    // record() and replace() in one, for callers without a view to update.
    bool edit(qsizetype position, qsizetype removed, QStringView inserted, Merge merge, qsizetype cursor);
    bool undo();
    bool redo();

private:
    template <typename View>
    bool equals(View other) const;
    struct Step {
        qsizetype position = 0;
        QString removed;
        QString inserted;
    };
    template <typename T>
    class Gap;

    const char *narrowRange(qsizetype from, qsizetype length) const;
    const char16_t *wideRange(qsizetype from, qsizetype length) const;
    void widen();
    qsizetype pairsAround(qsizetype from, qsizetype to) const;
    qsizetype lineFeedsIn(qsizetype from, qsizetype length) const;
    std::optional<Change> take(std::vector<Step> &from, std::vector<Step> &to, bool undoing);

    std::unique_ptr<Gap<char>> narrow_;
    std::unique_ptr<Gap<char16_t>> wideStore_;
    bool wide_ = false;
    qsizetype pairs_ = 0; // surrogate pairs in the text
    qsizetype lineFeeds_ = 0;

    std::vector<Step> undo_;
    std::vector<Step> redo_;
    Merge merge_ = Merge::None;
    qsizetype mergeEnd_ = 0; // where the last merging edit's inserted text ends
};
