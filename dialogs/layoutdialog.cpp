/*
 * Builds the layout dialog: a preset list, a form of parts, a one-line description and a preview
 * canvas, all kept showing one description. A change to any part is spelled as a line by
 * LayoutDescriptionText and passed to lineEdited, just as a typed line is, so one parser decides
 * what is readable; a chosen preset goes the same way by name. A readable line reaches
 * showDescription, which stores it, writes it back into the parts under the showing_ flag so those
 * writes do not call partsChanged again, and redraws the preview from the buffer. An unreadable
 * line only shows the parser's error and disables OK.
 */
#include "dialogs/layoutdialog.h"

#include "graph/layoutcodec.h"
#include "widgets/accessiblefactory.h"
#include "widgets/graphcanvas.h"

#include <QCheckBox>
#include <QComboBox>
#include <QDialogButtonBox>
#include <QFormLayout>
#include <QHBoxLayout>
#include <QLabel>
#include <QLineEdit>
#include <QListWidget>
#include <QPushButton>
#include <QScrollArea>
#include <QSignalBlocker>
#include <QSpinBox>
#include <QVBoxLayout>
#include <algorithm>

namespace {

// A control's accessible name is its label's text, as a person reads it.
QString spoken(const QString &label)
{
    // Drops every mnemonic ampersand and one trailing colon, so "B&its a byte:" is spoken as "Bits
    // a byte".
    QString s = label;
    s.remove(u'&');
    if (s.endsWith(u':'))
        s.chop(1);
    return s;
}

// Returns the widget it was given, so it can wrap a `new` expression inline.
template <class W> W *named(W *widget, const char *objectName, const QString &label)
{
    widget->setObjectName(QString::fromLatin1(objectName));
    widget->setAccessibleName(spoken(label));
    return widget;
}

// The caption is the widget's buddy, so the label's mnemonic moves focus to the widget; the
// widget's accessible name is that caption without its ampersand and colon.
template <class W> W *inForm(QFormLayout *form, const QString &label, W *widget, const char *objectName)
{
    named(widget, objectName, label);
    auto *caption = new QLabel(label);
    caption->setBuddy(widget);
    form->addRow(caption, widget);
    return widget;
}

// Each entry's number is stored as item data. partsDescription reads and choose() selects by that
// data, not by row, so the order of the entries does not matter to either.
QComboBox *choices(std::initializer_list<std::pair<const char *, int>> entries)
{
    auto *box = new QComboBox;
    for (const auto &[caption, value] : entries)
        box->addItem(QString::fromUtf8(caption), value);
    return box;
}

void choose(QComboBox *box, int value)
{
    // findData gives -1 when no entry holds the value; the max then selects the first entry
    // instead of leaving the box blank. For example, a pad of 3 shows "0: one bit stream".
    box->setCurrentIndex(std::max(0, box->findData(value)));
}

QSpinBox *number(int low, int high)
{
    auto *box = new QSpinBox;
    box->setRange(low, high);
    return box;
}

// The preset a description is, without its ink: its row in the list.
int presetRow(const LayoutDescription &d)
{
    // Presets carry no ink, so the copy is compared with invert cleared. Each preset's description
    // string is parsed and compared whole; the first match wins, and -1 means no preset.
    LayoutDescription plain = d;
    plain.invert = false;
    const std::vector<LayoutPreset> &presets = LayoutPresets();
    for (std::size_t i = 0; i < presets.size(); ++i)
        if (ParseLayoutDescription(QString::fromLatin1(presets[i].description)).description == plain)
            return int(i);
    return -1;
}

} // namespace

