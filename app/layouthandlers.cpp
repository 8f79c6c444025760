#include "app/mainwindow.h"

#include "dialogs/layoutdialog.h"
#include "dump/dumpfile.h"
#include "graph/geometry.h"
#include "graph/layoutcodec.h"
#include "graph/layoutdescription.h"
#include "text/buffertext.h"
#include "text/carray.h"
#include "text/cwriter.h"
#include "widgets/bufferedit.h"

#include <QAction>
#include <QActionGroup>
#include <QClipboard>
#include <QContextMenuEvent>
#include <QGuiApplication>
#include <QLineEdit>
#include <QMenu>
#include <QSettings>

namespace {

// Captions in the order of AllLayouts.
constexpr std::array<const char *, 5> LayoutCaptions{"Pages, bit 0 on top", "Pages, bit 7 on top",
                                                     "Rows, bit 7 on the left", "Rows, bit 0 on the left",
                                                     "Columns, bit 0 on top"};
constexpr std::array<const char *, 5> LayoutDescriptions{
    "Each byte is a column of eight rows; bytes run across, then down by eight rows",
    "As pages, with the top row in the highest bit",
    "Each byte is eight pixels of a row, the leftmost in the highest bit",
    "Each byte is eight pixels of a row, the leftmost in the lowest bit",
    "Each byte is eight rows of a column; bytes run down the column, then to the next column"};

const QString LayoutKey = QStringLiteral("view/layout");
const QString InvertedKey = QStringLiteral("view/inverted");

QSettings layoutSettings()
{
    return QSettings(QStringLiteral("Quillbit"), QStringLiteral("Quillbit"));
}

QAction *describedAction(QMenu *menu, const QString &name, const QString &caption, const QString &description)
{
    QAction *action = menu->addAction(caption);
    action->setObjectName(name);
    // A menu item's accessible name is its caption; the description goes with it.
    action->setToolTip(description);
    action->setStatusTip(description);
    action->setWhatsThis(description);
    return action;
}

} // namespace

void MainWindow::buildLayoutMenus()
{
    auto *group = new QActionGroup(this);
    group->setExclusive(true);
    for (std::size_t i = 0; i < AllLayouts.size(); ++i) {
        o_layout[i] = describedAction(o_viewm, QStringLiteral("o_layout(%1)").arg(i), QString::fromUtf8(LayoutCaptions[i]),
                                      QString::fromUtf8(LayoutDescriptions[i]));
        o_layout[i]->setCheckable(true);
        group->addAction(o_layout[i]);
    }
    o_layoutdialog = describedAction(o_viewm, QStringLiteral("o_layoutdialog"), QStringLiteral("Layout..."),
                                     QStringLiteral("Any layout a display's memory uses: presets, the parts of a "
                                                    "description and a preview"));
    o_viewm->addSeparator()->setObjectName(QStringLiteral("o_viewsep"));
    o_inverted = describedAction(o_viewm, QStringLiteral("o_inverted"), QStringLiteral("Inverted"),
                                 QStringLiteral("Ink is a 0 bit"));
    o_inverted->setCheckable(true);

    o_copyc = describedAction(o_editm, QStringLiteral("o_copyc"), QStringLiteral("Copy as C array"),
                              QStringLiteral("Puts the buffer's bytes on the clipboard as C source"));
    o_pastec = describedAction(o_editm, QStringLiteral("o_pastec"), QStringLiteral("Paste C array"),
                               QStringLiteral("Replaces the buffer by the numbers of C source on the clipboard"));

    // The remembered layout, before the handlers are connected: reading it
    // changes nothing but the menu. The text is a description (an old
    // layout's name reads as one); one that cannot be read is pages.
    const QSettings settings = layoutSettings();
    LayoutDescription remembered =
        ParseLayoutDescription(settings.value(LayoutKey).toString()).description.value_or(LayoutDescription{});
    remembered.invert = remembered.invert || settings.value(InvertedKey, false).toBool();
    doc_->setLayout(remembered);
    checkLayoutEntries();

    for (std::size_t i = 0; i < o_layout.size(); ++i)
        connect(o_layout[i], &QAction::triggered, this, [this, i] { o_layout_Click(int(i)); });
    connect(o_inverted, &QAction::triggered, this, [this] { o_inverted_Click(); });
    connect(o_layoutdialog, &QAction::triggered, this, [this] { o_layoutdialog_Click(); });
    connect(o_copyc, &QAction::triggered, this, [this] { o_copyc_Click(); });
    connect(o_pastec, &QAction::triggered, this, [this] { o_pastec_Click(); });
}

void MainWindow::setLayoutChoice(const LayoutChoice &choice)
{
    doc_->setLayout(choice);
}

void MainWindow::setLayoutDescription(const LayoutDescription &layout)
{
    doc_->setLayout(layout);
}

