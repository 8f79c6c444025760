/*
 * Drives drag-and-drop and mouse selection on the main window with synthetic drag events and QTest
 * mouse input. The tests check what becomes the dump file, the graph picture or buffer text. The
 * Drops fixture writes dump files and a small BMP into a temporary folder and wraps paths or text
 * in QMimeData. Its dropOn sends enter, move and drop in turn and stops at the first refused
 * event. BufferMouse covers triple click, middle-click paste and dragging a selection inside the
 * buffer box. Two of its tests skip themselves on platforms without a primary selection or without
 * X11.
 */
#include "windowtest.h"

#include "support/files.h"
#include "widgets/bufferedit.h"
#include "widgets/captionframe.h"
#include "widgets/graphcanvas.h"

#include <QAction>
#include <QApplication>
#include <QCheckBox>
#include <QClipboard>
#include <QDropEvent>
#include <QImage>
#include <QLineEdit>
#include <QMimeData>
#include <QPushButton>
#include <QTemporaryDir>
#include <QTimer>
#include <QUrl>

namespace {

class Drops : public WindowTest {
protected:
    QString path(const QString &name) const { return dir.filePath(name); }
    QString dumpFile(const QString &name)
    {
        // The four bytes only make a non-empty regular file. The returned path is absolute inside
        // the temporary folder.
        store(path(name), QByteArray("\x01\x02\x03\x04", 4));
        return path(name);
    }
    // An 8 x 4 picture with one black pixel at (2, 1).
    QString pictureFile(const QString &name)
    {
        QImage image(8, 4, QImage::Format_RGB32);
        image.fill(Qt::white);
        image.setPixelColor(2, 1, Qt::black);
        // EXPECT rather than ASSERT is used because gtest's ASSERT cannot return from a function
        // that yields a value. A failed save is recorded, and the test goes on with a missing
        // file.
        EXPECT_TRUE(image.save(path(name), "BMP"));
        return path(name);
    }
    static QMimeData *files(const QStringList &paths)
    {
        // The caller gets a raw pointer and hands it straight to dropOn, which takes ownership.
        auto *data = new QMimeData;
        QList<QUrl> urls;
        for (const QString &p : paths)
            urls << QUrl::fromLocalFile(p);
        // Each path becomes one file URL. Two paths make two URLs, which every target must refuse.
        data->setUrls(urls);
        // File managers offer the paths as text too.
        data->setText(paths.join(u'\n'));
        return data;
    }
    static QMimeData *plainText(const QString &text)
    {
        auto *data = new QMimeData;
        data->setText(text);
        return data;
    }

    // Drags the data over a widget and drops it there as the desktop does;
    // true when the widget took the drop. Queued work after it has run.
    static bool dropOn(QWidget *target, QPoint at, QMimeData *owned)
    {
        // Taking ownership here frees the data on every return, including the early refusals.
        std::unique_ptr<QMimeData> data(owned);
        const Qt::DropActions actions = Qt::CopyAction | Qt::MoveAction;
        QDragEnterEvent enter(at, actions, data.get(), Qt::LeftButton, Qt::NoModifier);
        QApplication::sendEvent(target, &enter);
        // The desktop sends no move or drop to a widget that refused enter, so the walk stops and
        // reports false.
        if (!enter.isAccepted())
            return false;
        QDragMoveEvent move(at, actions, data.get(), Qt::LeftButton, Qt::NoModifier);
        QApplication::sendEvent(target, &move);
        if (!move.isAccepted())
            return false;
        // The drop uses the same point as enter and move, so a text drop lands on the cell that
        // was hovered.
        QDropEvent drop(QPointF(at), actions, data.get(), Qt::LeftButton, Qt::NoModifier);
        QApplication::sendEvent(target, &drop);
        // Running queued events lets work that the drop started, such as loading or a failure box,
        // finish before the caller checks.
        QCoreApplication::processEvents();
        return drop.isAccepted();
    }
    static bool dropOn(QWidget *target, QMimeData *owned) { return dropOn(target, target->rect().center(), owned); }

    QWidget *bufferView() const { return window->Buffer->viewport(); }
    // This is the centre of the character cell at that position. In "0A1B", position 2 is the '1',
    // so a drop there inserts before it.
    QPoint cellPoint(qsizetype position) const { return window->Buffer->characterRect(position).center(); }

    QTemporaryDir dir;
};

} // namespace

