/*
 * Shows each message request as a modal box over its owner, with the requested default button if
 * one is given, and returns the button pressed.
 */
#include "app/userdialogs.h"

#include <QMessageBox>

QMessageBox::StandardButton QtUserDialogs::message(QWidget *owner, const MessageRequest &request)
{
    QMessageBox box(request.icon, request.title, request.text, request.buttons, owner);
    if (request.defaultButton != QMessageBox::NoButton)
        box.setDefaultButton(request.defaultButton);
    return static_cast<QMessageBox::StandardButton>(box.exec());
}
