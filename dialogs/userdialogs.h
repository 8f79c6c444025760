#pragma once
// The one seam through which the window asks the user anything: message boxes
// and file dialogs. The real implementation shows Qt dialogs; tests answer
// through a scripted one.

#include <QMessageBox>
#include <QString>
#include <cstdint>
#include <optional>

class QWidget;

struct MessageRequest {
    QString title;
    QString text;
    QMessageBox::Icon icon = QMessageBox::NoIcon;
    QMessageBox::StandardButtons buttons = QMessageBox::Ok;
    QMessageBox::StandardButton defaultButton = QMessageBox::NoButton;
};

enum class FileDialogKind { Open, Save };

struct FileDialogRequest {
    QString presetName;
    std::uint32_t flags = 0;
    QString filter; // "Name|pattern", as the dialogs' callers write it
    FileDialogKind kind = FileDialogKind::Open;
};

struct FileDialogResult {
    std::optional<QString> path; // the chosen full path; empty on failure or cancel
    QString failure;             // why there is no path ("cancelled" for a cancel)
    int filterIndex = 0;         // the filter's pair chosen, from 0: the first unless the user chose another
};

class UserDialogs {
public:
    virtual ~UserDialogs() = default;
    virtual QMessageBox::StandardButton message(QWidget *owner, const MessageRequest &request) = 0;
    virtual FileDialogResult fileDialog(QWidget *owner, const FileDialogRequest &request) = 0;
};

// Qt's own dialogs.
class QtUserDialogs : public UserDialogs {
public:
    QMessageBox::StandardButton message(QWidget *owner, const MessageRequest &request) override;
    FileDialogResult fileDialog(QWidget *owner, const FileDialogRequest &request) override;
};
