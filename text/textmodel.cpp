/*
 * Implements TextModel as a gap buffer kept in one of two unit widths, with running counters and
 * an undo history. Gap<T> holds the units. narrow_ is used while every unit fits Latin-1, and
 * widen() copies the text into the char16_t store once a wider unit arrives; the store never goes
 * back to narrow. Every text change goes through replace(), which adjusts lineFeeds_ and pairs_
 * from the edited range alone. record() turns edits into undo steps and merges runs of typing or
 * deleting, and take() moves a step between the two lists and returns the change that the caller
 * then applies through replace().
 */
#include "text/textmodel.h"

#include <algorithm>
#include <cstdint>
#include <cstring>
#include <sys/mman.h>

namespace {

// Room left after a text for the edits to come: the gap grows by this much
// at a time. Pages of it that no edit reaches are never touched.
qsizetype slackFor(qsizetype size)
{
    // A 1 MiB text (1048576 units) gets 32768 units of slack, and any text under 128 KiB units
    // gets the 4096 minimum.
    return std::max<qsizetype>(4096, size / 32);
}

bool isHigh(char16_t u) { return u >= 0xD800 && u <= 0xDBFF; }
bool isLow(char16_t u) { return u >= 0xDC00 && u <= 0xDFFF; }

qsizetype countLineFeeds(const char *p, qsizetype n)
{
    qsizetype count = 0;
    const char *const end = p + n;
    // Each memchr jumps to the next '\n', and the loop ends when no more remain in [p, end).
    while (const void *hit = std::memchr(p, '\n', std::size_t(end - p))) {
        ++count;
        p = static_cast<const char *>(hit) + 1;
    }
    return count;
}

qsizetype countLineFeeds(const char16_t *p, qsizetype n)
{
    return QStringView(p, n).count(u'\n');
}

// Fresh memory costs a page fault per 4 KiB page, which for a large text
// takes longer than writing it: ask the system for 2 MiB pages over the
// whole ones inside the block (only advice; it may not have any).
void adviseLargePages(void *memory, std::size_t size)
{
#ifdef MADV_HUGEPAGE
    constexpr std::uintptr_t Large = std::uintptr_t(2) << 20;
    const auto at = reinterpret_cast<std::uintptr_t>(memory);
    // The start is rounded up and the end rounded down to a 2 MiB boundary. A 5 MiB block at
    // 0x100000 gives the range 0x200000..0x600000, which is 4 MiB of advice.
    const std::uintptr_t from = (at + Large - 1) & ~(Large - 1);
    const std::uintptr_t to = (at + size) & ~(Large - 1);
    if (to > from)
        ::madvise(reinterpret_cast<void *>(from), to - from, MADV_HUGEPAGE);
#else
    (void)memory;
    (void)size;
#endif
}

bool fitsLatin1(QStringView text)
{
    // No early exit, so the compiler can check many units at a time.
    char16_t wider = 0;
    for (const QChar c : text)
        wider |= c.unicode() & 0xFF00;
    return wider == 0;
}

} // namespace

// ---------------------------------------------------------------- the gap buffer

// Units [0, gapStart_) are stored at the front, [gapStart_, size_) after a
// gap of capacity_ - size_ unused units.
template <typename T>
class TextModel::Gap {
public:
    // The text starts in one piece with the gap as the tail, so gapStart_ equals size.
    Gap(std::unique_ptr<T[]> data, qsizetype size, qsizetype capacity)
        : data_(std::move(data)), size_(size), capacity_(capacity), gapStart_(size)
    {
    }

    qsizetype size() const { return size_; }
    qsizetype capacity() const { return capacity_; }
    // The memory, the text in one piece at its start.
    std::unique_ptr<T[]> release()
    {
        moveGap(size_);
        size_ = capacity_ = gapStart_ = 0;
        return std::move(data_);
    }
    // Indices at or past gapStart_ skip the gap. With capacity 10, size 6 and gapStart_ 2, the gap
    // is 4 wide and unit 3 is stored at data_[7].
    T at(qsizetype i) const { return data_[i < gapStart_ ? i : i + gap()]; }

