#pragma once
// The one window of the tool. Controls, window-level state and handlers keep
// the names the rest of the team uses for them; handlers read their controls,
// call named functions and write their controls.

#include "app/controltags.h"
#include "app/twips.h"
#include "app/virtualkeys.h"
#include "dialogs/trackeddialogs.h"
#include "fileio/fileops.h"
#include "document/document.h"

#include <QMainWindow>
#include <QPointer>
#include <array>
#include <memory>
#include <optional>

class DumpMap;
class FontWindow;
class PicturePanel;
class GraphCanvas;
class GraphScrollArea;
class QAction;
class QCheckBox;
class QContextMenuEvent;
class BitPicture;
class BufferEdit;
class CaptionFrame;
class QLabel;
class QLineEdit;
class QMenu;
class QPushButton;
class QRadioButton;
class QUndoGroup;

class MainWindow : public QMainWindow {
    Q_OBJECT
public:
    // The window uses the given dialogs, or Qt's own when none is given.
    explicit MainWindow(std::shared_ptr<UserDialogs> dialogs = nullptr, QWidget *parent = nullptr);
    static inline const QString Title = QStringLiteral("Quillbit - by kesto71");
    ~MainWindow() override;

    // The number in one offset field, read in the fields' current writing.
    double OffsetA(int Index) const;

    // Read access for other parts of the tool and for tests.
    // The document the window shows; features talk to it, not to controls.
    Document &document() const { return *doc_; }
    const CellGrid &pixelGrid() const { return doc_->grid(); }
    CellGrid &pixelGrid() { return doc_->grid(); }
    QString dumpPath() const { return doc_->dumpPath(); }
    std::optional<int> fixedField() const { return doc_->range().fixed; }
    const Twips &twips() const { return twips_; }
    // The byte layout of the graph, "<" and the C arrays ("View:").
    const LayoutDescription &layoutDescription() const { return doc_->layout(); }
    // The same as one of the five old layouts; pages when it is none of them.
    LayoutChoice layoutChoice() const { return doc_->oldLayout().value_or(LayoutChoice{}); }
    // The graph's size fields as the graph's rules read them.
    const GraphSize &graphSize() const { return doc_->graphSize(); }
    // Chooses a layout as the "View:" items do, remembered between runs.
    void setLayoutChoice(const LayoutChoice &choice);
    void setLayoutDescription(const LayoutDescription &layout);
    // The buffer text exactly as the box holds it (line breaks as '\n').
    QString bufferText() const;
    void setBufferText(const QString &text);
    void centreOnScreen();

    // Handlers, named after their control and event.
    void Form_Load();
    void Form_Resize();
    void Offset_Change(int Index);
    void Offset_KeyPress(int Index, int &KeyAscii);
    void OFix_Click(int Index);
    void OffsetS_Click();
    void OffsetJ_Click(int Index);
    void o_file_Click(int Index);
    void FileC_Click(int Index);
    void Buffer_Change();
    void AutoHoleBuffer_Click();
    void MakeBuffer_Click();
    void GSize_Change(int Index);
    void GSize_KeyDown(int Index, int KeyCode, int Shift);
    void Graf_MouseDown(int Button, int Shift, double x, double Y);
    void Graf_MouseMove(int Button, int Shift, double x, double Y);
    void GrSave_Click();
    void GrLoad_Click();
    void o_layout_Click(int Index);
    void o_inverted_Click();
    void o_layoutdialog_Click();
    void o_copyc_Click();
    void o_pastec_Click();
    // "Import picture...": a picture file through the conversion dialog.
    void o_importpic_Click();

    // Editing the graph beyond the mouse: undo, transforms, keyboard, zoom
    // by wheel and the cell's byte.
    void Graf_MouseUp(int Button, int Shift, double x, double Y);
    void Graf_KeyDown(int KeyCode, int Shift);
    void o_undo_Click();
    void o_redo_Click();
    void o_transform_Click(int Index);
    // Undo and redo of the graph alone; nothing when there is no step or
    // while an import or transfer is busy.
    void undoGraph();
    void redoGraph();
    // Steps the zoom field as the arrow keys do, then scrolls so that the
    // cell under the viewport point stays under it.
    void zoomByWheel(int steps, QPoint viewportPoint);
    // The tool tip of the cell at a position on Graf; empty outside the graph.
    QString cellToolTip(QPointF grafPos) const;
    const GridHistory &graphHistory() const { return doc_->graphHistory(); }
    // The undo stacks of the graph and the buffer; the active one is the
    // editor used last.
    QUndoGroup *undoGroup() const { return undoGroup_; }

    // Makes the path the dump file exactly as "Set" does. A path from outside
    // a file dialog (a drop, the command line) is checked first: a missing,
    // unreadable path or a folder ends in the failure box and changes nothing.
    bool openDumpFile(const QString &path);
    // Imports a picture file into the graph exactly as the graph's "L" does
    // once a name is chosen.
    void importPicture(const QString &path);

    // The one repaint of the graph: rebuilds the grid from the buffer first
    // while "Buffer2Graph" is ticked.
    void RedrawGraph();

