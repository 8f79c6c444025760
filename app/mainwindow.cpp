/*
 * Builds the main editor window, wires its controls to the shared Document and sends keys, drops,
 * tool tips and context menus through one event filter. Control sizes and positions are given in
 * twips and turned into pixels by twips_. The constructor's order matters: the document exists
 * before the controls, because the buffer box and graph canvas are bound to its text and grid. The
 * menus exist before the controls, because the canvas takes the undo and redo actions. Signals are
 * wired only after every control exists, and Form_Load comes last. Fields show the document's
 * state through its change signals, and their handlers write edits back to it.
 */
#include "app/mainwindow.h"

#include "app/appicon.h"
#include "graph/geometry.h"
#include "app/dumpmap.h"
#include "app/picturepanel.h"
#include "widgets/accessiblefactory.h"
#include "graph/graphsize.h"
#include "widgets/bufferedit.h"
#include "widgets/graphcanvas.h"
#include "widgets/graphscrollarea.h"

#include <QAction>
#include <QCheckBox>
#include <QFontDatabase>
#include "widgets/captionframe.h"

#include <QGroupBox>
#include <QKeyEvent>
#include <QLabel>
#include <QLineEdit>
#include <QMenu>
#include <QMenuBar>
#include <QPushButton>
#include <QRadioButton>
#include <QTextDocument>
#include <QUndoGroup>
#include <QToolTip>
#include <algorithm>

namespace {

// Falls back to the generic "Sans Serif" family when the requested one is not installed; the style
// hint still asks for a sans serif face, at the fixed 8.25 point size.
QFont uiFont(const QString &family)
{
    QFont font(QFontDatabase::families().contains(family) ? family : QStringLiteral("Sans Serif"));
    font.setStyleHint(QFont::SansSerif);
    font.setPointSizeF(8.25);
    return font;
}

// Builds object names that mirror control arrays, e.g. indexed("Offset", 2) gives "Offset(2)".
QString indexed(const char *name, int index)
{
    return QStringLiteral("%1(%2)").arg(QLatin1String(name)).arg(index);
}

// Windows key codes, as the size fields' key handler expects them.
int virtualKeyCode(int qtKey)
{
    // Any key not listed maps to 0; the graph branch of eventFilter treats 0 as a key it does not
    // handle.
    switch (qtKey) {
    case Qt::Key_Up:
        return VirtualKey::Up;
    case Qt::Key_Down:
        return VirtualKey::Down;
    case Qt::Key_Left:
        return VirtualKey::Left;
    case Qt::Key_Right:
        return VirtualKey::Right;
    case Qt::Key_Return:
    case Qt::Key_Enter:
        return VirtualKey::Return;
    default:
        return 0;
    }
}

// Packs the modifiers into a bit mask with Shift 1, Ctrl 2 and Alt 4, so Ctrl+Shift gives 3 and
// Alt alone gives 4.
int shiftState(Qt::KeyboardModifiers mods)
{
    return (mods & Qt::ShiftModifier ? 1 : 0) | (mods & Qt::ControlModifier ? 2 : 0) | (mods & Qt::AltModifier ? 4 : 0);
}

} // namespace

// Reads the dynamic "tag" property; a control that never had setTag called gives an empty string.
QString tagOf(const QObject *control)
{
    return control->property("tag").toString();
}

void setTag(QObject *control, const QString &tag)
{
    control->setProperty("tag", tag);
}

