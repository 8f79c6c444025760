#include "dialogs/filedialogsettings.h"

FileDialogSettings ToFileDialogSettings(std::uint32_t flags, QStringView filter, bool saveDialog)
{
    FileDialogSettings settings;
    settings.save = saveDialog;
    // A save dialog that accepted only existing names could not copy to a new one.
    settings.existingOnly = !saveDialog && (flags & OFN_FILEMUSTEXIST);
    settings.confirmOverwrite = saveDialog && (flags & OFN_OVERWRITEPROMPT);

    const QList<QStringView> parts = filter.split(u'|');
    for (qsizetype i = 0; i + 1 < parts.size(); i += 2) {
        QStringList patterns;
        for (const QStringView pattern : parts[i + 1].split(u';', Qt::SkipEmptyParts))
            patterns << pattern.trimmed().toString();
        settings.nameFilters << parts[i].trimmed().toString() + QStringLiteral(" (") + patterns.join(u' ') + u')';
    }
    return settings;
}