    // Every feature that changes cells of the graph calls this, so that
    // closing asks before the edit is lost.
    void markGraphEdited();
    const UnsavedWork &unsavedWork() const { return doc_->unsaved(); }
    // Asks, when anything would be lost, whether to write the buffer, discard
    // or cancel; true when the window may go.
    bool askBeforeLosingWork();
    // The calls through which files are written; the real ones by default.
    void useFileSystem(std::shared_ptr<const FileSystemOps> fs);
    // Opens the "Dump map" window, or brings it to the front.
    void openDumpMap();
    DumpMap *dumpMap() const;
    // Opens the "Pictures" window, or brings it to the front.
    void openPictures();
    PicturePanel *picturePanel() const;
    // Opens the "Font" window, or brings it to the front.
    void openFont();
    FontWindow *fontWindow() const;

signals:
    // The dump file was chosen, copied to, or written by "S".
    void dumpFileChanged();

protected:
    void resizeEvent(QResizeEvent *event) override;
    bool eventFilter(QObject *watched, QEvent *event) override;
    void closeEvent(QCloseEvent *event) override;

private:
    void buildControls();
    void buildMenu();
    void buildLayoutMenus();
    void buildPictureImport();
    // A converted picture into the graph as one undo step.
    void putPictureIntoGraph(const BitPicture &picture);
    bool bufferContextMenu(QContextMenuEvent *event);
    void wireEvents();
    void setTabOrder();
    void place(QWidget *w, double left, double top, double width, double height);

    void BufferToGrid();
    // Drags that carry files or links, and what a drop of one does.
    static bool isFileDrag(const QEvent *event);
    bool fileDropEvent(QObject *watched, QEvent *event);
    bool graphBusy() const;
    void repaintCells(const std::vector<GridHistory::Cell> &cells);
    void restoreGraphStep(bool undo);
    // The Edit menu's Undo and Redo follow the active stack of the group.
    void wireUndo();
    void followUndoGroup();
    // The window's fields to the document, and the document's requests to them.
    void wireDocument();
    // The offset fields' one adapter: a field's text read by the fields'
    // rules, and the document's values written as the fields write them.
    OffsetFieldValue offsetFieldValue(int Index) const;
    void showOffsetFields(int fields);
    void syncGraphSize();
    void showGraphSize();
    void showLayoutChoice();
    void checkLayoutEntries();
    void editCell(long long cx, long long cy, bool set, bool repaint);
    void captionAfterScroll();
    // True for the press of a stroke, false for its moves.
    bool strokePress_ = false;
    void adoptDumpPath(const QString &path);
    // After "copy it" the menu bar still shows the file chosen with "Set";
    // the title and the path's tool tip name the copy that loads and saves use.
    void showDumpTarget();
    // The copy of the dump file through our own shell-copy layer; true only
    // when a file at the destination now holds the copy (a device or FIFO
    // written in place holds none that later saves could go to).
    bool ShellFileOperation(QWidget *owner, int operation, const QString &source, const QString &destination);
    // A modal "Fehler" box with the given reason, through the dialog seam.
    void showFailure(const QString &reason);
    void setFixedFieldLook(int Index, bool fixed);
    void wireSessionEnd();
    void closeWhenAnswered();

public:
    // Controls, by the names in the layout.
    CaptionFrame *OffsetF = nullptr;
    CaptionFrame *BufferF = nullptr;
    CaptionFrame *GraphF = nullptr;
    QCheckBox *OffsetS = nullptr;
    std::array<QPushButton *, 2> OffsetJ{};
    std::array<QLabel *, 3> Des{};
    std::array<QLineEdit *, 3> Offset{};
    std::array<QRadioButton *, 3> OFix{};
    BufferEdit *Buffer = nullptr;
    std::array<QPushButton *, 2> FileC{};
    QPushButton *MakeBuffer = nullptr;
    QCheckBox *AutoHoleBuffer = nullptr;
    std::array<QLineEdit *, 3> GSize{};
    QPushButton *GrSave = nullptr;
    QPushButton *GrLoad = nullptr;
    GraphCanvas *Graf = nullptr;
    GraphScrollArea *GrafView = nullptr; // shows Graf, scrolls when it does not fit
    QMenu *o_filem = nullptr;
    std::array<QAction *, 2> o_file{};
    QMenu *o_editm = nullptr; // "Edit:"
    QAction *o_undo = nullptr;
    QAction *o_redo = nullptr;
    std::array<QAction *, 8> o_transform{}; // in the order of GridTransform
    QMenu *o_viewm = nullptr; // "View:"
    QAction *o_dumpmap = nullptr; // "Dump map"
    QAction *o_pictures = nullptr; // "Pictures"
    QAction *o_font = nullptr;     // "Font..."
    QAction *datanz = nullptr;
    std::array<QAction *, 5> o_layout{}; // "View:" layouts, in the order of AllLayouts
    QAction *o_inverted = nullptr;       // "Inverted"
    QAction *o_layoutdialog = nullptr;   // "Layout...": any described layout
    QAction *o_copyc = nullptr;          // "Copy as C array"
    QAction *o_pastec = nullptr;         // "Paste C array"
    QAction *o_importpic = nullptr;      // "Import picture..."

private:
    std::shared_ptr<TrackedDialogs> Dia;
    std::shared_ptr<const FileSystemOps> fileSystem_;
    bool closePending_ = false; // a close came while a dialog was open
    Twips twips_;
    bool loaded_ = false;

    // Window-level state.
    Document *doc_ = nullptr;
    QUndoGroup *undoGroup_ = nullptr;
    float WidthMargin = 0;  // twips
    float HeightMargin = 0; // twips
    QString LastDumpName;
    QString LastCopyName;
    QString LastSaveBitmapName;
    QString LastLoadBitmapName;
    QPointer<DumpMap> DumpMapWindow;
    QPointer<PicturePanel> PicturesWindow;
    QPointer<FontWindow> FontsWindow;
};