TEST_F(Drops, AFileOnTheBufferOrAnOffsetFieldBecomesTheDumpFile)
{
    struct Case {
        const char *name;
        std::function<QWidget *()> target;
    };
    const Case cases[] = {
        {"the buffer box", [this] { return bufferView(); }},
        {"the buffer frame", [this] { return window->BufferF; }},
        {"Start", [this] { return window->Offset[0]; }},
        {"End", [this] { return window->Offset[1]; }},
        {"Length, the fixed field", [this] { return window->Offset[2]; }},
    };
    int n = 0;
    for (const Case &c : cases) {
        SCOPED_TRACE(c.name);
        // Spaces and an ampersand in the name test the label's escaping. ++n gives dump 1 to dump
        // 5, so each case drops a new file.
        const QString file = dumpFile(QStringLiteral("dump %1 & more.fls").arg(++n));
        // The text is recorded to prove that a drop on an offset field sets the dump file and does
        // not type the path into the field.
        const QString offsetBefore = window->Offset[0]->text();
        ASSERT_TRUE(dropOn(c.target(), files({file})));
        EXPECT_EQ(window->dumpPath(), file);
        // Qt menu texts treat a single & as a shortcut marker, so the caption must double it to
        // show it.
        EXPECT_EQ(window->datanz->text(), QString(file).replace("&", "&&")) << "the menu caption of \"Set\"";
        EXPECT_EQ(window->bufferText(), QString()) << "the path is not dropped in as text";
        EXPECT_EQ(window->Offset[0]->text(), offsetBefore);
        EXPECT_TRUE(dialogs->messages.empty());
    }
    // The next "Set" offers the dropped file, as after choosing it there.
    dialogs->fileAnswers.push_back({std::nullopt, QStringLiteral("cancelled")});
    window->o_file[0]->trigger();
    ASSERT_EQ(dialogs->fileRequests.size(), 1u);
    // Each drop replaced the previous dump file, so the preset is the fifth case's file.
    EXPECT_EQ(dialogs->fileRequests[0].presetName, path("dump 5 & more.fls"));
}

TEST_F(Drops, APictureOnTheGraphIsImportedAsTheGraphsLoadDoes)
{
    // Buffer text and a ticked AutoHoleBuffer exist before the drop to show that importing a
    // picture leaves the text alone but unticks the box.
    type(window->Buffer, "FF");
    window->AutoHoleBuffer->setChecked(true);
    ASSERT_TRUE(dropOn(window->Graf, files({pictureFile("dot.bmp")})));
    // The graph size takes the picture's 8 by 4. Only the black pixel at (2, 1) becomes a set
    // cell.
    EXPECT_EQ(window->GSize[0]->text(), "8");
    EXPECT_EQ(window->GSize[1]->text(), "4");
    EXPECT_TRUE(window->pixelGrid().at(2, 1));
    EXPECT_FALSE(window->pixelGrid().at(0, 0));
    EXPECT_FALSE(window->AutoHoleBuffer->isChecked());
    EXPECT_EQ(window->bufferText(), "FF");
    EXPECT_EQ(window->dumpPath(), QString()) << "not a dump file";
    EXPECT_TRUE(dialogs->messages.empty());

    // After a picture drop, the graph's Load dialog offers the dropped picture, as after loading
    // it there.
    dialogs->fileAnswers.push_back({std::nullopt, QStringLiteral("cancelled")});
    window->GrLoad->click();
    ASSERT_EQ(dialogs->fileRequests.size(), 1u);
    EXPECT_EQ(dialogs->fileRequests[0].presetName, path("dot.bmp"));
}

// A file that vanished or is no picture ends in the box the menu path shows.
TEST_F(Drops, BadFilesEndInTheSameFailureBoxAsTheMenus)
{
    // This file carries a picture extension but text content, so it is no picture.
    store(path("words.bmp"), "Quillbit keeps pictures as bytes.\n");
    const QString vanished = dumpFile("gone.fls");
    // The path is created and then removed, so it names a file that vanished.
    ASSERT_TRUE(QFile::remove(vanished));
    const CellGrid grid = window->pixelGrid();

    for (const QString &file : {path("words.bmp"), vanished}) {
        SCOPED_TRACE(file.toStdString());
        dialogs->messages.clear();
        // The menu route comes first and records the reference box. The drop of the same file must
        // then add a second box equal in title, text and icon.
        dialogs->fileAnswers.push_back({file, QString()});
        window->GrLoad->click();
        ASSERT_EQ(dialogs->messages.size(), 1u);
        const MessageRequest menuBox = dialogs->messages[0];
        ASSERT_TRUE(dropOn(window->Graf, files({file})));
        ASSERT_EQ(dialogs->messages.size(), 2u);
        EXPECT_EQ(dialogs->messages[1].title, menuBox.title);
        EXPECT_EQ(dialogs->messages[1].text, menuBox.text);
        EXPECT_EQ(dialogs->messages[1].icon, menuBox.icon);
        EXPECT_TRUE(window->pixelGrid() == grid);
    }

    dialogs->messages.clear();
    // As a dump file, a vanished path still fails. The box names the path, and neither dumpPath
    // nor the label takes it.
    ASSERT_TRUE(dropOn(bufferView(), files({vanished})));
    ASSERT_EQ(dialogs->messages.size(), 1u);
    EXPECT_EQ(dialogs->messages[0].title, "Fehler");
    EXPECT_TRUE(dialogs->messages[0].text.contains(vanished));
    EXPECT_EQ(window->dumpPath(), QString());
    EXPECT_EQ(window->datanz->text(), " ");
}

