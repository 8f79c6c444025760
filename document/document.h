#pragma once
// What the window shows and edits, without the window: the dump file, the
// byte range, the buffer's bytes, the graph's size, the layout, the picture
// with its undo steps and the marks of unsaved work. "L", "S" and "<" are
// its operations. The window's controls show the document and write to it;
// the dump map and later features talk to the document alone.

#include "history/historystack.h"
#include "document/unsavedwork.h"
#include "graph/cellgrid.h"
#include "graph/glyphtable.h"
#include "graph/graphsize.h"
#include "graph/gridhistory.h"
#include "graph/layoutdescription.h"
#include "document/picturebook.h"
#include "fileio/fileops.h"
#include "text/textmodel.h"

#include <QObject>
#include <QString>
#include <array>
#include <cstdint>
#include <optional>
#include <vector>

// The byte range as a load reads it: each value none where its field reads
// as no 64-bit offset (a fractional start is rounded as a load does).
struct DocumentRange {
    std::optional<std::int64_t> start;
    std::optional<std::int64_t> length;
    int fixed = 0;    // the field End = Start + Length is kept around: 0 Start, 1 End, 2 Length
    bool hex = true;  // the fields are written in hexadecimal
    bool operator==(const DocumentRange &) const = default;
};

// One offset field's number: `value` by the lenient reading of its writing;
// `whole` when its text is one number as a whole, which a decimal sum needs
// of its first term.
struct OffsetFieldValue {
    double value = 0;
    bool whole = true;
    bool operator==(const OffsetFieldValue &) const = default;
};

// Where the buffer's bytes came from: the range last loaded into it, or
// written from it.
struct BufferOrigin {
    std::int64_t start = 0;
    std::int64_t length = 0;
    bool operator==(const BufferOrigin &) const = default;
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
    // The three offset fields (0 Start, 1 End, 2 Length) are kept in
    // End = Start + Length around the fixed one; the fields show these
    // values and write what is typed through editOffsetField.
    const DocumentRange &range() const { return range_; }
    const OffsetFieldValue &offsetField(int index) const { return fields_.at(std::size_t(index)); }
    // A field was typed into: it holds `value`, and (byRule) the field that
    // is neither it nor the fixed one follows. A field the program writes
    // under the fields' busy mark takes its value alone.
    void editOffsetField(int index, const OffsetFieldValue &value, bool byRule = true);
    // The fields changed their writing ("HEX"): what each now reads.
    void rereadOffsetFields(const std::array<OffsetFieldValue, 3> &fields, bool hex);
    void setFixedField(int index);
    // Moves Start to `start`, and the length to `length` when given, by the
    // fields' rule (the fixed field first). None when done; otherwise why the
    // fields cannot show it, and nothing changes.
    std::optional<QString> moveRange(std::int64_t start, std::optional<std::int64_t> length);
    // "<<" (backward) and ">>": Start and End moved by Length, the rule left
    // aside. Loads nothing.
    void stepRange(bool backward);
    // How a field shows a value the document gave it; none when it cannot.
    static std::optional<QString> offsetFieldText(double value, bool hex);

    // ------------------------------------------------------------ buffer
    // The buffer's text; the buffer box is a view of it.
    TextModel &bufferText() { return text_; }
    const TextModel &bufferText() const { return text_; }
    // Replaces the whole text as a program does: views are told before and
    // after, and the text's history is forgotten.
    void replaceBufferText(const QString &text);
    void replaceBufferText(Latin1Text &&text);
    // How a load shows in the graph: as "L" leaves it (the graph follows
    // the buffer only while "Buffer2Graph" is ticked), or rebuilt from the
    // loaded bytes as one undo step, for the gestures that load a picture to
    // look at it (the dump map, "Load" of a listed picture).
    enum class LoadShows { AsL, InGraph };
    // "L": the range from the dump into the buffer. False, and told through
    // transferFailed, when it cannot be read; the buffer and graph then stay.
    bool load(LoadShows shows = LoadShows::AsL);
    // "S": the buffer's bytes into the dump at Start. False, and told, when
    // they cannot be written.
    bool save();
    // "<": what it would do with the buffer and the graph as they are.
    EncodingPlan encodingPlan() const;
    // "<": the grid's cells into the first `bytes` bytes of the buffer.
    void encodeGraph(qsizetype bytes);
    // The grid rebuilt from the buffer ("Buffer2Graph").
    void decodeIntoGrid();
    // Where the buffer's bytes came from; none before the first load.
    const std::optional<BufferOrigin> &bufferOrigin() const { return origin_; }
    // True while the graph shows the buffer's bytes: the grid was last
    // rebuilt from them or wrote them, and neither has changed since.
    bool graphHoldsBuffer() const { return graphHoldsBuffer_; }
    // The calls through which the dump is written; the real ones by default.
    void useFileSystem(const FileSystemOps *fs) { fs_ = fs ? fs : &RealFileSystem(); }

