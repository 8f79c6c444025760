/*
 * Opens a font from the dump (at the dump map's mark or the loaded range's start) or from a file,
 * lists its glyphs in a grid, edits the chosen glyph through the document's graph, and writes the
 * font back into the dump or out as a file. Opening runs the fields through placeFields,
 * ReadFontPlace and OpenFontSource into the FontEditor, whose fontReset and changed signals drive
 * followFont and followEdit, which choose a glyph and put it into the graph. Drawing, undoing or
 * resizing in the graph comes back through the document's signals, is read back with GlyphFromGrid
 * and recorded as a font edit. inGraph_ names the glyph the graph holds, its box and the graph
 * history position when it was put there. putting_ and showing_ stop this window's own graph
 * writes and spin box updates from coming back as edits, and origin_ keeps the dump place that
 * Save in place writes to.
 */
#include "app/fontwindow.h"

#include "app/windowplacement.h"

#include "dialogs/filedialogsettings.h"
#include "dialogs/fontfromfiledialog.h"
#include "document/document.h"
#include "dump/dumpfile.h"
#include "fontedit/fonteditor.h"
#include "fontedit/glyphlistmodel.h"
#include "fontrender/fontpreview.h"
#include "fontrender/installedfonts.h"
#include "graph/graphsize.h"
#include "widgets/accessiblefactory.h"
#include "widgets/glyphgridview.h"

#include <QAccessible>
#include <QCloseEvent>
#include <QDir>
#include <QComboBox>
#include <QFile>
#include <QFileInfo>
#include <QFormLayout>
#include <QGridLayout>
#include <QGroupBox>
#include <QHBoxLayout>
#include <QLabel>
#include <QLineEdit>
#include <QPixmap>
#include <QPushButton>
#include <QScreen>
#include <QScrollArea>
#include <QSpinBox>
#include <QUndoStack>
#include <QVBoxLayout>
#include <algorithm>

namespace {

// The window's title and accessible name, and the caption of every message box that tell and
// closeEvent show.
const QString Title = QStringLiteral("Font");

// Must follow the order of FontSource's items in buildControls, because FontSource->currentIndex()
// is compared against these values directly.
enum Source { MapPointer, RangeStart, AnyFile };
// Indexes GlyphField and its name and tip arrays; GlyphField_Change also adds the index to
// FontEditor::AdvanceMerge, so the order counts there too.
enum Field { AdvanceField, LeftField, TopField };
// The sample line is drawn this many screen pixels a font pixel.
constexpr int SampleScale = 2;

// Upper-case hexadecimal with a 0x prefix, for example 4096 becomes "0x1000" and 255 becomes
// "0xFF".
QString offsetText(std::int64_t offset)
{
    return QStringLiteral("0x") + QString::number(offset, 16).toUpper();
}

} // namespace

// buildControls must run before wire, which connects to the widgets and to GlyphGrid's selection
// model. The three calls after them fix the fields' enabled and visible state and the buttons for
// the combo boxes' first items and the empty font. The combo boxes got those items before anything
// was connected, so no handler had run for them yet.
FontWindow::FontWindow(Document *document, std::shared_ptr<UserDialogs> dialogs, FontWindowHost host, QWidget *parent)
    : QWidget(parent, Qt::Window), doc_(document), dialogs_(std::move(dialogs)), host_(std::move(host)),
      editor_(new FontEditor(this)), model_(new GlyphListModel(editor_, this))
{
    setAccessibleRole(staticMetaObject.className(), QAccessible::Window);
    setObjectName(QStringLiteral("FontWindow"));
    setAccessibleName(Title);
    setAccessibleDescription(QStringLiteral("A font from the dump or a font file: its glyphs, edited in the graph"));
    setWindowTitle(Title);
    buildControls();
    wire();
    FontSource_Change();
    FontFormat_Change();
    followFont();
    resize(720, 640);
}

FontWindow::~FontWindow()
{
    // The widgets go before the editor (QWidget deletes its children first),
    // and the editor's undo stack still signals as it is cleared: nothing of
    // it may reach this window's handlers by then.
    editor_->undoStack()->disconnect(this);
    // With this window as receiver, disconnect cuts every connection from the editor and the model
    // whose context object is this window, including the lambda connections made in wire.
    editor_->disconnect(this);
    model_->disconnect(this);
}

