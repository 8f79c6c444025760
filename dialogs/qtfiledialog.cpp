/*
 * Runs a QFileDialog set up by ToFileDialogSettings for the request, and returns the chosen path,
 * or nullopt with "cancelled", together with the index of the name filter chosen.
 */
#include "dialogs/userdialogs.h"

#include "dialogs/filedialogsettings.h"

#include <QFileDialog>
#include <QFileInfo>
#include <algorithm>

FileDialogResult QtUserDialogs::fileDialog(QWidget *owner, const FileDialogRequest &request)
{
    const FileDialogSettings settings =
        ToFileDialogSettings(request.flags, request.filter, request.kind == FileDialogKind::Save);
    QFileDialog dialog(owner);
    dialog.setAcceptMode(settings.save ? QFileDialog::AcceptSave : QFileDialog::AcceptOpen);
    dialog.setFileMode(settings.existingOnly ? QFileDialog::ExistingFile : QFileDialog::AnyFile);
    dialog.setOption(QFileDialog::DontConfirmOverwrite, !settings.confirmOverwrite);
    dialog.setNameFilters(settings.nameFilters);
    // A preset name sets the starting folder and file; the first filter whose extension matches
    // its suffix, ignoring case, is preselected.
    if (!request.presetName.isEmpty()) {
        const QFileInfo preset(request.presetName);
        dialog.setDirectory(preset.absolutePath());
        dialog.selectFile(preset.fileName());
        // The type of the name offered is the one chosen at first.
        for (int i = 0; i < settings.nameFilters.size(); ++i)
            if (!preset.suffix().isEmpty()
                && ChosenExtension(request.filter, i).compare(preset.suffix(), Qt::CaseInsensitive) == 0) {
                dialog.selectNameFilter(settings.nameFilters[i]);
                break;
            }
    }
    // indexOf gives -1 for a filter not in the list, which becomes 0.
    const auto chosenIndex = [&] { return std::max(0, int(settings.nameFilters.indexOf(dialog.selectedNameFilter()))); };
    if (settings.save) {
        // The dialog adds the chosen type's extension itself, so that its
        // overwrite question is about the file that will be written.
        dialog.setDefaultSuffix(ChosenExtension(request.filter, chosenIndex()));
        // The default suffix follows each change of filter.
        QObject::connect(&dialog, &QFileDialog::filterSelected, &dialog, [&](const QString &filter) {
            dialog.setDefaultSuffix(ChosenExtension(request.filter, int(settings.nameFilters.indexOf(filter))));
        });
    }
    // A cancel, or an accept with no file, returns no path.
    if (dialog.exec() != QDialog::Accepted || dialog.selectedFiles().isEmpty())
        return {std::nullopt, QStringLiteral("cancelled"), chosenIndex()};
    return {dialog.selectedFiles().constFirst(), {}, chosenIndex()};
}