// When no dialogs are passed, the window uses QtUserDialogs. Either way they are wrapped in
// TrackedDialogs together with a callback to closeWhenAnswered. twips_ takes its twip-to-pixel
// scale from the screen.
MainWindow::MainWindow(std::shared_ptr<UserDialogs> dialogs, QWidget *parent)
    : QMainWindow(parent),
      Dia(std::make_shared<TrackedDialogs>(dialogs ? std::move(dialogs) : std::make_shared<QtUserDialogs>(),
                                           [this] { closeWhenAnswered(); })),
      twips_(Twips::ofScreen())
{
    // Before the first control: Qt keeps the interface it first finds.
    installWidgetAccessibility();
    // The document must exist before buildControls, which hands its buffer text to the buffer box
    // and its grid to the canvas.
    doc_ = new Document(this);
    useFileSystem(nullptr);
    setWindowTitle(Title);
    setWindowIcon(appIcon());
    setFont(uiFont(QStringLiteral("Verdana")));
    // buildMenu runs first: buildControls adds o_undo and o_redo to the canvas, and the later View
    // items are appended to o_viewm.
    buildMenu();
    buildControls();
    buildLayoutMenus();
    buildPictureImport();
    // The map's window below the layouts.
    o_viewm->addSeparator()->setObjectName(QStringLiteral("o_mapsep"));
    o_dumpmap = o_viewm->addAction(QStringLiteral("Dump map"));
    o_dumpmap->setObjectName(QStringLiteral("o_dumpmap"));
    o_dumpmap->setShortcut(QKeySequence(Qt::CTRL | Qt::Key_M));
    o_dumpmap->setStatusTip(QStringLiteral("Shows the whole dump file as pixels, to find pictures in it"));
    o_pictures = o_viewm->addAction(QStringLiteral("Pictures"));
    o_pictures->setObjectName(QStringLiteral("o_pictures"));
    o_pictures->setShortcut(QKeySequence(Qt::CTRL | Qt::Key_L));
    o_pictures->setStatusTip(QStringLiteral("Lists the dump's named pictures, to add, rename and load them"));
    o_font = o_viewm->addAction(QStringLiteral("Font..."));
    o_font->setObjectName(QStringLiteral("o_font"));
    o_font->setShortcut(QKeySequence(Qt::CTRL | Qt::SHIFT | Qt::Key_F));
    o_font->setStatusTip(QStringLiteral("Opens a font from the dump or a font file, to edit its glyphs in the graph"));
    // Runs after every control exists, since it chains them all.
    setTabOrder();

    // Client area 8535 x 5775 twips below the menu bar.
    resize(twips_.toPixelsX(8535), twips_.toPixelsY(5775) + menuBar()->sizeHint().height());
    // Wiring follows construction; wireDocument connects the buffer box's slots, so Buffer must
    // already exist.
    wireEvents();
    wireUndo();
    wireDocument();
    wireSessionEnd();
    // Form_Load runs after resize so that it measures the margins from the starting size. It
    // checks OFix[2] and sets the zoom field, and the handlers wired just above see both changes.
    Form_Load();
    // Hands the document the starting text of the three offset fields and whether they are read as
    // hexadecimal.
    doc_->rereadOffsetFields({offsetFieldValue(0), offsetFieldValue(1), offsetFieldValue(2)}, OffsetS->isChecked());
}

MainWindow::~MainWindow()
{
    // The stacks leave the group as their editors go, after the menu items.
    disconnect(undoGroup_, nullptr, this, nullptr);
}

// All arguments are twips; each axis is converted separately, so a square in twips can be
// non-square in pixels.
void MainWindow::place(QWidget *w, double left, double top, double width, double height)
{
    w->setGeometry(twips_.toPixelsX(left), twips_.toPixelsY(top), twips_.toPixelsX(width), twips_.toPixelsY(height));
}

