/*
 * A window of its own that shows the dump file as pixels, either as bands in the map view or as a
 * table of glyphs in the glyph view, with a strip of the whole file beside them. The constructor
 * builds the controls and then wires the fields to both views. It also wires the views' clicks to
 * the document: a click moves the range start, and a double click, a band drag or a glyph click
 * moves the range and loads it into the graph. The document's signals for range, dump file,
 * layout, graph size, picture list and glyph table come back through the follow and show methods.
 * Two background jobs, a density scan for the strip and a byte search, restart when a debounced
 * file watcher sees the dump change. With a document, glyph mode belongs to it: the checkbox only
 * changes the document's table, and showGlyphs switches the views when the table appears or goes.
 */
#include "app/dumpmap.h"

#include "app/glyphbar.h"

#include "document/document.h"
#include "graph/graphsize.h"
#include "graph/layoutguess.h"
#include "graph/layouts.h"
#include "text/buffertext.h"
#include "map/mapfile.h"
#include "map/mapfind.h"
#include "map/mapflow.h"
#include "map/mapgeometry.h"
#include "map/mapjob.h"
#include "map/mapplacement.h"
#include "map/glyphmap.h"
#include "widgets/accessiblefactory.h"
#include "widgets/glyphmapview.h"
#include "widgets/mapstrip.h"
#include "widgets/mapview.h"

#include <QAccessible>
#include <QCheckBox>
#include <QDateTime>
#include <QFileInfo>
#include <QFileSystemWatcher>
#include <QGridLayout>
#include <QHBoxLayout>
#include <QLabel>
#include <QLineEdit>
#include <QMenu>
#include <QPushButton>
#include <QScreen>
#include <QScrollBar>
#include <QShortcut>
#include <QSpinBox>
#include <QTimer>
#include <QVBoxLayout>
#include <algorithm>
#include <cmath>

namespace {

// The graph's size fields take at most this many bytes across and bands down.
constexpr int GraphMaxWidth = GraphSizeLimits[0];
// Eight-row bands that fit under the graph's height limit; a limit of 256 rows would give 32.
constexpr int GraphMaxBands = GraphSizeLimits[1] / 8;

// Bands one under the other that the graph's height holds: eight-row bands
// as always, a described layout's as tall as they are.
int maxStackedBands(const MapShape &shape)
{
    // A described layout with 12-row bands under a limit of 256 rows gives 21. The inner max keeps
    // a zero-row band from dividing by zero, and the outer one still allows one band that is
    // taller than the limit.
    return shape.described() ? std::max(1, GraphSizeLimits[1] / std::max(1, shape.bandRows())) : GraphMaxBands;
}

// What a described map shows: memory as it holds the picture.
QString describedNote(const MapShape &shape)
{
    // Called only when shape.described() holds; the dereference relies on it.
    const LayoutDescription &d = *shape.described();
    QString note = QStringLiteral("%1, %2 rows a band").arg(LayoutDescriptionText(d)).arg(shape.bandRows());
    // Without a band from the shape, the note adds the name of the layout the map draws with.
    if (!shape.band())
        note += QStringLiteral(", drawn as %1").arg(LayoutName(shape.layout()));
    // A fold other than 1, or any mirror or turn, makes the map's picture differ from the graph's,
    // so the note says so.
    if (d.fold != 1 || d.flipX || d.flipY || d.rot)
        note += QStringLiteral(", as memory holds it: fold, mirrors and turns show in the graph");
    return note;
}
// Rows of the strip's scan; the strip paints the darkest of those per pixel.
constexpr int StripRows = 1024;

// A label named for what it shows reads its text out as its description.
void showText(QLabel *label, const QString &text)
{
    label->setText(text);
    label->setAccessibleDescription(text);
}

// A label whose text may be long: wrapped in the width its window gives it,
// never asking for more.
void wrapInWidth(QLabel *label)
{
    label->setWordWrap(true);
    // An ignored width lets the layout narrow the label below its text's width. Height for width
    // then gives it as many rows as the wrapped text needs.
    QSizePolicy policy(QSizePolicy::Ignored, QSizePolicy::Preferred);
    policy.setHeightForWidth(true);
    label->setSizePolicy(policy);
}

// Size and change time of a file; a change on disk that leaves both alone
// changes nothing the strip shows.
std::pair<qint64, qint64> fileStamp(const QString &path)
{
    const QFileInfo info(path);
    // A file that is gone stamps as size 0 and time -1, so its vanishing or coming back differs
    // from the stamp taken before and starts a scan.
    return {info.size(), info.exists() ? info.lastModified().toMSecsSinceEpoch() : -1};
}

} // namespace