// Creates every widget with an object name, an accessible name, a description that doubles as the
// tooltip, and a layout; signals are connected later, in wire.
void FontWindow::buildControls()
{
    auto named = [](QWidget *w, const char *name, const QString &spoken, const QString &description) {
        w->setObjectName(QLatin1String(name));
        w->setAccessibleName(spoken);
        w->setAccessibleDescription(description);
        w->setToolTip(description);
    };
    auto line = [&](const char *name, const QString &spoken, const QString &description) {
        auto *field = new QLineEdit(this);
        named(field, name, spoken, description);
        return field;
    };
    auto button = [&](const char *name, const QString &caption, const QString &description) {
        auto *b = new QPushButton(caption, this);
        // The spoken name drops the mnemonic marker, so "&Browse..." is spoken as "Browse...".
        named(b, name, QString(caption).remove(u'&'), description);
        return b;
    };
    // A form row's label names its field for the eye and the keyboard (Alt+letter).
    auto row = [this](QFormLayout *form, const QString &caption, QWidget *field) {
        auto *label = new QLabel(caption, this);
        label->setBuddy(field);
        form->addRow(label, field);
    };

    // A grid cell pair: the label and its field, the field spanning `span` columns.
    auto cell = [this](QGridLayout *grid, int r, int c, const QString &caption, QWidget *field, int span = 1) {
        auto *label = new QLabel(caption, this);
        label->setBuddy(field);
        grid->addWidget(label, r, c);
        grid->addWidget(field, r, c + 1, 1, span);
    };

    // ---- where the font is
    FontSource = new QComboBox(this);
    named(FontSource, "FontSource", QStringLiteral("Source"),
          QStringLiteral("Where the font is: at the dump map's pointer, at the loaded range's start, or in a file"));
    FontSource->addItems({QStringLiteral("The dump map's pointer"), QStringLiteral("The loaded range's start"),
                          QStringLiteral("A file")});
    FontOffset = line("FontOffset", QStringLiteral("Offset"),
                      QStringLiteral("The font's offset in the dump, decimal or 0x hexadecimal; a GFX font's GFXfont structure"));
    FontFile = line("FontPath", QStringLiteral("File"), QStringLiteral("The dump or font file the font is read from"));
    FontBrowse = button("FontBrowse", QStringLiteral("&Browse..."), QStringLiteral("Chooses the file the font is read from"));
    FontFormat = new QComboBox(this);
    named(FontFormat, "FontFormat", QStringLiteral("Format"),
          QStringLiteral("The font's format in the dump, or a font file read by its extension (BDF, PSF, C source, "
                         "TrueType)"));
    // Each format's text is also its item data. The last item's data is an empty string, and that
    // is how FontFormat_Change, FontSource_Change and placeFields tell "by its extension" apart
    // from a dump format.
    for (const char *f : {"gfx", "u8g2", "u8x8", "table"})
        FontFormat->addItem(QString::fromLatin1(f), QString::fromLatin1(f));
    FontFormat->addItem(QStringLiteral("font file, by its extension"), QString());
    FontOpen = button("FontOpen", QStringLiteral("&Open"), QStringLiteral("Reads the font from where the fields say"));

    FontGfxBox = new QGroupBox(QStringLiteral("GFX in the dump"), this);
    FontGfxBox->setObjectName(QStringLiteral("FontGfxBox"));
    FontGfxPlace = new QComboBox(this);
    named(FontGfxPlace, "FontGfxPlace", QStringLiteral("Found by"),
          QStringLiteral("From its GFXfont structure at the offset, or from its glyph records and bitmaps"));
    // Index 0 finds the font from the structure and index 1 from the records; FontFormat_Change
    // and placeFields test for index 1.
    FontGfxPlace->addItems({QStringLiteral("its GFXfont structure"), QStringLiteral("its glyph records and bitmaps")});
    FontGfxBase = line("FontGfxBase", QStringLiteral("Base address"),
                       QStringLiteral("The address the dump is loaded at: the structure's pointers less it are offsets"));
    FontGfxPointer = new QComboBox(this);
    named(FontGfxPointer, "FontGfxPointer", QStringLiteral("Pointer size"),
          QStringLiteral("Bytes of a pointer in the structure (little-endian)"));
    // "4" comes first, so 4-byte pointers are the default; placeFields passes the chosen text as
    // it stands.
    FontGfxPointer->addItems({QStringLiteral("4"), QStringLiteral("2")});
    FontGfxGlyphs = line("FontGfxGlyphs", QStringLiteral("Glyph records"), QStringLiteral("The offset of the glyph records"));
    FontGfxBitmaps = line("FontGfxBitmaps", QStringLiteral("Bitmaps"), QStringLiteral("The offset of the glyph bits"));
    FontGfxFirst = line("FontGfxFirst", QStringLiteral("First"), QStringLiteral("The code of the first record"));
    FontGfxLast = line("FontGfxLast", QStringLiteral("Last"), QStringLiteral("The code of the last record"));
    FontGfxYAdvance = line("FontGfxYAdvance", QStringLiteral("Y advance"), QStringLiteral("The line height, when known"));
    // The long entries must not make the window wider than a small screen.
    for (QComboBox *box : {FontSource, FontFormat, FontGfxPlace}) {
        box->setSizeAdjustPolicy(QComboBox::AdjustToMinimumContentsLengthWithIcon);
        box->setMinimumContentsLength(10);
    }
    auto *gfxGrid = new QGridLayout(FontGfxBox);
    cell(gfxGrid, 0, 0, QStringLiteral("Found b&y:"), FontGfxPlace, 3);
    cell(gfxGrid, 1, 0, QStringLiteral("Base address:"), FontGfxBase);
    cell(gfxGrid, 1, 2, QStringLiteral("Pointer size:"), FontGfxPointer);
    cell(gfxGrid, 2, 0, QStringLiteral("Glyph records:"), FontGfxGlyphs);
    cell(gfxGrid, 2, 2, QStringLiteral("Bitmaps:"), FontGfxBitmaps);
    cell(gfxGrid, 3, 0, QStringLiteral("First:"), FontGfxFirst);
    cell(gfxGrid, 3, 2, QStringLiteral("Last:"), FontGfxLast);
    cell(gfxGrid, 4, 0, QStringLiteral("Y advance:"), FontGfxYAdvance);

    FontTableBox = new QGroupBox(QStringLiteral("Glyph table, in the graph's layout"), this);
    FontTableBox->setObjectName(QStringLiteral("FontTableBox"));
    FontTableWidth = line("FontTableWidth", QStringLiteral("Glyph width"), QStringLiteral("Pixels across a glyph"));
    FontTableHeight = line("FontTableHeight", QStringLiteral("Glyph height"), QStringLiteral("Pixels down a glyph"));
    FontTableCount = line("FontTableCount", QStringLiteral("Count"), QStringLiteral("Glyphs in the table"));
    FontTableStride = line("FontTableStride", QStringLiteral("Stride"),
                           QStringLiteral("Bytes from a glyph's start to the next; empty: the glyph's own bytes"));
    FontTableFirst = line("FontTableFirst", QStringLiteral("First character"), QStringLiteral("The code of glyph 0"));
    // A new window starts with an 8 by 8 glyph table whose glyph 0 is character code 32, the
    // space.
    FontTableWidth->setText(QStringLiteral("8"));
    FontTableHeight->setText(QStringLiteral("8"));
    FontTableFirst->setText(QStringLiteral("32"));
    auto *tableGrid = new QGridLayout(FontTableBox);
    cell(tableGrid, 0, 0, QStringLiteral("Glyph width:"), FontTableWidth);
    cell(tableGrid, 0, 2, QStringLiteral("Glyph height:"), FontTableHeight);
    cell(tableGrid, 1, 0, QStringLiteral("Count:"), FontTableCount);
    cell(tableGrid, 1, 2, QStringLiteral("Stride:"), FontTableStride);
    cell(tableGrid, 2, 0, QStringLiteral("First character:"), FontTableFirst);

    auto *openGrid = new QGridLayout;
    cell(openGrid, 0, 0, QStringLiteral("&Source:"), FontSource);
    cell(openGrid, 0, 2, QStringLiteral("Fo&rmat:"), FontFormat);
    cell(openGrid, 1, 0, QStringLiteral("F&ile:"), FontFile, 2);
    openGrid->addWidget(FontBrowse, 1, 3);
    cell(openGrid, 2, 0, QStringLiteral("O&ffset:"), FontOffset);
    openGrid->addWidget(FontOpen, 2, 3);
    openGrid->setColumnStretch(1, 1);
    openGrid->setColumnStretch(3, 1);
    FontState = new QLabel(this);
    FontState->setObjectName(QStringLiteral("FontState"));
    FontState->setAccessibleName(QStringLiteral("Font"));
    FontState->setWordWrap(true);
    FontState->setTextInteractionFlags(Qt::TextSelectableByMouse);

    // ---- the glyphs
    GlyphGrid = new GlyphGridView(this);
    named(GlyphGrid, "GlyphGrid", QStringLiteral("Glyphs"),
          QStringLiteral("Every glyph of the font with its code; the chosen one is edited in the graph"));
    GlyphGrid->setModel(model_);
    GlyphName = new QLabel(this);
    GlyphName->setObjectName(QStringLiteral("GlyphName"));
    GlyphName->setAccessibleName(QStringLiteral("Chosen glyph"));
    const std::array<QString, 3> fieldNames{QStringLiteral("Advance"), QStringLiteral("X offset"), QStringLiteral("Y offset")};
    const std::array<QString, 3> fieldTips{
        QStringLiteral("How far the cursor moves after the glyph"),
        QStringLiteral("The box's left edge from the cursor, right positive"),
        QStringLiteral("The box's top edge from the baseline, down positive (ink above the baseline: negative)")};
    auto *glyphForm = new QFormLayout;
    glyphForm->addRow(QStringLiteral("Glyph:"), GlyphName);
    // One spin box for each Field. The advance runs from 0 to 255 and both offsets run from -255
    // to 255, because an offset may point left or up.
    for (std::size_t i = 0; i < GlyphField.size(); ++i) {
        GlyphField[i] = new QSpinBox(this);
        // The object names become "GlyphField(0)" to "GlyphField(2)", in Field order.
        named(GlyphField[i], QStringLiteral("GlyphField(%1)").arg(i).toLatin1().constData(), fieldNames[i], fieldTips[i]);
        GlyphField[i]->setRange(i == AdvanceField ? 0 : -255, 255);
        GlyphField[i]->setMaximumWidth(96);
        row(glyphForm, (i == AdvanceField ? QStringLiteral("&Advance:") : i == LeftField ? QStringLiteral("&X offset:")
                                                                                            : QStringLiteral("&Y offset:")),
            GlyphField[i]);
    }
    GlyphInGraph = new QLabel(this);
    GlyphInGraph->setObjectName(QStringLiteral("GlyphInGraph"));
    GlyphInGraph->setAccessibleName(QStringLiteral("In the graph"));
    GlyphInGraph->setWordWrap(true);
    glyphForm->addRow(GlyphInGraph);
    GlyphNewCode = line("GlyphNewCode", QStringLiteral("New glyph's character"),
                        QStringLiteral("A character (A) or a code (65, 0x41, U+0041) for a glyph the font lacks"));
    GlyphAdd = button("GlyphAdd", QStringLiteral("A&dd glyph"), QStringLiteral("Adds a blank glyph for the character typed"));
    GlyphRemove = button("GlyphRemove", QStringLiteral("Re&move glyph"), QStringLiteral("Takes the chosen glyph out of the font"));
    GlyphNewCode->setMaximumWidth(96);
    auto *addRow = new QHBoxLayout;
    addRow->addWidget(GlyphNewCode, 1);
    addRow->addWidget(GlyphAdd);
    auto *newLabel = new QLabel(QStringLiteral("&New glyph:"), this);
    newLabel->setBuddy(GlyphNewCode);
    glyphForm->addRow(newLabel, addRow);
    // The empty label places the Remove button under the field column, beside the form's other
    // fields.
    glyphForm->addRow(QString(), GlyphRemove);

    // ---- the sample line
    SampleText = line("SampleText", QStringLiteral("Sample text"), QStringLiteral("The text the sample line sets with the font"));
    SampleText->setText(QStringLiteral("The quick brown fox 0123456789"));
    SampleLine = new QLabel(this);
    named(SampleLine, "SampleLine", QStringLiteral("Sample line"), QStringLiteral("The sample text set with the font"));
    SampleLine->setAlignment(Qt::AlignLeft | Qt::AlignVCenter);
    auto *sampleScroll = new QScrollArea(this);
    sampleScroll->setObjectName(QStringLiteral("SampleScroll"));
    sampleScroll->setWidget(SampleLine);
    // The label grows to fill the scroll area, so a sample line wider than the area scrolls
    // instead of being cut off.
    sampleScroll->setWidgetResizable(true);
    sampleScroll->setMinimumHeight(72);
    sampleScroll->setBackgroundRole(QPalette::Base);

    // ---- the font as a whole
    FontUndo = button("FontUndo", QStringLiteral("&Undo"), QStringLiteral("Undoes the font's last step"));
    FontRedo = button("FontRedo", QStringLiteral("R&edo"), QStringLiteral("Redoes the font's step last undone"));
    // A button's shortcut works anywhere in its window, so the standard Undo and Redo keys step
    // the font's undo stack while this window is active.
    FontUndo->setShortcut(QKeySequence::Undo);
    FontRedo->setShortcut(QKeySequence::Redo);
    FontNew = button("FontNew", QStringLiteral("New from font &file..."),
                     QStringLiteral("Makes a font from an installed font or a font file at a size, to edit here"));
    FontSaveInPlace = button("FontSaveInPlace", QStringLiteral("Save in &place"),
                             QStringLiteral("Writes the font back where it was read in the dump, in the same format"));
    FontWriteInto = button("FontWriteInto", QStringLiteral("&Write into dump"),
                           QStringLiteral("Writes the font into the dump at the place the fields above say, in place of the "
                                          "font of that format there"));
    FontSaveAs = button("FontSaveAs", QStringLiteral("Save &as..."),
                        QStringLiteral("Writes the font as a file: BDF, PSF, C source (GFX, u8g2, u8x8, glyph table) or a sheet"));

    auto *middle = new QHBoxLayout;
    middle->addWidget(GlyphGrid, 1);
    middle->addLayout(glyphForm);
    auto *sampleRow = new QHBoxLayout;
    auto *sampleLabel = new QLabel(QStringLiteral("Sample &text:"), this);
    sampleLabel->setBuddy(SampleText);
    sampleRow->addWidget(sampleLabel);
    sampleRow->addWidget(SampleText, 1);
    auto *buttons = new QGridLayout;
    buttons->addWidget(FontUndo, 0, 0);
    buttons->addWidget(FontRedo, 0, 1);
    // The stretching empty column pushes New, Save in place and Save as to the right, away from
    // Undo, Redo and Write into dump.
    buttons->setColumnStretch(2, 1);
    buttons->addWidget(FontNew, 0, 3, 1, 2);
    buttons->addWidget(FontWriteInto, 1, 0, 1, 2);
    buttons->addWidget(FontSaveInPlace, 1, 3);
    buttons->addWidget(FontSaveAs, 1, 4);
    // Only the glyph grid's row gets a stretch, so a taller window goes to the grid and the form
    // rows above and below keep their height.
    auto *all = new QVBoxLayout(this);
    all->addLayout(openGrid);
    all->addWidget(FontGfxBox);
    all->addWidget(FontTableBox);
    all->addWidget(FontState);
    all->addLayout(middle, 1);
    all->addLayout(sampleRow);
    all->addWidget(sampleScroll);
    all->addLayout(buttons);
}

