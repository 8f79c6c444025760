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
#include <QFileInfo>
#include <QLineEdit>
#include <QProgressDialog>

namespace {

const QString DumpFilter = QStringLiteral("Dump|*.fls");
constexpr int FO_COPY = 2;

const QString CopyTitle = QStringLiteral("Copy File");

// The failure of a load or save whose Start or Length field holds no 64-bit
// value (RoundedStart or RoundedLength gave none). The file is opened first,
// as for any load or save: its own failure comes first, and a missing file is
// created.
QString unroundedFailure(const QString &path, FileHandle::Mode mode, const FileSystemOps &fs, double start,
                         std::optional<double> length)
{
    const FileHandle file(path, mode, fs);
    return file.isOpen() ? UnroundedRangeFailure(start, length) : file.failure();
}

} // namespace

void MainWindow::o_file_Click(int Index)
{
    if (Index == 0) {
        const FileDialogResult chosen = Dia->fileDialog(this, {LastDumpName, FileDialogFlags, DumpFilter, FileDialogKind::Open});
        if (!chosen.path)
            return;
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
            doc_->setDumpPath(*chosen.path);
        }
        LastCopyName = *chosen.path;
    }
}

void MainWindow::adoptDumpPath(const QString &path)
{
    LastDumpName = path;
    doc_->bufferSaved();
    // A menu caption takes '&' as a shortcut mark; the path shows as it is.
    datanz->setText(QString(path).replace(u'&', QStringLiteral("&&")));
    doc_->setDumpPath(path);
}

bool MainWindow::openDumpFile(const QString &path)
{
    if (const std::optional<QString> problem = DumpFileProblem(path)) {
        showFailure(QStringLiteral("%1: %2").arg(path, *problem));
        return false;
    }
    adoptDumpPath(path);
    return true;
}

void MainWindow::FileC_Click(int Index)
{
    // The document holds the fields as a load reads them; the raw values
    // only word the failure of one that cannot be read.
    const DocumentRange &range = doc_->range();
    if (Index == 0) {
        if (!range.start || !range.length) {
            showFailure(unroundedFailure(doc_->dumpPath(), FileHandle::Mode::LoadOrCreate, RealFileSystem(), OffsetA(0),
                                         OffsetA(2)));
            return;
        }
        BufferTextLoad read = ReadDumpRangeAsBufferText(doc_->dumpPath(), *range.start, *range.length);
        if (!read.ok) {
            showFailure(read.failure);
            return;
        }
        Buffer->setText(std::move(read.text));
        doc_->bufferSaved();
        RedrawGraph();
    } else if (Index == 1) {
        if (!range.start) {
            showFailure(unroundedFailure(doc_->dumpPath(), FileHandle::Mode::SaveOrCreate, *fileSystem_, OffsetA(0),
                                         std::nullopt));
            return;
        }
        const TransferResult written
            = WriteDumpRange(doc_->dumpPath(), *range.start, BufferTextToBytes(Buffer->model()), *fileSystem_);
        if (!written.ok) {
            showFailure(written.failure);
        } else {
            doc_->bufferSaved();
            doc_->dumpWritten();
        }
    }
}

void MainWindow::OffsetJ_Click(int Index)
{
    if (Index != 0 && Index != 1)
        return;
    const SteppedRange range = StepRange(OffsetA(0), OffsetA(2), Index == 0);
    const auto written = [this](double value) -> std::optional<QString> {
        if (OffsetS->isChecked())
            return HexText(value);
        return DecimalText(value);
    };

    {
        const BusyGuard busy(Offset[0]);
        if (const std::optional<QString> text = written(range.start))
            Offset[0]->setText(*text);
        if (const std::optional<QString> text = written(range.end))
            Offset[1]->setText(*text);
    }
    FileC_Click(0);
}

bool MainWindow::ShellFileOperation(QWidget *owner, int operation, const QString &source, const QString &destination)
{
    if (operation != FO_COPY)
        return false;
    const auto tell = [&](const QString &text) {
        Dia->message(owner, {CopyTitle, text, QMessageBox::Warning, QMessageBox::Ok, QMessageBox::Ok});
    };
    switch (CheckCopy(source, destination)) {
    case CopyCheck::NoSource:
        tell(QStringLiteral("Nothing was copied: no dump file has been chosen yet."));
        return false;
    case CopyCheck::SameFile:
        tell(QStringLiteral("Cannot copy \"%1\": the source and the destination are the same file.").arg(source));
        return false;
    case CopyCheck::AskReplace: {
        const MessageRequest question{CopyTitle,
                                      QStringLiteral("The file \"%1\" already exists.\nDo you want to replace it?").arg(destination),
                                      QMessageBox::Question, QMessageBox::Yes | QMessageBox::No, QMessageBox::No};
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
    progress.setMinimumDuration(500);
    const auto step = [&progress](qint64 copied, qint64 total) {
        progress.setValue(total > 0 ? int(copied * 1000 / total) : 1000);
        return !progress.wasCanceled();
    };
    const CopyOutcome outcome = CopyWholeFile(source, destination, step, *fileSystem_);
    progress.reset();

    if (outcome.status == CopyOutcome::Status::Failed)
        tell(QStringLiteral("Cannot copy \"%1\" to \"%2\": %3").arg(source, destination, outcome.failure));
    return outcome.status == CopyOutcome::Status::Copied;
}

void MainWindow::showFailure(const QString &reason)
{
    Dia->message(this, {QStringLiteral("Fehler"), reason, QMessageBox::Warning, QMessageBox::Ok, QMessageBox::Ok});
}