// The controls come first, as every connection below needs them. The calls at the end bring both
// views to the document's current state, since the signals only report later changes.
DumpMap::DumpMap(Document *document, std::shared_ptr<UserDialogs> dialogs, QWidget *parent)
    : QWidget(parent, Qt::Window), doc_(document), dialogs_(std::move(dialogs))
{
    // The map is a window of its own for assistive technology too.
    setAccessibleRole(staticMetaObject.className(), QAccessible::Window);
    setObjectName(QStringLiteral("DumpMap"));
    setAccessibleName(QStringLiteral("Dump map"));
    setAccessibleDescription(QStringLiteral("The dump file as pixels, to find pictures in it"));
    setWindowTitle(QStringLiteral("Dump map"));
    buildControls();
    resize(760, 560);
    // scan_ feeds the strip and find_ the search; each is stopped before it is started again.
    scan_ = new MapJob(this);
    find_ = new MapJob(this);

    watcher_ = new QFileSystemWatcher(this);
    rescan_ = new QTimer(this);
    rescan_->setSingleShot(true);
    rescan_->setInterval(300); // a program writing in bursts starts one scan
    // The stamp taken when the last scan began decides: a change that leaves size and time as they
    // were starts no scan. The last search, if any, runs again in every case.
    connect(rescan_, &QTimer::timeout, this, [this] {
        // Our own "S" has already started a scan of what it wrote.
        if (fileStamp(mapView_->path()) != scannedStamp_)
            startScan();
        // The places found may have moved: the same bytes are looked for again.
        if (findPattern_)
            runFind(*findPattern_);
    });
    // Each change reloads both views at once, but the scan and the search wait for the timer: a
    // further change within 300 ms starts it over.
    connect(watcher_, &QFileSystemWatcher::fileChanged, this, [this](const QString &path) {
        for (MapViewBase *view : views())
            view->reload();
        watch(path); // a file replaced by a new one is watched anew
        rescan_->start();
    });

    // The width reaches the map view only, and followShape recomputes the phase limit, drag limit
    // and note for the new band size.
    connect(MapWidth, &QSpinBox::valueChanged, this, [this](int w) {
        mapView_->setMapWidth(w);
        followShape();
    });
    // Scale and columns reach both views, so a switch of mode keeps them.
    for (MapViewBase *view : views()) {
        connect(MapScale, &QSpinBox::valueChanged, view, &MapViewBase::setScale);
        connect(MapColumns, &QSpinBox::valueChanged, view, &MapViewBase::setColumns);
        // Left and Right: the phase wraps round the band in the plain map
        // and is held to the file in glyph mode (the field's wrapping).
        connect(view, &MapViewBase::phaseStepped, MapPhase, &QSpinBox::stepBy);
        connect(view, &MapViewBase::topChanged, this, &DumpMap::showPosition);
        connect(view, &MapViewBase::hovered, this, &DumpMap::showPointer);
    }
    // The map view takes the phase here; the glyph view takes it as its start below.
    connect(MapPhase, &QSpinBox::valueChanged, mapView_, &MapView::setPhase);
    connect(MapGoto, &QLineEdit::returnPressed, this, &DumpMap::goTo);
    connect(MapGuess, &QPushButton::clicked, this, &DumpMap::guess);
    connect(mapView_, &MapView::fileChanged, this, &DumpMap::showPosition);
    connect(mapView_, &MapView::clicked, this, &DumpMap::putStart);
    connect(mapView_, &MapView::doubleClicked, this, &DumpMap::loadAt);
    connect(mapView_, &MapView::bandsSelected, this, &DumpMap::loadBands);
    // The strip reports a share of the file, passed to whichever view is shown.
    connect(mapStrip_, &MapStrip::jumpRequested, this, [this](double f) { currentView()->jumpTo(f); });
    connect(MapScanCancel, &QPushButton::clicked, this, &DumpMap::cancelScan);
    connect(MapFind, &QLineEdit::returnPressed, this, &DumpMap::startFind);
    connect(MapFindNext, &QPushButton::clicked, this, [this] { findStep(1); });
    connect(MapFindPrevious, &QPushButton::clicked, this, [this] { findStep(-1); });
    connect(MapFindStop, &QPushButton::clicked, this, &DumpMap::stopFind);
    connect(new QShortcut(QKeySequence::Find, this), &QShortcut::activated, this, [this] {
        MapFind->setFocus(Qt::ShortcutFocusReason);
        MapFind->selectAll();
    });
    connect(new QShortcut(QKeySequence(Qt::Key_F3), this), &QShortcut::activated, this, [this] { findStep(1); });
    connect(new QShortcut(QKeySequence(Qt::SHIFT | Qt::Key_F3), this), &QShortcut::activated, this,
            [this] { findStep(-1); });

    // Without a document the mode switches at once. With one, the checkbox only changes the
    // document's table, and showGlyphs switches the mode when the document reports the change.
    // Switched on with no table yet, the empty edit builds one from the glyph bar's fields with
    // the phase as start.
    connect(MapGlyphs, &QCheckBox::toggled, this, [this](bool on) {
        if (!doc_)
            return setGlyphMode(on);
        // Switched on, the table starts at the phase and takes the fields.
        if (!on)
            doc_->setGlyphTable(std::nullopt, 0);
        else
            editGlyphs([](GlyphTable &) {}, MapPhase->value());
    });
    // Each edit of a glyph field changes the document's table and keeps its start.
    connect(glyphBar_, &GlyphBar::edited, this, [this](const std::function<void(GlyphTable &)> &edit) { editGlyphs(edit); });
    // Changing the phase moves the table's start; outside glyph mode editGlyphs returns at once.
    connect(MapPhase, &QSpinBox::valueChanged, this, [this](int phase) { editGlyphs([](GlyphTable &) {}, phase); });
    connect(MapPhase, &QSpinBox::valueChanged, glyphView_, &GlyphMapView::setStart);
    // A new file or table changes how far the start may go, so the phase's maximum follows it.
    connect(glyphView_, &GlyphMapView::fileChanged, this, [this] {
        MapPhase->setMaximum(phaseMaximum());
        showPosition();
    });
    connect(glyphView_, &GlyphMapView::clicked, this, &DumpMap::loadGlyph);
    // What a click changes (the range, a glyph loaded) leaves the place
    // clicked named, as the pointer is still on it.
    for (MapViewBase *view : views())
        connect(view, &MapViewBase::clicked, this, &DumpMap::showPointer);
    connect(mapView_, &MapView::doubleClicked, this, &DumpMap::showPointer);

    // Without a document the views only show the file; nothing tied to the range, layout, picture
    // list or glyph table is connected.
    if (doc_) {
        connect(doc_, &Document::rangeChanged, this, &DumpMap::showRange);
        connect(doc_, &Document::dumpFileChanged, this, &DumpMap::followDumpFile);
        connect(doc_, &Document::layoutChanged, this, &DumpMap::followLayout);
        // The columns layout's strips are as tall as the graph.
        connect(doc_, &Document::graphSizeChanged, this, &DumpMap::followLayout);
        connect(doc_->pictures(), &PictureBook::changed, this, &DumpMap::showListed);
        connect(doc_, &Document::glyphTableChanged, this, &DumpMap::showGlyphs);
        showListed();
        // The map starts at the graph's width.
        const std::optional<double> w = doc_->graphSize().width;
        // A graph width of 100.5 gives 100, and one beyond MaxWidth gives MaxWidth; with no width
        // the map starts at 32 bytes.
        MapWidth->setValue(w ? int(std::clamp(*w, 1.0, double(MapShape::MaxWidth))) : 32);
    }
    // Set by hand, since a width of 32 equals the field's start value and so sends no change
    // signal.
    mapView_->setMapWidth(MapWidth->value());
    followLayout();
    followDumpFile();
    showRange();
    showGlyphs();
}

