// "Add Index" and "Import Method".
#include "plugins/wavetable/gui/TreeDialogs.h"

#include "OffscreenApp.h"
#include "test_support.h"

#include <QSettings>

#include <filesystem>

#include <gtest/gtest.h>

using namespace wavetable;

// The dialog opens on the first index given to SetIndexes. Choosing the second entry and accepting
// makes ChosenIndex answer that entry's value, 5, not its position, 1.
TEST(TreeDialogs, AddIndexReturnsTheChosenIndex) {
    CDlgAddIndex dialog(nullptr);
    dialog.SetIndexes({3, 5, 9});
    dialog.show();
    EXPECT_EQ(dialog.windowTitle(), "Add Index");
    ASSERT_EQ(dialog.Choices()->count(), 3);
    EXPECT_EQ(dialog.Choices()->currentText(), "3");
    dialog.Choices()->setCurrentIndex(1);
    dialog.accept();
    EXPECT_EQ(dialog.ChosenIndex(), 5);

    // A rejected dialog answers -1, even though index 1 was offered and was current.
    CDlgAddIndex cancelled(nullptr);
    cancelled.SetIndexes({1});
    cancelled.show();
    cancelled.reject();
    EXPECT_EQ(cancelled.ChosenIndex(), -1);
}

TEST(TreeDialogs, ImportMethodRemembersTheChoiceOnOkOnly) {
    testing_support::TempDir config;
    // Points the per-user QSettings location at the temporary folder, so each dialog below reads
    // what the one before it stored, and no real preferences are read or written.
    qputenv("XDG_CONFIG_HOME", QByteArray::fromStdString(config.path().string()));
    {
        CDlgImportMethod first(nullptr);
        first.show();
        EXPECT_TRUE(first.ReplaceButton()->isChecked());
        first.AppendButton()->setChecked(true);
        first.accept();
        EXPECT_EQ(first.GetMethod(), CDlgImportMethod::kAppend);
    }
    {
        CDlgImportMethod second(nullptr);
        second.show();
        // Opens on Append, the value the first dialog stored when it was accepted.
        EXPECT_TRUE(second.AppendButton()->isChecked());
        second.ReplaceButton()->setChecked(true);
        second.reject();  // Cancel writes nothing
    }
    CDlgImportMethod third(nullptr);
    third.show();
    // Still Append: the second dialog's switch to Replace was cancelled, so it stored nothing.
    EXPECT_TRUE(third.AppendButton()->isChecked());
    EXPECT_EQ(third.windowTitle(), "Import Method");
    // Kept in the plug-in's one preferences file, beside its page layout.
    const QSettings stored(QString::fromStdString(config.file("Korvane/wavetabler.ini")), QSettings::IniFormat);
    EXPECT_EQ(stored.value("wavetabler/DefaultImportMethod").toInt(), CDlgImportMethod::kAppend);
    EXPECT_FALSE(std::filesystem::exists(config.file("Korvane/Soundbench.ini")));
    EXPECT_FALSE(std::filesystem::exists(config.file("Korvane/Soundbench.conf")));
}