    // The units [from, from + length) in one piece; moves the gap out of the
    // range, to whichever end of it is nearer.
    const T *range(qsizetype from, qsizetype length)
    {
        // Only a gap strictly inside the range has to move. With from 10, length 20 and gapStart_
        // 12, the gap moves to 10, so 2 units are copied rather than 18.
        if (gapStart_ > from && gapStart_ < from + length)
            moveGap(gapStart_ - from <= from + length - gapStart_ ? from : from + length);
        // Once the gap is at or before from, the range lies after the gap in memory.
        return data_.get() + from + (from >= gapStart_ && length > 0 ? gap() : 0);
    }

    // Calls f(pointer, count) for the stored pieces of [from, from + length).
    template <typename F>
    void pieces(qsizetype from, qsizetype length, F &&f) const
    {
        const qsizetype to = from + length;
        if (from < gapStart_)
            f(data_.get() + from, std::min(to, gapStart_) - from);
        if (to > gapStart_) {
            const qsizetype start = std::max(from, gapStart_);
            f(data_.get() + start + gap(), to - start);
        }
    }

    template <typename U>
    void replace(qsizetype position, qsizetype removed, const U *inserted, qsizetype count)
    {
        // With the gap at or before the position, the removed units follow it directly, and
        // shrinking size_ below folds them into the gap.
        if (gapStart_ <= position) {
            moveGap(position);
        } else if (gapStart_ >= position + removed) {
            // With the gap after the removed units, the gap is moved to their end and then widened
            // back to the position, so the removed units become gap.
            moveGap(position + removed);
            gapStart_ = position;
        } else {
            gapStart_ = position; // the gap was inside the removed units
        }
        // Lowering size_ widens gap(), which swallows the removed units that stand after the gap.
        size_ -= removed;
        if (gap() < count)
            grow(count);
        T *out = data_.get() + gapStart_;
        // The narrow store receives only units up to 0xFF, because TextModel::replace widens
        // first, so this conversion keeps every value.
        for (qsizetype i = 0; i < count; ++i)
            out[i] = T(inserted[i]);
        gapStart_ += count;
        size_ += count;
    }

private:
    qsizetype gap() const { return capacity_ - size_; }

    void moveGap(qsizetype to)
    {
        T *d = data_.get();
        if (to < gapStart_)
            std::memmove(d + to + gap(), d + to, std::size_t(gapStart_ - to) * sizeof(T));
        else if (to > gapStart_)
            std::memmove(d + gapStart_, d + gapStart_ + gap(), std::size_t(to - gapStart_) * sizeof(T));
        gapStart_ = to;
    }

    void grow(qsizetype needed)
    {
        // The new block holds the text, the insertion and fresh slack. The units after the gap are
        // copied to its very end, so the gap stays at gapStart_ and is now wider.
        const qsizetype capacity = size_ + needed + slackFor(size_ + needed);
        std::unique_ptr<T[]> data(new T[std::size_t(capacity)]);
        const qsizetype after = size_ - gapStart_;
        std::memcpy(data.get(), data_.get(), std::size_t(gapStart_) * sizeof(T));
        std::memcpy(data.get() + capacity - after, data_.get() + capacity_ - after, std::size_t(after) * sizeof(T));
        data_ = std::move(data);
        capacity_ = capacity;
    }

    std::unique_ptr<T[]> data_;
    qsizetype size_ = 0;
    qsizetype capacity_ = 0;
    qsizetype gapStart_ = 0;
};

// ---------------------------------------------------------------- reading

Latin1Text::Latin1Text(qsizetype size)
    : data_(new char[std::size_t(size + slackFor(size))]), size_(size), capacity_(size + slackFor(size))
{
    // Advice is given before the builder writes, since the first write to each page is what
    // faults.
    adviseLargePages(data_.get(), std::size_t(capacity_));
}

// An empty text fits Latin-1, so a new model starts narrow. wide_ always tells which of the two
// stores is the one set.
TextModel::TextModel()
{
    setText(QStringView());
}

TextModel::~TextModel() = default;

qsizetype TextModel::size() const
{
    return wide_ ? wideStore_->size() : narrow_->size();
}