    // ------------------------------------------------------------ graph size
    // The size fields as every rule of the graph reads them.
    const GraphSize &graphSize() const { return graphSize_; }
    // The size fields' texts, which the size is read from.
    const std::array<QString, 3> &graphSizeTexts() const { return sizeTexts_; }
    // What the size fields now say.
    void setGraphSizeTexts(const std::array<QString, 3> &texts);
    // A new width and, when given, height, as the fields would be typed.
    void resizeGraph(std::int64_t width, std::optional<std::int64_t> height);

    // ------------------------------------------------------------ layout
    // Any described layout; the five old ones are descriptions too.
    const LayoutDescription &layout() const { return layout_; }
    // The old layout it is, for what knows only those; none for any other.
    std::optional<LayoutChoice> oldLayout() const { return OldLayoutOf(layout_); }
    // Chooses a layout; the "View:" items show it.
    void setLayout(const LayoutDescription &layout);
    void setLayout(const LayoutChoice &choice) { setLayout(DescriptionOf(choice)); }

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
    void bufferEdited()
    {
        unsaved_.bufferEdited();
        graphHoldsBuffer_ = false;
    }
    void bufferSaved() { unsaved_.bufferSaved(); }
    void graphEdited()
    {
        unsaved_.graphEdited();
        graphHoldsBuffer_ = false;
    }
    void graphCarried() { unsaved_.graphCarried(); }
    void discardUnsaved() { unsaved_.discard(); }

signals:
    // The dump file was chosen, copied to, or written.
    void dumpFileChanged();
    void rangeChanged();
    // The document gave these offset fields a value (bit i: field i), which
    // they now show.
    void offsetFieldsChanged(int fields);
    // The buffer's text is about to be replaced and has been (differs: it
    // is another text).
    void bufferAboutToBeReplaced(bool differs);
    void bufferReplaced(bool differs);
    // "L" put the range into the buffer.
    void bufferLoaded();
    // "L" or "S" failed: the system's reason.
    void transferFailed(const QString &reason);
    void graphSizeChanged();
    void layoutChanged();
    void glyphTableChanged();
    // A step of the picture was recorded; byUser as endGraphStep got it.
    void graphStepRecorded(bool byUser);
    // Undo or redo put these cells back.
    void cellsRestored(const std::vector<GridHistory::Cell> &cells);

private:
    void restoreGraphStep(bool undo);
    // The field gets the value as it will read once written; false when it
    // cannot be written. The rule and the steps write as the fields' number
    // rules do (32 bits in hexadecimal); a move writes any offset the field
    // reads back.
    enum class Writing { ByRule, Offset };
    bool storeField(int index, double value, Writing writing);
    // A field moved to an offset, and the one the rule recomputes.
    int putField(int index, std::int64_t value);
    int followRule(int edited);
    void rangeUpdated(int written);
    std::optional<Latin1Text> takeBufferLatin1();

    QString dumpPath_;
    PictureBook *pictures_ = nullptr;
    DocumentRange range_;
    std::array<OffsetFieldValue, 3> fields_{};
    TextModel text_;
    std::optional<BufferOrigin> origin_;
    bool graphHoldsBuffer_ = false;
    const FileSystemOps *fs_ = &RealFileSystem();
    std::array<QString, 3> sizeTexts_;
    GraphSize graphSize_;
    LayoutDescription layout_;
    std::optional<GlyphTable> glyphTable_;
    std::int64_t glyphStart_ = 0;
    CellGrid grid_;
    GridHistory history_;
    HistoryStack *graphUndo_ = nullptr;
    std::optional<CellGrid> stepBefore_; // set while a step is open
    QString stepName_;
    UnsavedWork unsaved_;
};