// Cell sizes are raised to at least one pixel each way, so a zero or negative size still gives the
// preview a drawable area per cell.
LayoutDialog::LayoutDialog(const LayoutDescription &start, const QByteArray &bytes, QSize size, QSize cellPixels,
                           QWidget *parent)
    : QDialog(parent), bytes_(bytes), size_(size),
      cellPixels_(std::max(cellPixels.width(), 1), std::max(cellPixels.height(), 1)), description_(start)
{
    // Combo boxes are read by their labels once the program's factory is in,
    // also where the dialog is made before any other widget of ours.
    installWidgetAccessibility();
    setObjectName(QStringLiteral("LayoutDialog"));
    setWindowTitle(QStringLiteral("Layout"));
    setAccessibleName(windowTitle());

    // Rows are added in the order of LayoutPresets(), so a row number is an index into that
    // vector; presetChosen and presetRow both depend on this.
    presets_ = named(new QListWidget, "LayoutPresets", QStringLiteral("Presets"));
    for (const LayoutPreset &p : LayoutPresets()) {
        auto *item = new QListWidgetItem(QStringLiteral("%1 - %2").arg(QLatin1String(p.name), QString::fromUtf8(p.what)));
        item->setToolTip(QString::fromLatin1(p.description));
        presets_->addItem(item);
    }
    // What a preset is for wraps under its name rather than running off.
    presets_->setWordWrap(true);
    presets_->setHorizontalScrollBarPolicy(Qt::ScrollBarAlwaysOff);
    presets_->setMinimumWidth(260);
    auto *presetsLabel = new QLabel(QStringLiteral("&Presets:"));
    presetsLabel->setBuddy(presets_);

    auto *form = new QFormLayout;
    base_ = inForm(form, QStringLiteral("&Base:"),
                   choices({{"pages: vertical bytes in bands", int(LayoutBase::Pages)},
                            {"columns: vertical bytes down each column", int(LayoutBase::Columns)},
                            {"rows: horizontal bytes along each row", int(LayoutBase::Rows)}}),
                   "LayoutBase");
    order_ = inForm(form, QStringLiteral("Bit &order:"),
                    choices({{"lsb: the first pixel in the lowest bit", 0}, {"msb: the first pixel in the top bit", 1}}),
                    "LayoutOrder");
    // The signed value packs two fields: its magnitude is the word's byte count and a negative
    // sign means high byte first. "4be" stores -4, which partsDescription turns into wordBytes 4
    // with bigEndian true, and showParts turns back into -4.
    word_ = inForm(form, QStringLiteral("&Word:"),
                   choices({{"bytes", 1}, {"2le: 16 bits, low byte first", 2}, {"2be: 16 bits, high byte first", -2},
                            {"4le: 32 bits, low byte first", 4}, {"4be: 32 bits, high byte first", -4}}),
                   "LayoutWord");
    bits_ = inForm(form, QStringLiteral("B&its a byte:"), number(1, 8), "LayoutBits");
    pad_ = inForm(form, QStringLiteral("P&adding:"),
                  choices({{"0: one bit stream", 0}, {"1 byte", 1}, {"2 bytes", 2}, {"4 bytes", 4}}), "LayoutPad");
    pre_ = inForm(form, QStringLiteral("Bytes &before a row:"), number(0, MaxLayoutNumber), "LayoutPre");
    post_ = inForm(form, QStringLiteral("Bytes a&fter a row:"), number(0, MaxLayoutNumber), "LayoutPost");
    ram_ = inForm(form, QStringLiteral("&RAM width:"), number(0, MaxLayoutNumber), "LayoutRam");
    // QSpinBox shows this text at its minimum, so a RAM width of 0 reads "as the picture".
    ram_->setSpecialValueText(QStringLiteral("as the picture"));
    col_ = inForm(form, QStringLiteral("First &column:"), number(0, MaxLayoutNumber), "LayoutCol");
    // Ticked means a fold of 2 and unticked a fold of 1, in both partsDescription and showParts.
    fold_ = inForm(form, QStringLiteral("Fo&ld:"), new QCheckBox(QStringLiteral("lower half right of the upper half")),
                   "LayoutFold");
    flipX_ = inForm(form, QStringLiteral("Mirror &across:"), new QCheckBox(QStringLiteral("left and right swapped")),
                    "LayoutFlipX");
    flipY_ = inForm(form, QStringLiteral("Mirror &down:"), new QCheckBox(QStringLiteral("top and bottom swapped")),
                    "LayoutFlipY");
    rot_ = inForm(form, QStringLiteral("&Turn:"),
                  choices({{"none", 0}, {"90° clockwise", 90}, {"180°", 180}, {"270° clockwise", 270}}),
                  "LayoutRotation");
    invert_ = inForm(form, QStringLiteral("&Ink:"), new QCheckBox(QStringLiteral("a 0 bit (inverted)")),
                     "LayoutInvert");

    // A box is named by its label; what ticking it means is said with it.
    for (QCheckBox *box : {fold_, flipX_, flipY_, invert_})
        box->setAccessibleDescription(box->text());

    auto *lineForm = new QFormLayout;
    line_ = inForm(lineForm, QStringLiteral("&Description:"), new QLineEdit, "LayoutText");
    line_->setToolTip(QStringLiteral("One line, parts separated by commas: rows,msb,word=2be,fold=2"));
    // Read by its text, which is the message itself.
    error_ = new QLabel;
    error_->setObjectName(QStringLiteral("LayoutError"));
    error_->setWordWrap(true);
    error_->setForegroundRole(QPalette::BrightText);
    error_->setStyleSheet(QStringLiteral("color: #b00000"));
    bytesNote_ = new QLabel;
    bytesNote_->setObjectName(QStringLiteral("LayoutBytesNote"));
    bytesNote_->setWordWrap(true);

    // The graph's own canvas, as "Import picture..." previews.
    preview_ = named(new GraphCanvas, "LayoutPreview", QStringLiteral("Preview"));
    // The canvas holds a pointer to shownCells_, so showDescription refills this member in place
    // rather than handing the canvas a new grid.
    preview_->setGrid(&shownCells_);
    preview_->setFocusPolicy(Qt::TabFocus);
    auto *previewArea = named(new QScrollArea, "LayoutPreviewArea", QStringLiteral("Preview area"));
    previewArea->setWidget(preview_);
    previewArea->setMinimumSize(320, 240);
    previewArea->setBackgroundRole(QPalette::Dark);
    auto *previewLabel = new QLabel(QStringLiteral("Preview of the buffer at %1 x %2:").arg(size.width()).arg(size.height()));
    previewLabel->setObjectName(QStringLiteral("LayoutPreviewLabel"));

    auto *buttons = new QDialogButtonBox(QDialogButtonBox::Ok | QDialogButtonBox::Cancel);
    buttons->setObjectName(QStringLiteral("LayoutButtons"));
    // Kept so lineEdited can disable OK while the line cannot be read, and showDescription can
    // enable it again.
    ok_ = buttons->button(QDialogButtonBox::Ok);
    ok_->setObjectName(QStringLiteral("LayoutOk"));
    buttons->button(QDialogButtonBox::Cancel)->setObjectName(QStringLiteral("LayoutCancel"));
    connect(buttons, &QDialogButtonBox::accepted, this, &QDialog::accept);
    connect(buttons, &QDialogButtonBox::rejected, this, &QDialog::reject);

    auto *left = new QVBoxLayout;
    left->addWidget(presetsLabel);
    left->addWidget(presets_, 1);
    auto *right = new QVBoxLayout;
    right->addWidget(previewLabel);
    right->addWidget(previewArea, 1);
    right->addWidget(bytesNote_);
    auto *row = new QHBoxLayout;
    row->addLayout(left);
    row->addLayout(form);
    row->addLayout(right, 1);
    auto *all = new QVBoxLayout(this);
    all->addLayout(row, 1);
    all->addLayout(lineForm);
    all->addWidget(error_);
    all->addWidget(buttons);

    // These are connected before the first showDescription below; showing_ stops that call's
    // writes into the parts from echoing back here.
    for (QComboBox *box : {base_, order_, word_, pad_, rot_})
        connect(box, &QComboBox::currentIndexChanged, this, &LayoutDialog::partsChanged);
    for (QSpinBox *box : {bits_, pre_, post_, ram_, col_})
        connect(box, &QSpinBox::valueChanged, this, &LayoutDialog::partsChanged);
    for (QCheckBox *box : {fold_, flipX_, flipY_, invert_})
        connect(box, &QCheckBox::toggled, this, &LayoutDialog::partsChanged);
    // textEdited fires only for the user's own typing, not for setText, so the program writing the
    // line never re-enters lineEdited.
    connect(line_, &QLineEdit::textEdited, this, &LayoutDialog::lineEdited);
    connect(presets_, &QListWidget::currentRowChanged, this, &LayoutDialog::presetChosen);

    // writeLine is true here, so the line starts with the text LayoutDescriptionText makes for
    // `start`.
    showDescription(start, true);
}