// Each picture in the document's list becomes an outline in both views, at its start and over its
// extent. This needs a document: it is called and connected only when doc_ is set.
void DumpMap::showListed()
{
    std::vector<MapOutline> outlines;
    for (const NamedPicture &p : doc_->pictures()->pictures())
        outlines.push_back({p.start, PictureExtent(p), p.name});
    for (MapViewBase *view : views())
        view->setOutlines(outlines);
}

// The column bytes come from the graph's whole height rounded up to whole bytes: 20 rows give 3.
// The value is held to 1 up to MaxColumnBytes.
void DumpMap::followLayout()
{
    if (!doc_)
        return;
    // Both modes draw any description.
    mapView_->setLayout(doc_->layout());
    glyphView_->setLayout(doc_->layout());
    mapView_->setColumnBytes(
        int(std::clamp<std::int64_t>((doc_->graphSize().wholeHeight + 7) / 8, 1, MapShape::MaxColumnBytes)));
    followShape();
}

void DumpMap::followShape()
{
    const MapShape shape = mapView_->shape();
    {
        // Bands may have become shorter: the phase is held inside them.
        const QSignalBlocker quiet(MapPhase);
        // Blocked so that a value clamped by the new maximum sends no phase change to the views
        // before they have the new shape.
        MapPhase->setMaximum(phaseMaximum());
    }
    // The views take the phase, perhaps clamped, by hand, as the blocked field sent nothing.
    mapView_->setPhase(MapPhase->value());
    // Then comes the drag limit. A columns map sets bands side by side, so a width of 16 under a
    // width limit of 128 allows 8 bands. Other layouts stack as many as maxStackedBands counts.
    glyphView_->setStart(MapPhase->value());
    // A drag never selects more than the graph can hold.
    mapView_->setMaxSelectedBands(shape.layout() == MapLayout::Columns ? std::max(1, GraphMaxWidth / shape.width())
                                                                        : maxStackedBands(shape));
    const Layout layout = shape.layout();
    QString note; // the page layouts are the map's plain bands
    if (shape.described())
        note = describedNote(shape);
    else if (layout == Layout::Rows || layout == Layout::RowsLsb)
        note = QStringLiteral("%1, %2 bytes a row").arg(LayoutName(layout)).arg(shape.rowBytes());
    else if (layout == Layout::Columns)
        note = QStringLiteral("%1 of %2 bytes").arg(LayoutName(layout)).arg(shape.columnBytes());
    // The width field means bytes per band for the plain page layouts and pixels across for all
    // others; the tooltip repeats the description.
    mapView_->setNote(note);
    MapWidth->setAccessibleDescription(!shape.described()
                                               && (shape.layout() == MapLayout::Pages || shape.layout() == MapLayout::PagesMsb)
                                           ? QStringLiteral("Bytes per band")
                                           : QStringLiteral("Pixels across"));
    MapWidth->setToolTip(MapWidth->accessibleDescription());
    showPosition();
}

DumpMap::~DumpMap()
{
    // Before the controls the jobs report to go.
    scan_->stop();
    find_->stop();
}

