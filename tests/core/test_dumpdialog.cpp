/*
 * Tests ToFileDialogSettings, which turns a flag word, filter text of the form name|patterns and a
 * save choice into Qt dialog settings, and WithChosenExtension, which adds the chosen type's
 * extension to a file name. Flags are read only for the kind of dialog they belong to: the
 * must-exist flag affects open dialogs and the overwrite prompt affects save dialogs.
 */
#include "dialogs/filedialogsettings.h"

#include <QDir>
#include <QTemporaryDir>

#include <gtest/gtest.h>

namespace {

// The rows below expect this word to give an open dialog that needs an existing file and a save
// dialog that asks before overwriting.
constexpr std::uint32_t kDumpFlags = 2625542;

TEST(FileDialogSettingsTest, FlagsBindTheKindOfDialogTheyAreMadeFor)
{
    struct Row {
        const char *name;
        std::uint32_t flags;
        bool save;
        bool existingOnly;
        bool confirmOverwrite;
    };
    // The last two rows pass the other kind of dialog's flag, and expect it to be ignored.
    const Row rows[] = {
        {"open with the tool's flags", kDumpFlags, false, true, false},
        {"save with the tool's flags", kDumpFlags, true, false, true},
        {"open without file-must-exist", OFN_OVERWRITEPROMPT | OFN_EXPLORER, false, false, false},
        {"save without the overwrite prompt", OFN_FILEMUSTEXIST | OFN_HIDEREADONLY, true, false, false},
    };
    for (const Row &row : rows) {
        const FileDialogSettings settings = ToFileDialogSettings(row.flags, u"Dump|*.fls", row.save);
        EXPECT_EQ(settings.save, row.save) << row.name;
        EXPECT_EQ(settings.existingOnly, row.existingOnly) << row.name;
        EXPECT_EQ(settings.confirmOverwrite, row.confirmOverwrite) << row.name;
    }
}

TEST(FileDialogSettingsTest, FilterTextBecomesQtNameFilters)
{
    struct Row {
        const char *name;
        QString filter;
        QStringList nameFilters;
    };
    // Each name|patterns pair becomes one filter, with ;-separated patterns joined by spaces
    // inside parentheses; no filter text gives no filters.
    const Row rows[] = {
        {"dump files", QStringLiteral("Dump|*.fls"), {QStringLiteral("Dump (*.fls)")}},
        {"bitmaps", QStringLiteral("Bitmap|*.bmp"), {QStringLiteral("Bitmap (*.bmp)")}},
        {"several entries and patterns", QStringLiteral("Pictures|*.bmp;*.dib|All|*.*"),
         {QStringLiteral("Pictures (*.bmp *.dib)"), QStringLiteral("All (*.*)")}},
        {"no filter", QString(), {}},
    };
    for (const Row &row : rows)
        EXPECT_EQ(ToFileDialogSettings(kDumpFlags, row.filter, false).nameFilters, row.nameFilters) << row.name;
}

} // namespace

TEST(FileDialogSettingsTest, ANameWithoutExtensionTakesTheChosenTypes)
{
    const QTemporaryDir dir;
    ASSERT_TRUE(dir.isValid());
    const QString folder = dir.filePath("pictures");
    // The folder must exist so the last case names a real directory.
    ASSERT_TRUE(QDir().mkpath(folder));
    const QString pictures = QStringLiteral("Bitmap|*.bmp|PNG|*.png|PBM|*.pbm");
    struct Case {
        QString path;
        QString filter;
        int index;
        QString named;
    };
    // index picks a type by position, e.g. 1 in pictures is PNG; a trailing dot takes the
    // extension, an existing extension is kept even if no type lists it, and an index out of range
    // or a type matching any name (* or *.*) adds nothing.
    const Case cases[] = {
        {"/t/glyph", pictures, 1, "/t/glyph.png"},
        {"/t/glyph", pictures, 0, "/t/glyph.bmp"},
        {"/t/glyph.", pictures, 2, "/t/glyph.pbm"},
        {"/t/glyph.png", pictures, 0, "/t/glyph.png"},
        {"/t/image.bin", "Dump|*.fls", 0, "/t/image.bin"},
        {"/t.d/copy", "Dump|*.fls", 0, "/t.d/copy.fls"}, // a dot in a folder's name is no extension
        {"/t/glyph", pictures, 3, "/t/glyph"},           // no such type
        {"/t/glyph", pictures, -1, "/t/glyph"},
        {"/t/any", "All|*", 0, "/t/any"},
        {"/t/any", "All|*.*", 0, "/t/any"},
        {"/t/one", "Pictures|*.png;*.bmp", 0, "/t/one.png"}, // the first pattern of a type
        {folder, pictures, 1, folder},                       // a folder is no name to extend
    };
    for (const Case &c : cases)
        EXPECT_EQ(WithChosenExtension(c.path, c.filter, c.index), c.named) << c.path.toStdString() << " " << c.index;
}