QChar TextModel::at(qsizetype i) const
{
    // Going through unsigned char maps bytes 0x80 to 0xFF to U+0080 to U+00FF instead of
    // sign-extending them.
    return wide_ ? QChar(wideStore_->at(i)) : QChar(char16_t(static_cast<unsigned char>(narrow_->at(i))));
}

QString TextModel::mid(qsizetype position, qsizetype length) const
{
    // Requests past the end are clipped, so on 12 units mid(8, 10) gives the last 4 units and
    // mid(20, 5) gives an empty string.
    position = std::clamp<qsizetype>(position, 0, size());
    length = std::clamp<qsizetype>(length, 0, size() - position);
    QString out(length, Qt::Uninitialized);
    auto *p = reinterpret_cast<char16_t *>(out.data());
    if (wide_) {
        wideStore_->pieces(position, length, [&](const char16_t *units, qsizetype n) {
            std::memcpy(p, units, std::size_t(n) * sizeof(char16_t));
            p += n;
        });
    } else {
        narrow_->pieces(position, length, [&](const char *units, qsizetype n) {
            for (qsizetype i = 0; i < n; ++i)
                p[i] = static_cast<unsigned char>(units[i]);
            p += n;
        });
    }
    return out;
}

QString TextModel::text() const
{
    return mid(0, size());
}

template <typename View>
bool TextModel::equals(View other) const
{
    if (other.size() != size())
        return false;
    bool same = true;
    qsizetype at = 0;
    // Each stored piece is compared with the slice of other at the same offset, and after the
    // first mismatch the comparisons stop.
    const auto compare = [&](auto piece) {
        same = same && piece.compare(other.mid(at, piece.size())) == 0;
        at += piece.size();
    };
    if (wide_)
        wideStore_->pieces(0, size(), [&](const char16_t *units, qsizetype n) { compare(QStringView(units, n)); });
    else
        narrow_->pieces(0, size(), [&](const char *units, qsizetype n) { compare(QLatin1StringView(units, n)); });
    return same;
}

bool TextModel::operator==(QStringView other) const
{
    return equals(other);
}

bool TextModel::operator==(QLatin1StringView other) const
{
    return equals(other);
}

qsizetype TextModel::indexOf(QChar unit, qsizetype from, qsizetype to) const
{
    from = std::max<qsizetype>(from, 0);
    to = to < 0 ? size() : std::min(to, size());
    // The kept line-feed count answers a '\n' search in a text without any, with no scan at all.
    if (from >= to || (unit == u'\n' && lineFeeds_ == 0))
        return -1;
    qsizetype found = -1;
    qsizetype base = from;
    if (wide_) {
        wideStore_->pieces(from, to - from, [&](const char16_t *units, qsizetype n) {
            // Only the first hit counts; later pieces just advance base, which keeps positions in
            // model terms.
            if (found < 0) {
                const qsizetype i = QStringView(units, n).indexOf(unit);
                found = i < 0 ? -1 : base + i;
            }
            base += n;
        });
    } else if (unit.unicode() <= 0xFF) {
        const char c = char(unit.unicode());
        narrow_->pieces(from, to - from, [&](const char *units, qsizetype n) {
            if (found < 0) {
                const void *hit = std::memchr(units, c, std::size_t(n));
                found = hit ? base + (static_cast<const char *>(hit) - units) : -1;
            }
            base += n;
        });
    }
    return found;
}

bool TextModel::splitsPair(qsizetype position) const
{
    // Surrogates exist only in the wide store, and a position splits a pair when a high half
    // stands just before it and a low half at it.
    return wide_ && position > 0 && position < size() && isHigh(wideStore_->at(position - 1))
        && isLow(wideStore_->at(position));
}

qsizetype TextModel::characters() const
{
    // Each surrogate pair is two units but counts as one character.
    return size() - pairs_;
}

qsizetype TextModel::lineFeedsIn(qsizetype from, qsizetype length) const
{
    qsizetype count = 0;
    if (wide_)
        wideStore_->pieces(from, length, [&](const char16_t *units, qsizetype n) { count += countLineFeeds(units, n); });
    else
        narrow_->pieces(from, length, [&](const char *units, qsizetype n) { count += countLineFeeds(units, n); });
    return count;
}

