/*
 * A dialog that makes a glyph font from a font file: an installed font or a browsed file, at a
 * chosen size, code set, hinting, ink threshold and monospace setting, with a preview of the glyph
 * grid and of a sample line. A change to any option calls render(), which rebuilds result_ from
 * face_ and options(), sets the note and the OK button, then calls showPreview() to redraw both
 * previews. The sample text changes only the previews. openFace replaces face_ only when the file
 * opens, so a failed open keeps the previous font. OK is enabled only while result_ has at least
 * one glyph.
 */
#include "dialogs/fontfromfiledialog.h"

#include "dialogs/userdialogs.h"
#include "fontrender/codelist.h"
#include "fontrender/fontpreview.h"

#include <QCheckBox>
#include <QComboBox>
#include <QDialogButtonBox>
#include <QFileInfo>
#include <QFormLayout>
#include <QGridLayout>
#include <QHBoxLayout>
#include <QImage>
#include <QLabel>
#include <QLineEdit>
#include <QPixmap>
#include <QPushButton>
#include <QRadioButton>
#include <QScrollArea>
#include <QSpinBox>
#include <QVBoxLayout>
#include <algorithm>

namespace {

// The hinting combo box's entries, in the order of FontHinting.
constexpr const char *HintingCaptions[] = {"The font's own", "None", "Light", "Full (auto-hinter)"};

// Sets the object and accessible names and returns the widget with its own type, so one expression
// can create, name and store it.
template <class W> W *named(W *widget, const char *objectName, const QString &accessibleName)
{
    widget->setObjectName(QString::fromLatin1(objectName));
    widget->setAccessibleName(accessibleName);
    return widget;
}

// Ink black on paper white, `zoom` screen pixels a pixel.
QPixmap pixmapOf(const BitPicture &picture, int zoom)
{
    if (picture.isNull())
        return {};
    // Each picture pixel becomes a zoom-by-zoom block: a 10 x 8 picture at zoom 3 is a 30 x 24
    // image.
    QImage image(picture.width() * zoom, picture.height() * zoom, QImage::Format_RGB32);
    image.fill(Qt::white);
    const QRgb ink = qRgb(0, 0, 0);
    for (int y = 0; y < picture.height(); ++y)
        for (int x = 0; x < picture.width(); ++x)
            if (picture.at(x, y))
                for (int dy = 0; dy < zoom; ++dy) {
                    // A Format_RGB32 row holds one 32-bit value a pixel, so it can be filled as a
                    // QRgb run from column x*zoom up to (x+1)*zoom.
                    QRgb *line = reinterpret_cast<QRgb *>(image.scanLine(y * zoom + dy));
                    std::fill(line + x * zoom, line + (x + 1) * zoom, ink);
                }
    return QPixmap::fromImage(image);
}

// Small glyphs shown larger, so that their pixels can be seen.
int zoomFor(const Font &font)
{
    // The floor of 1 keeps the division below from dividing by zero for an empty font, whose
    // ascent and descent are zero.
    const int height = std::max(1, font.ascent + font.descent);
    // A line height of 12 gives 4, 20 gives 2, and 60 gives 0, which is clamped up to 1.
    return std::clamp(48 / height, 1, 4);
}

QLabel *previewLabel(const char *objectName, const QString &accessibleName)
{
    // The Base role with auto-fill paints the label's whole area in the palette's base colour,
    // including any part the pixmap does not cover.
    auto *label = named(new QLabel, objectName, accessibleName);
    label->setAlignment(Qt::AlignLeft | Qt::AlignTop);
    label->setBackgroundRole(QPalette::Base);
    label->setAutoFillBackground(true);
    return label;
}

} // namespace