// Creates every control and lays them out. Two bars of fields sit above. Below them, the map with
// its scroll bars shares its grid cells with the hidden glyph view, and a side column holds the
// strip, its state, Stop and Guess. The glyph bar lies hidden between the bars and the map.
void DumpMap::buildControls()
{
    // Assistive technology reads each control by the words a person would
    // say for it; the object names stay the code's.
    auto named = [](QWidget *w, const char *name, const char *spoken, const QString &description) {
        w->setObjectName(QLatin1String(name));
        w->setAccessibleName(QString::fromLatin1(spoken));
        w->setAccessibleDescription(description);
        return w;
    };
    // The range is set before the value, so a start value above the spin box's default maximum of
    // 99 is not clamped.
    auto spin = [&](const char *name, const char *spoken, const QString &description, int lo, int hi, int value) {
        auto *s = new QSpinBox(this);
        s->setRange(lo, hi);
        s->setValue(value);
        s->setToolTip(description);
        named(s, name, spoken, description);
        return s;
    };
    MapWidth = spin("MapWidth", "Width", QStringLiteral("Bytes per band"), 1, MapShape::MaxWidth, 32);
    MapScale = spin("MapScale", "Scale", QStringLiteral("Screen pixels per map pixel"), 1, 16, 2);
    // 0 shows as auto and lets the views choose how many columns fit.
    MapColumns = spin("MapColumns", "Columns",
                      QStringLiteral("Columns of bands side by side: auto for as many as fit, or 1 to %1")
                          .arg(MapFlow::MaxColumns),
                      0, MapFlow::MaxColumns, 0);
    MapColumns->setSpecialValueText(QStringLiteral("auto"));
    // 0 to 31 is only a first range: followShape and setGlyphMode set the maximum from the band or
    // the file.
    MapPhase = spin("MapPhase", "Phase",
                    QStringLiteral("Offset at which bands begin, modulo the width (Left and Right in the map)"), 0, 31, 0);
    // Wrapping lets Left and Right in the map go round the band; glyph mode turns it off.
    MapPhase->setWrapping(true);
    MapGoto = new QLineEdit(this);
    named(MapGoto, "MapGoto", "Go to",
          QStringLiteral("Go to an offset, written like the offset fields (hexadecimal while HEX is ticked)"));
    MapGoto->setToolTip(MapGoto->accessibleDescription());
    MapGoto->setPlaceholderText(QStringLiteral("offset, Enter"));

    auto *bar = new QHBoxLayout;
    // Each label takes its field as buddy, so the label's & letter moves focus to the field.
    const auto label = [&](const char *text, QWidget *buddy) {
        auto *l = new QLabel(QString::fromLatin1(text), this);
        l->setBuddy(buddy);
        bar->addWidget(l);
        bar->addWidget(buddy);
    };
    label("&Width:", MapWidth);
    label("S&cale:", MapScale);
    label("C&olumns:", MapColumns);
    label("&Phase:", MapPhase);
    MapGuess = new QPushButton(QStringLiteral("G&uess..."), this);
    named(MapGuess, "MapGuess", "Guess",
          QStringLiteral("Proposes layouts and widths under which the loaded range, or the bytes around the pointer, "
                         "look most like a picture"));
    MapGuess->setToolTip(MapGuess->accessibleDescription());
    MapGlyphs = new QCheckBox(QStringLiteral("G&lyphs"), this);
    named(MapGlyphs, "MapGlyphs", "Glyphs", QStringLiteral("Shows the file as a table of glyphs of one size: a font, a sprite set"));
    MapGlyphs->setToolTip(MapGlyphs->accessibleDescription());
    bar->addStretch(1);

    mapView_ = new MapView(this);
    named(mapView_, "MapView", "Map", QStringLiteral("The file as pixels: bands of eight rows, bit 0 on top"));
    MapScroll = new QScrollBar(Qt::Vertical, this);
    named(MapScroll, "MapScroll", "Position in the file", QStringLiteral("Position in the file"));
    mapStrip_ = new MapStrip(this);
    named(mapStrip_, "MapStrip", "Whole file", QStringLiteral("The whole file at a glance"));
    MapStripNote = new QLabel(this);
    named(MapStripNote, "MapStripNote", "Scan", QStringLiteral("State of the strip's scan"));
    MapStripNote->setWordWrap(true);
    // A fixed width keeps a long scan state from widening the side column.
    MapStripNote->setFixedWidth(84);
    MapScanCancel = new QPushButton(QStringLiteral("Stop"), this);
    named(MapScanCancel, "MapScanCancel", "Stop scan", QStringLiteral("Stops the strip's scan"));
    // Enabled only while a scan runs; startScan and its result turn it on and off.
    MapScanCancel->setEnabled(false);
    MapStatus = new QLabel(this);
    named(MapStatus, "MapStatus", "Status", QStringLiteral("The byte under the pointer"));
    MapStatus->setTextInteractionFlags(Qt::TextSelectableByMouse);
    // A long line wraps in the window's width rather than widening it.
    wrapInWidth(MapStatus);

    MapFind = new QLineEdit(this);
    named(MapFind, "MapFind", "Find",
          QStringLiteral("Hexadecimal bytes to find in the whole file, as in 3C 7E FF; empty finds the graph's bytes as "
                         "\"<\" would write them (Ctrl+F; Enter finds)"));
    MapFind->setToolTip(MapFind->accessibleDescription());
    MapFind->setPlaceholderText(QStringLiteral("hex bytes, or empty for the graph's; Enter"));
    const auto button = [&](const char *name, const char *text, const char *spoken, const QString &description) {
        auto *b = new QPushButton(QString::fromLatin1(text), this);
        named(b, name, spoken, description);
        b->setToolTip(description);
        return b;
    };
    MapFindPrevious = button("MapFindPrevious", "Previous", "Previous", QStringLiteral("Goes to the place found before (Shift+F3)"));
    MapFindNext = button("MapFindNext", "Next", "Next", QStringLiteral("Goes to the next place found (F3)"));
    MapFindStop = button("MapFindStop", "Stop", "Stop find", QStringLiteral("Stops the search"));
    // Enabled only while a search runs.
    MapFindStop->setEnabled(false);
    MapFindState = new QLabel(this);
    named(MapFindState, "MapFindState", "Found", QStringLiteral("State of the search"));
    wrapInWidth(MapFindState);
    auto *findBar = new QHBoxLayout;
    // "Glyphs" and "Go to" lead the second line, so that the window fits
    // beside the main window on a screen 1280 pixels wide.
    findBar->addWidget(MapGlyphs);
    auto *gotoLabel = new QLabel(QStringLiteral("&Go to:"), this);
    gotoLabel->setBuddy(MapGoto);
    findBar->addWidget(gotoLabel);
    findBar->addWidget(MapGoto);
    auto *findLabel = new QLabel(QStringLiteral("&Find:"), this);
    findLabel->setBuddy(MapFind);
    findBar->addWidget(findLabel);
    findBar->addWidget(MapFind, 1);
    findBar->addWidget(MapFindPrevious);
    findBar->addWidget(MapFindNext);
    findBar->addWidget(MapFindStop);
    findBar->addWidget(MapFindState, 1);

    auto *side = new QVBoxLayout;
    side->addWidget(mapStrip_, 1, Qt::AlignHCenter);
    side->addWidget(MapStripNote);
    side->addWidget(MapScanCancel);
    // Under the strip, where it widens neither bar of fields.
    side->addWidget(MapGuess);
    MapScrollAcross = new QScrollBar(Qt::Horizontal, this);
    named(MapScrollAcross, "MapScrollAcross", "Position across", QStringLiteral("Position across a map wider than the view"));
    auto *middle = new QGridLayout;
    middle->addWidget(mapView_, 0, 0);
    middle->addWidget(MapScroll, 0, 1);
    middle->addWidget(MapScrollAcross, 1, 0);
    middle->addLayout(side, 0, 2, 2, 1);
    // The map view drives its own two scroll bars.
    mapView_->setScrollBars(MapScroll, MapScrollAcross);
    // Glyph mode takes the map's place, with a scroll bar of its own.
    glyphView_ = new GlyphMapView(this);
    named(glyphView_, "MapGlyphView", "Glyph table", QStringLiteral("The file as a table of glyphs"));
    MapGlyphScroll = new QScrollBar(Qt::Vertical, this);
    named(MapGlyphScroll, "MapGlyphScroll", "Position in the glyph table", QStringLiteral("Position in the glyph table"));
    MapGlyphScrollAcross = new QScrollBar(Qt::Horizontal, this);
    named(MapGlyphScrollAcross, "MapGlyphScrollAcross", "Position across the glyph table",
          QStringLiteral("Position across columns of glyphs wider than the view"));
    // The glyph view lies on the map's grid cells; setGlyphMode shows one of the two at a time.
    middle->addWidget(glyphView_, 0, 0);
    middle->addWidget(MapGlyphScroll, 0, 1);
    middle->addWidget(MapGlyphScrollAcross, 1, 0);
    // Glyph mode starts off; showGlyphs switches it on when the document holds a table.
    glyphView_->hide();
    glyphView_->setScrollBars(MapGlyphScroll, MapGlyphScrollAcross);
    MapGlyphScroll->hide();
    MapGlyphScrollAcross->hide();
    middle->setRowStretch(0, 1);
    middle->setColumnStretch(0, 1);
    auto *all = new QVBoxLayout(this);
    all->addLayout(bar);
    all->addLayout(findBar);
    glyphBar_ = new GlyphBar(this);
    // The glyph bar's fields are also kept under the window's own names.
    MapGlyphWidth = glyphBar_->widthField;
    MapGlyphHeight = glyphBar_->heightField;
    MapGlyphsPerRow = glyphBar_->perRowField;
    MapGlyphStride = glyphBar_->strideField;
    MapGlyphCount = glyphBar_->countField;
    MapFirstChar = glyphBar_->firstCharField;
    glyphBar_->hide();
    all->addWidget(glyphBar_);
    all->addLayout(middle, 1);
    all->addWidget(MapStatus);
    // The views start from the fields' values, as the connections made later send only changes.
    for (MapViewBase *view : views()) {
        view->setScale(MapScale->value());
        view->setColumns(MapColumns->value());
    }
}

