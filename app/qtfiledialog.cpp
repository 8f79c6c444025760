/*
 * Answers each file dialog request with no path and a note giving the reason.
 */
#include "app/userdialogs.h"

FileDialogResult QtUserDialogs::fileDialog(QWidget *owner, const FileDialogRequest &request)
{
    Q_UNUSED(owner);
    Q_UNUSED(request);
    return {std::nullopt, QStringLiteral("no file dialog")};
}