void MainWindow::buildMenu()
{
    o_filem = menuBar()->addMenu(QStringLiteral("File:"));
    o_filem->setObjectName(QStringLiteral("o_filem"));
    const std::array<QString, 2> captions{QStringLiteral("Set"), QStringLiteral("copy it")};
    for (int i = 0; i < 2; ++i) {
        o_file[i] = o_filem->addAction(captions[i]);
        o_file[i]->setObjectName(indexed("o_file", i));
    }
    // Menus of later features sit between "File:" and the dump path, which
    // stays the last item of the bar.
    o_editm = menuBar()->addMenu(QStringLiteral("Edit:"));
    o_editm->setObjectName(QStringLiteral("o_editm"));
    auto editItem = [this](const QString &name, const QString &caption, const QString &description) {
        QAction *item = o_editm->addAction(caption);
        item->setObjectName(name);
        // A menu item's accessible name is its caption; the description goes with it.
        item->setStatusTip(description);
        item->setWhatsThis(description);
        return item;
    };
    o_undo = editItem(QStringLiteral("o_undo"), QStringLiteral("Undo"),
                      QStringLiteral("Undoes the last edit of the graph or the buffer, whichever was used last"));
    o_redo = editItem(QStringLiteral("o_redo"), QStringLiteral("Redo"),
                      QStringLiteral("Redoes the edit last undone in the graph or the buffer, whichever was used last"));
    // The keys act while the graph has the focus; the buffer box keeps its own.
    o_undo->setShortcut(QKeySequence(Qt::CTRL | Qt::Key_Z));
    // Redo answers to both Ctrl+Shift+Z and Ctrl+Y.
    o_redo->setShortcuts({QKeySequence(Qt::CTRL | Qt::SHIFT | Qt::Key_Z), QKeySequence(Qt::CTRL | Qt::Key_Y)});
    // With a widget context these keys fire only while a widget holding the actions has focus; the
    // canvas gets them in buildControls.
    o_undo->setShortcutContext(Qt::WidgetShortcut);
    o_redo->setShortcutContext(Qt::WidgetShortcut);
    o_editm->addSeparator()->setObjectName(QStringLiteral("o_editsep(0)"));
    const std::array<std::pair<const char *, const char *>, 8> transforms{{
        {"Shift left", "Moves the drawn cells one cell to the left; the right column comes in clear"},
        {"Shift right", "Moves the drawn cells one cell to the right; the left column comes in clear"},
        {"Shift up", "Moves the drawn cells one cell up; the bottom row comes in clear"},
        {"Shift down", "Moves the drawn cells one cell down; the top row comes in clear"},
        {"Flip horizontally", "Mirrors the drawn cells left to right"},
        {"Flip vertically", "Mirrors the drawn cells top to bottom"},
        {"Invert", "Sets every clear drawn cell and clears every set one"},
        {"Clear", "Clears every drawn cell"},
    }};
    for (int i = 0; i < int(transforms.size()); ++i) {
        // Separators go before the flips (i = 4) and before Invert (i = 6). i / 2 - 1 names them
        // o_editsep(1) and o_editsep(2), between the fixed (0) and (3).
        if (i == 4 || i == 6)
            o_editm->addSeparator()->setObjectName(indexed("o_editsep", i / 2 - 1));
        o_transform[i] = editItem(indexed("o_transform", i), QString::fromLatin1(transforms[i].first),
                                  QString::fromLatin1(transforms[i].second));
    }
    // The buffer's items follow.
    o_editm->addSeparator()->setObjectName(QStringLiteral("o_editsep(3)"));
    o_viewm = menuBar()->addMenu(QStringLiteral("View:"));
    o_viewm->setObjectName(QStringLiteral("o_viewm"));
    // An open menu is read by its title, as its item in the bar is.
    for (QMenu *menu : {o_filem, o_editm, o_viewm})
        menu->setAccessibleName(menu->title());
    // A plain action placed directly in the bar, not a menu; it starts with a one-space caption.
    datanz = menuBar()->addAction(QStringLiteral(" "));
    datanz->setObjectName(QStringLiteral("datanz"));
}