void FontWindow::wire()
{
    connect(FontSource, &QComboBox::currentIndexChanged, this, [this] { FontSource_Change(); });
    connect(FontFormat, &QComboBox::currentIndexChanged, this, [this] { FontFormat_Change(); });
    // The GFX place combo shares FontFormat_Change, because it switches which GFX fields are
    // enabled.
    connect(FontGfxPlace, &QComboBox::currentIndexChanged, this, [this] { FontFormat_Change(); });
    connect(FontBrowse, &QPushButton::clicked, this, [this] { FontBrowse_Click(); });
    connect(FontOpen, &QPushButton::clicked, this, [this] { FontOpen_Click(); });
    connect(FontOffset, &QLineEdit::returnPressed, this, [this] { FontOpen_Click(); });
    // GlyphGrid only has a selection model after setModel in buildControls, which is one reason
    // wire must come after buildControls.
    connect(GlyphGrid->selectionModel(), &QItemSelectionModel::currentChanged, this, [this] { GlyphGrid_Change(); });
    // A glyph that outgrows the cells they share makes every cell larger.
    connect(model_, &QAbstractItemModel::modelReset, this, [this] { GlyphGrid->setPictureSize(model_->cellSize()); });
    for (int i = 0; i < int(GlyphField.size()); ++i)
        connect(GlyphField[std::size_t(i)], &QSpinBox::valueChanged, this, [this, i] { GlyphField_Change(i); });
    connect(GlyphAdd, &QPushButton::clicked, this, [this] { GlyphAdd_Click(); });
    connect(GlyphNewCode, &QLineEdit::returnPressed, this, [this] { GlyphAdd_Click(); });
    connect(GlyphRemove, &QPushButton::clicked, this, [this] { GlyphRemove_Click(); });
    connect(SampleText, &QLineEdit::textChanged, this, [this] { SampleText_Change(); });
    connect(FontNew, &QPushButton::clicked, this, [this] { FontNew_Click(); });
    connect(FontSaveInPlace, &QPushButton::clicked, this, [this] { FontSaveInPlace_Click(); });
    connect(FontSaveAs, &QPushButton::clicked, this, [this] { FontSaveAs_Click(); });
    connect(FontWriteInto, &QPushButton::clicked, this, [this] { FontWriteInto_Click(); });

    QUndoStack *undo = editor_->undoStack();
    // Undo and Redo go straight to the editor's stack. followUndo then keeps the buttons enabled
    // only when there is a step to take and names that step, for example "Undo x offset of"
    // followed by the glyph's name.
    connect(FontUndo, &QPushButton::clicked, undo, &QUndoStack::undo);
    connect(FontRedo, &QPushButton::clicked, undo, &QUndoStack::redo);
    auto followUndo = [this, undo] {
        FontUndo->setEnabled(undo->canUndo());
        FontRedo->setEnabled(undo->canRedo());
        FontUndo->setAccessibleDescription(undo->canUndo() ? QStringLiteral("Undo ") + undo->undoText() : QString());
        FontRedo->setAccessibleDescription(undo->canRedo() ? QStringLiteral("Redo ") + undo->redoText() : QString());
        FontUndo->setToolTip(FontUndo->accessibleDescription());
        FontRedo->setToolTip(FontRedo->accessibleDescription());
    };
    connect(undo, &QUndoStack::indexChanged, this, followUndo);
    connect(undo, &QUndoStack::cleanChanged, this, followUndo);
    // Run once at the start so that both buttons begin disabled, because the new editor has
    // nothing to undo.
    followUndo();

    connect(editor_, &FontEditor::fontReset, this, &FontWindow::followFont);
    connect(editor_, &FontEditor::changed, this, &FontWindow::followEdit);
    // Without a document the graph's signals stay unconnected; putIntoGraph and the follow
    // handlers also return early when doc_ is null.
    if (doc_) {
        connect(doc_, &Document::graphStepRecorded, this, &FontWindow::followGraphStep);
        connect(doc_, &Document::cellsRestored, this, [this] { followGraphRestore(); });
        connect(doc_, &Document::graphSizeChanged, this, &FontWindow::followGraphSize);
    }
}