bool DumpMap::glyphMode() const
{
    return MapGlyphs->isChecked();
}

// Both views always exist; the checkbox alone picks which one counts for status, strip and Go to.
MapViewBase *DumpMap::currentView() const
{
    if (glyphMode())
        return glyphView_;
    return mapView_;
}

// Map view first, glyph view second: loops over this reach both, whatever the mode.
std::array<MapViewBase *, 2> DumpMap::views() const
{
    return {mapView_, glyphView_};
}

int DumpMap::phaseMaximum() const
{
    // In glyph mode the phase is where the table starts, anywhere in the file
    // (as far as the field can count).
    if (glyphMode())
        return int(std::clamp<std::int64_t>(glyphView_->glyphGeometry().fileSize() - 1, 0, INT_MAX));
    // A band of 256 bytes allows phases 0 to 255.
    return mapView_->shape().bandBytes() - 1;
}

// Switches what is shown without touching the document. The views are switched before the phase
// maximum is read, because that reads the mode. The window is kept on screen last, after the glyph
// bar may have made it taller.
void DumpMap::setGlyphMode(bool on)
{
    glyphBar_->setVisible(on);
    // The band map's own shape has no part in a table of glyphs.
    MapWidth->setEnabled(!on);
    MapGoto->setPlaceholderText(on ? QStringLiteral("offset or #glyph, Enter") : QStringLiteral("offset, Enter"));
    // The view shown takes its scroll bars along; the one across shows
    // itself where it is needed.
    const std::pair<MapViewBase *, QScrollBar *> shown[] = {{mapView_, MapScroll}, {glyphView_, MapGlyphScroll}};
    for (const auto &[view, down] : shown) {
        view->setVisible(view == currentView());
        down->setVisible(view == currentView());
        view->setLeft(view->left()); // brings the bar across up to date
    }
    MapScrollAcross->setVisible(!on && mapView_->lastLeft() > 0);
    MapGlyphScrollAcross->setVisible(on && glyphView_->lastLeft() > 0);
    MapPhase->setMaximum(phaseMaximum());
    // In glyph mode the start must stay inside the file, so the field no longer wraps.
    MapPhase->setWrapping(!on);
    mapView_->setPhase(MapPhase->value());
    glyphView_->setStart(MapPhase->value());
    // A table the document already holds reaches the glyph view as soon as it is shown.
    if (on && doc_ && doc_->glyphTable())
        glyphView_->setTable(*doc_->glyphTable());
    currentView()->setFocus();
    showPosition();
    keepOnScreen();
}

// Applies one edit to a copy of the table and gives the result back to the document, whose signal
// then reaches showGlyphs. Does nothing without a document or outside glyph mode.
template <typename Edit> void DumpMap::editGlyphs(Edit &&edit, std::optional<std::int64_t> start)
{
    if (!doc_ || !MapGlyphs->isChecked())
        return;
    // The document's table as it is, so that a value the fields cannot show
    // (a list's wider glyph) stays until its own field is changed.
    GlyphTable t = doc_->glyphTable() ? *doc_->glyphTable() : glyphBar_->table();
    // An explicit start wins. Otherwise the document's own start is kept while it has a table, or
    // the phase is used, so a field edit does not move a table that starts beyond the phase's
    // range.
    edit(t);
    // The start only where the phase gives it: the document's may lie past
    // what the phase field counts.
    doc_->setGlyphTable(t, start.value_or(doc_->glyphTable() ? doc_->glyphStart() : MapPhase->value()));
}

// The checkbox is set without its signal, so this does not ask the document again. The mode
// switches only when a table has appeared or gone.
void DumpMap::showGlyphs()
{
    if (!doc_)
        return;
    const std::optional<GlyphTable> &t = doc_->glyphTable();
    {
        const QSignalBlocker quiet(MapGlyphs);
        MapGlyphs->setChecked(t.has_value());
    }
    if (t.has_value() != glyphsShown_) {
        glyphsShown_ = t.has_value();
        setGlyphMode(glyphsShown_);
    }
    if (!t)
        return;
    glyphBar_->showTable(*t);
    {
        const QSignalBlocker quiet(MapPhase);
        // The clamp applies to the field alone; the view below takes the document's start
        // unclamped.
        MapPhase->setValue(int(std::clamp<std::int64_t>(doc_->glyphStart(), MapPhase->minimum(), MapPhase->maximum())));
    }
    glyphView_->setTable(*t);
    glyphView_->setStart(doc_->glyphStart());
    showPosition();
}

// A glyph larger than the graph's limits is refused before the range moves. A refused range leaves
// the graph's size alone; otherwise the graph takes the glyph's size and its bytes.
void DumpMap::loadGlyph(std::int64_t index)
{
    if (!doc_)
        return;
    const GlyphMapGeometry &g = glyphView_->glyphGeometry();
    const GlyphTable &t = g.table();
    if (t.width > GraphSizeLimits[WidthField] || t.height > GraphSizeLimits[HeightField]) {
        tell(QStringLiteral("The graph is at most %1 x %2 pixels; a glyph of %3 x %4 does not fit into it.")
                 .arg(GraphSizeLimits[WidthField])
                 .arg(GraphSizeLimits[HeightField])
                 .arg(t.width)
                 .arg(t.height));
        return;
    }
    if (!moveRange(g.glyphOffset(index), g.glyphBytes()))
        return;
    doc_->resizeGraph(t.width, t.height);
    doc_->load(Document::LoadShows::InGraph);
}