// Positions are twips relative to each control's parent frame.
void MainWindow::buildControls()
{
    auto *client = new QWidget(this);
    client->setObjectName(QStringLiteral("client"));
    setCentralWidget(client);

    auto frame = [&](const char *name, const char *caption, double l, double t, double w, double h) {
        auto *f = new CaptionFrame(QString::fromLatin1(caption), client);
        f->setObjectName(QLatin1String(name));
        place(f, l, t, w, h);
        return f;
    };
    OffsetF = frame("OffsetF", "Offset:", 0, 0, 2895, 1455);
    BufferF = frame("BufferF", "Buffer:", 3000, 0, 4455, 1455);
    GraphF = frame("GraphF", "Graph:", 0, 1440, 8535, 4335);

    auto button = [&](QWidget *parent, const QString &name, const char *caption, const char *tip, double l, double t, double w,
                      double h) {
        auto *b = new QPushButton(QString::fromLatin1(caption), parent);
        b->setObjectName(name);
        b->setToolTip(QString::fromLatin1(tip));
        place(b, l, t, w, h);
        return b;
    };

    // Offset frame.
    OffsetS = new QCheckBox(QStringLiteral("HEX"), OffsetF);
    OffsetS->setObjectName(QStringLiteral("OffsetS"));
    OffsetS->setChecked(true);
    place(OffsetS, 720, 0, 735, 255);
    OffsetJ[0] = button(OffsetF, indexed("OffsetJ", 0), "<<", "previous offset", 1800, 0, 495, 255);
    OffsetJ[1] = button(OffsetF, indexed("OffsetJ", 1), ">>", "next offset", 2280, 0, 495, 255);
    const std::array<const char *, 3> labels{"Start:", "End:", "Length:"};
    const QFont optionFont = uiFont(QStringLiteral("MS Sans Serif"));
    for (int i = 0; i < 3; ++i) {
        // Rows sit at 360, 720 and 1080 twips from the frame's top.
        const double top = 360 + 360 * i;
        Des[i] = new QLabel(QString::fromLatin1(labels[i]), OffsetF);
        Des[i]->setObjectName(indexed("Des", i));
        place(Des[i], 120, top, 615, 255);
        Offset[i] = new QLineEdit(QStringLiteral("0"), OffsetF);
        Offset[i]->setObjectName(indexed("Offset", i));
        place(Offset[i], 840, top, 1695, 285);
        OFix[i] = new QRadioButton(OffsetF);
        OFix[i]->setObjectName(indexed("OFix", i));
        OFix[i]->setToolTip(QStringLiteral("fix this value"));
        OFix[i]->setFont(optionFont);
        place(OFix[i], 2520, top, 255, 255);
        // A screen reader reads each field by its label, and each option
        // button by the field it fixes; the tool tip stays the description.
        Des[i]->setBuddy(Offset[i]);
        // chopped(1) drops the label's colon, so "Start:" becomes "fix Start".
        OFix[i]->setAccessibleName(QStringLiteral("fix ") + QString::fromLatin1(labels[i]).chopped(1));
    }
    Offset[1]->setToolTip(QStringLiteral("without"));
    Offset[0]->setAccessibleDescription(QStringLiteral("offset of the first byte"));
    Offset[1]->setAccessibleDescription(QStringLiteral("offset just past the last byte"));
    Offset[2]->setAccessibleDescription(QStringLiteral("number of bytes"));
    OffsetS->setAccessibleDescription(QStringLiteral("offsets written in hexadecimal"));

    // Buffer frame.
    // Our own box: a megabyte of pairs on one line stays fast to edit.
    Buffer = new BufferEdit(BufferF, &doc_->bufferText());
    Buffer->setObjectName(QStringLiteral("Buffer"));
    Buffer->setAccessibleName(QStringLiteral("Buffer"));
    Buffer->setAccessibleDescription(QStringLiteral("the bytes of the range as hexadecimal pairs"));
    place(Buffer, 120, 240, 3855, 1095);
    FileC[0] = button(BufferF, indexed("FileC", 0), "L", "load offset to buffer", 3960, 240, 375, 375);
    FileC[1] = button(BufferF, indexed("FileC", 1), "S", "write buffer to offset", 3960, 600, 375, 375);
    MakeBuffer = button(BufferF, QStringLiteral("MakeBuffer"), "<", "convert graph to hex", 3960, 960, 375, 375);

    // Graph frame.
    AutoHoleBuffer = new QCheckBox(QStringLiteral("Buffer2Graph"), GraphF);
    AutoHoleBuffer->setObjectName(QStringLiteral("AutoHoleBuffer"));
    AutoHoleBuffer->setToolTip(QStringLiteral("convert hex to graph"));
    place(AutoHoleBuffer, 3120, 0, 1455, 255);
    const std::array<const char *, 3> sizeTexts{"32", "16", "10"};
    const std::array<const char *, 3> sizeTips{"width", "height", "zoom"};
    const std::array<const char *, 3> sizeDescriptions{"width of the graph in cells, 1 to %1",
                                                       "height of the graph in cells, 1 to %1",
                                                       "size of a cell on screen, 1 to %1"};
    for (int i = 0; i < 3; ++i) {
        GSize[i] = new QLineEdit(QString::fromLatin1(sizeTexts[i]), GraphF);
        GSize[i]->setObjectName(indexed("GSize", i));
        GSize[i]->setToolTip(QString::fromLatin1(sizeTips[i]));
        GSize[i]->setAccessibleName(QString::fromLatin1(sizeTips[i]));
        // Each description states its limit, e.g. the width field gets "1 to " followed by
        // GraphSizeLimits[0].
        GSize[i]->setAccessibleDescription(QString::fromLatin1(sizeDescriptions[i]).arg(GraphSizeLimits[i]));
        // The same limit is also kept as text in the field's tag.
        setTag(GSize[i], QString::number(GraphSizeLimits[i]));
        place(GSize[i], 120, 360 + 360 * i, 375, 375);
    }
    GrSave = button(GraphF, QStringLiteral("GrSave"), "S", "save as bitmap", 120, 1440, 375, 435);
    GrLoad = button(GraphF, QStringLiteral("GrLoad"), "L", "load from bitmap", 120, 1920, 375, 375);
    // Graf sits in a view that reaches from its place to the frame's edges.
    GrafView = new GraphScrollArea(GraphF);
    GrafView->setObjectName(QStringLiteral("GrafView"));
    GrafView->setAccessibleName(QStringLiteral("Graph view"));
    GrafView->setAccessibleDescription(QStringLiteral("Shows the graph; scrolls when the graph does not fit"));
    // Only the view's position is set here; its size is not.
    GrafView->move(twips_.toPixelsX(720), twips_.toPixelsY(360));
    Graf = new GraphCanvas;
    Graf->setObjectName(QStringLiteral("Graf"));
    Graf->setAccessibleName(QStringLiteral("Graph")); // the canvas describes its size in cells
    Graf->setGrid(&doc_->grid());
    Graf->setFocusPolicy(Qt::StrongFocus);
    Graf->resize(twips_.toPixelsX(2175), twips_.toPixelsY(1695));
    GrafView->setWidget(Graf);
    // These actions live on the canvas so that their widget-context shortcuts work while it has
    // focus.
    Graf->addAction(o_undo);
    Graf->addAction(o_redo);
    // The picture box starts in a pixel scale; the size fields set their own.
    Graf->setScaleWidth(Graf->width());
    Graf->setScaleHeight(Graf->height());
    setTag(Graf, QString());
    setTag(Offset[0], QString());
}

