/*
 * The main window's dump-file handlers: choosing and opening a dump, copying it, loading and
 * saving the range, and the window's failure box. Opening goes through adoptDumpPath, which sets
 * both LastDumpName and the document's dump path. A copy instead points only the document at the
 * new file, leaving LastDumpName on the first. showDumpTarget reads that difference as "writing to
 * a copy". Loading and saving are left to the document, which reports its own failures.
 */
#include "app/mainwindow.h"

#include "dump/dumpfile.h"
#include "widgets/bufferedit.h"
#include "dump/filecopy.h"
#include "dialogs/filedialogsettings.h"
#include "text/buffertext.h"
#include "text/numbers.h"
#include "text/offsetrange.h"

#include <QAction>
#include <QCheckBox>
#include <QDir>
#include <QFileInfo>
#include <QLineEdit>
#include <QProgressDialog>

namespace {

// The open and the copy dialogs both use this filter, so both offer the same file type.
const QString DumpFilter = QStringLiteral("Dump|*.fls");
// The only operation ShellFileOperation carries out; any other value makes it return false without
// doing anything.
constexpr int FO_COPY = 2;

// Title of every box the copy shows, warnings and questions alike.
const QString CopyTitle = QStringLiteral("Copy File");

} // namespace

// Index 0 opens a dump and index 1 copies the current dump elsewhere; any other index does
// nothing. A cancelled dialog returns before any name is remembered.
void MainWindow::o_file_Click(int Index)
{
    if (Index == 0) {
        const FileDialogResult chosen = Dia->fileDialog(this, {LastDumpName, FileDialogFlags, DumpFilter, FileDialogKind::Open});
        if (!chosen.path)
            return;
        // The path is adopted as chosen, without the DumpFileProblem check that openDumpFile
        // makes.
        adoptDumpPath(*chosen.path);
    } else if (Index == 1) {
        const FileDialogResult chosen = Dia->fileDialog(this, {LastCopyName, FileDialogFlags, DumpFilter, FileDialogKind::Save});
        if (!chosen.path)
            return;
        // Later saves go to the dump path: it names the copy only once the copy is there.
        if (ShellFileOperation(this, FO_COPY, doc_->dumpPath(), *chosen.path)) {
            // The list goes with the dump; the copy stands even when it cannot.
            if (const QString failure = doc_->pictures()->copyBeside(*chosen.path); !failure.isEmpty())
                Dia->message(this, {CopyTitle,
                                    QStringLiteral("The dump was copied, but its picture list could not be put beside "
                                                   "it: %1: %2")
                                        .arg(PictureListPath(*chosen.path), failure),
                                    QMessageBox::Warning, QMessageBox::Ok, QMessageBox::Ok});
            // Only the document moves to the copy; LastDumpName keeps the first path, so
            // showDumpTarget then reports that writes go to the copy.
            doc_->setDumpPath(*chosen.path);
        }
        // Remembered even when the copy was refused or failed, so the next copy dialog starts from
        // this name.
        LastCopyName = *chosen.path;
    }
}

// Here LastDumpName and the document's dump path end equal, which showDumpTarget takes as writing
// to the dump itself.
void MainWindow::adoptDumpPath(const QString &path)
{
    LastDumpName = path;
    doc_->bufferSaved();
    // A menu caption takes '&' as a shortcut mark; the path shows as it is.
    datanz->setText(QString(path).replace(u'&', QStringLiteral("&&")));
    doc_->setDumpPath(path);
}

// The title stays plain and the tips empty while no dump is set or writes go to the dump last
// opened. Otherwise the title names the copy's file name and the tips give its whole native path.
void MainWindow::showDumpTarget()
{
    const QString path = doc_->dumpPath();
    if (path.isEmpty() || path == LastDumpName) {
        setWindowTitle(Title);
        datanz->setToolTip(QString());
        datanz->setStatusTip(QString());
        return;
    }
    setWindowTitle(Title + QStringLiteral(" - writing to %1").arg(QFileInfo(path).fileName()));
    const QString where = QStringLiteral("\"L\" and \"S\" use the copy %1").arg(QDir::toNativeSeparators(path));
    datanz->setToolTip(where);
    datanz->setStatusTip(where);
}