// ---------------------------------------------------------------- opening

void FontWindow::FontSource_Change()
{
    // For the two dump sources, followSource fills the file and offset fields, so they are
    // read-only and Browse is off.
    const bool file = FontSource->currentIndex() == AnyFile;
    FontFile->setReadOnly(!file);
    FontBrowse->setEnabled(file);
    // The map's pointer and the range's start give the offset; a file's is typed.
    FontOffset->setReadOnly(!file);
    // The extension entry cannot read a font at a dump offset, so a dump source switches it back
    // to the first format, gfx.
    if (!file && FontFormat->currentData().toString().isEmpty())
        FontFormat->setCurrentIndex(0);
    followSource();
}

// Fills the file and offset fields from the dump source and returns the problem as text, or an
// empty string when there is none. It returns an empty string without touching anything for the
// file source or when there is no document. It runs on every source change, before Open and Write,
// and each time the window becomes active, so the offset follows a pointer that has moved.
QString FontWindow::followSource()
{
    const int source = FontSource->currentIndex();
    if (!doc_ || source == AnyFile)
        return {};
    FontFile->setText(doc_->dumpPath());
    if (doc_->dumpPath().isEmpty())
        return QStringLiteral("Choose a dump file first (File: Set).");
    std::optional<std::int64_t> at;
    if (source == MapPointer)
        at = host_.mapPointer ? host_.mapPointer() : std::nullopt;
    else
        at = doc_->bufferOrigin() ? std::optional(doc_->bufferOrigin()->start) : doc_->range().start;
    // A pointer at 6699 shows as "0x1A2B"; with no offset the field is cleared, so an old offset
    // cannot stay behind.
    FontOffset->setText(at ? offsetText(*at) : QString());
    if (!at)
        return source == MapPointer ? QStringLiteral("The dump map has no pointer: open it (View: Dump map) and click a byte.")
                                    : QStringLiteral("The Start field holds no offset.");
    return {};
}

void FontWindow::FontFormat_Change()
{
    // The GFX box shows only for gfx and the table box only for table. The offset is disabled for
    // the extension entry, whose data is empty.
    const QString format = FontFormat->currentData().toString();
    const bool gfx = format == QLatin1String("gfx");
    FontGfxBox->setVisible(gfx);
    FontTableBox->setVisible(format == QLatin1String("table"));
    FontOffset->setEnabled(!format.isEmpty());
    // Found by structure needs the base address and pointer size; found by records needs the
    // record and bitmap offsets and the code range. Each set is enabled only when its method is
    // chosen, even while the GFX box is hidden.
    const bool records = FontGfxPlace->currentIndex() == 1;
    for (QWidget *w : std::initializer_list<QWidget *>{FontGfxBase, FontGfxPointer})
        w->setEnabled(!records);
    for (QWidget *w : std::initializer_list<QWidget *>{FontGfxGlyphs, FontGfxBitmaps, FontGfxFirst, FontGfxLast, FontGfxYAdvance})
        w->setEnabled(records);
}