FontFromFileDialog::FontFromFileDialog(UserDialogs &dialogs, std::vector<InstalledFont> installed, QWidget *parent)
    : QDialog(parent), dialogs_(dialogs), installed_(std::move(installed))
{
    setObjectName(QStringLiteral("FontFromFile"));
    setWindowTitle(QStringLiteral("New from font file"));
    setAccessibleName(windowTitle());

    auto *form = new QFormLayout;
    installedBox_ = named(new QComboBox, "FontInstalled", QStringLiteral("Installed font"));
    // The text is the family, plus the style when there is one. The file path is stored as item
    // data, but chooseInstalled reads the path from installed_ by index.
    for (const InstalledFont &font : installed_)
        installedBox_->addItem(QString::fromStdString(font.family + (font.style.empty() ? "" : " " + font.style)),
                               QString::fromStdString(font.file));
    installedBox_->setMaxVisibleItems(20);
    form->addRow(QStringLiteral("&Installed font:"), installedBox_);

    browse_ = named(new QPushButton(QStringLiteral("&File...")), "FontBrowse", QStringLiteral("File..."));
    browse_->setToolTip(QStringLiteral("A TrueType, OpenType, PCF or BDF file"));
    file_ = new QLabel;
    file_->setObjectName(QStringLiteral("FontFile"));
    file_->setTextInteractionFlags(Qt::TextSelectableByMouse);
    auto *fileRow = new QHBoxLayout;
    fileRow->addWidget(browse_);
    fileRow->addWidget(file_, 1);
    form->addRow(QStringLiteral("Or a font file:"), fileRow);

    size_ = named(new QSpinBox, "FontSize", QStringLiteral("Size"));
    size_->setRange(1, MaxRenderPixels);
    size_->setValue(16);
    unit_ = named(new QComboBox, "FontSizeUnit", QStringLiteral("Size unit"));
    unit_->addItems({QStringLiteral("pixels"), QStringLiteral("points")});
    dpi_ = named(new QSpinBox, "FontDpi", QStringLiteral("Resolution"));
    dpi_->setRange(1, 10000);
    dpi_->setValue(72);
    dpi_->setSuffix(QStringLiteral(" dpi"));
    // The resolution matters only for sizes in points; the unit's handler enables it.
    dpi_->setEnabled(false);
    auto *sizeRow = new QHBoxLayout;
    sizeRow->addWidget(size_);
    sizeRow->addWidget(unit_);
    sizeRow->addWidget(new QLabel(QStringLiteral("at")));
    sizeRow->addWidget(dpi_);
    sizeRow->addStretch();
    form->addRow(QStringLiteral("&Size:"), sizeRow);

    rangeChoice_ = named(new QRadioButton(QStringLiteral("&Range:")), "FontRangeChoice", QStringLiteral("Range"));
    range_ = named(new QLineEdit(QStringLiteral("32-126")), "FontRange", QStringLiteral("Range of codes"));
    range_->setToolTip(QStringLiteral("Codes and ranges, decimal or 0x hexadecimal: 32-126,0xB0,0x400-0x45F"));
    charsChoice_ = named(new QRadioButton(QStringLiteral("&Characters:")), "FontCharsChoice",
                         QStringLiteral("Characters"));
    chars_ = named(new QLineEdit, "FontChars", QStringLiteral("Characters to take"));
    chars_->setPlaceholderText(QStringLiteral("ÄÖÜäöüß€"));
    // The range starts out chosen; typing in either field checks that field's button.
    rangeChoice_->setChecked(true);
    auto *codes = new QGridLayout;
    codes->addWidget(rangeChoice_, 0, 0);
    codes->addWidget(range_, 0, 1);
    codes->addWidget(charsChoice_, 1, 0);
    codes->addWidget(chars_, 1, 1);
    form->addRow(QStringLiteral("Glyphs:"), codes);

    hinting_ = named(new QComboBox, "FontHinting", QStringLiteral("Hinting"));
    // options() casts the combo box's index straight to FontHinting, so these captions must stay
    // in that enum's order.
    for (const char *caption : HintingCaptions)
        hinting_->addItem(QString::fromUtf8(caption));
    form->addRow(QStringLiteral("&Hinting:"), hinting_);

    antiAliased_ = named(new QCheckBox(QStringLiteral("&Anti-aliased, ink from")), "FontAntiAliased",
                         QStringLiteral("Anti-aliased"));
    threshold_ = named(new QSpinBox, "FontThreshold", QStringLiteral("Threshold"));
    threshold_->setRange(1, 100);
    threshold_->setValue(50);
    threshold_->setSuffix(QStringLiteral(" % coverage"));
    // Enabled only together with anti-aliasing; options() sends 0 while anti-aliasing is off.
    threshold_->setEnabled(false);
    auto *aaRow = new QHBoxLayout;
    aaRow->addWidget(antiAliased_);
    aaRow->addWidget(threshold_);
    aaRow->addStretch();
    form->addRow(aaRow);

    monospace_ = named(new QCheckBox(QStringLiteral("&Monospace: every glyph the widest advance")), "FontMonospace",
                       QStringLiteral("Monospace"));
    form->addRow(monospace_);

    // Read by its text, which is the note itself.
    note_ = new QLabel;
    note_->setObjectName(QStringLiteral("FontNote"));
    note_->setWordWrap(true);

    glyphs_ = previewLabel("FontGlyphsPreview", QStringLiteral("Glyphs preview"));
    auto *glyphArea = named(new QScrollArea, "FontGlyphsArea", QStringLiteral("Glyphs"));
    glyphArea->setWidget(glyphs_);
    glyphArea->setMinimumSize(420, 260);
    sampleText_ = named(new QLineEdit(QStringLiteral("The quick brown fox jumps over the lazy dog 0123456789")),
                        "FontSampleText", QStringLiteral("Sample text"));
    sample_ = previewLabel("FontSamplePreview", QStringLiteral("Sample line preview"));
    auto *sampleArea = named(new QScrollArea, "FontSampleArea", QStringLiteral("Sample line"));
    sampleArea->setWidget(sample_);
    sampleArea->setMinimumHeight(90);

    auto *buttons = new QDialogButtonBox(QDialogButtonBox::Ok | QDialogButtonBox::Cancel);
    buttons->setObjectName(QStringLiteral("FontButtons"));
    ok_ = buttons->button(QDialogButtonBox::Ok);
    ok_->setObjectName(QStringLiteral("FontOk"));
    buttons->button(QDialogButtonBox::Cancel)->setObjectName(QStringLiteral("FontCancel"));
    connect(buttons, &QDialogButtonBox::accepted, this, &QDialog::accept);
    connect(buttons, &QDialogButtonBox::rejected, this, &QDialog::reject);

    auto *side = new QVBoxLayout;
    side->addLayout(form);
    side->addWidget(note_);
    side->addStretch();
    auto *previews = new QVBoxLayout;
    previews->addWidget(new QLabel(QStringLiteral("Glyphs:")));
    previews->addWidget(glyphArea, 1);
    auto *sampleRow = new QHBoxLayout;
    auto *sampleLabel = new QLabel(QStringLiteral("Sa&mple text:"));
    sampleLabel->setBuddy(sampleText_);
    sampleRow->addWidget(sampleLabel);
    sampleRow->addWidget(sampleText_, 1);
    previews->addLayout(sampleRow);
    previews->addWidget(sampleArea);
    auto *row = new QHBoxLayout;
    row->addLayout(side);
    row->addLayout(previews, 1);
    auto *all = new QVBoxLayout(this);
    all->addLayout(row, 1);
    all->addWidget(buttons);

    // The connections come after every widget exists and has its first value, so the setValue and
    // setChecked calls above do not render.
    connect(installedBox_, &QComboBox::currentIndexChanged, this, &FontFromFileDialog::chooseInstalled);
    connect(browse_, &QPushButton::clicked, this, &FontFromFileDialog::browse);
    connect(size_, &QSpinBox::valueChanged, this, &FontFromFileDialog::render);
    connect(dpi_, &QSpinBox::valueChanged, this, &FontFromFileDialog::render);
    // Index 1 is "points", the same index options() reads.
    connect(unit_, &QComboBox::currentIndexChanged, this, [this] {
        dpi_->setEnabled(unit_->currentIndex() == 1);
        render();
    });
    connect(range_, &QLineEdit::textChanged, this, [this] {
        rangeChoice_->setChecked(true);
        render();
    });
    connect(chars_, &QLineEdit::textChanged, this, [this] {
        charsChoice_->setChecked(true);
        render();
    });
    // The two buttons are auto-exclusive, so a switch either way toggles rangeChoice_. This one
    // connection then renders once per switch.
    connect(rangeChoice_, &QRadioButton::toggled, this, &FontFromFileDialog::render);
    connect(hinting_, &QComboBox::currentIndexChanged, this, &FontFromFileDialog::render);
    connect(antiAliased_, &QCheckBox::toggled, this, [this](bool on) {
        threshold_->setEnabled(on);
        render();
    });
    connect(threshold_, &QSpinBox::valueChanged, this, &FontFromFileDialog::render);
    connect(monospace_, &QCheckBox::toggled, this, &FontFromFileDialog::render);
    // The sample text does not change the font, so only the previews are redrawn.
    connect(sampleText_, &QLineEdit::textChanged, this, &FontFromFileDialog::showPreview);

    // A plain sans-serif first, where the machine has one.
    int start = 0;
    // The last match wins; start stays 0 when nothing matches.
    for (std::size_t i = 0; i < installed_.size(); ++i)
        if (installed_[i].family == "DejaVu Sans" && installed_[i].style == "Book")
            start = int(i);
    if (!installed_.empty()) {
        // The first addItem already made 0 the current index, so for start 0 no change signal
        // comes; the direct call opens the face in that case too.
        installedBox_->setCurrentIndex(start);
        chooseInstalled(start);
    } else {
        // With nothing installed, render() shows the prompt to choose a font and leaves OK
        // disabled.
        render();
    }
}

