/*
 * Builds the picture import dialog: the conversion controls beside a GraphCanvas preview,
 * converting the picture to one bit in two stages. update(true) sizes the picture, caching one
 * sized copy for each fit and transparency pair in sized_, and derives the luminance plane from
 * it; update(false) only dithers the kept plane with the threshold and dithering chosen. Each
 * update refills shownCells_, which the canvas reads through a pointer, then resizes the canvas
 * and sets its spoken description. options() gathers the controls plus the sizes given to the
 * constructor, and both stages read it.
 */
#include "dialogs/pictureimportdialog.h"

#include "picturefiles/bitpicturefile.h"
#include "widgets/graphcanvas.h"

#include <QCheckBox>
#include <QComboBox>
#include <QDialogButtonBox>
#include <QFormLayout>
#include <QHBoxLayout>
#include <QLabel>
#include <QPainter>
#include <QPushButton>
#include <QRadioButton>
#include <QScrollArea>
#include <QSpinBox>
#include <QVBoxLayout>
#include <algorithm>
#include <optional>
#include <bit>

namespace {

// The combo box's entries, in the order of Dithering.
constexpr const char *DitheringCaptions[] = {"None", "Floyd-Steinberg", "Atkinson", "Ordered 4 x 4", "Ordered 8 x 8"};

// Unlike the labels in the form, the accessible name is passed in as given, not derived from a
// caption.
template <class W> W *named(W *widget, const char *objectName, const QString &accessibleName)
{
    widget->setObjectName(QString::fromLatin1(objectName));
    widget->setAccessibleName(accessibleName);
    return widget;
}

} // namespace

PictureImportDialog::PictureImportDialog(const QImage &picture, const QString &fileName, QSize box, QSize largest,
                                         QSize cellPixels, const ConvertOptions &start, QWidget *parent)
    : QDialog(parent), picture_(picture), box_(box), largest_(largest),
      cellPixels_(std::max(cellPixels.width(), 1), std::max(cellPixels.height(), 1))
{
    setObjectName(QStringLiteral("PictureImport"));
    setWindowTitle(QStringLiteral("Import picture"));
    setAccessibleName(windowTitle());

    auto *form = new QFormLayout;
    threshold_ = named(new QSpinBox, "PicThreshold", QStringLiteral("Threshold"));
    threshold_->setRange(0, 100);
    threshold_->setSuffix(QStringLiteral(" %"));
    // The starting threshold is clamped to the spin box's 0 to 100 range.
    threshold_->setValue(std::clamp(start.threshold, 0, 100));
    threshold_->setToolTip(QStringLiteral("Pixels darker than this share of full brightness become ink"));
    form->addRow(QStringLiteral("&Threshold:"), threshold_);

    dithering_ = named(new QComboBox, "PicDithering", QStringLiteral("Dithering"));
    for (const char *caption : DitheringCaptions)
        dithering_->addItem(QString::fromLatin1(caption));
    // The combo row equals the Dithering value because the captions follow the enum's order;
    // options() casts the row back.
    dithering_->setCurrentIndex(int(start.dithering));
    form->addRow(QStringLiteral("&Dithering:"), dithering_);

    invert_ = named(new QCheckBox(QStringLiteral("&Invert")), "PicInvert", QStringLiteral("Invert"));
    invert_->setChecked(start.invert);
    form->addRow(invert_);
    transparent_ = named(new QCheckBox(QStringLiteral("Transparent pixels as &background")), "PicTransparent",
                         QStringLiteral("Transparent pixels as background"));
    transparent_->setChecked(start.transparentAsBackground);
    form->addRow(transparent_);

    const QString keepText = QStringLiteral("&Keep the picture's size (%1 x %2)").arg(picture.width()).arg(picture.height());
    const QString fitText = QStringLiteral("&Fit into the graph's %1 x %2").arg(box.width()).arg(box.height());
    // mid(0) yields a modifiable copy of the const caption, so its mnemonic ampersand can be
    // removed for the accessible name.
    keep_ = named(new QRadioButton(keepText), "PicKeepSize", keepText.mid(0).remove(u'&'));
    fit_ = named(new QRadioButton(fitText), "PicFit", fitText.mid(0).remove(u'&'));
    (start.fit ? fit_ : keep_)->setChecked(true);
    // With no box to fit into, Fit is disabled and Keep is selected, whatever `start` asked for.
    fit_->setEnabled(!box.isEmpty());
    if (box.isEmpty())
        keep_->setChecked(true);
    form->addRow(keep_);
    form->addRow(fit_);

    // Read by its text, which is the note itself.
    note_ = new QLabel;
    note_->setObjectName(QStringLiteral("PicNote"));
    note_->setWordWrap(true);

    // The graph's own canvas: the cells look as they will in the graph, and
    // a screen reader reads the preview as it reads the graph.
    preview_ = named(new GraphCanvas, "PicPreview", QStringLiteral("Preview"));
    // The canvas reads shownCells_ through this pointer, so update() refills the member in place.
    preview_->setGrid(&shownCells_);
    preview_->setFocusPolicy(Qt::TabFocus);
    previewArea_ = named(new QScrollArea, "PicPreviewArea", QStringLiteral("Preview area"));
    previewArea_->setWidget(preview_);
    previewArea_->setMinimumSize(320, 240);
    previewArea_->setBackgroundRole(QPalette::Dark);

    auto *buttons = new QDialogButtonBox(QDialogButtonBox::Ok | QDialogButtonBox::Cancel);
    buttons->setObjectName(QStringLiteral("PicButtons"));
    buttons->button(QDialogButtonBox::Ok)->setObjectName(QStringLiteral("PicOk"));
    buttons->button(QDialogButtonBox::Cancel)->setObjectName(QStringLiteral("PicCancel"));
    connect(buttons, &QDialogButtonBox::accepted, this, &QDialog::accept);
    connect(buttons, &QDialogButtonBox::rejected, this, &QDialog::reject);

    auto *source = new QLabel(QStringLiteral("Picture: %1").arg(fileName));
    source->setObjectName(QStringLiteral("PicSource"));
    auto *side = new QVBoxLayout;
    side->addWidget(source);
    side->addLayout(form);
    side->addWidget(note_);
    side->addStretch();
    auto *row = new QHBoxLayout;
    row->addLayout(side);
    row->addWidget(previewArea_, 1);
    auto *all = new QVBoxLayout(this);
    all->addLayout(row, 1);
    all->addWidget(buttons);

    // Threshold and dithering only re-dither the prepared plane; the rest
    // prepares it again.
    connect(threshold_, &QSpinBox::valueChanged, this, [this] { update(false); });
    connect(dithering_, &QComboBox::currentIndexChanged, this, [this] { update(false); });
    // Switching between Keep and Fit toggles both buttons and so calls update(true) twice; the
    // second call finds the sized picture already cached.
    for (QAbstractButton *b : std::initializer_list<QAbstractButton *>{invert_, transparent_, keep_, fit_})
        connect(b, &QAbstractButton::toggled, this, [this] { update(true); });
    // The first full conversion runs before the dialog is shown, so result() holds a picture even
    // if no option is changed.
    update(true);
}