// Chains neighbouring pairs: 20 widgets give 19 setTabOrder calls, starting at OFix[2].
void MainWindow::setTabOrder()
{
    // Focusable controls in the order of their tab positions.
    const std::array<QWidget *, 20> order{OFix[2],   OFix[1], OFix[0],   Offset[0], Offset[1],      Offset[2],  OffsetS,
                                          Buffer,    Graf,    GSize[0],  GSize[1],  GSize[2],       GrLoad,     GrSave,
                                          FileC[0],  AutoHoleBuffer,     OffsetJ[0], OffsetJ[1], MakeBuffer, FileC[1]};
    for (std::size_t i = 1; i < order.size(); ++i)
        QWidget::setTabOrder(order[i - 1], order[i]);
}

// syncGraphSize runs once here so the document takes the fields' starting sizes before any field
// changes.
void MainWindow::wireEvents()
{
    syncGraphSize();
    for (int i = 0; i < 3; ++i) {
        connect(Offset[i], &QLineEdit::textChanged, this, [this, i] { Offset_Change(i); });
        Offset[i]->installEventFilter(this);
        // toggled fires for the button turned off as well; only the one turned on calls
        // OFix_Click.
        connect(OFix[i], &QRadioButton::toggled, this, [this, i](bool on) {
            if (on)
                OFix_Click(i);
        });
        // Before the field's handler, which reads the size from the document.
        connect(GSize[i], &QLineEdit::textChanged, this, &MainWindow::syncGraphSize);
        connect(GSize[i], &QLineEdit::textChanged, this, [this, i] { GSize_Change(i); });
        GSize[i]->installEventFilter(this);
    }
    connect(OffsetS, &QCheckBox::toggled, this, [this] { OffsetS_Click(); });
    for (int i = 0; i < 2; ++i) {
        connect(OffsetJ[i], &QPushButton::clicked, this, [this, i] { OffsetJ_Click(i); });
        connect(FileC[i], &QPushButton::clicked, this, [this, i] { FileC_Click(i); });
        connect(o_file[i], &QAction::triggered, this, [this, i] { o_file_Click(i); });
    }
    connect(o_dumpmap, &QAction::triggered, this, [this] { openDumpMap(); });
    connect(o_pictures, &QAction::triggered, this, [this] { openPictures(); });
    connect(o_font, &QAction::triggered, this, [this] { openFont(); });
    // Before Buffer_Change, whose rebuild of the grid from the new text
    // makes the graph show the buffer again; "L" marks its own text saved
    // once it is shown.
    connect(Buffer, &BufferEdit::textChanged, this, [this] { doc_->bufferEdited(); });
    connect(Buffer, &BufferEdit::textChanged, this, [this] { Buffer_Change(); });
    // The box's context menu gets the window's C array items.
    Buffer->installEventFilter(this);
    // Installing the same filter again on an object only moves it to the front in Qt, so the
    // repeated installs below still deliver each event to eventFilter once.
    Buffer->viewport()->installEventFilter(this);
    connect(AutoHoleBuffer, &QCheckBox::toggled, this, [this] { AutoHoleBuffer_Click(); });
    connect(MakeBuffer, &QPushButton::clicked, this, [this] { MakeBuffer_Click(); });
    connect(GrSave, &QPushButton::clicked, this, [this] { GrSave_Click(); });
    connect(GrLoad, &QPushButton::clicked, this, [this] { GrLoad_Click(); });
    // Files dropped on the buffer's frame or box or on an offset field become
    // the dump file; a picture dropped on the graph is imported.
    for (QWidget *target : std::initializer_list<QWidget *>{BufferF, Buffer, Offset[0], Offset[1], Offset[2], Graf}) {
        target->setAcceptDrops(true);
        target->installEventFilter(this);
    }
    Buffer->viewport()->installEventFilter(this);
    // The canvas reports the button, the shift mask and the position in user units.
    connect(Graf, &GraphCanvas::mouseDown, this, [this](int b, int s, double x, double y) { Graf_MouseDown(b, s, x, y); });
    connect(Graf, &GraphCanvas::mouseMove, this, [this](int b, int s, double x, double y) { Graf_MouseMove(b, s, x, y); });
    connect(Graf, &GraphCanvas::mouseUp, this, [this](int b, int s, double x, double y) { Graf_MouseUp(b, s, x, y); });
    Graf->installEventFilter(this);
    Buffer->installEventFilter(this);
    // Wheel zoom passes the step count and the point under the pointer.
    connect(GrafView, &GraphScrollArea::zoomWheel, this, [this](int steps, QPoint at) { zoomByWheel(steps, at); });
    connect(GrafView, &GraphScrollArea::scrolled, this, [this] { captionAfterScroll(); });
    connect(o_undo, &QAction::triggered, this, [this] { o_undo_Click(); });
    connect(o_redo, &QAction::triggered, this, [this] { o_redo_Click(); });
    for (int i = 0; i < int(o_transform.size()); ++i)
        connect(o_transform[i], &QAction::triggered, this, [this, i] { o_transform_Click(i); });
}

