#include "dialogs/userdialogs.h"

#include <QApplication>
#include <QFile>
#include <QFileDialog>
#include <QLineEdit>
#include <QTest>
#include <QTemporaryDir>
#include <QTimer>
#include <functional>
#include <gtest/gtest.h>

namespace {

// Runs `act` on the real file dialog once it is shown, and returns what the
// dialog layer hands back.
FileDialogResult runDialog(const FileDialogRequest &request, const std::function<void(QFileDialog *)> &act)
{
    bool acted = false;
    QTimer poll;
    // Acts again while the dialog stays open: it may still be reading its
    // folder when first shown, and then not take the answer yet.
    QObject::connect(&poll, &QTimer::timeout, [&] {
        if (auto *dialog = qobject_cast<QFileDialog *>(QApplication::activeModalWidget())) {
            acted = true;
            act(dialog);
        }
    });
    poll.start(50);
    // A dialog that never shows up for the test must not hold the run.
    QTimer watchdog;
    watchdog.setSingleShot(true);
    QObject::connect(&watchdog, &QTimer::timeout, [] {
        ADD_FAILURE() << "the file dialog was not answered in time";
        if (auto *dialog = qobject_cast<QDialog *>(QApplication::activeModalWidget()))
            dialog->reject();
    });
    watchdog.start(20000);
    QtUserDialogs dialogs;
    const FileDialogResult result = dialogs.fileDialog(nullptr, request);
    EXPECT_TRUE(acted);
    return result;
}

TEST(QtFileDialogTest, OpenDialogOffersTheDumpFilterAndThePresetAndOnlyExistingFiles)
{
    QTemporaryDir dir;
    const QString preset = dir.filePath(QStringLiteral("last.fls"));
    QFile(preset).open(QIODevice::WriteOnly);
    const FileDialogResult result = runDialog({preset, 2625542, QStringLiteral("Dump|*.fls"), FileDialogKind::Open},
                                              [&](QFileDialog *dialog) {
                                                  EXPECT_EQ(dialog->acceptMode(), QFileDialog::AcceptOpen);
                                                  EXPECT_EQ(dialog->fileMode(), QFileDialog::ExistingFile);
                                                  EXPECT_EQ(dialog->nameFilters(), QStringList{QStringLiteral("Dump (*.fls)")});
                                                  EXPECT_EQ(dialog->selectedFiles(), QStringList{preset});
                                                  static_cast<QDialog *>(dialog)->accept(); // as the dialog's own button does
                                              });
    EXPECT_EQ(result.path, preset);
}

TEST(QtFileDialogTest, SaveDialogAsksBeforeReplacingAndTakesANewName)
{
    QTemporaryDir dir;
    const QString chosen = dir.filePath(QStringLiteral("copy.fls"));
    const FileDialogResult result = runDialog({QString(), 2625542, QStringLiteral("Dump|*.fls"), FileDialogKind::Save},
                                              [&](QFileDialog *dialog) {
                                                  EXPECT_EQ(dialog->acceptMode(), QFileDialog::AcceptSave);
                                                  EXPECT_EQ(dialog->fileMode(), QFileDialog::AnyFile);
                                                  EXPECT_FALSE(dialog->testOption(QFileDialog::DontConfirmOverwrite));
                                                  // Typed into the name field, as a user does: the
                                                  // dialog ignores selectFile() while that field has focus.
                                                  dialog->setDirectory(dir.path());
                                                  auto *name = dialog->findChild<QLineEdit *>(QStringLiteral("fileNameEdit"));
                                                  ASSERT_NE(name, nullptr);
                                                  name->clear();
                                                  QTest::keyClicks(name, QStringLiteral("copy.fls"));
                                                  static_cast<QDialog *>(dialog)->accept(); // as the dialog's own button does
                                              });
    EXPECT_EQ(result.path, chosen);
}

TEST(QtFileDialogTest, CancelArrivesAsAFailureReport)
{
    const FileDialogResult result = runDialog({QString(), 2625542, QStringLiteral("Dump|*.fls"), FileDialogKind::Open},
                                              [](QFileDialog *dialog) { dialog->reject(); });
    EXPECT_FALSE(result.path.has_value());
    EXPECT_FALSE(result.failure.isEmpty());
}

} // namespace