void MainWindow::checkLayoutEntries()
{
    // One of the five checks its entry; any other description checks none.
    const std::optional<LayoutChoice> old = doc_->oldLayout();
    for (std::size_t i = 0; i < o_layout.size(); ++i)
        o_layout[i]->setChecked(old && old->layout == AllLayouts[i]);
    o_inverted->setChecked(doc_->layout().invert);
}

void MainWindow::showLayoutChoice()
{
    checkLayoutEntries();
    const LayoutDescription &layout = doc_->layout();
    QSettings settings = layoutSettings();
    settings.setValue(LayoutKey, LayoutDescriptionText(layout));
    settings.setValue(InvertedKey, layout.invert);
    // With "Buffer2Graph" ticked the graph shows the buffer in the new
    // layout; unticked, the grid is the picture and stays.
    RedrawGraph();
}

void MainWindow::o_layout_Click(int Index)
{
    if (Index < 0 || Index >= int(AllLayouts.size()))
        return;
    setLayoutDescription(DescriptionOf(AllLayouts[std::size_t(Index)], doc_->layout().invert));
}

void MainWindow::o_inverted_Click()
{
    // Inverted goes on top of any description.
    LayoutDescription layout = doc_->layout();
    layout.invert = o_inverted->isChecked();
    setLayoutDescription(layout);
}

void MainWindow::o_layoutdialog_Click()
{
    // The preview draws the buffer's bytes at the graph's width and height,
    // each cell as large on screen as in the graph.
    const GraphSize &size = graphSize();
    const int zoom = size.zoom ? std::clamp(int(*size.zoom), 1, GraphSizeLimits[ZoomField]) : 1;
    const QSize cellPixels(CanvasPixels(zoom * 4, twips_.perPixelX, twips_.perPixelX).value_or(1),
                           CanvasPixels(zoom * 4, twips_.perPixelY, twips_.perPixelY).value_or(1));
    auto *dialog = new LayoutDialog(doc_->layout(), BufferTextToBytes(doc_->bufferText()),
                                    QSize(int(size.wholeWidth), int(size.wholeHeight)), cellPixels, this);
    dialog->setAttribute(Qt::WA_DeleteOnClose);
    connect(dialog, &QDialog::accepted, this, [this, dialog] { setLayoutDescription(dialog->description()); });
    dialog->open();
}

void MainWindow::o_copyc_Click()
{
    const QByteArray bytes = BufferTextToBytes(doc_->bufferText());
    // Where the bytes came from, not what the fields say now; a picture's
    // size only when the graph shows these very bytes, all of them.
    std::optional<std::int64_t> offset;
    if (doc_->bufferOrigin())
        offset = doc_->bufferOrigin()->start;
    const GraphSize &size = graphSize();
    std::optional<CArrayPicture> picture;
    const std::optional<LayoutChoice> old = doc_->oldLayout();
    const std::int64_t pictureBytes = old ? LayoutByteCount(old->layout, size.wholeWidth, size.wholeHeight)
                                          : DescribedByteCount(doc_->layout(), size.wholeWidth, size.wholeHeight);
    if (doc_->graphHoldsBuffer() && size.wholeWidth > 0 && size.wholeHeight > 0 && bytes.size() == pictureBytes)
        picture = CArrayPicture{size.wholeWidth, size.wholeHeight, LayoutCommentText(doc_->layout())};
    const QString comment = CArrayComment(offset, bytes.size(), picture);
    // The export's writer, in its form without a declaration: the numbers
    // paste into an array of any type and name.
    CSourceOptions options;
    options.form = CForm::Numbers;
    options.comment = comment;
    QGuiApplication::clipboard()->setText(WriteCSource(bytes, options));
}

void MainWindow::o_pastec_Click()
{
    const QString text = QGuiApplication::clipboard()->text();
    const CArrayReading reading = ReadCArray(text);
    if (!reading.ok) {
        showFailure(QStringLiteral("The clipboard cannot be pasted as a C array: ") + reading.failure);
        return;
    }
    if (reading.bytes.isEmpty()) {
        showFailure(QStringLiteral("The clipboard holds no numbers of a C array."));
        return;
    }
    // One step the box can undo.
    Buffer->selectAll();
    Buffer->insertText(BytesToBufferText(reading.bytes));
}

bool MainWindow::bufferContextMenu(QContextMenuEvent *event)
{
    // The box's own menu, with the window's C array items below it.
    QMenu *menu = Buffer->createStandardContextMenu(Buffer);
    menu->setObjectName(QStringLiteral("BufferMenu"));
    menu->addSeparator();
    menu->addAction(o_copyc);
    menu->addAction(o_pastec);
    menu->setAttribute(Qt::WA_DeleteOnClose);
    menu->popup(event->globalPos());
    return true;
}