const char *TextModel::narrowRange(qsizetype from, qsizetype length) const
{
    return narrow_->range(from, length);
}

const char16_t *TextModel::wideRange(qsizetype from, qsizetype length) const
{
    return wideStore_->range(from, length);
}

// ---------------------------------------------------------------- changes

void TextModel::setText(QStringView text)
{
    const qsizetype capacity = text.size() + slackFor(text.size());
    // The narrow store is chosen whenever the text allows it, including the empty text.
    if (fitsLatin1(text)) {
        std::unique_ptr<char[]> data(new char[std::size_t(capacity)]);
        for (qsizetype i = 0; i < text.size(); ++i)
            data[i] = char(text[i].unicode());
        wideStore_.reset();
        narrow_ = std::make_unique<Gap<char>>(std::move(data), text.size(), capacity);
        wide_ = false;
        pairs_ = 0;
    } else {
        std::unique_ptr<char16_t[]> data(new char16_t[std::size_t(capacity)]);
        std::memcpy(data.get(), text.utf16(), std::size_t(text.size()) * sizeof(char16_t));
        narrow_.reset();
        wideStore_ = std::make_unique<Gap<char16_t>>(std::move(data), text.size(), capacity);
        wide_ = true;
        pairs_ = pairsAround(0, text.size());
    }
    // Counting from the input text serves both stores.
    lineFeeds_ = countLineFeeds(text.utf16(), text.size());
    clearHistory();
}

void TextModel::setText(Latin1Text &&text)
{
    // The builder's count is used when it is known (0 after markWithoutLineFeeds); otherwise the
    // bytes are counted.
    lineFeeds_ = text.lineFeeds_ >= 0 ? text.lineFeeds_ : countLineFeeds(text.data(), text.size());
    text.lineFeeds_ = -1;
    wideStore_.reset();
    narrow_ = std::make_unique<Gap<char>>(std::move(text.data_), text.size_, text.capacity_);
    // The source is left empty and uncounted, as a moved-from Latin1Text is.
    text.size_ = text.capacity_ = 0;
    wide_ = false;
    pairs_ = 0;
    clearHistory();
}

void TextModel::clearHistory()
{
    undo_.clear();
    redo_.clear();
    merge_ = Merge::None;
}

std::optional<Latin1Text> TextModel::takeLatin1()
{
    if (wide_)
        return std::nullopt;
    Latin1Text text;
    text.size_ = narrow_->size();
    text.capacity_ = narrow_->capacity();
    text.lineFeeds_ = lineFeeds_;
    // release() first moves the gap to the end, which leaves the text in one piece at the start of
    // the memory, as Latin1Text holds it.
    text.data_ = narrow_->release();
    setText(QStringView());
    return text;
}

void TextModel::widen()
{
    const qsizetype n = narrow_->size();
    const qsizetype capacity = n + slackFor(n);
    std::unique_ptr<char16_t[]> data(new char16_t[std::size_t(capacity)]);
    char16_t *out = data.get();
    // Pieces are copied in order, skipping the gap. lineFeeds_ keeps its value, and pairs_ stays 0
    // because Latin-1 holds no surrogates.
    narrow_->pieces(0, n, [&](const char *units, qsizetype count) {
        for (qsizetype i = 0; i < count; ++i)
            out[i] = static_cast<unsigned char>(units[i]);
        out += count;
    });
    narrow_.reset();
    wideStore_ = std::make_unique<Gap<char16_t>>(std::move(data), n, capacity);
    wide_ = true;
}

qsizetype TextModel::pairsAround(qsizetype from, qsizetype to) const
{
    // Pairs whose high half stands at i, for i in [from, to).
    if (!wide_)
        return 0;
    from = std::max<qsizetype>(from, 0);
    // Capping at size() - 1 keeps i + 1 inside the text.
    to = std::min(to, size() - 1);
    qsizetype count = 0;
    for (qsizetype i = from; i < to; ++i)
        count += isHigh(wideStore_->at(i)) && isLow(wideStore_->at(i + 1));
    return count;
}

