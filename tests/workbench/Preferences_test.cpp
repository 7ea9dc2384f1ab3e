/*
 * Checks that Preferences keeps its INI file under the user's configuration folder, and that
 * values and the recent-project list survive a write, a sync and a fresh read. XDG_CONFIG_HOME
 * points at a temporary folder, the first object writes and syncs, and the file text is inspected.
 * A second object then reads everything back and rewrites the recent list.
 */
#include "workbench/Preferences.h"

#include "test_support.h"

#include <gtest/gtest.h>

#include <cstdlib>

TEST(Preferences, LiveUnderKorvaneSoundbenchInTheUsersConfigurationFolder) {
    // Must come before the first QSettings of the process: Qt reads the folder once.
    testing_support::TempDir config;
    ::setenv("XDG_CONFIG_HOME", config.path().c_str(), 1);
    // This is the path the test expects the file at, below the temporary configuration folder.
    const std::string file = config.file("Korvane/Soundbench.ini");
    {
        Preferences prefs;
        EXPECT_EQ(prefs.FileName().toStdString(), file);
        prefs.SetValue(Preferences::kDefault, "Directory", "/home/me/Projects");
        prefs.SetValue(Preferences::kBuildOptions, "Run_Method", 2);
        prefs.WriteRecentProjects({"/p/One.sbp", "/p/Two.sbp"});
        // Sync must succeed so the file text read below holds every value written in this scope.
        ASSERT_TRUE(prefs.Sync());
    }
    const std::string text = testing_support::ReadFileText(file);
    EXPECT_NE(text.find("[RecentProject]"), std::string::npos) << text;
    // Recent entries are stored as numbered keys starting at 00, two digits each.
    EXPECT_NE(text.find("Path00=/p/One.sbp"), std::string::npos) << text;
    EXPECT_NE(text.find("Path01=/p/Two.sbp"), std::string::npos) << text;

    Preferences again;
    EXPECT_EQ(again.Value(Preferences::kDefault, "Directory").toString(), "/home/me/Projects");
    EXPECT_EQ(again.Value(Preferences::kBuildOptions, "Run_Method").toInt(), 2);
    // A key that was never written returns the default passed in.
    EXPECT_EQ(again.Value(Preferences::kDefault, "ChipName", "none").toString(), "none");
    EXPECT_EQ(again.ReadRecentProjects(), (QStringList{"/p/One.sbp", "/p/Two.sbp"}));

    // A shorter list overwrites the front slots; the others keep what they held.
    again.WriteRecentProjects({"/p/Three.sbp"});
    EXPECT_EQ(again.ReadRecentProjects(), (QStringList{"/p/Three.sbp", "/p/Two.sbp"}));
    ::unsetenv("XDG_CONFIG_HOME");
}
