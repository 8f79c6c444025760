/*
 * A window listing the dump's named pictures, which the document's PictureBook holds. Its buttons
 * add the current range, graph size and layout (or the dump map's glyph table) under a name, and
 * they rename, remove, reorder or load the chosen entry, all through doc_. Table rows are built in
 * the book's order, so a row index is also a book index. Whenever the book changes or another dump
 * file is chosen, showList rebuilds the table, keeps the chosen row by its name and lets
 * followChoice enable the buttons. Refusals and failures appear in warning boxes shown through the
 * dialogs object.
 */
#include "app/picturepanel.h"

#include "app/windowplacement.h"

#include "document/document.h"
#include "fileio/filehandle.h"
#include "graph/graphsize.h"
#include "graph/layoutcodec.h"
#include "graph/layouts.h"
#include "widgets/accessiblefactory.h"

#include <QAccessible>
#include <QDir>
#include <QHBoxLayout>
#include <QHeaderView>
#include <QLabel>
#include <QLineEdit>
#include <QPushButton>
#include <QScreen>
#include <QTreeWidget>
#include <QVBoxLayout>
#include <algorithm>
#include <cmath>

namespace {

// Used as the window title, the table's spoken name and the title of every warning box.
const QString Title = QStringLiteral("Pictures");

// A strict size reading that is a whole number from 1 to the field's limit.
std::optional<int> wholeSide(const std::optional<double> &reading, int limit)
{
    // A reading of 8.0 within the limit gives 8. A reading of 8.5, 0, one above the limit, or no
    // reading at all gives nothing.
    if (!reading || *reading < 1 || *reading > limit || std::floor(*reading) != *reading)
        return std::nullopt;
    return int(*reading);
}

// Empty for a plain picture; a glyph table reads as width x height, count, for example "8 x 16,
// 256".
QString glyphsText(const NamedPicture &p)
{
    if (!p.glyphs)
        return {};
    return QStringLiteral("%1 x %2, %3").arg(p.glyphs->width).arg(p.glyphs->height).arg(p.glyphs->count);
}

} // namespace

// doc_ may be null. Then no signals are connected, showList returns at once and chosen() is always
// empty, so every button stays inert.
PicturePanel::PicturePanel(Document *document, std::shared_ptr<UserDialogs> dialogs, QWidget *parent)
    : QWidget(parent, Qt::Window), doc_(document), dialogs_(std::move(dialogs))
{
    setAccessibleRole(staticMetaObject.className(), QAccessible::Window);
    setObjectName(QStringLiteral("PicturePanel"));
    setAccessibleName(Title);
    setAccessibleDescription(QStringLiteral("The named pictures of the dump, kept beside it"));
    setWindowTitle(Title);
    buildControls();
    resize(520, 320);

    connect(PictureAdd, &QPushButton::clicked, this, &PicturePanel::addPicture);
    connect(PictureRename, &QPushButton::clicked, this, &PicturePanel::renameChosen);
    connect(PictureRemove, &QPushButton::clicked, this, &PicturePanel::removeChosen);
    connect(PictureUp, &QPushButton::clicked, this, [this] { moveChosen(-1); });
    connect(PictureDown, &QPushButton::clicked, this, [this] { moveChosen(+1); });
    connect(PictureLoad, &QPushButton::clicked, this, &PicturePanel::loadChosen);
    // Activating a row (double-click or Enter) loads it, as the Load button does.
    connect(PictureTable, &QTreeWidget::itemActivated, this, &PicturePanel::loadChosen);
    connect(PictureTable, &QTreeWidget::currentItemChanged, this, &PicturePanel::followChoice);
    // Enter in the name field adds, as the default action of a small form.
    connect(PictureName, &QLineEdit::returnPressed, this, &PicturePanel::addPicture);
    // Both signals rebuild the list, so the table follows edits of the book and a change of dump
    // file.
    if (doc_) {
        connect(doc_->pictures(), &PictureBook::changed, this, &PicturePanel::showList);
        connect(doc_, &Document::dumpFileChanged, this, &PicturePanel::showList);
    }
    showList();
}

