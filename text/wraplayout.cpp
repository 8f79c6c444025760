/*
 * Keeps, for a TextModel, a list of paragraphs (runs ended by '\n'), each holding its first unit,
 * its first visual line and, when it has any, the sorted offsets of its surrogate pairs. From
 * these alone, a line's bounds and the line of a position follow by binary search and arithmetic.
 * rebuild() scans the whole text. setCharactersPerLine() only renumbers lines, because pair
 * offsets do not depend on the width. changed() rescans just the paragraphs an edit touched and
 * shifts the rest, so it must run after the model already holds the edit, while the old layout is
 * still in place.
 */
#include "text/wraplayout.h"

#include "text/textmodel.h"

#include <algorithm>
#include <iterator>
#include <type_traits>

namespace {

// True if any unit in [p, p + n) is a surrogate, high or low: masking with 0xF800 maps exactly the
// range 0xD800 to 0xDFFF onto 0xD800.
bool hasSurrogates(const char16_t *p, qsizetype n)
{
    // No early exit, so the compiler can check many units at a time.
    bool any = false;
    for (qsizetype i = 0; i < n; ++i)
        any |= (p[i] & 0xF800) == 0xD800;
    return any;
}

// Returns the first surrogate unit at or after from, or end if there is none. Whole blocks of 64
// units are skipped while hasSurrogates finds them free, then the rest is stepped through one unit
// at a time; the block size sets only the stride, not the answer.
qsizetype nextSurrogate(const char16_t *p, qsizetype from, qsizetype end)
{
    constexpr qsizetype Block = 64;
    while (end - from >= Block && !hasSurrogates(p + from, Block))
        from += Block;
    while (from < end && (p[from] & 0xF800) != 0xD800)
        ++from;
    return from;
}

} // namespace

WrapLayout::WrapLayout(const TextModel &text, qsizetype charactersPerLine)
    : text_(text), perLine_(std::max<qsizetype>(1, charactersPerLine))
{
    rebuild();
}

WrapLayout::~WrapLayout() = default;

void WrapLayout::setCharactersPerLine(qsizetype perLine)
{
    perLine = std::max<qsizetype>(1, perLine);
    if (perLine == perLine_)
        return;
    perLine_ = perLine;
    relayoutLines();
}

// Appends where the surrogate pairs wholly inside [from, to) start, counted
// from base. Only a wide text can hold surrogates.
void WrapLayout::findPairs(qsizetype from, qsizetype to, qsizetype base, Offsets &out) const
{
    if (!text_.isWide() || from >= to)
        return;
    // Only a UTF-16 view can hold a pair; any other kind of view the model hands over adds
    // nothing.
    text_.visit(from, to - from, [&](auto view) {
        if constexpr (std::is_same_v<decltype(view), QStringView>) {
            // p[i] is the unit at position i.
            const char16_t *p = view.utf16() - from;
            for (qsizetype i = nextSurrogate(p, from, to); i < to; i = nextSurrogate(p, i, to)) {
                // A high surrogate counts only with a low one right after it and before to, so a
                // high unit at to - 1 is left out. A lone surrogate is stepped over by one unit
                // and takes a cell of its own. Example: a pair at units 7 and 8 with base 5 pushes
                // 2, and the scan goes on from 9.
                if (i + 1 < to && QChar::isHighSurrogate(p[i]) && QChar::isLowSurrogate(p[i + 1])) {
                    out.push_back(i - base);
                    i += 2;
                } else {
                    ++i;
                }
            }
        }
    });
}

void WrapLayout::rebuild()
{
    paragraphs_.clear();
    const qsizetype size = text_.size();
    qsizetype start = 0;
    qsizetype line = 0;
    // Once the last '\n' is found, the rest is one paragraph without a look.
    qsizetype lineFeeds = text_.lineFeeds();
    // Each round lays out one paragraph, from start to the next '\n' or the text's end. An empty
    // text, or one ending in '\n', still gets a final empty paragraph of one line, so lineCount_
    // is at least 1.
    for (;;) {
        const qsizetype newline = lineFeeds-- > 0 ? text_.indexOf(u'\n', start) : -1;
        const qsizetype end = newline < 0 ? size : newline;
        Paragraph p;
        p.start = start;
        p.firstLine = line;
        Offsets pairs;
        findPairs(start, end, start, pairs);
        // Pairs are stored only when there are any, so a paragraph without them costs no
        // allocation and takes the plain path in countLines and lineStartOffset.
        if (!pairs.empty())
            p.pairs = std::make_unique<Offsets>(std::move(pairs));
        line += countLines(p, end);
        paragraphs_.push_back(std::move(p));
        if (newline < 0)
            break;
        start = newline + 1;
    }
    // Room for more lines, so that the first new ones do not move them all.
    paragraphs_.reserve(paragraphs_.size() + paragraphs_.size() / 8 + 16);
    lineCount_ = line;
}

void WrapLayout::relayoutLines()
{
    // Starts and pair offsets do not depend on the width, so one pass renumbering firstLine and
    // lineCount_ is enough.
    qsizetype line = 0;
    for (std::size_t k = 0; k < paragraphs_.size(); ++k) {
        paragraphs_[k].firstLine = line;
        line += countLines(paragraphs_[k], paragraphEnd(k));
    }
    lineCount_ = line;
}

