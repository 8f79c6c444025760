#pragma once
// The flag set and filter text that the file dialogs' callers pass, in the
// Windows dialogs' terms, turned into the settings of a Qt file dialog.

#include <QString>
#include <QStringList>
#include <QStringView>
#include <cstdint>

inline constexpr std::uint32_t OFN_OVERWRITEPROMPT = 2;
inline constexpr std::uint32_t OFN_HIDEREADONLY = 4;
inline constexpr std::uint32_t OFN_FILEMUSTEXIST = 4096;
inline constexpr std::uint32_t OFN_EXPLORER = 524288;
inline constexpr std::uint32_t OFN_LONGNAMES = 2097152;

// The flag set every file dialog of the window passes: overwrite prompt,
// hidden read-only box, existing files only, explorer style, long names.
inline constexpr std::uint32_t FileDialogFlags =
    OFN_OVERWRITEPROMPT | OFN_HIDEREADONLY | OFN_FILEMUSTEXIST | OFN_EXPLORER | OFN_LONGNAMES;
static_assert(FileDialogFlags == 2625542);

struct FileDialogSettings {
    bool save = false;
    bool existingOnly = false;     // only names of existing files are accepted
    bool confirmOverwrite = false; // ask before an existing file is replaced
    QStringList nameFilters;       // Qt's form, "Dump (*.fls)"
};

// "Name|pattern|Name|pattern..." with patterns joined by ';' becomes one Qt
// name filter per pair. A file-must-exist flag binds only an open dialog and
// the overwrite prompt only a save dialog; the read-only box, explorer style
// and long names have no Qt counterpart to set.
FileDialogSettings ToFileDialogSettings(std::uint32_t flags, QStringView filter, bool saveDialog);

// The extension of the type chosen in a dialog: the first pattern of the
// filter's pair at `index` ("png" for "PNG|*.png"); empty for a pattern that
// names no single extension ("*", "*.*") and for an index outside the filter.
QString ChosenExtension(QStringView filter, int index);

// A save dialog's answer with the chosen type's extension added to a file
// name that has none ("glyphB" with "PNG|*.png" chosen is "glyphB.png"). A
// name with an extension of its own ("logo.bin"), and an existing folder,
// stay as they are.
QString WithChosenExtension(const QString &path, QStringView filter, int index);
