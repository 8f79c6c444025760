#include "dialogs/userdialogs.h"

#include "dialogs/filedialogsettings.h"

#include <QFileDialog>
#include <QFileInfo>

FileDialogResult QtUserDialogs::fileDialog(QWidget *owner, const FileDialogRequest &request)
{
    const FileDialogSettings settings =
        ToFileDialogSettings(request.flags, request.filter, request.kind == FileDialogKind::Save);
    QFileDialog dialog(owner);
    dialog.setAcceptMode(settings.save ? QFileDialog::AcceptSave : QFileDialog::AcceptOpen);
    dialog.setFileMode(settings.existingOnly ? QFileDialog::ExistingFile : QFileDialog::AnyFile);
    dialog.setOption(QFileDialog::DontConfirmOverwrite, !settings.confirmOverwrite);
    dialog.setNameFilters(settings.nameFilters);
    if (!request.presetName.isEmpty()) {
        const QFileInfo preset(request.presetName);
        dialog.setDirectory(preset.absolutePath());
        dialog.selectFile(preset.fileName());
    }
    if (dialog.exec() != QDialog::Accepted || dialog.selectedFiles().isEmpty())
        return {std::nullopt, QStringLiteral("cancelled")};
    return {dialog.selectedFiles().constFirst(), {}};
}