void FontWindow::FontBrowse_Click()
{
    // The filter string separates descriptions and patterns with "|" and patterns with ";", and
    // the dialog turns that into its filters.
    const FileDialogResult chosen = dialogs_->fileDialog(
        this, {FontFile->text(), FileDialogFlags,
               QStringLiteral("Fonts and dumps|*.bdf;*.psf;*.psf.gz;*.h;*.c;*.ttf;*.otf;*.pcf;*.pcf.gz;*.bin;*.fls|All files|*.*"),
               FileDialogKind::Open});
    if (!chosen.path)
        return;
    FontFile->setText(*chosen.path);
    // A font file is read by its extension; anything else as a dump.
    const QString name = chosen.path->toLower();
    // ".psf" and ".pcf" are matched anywhere in the name, so compressed names such as
    // "font.psf.gz" also count; "dump.bin" does not count and leaves the format as it was.
    const bool fontFile = name.endsWith(QLatin1String(".bdf")) || name.contains(QLatin1String(".psf"))
                          || name.endsWith(QLatin1String(".h")) || name.endsWith(QLatin1String(".c"))
                          || name.endsWith(QLatin1String(".ttf")) || name.endsWith(QLatin1String(".otf"))
                          || name.contains(QLatin1String(".pcf"));
    // The last item is the "by its extension" entry.
    if (fontFile)
        FontFormat->setCurrentIndex(FontFormat->count() - 1);
}

// Copies each field's raw text; ReadFontPlace parses and checks it. The graph layout from
// doc_->oldLayout() goes along as the choice when there is a document.
FontPlaceFields FontWindow::placeFields() const
{
    FontPlaceFields f;
    f.path = FontFile->text();
    f.format = FontFormat->currentData().toString();
    f.offset = FontOffset->text();
    f.gfxRecords = FontGfxPlace->currentIndex() == 1;
    f.base = FontGfxBase->text();
    f.pointer = FontGfxPointer->currentText();
    f.glyphs = FontGfxGlyphs->text();
    f.bitmaps = FontGfxBitmaps->text();
    f.first = FontGfxFirst->text();
    f.last = FontGfxLast->text();
    f.yAdvance = FontGfxYAdvance->text();
    f.glyphWidth = FontTableWidth->text();
    f.glyphHeight = FontTableHeight->text();
    f.count = FontTableCount->text();
    f.stride = FontTableStride->text();
    f.firstChar = FontTableFirst->text();
    if (doc_)
        f.choice = doc_->oldLayout();
    return f;
}

bool FontWindow::FontOpen_Click()
{
    // The map's pointer may have moved since the source was chosen.
    if (const QString problem = followSource(); !problem.isEmpty()) {
        tell(QStringLiteral("Cannot open the font: %1").arg(problem));
        return false;
    }
    // Steps in order: refresh the source, parse the fields, open the font, and turn down a font
    // with no glyphs. Each failure shows its own message and leaves the editor's font as it was.
    const FontPlaceRead place = ReadFontPlace(placeFields());
    if (!place.problem.isEmpty()) {
        tell(QStringLiteral("Cannot open the font: %1").arg(place.problem));
        return false;
    }
    const OpenedFont opened = OpenFontSource(place.options);
    if (!opened.ok()) {
        tell(QStringLiteral("Cannot open the font: %1: %2").arg(QDir::toNativeSeparators(place.options.path), opened.failure));
        return false;
    }
    if (opened.font.glyphs.empty()) {
        tell(QStringLiteral("%1 holds no glyph.").arg(QDir::toNativeSeparators(place.options.path)));
        return false;
    }
    // origin_ is kept only for a font read in a dump format. A font file leaves none, so Save in
    // place stays off for it. followFont, run on the editor's fontReset, reads origin_, which is
    // why it is set before setFont.
    origin_ = place.options.formatIn.isEmpty() ? std::nullopt : std::optional(place.options);
    originFormat_ = opened.format;
    // For example "<place>: 95 glyphs, 1536 bytes. <note>"; the byte count is left out when the
    // opened size is 0, and the note when it is empty.
    QString state = QStringLiteral("%1: %2 glyphs").arg(FontPlaceText(place.options, opened.format)).arg(opened.font.glyphs.size());
    if (opened.size > 0)
        state += QStringLiteral(", %1 bytes").arg(opened.size);
    if (!opened.note.isEmpty())
        state += QStringLiteral(". ") + opened.note;
    editor_->setFont(opened.font);
    FontState->setText(state);
    FontState->setAccessibleDescription(state);
    return true;
}

// Takes a font made outside the dump, such as one from the New dialog. It clears origin_, so the
// font can only reach the dump through Write into dump, or a file through Save as.
void FontWindow::editFont(Font font, const QString &place)
{
    origin_.reset();
    originFormat_.clear();
    const QString state = QStringLiteral("%1: %2 glyphs").arg(place).arg(font.glyphs.size());
    editor_->setFont(std::move(font));
    FontState->setText(state);
    FontState->setAccessibleDescription(state);
}

const Font &FontWindow::font() const
{
    return editor_->font();
}

void FontWindow::followFont()
{
    // With no reason given, detachGraph shows the note's default text, "The graph shows no glyph
    // of the font."
    detachGraph({});
    FontSaveInPlace->setEnabled(origin_.has_value());
    FontSaveAs->setEnabled(!editor_->font().glyphs.empty());
    FontWriteInto->setEnabled(!editor_->font().glyphs.empty());
    // Stays off until showGlyphFields finds a chosen glyph that exists.
    GlyphRemove->setEnabled(false);
    // Choosing the first glyph also puts it into the graph through GlyphGrid_Change. With no
    // glyphs, the fields are only cleared and disabled.
    if (!editor_->font().glyphs.empty())
        chooseGlyph(editor_->font().glyphs.front().code);
    else
        showGlyphFields();
    showSample();
}

// ---------------------------------------------------------------- glyphs

std::optional<char32_t> FontWindow::chosenGlyph() const
{
    // The grid's current row turned into a character code by the model.
    return model_->codeAt(GlyphGrid->currentIndex().row());
}

std::optional<char32_t> FontWindow::glyphInGraph() const
{
    if (!inGraph_)
        return std::nullopt;
    return inGraph_->code;
}

// A code the model has no row for changes nothing. setCurrentIndex does not signal when the index
// is already current, so in that case GlyphGrid_Change is called directly, and the fields and
// graph still refresh after an edit.
void FontWindow::chooseGlyph(char32_t code)
{
    const std::optional<int> row = model_->rowOf(code);
    if (!row)
        return;
    const QModelIndex index = model_->index(*row);
    if (GlyphGrid->currentIndex() == index) {
        GlyphGrid_Change();
        return;
    }
    GlyphGrid->setCurrentIndex(index);
}

void FontWindow::GlyphGrid_Change()
{
    // Fields first, then the graph.
    showGlyphFields();
    if (const std::optional<char32_t> code = chosenGlyph())
        putIntoGraph(*code);
}