FontFromFileDialog::~FontFromFileDialog() = default;

QString FontFromFileDialog::fontPath() const
{
    return face_ ? QString::fromStdString(face_->path()) : QString();
}

FontRenderOptions FontFromFileDialog::options() const
{
    FontRenderOptions o;
    // The size value is paired with whether it is in points (unit index 1).
    o.size = {double(size_->value()), unit_->currentIndex() == 1};
    o.dpi = dpi_->value();
    o.hinting = FontHinting(hinting_->currentIndex());
    // The spin box's minimum is 1, so a threshold of 0 can only mean anti-aliasing is off.
    o.threshold = antiAliased_->isChecked() ? threshold_->value() : 0;
    o.monospace = monospace_->isChecked();
    return o;
}

bool FontFromFileDialog::openFontFile(const QString &path)
{
    return openFace(path);
}

void FontFromFileDialog::chooseInstalled(int index)
{
    // The range check covers the -1 that currentIndexChanged reports when the box has no current
    // item.
    if (index >= 0 && index < int(installed_.size()))
        openFace(QString::fromStdString(installed_[std::size_t(index)].file));
}

void FontFromFileDialog::browse()
{
    FileDialogRequest request;
    request.kind = FileDialogKind::Open;
    request.filter = QStringLiteral("Font files|*.ttf *.otf *.ttc *.pcf *.pcf.gz *.bdf *.pfb *.woff");
    const FileDialogResult chosen = dialogs_.fileDialog(this, request);
    // A cancelled dialog returns no path, and nothing changes.
    if (chosen.path)
        openFace(*chosen.path);
}