void WrapLayout::changed(qsizetype position, qsizetype removed, qsizetype inserted)
{
    // Only the paragraphs the change touched are laid out anew: of the text
    // around the change only a unit on either side is read again, and the
    // paragraphs after it only move.
    const qsizetype delta = inserted - removed;
    // Both are looked up in the old layout, before any paragraph moves: a holds the change's
    // start, b holds the old unit just after the removed range, and a through b are the paragraphs
    // replaced.
    const std::size_t a = paragraphAt(position);
    const std::size_t b = paragraphAt(position + removed);
    const bool later = b + 1 < paragraphs_.size();
    const qsizetype oldLinesEnd = later ? paragraphs_[b + 1].firstLine : lineCount_;
    // regionEnd is where the run of a through b ends in the new text: the old '\n' after b moved
    // by delta, or the new text's end. Example: paragraphs at 0 and 10 with "x\ny" inserted at 4
    // give regionEnd 12 and insertedEnd 7.
    const qsizetype regionEnd = later ? paragraphs_[b + 1].start - 1 + delta : text_.size();
    const qsizetype insertedEnd = position + inserted;
    const qsizetype headLength = position - paragraphs_[a].start;
    // tailFrom is where, inside the old paragraph b, the text kept after the removed range begins;
    // b's pair offsets from there on stay valid and only move.
    const qsizetype tailFrom = position + removed - paragraphs_[b].start;
    const Offsets *headPairs = paragraphs_[a].pairs.get();
    const Offsets *tailPairs = paragraphs_[b].pairs.get();

    std::vector<Paragraph> fresh;
    qsizetype start = paragraphs_[a].start;
    qsizetype line = paragraphs_[a].firstLine;
    qsizetype from = position;
    for (;;) {
        // Only the inserted units can hold a new '\n', since the '\n's that ended paragraphs a
        // through b - 1 all lay in the removed range. In the example the '\n' at 5 closes [0, 5),
        // and the last paragraph runs from 6 to 12.
        const qsizetype newline = text_.indexOf(u'\n', from, insertedEnd);
        const bool first = fresh.empty();
        const bool last = newline < 0;
        const qsizetype end = last ? regionEnd : newline;
        Offsets pairs;
        if (first && headPairs) {
            for (const qsizetype offset : *headPairs) {
                // A head pair is kept only if both its units lie before position. A pair whose low
                // unit sat at position is dropped here and, if still whole, found again by the
                // scan from position - 1.
                if (offset + 2 > headLength)
                    break;
                pairs.push_back(offset);
            }
        }
        // The inserted units, and one more on either side: a pair may have
        // formed across either edge of the change.
        findPairs(first ? std::max(start, position - 1) : start, last ? std::min(end, insertedEnd + 1) : end, start,
                  pairs);
        // Tail pairs follow the inserted units, so their offsets move from old paragraph b to the
        // new last paragraph. Head pairs end by position - 2, scanned ones start below insertedEnd
        // and tail ones at insertedEnd or later, so the list stays sorted as lineStartOffset and
        // lineOf need.
        if (last && tailPairs) {
            for (const qsizetype offset : *tailPairs)
                if (offset >= tailFrom)
                    pairs.push_back(offset - tailFrom + insertedEnd - start);
        }
        Paragraph p;
        p.start = start;
        p.firstLine = line;
        if (!pairs.empty())
            p.pairs = std::make_unique<Offsets>(std::move(pairs));
        line += countLines(p, end);
        fresh.push_back(std::move(p));
        if (last)
            break;
        start = newline + 1;
        from = newline + 1;
    }

    const auto first = paragraphs_.begin() + qsizetype(a);
    const std::size_t old = b - a + 1;
    const std::size_t common = std::min(old, fresh.size());
    // The fresh paragraphs overwrite the old slots a through b first, and only the surplus is
    // inserted or the shortfall erased, so later paragraphs are shifted at most once.
    std::move(fresh.begin(), fresh.begin() + qsizetype(common), first);
    if (fresh.size() > old)
        paragraphs_.insert(first + qsizetype(old), std::make_move_iterator(fresh.begin() + qsizetype(old)),
                           std::make_move_iterator(fresh.end()));
    else if (fresh.size() < old)
        paragraphs_.erase(first + qsizetype(common), first + qsizetype(old));

    // Later paragraphs only move: starts by delta, first lines by the change in the lines the
    // region takes. The loop is skipped when neither changed.
    const qsizetype lineDelta = line - oldLinesEnd;
    if (delta != 0 || lineDelta != 0) {
        for (std::size_t k = a + fresh.size(); k < paragraphs_.size(); ++k) {
            paragraphs_[k].start += delta;
            paragraphs_[k].firstLine += lineDelta;
        }
    }
    lineCount_ += lineDelta;
}