// Wires document signals to the window and the buffer box, so changes made anywhere in the program
// show up in the controls.
void MainWindow::wireDocument()
{
    // The fields show the document: what it sets, they write.
    connect(doc_, &Document::offsetFieldsChanged, this, &MainWindow::showOffsetFields);
    connect(doc_, &Document::graphSizeChanged, this, &MainWindow::showGraphSize);
    connect(doc_, &Document::layoutChanged, this, &MainWindow::showLayoutChoice);
    // The buffer box is a view of the document's text.
    connect(doc_, &Document::bufferAboutToBeReplaced, Buffer, &BufferEdit::modelAboutToBeReplaced);
    connect(doc_, &Document::bufferReplaced, Buffer, &BufferEdit::modelReplaced);
    // Every load repaints the graph, as "L" does, whoever asked for it.
    connect(doc_, &Document::bufferLoaded, this, &MainWindow::RedrawGraph);
    connect(doc_, &Document::transferFailed, this, &MainWindow::showFailure);
    connect(doc_, &Document::dumpFileChanged, this, &MainWindow::showDumpTarget);
    connect(doc_, &Document::dumpFileChanged, this, &MainWindow::dumpFileChanged);
    // Told by the window, so that it is heard while the "Pictures" window is closed too.
    connect(doc_->pictures(), &PictureBook::told, this, [this](const QString &text) {
        Dia->message(this, {QStringLiteral("Pictures"), text, QMessageBox::Warning, QMessageBox::Ok, QMessageBox::Ok});
    });
}