bool FontFromFileDialog::openFace(const QString &path)
{
    std::string error;
    auto face = FontFace::open(path.toStdString(), error);
    // Only the note changes: face_, the file label, result_ and the OK button keep the previous
    // font's state.
    if (!face) {
        note_->setText(QString::fromStdString(error));
        return false;
    }
    face_ = std::move(face);
    file_->setText(QFileInfo(path).fileName());
    file_->setToolTip(path);
    // A bitmap font comes at its own size.
    const std::vector<int> sizes = face_->fixedPixelSizes();
    // The signals are blocked so that setting the unit and the size does not render twice from
    // half-set controls; render() then runs once below.
    if (!sizes.empty()) {
        const QSignalBlocker blockSize(size_), blockUnit(unit_);
        unit_->setCurrentIndex(0);
        dpi_->setEnabled(false);
        // The size stays when the face offers it: with sizes {13, 16}, 16 stays and 20 becomes 13.
        if (std::find(sizes.begin(), sizes.end(), size_->value()) == sizes.end())
            size_->setValue(sizes.front());
    }
    render();
    return true;
}

void FontFromFileDialog::render()
{
    // Cleared first, so any failure below leaves an empty font and a disabled OK.
    result_ = Font();
    QString note;
    if (face_) {
        std::string error;
        // The chosen field is parsed into codes; on failure error is set and no rendering is
        // tried.
        const auto codes = rangeChoice_->isChecked() ? ParseCodeList(range_->text().toStdString(), error)
                                                     : CodesOfText(chars_->text().toStdString(), error);
        std::optional<FontRendering> rendering;
        if (codes)
            rendering = face_->render(*codes, options(), error);
        if (rendering) {
            result_ = std::move(rendering->font);
            note = QString::fromStdString(
                MissingCharactersMessage(QFileInfo(fontPath()).fileName().toStdString(), rendering->missing));
            // A rendering with no glyphs and no missing-characters message still gets a note.
            if (result_.glyphs.empty() && note.isEmpty())
                note = QStringLiteral("No glyph to make.");
        } else {
            note = QString::fromStdString(error);
            // A sentence of its own starts with a capital; a file's name stays as it is.
            if (!note.startsWith(QFileInfo(fontPath()).fileName() + u':'))
                note[0] = note[0].toUpper();
        }
    } else {
        note = QStringLiteral("Choose an installed font or a font file.");
    }
    // A final period is added so that each note ends as a sentence.
    if (!note.isEmpty() && !note.endsWith(u'.'))
        note += u'.';
    note_->setText(note);
    ok_->setEnabled(!result_.glyphs.empty());
    showPreview();
}

void FontFromFileDialog::showPreview()
{
    // One zoom from result_ serves both previews, so the grid and the sample line share a scale.
    const int zoom = zoomFor(result_);
    const BitPicture grid = FontGlyphGrid(result_, 16);
    glyphs_->setPixmap(pixmapOf(grid, zoom));
    glyphs_->resize(glyphs_->sizeHint());
    // A pixmap carries no text, so the description gives the glyph count and line height for
    // assistive tools.
    glyphs_->setAccessibleDescription(QStringLiteral("%1 glyphs, %2 pixels from line to line")
                                          .arg(result_.glyphs.size())
                                          .arg(result_.lineHeight));
    const std::u32string text = sampleText_->text().toStdU32String();
    const BitPicture line = FontTextLine(result_, text);
    sample_->setPixmap(pixmapOf(line, zoom));
    sample_->resize(sample_->sizeHint());
    // The description gives the sample text and the line picture's size in pixels.
    sample_->setAccessibleDescription(
        QStringLiteral("%1, %2 x %3 pixels").arg(sampleText_->text()).arg(line.width()).arg(line.height()));
}