// The inverse of showParts: each box's current value is read back into a fresh description.
LayoutDescription LayoutDialog::partsDescription() const
{
    LayoutDescription d;
    d.base = LayoutBase(base_->currentData().toInt());
    d.msb = order_->currentData().toInt() == 1;
    const int word = word_->currentData().toInt();
    d.wordBytes = std::abs(word);
    d.bigEndian = word < 0;
    d.bits = bits_->value();
    d.pad = pad_->currentData().toInt();
    d.pre = pre_->value();
    d.post = post_->value();
    d.ram = ram_->value();
    d.col = col_->value();
    d.fold = fold_->isChecked() ? 2 : 1;
    d.flipX = flipX_->isChecked();
    d.flipY = flipY_->isChecked();
    d.rot = rot_->currentData().toInt();
    d.invert = invert_->isChecked();
    return d;
}

void LayoutDialog::partsChanged()
{
    // showParts raises showing_ while it writes the boxes one at a time; without this return each
    // write would parse a half-updated set of parts.
    if (showing_)
        return;
    // The parts spelled as a line, then read back as any typed line is:
    // a combination the grammar refuses (a column outside the RAM) is named.
    const QString text = LayoutDescriptionText(partsDescription());
    line_->setText(text);
    lineEdited(text);
}

void LayoutDialog::presetChosen()
{
    if (showing_ || presets_->currentRow() < 0)
        return;
    // A preset keeps the ink chosen.
    const LayoutPreset &p = LayoutPresets()[std::size_t(presets_->currentRow())];
    // Only the preset's name is written, not its full description, with ",invert" added when the
    // ink box is ticked; lineEdited then parses it like any typed line.
    const QString text = QLatin1String(p.name) + (invert_->isChecked() ? QStringLiteral(",invert") : QString());
    line_->setText(text);
    lineEdited(text);
}

