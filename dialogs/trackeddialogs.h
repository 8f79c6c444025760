#pragma once
// Passes every question on to other dialogs and knows whether one is open,
// so that the window can hold back a close until it is answered. Every save
// of the window goes through it, so it is also where a name chosen in a save
// dialog gets the chosen type's extension when it has none.

#include "dialogs/filedialogsettings.h"
#include "dialogs/userdialogs.h"

#include <QFileInfo>
#include <functional>
#include <memory>

class TrackedDialogs : public UserDialogs {
public:
    TrackedDialogs(std::shared_ptr<UserDialogs> inner, std::function<void()> allAnswered)
        : inner_(std::move(inner)), allAnswered_(std::move(allAnswered))
    {
    }

    bool anyOpen() const { return open_ > 0; }

    QMessageBox::StandardButton message(QWidget *owner, const MessageRequest &request) override
    {
        const Open guard(*this);
        return inner_->message(owner, request);
    }
    FileDialogResult fileDialog(QWidget *owner, const FileDialogRequest &request) override
    {
        const Open guard(*this);
        FileDialogResult answer = inner_->fileDialog(owner, request);
        if (request.kind != FileDialogKind::Save || !answer.path)
            return answer;
        const QString named = WithChosenExtension(*answer.path, request.filter, answer.filterIndex);
        if (named == *answer.path)
            return answer;
        // The dialog asked about the name as typed; the file it stands for
        // may be another one that exists.
        if ((request.flags & OFN_OVERWRITEPROMPT) && QFileInfo::exists(named)) {
            const MessageRequest question{
                QStringLiteral("Save"),
                QStringLiteral("%1 already exists.\rDo you want to replace it?").arg(QFileInfo(named).fileName()),
                QMessageBox::Warning, QMessageBox::Yes | QMessageBox::No, QMessageBox::No};
            if (inner_->message(owner, question) != QMessageBox::Yes)
                return {std::nullopt, QStringLiteral("cancelled"), answer.filterIndex};
        }
        answer.path = named;
        return answer;
    }

private:
    struct Open {
        explicit Open(TrackedDialogs &d) : d(d) { ++d.open_; }
        ~Open()
        {
            if (--d.open_ == 0 && d.allAnswered_)
                d.allAnswered_();
        }
        TrackedDialogs &d;
    };

    std::shared_ptr<UserDialogs> inner_;
    std::function<void()> allAnswered_;
    int open_ = 0;
};