void FontWindow::showGlyphFields()
{
    const std::optional<char32_t> code = chosenGlyph();
    const FontGlyph *glyph = code ? editor_->glyph(*code) : nullptr;
    GlyphRemove->setEnabled(glyph != nullptr);
    GlyphName->setText(glyph ? GlyphCellName(glyph->code) : QStringLiteral("none"));
    GlyphName->setAccessibleDescription(GlyphName->text());
    // With no glyph chosen, the fields show 0, are disabled, and the name reads "none".
    const std::array<int, 3> values{glyph ? glyph->advance : 0, glyph ? glyph->left : 0, glyph ? glyph->top : 0};
    // While showing_ is set, each setValue's valueChanged reaches GlyphField_Change, which then
    // returns without recording an edit.
    showing_ = true;
    for (std::size_t i = 0; i < GlyphField.size(); ++i) {
        GlyphField[i]->setEnabled(glyph != nullptr);
        GlyphField[i]->setValue(values[i]);
    }
    showing_ = false;
}

void FontWindow::GlyphField_Change(int field)
{
    const std::optional<char32_t> code = chosenGlyph();
    const FontGlyph *glyph = code ? editor_->glyph(*code) : nullptr;
    if (showing_ || !glyph)
        return;
    // The edit changes a copy of the stored glyph in one field and hands the whole glyph to the
    // editor as a step.
    FontGlyph after = *glyph;
    const int value = GlyphField[std::size_t(field)]->value();
    if (field == AdvanceField)
        after.advance = value;
    else if (after.bitmap.isNull())
        return showGlyphFields(); // a glyph without pixels has no box to move
    else if (field == LeftField)
        after.left = value;
    else
        after.top = value;
    static const std::array<QString, 3> what{QStringLiteral("advance"), QStringLiteral("x offset"), QStringLiteral("y offset")};
    // The merge kind is AdvanceMerge plus the Field index, which gives each of the three fields
    // its own kind.
    editor_->editGlyph(after, QStringLiteral("%1 of %2").arg(what[std::size_t(field)], GlyphCellName(after.code)),
                       FontEditor::Merge(FontEditor::AdvanceMerge + field));
}

void FontWindow::GlyphAdd_Click()
{
    // Accepts a character or a decimal, 0x or U+ code; on failure the parser's own problem text
    // goes into the message.
    const TypedCode typed = ParseGlyphCode(GlyphNewCode->text());
    if (!typed.code) {
        tell(QStringLiteral("Cannot add a glyph: %1.").arg(typed.problem));
        return;
    }
    // A code that already has a glyph is not added twice; that glyph is chosen instead.
    if (editor_->glyph(*typed.code)) {
        tell(QStringLiteral("The font has a glyph for %1 already.").arg(GlyphCellName(*typed.code)));
        chooseGlyph(*typed.code);
        return;
    }
    // Choosing and showing the new glyph happen in followEdit, which the editor's changed signal
    // reaches with added set.
    editor_->addGlyph(NewGlyph(editor_->font(), *typed.code));
    GlyphNewCode->clear();
}

void FontWindow::GlyphRemove_Click()
{
    if (const std::optional<char32_t> code = chosenGlyph())
        editor_->removeGlyph(*code);
}

// Runs for every change the editor reports: field edits, graph edits, added and removed glyphs,
// and undo and redo of any of them.
void FontWindow::followEdit(char32_t code, bool added, bool removed)
{
    showSample();
    FontSaveAs->setEnabled(!editor_->font().glyphs.empty());
    if (removed) {
        if (inGraph_ && inGraph_->code == code)
            detachGraph(QStringLiteral("%1 was removed.").arg(GlyphCellName(code)));
        // The glyph after the removed one, or the last.
        const auto &glyphs = editor_->font().glyphs;
        // lower_bound relies on the glyphs being sorted by code. It finds the first glyph whose
        // code is not below the removed one. With 65, 66 and 67, removing 66 chooses 67; removing
        // 67 finds the end and chooses 66, the last.
        const auto next = std::lower_bound(glyphs.begin(), glyphs.end(), code,
                                           [](const FontGlyph &g, char32_t c) { return g.code < c; });
        if (next != glyphs.end())
            chooseGlyph(next->code);
        else if (!glyphs.empty())
            chooseGlyph(glyphs.back().code);
        else
            showGlyphFields();
        return;
    }
    // A step done or undone on another glyph shows that glyph: the user sees what changed.
    if (added || chosenGlyph() != code) {
        chooseGlyph(code);
        return;
    }
    showGlyphFields();
    putIntoGraph(code);
}

// ---------------------------------------------------------------- the graph

void FontWindow::putIntoGraph(char32_t code)
{
    const FontGlyph *glyph = editor_->glyph(code);
    if (!doc_ || !glyph)
        return;
    // The glyph's edit box comes from GlyphEditBox, from the font and the glyph.
    const GlyphBox box = GlyphEditBox(editor_->font(), *glyph);
    // Already there as it is (the graph's own undo led here): the baseline may have moved.
    if (inGraph_ && inGraph_->code == code && inGraph_->box == box && GlyphFromGrid(*glyph, box, doc_->grid()) == *glyph) {
        if (host_.showBaseline)
            host_.showBaseline(BaselineRow(box));
        showGraphNote();
        return;
    }
    // A box wider or taller than the graph's size limits allow is not put in; the graph is
    // detached and the reason is shown in the note.
    if (const std::optional<QString> problem = GlyphBoxProblem(box, GraphSizeLimits[WidthField], GraphSizeLimits[HeightField])) {
        detachGraph(QStringLiteral("%1 cannot go into the graph: %2.").arg(GlyphCellName(code), *problem));
        return;
    }
    // putting_ makes followGraphStep, followGraphRestore and followGraphSize ignore the signals
    // that the resize and the write cause.
    putting_ = true;
    // Any graph step still open is closed first, so that the glyph's write is a step of its own.
    doc_->endGraphStep();
    doc_->resizeGraph(box.width, box.height);
    // The step is closed only when this call opened it.
    const bool own = doc_->beginGraphStep(QStringLiteral("glyph %1 into the graph").arg(GlyphCellName(code)));
    GlyphIntoGrid(*glyph, box, doc_->grid());
    if (own)
        doc_->endGraphStep(false);
    putting_ = false;
    // The history position after the write is kept; an undo that takes the history below it has
    // removed the glyph, which followGraphRestore checks for.
    inGraph_ = InGraph{code, box, doc_->graphHistory().position()};
    // The main window's host unticks its buffer checkbox and redraws the graph, so the graph shows
    // the glyph.
    if (host_.showGraph)
        host_.showGraph();
    if (host_.showBaseline)
        host_.showBaseline(BaselineRow(box));
    showGraphNote();
}

void FontWindow::detachGraph(const QString &why)
{
    // The baseline is cleared only when a glyph was in the graph; the reason is kept for the note
    // until the next glyph is put in.
    const bool was = inGraph_.has_value();
    inGraph_.reset();
    if (was && host_.showBaseline)
        host_.showBaseline(std::nullopt);
    graphNote_ = why;
    showGraphNote();
}

