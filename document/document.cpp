/*
 * Keeps the window's state and announces each change through its signals. The offset fields live
 * in fields_ as the numbers they will read: storeField writes one, followRule recomputes the
 * partner that is neither edited nor fixed, and rangeUpdated derives range_.start and length from
 * Start and Length, emitting offsetFieldsChanged with a bit mask of written fields and then
 * rangeChanged only on a real change. Every buffer replacement is bracketed by
 * bufferAboutToBeReplaced and bufferReplaced. Picture edits are undone through beginGraphStep and
 * endGraphStep, which feed history_ and graphUndo_; graphUndo_ calls back into restoreGraphStep.
 */
#include "document/document.h"

#include "dump/dumpfile.h"
#include "fileio/filehandle.h"
#include "graph/layoutgrid.h"
#include "map/mapgeometry.h"
#include "text/buffertext.h"
#include "text/numbers.h"
#include "text/offsetrange.h"

#include <algorithm>
#include <cmath>

Document::Document(QObject *parent)
    : QObject(parent), pictures_(new PictureBook(this)),
      graphUndo_(new HistoryStack([this](bool undo) { restoreGraphStep(undo); }, this))
{
    // Derives range_.start and length from the zeroed fields, so range_ agrees with fields_ before
    // any edit.
    rangeUpdated(0);
}

void Document::setDumpPath(const QString &path)
{
    dumpPath_ = path;
    // The list is reread before dumpFileChanged, so handlers of that signal already find the new
    // path's pictures.
    pictures_->open(path);
    emit dumpFileChanged();
}

namespace {

std::optional<QString> ruleText(double value, bool hex)
{
    if (hex)
        return HexText(value);
    return DecimalText(value);
}

std::optional<QString> offsetText(double value, bool hex)
{
    // The negated comparison also rejects NaN; the 9.0e18 bound lies below the int64 maximum, so
    // the cast cannot overflow. Negative values such as -1 and fractions such as 2.5 give none.
    if (!(value >= 0 && value < 9.0e18) || value != std::floor(value))
        return std::nullopt;
    return OffsetFieldText(std::int64_t(value), hex);
}

} // namespace

std::optional<QString> Document::offsetFieldText(double value, bool hex)
{
    // Rule writing first; a whole offset that writing cannot show still gets the offset writing's
    // text.
    if (std::optional<QString> text = ruleText(value, hex))
        return text;
    return offsetText(value, hex);
}

bool Document::storeField(int index, double value, Writing writing)
{
    // On failure the field is left untouched and the caller sets no bit for it.
    const std::optional<QString> text
        = writing == Writing::ByRule ? ruleText(value, range_.hex) : offsetText(value, range_.hex);
    if (!text)
        return false;
    // As the field reads what it is given: rounded, and in 32 bits when hexadecimal.
    fields_[std::size_t(index)] = {OffsetValue(*text, range_.hex), true};
    return true;
}

int Document::followRule(int edited)
{
    // No plan means nothing follows the edit; the mask returned is then 0.
    const std::optional<OffsetRecompute> plan = OffsetRecomputeFor(range_.fixed, edited);
    if (!plan)
        return 0;
    const OffsetFieldValue &first = fields_[std::size_t(plan->first)];
    const OffsetFieldValue &second = fields_[std::size_t(plan->second)];
    // Decimal sums start from a field that is one number as a whole.
    if (!range_.hex && !first.whole)
        return 0;
    // The result goes through rule writing, so it is stored as that writing reads it back; the
    // return is the target's single bit, such as 2 for End.
    const double result = plan->add ? first.value + second.value : first.value - second.value;
    return storeField(plan->target, result, Writing::ByRule) ? 1 << plan->target : 0;
}

int Document::putField(int index, std::int64_t value)
{
    // A value the field cannot show writes nothing, and the rule is then not followed either.
    if (!storeField(index, double(value), Writing::Offset))
        return 0;
    return (1 << index) | followRule(index);
}

// End (field 1) never feeds range_; only Start and Length are rounded into it, while hex and fixed
// are carried over unchanged.
void Document::rangeUpdated(int written)
{
    if (written != 0)
        emit offsetFieldsChanged(written);
    DocumentRange range = range_;
    range.start = RoundedStart(fields_[0].value);
    range.length = RoundedLength(fields_[2].value);
    if (range == range_)
        return;
    range_ = range;
    emit rangeChanged();
}

void Document::editOffsetField(int index, const OffsetFieldValue &value, bool byRule)
{
    if (index < 0 || index > 2)
        return;
    // With byRule false nothing is written for the program, so written is 0 and
    // offsetFieldsChanged stays silent; only rangeChanged may follow.
    fields_[std::size_t(index)] = value;
    rangeUpdated(byRule ? followRule(index) : 0);
}

void Document::rereadOffsetFields(const std::array<OffsetFieldValue, 3> &fields, bool hex)
{
    fields_ = fields;
    const bool switched = hex != range_.hex;
    range_.hex = hex;
    // A change of writing alone is announced, and rangeUpdated may announce a second rangeChanged
    // if the reread values round differently.
    if (switched)
        emit rangeChanged();
    rangeUpdated(0);
}