ConvertOptions PictureImportDialog::options() const
{
    ConvertOptions o;
    o.threshold = threshold_->value();
    o.dithering = Dithering(dithering_->currentIndex());
    o.invert = invert_->isChecked();
    o.transparentAsBackground = transparent_->isChecked();
    o.fit = fit_->isChecked();
    // The sizes always come from the constructor's box and largest, never from the starting
    // options.
    o.fitWidth = box_.width();
    o.fitHeight = box_.height();
    o.keepWidth = largest_.width();
    o.keepHeight = largest_.height();
    return o;
}

void PictureImportDialog::update(bool prepare)
{
    const ConvertOptions o = options();
    if (prepare) {
        // Scaling a large picture is the slow part: done once for each
        // size choice and transparency rule, kept while the dialog is open.
        std::optional<SizedPicture> &sized = sized_[o.fit ? 1 : 0][o.transparentAsBackground ? 1 : 0];
        if (!sized)
            sized = SizePicture(picture_, o);
        plane_ = PictureLuminance(*sized, o);
    }
    result_ = DitherLuminance(plane_, o);
    // The note gets a closing period and is hidden when the plane has nothing to say.
    note_->setText(plane_.note.isEmpty() ? QString() : plane_.note + u'.');
    note_->setVisible(!plane_.note.isEmpty());

    // Cells as the graph draws them, as many screen pixels each as there.
    shownCells_ = CellGrid();
    // Only cells inside the grid's size are copied, while the canvas is still sized to the full
    // result.
    for (int y = 0; y < std::min(result_.height(), CellGrid::Size); ++y)
        for (int x = 0; x < std::min(result_.width(), CellGrid::Size); ++x)
            shownCells_.set(x, y, result_.at(x, y));
    preview_->resize(result_.width() * cellPixels_.width(), result_.height() * cellPixels_.height());
    preview_->setScaleWidth(result_.width());
    preview_->setScaleHeight(result_.height());
    preview_->showCells(result_.width(), result_.height());
    // Ink is counted from the set bits of every byte of every row of the result, not from the
    // copied grid.
    int ink = 0;
    for (int y = 0; y < result_.height(); ++y)
        for (std::size_t i = 0; i < result_.rowBytes(); ++i)
            ink += std::popcount(unsigned(result_.row(y)[i]));
    preview_->setAccessibleDescription(
        QStringLiteral("%1 x %2 cells, %3 of them ink").arg(result_.width()).arg(result_.height()).arg(ink));
}
