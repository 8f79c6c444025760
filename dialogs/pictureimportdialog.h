#pragma once
// "Import picture...": the options of the one-bit conversion with a live
// preview of the result drawn as the graph draws it, at the graph's zoom.
// Opened window-modal; the window takes result() when it is accepted.

#include "graph/cellgrid.h"
#include "picturefiles/pictureconvert.h"

#include <QDialog>
#include <QImage>
#include <optional>

class GraphCanvas;
class QCheckBox;
class QComboBox;
class QLabel;
class QRadioButton;
class QScrollArea;
class QSpinBox;

class PictureImportDialog : public QDialog {
    Q_OBJECT
public:
    // `box`: the graph's width and height, the size to fit into; `largest`:
    // the graph's largest size, where a kept picture is cropped; `cellPixels`:
    // screen pixels a cell across and down, as the graph has them at its
    // zoom. The options start as `start` says, except the sizes, which come
    // from box and largest.
    PictureImportDialog(const QImage &picture, const QString &fileName, QSize box, QSize largest, QSize cellPixels,
                        const ConvertOptions &start, QWidget *parent = nullptr);

    ConvertOptions options() const;
    // The one-bit picture the preview shows.
    const BitPicture &result() const { return result_; }

private:
    void update(bool prepare);

    QImage picture_;
    QSize box_, largest_;
    QSize cellPixels_;
    std::optional<SizedPicture> sized_[2][2]; // by fit, by transparentAsBackground
    LuminancePlane plane_;
    BitPicture result_;
    CellGrid shownCells_; // the result as the preview's canvas reads it

    QSpinBox *threshold_ = nullptr;
    QComboBox *dithering_ = nullptr;
    QCheckBox *invert_ = nullptr;
    QCheckBox *transparent_ = nullptr;
    QRadioButton *keep_ = nullptr;
    QRadioButton *fit_ = nullptr;
    QLabel *note_ = nullptr;
    GraphCanvas *preview_ = nullptr;
    QScrollArea *previewArea_ = nullptr;
};
