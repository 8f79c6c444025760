/*
 * Drives a MainWindow through scripted dialogs to check when closing asks about unsaved buffer
 * text or graph edits, what each answer does, that a close arriving while a modal box is open
 * waits for that box, and that injected file-system failures end in a box with files unchanged.
 * The Closing fixture writes a 64-byte dump into a temporary directory and chooses it through
 * "Set" with Start 2 and Length 2. restart() builds a fresh window on the same dialogs object.
 * Tests queue answers in dialogs->answers or fileAnswers before the action that consumes them,
 * then read back dialogs->messages.
 */
#include "windowtest.h"

#include "support/failingfs.h"
#include "support/files.h"
#include "widgets/bufferedit.h"
#include "widgets/graphcanvas.h"

#include <QApplication>
#include <QCheckBox>
#include <QDir>
#include <QFileDialog>
#include <QLineEdit>
#include <QPushButton>
#include <QTemporaryDir>
#include <QTimer>
#include <cerrno>
#include <functional>

namespace {

using Step = FailingFileSystem::Step;

// Each byte is i*11+3 truncated to char, so neighbouring bytes differ and a write at the wrong
// offset shows up in a hex comparison; size 0 gives an empty array.
QByteArray pattern(int size)
{
    QByteArray bytes(size, Qt::Uninitialized);
    for (int i = 0; i < size; ++i)
        bytes[i] = char(i * 11 + 3);
    return bytes;
}

// The tests change only bytes 2 and 3, so the other 62 bytes check that nothing outside the range
// is written.
const QByteArray kDump = pattern(64);

// Dialogs that can act while a box is open, as a user or the desktop might.
class HookedDialogs : public ScriptedDialogs {
public:
    // This is a one-shot hook: message() empties it with std::exchange before calling it, so a
    // hook that itself opens a box does not fire again or recurse.
    std::function<void()> whileOpen;
    QMessageBox::StandardButton message(QWidget *owner, const MessageRequest &request) override
    {
        if (auto hook = std::exchange(whileOpen, {}))
            hook();
        return ScriptedDialogs::message(owner, request);
    }
};

class Closing : public WindowTest {
protected:
    void SetUp() override
    {
        ASSERT_TRUE(dir.isValid());
        // This assignment comes before the base SetUp, so whatever that setup builds on dialogs
        // already sees the hooked instance.
        dialogs = hooked;
        WindowTest::SetUp();
        // The dump must exist before setDump(), because "Set" opens it.
        store(at("dump.fls"), kDump);
        setDump();
    }

    QString at(const char *name) const { return dir.filePath(QString::fromLatin1(name)); }

    // A fresh window on the same dialogs, with the dump chosen by "Set".
    void restart()
    {
        // Replacing the unique_ptr destroys the old window. The shared dialogs object keeps its
        // queues, so callers clear any messages left from earlier rows.
        window = std::make_unique<MainWindow>(dialogs);
        window->show();
        ASSERT_TRUE(QTest::qWaitForWindowExposed(window.get()));
        setDump();
    }
    void setDump()
    {
        // The path is queued before the trigger because the file dialog opened by "Set" consumes
        // it.
        dialogs->fileAnswers.push_back({at("dump.fls"), {}});
        window->o_file[0]->trigger();
        // Start 2, Length 2, written the way the program writes them.
        setTag(window->Offset[0], QStringLiteral("!"));
        window->Offset[0]->setText(QStringLiteral("2"));
        window->Offset[2]->setText(QStringLiteral("2"));
        setTag(window->Offset[0], QString());
        // Clearing here means each test counts only the boxes raised by its own actions.
        dialogs->messages.clear();
    }

    void click(QWidget *button) { QTest::mouseClick(button, Qt::LeftButton); }
    void typeIntoBuffer(const QString &text) { QTest::keyClicks(window->Buffer, text); }
    void clickCell(int x, int y, Qt::MouseButton button = Qt::LeftButton)
    {
        // Clicking the centre of the cell's rectangle hits cell (x, y) whatever size the grid
        // draws its cells.
        QTest::mouseClick(window->Graf, button, {}, window->Graf->cellRect(x, y).center());
    }
    void exportGraph()
    {
        dialogs->fileAnswers.push_back({at("graph.bmp"), {}});
        click(window->GrSave);
    }

