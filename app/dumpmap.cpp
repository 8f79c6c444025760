#include "app/dumpmap.h"

#include "document/document.h"
#include "graph/graphsize.h"
#include "graph/layouts.h"
#include "map/mapfile.h"
#include "map/mapfind.h"
#include "map/mapflow.h"
#include "map/mapgeometry.h"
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
#include <QPushButton>
#include <QScreen>
#include <QScrollBar>
#include <QShortcut>
#include <QSpinBox>
#include <QThread>
#include <QTimer>
#include <QVBoxLayout>
#include <algorithm>
#include <cmath>

namespace {

// The graph's size fields take at most this many bytes across and bands down.
constexpr int GraphMaxWidth = GraphSizeLimits[0];
constexpr int GraphMaxBands = GraphSizeLimits[1] / 8;
// Rows of the strip's scan; the strip paints the darkest of those per pixel.
constexpr int StripRows = 1024;

// A label named for what it shows reads its text out as its description.
void showText(QLabel *label, const QString &text)
{
    label->setText(text);
    label->setAccessibleDescription(text);
}

// Size and change time of a file; a change on disk that leaves both alone
// changes nothing the strip shows.
std::pair<qint64, qint64> fileStamp(const QString &path)
{
    const QFileInfo info(path);
    return {info.size(), info.exists() ? info.lastModified().toMSecsSinceEpoch() : -1};
}

QString hexOf(std::int64_t v)
{
    return QString::number(v, 16).toUpper();
}

} // namespace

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

    watcher_ = new QFileSystemWatcher(this);
    rescan_ = new QTimer(this);
    rescan_->setSingleShot(true);
    rescan_->setInterval(300); // a program writing in bursts starts one scan
    connect(rescan_, &QTimer::timeout, this, [this] {
        // Our own "S" has already started a scan of what it wrote.
        if (fileStamp(mapView_->path()) != scannedStamp_)
            startScan();
        // The places found may have moved: the same bytes are looked for again.
        if (findPattern_)
            runFind(*findPattern_);
    });
    connect(watcher_, &QFileSystemWatcher::fileChanged, this, [this](const QString &path) {
        mapView_->reload();
        glyphView_->reload();
        watch(path); // a file replaced by a new one is watched anew
        rescan_->start();
    });

    connect(MapWidth, &QSpinBox::valueChanged, this, [this](int w) {
        mapView_->setMapWidth(w);
        followShape();
    });
    connect(MapScale, &QSpinBox::valueChanged, mapView_, &MapView::setScale);
    connect(MapColumns, &QSpinBox::valueChanged, mapView_, &MapView::setBandColumns);
    connect(MapPhase, &QSpinBox::valueChanged, mapView_, &MapView::setPhase);
    connect(mapView_, &MapView::phaseStepped, this, [this](int d) {
        const int w = mapView_->shape().bandBytes();
        MapPhase->setValue(((MapPhase->value() + d) % w + w) % w);
    });
    connect(MapGoto, &QLineEdit::returnPressed, this, &DumpMap::goTo);
    connect(mapView_, &MapView::topBandChanged, this, &DumpMap::showPosition);
    connect(mapView_, &MapView::fileChanged, this, &DumpMap::showPosition);
    connect(mapView_, &MapView::hovered, this, &DumpMap::showPointer);
    connect(mapView_, &MapView::clicked, this, &DumpMap::putStart);
    connect(mapView_, &MapView::doubleClicked, this, &DumpMap::loadAt);
    connect(mapView_, &MapView::bandsSelected, this, &DumpMap::loadBands);
    connect(mapStrip_, &MapStrip::jumpRequested, this, [this](double f) {
        if (glyphMode()) {
            const std::int64_t rows = glyphView_->glyphGeometry().rowCount();
            glyphView_->setTopRow(std::int64_t(std::floor(f * double(rows))) - glyphView_->visibleRows() / 2);
            return;
        }
        const std::int64_t count = mapView_->mapGeometry().bandCount();
        mapView_->setTopBand(std::int64_t(std::floor(f * double(count))) - mapView_->visibleBands() / 2);
    });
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

    connect(MapGlyphs, &QCheckBox::toggled, this, [this](bool on) {
        if (!doc_)
            return setGlyphMode(on);
        // Switched on, the table starts at the phase and takes the fields.
        if (!on)
            doc_->setGlyphTable(std::nullopt, 0);
        else
            editGlyphs([](GlyphTable &) {}, MapPhase->value());
    });
    const std::pair<QSpinBox *, void (*)(GlyphTable &, int)> glyphFields[] = {
        {MapGlyphWidth, [](GlyphTable &t, int v) { t.width = v; }},
        {MapGlyphHeight, [](GlyphTable &t, int v) { t.height = v; }},
        {MapGlyphsPerRow, [](GlyphTable &t, int v) { t.perRow = v; }},
        {MapGlyphStride, [](GlyphTable &t, int v) { t.stride = v; }},
        {MapGlyphCount, [](GlyphTable &t, int v) { t.count = v; }},
        {MapFirstChar, [](GlyphTable &t, int v) { t.firstChar = v >= 0 ? std::optional<int>(v) : std::nullopt; }},
    };
    for (const auto &[field, put] : glyphFields)
        connect(field, &QSpinBox::valueChanged, this, [this, put](int v) { editGlyphs([&](GlyphTable &t) { put(t, v); }); });
    connect(MapPhase, &QSpinBox::valueChanged, this, [this](int phase) { editGlyphs([](GlyphTable &) {}, phase); });
    connect(MapScale, &QSpinBox::valueChanged, glyphView_, &GlyphMapView::setScale);
    connect(MapColumns, &QSpinBox::valueChanged, glyphView_, &GlyphMapView::setColumns);
    connect(MapPhase, &QSpinBox::valueChanged, glyphView_, &GlyphMapView::setStart);
    connect(glyphView_, &GlyphMapView::startStepped, this, [this](int d) { MapPhase->setValue(MapPhase->value() + d); });
    connect(glyphView_, &GlyphMapView::topRowChanged, this, &DumpMap::showPosition);
    connect(glyphView_, &GlyphMapView::fileChanged, this, [this] {
        MapPhase->setMaximum(phaseMaximum());
        showPosition();
    });
    connect(glyphView_, &GlyphMapView::hovered, this, &DumpMap::showGlyphPointer);
    connect(glyphView_, &GlyphMapView::clicked, this, &DumpMap::loadGlyph);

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
        MapWidth->setValue(w ? int(std::clamp(*w, 1.0, double(MapShape::MaxWidth))) : 32);
    }
    mapView_->setMapWidth(MapWidth->value());
    followLayout();
    followDumpFile();
    showRange();
    showGlyphs();
}