void TextModel::replace(qsizetype position, qsizetype removed, QStringView inserted)
{
    // Widening happens before anything is written, so the narrow store never receives a unit above
    // 0xFF.
    if (!wide_ && !fitsLatin1(inserted))
        widen();
    // The line feeds being removed are counted before the store changes, because lineFeedsIn reads
    // those very units.
    lineFeeds_ += countLineFeeds(inserted.utf16(), inserted.size()) - lineFeedsIn(position, removed);
    if (!wide_) {
        narrow_->replace(position, removed, inserted.utf16(), inserted.size());
        return;
    }
    // Only pairs that a removed unit belongs to, or that the inserted units
    // may form with their new neighbours, can change.
    pairs_ -= pairsAround(position - 1, position + removed);
    wideStore_->replace(position, removed, inserted.utf16(), inserted.size());
    // Counting now up to the last inserted unit catches a pair it forms with the unit after it.
    pairs_ += pairsAround(position - 1, position + inserted.size());
}

// ---------------------------------------------------------------- history

bool TextModel::record(qsizetype position, qsizetype removed, QStringView inserted, Merge merge, qsizetype cursor)
{
    // The old units are read before any change. A replacement by identical text records nothing
    // and keeps the redo list.
    const QString old = mid(position, removed);
    if (old == inserted)
        return false;
    // Where the last merging edit left the cursor: after its inserted text,
    // or after the character a half it typed completed.
    const qsizetype mergeCursor = splitsPair(mergeEnd_) ? mergeEnd_ + 1 : mergeEnd_;
    bool merged = false;
    // Merging needs the same kind twice in a row, the cursor where the last merging edit left it,
    // and a step to join.
    if (merge != Merge::None && merge == merge_ && mergeCursor == cursor && !undo_.empty()) {
        Step &last = undo_.back();
        // Typing joins when it starts where the last step's insertion ends: "ab" inserted at 10,
        // then "c" typed at 12, makes one step inserting "abc".
        if (merge == Merge::Typing && removed == 0 && last.position + last.inserted.size() == position) {
            last.inserted += inserted;
            merged = true;
        } else if (merge == Merge::Backspace && inserted.isEmpty() && last.inserted.isEmpty()
                   && position + removed == last.position) {
            last.position = position;
            last.removed.prepend(old);
            merged = true;
        } else if (merge == Merge::Delete && inserted.isEmpty() && last.inserted.isEmpty() && position == last.position) {
            last.removed += old;
            merged = true;
        }
    }
    if (!merged)
        undo_.push_back(Step{position, old, inserted.toString()});
    // Any recorded edit makes the old redo steps unreachable.
    redo_.clear();
    merge_ = merge;
    mergeEnd_ = position + inserted.size();
    return true;
}

std::optional<TextModel::Change> TextModel::take(std::vector<Step> &from, std::vector<Step> &to, bool undoing)
{
    if (from.empty())
        return std::nullopt;
    Step step = std::move(from.back());
    from.pop_back();
    // Undo replaces the step's inserted units at its position with its removed text, and redo does
    // the opposite.
    Change change{step.position, undoing ? step.inserted.size() : step.removed.size(),
                  undoing ? step.removed : step.inserted};
    to.push_back(std::move(step));
    // After an undo or redo, the next edit starts a step of its own.
    merge_ = Merge::None;
    return change;
}

std::optional<TextModel::Change> TextModel::takeUndo()
{
    return take(undo_, redo_, true);
}

std::optional<TextModel::Change> TextModel::takeRedo()
{
    return take(redo_, undo_, false);
}

bool TextModel::edit(qsizetype position, qsizetype removed, QStringView inserted, Merge merge, qsizetype cursor)
{
    // Recording comes first because record() reads the units being replaced, which replace()
    // overwrites.
    if (!record(position, removed, inserted, merge, cursor))
        return false;
    replace(position, removed, inserted);
    return true;
}

bool TextModel::undo()
{
    const std::optional<Change> change = takeUndo();
    // The returned change is applied through replace(), so the counters follow undo and redo as
    // they follow edits.
    if (change)
        replace(change->position, change->removed, change->inserted);
    return change.has_value();
}

bool TextModel::redo()
{
    const std::optional<Change> change = takeRedo();
    if (change)
        replace(change->position, change->removed, change->inserted);
    return change.has_value();
}