void PicturePanel::buildControls()
{
    // One text serves as both the accessible description and the tool tip.
    auto named = [](QWidget *w, const char *name, const QString &spoken, const QString &description) {
        w->setObjectName(QLatin1String(name));
        w->setAccessibleName(spoken);
        w->setAccessibleDescription(description);
        w->setToolTip(description);
    };
    PictureTable = new QTreeWidget(this);
    named(PictureTable, "PictureTable", Title,
          QStringLiteral("The dump's named pictures; double-click or Enter loads one"));
    PictureTable->setRootIsDecorated(false);
    PictureTable->setUniformRowHeights(true);
    PictureTable->setAllColumnsShowFocus(true);
    PictureTable->setHeaderLabels({QStringLiteral("Name"), QStringLiteral("Start"), QStringLiteral("Size"),
                                   QStringLiteral("Layout"), QStringLiteral("Glyphs")});
    PictureTable->header()->setStretchLastSection(true);

    PictureName = new QLineEdit(this);
    named(PictureName, "PictureName", QStringLiteral("Name"),
          QStringLiteral("The name to add the picture under, or to rename the chosen one to"));
    auto *nameLabel = new QLabel(QStringLiteral("&Name:"), this);
    nameLabel->setBuddy(PictureName);

    auto button = [&](const char *name, const char *caption, const QString &description) {
        auto *b = new QPushButton(QString::fromLatin1(caption), this);
        // The '&' only marks the shortcut letter, so "Remo&ve" is spoken as "Remove".
        named(b, name, QString::fromLatin1(caption).remove(u'&'), description);
        return b;
    };
    PictureAdd = button("PictureAdd", "&Add",
                        QStringLiteral("Adds the picture the offset fields, the graph size and the layout now give; in the dump "
                                       "map's glyph mode, its glyph table"));
    PictureRename = button("PictureRename", "&Rename", QStringLiteral("Gives the chosen picture the name typed"));
    PictureRemove = button("PictureRemove", "Remo&ve", QStringLiteral("Takes the chosen picture out of the list"));
    PictureUp = button("PictureUp", "Move &up", QStringLiteral("Moves the chosen picture up the list"));
    PictureDown = button("PictureDown", "Move &down", QStringLiteral("Moves the chosen picture down the list"));
    PictureLoad = button("PictureLoad", "&Load",
                         QStringLiteral("Sets the offset fields, the graph size and the layout to the chosen picture and loads it; a "
                                        "glyph table also puts the dump map into glyph mode"));
    PictureListNote = new QLabel(this);
    PictureListNote->setObjectName(QStringLiteral("PictureListNote"));
    PictureListNote->setAccessibleName(QStringLiteral("List file"));
    PictureListNote->setWordWrap(true);
    PictureListNote->setTextInteractionFlags(Qt::TextSelectableByMouse);

    auto *nameRow = new QHBoxLayout;
    nameRow->addWidget(nameLabel);
    nameRow->addWidget(PictureName, 1);
    nameRow->addWidget(PictureAdd);
    nameRow->addWidget(PictureRename);
    auto *side = new QVBoxLayout;
    for (QPushButton *b : {PictureLoad, PictureUp, PictureDown, PictureRemove})
        side->addWidget(b);
    side->addStretch(1);
    auto *middle = new QHBoxLayout;
    middle->addWidget(PictureTable, 1);
    middle->addLayout(side);
    auto *all = new QVBoxLayout(this);
    all->addLayout(nameRow);
    all->addLayout(middle, 1);
    all->addWidget(PictureListNote);
    setTabOrder(PictureName, PictureAdd);
    setTabOrder(PictureAdd, PictureRename);
    setTabOrder(PictureRename, PictureTable);
}