void DumpMap::showListed()
{
    std::vector<MapOutline> outlines;
    for (const NamedPicture &p : doc_->pictures()->pictures())
        outlines.push_back({p.start, PictureExtent(p), p.name});
    glyphView_->setOutlines(outlines);
    mapView_->setOutlines(std::move(outlines));
}

void DumpMap::followLayout()
{
    if (!doc_)
        return;
    const LayoutChoice choice = doc_->layout();
    mapView_->setLayout(choice.layout, choice.inverted);
    glyphView_->setLayout(choice.layout, choice.inverted);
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
        MapPhase->setMaximum(phaseMaximum());
    }
    mapView_->setPhase(MapPhase->value());
    glyphView_->setStart(MapPhase->value());
    // A drag never selects more than the graph can hold.
    mapView_->setMaxSelectedBands(shape.layout() == MapLayout::Columns ? std::max(1, GraphMaxWidth / shape.width())
                                                                        : GraphMaxBands);
    const Layout layout = shape.layout();
    QString note; // the page layouts are the map's plain bands
    if (layout == Layout::Rows || layout == Layout::RowsLsb)
        note = QStringLiteral("%1, %2 bytes a row").arg(LayoutName(layout)).arg(shape.rowBytes());
    else if (layout == Layout::Columns)
        note = QStringLiteral("%1 of %2 bytes").arg(LayoutName(layout)).arg(shape.columnBytes());
    mapView_->setNote(note);
    MapWidth->setAccessibleDescription(shape.layout() == MapLayout::Pages || shape.layout() == MapLayout::PagesMsb
                                           ? QStringLiteral("Bytes per band")
                                           : QStringLiteral("Pixels across"));
    MapWidth->setToolTip(MapWidth->accessibleDescription());
    showPosition();
}

