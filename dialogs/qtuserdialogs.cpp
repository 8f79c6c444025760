#include "dialogs/userdialogs.h"

#include <QMessageBox>
#include <QRegularExpression>

QMessageBox::StandardButton QtUserDialogs::message(QWidget *owner, const MessageRequest &request)
{
    // A lone carriage return separates lines in our texts; a label only
    // breaks lines at line feeds.
    QString shown = request.text;
    shown.replace(QRegularExpression(QStringLiteral("\r(?!\n)")), QStringLiteral("\n"));
    QMessageBox box(request.icon, request.title, shown, request.buttons, owner);
    if (request.defaultButton != QMessageBox::NoButton)
        box.setDefaultButton(request.defaultButton);
    return static_cast<QMessageBox::StandardButton>(box.exec());
}