void PicturePanel::showList()
{
    if (!doc_)
        return;
    const PictureBook *book = doc_->pictures();
    // The chosen row is remembered by name, because clear() drops the current item. With two equal
    // names the last match is chosen, and an empty name chooses none.
    const std::optional<std::size_t> was = chosen();
    const QString wasName = was && *was < std::size_t(PictureTable->topLevelItemCount())
                                ? PictureTable->topLevelItem(int(*was))->text(0)
                                : QString();
    {
        PictureTable->clear();
        for (const NamedPicture &p : book->pictures()) {
            auto *item = new QTreeWidgetItem(PictureTable);
            item->setText(0, p.name);
            // The start is shown as upper-case hex without a prefix, for example 4096 as "1000".
            item->setText(1, QString::number(p.start, 16).toUpper());
            item->setText(2, QStringLiteral("%1 x %2").arg(p.width).arg(p.height));
            item->setText(3, LayoutCommentText(p.layout));
            item->setText(4, glyphsText(p));
            item->setTextAlignment(1, Qt::AlignRight | Qt::AlignVCenter);
        }
        // The chosen picture stays chosen across a rename or a move.
        for (int i = 0; i < PictureTable->topLevelItemCount(); ++i)
            if (!wasName.isEmpty() && PictureTable->topLevelItem(i)->text(0) == wasName)
                PictureTable->setCurrentItem(PictureTable->topLevelItem(i));
    }
    // Only the first four columns are sized; the last one stretches to fill the rest.
    for (int c = 0; c < 4; ++c)
        PictureTable->resizeColumnToContents(c);

    QString note;
    // There are three cases: no dump file yet, a list kept for this session only, or the list
    // file's path in native form.
    if (book->listPath().isEmpty())
        note = QStringLiteral("No dump file chosen yet: there is no list to keep pictures in.");
    else if (book->sessionOnly())
        note = QStringLiteral("%1 (not written: the list lasts this session only)").arg(QDir::toNativeSeparators(book->listPath()));
    else
        note = QDir::toNativeSeparators(book->listPath());
    PictureListNote->setText(note);
    PictureListNote->setAccessibleDescription(note);
    // Adding needs a list path; followChoice does not touch this button.
    PictureAdd->setEnabled(!book->listPath().isEmpty());
    followChoice();
}

void PicturePanel::followChoice()
{
    // Rename, Remove, the two moves and Load all need a valid choice.
    const bool any = chosen().has_value();
    for (QPushButton *b : {PictureRename, PictureRemove, PictureUp, PictureDown, PictureLoad})
        b->setEnabled(any);
}

std::optional<std::size_t> PicturePanel::chosen() const
{
    QTreeWidgetItem *item = PictureTable->currentItem();
    if (!item || !doc_)
        return std::nullopt;
    const int index = PictureTable->indexOfTopLevelItem(item);
    // A current row beyond the book's size counts as no choice, which keeps any index used later
    // within the book.
    if (index < 0 || std::size_t(index) >= doc_->pictures()->pictures().size())
        return std::nullopt;
    return std::size_t(index);
}

void PicturePanel::addPicture()
{
    if (!doc_)
        return;
    if (doc_->dumpPath().isEmpty()) {
        tell(QStringLiteral("Choose a dump file first (File: Set): the list is kept beside it."));
        return;
    }
    NamedPicture p;
    p.name = PictureName->text();
    p.layout = doc_->layout();
    // In glyph mode the entry comes from the map's glyph table and its start, and the Start field
    // and graph size are ignored.
    if (const std::optional<GlyphTable> &table = doc_->glyphTable()) {
        // The map's glyph table, from where it starts, not the Start field:
        // the graph shows one glyph of it at most.
        std::int64_t dumpSize = 0;
        // If the dump cannot be opened or its status reports an error, the size passed on stays 0.
        if (const FileHandle dump(doc_->dumpPath(), FileHandle::Mode::Peek); dump.isOpen())
            if (const FileHandle::Status status = dump.status(); !status.error)
                dumpSize = status.size;
        // SetListedGlyphs fills the entry from the table; when it returns a reason, nothing is
        // added.
        if (const std::optional<QString> why = SetListedGlyphs(p, *table, doc_->glyphStart(), dumpSize)) {
            tell(QStringLiteral("Cannot add \"%1\": %2.").arg(p.name, *why));
            return;
        }
    } else {
        const GraphSize &size = doc_->graphSize();
        const std::optional<int> width = wholeSide(size.width, GraphSizeLimits[WidthField]);
        const std::optional<int> height = wholeSide(size.height, GraphSizeLimits[HeightField]);
        // The Start field must hold a value, and width and height must pass wholeSide; otherwise
        // nothing is added.
        if (!doc_->range().start || !width || !height) {
            tell(QStringLiteral("Cannot add \"%1\": the Start field and the graph's width and height must each hold a "
                                "whole number.")
                     .arg(p.name));
            return;
        }
        p.start = *doc_->range().start;
        p.width = *width;
        p.height = *height;
    }
    // The book returns a reason when it refuses the entry.
    if (const std::optional<QString> why = doc_->pictures()->add(p)) {
        tell(QStringLiteral("Cannot add the picture: %1.").arg(*why));
        return;
    }
    // Chooses the table's last row, then refreshes the buttons.
    PictureTable->setCurrentItem(PictureTable->topLevelItem(PictureTable->topLevelItemCount() - 1));
    followChoice();
}