DumpMap::~DumpMap()
{
    cancelScan();
    stopFind();
    for (QThread *thread : {scan_, find_}) {
        if (thread) {
            thread->wait();
            delete thread; // made by QThread::create without a parent
        }
    }
}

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
    MapColumns = spin("MapColumns", "Columns",
                      QStringLiteral("Columns of bands side by side: auto for as many as fit, or 1 to %1")
                          .arg(MapFlow::MaxColumns),
                      0, MapFlow::MaxColumns, 0);
    MapColumns->setSpecialValueText(QStringLiteral("auto"));
    MapPhase = spin("MapPhase", "Phase",
                    QStringLiteral("Offset at which bands begin, modulo the width (Left and Right in the map)"), 0, 31, 0);
    MapPhase->setWrapping(true);
    MapGoto = new QLineEdit(this);
    named(MapGoto, "MapGoto", "Go to",
          QStringLiteral("Go to an offset, written like the offset fields (hexadecimal while HEX is ticked)"));
    MapGoto->setToolTip(MapGoto->accessibleDescription());
    MapGoto->setPlaceholderText(QStringLiteral("offset, Enter"));

    auto *bar = new QHBoxLayout;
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
    label("&Go to:", MapGoto);
    MapGlyphs = new QCheckBox(QStringLiteral("G&lyphs"), this);
    named(MapGlyphs, "MapGlyphs", "Glyphs", QStringLiteral("Shows the file as a table of glyphs of one size: a font, a sprite set"));
    MapGlyphs->setToolTip(MapGlyphs->accessibleDescription());
    bar->addWidget(MapGlyphs);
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
    MapStripNote->setFixedWidth(84);
    MapScanCancel = new QPushButton(QStringLiteral("Stop"), this);
    named(MapScanCancel, "MapScanCancel", "Stop scan", QStringLiteral("Stops the strip's scan"));
    MapScanCancel->setEnabled(false);
    MapStatus = new QLabel(this);
    named(MapStatus, "MapStatus", "Status", QStringLiteral("The byte under the pointer"));
    MapStatus->setTextInteractionFlags(Qt::TextSelectableByMouse);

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
    MapFindStop->setEnabled(false);
    MapFindState = new QLabel(this);
    named(MapFindState, "MapFindState", "Found", QStringLiteral("State of the search"));
    auto *findBar = new QHBoxLayout;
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
    MapScrollAcross = new QScrollBar(Qt::Horizontal, this);
    named(MapScrollAcross, "MapScrollAcross", "Position across", QStringLiteral("Position across a map wider than the view"));
    auto *middle = new QGridLayout;
    middle->addWidget(mapView_, 0, 0);
    middle->addWidget(MapScroll, 0, 1);
    middle->addWidget(MapScrollAcross, 1, 0);
    middle->addLayout(side, 0, 2, 2, 1);
    mapView_->setScrollBars(MapScroll, MapScrollAcross);
    // Glyph mode takes the map's place, with a scroll bar of its own.
    glyphView_ = new GlyphMapView(this);
    named(glyphView_, "MapGlyphView", "Glyph table", QStringLiteral("The file as a table of glyphs"));
    MapGlyphScroll = new QScrollBar(Qt::Vertical, this);
    named(MapGlyphScroll, "MapGlyphScroll", "Position in the glyph table", QStringLiteral("Position in the glyph table"));
    MapGlyphScrollAcross = new QScrollBar(Qt::Horizontal, this);
    named(MapGlyphScrollAcross, "MapGlyphScrollAcross", "Position across the glyph table",
          QStringLiteral("Position across columns of glyphs wider than the view"));
    middle->addWidget(glyphView_, 0, 0);
    middle->addWidget(MapGlyphScroll, 0, 1);
    middle->addWidget(MapGlyphScrollAcross, 1, 0);
    glyphView_->hide();
    glyphView_->setScrollBars(MapGlyphScroll, MapGlyphScrollAcross);
    MapGlyphScroll->hide();
    MapGlyphScrollAcross->hide();
    middle->setRowStretch(0, 1);
    middle->setColumnStretch(0, 1);
    auto *all = new QVBoxLayout(this);
    all->addLayout(bar);
    all->addLayout(findBar);
    all->addWidget(buildGlyphControls());
    all->addLayout(middle, 1);
    all->addWidget(MapStatus);
    mapView_->setScale(MapScale->value());
    mapView_->setBandColumns(MapColumns->value());
    glyphView_->setScale(MapScale->value());
    glyphView_->setColumns(MapColumns->value());
}

