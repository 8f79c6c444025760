/*
 * Builds the window icon from one drawn picture, added at 16 and 32 pixels.
 */
#include "app/appicon.h"

#include "icon/iconpicture.h"

#include <QPixmap>

QIcon appIcon()
{
    QIcon icon;
    icon.addPixmap(QPixmap::fromImage(IconImage(16)));
    icon.addPixmap(QPixmap::fromImage(IconImage(32)));
    return icon;
}
