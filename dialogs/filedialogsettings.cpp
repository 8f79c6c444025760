/*
 * Turns the Windows-style flag set and "Name|pattern" filter text into a Qt file dialog's
 * settings, and finds the extension of the type chosen in a dialog. Both functions split the
 * filter on '|' in the same way, so pair n is parts 2n and 2n+1. WithChosenExtension only adds an
 * extension and never replaces one.
 */
#include "dialogs/filedialogsettings.h"

#include <QFileInfo>

FileDialogSettings ToFileDialogSettings(std::uint32_t flags, QStringView filter, bool saveDialog)
{
    FileDialogSettings settings;
    settings.save = saveDialog;
    // A save dialog that accepted only existing names could not copy to a new one.
    settings.existingOnly = !saveDialog && (flags & OFN_FILEMUSTEXIST);
    settings.confirmOverwrite = saveDialog && (flags & OFN_OVERWRITEPROMPT);

    const QList<QStringView> parts = filter.split(u'|');
    // A trailing name with no pattern after it is dropped: "A|*.a|B" gives the one filter "A
    // (*.a)".
    for (qsizetype i = 0; i + 1 < parts.size(); i += 2) {
        QStringList patterns;
        for (const QStringView pattern : parts[i + 1].split(u';', Qt::SkipEmptyParts))
            patterns << pattern.trimmed().toString();
        settings.nameFilters << parts[i].trimmed().toString() + QStringLiteral(" (") + patterns.join(u' ') + u')';
    }
    return settings;
}

QString ChosenExtension(QStringView filter, int index)
{
    const QList<QStringView> parts = filter.split(u'|');
    // In "A|*.a|B|*.b" index 1 needs part 3, which exists among the four parts; index 2 would need
    // part 5 and gives empty.
    if (index < 0 || 2 * qsizetype(index) + 1 >= parts.size())
        return {};
    // Only the first pattern counts: "*.jpg;*.jpeg" gives "jpg".
    const QStringView pattern = parts[2 * index + 1].split(u';').constFirst().trimmed();
    if (!pattern.startsWith(u"*."))
        return {};
    const QStringView extension = pattern.mid(2);
    // "*.tar.gz" is refused for its inner dot, and a wildcard or bracket means the pattern names
    // no single extension.
    for (const QChar c : extension)
        if (c == u'*' || c == u'?' || c == u'.' || c == u'[')
            return {};
    return extension.toString();
}

QString WithChosenExtension(const QString &path, QStringView filter, int index)
{
    const QString extension = ChosenExtension(filter, index);
    const QFileInfo file(path);
    // isDir looks at the disk, so a name that is an existing folder comes back unchanged.
    if (extension.isEmpty() || file.fileName().isEmpty() || file.isDir())
        return path;
    // "name." has a dot and no extension: it takes the extension after its dot.
    if (path.endsWith(u'.'))
        return path + extension;
    // suffix() is the text after the file name's last dot: "logo.bin" stays, and "glyphB" becomes
    // "glyphB.png".
    return file.suffix().isEmpty() ? path + u'.' + extension : path;
}