QWidget *DumpMap::buildGlyphControls()
{
    glyphBar_ = new QWidget(this);
    glyphBar_->setObjectName(QStringLiteral("MapGlyphBar"));
    glyphBar_->setAccessibleName(QStringLiteral("Glyph table fields"));
    auto *bar = new QHBoxLayout(glyphBar_);
    bar->setContentsMargins(0, 0, 0, 0);
    auto spin = [&](QSpinBox *&field, const char *name, const char *text, const char *spoken, const QString &description,
                    int lo, int hi, int value) {
        field = new QSpinBox(glyphBar_);
        field->setRange(lo, hi);
        field->setValue(value);
        field->setObjectName(QLatin1String(name));
        field->setAccessibleName(QString::fromLatin1(spoken));
        field->setAccessibleDescription(description);
        field->setToolTip(description);
        auto *l = new QLabel(QString::fromLatin1(text), glyphBar_);
        l->setBuddy(field);
        bar->addWidget(l);
        bar->addWidget(field);
    };
    spin(MapGlyphWidth, "MapGlyphWidth", "Glyph w&idth:", "Glyph width", QStringLiteral("Pixels across one glyph"), 1,
         GlyphMapGeometry::MaxSide, 8);
    spin(MapGlyphHeight, "MapGlyphHeight", "Glyph h&eight:", "Glyph height", QStringLiteral("Pixels down one glyph"), 1,
         GlyphMapGeometry::MaxSide, 8);
    spin(MapGlyphsPerRow, "MapGlyphsPerRow", "Per &row:", "Glyphs per row", QStringLiteral("Glyphs side by side in a row"),
         1, GlyphMapGeometry::MaxPerRow, 16);
    spin(MapGlyphStride, "MapGlyphStride", "&Stride:", "Stride",
         QStringLiteral("Bytes from one glyph's start to the next; \"own\": the glyph's own bytes"), 0, 1 << 24, 0);
    MapGlyphStride->setSpecialValueText(QStringLiteral("own"));
    spin(MapGlyphCount, "MapGlyphCount", "Cou&nt:", "Count",
         QStringLiteral("Glyphs in the table, as the list of pictures keeps it; \"to the end\": as many as the file holds"),
         0, INT_MAX, 0);
    MapGlyphCount->setSpecialValueText(QStringLiteral("to the end"));
    spin(MapFirstChar, "MapFirstChar", "First c&haracter:", "First character",
         QStringLiteral("The character of the first glyph, for a font (32 for one that starts at space); \"none\" when it is none"),
         -1, 0x10FFFF, -1);
    MapFirstChar->setSpecialValueText(QStringLiteral("none"));
    bar->addStretch(1);
    glyphBar_->hide();
    return glyphBar_;
}

