#pragma once
// Passes every question on to other dialogs and knows whether one is open,
// so that the window can hold back a close until it is answered.

#include "dialogs/userdialogs.h"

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
        return inner_->fileDialog(owner, request);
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