void FontWindow::showGraphNote()
{
    QString note;
    if (inGraph_) {
        const std::optional<int> baseline = BaselineRow(inGraph_->box);
        // For example "In the graph: <name>, 8 x 12, the baseline under row 9 (the red line)."
        note = QStringLiteral("In the graph: %1, %2 x %3")
                   .arg(GlyphCellName(inGraph_->code))
                   .arg(inGraph_->box.width)
                   .arg(inGraph_->box.height);
        note += baseline ? QStringLiteral(", the baseline under row %1 (the red line).").arg(*baseline)
                         : QStringLiteral("; the baseline lies outside its box.");
    } else {
        note = graphNote_.isEmpty() ? QStringLiteral("The graph shows no glyph of the font.") : graphNote_;
    }
    GlyphInGraph->setText(note);
    GlyphInGraph->setAccessibleDescription(note);
}

// byUser steps, such as drawing, are read back from the grid into the glyph's box and recorded as
// a font edit, so the font follows each step in the graph.
void FontWindow::followGraphStep(bool byUser)
{
    if (putting_ || !inGraph_ || !doc_)
        return;
    if (!byUser) {
        // A load or a rebuild from the buffer took the graph over.
        detachGraph(QStringLiteral("The graph shows something else now; choose a glyph to edit it again."));
        return;
    }
    const FontGlyph *glyph = editor_->glyph(inGraph_->code);
    // If the glyph has left the font meanwhile, the step is not recorded.
    if (!glyph)
        return;
    editor_->editGlyph(GlyphFromGrid(*glyph, inGraph_->box, doc_->grid()),
                       QStringLiteral("edit %1").arg(GlyphCellName(glyph->code)));
}

void FontWindow::followGraphRestore()
{
    if (putting_ || !inGraph_ || !doc_)
        return;
    // The glyph was put at history position 5 and undo went back to 4: the cells no longer hold
    // the glyph's write, so the graph is detached.
    if (doc_->graphHistory().position() < inGraph_->position) {
        detachGraph(QStringLiteral("Undo took the glyph out of the graph; choose it to edit it again."));
        return;
    }
    const FontGlyph *glyph = editor_->glyph(inGraph_->code);
    if (!glyph)
        return;
    const FontGlyph shown = GlyphFromGrid(*glyph, inGraph_->box, doc_->grid());
    // Undo and redo that leave the cells matching the glyph record nothing.
    if (shown == *glyph)
        return;
    // The graph's undo and the font's go together where they can.
    if (editor_->undoIfItGives(shown) || editor_->redoIfItGives(shown))
        return;
    // Only when neither of the font's undo or redo gives the cells' glyph is the restore recorded
    // as a new edit.
    editor_->editGlyph(shown, QStringLiteral("edit %1").arg(GlyphCellName(glyph->code)));
}

void FontWindow::followGraphSize()
{
    if (putting_ || !inGraph_ || !doc_)
        return;
    const GraphSize &size = doc_->graphSize();
    // The graph's whole width and height; sizes under 1, or equal to the box's, record nothing.
    const int width = int(size.wholeWidth), height = int(size.wholeHeight);
    if (width < 1 || height < 1 || (width == inGraph_->box.width && height == inGraph_->box.height))
        return;
    const FontGlyph *glyph = editor_->glyph(inGraph_->code);
    if (!glyph)
        return;
    // The size fields size the glyph's box; its top left stays.
    GlyphBox box = inGraph_->box;
    box.width = width;
    box.height = height;
    // inGraph_'s box changes before editGlyph. The edit reaches followEdit and putIntoGraph, which
    // compare against inGraph_->box to decide whether the glyph needs putting in again.
    inGraph_->box = box;
    // A glyph without pixels takes the box once something is drawn in it.
    const FontGlyph after = GlyphFromGrid(*glyph, box, doc_->grid());
    // A box 8 by 8 resized to 10 by 8 keeps its top left and records the glyph read from the 10 by
    // 8 grid, using the box merge kind.
    editor_->editGlyph(after, QStringLiteral("box of %1").arg(GlyphCellName(glyph->code)), FontEditor::BoxMerge);
}

// ---------------------------------------------------------------- sample

void FontWindow::SampleText_Change()
{
    showSample();
}

void FontWindow::showSample()
{
    // A null picture means nothing could be set, either because there is no font or because the
    // font has none of the text's characters; the label then shows which of the two it is.
    sample_ = FontTextLine(editor_->font(), SampleText->text().toStdU32String());
    if (sample_.isNull()) {
        SampleLine->setPixmap(QPixmap());
        SampleLine->setText(editor_->font().glyphs.empty() ? QStringLiteral("No font open.")
                                                           : QStringLiteral("The font has none of these characters."));
    } else {
        // Each font pixel becomes 2 by 2 screen pixels, so a 100 by 12 line shows as 200 by 24.
        SampleLine->setPixmap(QPixmap::fromImage(BitPictureImage(sample_, SampleScale)));
    }
    SampleLine->setAccessibleDescription(
        sample_.isNull() ? SampleLine->text()
                         : QStringLiteral("\"%1\" set with the font, %2 x %3 pixels").arg(SampleText->text()).arg(sample_.width()).arg(sample_.height()));
}

// ---------------------------------------------------------------- saving

bool FontWindow::FontSaveInPlace_Click()
{
    // origin_ exists only after a font was opened from the dump in a dump format, or after a write
    // into the dump.
    if (!origin_) {
        tell(QStringLiteral("The font was not read from a dump: write it with \"Write into dump\" or save it with "
                            "\"Save as...\"."));
        return false;
    }
    return writeIntoDump(*origin_);
}

bool FontWindow::FontWriteInto_Click()
{
    // For a dump source this first brings the file and offset fields up to the current pointer or
    // range start.
    if (const QString problem = followSource(); !problem.isEmpty()) {
        tell(QStringLiteral("Cannot write the font: %1").arg(problem));
        return false;
    }
    const FontPlaceRead place = ReadFontPlace(placeFields());
    // The extension entry passes parsing but gives no format to replace, so it gets its own
    // message; other parse problems are reported after it.
    if (place.problem.isEmpty() && place.options.formatIn.isEmpty()) {
        tell(QStringLiteral("Cannot write the font: choose the format of the font it replaces in the dump (gfx, u8g2, "
                            "u8x8, table)."));
        return false;
    }
    if (!place.problem.isEmpty()) {
        tell(QStringLiteral("Cannot write the font: %1").arg(place.problem));
        return false;
    }
    return writeIntoDump(place.options);
}

