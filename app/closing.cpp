#include "app/mainwindow.h"

#include <QCloseEvent>
#include <QGuiApplication>
#include <QSessionManager>
#include <QTimer>
#include <algorithm>

namespace {

QMessageBox::StandardButton buttonOf(CloseAnswer answer)
{
    switch (answer) {
    case CloseAnswer::WriteBuffer:
        return QMessageBox::Save;
    case CloseAnswer::Discard:
        return QMessageBox::Discard;
    case CloseAnswer::Cancel:
        break;
    }
    return QMessageBox::Cancel;
}

// A button the question did not offer (a box closed by other means) cancels.
CloseAnswer answerOf(QMessageBox::StandardButton button, const CloseQuestion &question)
{
    for (CloseAnswer answer : question.answers)
        if (buttonOf(answer) == button)
            return answer;
    return CloseAnswer::Cancel;
}

} // namespace

void MainWindow::markGraphEdited()
{
    doc_->graphEdited();
}

void MainWindow::useFileSystem(std::shared_ptr<const FileSystemOps> fs)
{
    // The real calls live as long as the program: nothing to delete.
    static const std::shared_ptr<const FileSystemOps> real(&RealFileSystem(), [](const FileSystemOps *) {});
    fileSystem_ = fs ? std::move(fs) : real;
    doc_->pictures()->useFileSystem(fileSystem_.get());
    doc_->useFileSystem(fileSystem_.get());
}

bool MainWindow::askBeforeLosingWork()
{
    const std::optional<CloseQuestion> question = CloseQuestionFor(doc_->unsaved());
    if (!question)
        return true;
    QMessageBox::StandardButtons buttons;
    for (CloseAnswer answer : question->answers)
        buttons |= buttonOf(answer);
    const MessageRequest request{question->title, question->text, QMessageBox::Question, buttons,
                                 buttonOf(question->preferred)};
    const QMessageBox::StandardButton button = Dia->message(this, request);
    const CloseAnswer answer = answerOf(button, *question);
    if (answer == CloseAnswer::WriteBuffer)
        FileC_Click(1);
    if (!MayCloseAfter(answer, doc_->unsaved()))
        return false;
    doc_->discardUnsaved();
    return true;
}

void MainWindow::closeEvent(QCloseEvent *event)
{
    // Closing under an open box would pull the window from under it.
    if (Dia->anyOpen()) {
        closePending_ = true;
        event->ignore();
        return;
    }
    event->setAccepted(askBeforeLosingWork());
    closePending_ = false; // this close has answered any that came meanwhile
}

void MainWindow::closeWhenAnswered()
{
    if (!closePending_)
        return;
    // Once the handler that opened the dialog has finished.
    QTimer::singleShot(0, this, [this] {
        if (closePending_ && !Dia->anyOpen()) {
            closePending_ = false;
            close();
        }
    });
}

void MainWindow::wireSessionEnd()
{
    // The session ending closes no window by itself: ask here, and refuse
    // the logout when the answer is cancel.
    connect(qGuiApp, &QGuiApplication::commitDataRequest, this, [this](QSessionManager &manager) {
        if (!manager.allowsInteraction())
            return;
        if (!askBeforeLosingWork())
            manager.cancel();
        manager.release();
    });
}