// The order of checks matters. File drags are handled first, so no field takes a path as text.
// Focus picks the undo stack, and the canvas answers its own tool tips. Only after the context
// menu check are keys looked at.
bool MainWindow::eventFilter(QObject *watched, QEvent *event)
{
    // Only the drop targets and the text fields watch drags; a field must not
    // take a file's path as text.
    if (isFileDrag(event))
        return fileDropEvent(watched, event);
    if (event->type() == QEvent::FocusIn && (watched == Graf || watched == Buffer)) {
        // Undo and redo then act on whichever of the graph or buffer got focus last.
        undoGroup_->setActiveStack(watched == Graf ? static_cast<QUndoStack *>(doc_->graphUndo()) : Buffer->undoStack());
    }
    // The tip is tied to the cell under the pointer, so Qt hides it when the pointer leaves that
    // cell. The event is always consumed, even when no tip shows.
    if (watched == Graf && event->type() == QEvent::ToolTip) {
        auto *help = static_cast<QHelpEvent *>(event);
        const QString tip = cellToolTip(help->pos());
        if (tip.isEmpty()) {
            QToolTip::hideText();
        } else {
            const QPointF user = Graf->toUser(help->pos());
            // The cell is found from the whole parts of the user coordinates.
            QToolTip::showText(help->globalPos(), tip, Graf, Graf->cellRect(WholePart(user.x()), WholePart(user.y())));
        }
        return true;
    }
    if (event->type() == QEvent::ContextMenu && (watched == Buffer || watched == Buffer->viewport()))
        return bufferContextMenu(static_cast<QContextMenuEvent *>(event));
    if (event->type() != QEvent::KeyPress)
        return QMainWindow::eventFilter(watched, event);
    auto *key = static_cast<QKeyEvent *>(event);
    if (watched == Graf) {
        // Space and R are mapped here beside the arrow and Enter keys; every other key gives 0.
        const int code = key->key() == Qt::Key_Space ? VirtualKey::Space
                         : key->key() == Qt::Key_R   ? VirtualKey::R
                                                     : virtualKeyCode(key->key());
        // Ctrl and Alt combinations pass through, so shortcuts such as Ctrl+Z still reach their
        // actions.
        if (code == 0 || (key->modifiers() & (Qt::ControlModifier | Qt::AltModifier)))
            return false;
        Graf_KeyDown(code, shiftState(key->modifiers()));
        return true; // the view must not scroll on the cursor's arrow keys
    }
    for (int i = 0; i < 3; ++i) {
        if (watched == Offset[i]) {
            const bool enter = key->key() == Qt::Key_Return || key->key() == Qt::Key_Enter;
            if (!enter && key->text().isEmpty())
                return false; // not a character key
            // Enter becomes the Return code; any other key gives the code of its first character.
            int KeyAscii = enter ? VirtualKey::Return : key->text().at(0).unicode();
            Offset_KeyPress(i, KeyAscii);
            return KeyAscii == 0; // a code of 0 cancels the key
        }
        if (watched == GSize[i]) {
            // Unlisted keys reach the handler as code 0.
            GSize_KeyDown(i, virtualKeyCode(key->key()), shiftState(key->modifiers()));
            return false; // the field still handles the key as usual
        }
    }
    return QMainWindow::eventFilter(watched, event);
}