bool DumpMap::glyphMode() const
{
    return MapGlyphs->isChecked();
}

int DumpMap::phaseMaximum() const
{
    // In glyph mode the phase is where the table starts, anywhere in the file
    // (as far as the field can count).
    if (glyphMode())
        return int(std::clamp<std::int64_t>(glyphView_->glyphGeometry().fileSize() - 1, 0, INT_MAX));
    return mapView_->shape().bandBytes() - 1;
}

void DumpMap::setGlyphMode(bool on)
{
    glyphBar_->setVisible(on);
    // The band map's own shape has no part in a table of glyphs.
    MapWidth->setEnabled(!on);
    MapGoto->setPlaceholderText(on ? QStringLiteral("offset or #glyph, Enter") : QStringLiteral("offset, Enter"));
    mapView_->setVisible(!on);
    MapScroll->setVisible(!on);
    if (on)
        MapScrollAcross->hide();
    else
        MapScrollAcross->setVisible(mapView_->lastLeft() > 0);
    glyphView_->setVisible(on);
    MapGlyphScroll->setVisible(on);
    MapGlyphScrollAcross->setVisible(on && glyphView_->lastLeft() > 0);
    MapPhase->setMaximum(phaseMaximum());
    MapPhase->setWrapping(!on);
    mapView_->setPhase(MapPhase->value());
    glyphView_->setStart(MapPhase->value());
    if (on && doc_ && doc_->glyphTable())
        glyphView_->setTable(*doc_->glyphTable());
    (on ? static_cast<QWidget *>(glyphView_) : mapView_)->setFocus();
    showPosition();
}

template <typename Edit> void DumpMap::editGlyphs(Edit &&edit, std::optional<std::int64_t> start)
{
    if (!doc_ || !MapGlyphs->isChecked())
        return;
    // The document's table as it is, so that a value the fields cannot show
    // (a list's wider glyph) stays until its own field is changed.
    GlyphTable t;
    if (doc_->glyphTable()) {
        t = *doc_->glyphTable();
    } else {
        t.width = MapGlyphWidth->value();
        t.height = MapGlyphHeight->value();
        t.perRow = MapGlyphsPerRow->value();
        t.stride = MapGlyphStride->value();
        t.count = MapGlyphCount->value();
        if (MapFirstChar->value() >= 0)
            t.firstChar = MapFirstChar->value();
    }
    edit(t);
    // The start only where the phase gives it: the document's may lie past
    // what the phase field counts.
    doc_->setGlyphTable(t, start.value_or(doc_->glyphTable() ? doc_->glyphStart() : MapPhase->value()));
}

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
    const auto show = [](QSpinBox *field, std::int64_t value) {
        const QSignalBlocker quiet(field);
        field->setValue(int(std::clamp<std::int64_t>(value, field->minimum(), field->maximum())));
    };
    show(MapGlyphWidth, t->width);
    show(MapGlyphHeight, t->height);
    show(MapGlyphsPerRow, t->perRow);
    show(MapGlyphStride, t->stride);
    show(MapGlyphCount, t->count);
    show(MapFirstChar, t->firstChar.value_or(-1));
    show(MapPhase, doc_->glyphStart());
    glyphView_->setTable(*t);
    glyphView_->setStart(doc_->glyphStart());
    showPosition();
}

void DumpMap::showGlyphPointer(std::int64_t index)
{
    if (index < 0) {
        showText(MapStatus, glyphView_->describe());
        return;
    }
    const std::int64_t offset = glyphView_->glyphGeometry().glyphOffset(index);
    QString text = QStringLiteral("Glyph %1 at 0x%2 = %3").arg(index).arg(hexOf(offset)).arg(offset);
    if (MapFirstChar->value() >= 0) {
        const std::int64_t code = MapFirstChar->value() + index;
        text += QStringLiteral(", character 0x%1").arg(hexOf(code));
        // Printable characters are named as well as numbered.
        if (code <= 0x10FFFF && QChar::isPrint(char32_t(code)))
            text += QStringLiteral(" '%1'").arg(QString::fromUcs4(reinterpret_cast<const char32_t *>(&code), 1));
    }
    showText(MapStatus, text);
}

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
    doc_->requestGraphSize(t.width, t.height);
    doc_->requestLoad();
}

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

