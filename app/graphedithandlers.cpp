/*
 * Main window handlers for graph undo and redo, whole-grid transforms, keyboard editing of cells,
 * wheel zoom and cell tooltips. One QUndoGroup joins the document's graph stack and the buffer
 * box's stack. The Undo and Redo items follow whichever stack is active, and an edit the user
 * makes in the graph makes the graph stack active. Before any undo or redo, an open graph step is
 * ended so that it becomes a step of its own. Undo, redo, transforms and keyboard edits are
 * refused while the canvas or the first offset field is busy.
 */
#include "app/mainwindow.h"
#include "graph/layoutgrid.h"
#include "graph/geometry.h"
#include "graph/graphsize.h"
#include "graph/gridtransform.h"
#include "text/buffertext.h"
#include "text/numbers.h"
#include "widgets/bufferedit.h"
#include "widgets/captionframe.h"
#include "widgets/graphcanvas.h"
#include "widgets/graphscrollarea.h"

#include <QAction>
#include <QUndoGroup>
#include <QCheckBox>
#include <QCursor>
#include <QLineEdit>
#include <algorithm>

namespace {
// Undo steps above this many cells repaint their bounding rectangle in one go.
constexpr std::size_t CellsRepaintedOneByOne = 256;
} // namespace

bool MainWindow::graphBusy() const
{
    return isBusy(Graf) || isBusy(Offset[0]);
}

// A step of at most 256 cells repaints each as its own 1×1 rectangle. A larger one repaints a
// single rectangle around all of them: cells at (0,0) and (300,10) repaint the area spanning x
// 0–300 and y 0–10.
void MainWindow::repaintCells(const std::vector<GridHistory::Cell> &cells)
{
    if (cells.empty())
        return;
    if (cells.size() <= CellsRepaintedOneByOne) {
        for (const GridHistory::Cell &c : cells)
            Graf->cellsChanged(QRect(c.x, c.y, 1, 1));
        return;
    }
    QRect bounds;
    for (const GridHistory::Cell &c : cells)
        bounds |= QRect(c.x, c.y, 1, 1);
    Graf->cellsChanged(bounds);
}

void MainWindow::wireUndo()
{
    undoGroup_ = new QUndoGroup(this);
    undoGroup_->addStack(doc_->graphUndo());
    undoGroup_->addStack(Buffer->undoStack());
    // The graph stack starts active, so the first Undo acts on the graph.
    undoGroup_->setActiveStack(doc_->graphUndo());
    connect(undoGroup_, &QUndoGroup::canUndoChanged, this, &MainWindow::followUndoGroup);
    connect(undoGroup_, &QUndoGroup::canRedoChanged, this, &MainWindow::followUndoGroup);
    connect(undoGroup_, &QUndoGroup::undoTextChanged, this, &MainWindow::followUndoGroup);
    connect(undoGroup_, &QUndoGroup::redoTextChanged, this, &MainWindow::followUndoGroup);
    connect(undoGroup_, &QUndoGroup::activeStackChanged, this, &MainWindow::followUndoGroup);
    // After an undo or redo, only the cells it restored are repainted.
    connect(doc_, &Document::cellsRestored, this, [this](const std::vector<GridHistory::Cell> &cells) { repaintCells(cells); });
    // An edit of the graph makes it the editor that Undo acts on.
    connect(doc_, &Document::graphStepRecorded, this, [this](bool byUser) {
        // A step recorded with `byUser` false leaves whichever stack is active unchanged.
        if (byUser)
            undoGroup_->setActiveStack(doc_->graphUndo());
    });
    // Sets the items' captions and enabled state before any group signal arrives.
    followUndoGroup();
}

void MainWindow::followUndoGroup()
{
    // The items name the step they act on: "Undo stroke".
    const auto caption = [](const QString &verb, const QString &step) {
        // For example, a step named "stroke" gives "Undo stroke"; no step text gives plain "Undo".
        return step.isEmpty() ? verb : verb + u' ' + step;
    };
    o_undo->setEnabled(undoGroup_->canUndo());
    o_redo->setEnabled(undoGroup_->canRedo());
    o_undo->setText(caption(QStringLiteral("Undo"), undoGroup_->canUndo() ? undoGroup_->undoText() : QString()));
    o_redo->setText(caption(QStringLiteral("Redo"), undoGroup_->canRedo() ? undoGroup_->redoText() : QString()));
}

void MainWindow::undoGraph()
{
    restoreGraphStep(true);
}

void MainWindow::redoGraph()
{
    restoreGraphStep(false);
}

void MainWindow::restoreGraphStep(bool undo)
{
    if (graphBusy())
        return;
    // Closes a stroke still in progress into its own step first, so Undo takes back that stroke
    // rather than the step before it.
    doc_->endGraphStep();
    if (undo)
        doc_->graphUndo()->undo();
    else
        doc_->graphUndo()->redo();
}

void MainWindow::o_undo_Click()
{
    if (undoGroup_->activeStack() == Buffer->undoStack())
        Buffer->undo();
    else
        undoGraph();
}

void MainWindow::o_redo_Click()
{
    if (undoGroup_->activeStack() == Buffer->undoStack())
        Buffer->redo();
    else
        redoGraph();
}