TEST_F(Drops, AnythingElseIsRefusedAndChangesNothing)
{
    const QString a = dumpFile("a.fls");
    const QString b = dumpFile("b.fls");
    // This builds a URL with no local file behind it, offered as text too.
    auto link = [](const char *url) {
        auto *data = new QMimeData;
        data->setUrls({QUrl(QString::fromLatin1(url))});
        data->setText(QString::fromLatin1(url));
        return data;
    };
    struct Case {
        const char *name;
        std::function<QMimeData *()> data;
    };
    const Case cases[] = {
        {"two files", [&] { return files({a, b}); }},
        {"a folder", [&] { return files({dir.path()}); }},
        {"a web link", [&] { return link("https://example.org/dump.fls"); }},
        {"no link at all", [&] { return new QMimeData; }},
    };
    for (const Case &c : cases) {
        SCOPED_TRACE(c.name);
        // The list includes the targets that accept a single dump file, so only the data decides
        // the refusal.
        for (QWidget *target : std::initializer_list<QWidget *>{bufferView(), window->BufferF, window->Offset[0],
                                                                window->Offset[1], window->Graf, window->OffsetF,
                                                                window->GraphF, window->FileC[0]}) {
            SCOPED_TRACE(target->objectName().toStdString());
            // c.data() is called anew for each target because dropOn deletes the data it is given.
            EXPECT_FALSE(dropOn(target, c.data()));
        }
        EXPECT_EQ(window->dumpPath(), QString());
        EXPECT_EQ(window->bufferText(), QString());
        // Start stays 0 and the graph width stays 32, the values a fresh window has.
        EXPECT_EQ(window->Offset[0]->text(), "0");
        EXPECT_EQ(window->GSize[0]->text(), "32");
        EXPECT_TRUE(dialogs->messages.empty());
    }
    // Outside the buffer and the offset fields even one file is refused.
    for (QWidget *target : std::initializer_list<QWidget *>{window->OffsetF, window->GraphF, window->GSize[0]})
        EXPECT_FALSE(dropOn(target, files({a}))) << target->objectName().toStdString();
    EXPECT_EQ(window->dumpPath(), QString());
}

// Text dropped into the buffer goes in where it lands, as typing would.
TEST_F(Drops, TextDropsInsertAtTheDropPoint)
{
    type(window->Buffer, "0A1B");
    // Dropping "FF" at cell 2 of "0A1B" inserts before the '1', giving "0AFF1B".
    ASSERT_TRUE(dropOn(bufferView(), cellPoint(2), plainText("FF")));
    EXPECT_EQ(window->bufferText(), "0AFF1B");
    EXPECT_EQ(window->Buffer->selectedText(), "FF") << "the dropped text is selected";
    // Six hex digits make 3 bytes.
    EXPECT_EQ(window->BufferF->caption(), "Buffer: ( 3 Bytes)");
    window->Buffer->undo();
    EXPECT_EQ(window->bufferText(), "0A1B") << "one undo step";

    // A read-only buffer refuses the drop outright.
    window->Buffer->setReadOnly(true);
    EXPECT_FALSE(dropOn(bufferView(), cellPoint(2), plainText("FF")));
    EXPECT_EQ(window->bufferText(), "0A1B");
}

namespace {

class BufferMouse : public WindowTest {
protected:
    BufferEdit *buffer() const { return window->Buffer; }
    QWidget *view() const { return window->Buffer->viewport(); }
    QPoint cellPoint(qsizetype position) const { return buffer()->characterRect(position).center(); }
};

} // namespace