// Reads the whole dump, lets FontIntoDump work out the byte patches against those bytes, and
// writes them as one span. Any failure before the write leaves the file untouched.
bool FontWindow::writeIntoDump(const FontSourceOptions &place)
{
    const QString shown = QDir::toNativeSeparators(place.path);
    QFile file(place.path);
    if (!file.open(QIODevice::ReadOnly)) {
        tell(QStringLiteral("Cannot write the font into %1: %2").arg(shown, file.errorString()));
        return false;
    }
    const QByteArray dump = file.readAll();
    file.close();
    const FontPatches patches = FontIntoDump(std::string_view(dump.constData(), std::size_t(dump.size())),
                                             place.formatIn, place, editor_->font());
    if (!patches.ok()) {
        tell(QStringLiteral("Cannot write the font into %1: %2. Nothing was written.")
                 .arg(shown, QString::fromStdString(patches.failure)));
        return false;
    }
    // PatchRange gathers the patches into one span from range.start. An empty span, as for a font
    // identical to what is there, writes nothing but still counts as success.
    const PatchedRange range = PatchRange(dump, patches.patches);
    if (!range.bytes.isEmpty()) {
        const TransferResult written = WriteDumpRange(place.path, range.start, range.bytes, host_.fileSystem());
        if (!written.ok) {
            tell(QStringLiteral("Cannot write the font into %1: %2").arg(shown, written.failure));
            return false;
        }
        // Comparing QFileInfo objects lets two spellings of the same file's path match, and then
        // the document is told that its dump file changed.
        if (doc_ && QFileInfo(place.path) == QFileInfo(doc_->dumpPath()))
            doc_->dumpWritten();
    }
    // Marking the stack clean keeps closeEvent from warning about changes that are now in the
    // file.
    editor_->undoStack()->setClean();
    // Written there, the font is saved in place there from now on.
    origin_ = place;
    originFormat_ = place.formatIn;
    FontSaveInPlace->setEnabled(true);
    // For example "<place>: written, 96 bytes from 0x1F40." for a 96-byte span starting at offset
    // 8000.
    const QString state = QStringLiteral("%1: written, %2 bytes from %3.")
                              .arg(FontPlaceText(place, originFormat_))
                              .arg(range.bytes.size())
                              .arg(QStringLiteral("0x") + QString::number(range.start, 16).toUpper());
    FontState->setText(state);
    FontState->setAccessibleDescription(state);
    return true;
}

bool FontWindow::FontSaveAs_Click()
{
    const QString filter = FontSaveFilter();
    const FileDialogResult chosen =
        dialogs_->fileDialog(this, {lastSaveName_, FileDialogFlags, filter, FileDialogKind::Save});
    if (!chosen.path)
        return false;
    // The chosen name becomes the dialog's start the next time.
    lastSaveName_ = *chosen.path;
    FontOutputOptions options;
    const auto &types = FontSaveTypes();
    // The filter index is clamped into FontSaveTypes, so -1 picks the first type and an index past
    // the end picks the last.
    const FontSaveType &type = types[std::size_t(std::clamp<int>(chosen.filterIndex, 0, int(types.size()) - 1))];
    // A type with an empty format leaves options.format unset, and the encoder then goes by the
    // name's extension.
    if (!type.format.isEmpty())
        options.format = type.format;
    // A glyph table is written in the graph's layout, so it needs doc_->oldLayout(); without a
    // document no choice is set at all.
    if (doc_ && options.format == QLatin1String("table")) {
        if (!doc_->oldLayout()) {
            tell(QStringLiteral("Cannot save the font as a glyph table: fonts are written as tables in one of the five "
                                "layouts of the View menu only."));
            return false;
        }
        options.choice = *doc_->oldLayout();
    }
    const FontBytes bytes = EncodeFontFile(editor_->font(), *chosen.path, options);
    const QString shown = QDir::toNativeSeparators(*chosen.path);
    if (!bytes.ok()) {
        tell(QStringLiteral("Cannot save the font as %1: %2").arg(shown, QString::fromStdString(bytes.failure)));
        return false;
    }
    // No bytes and no failure means the extension names no font file the encoder writes.
    if (bytes.bytes.empty()) {
        tell(QStringLiteral("Cannot save the font as %1: the name's extension names no font file this program writes "
                            "(.bdf, .psf, .psf.gz, .h, .c, .png, .pbm).")
                 .arg(shown));
        return false;
    }
    const QString failure = ReplaceFileContents(
        *chosen.path, QByteArrayView(bytes.bytes.data(), qsizetype(bytes.bytes.size())), host_.fileSystem());
    if (!failure.isEmpty()) {
        tell(QStringLiteral("Cannot save the font as %1: %2").arg(shown, failure));
        return false;
    }
    editor_->undoStack()->setClean();
    return true;
}

void FontWindow::FontNew_Click()
{
    // One dialog at a time: a second click brings the open one forward.
    if (newDialog_) {
        newDialog_->raise();
        newDialog_->activateWindow();
        return;
    }
    newDialog_ = new FontFromFileDialog(*dialogs_, ListInstalledFonts(), this);
    newDialog_->setAttribute(Qt::WA_DeleteOnClose);
    // The dialog deletes itself on close, so its pointer is checked again and a result with no
    // glyphs is dropped. open() shows the dialog without blocking here.
    connect(newDialog_, &QDialog::accepted, this, [this] {
        const FontFromFileDialog *dialog = newDialog_;
        if (!dialog || dialog->result().glyphs.empty())
            return;
        editFont(dialog->result(), QStringLiteral("made from %1").arg(QFileInfo(dialog->fontPath()).fileName()));
    });
    newDialog_->open();
}

// ---------------------------------------------------------------- the window

void FontWindow::tell(const QString &text)
{
    // A warning box with a single OK button, captioned with the window's title.
    dialogs_->message(this, {Title, text, QMessageBox::Warning, QMessageBox::Ok, QMessageBox::Ok});
}

void FontWindow::changeEvent(QEvent *event)
{
    // Back from the dump map or the main window: the offset shows where the source now is.
    if (event->type() == QEvent::ActivationChange && isActiveWindow())
        followSource();
    QWidget::changeEvent(event);
}

void FontWindow::closeEvent(QCloseEvent *event)
{
    // Asks only when the editor's stack is not clean, which holds after an open and after each
    // save or write; the No default keeps the window open.
    if (!editor_->undoStack()->isClean()) {
        const MessageRequest question{Title,
                                      QStringLiteral("The font has changes that are not saved.\rClose the window and lose them?"),
                                      QMessageBox::Warning, QMessageBox::Yes | QMessageBox::No, QMessageBox::No};
        if (dialogs_->message(this, question) != QMessageBox::Yes) {
            event->ignore();
            return;
        }
    }
    // The graph keeps the glyph's cells; it is no longer the glyph's editor.
    detachGraph({});
    QWidget::closeEvent(event);
}

void FontWindow::placeBeside(const QWidget *window)
{
    // Right of the window where there is room, else at the screen's right edge.
    PlaceNextTo(*this, window, WindowSide::Right);
}