// Without a document the path is empty. A new path is set and the same path reloaded, so a rewrite
// of the file refreshes both views. The watcher, the scan and any last search then follow the
// file.
void DumpMap::followDumpFile()
{
    const QString path = doc_ ? doc_->dumpPath() : QString();
    if (path != mapView_->path())
        mapView_->setPath(path);
    else
        mapView_->reload();
    if (path != glyphView_->path())
        glyphView_->setPath(path);
    else
        glyphView_->reload();
    watch(path);
    startScan();
    if (findPattern_)
        runFind(*findPattern_);
}

// PlaceMap works with frame sizes on the given window's screen, or on this window's own. The
// frame's margins are added to the sizes for it and taken off again for resize.
void DumpMap::placeBeside(const QWidget *window)
{
    const QScreen *screen = window ? window->screen() : this->screen();
    if (!screen)
        return;
    // The frame's margins as the platform draws them, or none before the
    // first show.
    const QMargins frame(geometry().left() - frameGeometry().left(), geometry().top() - frameGeometry().top(),
                         frameGeometry().right() - geometry().right(), frameGeometry().bottom() - geometry().bottom());
    const QRect outer = PlaceMap(screen->availableGeometry(),
                                 window ? std::optional<QRect>(window->frameGeometry()) : std::nullopt,
                                 size().grownBy(frame), minimumSizeHint().grownBy(frame).width());
    resize(outer.size().shrunkBy(frame));
    move(outer.topLeft());
}

// Does nothing while hidden or while the frame already lies inside the screen's free area.
void DumpMap::keepOnScreen()
{
    const QScreen *screen = this->screen();
    if (!screen || !isVisible())
        return;
    const QRect area = screen->availableGeometry();
    QRect outer = frameGeometry();
    if (area.contains(outer))
        return;
    // A window that grew (a bar shown) is held to the area and moved back
    // into it.
    const QSize inner = size() - (outer.size() - outer.size().boundedTo(area.size()));
    resize(inner);
    outer = frameGeometry();
    // right() + 1 - width is the last left edge that keeps the frame inside, as a QRect's right is
    // inclusive.
    move(std::clamp(outer.left(), area.left(), area.right() + 1 - outer.width()),
         std::clamp(outer.top(), area.top(), area.bottom() + 1 - outer.height()));
}

// At most one file is watched: any old path is dropped first. A file the map view reports a
// problem with is not watched.
void DumpMap::watch(const QString &path)
{
    if (!watcher_->files().isEmpty())
        watcher_->removePaths(watcher_->files());
    if (!path.isEmpty() && !mapView_->problem())
        watcher_->addPath(path);
}

void DumpMap::showRange()
{
    if (!doc_)
        return;
    // A range without a length reaches both views as length 0.
    const DocumentRange &range = doc_->range();
    for (MapViewBase *view : views())
        view->setRange(range.start, range.length.value_or(0));
}

// The strip learns the share of the file in view, or 0 and 0 when the view gives none. The status
// line takes the view's description, and assistive technology is told that it changed.
void DumpMap::showPosition()
{
    MapViewBase *view = currentView();
    const auto shown = view->shownShare().value_or(std::pair{0.0, 0.0});
    mapStrip_->setShown(shown.first, shown.second);
    showText(MapStatus, view->describe());
    QAccessibleEvent event(view, QAccessible::DescriptionChanged);
    QAccessible::updateAccessibility(&event);
}

// A negative offset means the pointer left the view: the status goes back to the description, and
// the last place stays remembered for Guess.
void DumpMap::showPointer(std::int64_t at)
{
    MapViewBase *view = currentView();
    if (at >= 0)
        pointer_ = at;
    showText(MapStatus, at < 0 ? view->describe() : view->wordsAt(at));
}

// Offers up to five layouts in a menu; choosing an entry applies that guess.
void DumpMap::guess()
{
    if (!doc_)
        return;
    // The loaded range while the buffer holds bytes; else a few KiB around
    // the pointer (the top of the view before the pointer was over it).
    QByteArray bytes;
    QString what;
    // The buffer text holds two characters per byte, so 10 characters give 5 bytes, and at most
    // MaxGuessBytes are used.
    if (doc_->bufferOrigin() && doc_->bufferText().size() >= 2) {
        bytes = BufferTextToBytes(doc_->bufferText()).first(
            std::min<qsizetype>(doc_->bufferText().size() / 2, MaxGuessBytes));
        what = QStringLiteral("the loaded range");
    } else {
        constexpr std::int64_t Around = 4096;
        const std::int64_t at =
            pointer_.value_or(std::max<std::int64_t>(0, mapView_->mapGeometry().bandStart(mapView_->top())));
        // 4 KiB around the pointer: at 0x100 the window starts at 0, since it cannot begin before
        // the file.
        const std::int64_t from = std::max<std::int64_t>(0, at - Around / 2);
        bytes = QByteArray(qsizetype(Around), '\0');
        const MapRead read = ReadMapWindow(mapView_->path(), from, Around, reinterpret_cast<std::uint8_t *>(bytes.data()));
        if (read.problem) {
            tell(*read.problem);
            return;
        }
        // A read near the end gets fewer bytes, and only those are kept.
        bytes.truncate(qsizetype(read.got));
        what = QStringLiteral("the bytes around 0x%1").arg(QString::number(at, 16).toUpper());
    }
    const std::vector<LayoutGuess> guesses = GuessLayouts(bytes, 5);
    if (guesses.empty()) {
        tell(QStringLiteral("No layout makes a picture of %1.").arg(what));
        return;
    }
    // Deleted once closed; popup returns at once, without waiting for a choice.
    auto *menu = new QMenu(this);
    menu->setObjectName(QStringLiteral("MapGuessMenu"));
    menu->setAttribute(Qt::WA_DeleteOnClose);
    menu->setTitle(QStringLiteral("Layouts of %1").arg(what));
    for (std::size_t i = 0; i < guesses.size(); ++i) {
        const LayoutGuess &g = guesses[i];
        QAction *a = menu->addAction(QStringLiteral("%1, %2 x %3 (score %4)")
                                         .arg(LayoutDescriptionText(g.layout))
                                         .arg(g.width)
                                         .arg(g.height)
                                         .arg(g.score, 0, 'f', 2));
        a->setObjectName(QStringLiteral("MapGuessProposal(%1)").arg(i));
        // The guess is copied into the action, as the vector is gone once this call returns.
        connect(a, &QAction::triggered, this, [this, g] { applyGuess(g.layout, g.width, g.height); });
    }
    menu->popup(MapGuess->mapToGlobal(QPoint(0, MapGuess->height())));
}