    // Closes as the title bar does; true when the window went.
    bool closeWith(QMessageBox::StandardButton answer)
    {
        // The answer is queued before close() in case a question is asked. Clearing afterwards
        // stops an unused answer from reaching a later step. The result is false when the window
        // refused to close.
        dialogs->answers.push_back(answer);
        const bool closed = window->close();
        dialogs->answers.clear();
        return closed;
    }

    // It is held as its own shared_ptr so tests can set whileOpen on the same object the window
    // uses as its dialogs.
    std::shared_ptr<HookedDialogs> hooked = std::make_shared<HookedDialogs>();
    QTemporaryDir dir;
};

// These lines are matched exactly; each must appear in the question only when its kind of work is
// unsaved.
const QString kBufferLine = QStringLiteral("The buffer holds text that has not been written to the dump file.");
const QString kGraphLine =
    QStringLiteral("The graph holds edited cells that neither \"<\" nor the graph's \"S\" has carried anywhere.");

TEST_F(Closing, AsksOnlyWhenSomethingWouldBeLost)
{
    enum Lost { Nothing, Buffer, Graph, Both };
    struct Row {
        const char *name;
        std::function<void()> act;
        Lost lost;
    };
    // "S", "L" and "Set" clear unsaved buffer text, but "copy it" does not, and a Ctrl+Z undo
    // still counts as unsaved. Only the graph's "S" clears graph edits. "<" and a graph rebuilt
    // from typed text leave buffer work even when the graph was never edited.
    const Row rows[] = {
        {"nothing done", [] {}, Nothing},
        {"\"L\" fills the buffer", [&] { click(window->FileC[0]); }, Nothing},
        {"\">>\" steps and loads", [&] { click(window->OffsetJ[1]); }, Nothing},
        {"typed into the buffer", [&] { typeIntoBuffer("AB"); }, Buffer},
        {"typed, then \"S\"", [&] { typeIntoBuffer("AB"); click(window->FileC[1]); }, Nothing},
        {"typed, then \"L\"", [&] { typeIntoBuffer("AB"); click(window->FileC[0]); }, Nothing},
        {"typed, then \"Set\"", [&] { typeIntoBuffer("AB"); setDump(); }, Nothing},
        {"typed, then \"copy it\"",
         [&] {
             typeIntoBuffer("AB");
             dialogs->fileAnswers.push_back({at("copy.fls"), {}});
             window->o_file[1]->trigger();
         },
         Buffer},
        {"typed, then undone by keys",
         [&] {
             typeIntoBuffer("AB");
             QTest::keyClick(window->Buffer, Qt::Key_Z, Qt::ControlModifier);
         },
         Buffer},
        {"a cell set with the mouse", [&] { clickCell(3, 4); }, Graph},
        {"a clear cell cleared with the mouse", [&] { clickCell(3, 4, Qt::RightButton); }, Nothing},
        {"a cell set, then \"<\"",
         [&] {
             click(window->FileC[0]);
             clickCell(3, 4);
             dialogs->answers.push_back(QMessageBox::Yes); // "Ignorieren?"
             click(window->MakeBuffer);
         },
         Buffer},
        {"\"L\", then \"<\" on an unedited graph",
         [&] {
             click(window->FileC[0]);
             // This answers the same question as in the row above.
             dialogs->answers.push_back(QMessageBox::Yes);
             click(window->MakeBuffer);
         },
         Buffer},
        {"a cell set, then the graph's \"S\"", [&] { clickCell(3, 4); exportGraph(); }, Nothing},
        {"a cell set, then the graph rebuilt from typed text",
         [&] {
             click(window->AutoHoleBuffer);
             clickCell(3, 4);
             typeIntoBuffer("01");
         },
         Buffer},
        {"typed and a cell set", [&] { typeIntoBuffer("AB"); clickCell(3, 4); }, Both},
    };
    for (const Row &row : rows) {
        SCOPED_TRACE(row.name);
        // Each row starts on a new window so that state from earlier rows does not carry over.
        restart();
        row.act();
        // Boxes and unused answers from the row's own actions are dropped, so only the close
        // question is counted.
        dialogs->messages.clear();
        dialogs->answers.clear();
        // When nothing would be lost, the queued Cancel goes unused: no question is asked and the
        // close goes through.
        if (row.lost == Nothing) {
            EXPECT_TRUE(closeWith(QMessageBox::Cancel));
            EXPECT_TRUE(dialogs->messages.empty());
            EXPECT_FALSE(window->isVisible());
            continue;
        }
        EXPECT_FALSE(closeWith(QMessageBox::Cancel));
        EXPECT_TRUE(window->isVisible());
        ASSERT_EQ(dialogs->messages.size(), 1u);
        const MessageRequest &question = dialogs->messages.front();
        EXPECT_EQ(question.title, QStringLiteral("Close Quillbit"));
        EXPECT_EQ(question.icon, QMessageBox::Question);
        // For Both, the question must contain both lines; for Buffer, only the buffer line; for
        // Graph, only the graph line.
        EXPECT_EQ(question.text.contains(kBufferLine), row.lost != Graph) << question.text.toStdString();
        EXPECT_EQ(question.text.contains(kGraphLine), row.lost != Buffer) << question.text.toStdString();
        // Graph edits alone give nothing to write, so Save is left out and Cancel is the default.
        // Any buffer loss makes Save the default.
        if (row.lost == Graph) {
            EXPECT_EQ(question.buttons, QMessageBox::Discard | QMessageBox::Cancel);
            EXPECT_EQ(question.defaultButton, QMessageBox::Cancel);
        } else {
            EXPECT_EQ(question.buttons, QMessageBox::Save | QMessageBox::Discard | QMessageBox::Cancel);
            EXPECT_EQ(question.defaultButton, QMessageBox::Save);
        }
    }
}

TEST_F(Closing, EachAnswerDoesWhatItSays)
{
    // Typing "AABB" fills Start 2, Length 2, so a write replaces bytes 2 and 3 with AA BB.
    const QByteArray written = QByteArray(kDump).replace(2, 2, QByteArray::fromHex("AABB"));
    struct Row {
        const char *name;
        bool graphToo;
        QMessageBox::StandardButton answer;
        bool closes;
        QByteArray file;
    };
    // Save writes only the buffer, so graph edits are dropped. NoButton and Ok, which is not
    // offered, both keep the window open like Cancel.
    const Row rows[] = {
        {"write", false, QMessageBox::Save, true, written},
        {"write with graph edits too: they are lost", true, QMessageBox::Save, true, written},
        {"discard", false, QMessageBox::Discard, true, kDump},
        {"discard with graph edits too", true, QMessageBox::Discard, true, kDump},
        {"cancel", false, QMessageBox::Cancel, false, kDump},
        {"a box closed without a button", false, QMessageBox::NoButton, false, kDump},
        {"Ok, a button not offered", true, QMessageBox::Ok, false, kDump},
    };
    for (const Row &row : rows) {
        SCOPED_TRACE(row.name);
        // The dump is restored on each row because Save rows overwrite it.
        store(at("dump.fls"), kDump);
        restart();
        typeIntoBuffer("AABB");
        if (row.graphToo)
            clickCell(1, 1);
        EXPECT_EQ(closeWith(row.answer), row.closes);
        EXPECT_EQ(window->isVisible(), !row.closes);
        EXPECT_EQ(dialogs->messages.size(), 1u) << "one question, no failure";
        // Comparing in hex keeps a failure message readable.
        EXPECT_EQ(contents(at("dump.fls")).toHex(), row.file.toHex());
        // The work is still unsaved, so exactly one question is asked again and Discard then
        // closes the window.
        if (!row.closes) {
            // Still unsaved: the next close asks again.
            dialogs->messages.clear();
            EXPECT_TRUE(closeWith(QMessageBox::Discard));
            EXPECT_EQ(dialogs->messages.size(), 1u);
        }
    }
}

// Only graph edits: the question offers to discard them or to cancel, as
// the README says; cancelling keeps them, and "<" then "S" put them into the
// dump, after which closing asks nothing.
TEST_F(Closing, GraphEditsAloneAreKeptByCancelThenWrittenWithLessThanAndS)
{
    click(window->FileC[0]); // Start 2, Length 2
    // "L" loads bytes 2 and 3 of the dump as uppercase hex.
    ASSERT_EQ(window->bufferText(), QString::fromLatin1(kDump.mid(2, 2).toHex().toUpper()));
    // Two columns of one band: the buffer's two bytes.
    QTest::keyClick(window->GSize[0], Qt::Key_A, Qt::ControlModifier);
    QTest::keyClicks(window->GSize[0], QStringLiteral("2"));
    QTest::keyClick(window->GSize[1], Qt::Key_A, Qt::ControlModifier);
    QTest::keyClicks(window->GSize[1], QStringLiteral("8"));
    clickCell(0, 0);
    clickCell(1, 7);
    dialogs->messages.clear();

    EXPECT_FALSE(closeWith(QMessageBox::Cancel));
    ASSERT_EQ(dialogs->messages.size(), 1u);
    EXPECT_EQ(dialogs->messages[0].buttons, QMessageBox::StandardButtons(QMessageBox::Discard | QMessageBox::Cancel))
        << "nothing to write: the buffer holds what the dump holds";
    EXPECT_EQ(dialogs->messages[0].defaultButton, QMessageBox::Cancel);
    EXPECT_TRUE(window->isVisible());
    EXPECT_TRUE(window->pixelGrid().at(0, 0) && window->pixelGrid().at(1, 7)) << "cancel keeps the edits";
    EXPECT_EQ(contents(at("dump.fls")), kDump);

    dialogs->messages.clear();
    // "<" then "S" must raise no box at all.
    click(window->MakeBuffer);
    click(window->FileC[1]);
    EXPECT_TRUE(dialogs->messages.empty());
    // The expected bytes 01 and 80 show how cells map to bits: cell (0,0) sets bit 0 of the first
    // byte and cell (1,7) sets bit 7 of the second.
    EXPECT_EQ(contents(at("dump.fls")).toHex(), QByteArray(kDump).replace(2, 2, QByteArray::fromHex("0180")).toHex())
        << "the two cells' bytes, nothing outside the range";
    // With the edits written, close() succeeds and asks nothing.
    EXPECT_TRUE(window->close());
    EXPECT_TRUE(dialogs->messages.empty()) << "nothing left to lose";
}

TEST_F(Closing, FailedWriteFromTheQuestionKeepsTheWindowOpen)
{
    struct Row {
        const char *name;
        std::function<void()> prepare;
        QString failure;
    };
    const Row rows[] = {
        {"no dump file chosen", [&] { window = std::make_unique<MainWindow>(dialogs); window->show(); }, systemText(ENOENT)},
        {"the flush fails", [&] { window->useFileSystem(std::make_shared<FailingFileSystem>(Step::Flush, EIO)); },
         systemText(EIO)},
        {"the write fails", [&] { window->useFileSystem(std::make_shared<FailingFileSystem>(Step::Write, ENOSPC)); },
         systemText(ENOSPC)},
    };
    for (const Row &row : rows) {
        SCOPED_TRACE(row.name);
        store(at("dump.fls"), kDump);
        restart();
        row.prepare();
        typeIntoBuffer("AABB");
        EXPECT_FALSE(closeWith(QMessageBox::Save));
        EXPECT_TRUE(window->isVisible());
        // The first box is the close question; the second reports the failure that Save hit.
        ASSERT_EQ(dialogs->messages.size(), 2u);
        EXPECT_EQ(dialogs->messages[0].title, QStringLiteral("Close Quillbit"));
        EXPECT_EQ(dialogs->messages[1].title, QStringLiteral("Fehler"));
        EXPECT_EQ(dialogs->messages[1].text, row.failure);
        EXPECT_TRUE(contents(at("dump.fls")) == kDump);
        // The failed write leaves the buffer marked unsaved, so the next close asks again.
        EXPECT_TRUE(window->unsavedWork().buffer());

        // Asked again; the write now works.
        window->useFileSystem(nullptr);
        dialogs->messages.clear();
        // Without a dump path, the second Save fails again and the window stays open.
        const bool hasDump = !window->dumpPath().isEmpty();
        EXPECT_EQ(closeWith(QMessageBox::Save), hasDump);
        if (hasDump) {
            EXPECT_EQ(contents(at("dump.fls")).mid(2, 2).toHex(), QByteArray("aabb"));
        }
    }
}

TEST_F(Closing, CloseWhileABoxIsOpenWaitsForItsAnswer)
{
    for (const bool unsaved : {false, true}) {
        SCOPED_TRACE(unsaved ? "with typed text" : "with nothing unsaved");
        restart();
        // Making "S" fail opens its failure box, so the hook has a box to close under.
        window->useFileSystem(std::make_shared<FailingFileSystem>(Step::Write, ENOSPC));
        if (unsaved)
            typeIntoBuffer("AABB");
        bool closedUnderTheBox = true;
        // The hook runs while the failure box is open, and close() must refuse there.
        hooked->whileOpen = [&] { closedUnderTheBox = window->close(); };
        click(window->FileC[1]); // "S" fails: its box is open while the close comes
        EXPECT_FALSE(closedUnderTheBox);
        ASSERT_EQ(dialogs->messages.size(), 1u);
        EXPECT_EQ(dialogs->messages[0].title, QStringLiteral("Fehler"));

        // The close is deferred until the box returns. It then asks when text is unsaved and
        // consumes this Discard; with nothing unsaved the answer goes unused.
        dialogs->answers.push_back(QMessageBox::Discard);
        // qWaitFor spins the event loop, which lets the deferred close run.
        EXPECT_TRUE(QTest::qWaitFor([&] { return !window->isVisible(); })) << "the close follows the answer";
        EXPECT_EQ(dialogs->messages.size(), unsaved ? 2u : 1u);
        if (unsaved) {
            EXPECT_EQ(dialogs->messages[1].title, QStringLiteral("Close Quillbit"));
        }
        EXPECT_TRUE(contents(at("dump.fls")) == kDump);
    }
}

// Qt's own box and file dialog, answered by real clicks and keys.
TEST(ClosingWithQtDialogs, CloseWhileAQtDialogIsOpenWaitsForItsAnswer)
{
    // The real Qt dialogs are used here, so a timer drives them from inside their own modal loop.
    QTemporaryDir dir;
    ASSERT_TRUE(dir.isValid());
    struct Row {
        const char *name;
        std::function<void(MainWindow &)> open;
    };
    const Row rows[] = {
        {"message box of a failed \"S\"", [](MainWindow &w) { w.FileC[1]->click(); }},
        {"file dialog of \"Set\"", [](MainWindow &w) { w.o_file[0]->trigger(); }},
    };
    for (const Row &row : rows) {
        SCOPED_TRACE(row.name);
        MainWindow window(std::make_shared<QtUserDialogs>());
        window.show();
        ASSERT_TRUE(QTest::qWaitForWindowExposed(&window));
        bool closedUnderTheDialog = true;
        bool stillShown = false;
        bool answered = false;
        QTimer poll;
        // Every 20 ms the timer looks for a visible modal widget. It acts once: it tries close(),
        // records whether the window is still shown, then dismisses the dialog with Escape.
        QObject::connect(&poll, &QTimer::timeout, [&] {
            QWidget *dialog = QApplication::activeModalWidget();
            if (!dialog || answered || !dialog->isVisible())
                return;
            answered = true;
            closedUnderTheDialog = window.close();
            stillShown = window.isVisible();
            QTest::keyClick(dialog, Qt::Key_Escape);
        });
        poll.start(20);
        // open() blocks in the dialog's nested event loop, where the timer fires.
        row.open(window);
        poll.stop();
        EXPECT_TRUE(answered);
        EXPECT_FALSE(closedUnderTheDialog);
        EXPECT_TRUE(stillShown);
        // Nothing is unsaved in this window, so the deferred close completes without asking a
        // question.
        EXPECT_TRUE(QTest::qWaitFor([&] { return !window.isVisible(); })) << "the close follows the answer";
    }
}

// ---- Injected failures end in a box and leave every file as it was ----

TEST_F(Closing, FailedSaveShowsItsBoxAndLeavesTheDump)
{
    for (const Step step : {Step::Open, Step::Write, Step::Flush}) {
        SCOPED_TRACE(stepName(step));
        restart();
        auto fs = std::make_shared<FailingFileSystem>(step, EIO);
        window->useFileSystem(fs);
        typeIntoBuffer("AABB");
        click(window->FileC[1]);
        // failed() confirms that the failure was injected at this step rather than the step being
        // skipped.
        EXPECT_TRUE(fs->failed());
        ASSERT_EQ(dialogs->messages.size(), 1u);
        EXPECT_EQ(dialogs->messages[0].title, QStringLiteral("Fehler"));
        EXPECT_EQ(dialogs->messages[0].text, systemText(EIO));
        EXPECT_TRUE(contents(at("dump.fls")) == kDump);
        EXPECT_TRUE(window->unsavedWork().buffer());
    }
}

TEST_F(Closing, FailedCopyShowsItsBoxAndLeavesBothFiles)
{
    const QByteArray old = pattern(9);
    for (const Step step : {Step::Open, Step::Write, Step::Flush, Step::Rename}) {
        SCOPED_TRACE(stepName(step));
        restart();
        store(at("copy.fls"), old);
        auto fs = std::make_shared<FailingFileSystem>(step, ENOSPC);
        window->useFileSystem(fs);
        // This Yes replaces the existing copy.fls, so the first message is that question and the
        // second is the failure.
        dialogs->answers.push_back(QMessageBox::Yes); // replace it
        dialogs->fileAnswers.push_back({at("copy.fls"), {}});
        window->o_file[1]->trigger();
        EXPECT_TRUE(fs->failed());
        ASSERT_EQ(dialogs->messages.size(), 2u);
        EXPECT_EQ(dialogs->messages[1].title, QStringLiteral("Copy File"));
        // endsWith is used because the failure text is prefixed before the system message.
        EXPECT_TRUE(dialogs->messages[1].text.endsWith(systemText(ENOSPC))) << dialogs->messages[1].text.toStdString();
        EXPECT_TRUE(contents(at("copy.fls")) == old);
        EXPECT_TRUE(contents(at("dump.fls")) == kDump);
        // A failed copy must not switch the window to the copy's path.
        EXPECT_EQ(window->dumpPath(), at("dump.fls"));
        // The listing, hidden files included, shows that no failing step leaves an extra file
        // behind.
        EXPECT_EQ(QDir(dir.path()).entryList(QDir::Files | QDir::Hidden), QStringList({"copy.fls", "dump.fls"}));
    }
}

TEST_F(Closing, FailedExportShowsItsBoxAndLeavesTheBitmap)
{
    const QByteArray old = pattern(30);
    for (const Step step : {Step::Open, Step::Write, Step::Flush, Step::Rename}) {
        SCOPED_TRACE(stepName(step));
        restart();
        store(at("graph.bmp"), old);
        auto fs = std::make_shared<FailingFileSystem>(step, EIO);
        window->useFileSystem(fs);
        // Setting a cell gives graph edits for the export, and they stay unsaved after it fails.
        clickCell(2, 2);
        exportGraph();
        EXPECT_TRUE(fs->failed());
        ASSERT_EQ(dialogs->messages.size(), 1u);
        EXPECT_EQ(dialogs->messages[0].title, QStringLiteral("Fehler"));
        EXPECT_EQ(dialogs->messages[0].text, systemText(EIO));
        EXPECT_TRUE(contents(at("graph.bmp")) == old);
        EXPECT_TRUE(window->unsavedWork().graph());
        EXPECT_EQ(QDir(dir.path()).entryList(QDir::Files | QDir::Hidden), QStringList({"dump.fls", "graph.bmp"}));
    }
}

} // namespace