void DumpMap::placeBeside(const QWidget *window)
{
    const QScreen *screen = window ? window->screen() : this->screen();
    if (!screen)
        return;
    const QRect area = screen->availableGeometry();
    // The frame's margins as the platform draws them, or none before the
    // first show.
    const QMargins frame(geometry().left() - frameGeometry().left(), geometry().top() - frameGeometry().top(),
                         frameGeometry().right() - geometry().right(), frameGeometry().bottom() - geometry().bottom());
    QSize outer = size().grownBy(frame).boundedTo(area.size());
    resize(outer.shrunkBy(frame));
    outer = size().grownBy(frame);
    QPoint at = area.topLeft();
    if (window) {
        const QRect main = window->frameGeometry();
        constexpr int gap = 8;
        if (main.right() + gap + outer.width() <= area.right() + 1)
            at = QPoint(main.right() + 1 + gap, main.top()); // right of the window
        else if (main.left() - gap - outer.width() >= area.left())
            at = QPoint(main.left() - gap - outer.width(), main.top()); // left of it
        else
            at = QPoint(area.right() + 1 - outer.width(), main.top()); // over it, at the screen's edge
    }
    at.setX(std::clamp(at.x(), area.left(), area.right() + 1 - outer.width()));
    at.setY(std::clamp(at.y(), area.top(), area.bottom() + 1 - outer.height()));
    move(at);
}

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
    const DocumentRange &range = doc_->range();
    mapView_->setRange(range.start, range.length.value_or(0));
    glyphView_->setRange(range.start, range.length.value_or(0));
}

void DumpMap::showPosition()
{
    if (glyphMode()) {
        const std::int64_t top = glyphView_->topRow();
        const std::int64_t rows = glyphView_->glyphGeometry().rowCount();
        const std::int64_t end = std::min(rows, top + glyphView_->visibleRows());
        if (rows > 0)
            mapStrip_->setShown(double(top) / double(rows), double(end) / double(rows));
        showText(MapStatus, glyphView_->describe());
        QAccessibleEvent event(glyphView_, QAccessible::DescriptionChanged);
        QAccessible::updateAccessibility(&event);
        return;
    }
    const std::int64_t top = mapView_->topBand();
    const std::int64_t count = mapView_->mapGeometry().bandCount();
    if (count > 0)
        mapStrip_->setShown(double(top) / double(count), double(std::min(count, top + mapView_->visibleBands())) / double(count));
    else
        mapStrip_->setShown(0, 0);
    showText(MapStatus, mapView_->describe());
    QAccessibleEvent event(mapView_, QAccessible::DescriptionChanged);
    QAccessible::updateAccessibility(&event);
}

void DumpMap::showPointer(std::int64_t offset, int value)
{
    if (offset < 0) {
        showText(MapStatus, mapView_->describe());
        return;
    }
    QString text = QStringLiteral("Offset 0x%1 = %2").arg(hexOf(offset)).arg(offset);
    if (value >= 0)
        text += QStringLiteral(", value 0x%1 = %2").arg(hexOf(value), 2, QLatin1Char('0')).arg(value);
    showText(MapStatus, text);
}