// A path that DumpFileProblem reports on is refused, with path and reason in the failure box, and
// false comes back. The drop handler calls this for files dropped on the buffer or offset fields.
bool MainWindow::openDumpFile(const QString &path)
{
    if (const std::optional<QString> problem = DumpFileProblem(path)) {
        showFailure(QStringLiteral("%1: %2").arg(path, *problem));
        return false;
    }
    adoptDumpPath(path);
    return true;
}

// Index 1 is also what the write answer of the close question calls; other indices do nothing.
void MainWindow::FileC_Click(int Index)
{
    // The document reads and writes; its failures come back as the "Fehler"
    // box, and a load as a repaint of the graph.
    if (Index == 0)
        doc_->load();
    else if (Index == 1)
        doc_->save();
}

// Index 0 passes true and index 1 false to stepRange. The new range is then loaded at once; other
// indices return before anything changes.
void MainWindow::OffsetJ_Click(int Index)
{
    if (Index != 0 && Index != 1)
        return;
    doc_->stepRange(Index == 0);
    FileC_Click(0);
}

// Checks the pair first, asks before replacing a file or writing into a device, then copies under
// a progress box that can be cancelled. Returns true only for a finished copy that did not go in
// place. A refusal, a No, an unfinished copy or a failure returns false, and only a failure shows
// a box.
bool MainWindow::ShellFileOperation(QWidget *owner, int operation, const QString &source, const QString &destination)
{
    if (operation != FO_COPY)
        return false;
    const auto tell = [&](const QString &text) {
        Dia->message(owner, {CopyTitle, text, QMessageBox::Warning, QMessageBox::Ok, QMessageBox::Ok});
    };
    const CopyCheck check = CheckCopy(source, destination);
    switch (check) {
    case CopyCheck::NoSource:
        tell(QStringLiteral("Nothing was copied: no dump file has been chosen yet."));
        return false;
    case CopyCheck::SameFile:
        tell(QStringLiteral("Cannot copy \"%1\": the source and the destination are the same file.").arg(source));
        return false;
    // Both questions default to No, so Enter or closing the box copies nothing.
    case CopyCheck::AskReplace:
    case CopyCheck::AskWriteInto: {
        const QString text =
            check == CopyCheck::AskReplace
                ? QStringLiteral("The file \"%1\" already exists.\nDo you want to replace it?").arg(destination)
                : QStringLiteral("\"%1\" is a device or a FIFO (named pipe), not a file.\nDo you want to write the copy "
                                 "into it?")
                      .arg(destination);
        const MessageRequest question{CopyTitle, text, QMessageBox::Question, QMessageBox::Yes | QMessageBox::No,
                                      QMessageBox::No};
        if (Dia->message(owner, question) != QMessageBox::Yes)
            return false;
        break;
    }
    case CopyCheck::Copy:
        break;
    }

    // Shown only when the copy takes time.
    QProgressDialog progress(QStringLiteral("Copying \"%1\"").arg(QFileInfo(source).fileName()), QStringLiteral("Cancel"), 0,
                             1000, owner);
    progress.setWindowTitle(CopyTitle);
    progress.setWindowModality(Qt::WindowModal);
    // Half a second: a short copy ends before the box appears.
    progress.setMinimumDuration(500);
    // Maps the bytes copied onto 0 to 1000: 3 of 12 MiB gives 250. A total of 0 counts as
    // finished, and false comes back once Cancel was pressed.
    const auto step = [&progress](qint64 copied, qint64 total) {
        progress.setValue(total > 0 ? int(copied * 1000 / total) : 1000);
        return !progress.wasCanceled();
    };
    const CopyOutcome outcome = CopyWholeFile(source, destination, step, *fileSystem_);
    // reset hides the box before any failure message appears over it.
    progress.reset();

    // Only the Failed status shows a box; any other status that is not Copied returns false
    // without one.
    if (outcome.status == CopyOutcome::Status::Failed)
        tell(QStringLiteral("Cannot copy \"%1\" to \"%2\": %3").arg(source, destination, outcome.failure));
    // A copy that went in place returns false, so the caller does not move the document's dump
    // path.
    return outcome.status == CopyOutcome::Status::Copied && !outcome.inPlace;
}

// The window's common warning box, with Ok only; the picture save and import and the dump open
// report through it.
void MainWindow::showFailure(const QString &reason)
{
    Dia->message(this, {QStringLiteral("Fehler"), reason, QMessageBox::Warning, QMessageBox::Ok, QMessageBox::Ok});
}
