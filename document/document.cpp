#include "document/document.h"

#include "map/mapgeometry.h"

#include <algorithm>

Document::Document(QObject *parent)
    : QObject(parent), pictures_(new PictureBook(this)),
      graphUndo_(new HistoryStack([this](bool undo) { restoreGraphStep(undo); }, this))
{
}

void Document::setDumpPath(const QString &path)
{
    dumpPath_ = path;
    pictures_->open(path);
    emit dumpFileChanged();
}

void Document::setRange(const DocumentRange &range)
{
    if (range == range_)
        return;
    range_ = range;
    emit rangeChanged();
}

std::optional<QString> Document::requestRange(std::int64_t start, std::optional<std::int64_t> length)
{
    if (!OffsetFieldText(start, range_.hex))
        return QStringLiteral("Offset %1 (%2) cannot be written in the hexadecimal offset fields, which read eight "
                              "digits from 8 on as negative numbers. Clear \"HEX\" to reach it.")
            .arg(QString::number(start, 16).toUpper())
            .arg(start);
    emit rangeRequested(start, length);
    return std::nullopt;
}

void Document::setGraphSize(const GraphSize &size)
{
    if (size == graphSize_)
        return;
    graphSize_ = size;
    emit graphSizeChanged();
}

void Document::setLayout(const LayoutChoice &choice)
{
    layout_ = choice;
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
    if (held == glyphTable_ && start == glyphStart_)
        return;
    glyphTable_ = held;
    glyphStart_ = start;
    emit glyphTableChanged();
}

bool Document::beginGraphStep(const QString &name)
{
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
    const CellGrid before = *stepBefore_;
    stepBefore_.reset();
    if (!history_.record(before, grid_))
        return;
    graphUndo_->recorded(stepName_);
    graphUndo_->keepNewest(history_.steps());
    if (byUser)
        unsaved_.graphEdited();
    emit graphStepRecorded(byUser);
}

void Document::restoreGraphStep(bool undo)
{
    const std::vector<GridHistory::Cell> changed = undo ? history_.undo(grid_) : history_.redo(grid_);
    if (!changed.empty())
        unsaved_.graphEdited(); // the cells differ from what "<" or "S" last carried
    emit cellsRestored(changed);
}