TEST_F(BufferMouse, TripleClickSelectsTheParagraph)
{
    // perLine builds a paragraph of 2 * perLine + 5 characters, which wraps over three visual
    // lines.
    const int perLine = int(buffer()->charactersPerLine());
    const QString wrapped(2 * perLine + 5, u'C');
    window->setBufferText("0A1B\n" + wrapped + "\n4E");
    struct Case {
        const char *name;
        qsizetype at;
        QString selected;
    };
    // "0A1B\n" fills positions 0 to 4, so position 5 starts the wrapped paragraph, and 5 + perLine
    // + 1 lies on its second visual line. The break after it is at 5 + size, so 5 + size + 2 is
    // the 'E' of "4E".
    const Case cases[] = {
        {"first paragraph, with its break", 1, "0A1B\n"},
        {"second visual line of a wrapped paragraph", 5 + perLine + 1, wrapped + "\n"},
        {"last paragraph", 5 + wrapped.size() + 2, "4E"},
    };
    for (const Case &c : cases) {
        SCOPED_TRACE(c.name);
        // A click at the same point within the double-click interval counts as the third click.
        QTest::mouseDClick(view(), Qt::LeftButton, {}, cellPoint(c.at));
        QTest::mouseClick(view(), Qt::LeftButton, {}, cellPoint(c.at));
        EXPECT_EQ(buffer()->selectedText(), c.selected);
        QClipboard *clipboard = QGuiApplication::clipboard();
        if (clipboard->supportsSelection()) {
            EXPECT_EQ(clipboard->text(QClipboard::Selection), c.selected);
        }
    }
    // A click long after a double click is a plain click again.
    QTest::mouseDClick(view(), Qt::LeftButton, {}, cellPoint(1));
    // Waiting past the interval makes the next click a fresh single click, which clears the
    // selection.
    QTest::qWait(QApplication::doubleClickInterval() + 50);
    QTest::mouseClick(view(), Qt::LeftButton, {}, cellPoint(1));
    EXPECT_FALSE(buffer()->hasSelection());
}

TEST_F(BufferMouse, MiddleClickPastesThePrimarySelection)
{
    QClipboard *clipboard = QGuiApplication::clipboard();
    if (!clipboard->supportsSelection())
        GTEST_SKIP() << "this platform has no primary selection; ctest runs this test again under Xvfb";
    window->setBufferText("0A1B 2C3D");
    // Selecting fills the primary selection.
    QTest::mouseDClick(view(), Qt::LeftButton, {}, cellPoint(6));
    ASSERT_EQ(buffer()->selectedText(), "2C3D");
    // QTRY_COMPARE retries because the primary selection may update after queued events.
    QTRY_COMPARE(clipboard->text(QClipboard::Selection), QString("2C3D"));

    // Pasting "2C3D" at cell 2 gives "0A" + "2C3D" + "1B 2C3D". One undo removes the paste.
    QTest::mouseClick(view(), Qt::MiddleButton, {}, cellPoint(2));
    EXPECT_EQ(window->bufferText(), "0A2C3D1B 2C3D");
    buffer()->undo();
    EXPECT_EQ(window->bufferText(), "0A1B 2C3D");

    buffer()->setReadOnly(true);
    QTest::mouseClick(view(), Qt::MiddleButton, {}, cellPoint(2));
    EXPECT_EQ(window->bufferText(), "0A1B 2C3D");
}

// A drag of the selection to another place in the box moves it there in one
// undo step. Real drags need the X11 drag machinery.
TEST_F(BufferMouse, DraggingTheSelectionMovesIt)
{
    if (QGuiApplication::platformName() != QLatin1String("xcb"))
        GTEST_SKIP() << "a real drag needs X11; ctest runs this test again under Xvfb";
    window->setBufferText("0A1B2C3D");
    // The selection starts at 2 and is 2 long.
    buffer()->setSelection(2, 2); // "1B"
    const QPoint from = cellPoint(2);
    const QPoint to = cellPoint(7);
    // The drag started by the move below runs until the button is released. The later moves and
    // the release are therefore scheduled beforehand and fire from timers while the drag runs.
    QTimer::singleShot(200, [&] {
        QTest::mouseMove(view(), to);
        QTimer::singleShot(200, [&] {
            QTest::mouseMove(view(), to + QPoint(1, 0));
            QTest::mouseRelease(view(), Qt::LeftButton, {}, to);
        });
    });
    QTest::mousePress(view(), Qt::LeftButton, {}, from);
    // Moving three times the drag distance is more than enough to turn the press into a drag.
    QTest::mouseMove(view(), from + QPoint(3 * QApplication::startDragDistance(), 0));
    // "1B" leaves positions 2 and 3 and lands before the 'D' that was at cell 7, giving "0A2C3" +
    // "1B" + "D".
    EXPECT_EQ(window->bufferText(), "0A2C31BD");
    EXPECT_EQ(buffer()->selectedText(), "1B");
    buffer()->undo();
    EXPECT_EQ(window->bufferText(), "0A1B2C3D");
}