void Document::setFixedField(int index)
{
    if (index < 0 || index > 2 || index == range_.fixed)
        return;
    // Only the choice changes; no field is recomputed until the next edit.
    range_.fixed = index;
    emit rangeChanged();
}

std::optional<QString> Document::moveRange(std::int64_t start, std::optional<std::int64_t> length)
{
    // The check runs before any field is written, so a refusal leaves fields and range as they
    // were.
    if (!OffsetFieldText(start, range_.hex))
        return QStringLiteral("Offset %1 (%2) cannot be written in the hexadecimal offset fields, which read eight "
                              "digits from 8 on as negative numbers. Clear \"HEX\" to reach it.")
            .arg(QString::number(start, 16).toUpper())
            .arg(start);
    const int fixed = range_.fixed;
    int written = 0;
    if (!length && fixed != 0) {
        // As typed into Start; the rule does the rest.
        written = putField(0, start);
    } else {
        // With no length given and Start fixed, the current Length is kept, or 0 when it reads as
        // no offset.
        const std::int64_t n = length ? *length : RoundedLength(fields_[2].value).value_or(0);
        // The fixed field first, then the others as typed one by one.
        if (fixed == 2) {
            written |= putField(2, n);
            written |= putField(0, start);
        } else if (fixed == 1) {
            // With End fixed, for start 0x100 and n 0x20: End is written as 0x120 first, then
            // Start 0x100, and Length follows from the two fixed around End.
            written |= putField(1, start + n);
            written |= putField(0, start);
        } else {
            // With Start fixed every field is written in turn, each also following the rule; a
            // later put overwrites what an earlier rule wrote.
            written |= putField(0, start);
            written |= putField(1, start + n);
            written |= putField(2, n);
        }
    }
    // One offsetFieldsChanged carries the union of all bits written above.
    rangeUpdated(written);
    return std::nullopt;
}

void Document::stepRange(bool backward)
{
    // Length is not written, so Start and End keep their distance; a field its writing cannot show
    // keeps its old value and gets no bit.
    const SteppedRange stepped = StepRange(fields_[0].value, fields_[2].value, backward);
    int written = 0;
    if (storeField(0, stepped.start, Writing::ByRule))
        written |= 1;
    if (storeField(1, stepped.end, Writing::ByRule))
        written |= 2;
    rangeUpdated(written);
}

// ---------------------------------------------------------------- buffer

void Document::replaceBufferText(const QString &text)
{
    // Identical text is not set again, but its history is still cleared and both signals still
    // fire with differs false.
    const bool differs = !(text_ == text);
    emit bufferAboutToBeReplaced(differs);
    if (differs)
        text_.setText(text);
    else
        text_.clearHistory();
    emit bufferReplaced(differs);
}

void Document::replaceBufferText(Latin1Text &&text)
{
    const bool differs = !(text_ == QLatin1StringView(text.data(), text.size()));
    emit bufferAboutToBeReplaced(differs);
    if (differs)
        text_.setText(std::move(text));
    else
        text_.clearHistory();
    emit bufferReplaced(differs);
}

std::optional<Latin1Text> Document::takeBufferLatin1()
{
    // A wide text cannot be taken as Latin-1; the buffer stays and no signal is sent.
    if (text_.isWide())
        return std::nullopt;
    // The take leaves the buffer as another text unless it held nothing.
    const bool differs = !text_.isEmpty();
    emit bufferAboutToBeReplaced(differs);
    std::optional<Latin1Text> taken = text_.takeLatin1();
    emit bufferReplaced(differs);
    return taken;
}

namespace {

// The failure of a load or save whose Start or Length field holds no 64-bit
// value. The file is opened first, as for any load or save: its own failure
// comes first, and a missing file is created.
QString unroundedFailure(const QString &path, FileHandle::Mode mode, const FileSystemOps &fs, double start,
                         std::optional<double> length)
{
    const FileHandle file(path, mode, fs);
    return file.isOpen() ? UnroundedRangeFailure(start, length) : file.failure();
}

} // namespace

bool Document::load(LoadShows shows)
{
    if (!range_.start || !range_.length) {
        emit transferFailed(unroundedFailure(dumpPath_, FileHandle::Mode::LoadOrCreate, RealFileSystem(),
                                             fields_[0].value, fields_[2].value));
        return false;
    }
    // Reading comes before any change, so a failed read leaves buffer, origin and graph as they
    // were.
    BufferTextLoad read = ReadDumpRangeAsBufferText(dumpPath_, *range_.start, *range_.length);
    if (!read.ok) {
        emit transferFailed(read.failure);
        return false;
    }
    const BufferOrigin origin{*range_.start, *range_.length};
    replaceBufferText(std::move(read.text));
    origin_ = origin;
    // The freshly loaded buffer matches the dump, so it holds no unsaved work.
    unsaved_.bufferSaved();
    if (shows == LoadShows::InGraph) {
        // The graph's edits stay one undo away.
        const bool own = beginGraphStep(QStringLiteral("load into the graph"));
        decodeIntoGrid();
        unsaved_.graphCarried();
        if (own)
            endGraphStep(false);
    }
    emit bufferLoaded();
    return true;
}