void DumpMap::tell(const QString &text)
{
    dialogs_->message(this, {QStringLiteral("Dump map"), text, QMessageBox::Warning, QMessageBox::Ok, QMessageBox::Ok});
}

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
    const std::int64_t size = mapView_->mapGeometry().fileSize();
    if (mapView_->problem() || *offset >= size) {
        tell(mapView_->problem() ? *mapView_->problem()
                                 : QStringLiteral("Offset %1 lies beyond the end of the file, which holds %2 bytes.")
                                       .arg(MapGoto->text().trimmed())
                                       .arg(size));
        return;
    }
    if (glyphMode()) {
        const std::optional<std::int64_t> glyph = glyphView_->glyphGeometry().glyphOfOffset(*offset);
        if (!glyph) {
            tell(QStringLiteral("Offset %1 lies before the glyph table, which starts at the phase, %2.")
                     .arg(MapGoto->text().trimmed())
                     .arg(glyphView_->glyphGeometry().start()));
            return;
        }
        glyphView_->showGlyph(*glyph);
        return;
    }
    mapView_->showOffset(*offset);
}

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
    if (const std::optional<QString> refusal = doc_->requestRange(start, length)) {
        tell(*refusal);
        return false;
    }
    return true;
}

void DumpMap::putStart(std::int64_t offset)
{
    moveRange(offset, std::nullopt);
}

void DumpMap::loadAt(std::int64_t offset)
{
    if (moveRange(offset, std::nullopt))
        doc_->requestLoad();
}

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
    bands = std::clamp<std::int64_t>(bands, 1, columns ? GraphMaxWidth / width : GraphMaxBands);
    const std::int64_t start = mapView_->mapGeometry().bandStart(firstBand);
    if (start < 0 || !moveRange(start, std::int64_t(shape.bandBytes()) * bands))
        return;
    if (columns)
        doc_->requestGraphSize(width * bands, std::nullopt);
    else
        doc_->requestGraphSize(width, 8 * bands);
    doc_->requestLoad();
}

void DumpMap::cancelScan()
{
    if (cancel_)
        cancel_->store(true);
}

void DumpMap::startScan()
{
    cancelScan();
    if (scan_) {
        scan_->wait(); // a cancelled scan ends at its next read
        delete scan_;
        scan_ = nullptr;
    }
    rescan_->stop();
    scannedStamp_ = fileStamp(mapView_->path());
    const int generation = ++scanGeneration_;
    mapStrip_->setShares({}, false);
    if (mapView_->problem()) {
        mapStrip_->setState(QString());
        showText(MapStripNote, QString());
        MapScanCancel->setEnabled(false);
        return;
    }
    cancel_ = std::make_shared<std::atomic<bool>>(false);
    const QString path = mapView_->path();
    showText(MapStripNote, QStringLiteral("scanning"));
    mapStrip_->setState(QStringLiteral("scanning"));
    MapScanCancel->setEnabled(true);
    scan_ = QThread::create([this, path, generation, cancel = cancel_] {
        const auto progress = [this, generation](int permille) {
            QMetaObject::invokeMethod(
                this,
                [this, generation, permille] {
                    if (generation != scanGeneration_)
                        return;
                    const QString state = QStringLiteral("scanning %1 %").arg(permille / 10);
                    showText(MapStripNote, state);
                    mapStrip_->setState(state);
                },
                Qt::QueuedConnection);
        };
        DensityScan result = ScanDensity(path, StripRows, *cancel, progress);
        QMetaObject::invokeMethod(
            this,
            [this, generation, result = std::move(result)]() mutable {
                if (generation != scanGeneration_)
                    return;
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
                if (!result.cancelled && !result.problem)
                    mapStrip_->setShares(std::move(result.shares), result.sampled);
                showText(MapStripNote, state);
                mapStrip_->setState(state);
            },
            Qt::QueuedConnection);
    });
    scan_->start(QThread::LowPriority);
}

bool DumpMap::scanning() const
{
    return scan_ && scan_->isRunning();
}

const std::vector<std::int64_t> &DumpMap::foundPlaces() const
{
    static const std::vector<std::int64_t> none;
    return found_ ? *found_ : none;
}

bool DumpMap::finding() const
{
    return find_ && find_->isRunning();
}

void DumpMap::stopFind()
{
    if (findCancel_)
        findCancel_->store(true);
}