void LayoutDialog::lineEdited(const QString &text)
{
    // On failure description_ is left untouched, so description() still returns the last readable
    // one.
    const LayoutParse parse = ParseLayoutDescription(text);
    if (!parse.description) {
        // Nothing else changes: the parts and the preview keep the last
        // readable description, which is not accepted either.
        error_->setText(parse.error);
        error_->setAccessibleName(parse.error);
        ok_->setEnabled(false);
        return;
    }
    // writeLine is false so the user's own text, with its spacing and order, stays in the line
    // while the parts follow it.
    showDescription(*parse.description, false);
}

void LayoutDialog::showParts(const LayoutDescription &d)
{
    showing_ = true;
    choose(base_, int(d.base));
    choose(order_, d.msb ? 1 : 0);
    choose(word_, d.bigEndian ? -d.wordBytes : d.wordBytes);
    bits_->setValue(d.bits);
    choose(pad_, d.pad);
    pre_->setValue(d.pre);
    post_->setValue(d.post);
    ram_->setValue(d.ram);
    col_->setValue(d.col);
    fold_->setChecked(d.fold == 2);
    flipX_->setChecked(d.flipX);
    flipY_->setChecked(d.flipY);
    choose(rot_, d.rot);
    invert_->setChecked(d.invert);
    // With presetRow giving -1, no row is current and the selection is cleared, so a description
    // that matches no preset highlights none. showing_ is still set, so presetChosen ignores this
    // change.
    presets_->setCurrentRow(presetRow(d));
    if (presets_->currentRow() < 0)
        presets_->clearSelection();
    showing_ = false;
}

void LayoutDialog::showDescription(const LayoutDescription &d, bool writeLine)
{
    description_ = d;
    showParts(d);
    if (writeLine)
        line_->setText(LayoutDescriptionText(d));
    error_->clear();
    error_->setAccessibleName(QString());
    ok_->setEnabled(true);

    // The picture is limited to the grid's size each way, and a negative size becomes 0.
    const int w = std::clamp(size_.width(), 0, CellGrid::Size);
    const int h = std::clamp(size_.height(), 0, CellGrid::Size);
    // The loop copies each cell of the drawn picture into the grid and counts the inked cells for
    // the spoken description.
    const BitPicture picture = DescribedBytesToBits(bytes_, d, w, h);
    shownCells_ = CellGrid();
    int ink = 0;
    for (int y = 0; y < picture.height(); ++y)
        for (int x = 0; x < picture.width(); ++x) {
            shownCells_.set(x, y, picture.at(x, y));
            ink += picture.at(x, y);
        }
    // The canvas is the cell count times the pixels of a cell: a 128 x 64 picture at 3 x 3 pixels
    // a cell is 384 x 192.
    preview_->resize(picture.width() * cellPixels_.width(), picture.height() * cellPixels_.height());
    preview_->setScaleWidth(picture.width());
    preview_->setScaleHeight(picture.height());
    preview_->showCells(picture.width(), picture.height());
    preview_->setAccessibleDescription(
        QStringLiteral("%1 x %2 cells, %3 of them ink").arg(picture.width()).arg(picture.height()).arg(ink));
    // The byte count uses the same clamped size as the preview, and the note reports it next to
    // the buffer's size whether or not the buffer is big enough.
    const std::int64_t needs = DescribedByteCount(d, w, h);
    bytesNote_->setText(QStringLiteral("The picture takes %1 bytes; the buffer holds %2.").arg(needs).arg(bytes_.size()));
}