bool Document::save()
{
    // Only Start must read as an offset here; the length written is the buffer's own byte count.
    if (!range_.start) {
        emit transferFailed(
            unroundedFailure(dumpPath_, FileHandle::Mode::SaveOrCreate, *fs_, fields_[0].value, std::nullopt));
        return false;
    }
    const QByteArray bytes = BufferTextToBytes(text_);
    const TransferResult written = WriteDumpRange(dumpPath_, *range_.start, bytes, *fs_);
    if (!written.ok) {
        emit transferFailed(written.failure);
        return false;
    }
    // The origin's length is the number of bytes actually written, not the Length field.
    origin_ = BufferOrigin{*range_.start, bytes.size()};
    unsaved_.bufferSaved();
    dumpWritten();
    return true;
}

EncodingPlan Document::encodingPlan() const
{
    // The plan weighs the buffer's characters against how many bytes the layout covers at the
    // current graph size.
    return PlanEncoding(text_.characters(), LayoutCoveredBytes(graphSize_, layout_));
}

void Document::encodeGraph(qsizetype bytes)
{
    // A text of one byte a character becomes the new one in its own memory;
    // a wider one gives its bytes as plain digits first, and goes before.
    std::optional<Latin1Text> text = takeBufferLatin1();
    if (!text) {
        // first(bytes) needs bytes to be at most the buffer's byte count; the buffer is emptied
        // before the digits are built.
        const QByteArray old = BufferTextToBytes(text_).first(bytes);
        replaceBufferText(QString());
        text = BytesToLatin1BufferText(old);
    }
    LayoutGridIntoText(*text, bytes, graphSize_, layout_, grid_);
    replaceBufferText(std::move(*text));
    unsaved_.graphCarried();
    graphHoldsBuffer_ = true;
}

void Document::decodeIntoGrid()
{
    LayoutBufferToGrid(text_, graphSize_, layout_, grid_);
    graphHoldsBuffer_ = true;
}

// ---------------------------------------------------------------- graph size

void Document::setGraphSizeTexts(const std::array<QString, 3> &texts)
{
    // Unchanged texts keep the graph's hold on the buffer and send no signal.
    if (texts == sizeTexts_)
        return;
    sizeTexts_ = texts;
    graphSize_ = ReadGraphSizeFields(texts[WidthField], texts[HeightField], texts[ZoomField]);
    graphHoldsBuffer_ = false;
    emit graphSizeChanged();
}

void Document::resizeGraph(std::int64_t width, std::optional<std::int64_t> height)
{
    // The zoom text and, when no height is given, the height text stay as they are.
    std::array<QString, 3> texts = sizeTexts_;
    texts[WidthField] = QString::number(width);
    if (height)
        texts[HeightField] = QString::number(*height);
    setGraphSizeTexts(texts);
}

void Document::setLayout(const LayoutDescription &layout)
{
    // No equality check: every call clears the graph's hold on the buffer and emits layoutChanged.
    layout_ = layout;
    graphHoldsBuffer_ = false;
    emit layoutChanged();
}

void Document::setGlyphTable(const std::optional<GlyphTable> &table, std::int64_t start)
{
    std::optional<GlyphTable> held = table;
    if (held) {
        held->width = std::max(held->width, 1);
        held->height = std::max(held->height, 1);
        held->perRow = std::max(held->perRow, 1);
        held->count = std::max<std::int64_t>(held->count, 0);
        held->stride = std::max<std::int64_t>(held->stride, 0);
    }
    start = std::max<std::int64_t>(start, 0);
    // Compared after clamping, so a start of -5 against a held start of 0 with the same table
    // changes nothing and emits nothing.
    if (held == glyphTable_ && start == glyphStart_)
        return;
    glyphTable_ = held;
    glyphStart_ = start;
    emit glyphTableChanged();
}

bool Document::beginGraphStep(const QString &name)
{
    // A nested begin keeps the outer step's snapshot and name.
    if (stepBefore_)
        return false;
    stepBefore_ = grid_;
    stepName_ = name;
    return true;
}

void Document::endGraphStep(bool byUser)
{
    if (!stepBefore_)
        return;
    const CellGrid before = std::move(*stepBefore_);
    // Cleared before recording and signalling, so slots of graphStepRecorded may open a new step.
    stepBefore_.reset();
    // When record refuses the step, no undo entry, unsaved mark or signal follows.
    if (!history_.record(before, grid_))
        return;
    graphUndo_->recorded(stepName_);
    // Trims the undo stack's entries to as many steps as history_ still holds.
    graphUndo_->keepNewest(history_.steps());
    if (byUser)
        graphEdited();
    emit graphStepRecorded(byUser);
}

void Document::restoreGraphStep(bool undo)
{
    const std::vector<GridHistory::Cell> changed = undo ? history_.undo(grid_) : history_.redo(grid_);
    if (!changed.empty())
        graphEdited(); // the cells differ from what "<" or "S" last carried
    // Sent even when no cell changed, with an empty list.
    emit cellsRestored(changed);
}