QString MainWindow::bufferText() const
{
    return Buffer->text();
}

// Goes through the document; the box follows through the document's replace signals.
void MainWindow::setBufferText(const QString &text)
{
    doc_->replaceBufferText(text);
}

// Creates the map window once and only raises it afterwards; WA_DeleteOnClose deletes it when the
// user closes it.
void MainWindow::openDumpMap()
{
    if (!DumpMapWindow) {
        DumpMapWindow = new DumpMap(doc_, Dia, this);
        DumpMapWindow->setAttribute(Qt::WA_DeleteOnClose);
        DumpMapWindow->placeBeside(this);
        // Once shown, its frame is known and may push it past the edge.
        DumpMapWindow->show();
        DumpMapWindow->placeBeside(this);
    }
    DumpMapWindow->show();
    DumpMapWindow->raise();
    DumpMapWindow->activateWindow();
}

DumpMap *MainWindow::dumpMap() const
{
    return DumpMapWindow;
}

// Unlike the dump map, the panel is placed beside the window only after it is shown.
void MainWindow::openPictures()
{
    if (!PicturesWindow) {
        PicturesWindow = new PicturePanel(doc_, Dia, this);
        PicturesWindow->setAttribute(Qt::WA_DeleteOnClose);
        PicturesWindow->show();
        PicturesWindow->placeBeside(this);
    }
    PicturesWindow->show();
    PicturesWindow->raise();
    PicturesWindow->activateWindow();
}

PicturePanel *MainWindow::picturePanel() const
{
    return PicturesWindow;
}

// Uses the frame geometry, which includes the window decorations; it does nothing when the window
// has no screen.
void MainWindow::centreOnScreen()
{
    if (const QScreen *s = screen()) {
        QRect frame = frameGeometry();
        frame.moveCenter(s->availableGeometry().center());
        move(frame.topLeft());
    }
}

void MainWindow::Form_Load()
{
    // The margins are the window's size minus the graph frame's, in twips. The frame is 8535 twips
    // wide and the client area too, so the width margin is 0. The height margin is the frame's
    // 1440 twip top plus the menu bar's height.
    WidthMargin = float(twips_.fromPixelsX(width()) - twips_.fromPixelsX(GraphF->width()));
    HeightMargin = float(twips_.fromPixelsY(height()) - twips_.fromPixelsY(GraphF->height()));
    OFix[2]->setChecked(true);
    GSize[2]->setText(QStringLiteral("2"));
    // Set last, so resizeEvent skips Form_Resize until the margins exist.
    loaded_ = true;
}

// Keeps the graph frame at the window size minus the margins, so a window 300 twips wider gives a
// frame 300 twips wider.
void MainWindow::Form_Resize()
{
    // A size below zero cannot be given: the frame then keeps its last size.
    const double width = twips_.fromPixelsX(this->width()) - WidthMargin;
    if (width >= 0)
        GraphF->resize(twips_.toPixelsX(width), GraphF->height());
    const double height = twips_.fromPixelsY(this->height()) - HeightMargin;
    if (height >= 0)
        GraphF->resize(GraphF->width(), twips_.toPixelsY(height));
}

void MainWindow::resizeEvent(QResizeEvent *event)
{
    QMainWindow::resizeEvent(event);
    // Resizes that come during construction, before Form_Load, are ignored.
    if (loaded_)
        Form_Resize();
}
