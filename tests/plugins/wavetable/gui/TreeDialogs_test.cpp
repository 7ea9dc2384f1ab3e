// "Add Index" and "Import Method".
#include "plugins/wavetable/gui/TreeDialogs.h"

#include "OffscreenApp.h"
#include "test_support.h"

#include <QSettings>

#include <gtest/gtest.h>

using namespace wavetable;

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

    CDlgAddIndex cancelled(nullptr);
    cancelled.SetIndexes({1});
    cancelled.show();
    cancelled.reject();
    EXPECT_EQ(cancelled.ChosenIndex(), -1);
}

TEST(TreeDialogs, ImportMethodRemembersTheChoiceOnOkOnly) {
    testing_support::TempDir config;
    QSettings::setPath(QSettings::IniFormat, QSettings::UserScope, QString::fromStdString(config.path().string()));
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
        EXPECT_TRUE(second.AppendButton()->isChecked());
        second.ReplaceButton()->setChecked(true);
        second.reject();  // Cancel writes nothing
    }
    CDlgImportMethod third(nullptr);
    third.show();
    EXPECT_TRUE(third.AppendButton()->isChecked());
    EXPECT_EQ(third.windowTitle(), "Import Method");
}
