#pragma once
// "View: > Layout...": any layout a display's memory uses, picked from the
// presets or put together from the parts of a description, with the
// description as one line kept in step with the parts and a live preview of
// the buffer's bytes drawn with it. A description that cannot be read says
// which part is wrong and cannot be accepted. Opened window-modal; the
// window takes description() when it is accepted.

#include "graph/cellgrid.h"
#include "graph/layoutdescription.h"

#include <QByteArray>
#include <QDialog>
#include <QSize>

class GraphCanvas;
class QCheckBox;
class QComboBox;
class QLabel;
class QLineEdit;
class QListWidget;
class QPushButton;
class QSpinBox;

class LayoutDialog : public QDialog {
    Q_OBJECT
public:
    // `bytes`: what the preview draws, a `size` picture of them (the
    // graph's width and height); `cellPixels`: screen pixels of a cell.
    LayoutDialog(const LayoutDescription &start, const QByteArray &bytes, QSize size, QSize cellPixels,
                 QWidget *parent = nullptr);

    // The description the parts and the line say; the last readable one
    // while the line cannot be read.
    const LayoutDescription &description() const { return description_; }

private:
    void partsChanged();
    void lineEdited(const QString &text);
    void presetChosen();
    void showParts(const LayoutDescription &d);
    void showDescription(const LayoutDescription &d, bool writeLine);
    LayoutDescription partsDescription() const;

    QByteArray bytes_;
    QSize size_;
    QSize cellPixels_;
    LayoutDescription description_;
    CellGrid shownCells_;
    bool showing_ = false; // the program writes the parts: no echo

    QListWidget *presets_ = nullptr;
    QComboBox *base_ = nullptr;
    QComboBox *order_ = nullptr;
    QComboBox *word_ = nullptr;
    QSpinBox *bits_ = nullptr;
    QComboBox *pad_ = nullptr;
    QSpinBox *pre_ = nullptr;
    QSpinBox *post_ = nullptr;
    QSpinBox *ram_ = nullptr;
    QSpinBox *col_ = nullptr;
    QCheckBox *fold_ = nullptr;
    QCheckBox *flipX_ = nullptr;
    QCheckBox *flipY_ = nullptr;
    QComboBox *rot_ = nullptr;
    QCheckBox *invert_ = nullptr;
    QLineEdit *line_ = nullptr;
    QLabel *error_ = nullptr;
    QLabel *bytesNote_ = nullptr;
    GraphCanvas *preview_ = nullptr;
    QPushButton *ok_ = nullptr;
};