// Reached only from guess, which returns without a document. The graph and the map clamp the width
// apart: a guess 300 wide fills the graph only to its limit, but the map keeps 300 when MaxWidth
// allows it.
void DumpMap::applyGuess(const LayoutDescription &layout, int width, int height)
{
    // The ink stays as chosen: a guess tells the layout, not which bit is ink.
    LayoutDescription chosen = layout;
    chosen.invert = doc_->layout().invert;
    doc_->setLayout(chosen);
    // The graph takes what it can show; the map shows the whole width.
    doc_->resizeGraph(std::clamp(width, 1, GraphMaxWidth), std::clamp(height, 1, GraphSizeLimits[1]));
    MapWidth->setValue(std::clamp(width, 1, MapShape::MaxWidth));
}

// The window's only warning box, opened through the dialogs object given at construction.
void DumpMap::tell(const QString &text)
{
    dialogs_->message(this, {QStringLiteral("Dump map"), text, QMessageBox::Warning, QMessageBox::Ok, QMessageBox::Ok});
}

// The field is read as an offset in the range's number base: hexadecimal while the range is hex,
// decimal otherwise and without a document. In glyph mode a leading # makes it a glyph number. The
// file's problem and its size are checked before the view is asked where the offset lies.
void DumpMap::goTo()
{
    const bool hex = doc_ && doc_->range().hex;
    if (glyphMode() && MapGoto->text().trimmed().startsWith(u'#')) {
        goToGlyph();
        return;
    }
    const std::optional<std::int64_t> offset = ParseMapOffset(MapGoto->text(), hex);
    if (!offset) {
        tell(QStringLiteral("\"%1\" is no offset: type %2 digits, as in the offset fields.")
                 .arg(MapGoto->text(), hex ? QStringLiteral("hexadecimal") : QStringLiteral("decimal")));
        return;
    }
    MapViewBase *view = currentView();
    if (view->problem() || *offset >= view->fileSize()) {
        tell(view->problem() ? *view->problem()
                             : QStringLiteral("Offset %1 lies beyond the end of the file, which holds %2 bytes.")
                                   .arg(MapGoto->text().trimmed())
                                   .arg(view->fileSize()));
        return;
    }
    const std::optional<std::int64_t> at = view->placeOfOffset(*offset);
    if (!at) { // only a glyph table starts past the file's first byte
        tell(QStringLiteral("Offset %1 lies before the glyph table, which starts at the phase, %2.")
                 .arg(MapGoto->text().trimmed())
                 .arg(glyphView_->glyphGeometry().start()));
        return;
    }
    view->showMark(*at);
}

// #65 and #0x41 both go to glyph 65. A number at or beyond the table's glyph count is refused with
// that count.
void DumpMap::goToGlyph()
{
    // "#index": the glyph's number in the table, decimal or 0x hexadecimal.
    const QString text = MapGoto->text().trimmed().mid(1).trimmed();
    const std::int64_t count = glyphView_->glyphGeometry().glyphCount();
    bool ok = false;
    const qlonglong index = text.startsWith(QLatin1String("0x"), Qt::CaseInsensitive) ? text.mid(2).toLongLong(&ok, 16)
                                                                                       : text.toLongLong(&ok, 10);
    if (!ok || index < 0) {
        tell(QStringLiteral("\"%1\" is no glyph: type # and its number, as #65.").arg(MapGoto->text()));
        return;
    }
    if (index >= count) {
        tell(QStringLiteral("Glyph %1 lies beyond the end of the file, which holds %2 glyphs from the phase on.")
                 .arg(index)
                 .arg(count));
        return;
    }
    glyphView_->showGlyph(index);
}

// The document checks the range before the fields change, so a refusal
// changes nothing.
bool DumpMap::moveRange(std::int64_t start, std::optional<std::int64_t> length)
{
    if (!doc_)
        return false;
    if (const std::optional<QString> refusal = doc_->moveRange(start, length)) {
        tell(*refusal);
        return false;
    }
    return true;
}

// A single click moves only the start and passes no length.
void DumpMap::putStart(std::int64_t offset)
{
    moveRange(offset, std::nullopt);
}

// A double click also loads the new range into the graph.
void DumpMap::loadAt(std::int64_t offset)
{
    if (moveRange(offset, std::nullopt))
        doc_->load(Document::LoadShows::InGraph);
}

// Stacked: 4 bands of width 16 with 8-row bands make a graph 16 wide and 32 tall. Columns: 4 bands
// of width 16 make it 64 wide with its height unchanged. The range covers exactly the bands'
// bytes.
void DumpMap::loadBands(std::int64_t firstBand, std::int64_t bands)
{
    if (!doc_)
        return;
    const MapShape shape = mapView_->shape();
    const int width = shape.width();
    if (width > GraphMaxWidth) {
        tell(QStringLiteral("The graph is at most %1 pixels wide; set the map's width to %1 or less to load bands into it.")
                 .arg(GraphMaxWidth));
        return;
    }
    // Bands of a columns map lie side by side in the graph, the others one
    // under the other.
    const bool columns = shape.layout() == MapLayout::Columns;
    // The drag limit is applied again here, whatever count the view reports.
    bands = std::clamp<std::int64_t>(bands, 1, columns ? GraphMaxWidth / width : maxStackedBands(shape));
    const std::int64_t start = mapView_->mapGeometry().bandStart(firstBand);
    // A negative band start loads nothing and shows no box.
    if (start < 0 || !moveRange(start, std::int64_t(shape.bandBytes()) * bands))
        return;
    if (columns)
        doc_->resizeGraph(width * bands, std::nullopt);
    else
        doc_->resizeGraph(width, std::int64_t(shape.bandRows()) * bands);
    doc_->load(Document::LoadShows::InGraph);
}

