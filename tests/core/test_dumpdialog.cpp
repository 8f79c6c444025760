#include "dialogs/filedialogsettings.h"

#include <gtest/gtest.h>

namespace {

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