void DumpMap::showFindState(const QString &state)
{
    showText(MapFindState, state);
}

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

void DumpMap::runFind(const QByteArray &pattern)
{
    stopFind();
    if (find_) {
        find_->wait(); // a stopped search ends at its next block
        delete find_;
        find_ = nullptr;
    }
    const int generation = ++findGeneration_;
    findPattern_ = pattern;
    found_.reset();
    foundCount_ = 0;
    currentFound_.reset();
    mapView_->setFoundPlaces({}, 0);
    mapStrip_->setMarks({});
    if (mapView_->problem()) {
        showFindState(QString());
        MapFindStop->setEnabled(false);
        return;
    }
    findCancel_ = std::make_shared<std::atomic<bool>>(false);
    showFindState(QStringLiteral("finding"));
    MapFindStop->setEnabled(true);
    const QString path = mapView_->path();
    find_ = QThread::create([this, path, pattern, generation, cancel = findCancel_] {
        const auto progress = [this, generation](int permille) {
            QMetaObject::invokeMethod(
                this,
                [this, generation, permille] {
                    if (generation == findGeneration_ && finding())
                        showFindState(QStringLiteral("finding %1 %").arg(permille / 10));
                },
                Qt::QueuedConnection);
        };
        FindResult result = FindInFile(path, pattern, *cancel, progress);
        QMetaObject::invokeMethod(
            this,
            [this, generation, length = pattern.size(), result = std::move(result)]() mutable {
                if (generation != findGeneration_)
                    return;
                MapFindStop->setEnabled(false);
                if (result.problem) {
                    showFindState(*result.problem);
                    return;
                }
                found_ = std::make_shared<const std::vector<std::int64_t>>(std::move(result.places));
                foundCount_ = result.count;
                mapView_->setFoundPlaces(found_, length);
                std::vector<std::uint8_t> slices(StripRows, 0);
                if (result.fileSize > 0)
                    for (const std::int64_t at : *found_)
                        slices[std::size_t(__int128(at) * StripRows / result.fileSize)] = 1;
                mapStrip_->setMarks(std::move(slices));
                const QString stopped = result.cancelled ? QStringLiteral("stopped; so far ") : QString();
                if (found_->empty()) {
                    showFindState(result.cancelled ? QStringLiteral("stopped; none found so far") : QStringLiteral("not found"));
                    return;
                }
                // The first place at or after the first byte shown.
                const std::int64_t shown = mapView_->mapGeometry().bandStart(mapView_->topBand());
                const auto it = std::lower_bound(found_->begin(), found_->end(), shown);
                currentFound_ = it == found_->end() ? 0 : it - found_->begin();
                showFound();
                if (result.cancelled)
                    showFindState(stopped + MapFindState->text());
            },
            Qt::QueuedConnection);
    });
    find_->start(QThread::LowPriority);
}

void DumpMap::showFound()
{
    if (!found_ || !currentFound_ || *currentFound_ >= std::int64_t(found_->size()))
        return;
    const std::int64_t at = (*found_)[std::size_t(*currentFound_)];
    mapView_->showFound(at);
    QString place = QStringLiteral("%1 of %2").arg(*currentFound_ + 1).arg(foundCount_);
    if (foundCount_ > std::int64_t(found_->size()))
        place += QStringLiteral(" (the first %1 are marked)").arg(found_->size());
    showFindState(place);
    showText(MapStatus, QStringLiteral("Found %1 at offset 0x%2 = %3").arg(place, hexOf(at)).arg(at));
}

void DumpMap::findStep(int direction)
{
    if (finding())
        return; // the places come when the search is done
    if (!found_) {
        startFind();
        return;
    }
    const std::int64_t n = std::int64_t(found_->size());
    if (n == 0)
        return;
    // Round the file: after the last place comes the first.
    currentFound_ = currentFound_ ? ((*currentFound_ + direction) % n + n) % n : (direction > 0 ? 0 : n - 1);
    showFound();
}