void DumpMap::cancelScan()
{
    // The result's cancelled flag then picks the "scan stopped" state and leaves the strip's
    // shares empty.
    scan_->cancel();
}

// Any running scan is stopped and a pending rescan dropped. The stamp is taken now, so a watcher
// burst that changes nothing later starts none, and the strip is cleared. A file the map view
// reports a problem with gets no scan and an empty state.
void DumpMap::startScan()
{
    scan_->stop(); // a stopped scan ends at its next read
    rescan_->stop();
    scannedStamp_ = fileStamp(mapView_->path());
    mapStrip_->setShares({}, false);
    const auto showState = [this](const QString &state) {
        showText(MapStripNote, state);
        mapStrip_->setState(state);
    };
    if (mapView_->problem()) {
        showState(QString());
        MapScanCancel->setEnabled(false);
        return;
    }
    showState(QStringLiteral("scanning"));
    MapScanCancel->setEnabled(true);
    scan_->start(
        [path = mapView_->path()](const std::atomic<bool> &cancel, const std::function<void(int)> &progress) {
            return ScanDensity(path, StripRows, cancel, progress);
        },
        [showState](int permille) { showState(QStringLiteral("scanning %1 %").arg(permille / 10)); },
        [this, showState](DensityScan result) {
            MapScanCancel->setEnabled(false);
            QString state;
            if (result.problem)
                state = *result.problem;
            else if (result.cancelled)
                state = QStringLiteral("scan stopped");
            else if (result.sampled)
                state = QStringLiteral("sampled: %1 MiB read evenly").arg(result.bytesRead >> 20);
            else
                state = QStringLiteral("whole file");
            // Only a scan that ended without stop or problem fills the strip, sampled or whole;
            // otherwise it stays cleared.
            if (!result.cancelled && !result.problem)
                mapStrip_->setShares(std::move(result.shares), result.sampled);
            showState(state);
        });
}

bool DumpMap::scanning() const
{
    return scan_->running();
}

const std::vector<std::int64_t> &DumpMap::foundPlaces() const
{
    // A static empty list is returned while nothing has been found, so the reference stays valid.
    static const std::vector<std::int64_t> none;
    return found_ ? *found_->places() : none;
}

bool DumpMap::finding() const
{
    return find_->running();
}

void DumpMap::stopFind()
{
    find_->cancel();
}

void DumpMap::showFindState(const QString &state)
{
    showText(MapFindState, state);
}

// An empty field finds the graph's bytes as its layout would write them; otherwise the typed hex
// bytes are used. A problem with the map's file is told before any search starts.
void DumpMap::startFind()
{
    QByteArray pattern;
    if (MapFind->text().trimmed().isEmpty()) {
        if (doc_)
            pattern = GraphFindBytes(doc_->graphSize(), doc_->layout(), doc_->grid());
        if (pattern.isEmpty()) {
            tell(QStringLiteral("The graph's size takes no byte: type the bytes to find, or give the graph a size."));
            return;
        }
    } else {
        FindBytesReading reading = ReadFindBytes(MapFind->text());
        if (reading.problem) {
            tell(*reading.problem);
            return;
        }
        pattern = std::move(reading.bytes);
    }
    if (mapView_->problem()) {
        tell(*mapView_->problem());
        return;
    }
    runFind(pattern);
}

// The watcher and followDumpFile also call this to repeat the last search. The old places and
// marks are cleared at once, so nothing points at a place in the changed file.
void DumpMap::runFind(const QByteArray &pattern)
{
    find_->stop(); // a stopped search ends at its next block
    findPattern_ = pattern;
    found_.reset();
    mapView_->setFoundPlaces({}, 0);
    mapStrip_->setMarks({});
    if (mapView_->problem()) {
        showFindState(QString());
        MapFindStop->setEnabled(false);
        return;
    }
    showFindState(QStringLiteral("finding"));
    MapFindStop->setEnabled(true);
    find_->start(
        [path = mapView_->path(), pattern](const std::atomic<bool> &cancel, const std::function<void(int)> &progress) {
            return FindInFile(path, pattern, cancel, progress);
        },
        [this](int permille) {
            // Progress is shown only while the job still runs.
            if (finding())
                showFindState(QStringLiteral("finding %1 %").arg(permille / 10));
        },
        [this, length = pattern.size()](FindResult result) { showFindResult(std::move(result), length); });
}

void DumpMap::showFindResult(FindResult result, std::int64_t length)
{
    MapFindStop->setEnabled(false);
    if (result.problem) {
        showFindState(*result.problem);
        return;
    }
    found_.emplace(std::move(result.places), result.count);
    mapView_->setFoundPlaces(found_->places(), length);
    // Marks each strip row that holds a place: at 3000 in a 12000-byte file with 1024 rows, that
    // is row 256. The 128-bit product keeps at × 1024 from overflowing for very large offsets.
    std::vector<std::uint8_t> slices(StripRows, 0);
    if (result.fileSize > 0)
        for (const std::int64_t at : *found_->places())
            slices[std::size_t(__int128(at) * StripRows / result.fileSize)] = 1;
    mapStrip_->setMarks(std::move(slices));
    if (found_->empty()) {
        showFindState(result.cancelled ? QStringLiteral("stopped; none found so far") : QStringLiteral("not found"));
        return;
    }
    // The first place at or after the first byte shown.
    found_->startAt(mapView_->mapGeometry().bandStart(mapView_->top()));
    showFound();
    // A stopped search keeps what it found and says so before the place's text.
    if (result.cancelled)
        showFindState(QStringLiteral("stopped; so far ") + MapFindState->text());
}

void DumpMap::showFound()
{
    // Nothing changes while there is no result or no current place.
    const std::optional<std::int64_t> at = found_ ? found_->currentPlace() : std::nullopt;
    if (!at)
        return;
    mapView_->showFound(at);
    showFindState(found_->where());
    showText(MapStatus, QStringLiteral("Found %1 at offset 0x%2 = %3").arg(found_->where(), QString::number(*at, 16).toUpper()).arg(*at));
}

// Ignored while a search runs. With no result yet, Next or F3 starts a search from the field's
// text instead.
void DumpMap::findStep(int direction)
{
    if (finding())
        return; // the places come when the search is done
    if (!found_) {
        startFind();
        return;
    }
    found_->step(direction);
    showFound();
}
