/*
 * Builds each test's MainWindow around a shared ScriptedDialogs, shows it and waits until it is
 * exposed. Tests queue answers on the dialogs and inspect the requests recorded there.
 */
#pragma once
// A real main window on the offscreen platform, with dialogs that the test
// answers instead of a user.

#include "app/mainwindow.h"

#include <QTest>
#include <deque>
#include <gtest/gtest.h>
#include <memory>
#include <ostream>
#include <vector>

// Failures show texts as text, not as UTF-16 units.
inline void PrintTo(const QString &text, std::ostream *os)
{
    *os << '"' << text.toStdString() << '"';
}

// Records every request. Each answer is taken from the front of its queue, so answers are used in
// the order they were queued.
class ScriptedDialogs : public UserDialogs {
public:
    std::vector<MessageRequest> messages;
    std::deque<QMessageBox::StandardButton> answers;
    std::vector<FileDialogRequest> fileRequests;
    std::deque<FileDialogResult> fileAnswers;

    QMessageBox::StandardButton message(QWidget *, const MessageRequest &request) override
    {
        messages.push_back(request);
        if (answers.empty())
            return request.defaultButton == QMessageBox::NoButton ? QMessageBox::Ok : request.defaultButton;
        const auto answer = answers.front();
        answers.pop_front();
        return answer;
    }

    FileDialogResult fileDialog(QWidget *, const FileDialogRequest &request) override
    {
        fileRequests.push_back(request);
        // With no queued answer, the dialog is cancelled: no path, reason "cancelled".
        FileDialogResult answer{std::nullopt, QStringLiteral("cancelled")};
        if (!fileAnswers.empty()) {
            answer = std::move(fileAnswers.front());
            fileAnswers.pop_front();
        }
        return answer;
    }
};

class WindowTest : public ::testing::Test {
protected:
    void SetUp() override
    {
        // The window and the fixture share the dialogs object, so tests can read what the window
        // asked.
        window = std::make_unique<MainWindow>(dialogs);
        window->show();
        ASSERT_TRUE(QTest::qWaitForWindowExposed(window.get()));
    }

    template <class T> T *control(const QString &name) const
    {
        T *found = window->findChild<T *>(name);
        // Only an EXPECT, so the test goes on and the caller gets null back to handle.
        EXPECT_NE(found, nullptr) << name.toStdString();
        return found;
    }

    // Types text into a control with real key events.
    static void type(QWidget *target, const QString &text) { QTest::keyClicks(target, text); }

    std::shared_ptr<ScriptedDialogs> dialogs = std::make_shared<ScriptedDialogs>();
    std::unique_ptr<MainWindow> window;
};