qsizetype WrapLayout::paragraphEnd(std::size_t k) const
{
    // A paragraph ends at the '\n' just before the next one's start, and that '\n' is not part of
    // it; the last paragraph ends at the text's end.
    return k + 1 < paragraphs_.size() ? paragraphs_[k + 1].start - 1 : text_.size();
}

qsizetype WrapLayout::paragraphLines(std::size_t k) const
{
    return (k + 1 < paragraphs_.size() ? paragraphs_[k + 1].firstLine : lineCount_) - paragraphs_[k].firstLine;
}

qsizetype WrapLayout::countLines(const Paragraph &paragraph, qsizetype end) const
{
    // Cells are units less one per pair. An empty paragraph still takes one line; others round up.
    // Example: 10 units with one pair at perLine_ 4 make 9 cells and 3 lines.
    const qsizetype cells = end - paragraph.start - (paragraph.pairs ? qsizetype(paragraph.pairs->size()) : 0);
    return cells == 0 ? 1 : (cells + perLine_ - 1) / perLine_;
}

qsizetype WrapLayout::lineStartOffset(const Paragraph &paragraph, qsizetype line) const
{
    // Line j starts at cell j * perLine_; each pair before that cell adds a unit.
    const qsizetype cell = line * perLine_;
    if (!paragraph.pairs)
        return cell;
    const Offsets &pairs = *paragraph.pairs;
    std::size_t low = 0;
    std::size_t high = pairs.size();
    while (low < high) {
        const std::size_t mid = (low + high) / 2;
        if (pairs[mid] - qsizetype(mid) < cell)
            low = mid + 1;
        else
            high = mid;
    }
    return cell + qsizetype(low);
}

std::size_t WrapLayout::paragraphAt(qsizetype position) const
{
    // Finds the last paragraph starting at or before position, so a position on a '\n' belongs to
    // the paragraph that '\n' ends.
    const auto after = std::upper_bound(paragraphs_.begin(), paragraphs_.end(), position,
                                        [](qsizetype p, const Paragraph &paragraph) { return p < paragraph.start; });
    return std::size_t(after - paragraphs_.begin()) - 1;
}

WrapLayout::Line WrapLayout::line(qsizetype l) const
{
    l = std::clamp<qsizetype>(l, 0, lineCount_ - 1);
    const auto after
        = std::upper_bound(paragraphs_.begin(), paragraphs_.end(), l,
                           [](qsizetype v, const Paragraph &paragraph) { return v < paragraph.firstLine; });
    const std::size_t k = std::size_t(after - paragraphs_.begin()) - 1;
    const Paragraph &p = paragraphs_[k];
    const qsizetype j = l - p.firstLine;
    Line result;
    result.start = p.start + lineStartOffset(p, j);
    // A line is wrapped when it is not its paragraph's last. Its end is then the next line's
    // start; otherwise it is the paragraph's end before its '\n'.
    result.wrapped = j + 1 < paragraphLines(k);
    result.end = result.wrapped ? p.start + lineStartOffset(p, j + 1) : paragraphEnd(k);
    return result;
}

qsizetype WrapLayout::lineOf(qsizetype position, bool atLineEnd) const
{
    const std::size_t k = paragraphAt(position);
    const Paragraph &p = paragraphs_[k];
    const qsizetype offset = position - p.start;
    const qsizetype pairsBefore
        = p.pairs ? std::lower_bound(p.pairs->begin(), p.pairs->end(), offset) - p.pairs->begin() : 0;
    const qsizetype cell = offset - pairsBefore;
    // Clamped so that a paragraph end that exactly fills its last line stays on that line.
    // Example: 8 cells at perLine_ 4 give cell 8 and j 2, clamped to 1.
    qsizetype j = std::min(cell / perLine_, paragraphLines(k) - 1);
    // At a wrap point the same position starts the lower line and ends the upper one; atLineEnd
    // picks the upper. Cell 0 of a paragraph has no upper line within it, hence j > 0.
    if (atLineEnd && j > 0 && cell == j * perLine_)
        --j;
    return p.firstLine + j;
}

bool WrapLayout::pairAt(qsizetype i, qsizetype end) const
{
    return i + 1 < end && text_.at(i).isHighSurrogate() && text_.at(i + 1).isLowSurrogate();
}

qsizetype WrapLayout::cellsBetween(qsizetype from, qsizetype to) const
{
    // A text that is not wide has no surrogates, so each unit is one cell. On both paths, from >
    // to gives 0.
    if (!text_.isWide())
        return std::max<qsizetype>(0, to - from);
    qsizetype cells = 0;
    for (qsizetype i = from; i < to; ++cells)
        i += pairAt(i, to) ? 2 : 1;
    return cells;
}

qsizetype WrapLayout::positionInLine(const Line &line, qsizetype cells) const
{
    // Clamped to the line's length, so a negative or oversized count lands on the line's start or
    // end. The wide path stops at the end the same way, since pairAt never lets a pair cross it.
    if (!text_.isWide())
        return line.start + std::clamp<qsizetype>(cells, 0, line.end - line.start);
    qsizetype i = line.start;
    for (; cells > 0 && i < line.end; --cells)
        i += pairAt(i, line.end) ? 2 : 1;
    return i;
}