void PicturePanel::renameChosen()
{
    const std::optional<std::size_t> index = chosen();
    if (!index)
        return;
    // The new name comes from the name field. On a refusal the choice stays as it was; on success
    // the row at the same index is chosen again.
    if (const std::optional<QString> why = doc_->pictures()->rename(*index, PictureName->text()))
        tell(QStringLiteral("Cannot rename the picture: %1.").arg(*why));
    else
        PictureTable->setCurrentItem(PictureTable->topLevelItem(int(*index)));
    followChoice();
}

void PicturePanel::removeChosen()
{
    const std::optional<std::size_t> index = chosen();
    if (!index)
        return;
    // The row now holding the old index is chosen, or the new last row. Removing index 4 of 5 rows
    // leaves 4 rows and chooses index 3.
    doc_->pictures()->remove(*index);
    const int count = PictureTable->topLevelItemCount();
    if (count > 0)
        PictureTable->setCurrentItem(PictureTable->topLevelItem(std::min(int(*index), count - 1)));
    followChoice();
}

void PicturePanel::moveChosen(int by)
{
    const std::optional<std::size_t> index = chosen();
    if (!index)
        return;
    // The step is -1 or +1. A move above the first row is stopped here, and one past the end is
    // left to the book's move, which then returns false.
    const std::int64_t to = std::int64_t(*index) + by;
    if (to < 0 || !doc_->pictures()->move(*index, std::size_t(to)))
        return;
    PictureTable->setCurrentItem(PictureTable->topLevelItem(int(to)));
    followChoice();
}

void PicturePanel::loadChosen()
{
    const std::optional<std::size_t> index = chosen();
    if (!index)
        return;
    const NamedPicture p = doc_->pictures()->pictures()[*index];
    // Pictures larger than the size fields allow are refused before anything in the document
    // changes.
    if (p.width > GraphSizeLimits[WidthField] || p.height > GraphSizeLimits[HeightField]) {
        tell(QStringLiteral("\"%1\" is %2 x %3 pixels; the graph shows at most %4 x %5. Export it from the command line "
                            "(quillbit export DUMP --all -o DIR).")
                 .arg(p.name)
                 .arg(p.width)
                 .arg(p.height)
                 .arg(GraphSizeLimits[WidthField])
                 .arg(GraphSizeLimits[HeightField]));
        return;
    }
    // The range moves to the start, with the byte count that the layout, width and height give. If
    // the document refuses, the graph size and layout stay unchanged.
    if (const std::optional<QString> why
        = doc_->moveRange(p.start, DescribedByteCount(p.layout, p.width, p.height))) {
        tell(*why);
        return;
    }
    // A glyph table comes back as the map's glyph mode too.
    if (p.glyphs)
        doc_->setGlyphTable(p.glyphs, p.start);
    // The size and layout are set before load, so the bytes are read with the picture's own
    // geometry.
    doc_->resizeGraph(p.width, p.height);
    doc_->setLayout(p.layout);
    doc_->load(Document::LoadShows::InGraph);
}

void PicturePanel::placeBeside(const QWidget *window)
{
    // Below the window where there is room, else at the screen's bottom.
    PlaceNextTo(*this, window, WindowSide::Below);
}

void PicturePanel::tell(const QString &text)
{
    // A warning with a single Ok button, shown through the dialogs object.
    dialogs_->message(this, {Title, text, QMessageBox::Warning, QMessageBox::Ok, QMessageBox::Ok});
}