void MainWindow::o_transform_Click(int Index)
{
    // The index is also cast to GridTransform, so the order of `o_transform` decides which
    // transform runs.
    if (Index < 0 || Index >= int(o_transform.size()) || graphBusy())
        return;
    const GraphSize &size = graphSize();
    if (!size.width || !size.height)
        return;
    const long long columns = VisibleCells(*size.width);
    const long long rows = VisibleCells(*size.height);
    doc_->graphStep(o_transform[std::size_t(Index)]->text().toLower(),
                    [&](CellGrid &grid) { ApplyTransform(static_cast<GridTransform>(Index), grid, columns, rows); });
    // As a mouse edit: the grid and its cells change, the buffer does not.
    Graf->cellsChanged(QRect(0, 0, int(std::min<long long>(columns, CellGrid::Size)),
                             int(std::min<long long>(rows, CellGrid::Size))));
}

void MainWindow::Graf_MouseUp(int Button, int Shift, double x, double Y)
{
    Q_UNUSED(Shift);
    Q_UNUSED(x);
    Q_UNUSED(Y);
    if (Button == 0)
        doc_->endGraphStep();
}

void MainWindow::Graf_KeyDown(int KeyCode, int Shift)
{
    const long long columns = Graf->shownColumns();
    const long long rows = Graf->shownRows();
    if (columns <= 0 || rows <= 0)
        return;
    // Pulls the cursor into the shown area before moving it: with 32 columns shown, a cursor at
    // column 40 becomes 31.
    QPoint cell = Graf->cursorCell();
    cell.setX(int(std::clamp<long long>(cell.x(), 0, columns - 1)));
    cell.setY(int(std::clamp<long long>(cell.y(), 0, rows - 1)));
    switch (KeyCode) {
    case VirtualKey::Left:
        cell.rx() = std::max(0, cell.x() - 1);
        break;
    case VirtualKey::Up:
        cell.ry() = std::max(0, cell.y() - 1);
        break;
    case VirtualKey::Right:
        cell.rx() = int(std::min<long long>(columns - 1, cell.x() + 1));
        break;
    case VirtualKey::Down:
        cell.ry() = int(std::min<long long>(rows - 1, cell.y() + 1));
        break;
    // These keys keep the cell in place but still scroll to it and update the caption. Any other
    // key leaves the method without a caption or an announcement.
    case VirtualKey::Space:
    case VirtualKey::Return:
    case VirtualKey::R:
        break;
    default:
        return;
    }
    Graf->setCursorCell(cell);
    const QRect shown = Graf->cellRect(cell.x(), cell.y());
    GrafView->ensureVisible(shown.center().x(), shown.center().y(), shown.width(), shown.height());
    GraphF->setCaption(QStringLiteral("Graph: (") + DecimalText(cell.x()) + QStringLiteral(" X ") + DecimalText(cell.y())
                       + QStringLiteral(" )"));
    // R reads the row aloud and edits nothing.
    if (KeyCode == VirtualKey::R) {
        Graf->announceRow();
        return;
    }
    if ((KeyCode == VirtualKey::Space || KeyCode == VirtualKey::Return) && !graphBusy()) {
        // Space sets, Shift+Space clears, Enter turns the cell over as a
        // click of the other button would; each press is one undo step.
        const bool set = KeyCode == VirtualKey::Return ? Graf->look(cell.x(), cell.y()) != GraphCanvas::Look::Filled
                                                       : !(Shift & GraphCanvas::ShiftKey);
        // The edit runs inside `graphStep`, so each press is one undo step; `true` forces the cell
        // to repaint.
        doc_->graphStep(tr("cell"), [&](CellGrid &) { editCell(cell.x(), cell.y(), set, true); });
    }
    // Every move and edit says where the cursor is and what the cell now holds.
    Graf->announceCursor();
}

void MainWindow::captionAfterScroll()
{
    // The pointer now rests on another cell: the caption names it, as a move
    // would, without editing it.
    const QPoint at = Graf->mapFromGlobal(QCursor::pos());
    // Nothing happens when the pointer is outside the visible viewport.
    if (!GrafView->viewport()->rect().contains(Graf->mapTo(GrafView->viewport(), at)))
        return;
    const QPointF user = Graf->toUser(at);
    // With button 0, `Graf_MouseMove` only updates the caption: it edits only for the left or
    // right button.
    Graf_MouseMove(0, 0, user.x(), user.y());
}

void MainWindow::zoomByWheel(int steps, QPoint viewportPoint)
{
    // The cell position under the wheel point is taken before zooming, and `placeAt` puts that
    // same position back under the point. Two wheel steps down, for example, are two Ctrl+Down
    // presses on the zoom field.
    const QPointF user = Graf->toUser(Graf->mapFrom(GrafView->viewport(), QPointF(viewportPoint)));
    for (int i = 0; i < std::abs(steps); ++i)
        GSize_KeyDown(ZoomField, steps > 0 ? VirtualKey::Up : VirtualKey::Down, GraphCanvas::CtrlKey);
    GrafView->placeAt(Graf->fromUser(user), viewportPoint);
}

QString MainWindow::cellToolTip(QPointF grafPos) const
{
    const QPointF user = Graf->toUser(grafPos);
    const long long x = WholePart(user.x());
    const long long y = WholePart(user.y());
    if (x >= Graf->shownColumns() || y >= Graf->shownRows())
        return {};
    const GraphSize &size = graphSize();
    const std::optional<CellByte> cell = CellByteAt(doc_->layout(), x, y, size);
    if (!cell)
        return {};
    // Two units of the text, not a copy of all of it.
    const TextModel &text = doc_->bufferText();
    std::optional<std::uint8_t> value;
    // The buffer text holds two characters per byte, so byte 5 is read from characters 10 and 11.
    // A byte past the text's end leaves `value` empty.
    if (cell->byte < (text.size() / 2))
        value = PairValue(text.mid(2 * cell->byte, 2));
    return CellByteToolTip(*cell, OffsetA(0), OffsetS->isChecked(), value);
}
