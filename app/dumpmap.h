#pragma once
// The "Dump map" window: the whole dump file as pixels in the graph's byte
// layout, to find a picture by looking. It shows the document's range and
// asks the document to move it; it never writes the file.

#include "dialogs/userdialogs.h"

#include <QPointer>
#include <QWidget>
#include <atomic>
#include <cstdint>
#include <memory>
#include <optional>
#include <utility>

class Document;
class GlyphMapView;
class MapStrip;
class MapView;
class QCheckBox;
class QFileSystemWatcher;
class QLabel;
class QLineEdit;
class QPushButton;
class QScrollBar;
class QSpinBox;
class QThread;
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
    void showPointer(std::int64_t offset, int value);
    void goTo();
    void goToGlyph();
    void startScan();
    void followLayout();
    void followShape();
    void watch(const QString &path);
    bool moveRange(std::int64_t start, std::optional<std::int64_t> length);
    void tell(const QString &text);
    QWidget *buildGlyphControls();
    void setGlyphMode(bool on);
    void followGlyphFields();
    int phaseMaximum() const;
    void showGlyphPointer(std::int64_t index);

    QPointer<Document> doc_;
    std::shared_ptr<UserDialogs> dialogs_;

public:
    QSpinBox *MapWidth = nullptr;
    QSpinBox *MapScale = nullptr;
    QSpinBox *MapColumns = nullptr;
    QSpinBox *MapPhase = nullptr;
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
    QSpinBox *MapFirstChar = nullptr;
    QScrollBar *MapGlyphScroll = nullptr;

private:
    MapView *mapView_ = nullptr;
    MapStrip *mapStrip_ = nullptr;
    GlyphMapView *glyphView_ = nullptr;
    QWidget *glyphBar_ = nullptr;
    QFileSystemWatcher *watcher_ = nullptr;
    QTimer *rescan_ = nullptr;
    QThread *scan_ = nullptr;
    std::shared_ptr<std::atomic<bool>> cancel_;
    int scanGeneration_ = 0;
    std::pair<qint64, qint64> scannedStamp_{-1, -1}; // of the file when the last scan began
};
