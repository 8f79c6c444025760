#pragma once
// The "Dump map" window: the whole dump file as pixels in the graph's byte
// layout, to find a picture by looking. It shows the document's range and
// asks the document to move it; it never writes the file.

#include "dialogs/userdialogs.h"
#include "map/findsession.h"
#include "map/mapfind.h"

#include <QPointer>
#include <array>
#include <QWidget>
#include <cstdint>
#include <memory>
#include <optional>
#include <utility>
#include <vector>

#include <QByteArray>

class Document;
class GlyphBar;
class GlyphMapView;
class MapJob;
class MapViewBase;
class MapStrip;
class MapView;
class QCheckBox;
class QFileSystemWatcher;
class QLabel;
class QLineEdit;
class QPushButton;
class QScrollBar;
class QSpinBox;
class QTimer;

class DumpMap : public QWidget {
    Q_OBJECT
public:
    DumpMap(Document *document, std::shared_ptr<UserDialogs> dialogs, QWidget *parent = nullptr);
    ~DumpMap() override;

    MapView *view() const { return mapView_; }
    MapStrip *strip() const { return mapStrip_; }
    // True while the strip's scan runs.
    bool scanning() const;
    void cancelScan();

    // What the map asks of the range, as its mouse gestures ask for it.
    void putStart(std::int64_t offset);
    void loadAt(std::int64_t offset);
    void loadBands(std::int64_t firstBand, std::int64_t bands);
    // Glyph mode: the glyph's bytes as the range at the glyph's size, then "L".
    void loadGlyph(std::int64_t index);
    GlyphMapView *glyphView() const { return glyphView_; }
    bool glyphMode() const;
    // The view shown: the plain map or, in glyph mode, the glyph table.
    MapViewBase *currentView() const;

    // Find: searches the whole file in the background for the bytes of the
    // Find field (the graph's bytes when it is empty); Stop ends it.
    void startFind();
    void stopFind();
    bool finding() const;
    // Goes to the next (1) or previous (-1) place found and outlines it.
    void findStep(int direction);
    // Places found by the last search, in file order (the first
    // FindKeptPlaces of them), and how many there are in all.
    const std::vector<std::int64_t> &foundPlaces() const;
    std::int64_t foundCount() const { return found_ ? found_->count() : 0; }
    // Index of the current place in foundPlaces(), none before the first step.
    std::optional<std::int64_t> currentFound() const { return found_ ? found_->current() : std::nullopt; }

    // Follows the document's dump file anew (after "Set", "copy it", "S").
    void followDumpFile();
    // Puts the map wholly inside the screen's available area, beside the
    // window where there is room.
    void placeBeside(const QWidget *window);

private:
    void buildControls();
    void showRange();
    // Outlines the dump's listed pictures.
    void showListed();
    void showPosition();
    // The status line: what is under the pointer, or the view in words.
    void showPointer(std::int64_t at);
    // "Guess": the layouts, widths and heights under which the loaded range
    // (or the bytes around the pointer) look most like a picture, offered
    // in a menu; choosing one applies it.
    void guess();
    void applyGuess(const LayoutDescription &layout, int width, int height);
    void goTo();
    void goToGlyph();
    void startScan();
    void followLayout();
    void followShape();
    void watch(const QString &path);
    bool moveRange(std::int64_t start, std::optional<std::int64_t> length);
    void tell(const QString &text);
    void setGlyphMode(bool on);
    // Keeps the window inside the screen's available area.
    void keepOnScreen();
    // The glyph fields and the glyph view show the document's table; the
    // fields and the switch write to it.
    void showGlyphs();
    template <typename Edit> void editGlyphs(Edit &&edit, std::optional<std::int64_t> start = std::nullopt);
    int phaseMaximum() const;
    void runFind(const QByteArray &pattern);
    void showFindResult(FindResult result, std::int64_t length);
    std::array<MapViewBase *, 2> views() const;
    void showFound();
    void showFindState(const QString &state);

    QPointer<Document> doc_;
    std::shared_ptr<UserDialogs> dialogs_;

public:
    QSpinBox *MapWidth = nullptr;
    QSpinBox *MapScale = nullptr;
    QSpinBox *MapColumns = nullptr;
    QSpinBox *MapPhase = nullptr;
    QPushButton *MapGuess = nullptr;
    std::optional<std::int64_t> pointer_; // the offset last under the pointer
    QLineEdit *MapGoto = nullptr;
    QScrollBar *MapScroll = nullptr;
    QScrollBar *MapScrollAcross = nullptr;
    QLabel *MapStripNote = nullptr;
    QPushButton *MapScanCancel = nullptr;
    QLabel *MapStatus = nullptr;
    QCheckBox *MapGlyphs = nullptr;
    QSpinBox *MapGlyphWidth = nullptr;
    QSpinBox *MapGlyphHeight = nullptr;
    QSpinBox *MapGlyphsPerRow = nullptr;
    QSpinBox *MapGlyphStride = nullptr;
    QSpinBox *MapGlyphCount = nullptr;
    QSpinBox *MapFirstChar = nullptr;
    QScrollBar *MapGlyphScroll = nullptr;
    QScrollBar *MapGlyphScrollAcross = nullptr;
    QLineEdit *MapFind = nullptr;
    QPushButton *MapFindPrevious = nullptr;
    QPushButton *MapFindNext = nullptr;
    QPushButton *MapFindStop = nullptr;
    QLabel *MapFindState = nullptr;

private:
    MapView *mapView_ = nullptr;
    MapStrip *mapStrip_ = nullptr;
    GlyphMapView *glyphView_ = nullptr;
    GlyphBar *glyphBar_ = nullptr;
    bool glyphsShown_ = false; // the map is switched to glyph mode
    QFileSystemWatcher *watcher_ = nullptr;
    QTimer *rescan_ = nullptr;
    MapJob *scan_ = nullptr;
    std::pair<qint64, qint64> scannedStamp_{-1, -1}; // of the file when the last scan began

    MapJob *find_ = nullptr;
    std::optional<QByteArray> findPattern_; // of the last search, run again when the file changes
    std::optional<FindSession> found_;      // none while a search runs and before the first
};
