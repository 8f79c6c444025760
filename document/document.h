#pragma once
// What the window shows and edits, without the window: the dump file, the
// byte range, the layout, the picture with its undo steps and the marks of
// unsaved work. The window's controls show the document and write to it;
// the dump map and later features talk to the document alone.

#include "history/historystack.h"
#include "document/unsavedwork.h"
#include "graph/cellgrid.h"
#include "graph/glyphtable.h"
#include "graph/graphsize.h"
#include "graph/gridhistory.h"
#include "graph/layouts.h"
#include "document/picturebook.h"

#include <QObject>
#include <QString>
#include <cstdint>
#include <optional>
#include <vector>

// The byte range as the offset fields read: each value none where its field
// reads as no 64-bit offset (a fractional start is rounded as a load does).
struct DocumentRange {
    std::optional<std::int64_t> start;
    std::optional<std::int64_t> length;
    int fixed = 0;    // the field End = Start + Length is kept around: 0 Start, 1 End, 2 Length
    bool hex = true;  // the fields are written in hexadecimal
    bool operator==(const DocumentRange &) const = default;
};

class Document : public QObject {
    Q_OBJECT
public:
    explicit Document(QObject *parent = nullptr);

    // ------------------------------------------------------------ dump file
    QString dumpPath() const { return dumpPath_; }
    // The path becomes the dump file ("Set", a drop, the command line, a copy).
    void setDumpPath(const QString &path);
    // The dump file's bytes changed under its path (written, copied to).
    void dumpWritten() { emit dumpFileChanged(); }
    // The named pictures kept beside the dump, read anew with each dump path.
    PictureBook *pictures() const { return pictures_; }

    // ------------------------------------------------------------ range
    const DocumentRange &range() const { return range_; }
    // What the offset fields now say.
    void setRange(const DocumentRange &range);
    // Asks the offset fields to move the range: Start to `start`, and the
    // length to `length` when given, by the fields' rules (the fixed field
    // first). None when done; otherwise why the fields cannot show it, and
    // nothing changes.
    std::optional<QString> requestRange(std::int64_t start, std::optional<std::int64_t> length);
    // Asks for the range to be loaded into the buffer, as "L" does.
    void requestLoad() { emit loadRequested(); }

    // ------------------------------------------------------------ graph size
    // The size fields as every rule of the graph reads them.
    const GraphSize &graphSize() const { return graphSize_; }
    // What the size fields now say.
    void setGraphSize(const GraphSize &size);
    // Asks the size fields for a new width and, when given, height.
    void requestGraphSize(std::int64_t width, std::optional<std::int64_t> height)
    {
        emit graphSizeRequested(width, height);
    }

    // ------------------------------------------------------------ layout
    const LayoutChoice &layout() const { return layout_; }
    void setLayout(const LayoutChoice &choice);
    // Asks the "View:" items to choose a layout, as a click on them does.
    void requestLayout(const LayoutChoice &choice) { emit layoutRequested(choice); }

    // ------------------------------------------------------------ glyph table
    // The dump map's glyph mode: the table it draws, glyph 0 at glyphStart();
    // none while the map shows plain bands. The table's count 0 runs it to the
    // end of the file. Kept here, not in the map's fields, because the list of
    // pictures stores it and puts it back as well as the map.
    const std::optional<GlyphTable> &glyphTable() const { return glyphTable_; }
    std::int64_t glyphStart() const { return glyphStart_; }
    // A negative start, count or stride is taken as 0, sides and glyphs a
    // row below 1 as 1.
    void setGlyphTable(const std::optional<GlyphTable> &table, std::int64_t start);

    // ------------------------------------------------------------ picture
    CellGrid &grid() { return grid_; }
    const CellGrid &grid() const { return grid_; }
    const GridHistory &graphHistory() const { return history_; }
    HistoryStack *graphUndo() { return graphUndo_; }
    // One undo step of the picture, named for the Edit menu: the grid as it
    // was when the step began is compared with the grid at its end. A step
    // begun inside another belongs to it; true when this call opened it.
    bool beginGraphStep(const QString &name);
    // Ends the open step. byUser: the graph was the editor used, so the
    // change is unsaved work; a rebuild from the buffer is not.
    void endGraphStep(bool byUser = true);
    // A step of its own around `edit`, ending any step that is open.
    template <typename Edit>
    void graphStep(const QString &name, Edit &&edit)
    {
        endGraphStep();
        beginGraphStep(name);
        edit(grid_);
        endGraphStep();
    }

    // ------------------------------------------------------------ unsaved work
    const UnsavedWork &unsaved() const { return unsaved_; }
    void bufferEdited() { unsaved_.bufferEdited(); }
    void bufferSaved() { unsaved_.bufferSaved(); }
    void graphEdited() { unsaved_.graphEdited(); }
    void graphCarried() { unsaved_.graphCarried(); }
    void discardUnsaved() { unsaved_.discard(); }

signals:
    // The dump file was chosen, copied to, or written.
    void dumpFileChanged();
    void rangeChanged();
    void rangeRequested(std::int64_t start, std::optional<std::int64_t> length);
    void loadRequested();
    void graphSizeChanged();
    void graphSizeRequested(std::int64_t width, std::optional<std::int64_t> height);
    void layoutChanged();
    void layoutRequested(const LayoutChoice &choice);
    void glyphTableChanged();
    // A step of the picture was recorded; byUser as endGraphStep got it.
    void graphStepRecorded(bool byUser);
    // Undo or redo put these cells back.
    void cellsRestored(const std::vector<GridHistory::Cell> &cells);

private:
    void restoreGraphStep(bool undo);

    QString dumpPath_;
    PictureBook *pictures_ = nullptr;
    DocumentRange range_;
    GraphSize graphSize_;
    LayoutChoice layout_;
    std::optional<GlyphTable> glyphTable_;
    std::int64_t glyphStart_ = 0;
    CellGrid grid_;
    GridHistory history_;
    HistoryStack *graphUndo_ = nullptr;
    std::optional<CellGrid> stepBefore_; // set while a step is open
    QString stepName_;
    UnsavedWork unsaved_;
};
