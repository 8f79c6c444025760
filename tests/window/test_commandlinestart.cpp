/*
 * Checks how the main window behaves when StartWindow is given an optional dump path, as main()
 * does with a command-line argument. The fixture stores a four-byte image.fls and an empty sub
 * folder in a temporary directory, and makes that directory current so relative paths resolve
 * against it. TearDown restores the previous current folder. Each test builds a MainWindow around
 * a shared ScriptedDialogs, which records file requests and message boxes in place of showing
 * them. The tests then compare the path label, dumpPath() and the recorded boxes.
 */
#include "windowtest.h"

#include "app/startup.h"
#include "dump/dumpfile.h"
#include "support/files.h"

#include <QAction>
#include <QDir>
#include <QTemporaryDir>

namespace {

// The window as main() starts it, with a dump path from the command line.
class CommandLineStart : public ::testing::Test {
protected:
    void SetUp() override
    {
        ASSERT_TRUE(dir.isValid());
        // The bytes only make image.fls an existing regular file. The sub folder gives the failure
        // test a directory to pass as a path.
        store(dir.filePath("image.fls"), QByteArray("\x01\x02\x03\x04", 4));
        ASSERT_TRUE(QDir(dir.path()).mkdir("sub"));
        // The old folder is saved before the change so that TearDown can put it back.
        previousFolder = QDir::currentPath();
        // Relative paths are read from here, as from a terminal's folder.
        ASSERT_TRUE(QDir::setCurrent(dir.path()));
    }
    // Members are destroyed after TearDown, so QTemporaryDir removes the folder right after this.
    // Without the restore, later tests in the process would run in a deleted current folder.
    void TearDown() override { QDir::setCurrent(previousFolder); }

    // The preset name of the next "Set" dialog.
    QString setPreset(MainWindow &window)
    {
        window.o_file[0]->trigger(); // unanswered: cancelled
        // back() is the request that the trigger just made. Its preset shows which file the window
        // now treats as chosen.
        return dialogs->fileRequests.back().presetName;
    }

    QTemporaryDir dir;
    QString previousFolder;
    // The fixture and every window built in a test share this recorder, so boxes and requests stay
    // readable after the window is gone.
    std::shared_ptr<ScriptedDialogs> dialogs = std::make_shared<ScriptedDialogs>();
};

TEST_F(CommandLineStart, ADumpPathIsTakenAsIfChosenWithSet)
{
    // A null given path stands for passing the absolute path itself.
    const struct {
        const char *given;
        const char *name;
    } rows[] = {
        {"image.fls", "relative to the current folder"},
        {"sub/../image.fls", "with a detour"},
        {nullptr, "absolute"},
    };
    const QString full = dir.filePath("image.fls");
    for (const auto &row : rows) {
        SCOPED_TRACE(row.name);
        MainWindow window(dialogs);
        // All three inputs must end as the same cleaned absolute path; for example,
        // sub/../image.fls from the temporary folder becomes dir/image.fls.
        StartWindow(window, row.given ? QString::fromLatin1(row.given) : full);
        ASSERT_TRUE(QTest::qWaitForWindowExposed(&window));
        // The test polls for up to 2000 ms because the label may change through queued work after
        // the window shows. On timeout, the streamed text shows what the label held.
        ASSERT_TRUE(QTest::qWaitFor([&] { return window.datanz->text() == full; }, 2000)) << window.datanz->text().toStdString();
        EXPECT_EQ(window.dumpPath(), full);
        EXPECT_EQ(setPreset(window), full);
        EXPECT_TRUE(dialogs->messages.empty());
    }
}

TEST_F(CommandLineStart, NoPathLeavesTheWindowAsItStarts)
{
    MainWindow window(dialogs);
    StartWindow(window, std::nullopt);
    ASSERT_TRUE(QTest::qWaitForWindowExposed(&window));
    // This lets any queued start work run before the test asserts that nothing changed. A single
    // space in the label is the no-file state.
    QCoreApplication::processEvents();
    EXPECT_EQ(window.datanz->text(), " ");
    EXPECT_TRUE(window.dumpPath().isEmpty());
    EXPECT_TRUE(dialogs->messages.empty());
}

TEST_F(CommandLineStart, APathThatCannotServeShowsTheFailureBoxOverTheWindow)
{
    const struct {
        const char *given;
        const char *name;
    } rows[] = {
        {"missing.fls", "missing"},
        {"sub", "a folder"},
        {"sub/missing/image.fls", "below a missing folder"},
    };
    for (const auto &row : rows) {
        SCOPED_TRACE(row.name);
        // The recorder is shared across rows, so each row starts with no boxes.
        dialogs->messages.clear();
        MainWindow fresh(dialogs);
        StartWindow(fresh, QString::fromLatin1(row.given));
        // The test waits for the box rather than for exposure, then checks that the window it
        // belongs over is visible.
        ASSERT_TRUE(QTest::qWaitFor([&] { return !dialogs->messages.empty(); }, 2000));
        EXPECT_TRUE(fresh.isVisible());

        // The expected path is absolute and cleaned, e.g. sub/missing/image.fls becomes
        // dir/sub/missing/image.fls. DumpFileProblem supplies the reason text, so the system's
        // wording is not written into the test.
        const QString full = QDir::cleanPath(dir.filePath(QString::fromLatin1(row.given)));
        const std::optional<QString> problem = DumpFileProblem(full);
        ASSERT_TRUE(problem.has_value());
        ASSERT_EQ(dialogs->messages.size(), 1u);
        const MessageRequest &box = dialogs->messages.front();
        EXPECT_EQ(box.title, "Fehler");
        EXPECT_EQ(box.text, full + ": " + *problem);
        EXPECT_EQ(box.icon, QMessageBox::Warning);
        EXPECT_EQ(box.buttons, QMessageBox::Ok);
        EXPECT_TRUE(fresh.dumpPath().isEmpty());
        EXPECT_EQ(fresh.datanz->text(), " ");
    }
}

} // namespace
