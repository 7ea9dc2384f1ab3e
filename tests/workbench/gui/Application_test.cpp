// The end of a GUI run: the restart's arguments and the layout reset in the preferences.
#include "workbench/gui/Application.h"

#include "workbench/AppState.h"
#include "workbench/Preferences.h"

#include "test_support.h"

#include <gtest/gtest.h>

#include <cstdlib>

// The project name holds quotes, a semicolon and a shell command, yet RestartArguments hands it
// back as a single list entry, unchanged. It does so only while the file exists: a missing file or
// an empty path gives no arguments at all.
TEST(Application, RestartPassesTheProjectAsOneArgumentWhenItExists) {
    testing_support::TempDir dir;
    const std::string project = dir.file("My \"odd\" project; rm -rf.sbp");
    testing_support::WriteFileText(project, "[Project_Info]\n");
    EXPECT_EQ(RestartArguments(QString::fromStdString(project)), QStringList{QString::fromStdString(project)});
    EXPECT_TRUE(RestartArguments(QString::fromStdString(dir.file("gone.sbp"))).isEmpty());
    EXPECT_TRUE(RestartArguments(QString()).isEmpty());
}

TEST(Application, LayoutResetTakesTheShippedLayout) {
    testing_support::TempDir dir;
    ::setenv("XDG_CONFIG_HOME", dir.file("config").c_str(), 1);
    // The program path puts the program's folder at dir, which is where the second half of the
    // test places SoundbenchLayout.ini.
    AppState app;
    app.SetProgramPath(QString::fromStdString(dir.file("soundbench")));
    {
        // Scoped so these preferences are synced and gone before ResetSavedLayout works on the
        // stored settings.
        Preferences prefs;
        prefs.SetValue(Preferences::kSettings, "Geometry", "saved");
        prefs.SetValue(Preferences::kSettings, "WindowState", "saved");
        prefs.SetValue(Preferences::kSettings, "ApplicationLook", 3);
        prefs.Sync();
    }
    // With no layout file beside the program, the reset only drops Geometry and WindowState; other
    // settings such as ApplicationLook stay.
    ResetSavedLayout(app);
    {
        Preferences prefs;
        EXPECT_FALSE(prefs.Value(Preferences::kSettings, "Geometry").isValid());
        EXPECT_FALSE(prefs.Value(Preferences::kSettings, "WindowState").isValid());
        EXPECT_EQ(prefs.Value(Preferences::kSettings, "ApplicationLook").toInt(), 3);
    }
    // Once a layout file sits beside the program, the reset takes its values in place of the
    // dropped ones.
    testing_support::WriteFileText(dir.file("SoundbenchLayout.ini"), "[Settings]\nWindowState=default\n");
    ResetSavedLayout(app);
    Preferences prefs;
    EXPECT_EQ(prefs.Value(Preferences::kSettings, "WindowState").toString(), "default");
    ::unsetenv("XDG_CONFIG_HOME");
}
