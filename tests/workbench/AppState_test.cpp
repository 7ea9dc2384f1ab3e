/*
 * Tests AppState, which derives the program's folders from the program path and the project's
 * folders from the project file path, and holds per-project state such as the chip name, the build
 * tool and the modified flag. It also keeps the recent-projects list. Every test starts from a
 * fixture whose program sits in a bin folder of a scratch root, so derived folders are checked
 * against that root. The recent list is checked twice: kept in memory with a size cap, and written
 * to and read back from Preferences, with the config folder moved into the scratch root through
 * XDG_CONFIG_HOME.
 */
#include "workbench/AppState.h"

#include "platform/ProfileFile.h"
#include "workbench/Preferences.h"

#include "test_support.h"

#include <gtest/gtest.h>

#include <cstdlib>
#include <filesystem>

namespace fs = std::filesystem;

namespace {

// Turns TempDir's std::string paths into the QString that the AppState calls take.
QString Q(const std::string& s) { return QString::fromStdString(s); }

class AppStateTest : public testing::Test {
protected:
    // Creates <root>/bin so the program's folder exists on disk; the soundbench program file
    // itself is never written.
    AppStateTest() {
        fs::create_directories(root_.path() / "bin");
        app_.SetProgramPath(Q(root_.file("bin/soundbench")));
    }
    testing_support::TempDir root_;
    AppState app_;
};

}  // namespace

// Folder kinds derive from the program path: the program folder is its directory, plugins sit
// inside it, and templates sit one level up. The tool folder is looked for beside the program
// first. With no <root>/bin/Tool the answer is <root>/Tool, and once that folder is made it
// becomes <root>/bin/Tool, so the answer follows the disk on each call. An unknown kind, 5, yields
// an empty string.
TEST_F(AppStateTest, ProgramPaths) {
    const QString root = Q(root_.path().string());
    EXPECT_EQ(app_.ProgramName(), "soundbench");
    EXPECT_EQ(app_.GetAppPath(AppState::kProgramFolder), root + "/bin");
    EXPECT_EQ(app_.GetAppPath(AppState::kPluginFolder), root + "/bin/Plugins");
    EXPECT_EQ(app_.GetAppPath(AppState::kTemplateFolder), root + "/Templates");
    EXPECT_EQ(app_.GetAppPath(AppState::kProgramParent), root);
    EXPECT_EQ(app_.GetAppPath(AppState::kToolFolder), root + "/Tool");  // none beside the program yet
    fs::create_directories(root_.path() / "bin/Tool");
    EXPECT_EQ(app_.GetAppPath(AppState::kToolFolder), root + "/bin/Tool");
    EXPECT_TRUE(app_.GetAppPath(5).isEmpty());
}

// With no project set, every project query is empty. With /work/Demo/Demo.sbp, the name is the
// file's base name and the resource folder is AudioRes beside it. The tool project defaults to
// AudioRes/AudioRes.twp until a kToolProject path replaces it, and the project folder keeps its
// trailing slash.
TEST_F(AppStateTest, ProjectStateAndPaths) {
    EXPECT_FALSE(app_.HasProject());
    EXPECT_TRUE(app_.GetProjectPath(AppState::kProjectFilePath).isEmpty());
    EXPECT_TRUE(app_.GetProjectName().isEmpty());

    app_.SetProjectPath("/work/Demo/Demo.sbp", AppState::kProjectFile);
    app_.SetChipName("KV3310");
    app_.SetBuildTool(AppState::kNewBuildTool);
    EXPECT_EQ(app_.GetProjectName(), "Demo");
    EXPECT_EQ(app_.GetChipName(), "KV3310");
    EXPECT_EQ(app_.GetProjectPath(AppState::kResourceFolder), "/work/Demo/AudioRes");
    EXPECT_EQ(app_.GetProjectPath(AppState::kToolProjectPath), "/work/Demo/AudioRes/AudioRes.twp");
    EXPECT_EQ(app_.GetProjectPath(AppState::kProjectFilePath), "/work/Demo/Demo.sbp");
    EXPECT_EQ(app_.GetProjectPath(AppState::kProjectFolder), "/work/Demo/");
    app_.SetProjectPath("/work/Demo/Tool/Demo.twp", AppState::kToolProject);
    EXPECT_EQ(app_.GetProjectPath(AppState::kToolProjectPath), "/work/Demo/Tool/Demo.twp");

    // Besides the project, chip name and build tool, the reset drops the explicit tool project:
    // setting the same .sbp again gives the default AudioRes.twp path back.
    app_.ResetProjectState();
    EXPECT_FALSE(app_.HasProject());
    EXPECT_TRUE(app_.GetChipName().isEmpty());
    EXPECT_EQ(app_.BuildTool(), AppState::kOldBuildTool);
    app_.SetProjectPath("/work/Demo/Demo.sbp", AppState::kProjectFile);
    EXPECT_EQ(app_.GetProjectPath(AppState::kToolProjectPath), "/work/Demo/AudioRes/AudioRes.twp");
}

// The alias source maps a project path to another path, or to an empty string for none, and every
// derived path starts from the mapped one. The counter checks that it is consulted on each of the
// two path queries below.
TEST_F(AppStateTest, PathsStartFromTheProjectsAlias) {
    int asked = 0;
    app_.SetAliasSource([&](const QString& file) {
        ++asked;
        return file == "/long name/Demo.sbp" ? QString("/short/Demo.sbp") : QString();
    });
    app_.SetProjectPath("/long name/Demo.sbp", AppState::kProjectFile);
    EXPECT_EQ(app_.GetProjectPath(AppState::kResourceFolder), "/short/AudioRes");
    EXPECT_EQ(app_.GetProjectPath(AppState::kProjectFilePath), "/short/Demo.sbp");
    EXPECT_EQ(asked, 2);  // an alias that does not exist on disk is asked for again
}

// SetModified runs the modified-changed hook even with no project open, but IsProjectModified
// reports 0 until a project is set. With a project, the result is 1 when the own flag is set or
// the plugin hook returns true, so clearing the flag does not hide a plugin's change.
TEST_F(AppStateTest, ModifiedOnlyWithAProject) {
    int titleUpdates = 0;
    bool pluginChanged = false;
    app_.SetModifiedChangedHook([&] { ++titleUpdates; });
    app_.SetPluginModifiedHook([&] { return pluginChanged; });
    app_.SetModified(1);
    EXPECT_EQ(titleUpdates, 1);
    EXPECT_EQ(app_.IsProjectModified(), 0);
    app_.SetProjectPath("/work/Demo/Demo.sbp", AppState::kProjectFile);
    EXPECT_EQ(app_.IsProjectModified(), 1);
    app_.SetModified(0);
    EXPECT_EQ(app_.IsProjectModified(), 0);
    pluginChanged = true;
    EXPECT_EQ(app_.IsProjectModified(), 1);
}

// With no project path the write is refused. With one, it adds EnforceRebuild=1 under
// Project_Status and leaves the existing Project_Info section as it was.
TEST_F(AppStateTest, WriteEnforceRebuildEditsTheProjectFile) {
    EXPECT_FALSE(app_.WriteEnforceRebuild(1));
    const std::string project = root_.file("Demo.sbp");
    testing_support::WriteFileText(project, "[Project_Info]\nDevice=KV3310\n");
    app_.SetProjectPath(Q(project), AppState::kProjectFile);
    ASSERT_TRUE(app_.WriteEnforceRebuild(1));
    EXPECT_EQ(GetProfileString(project, "Project_Status", "EnforceRebuild", ""), "1");
    EXPECT_EQ(GetProfileString(project, "Project_Info", "Device", ""), "KV3310");
}

// Eleven front insertions keep kMaxRecentProjects entries, with P10 newest at the front and P0,
// the first added, gone from the end. Adding a path already listed moves it instead of adding a
// copy. The match is case-sensitive, so p5 and P5 both stay. With false the entry is appended, and
// one already listed moves to the end.
TEST_F(AppStateTest, RecentList) {
    for (int i = 0; i < 11; ++i) app_.AddRecentProject(QString("/p/P%1.sbp").arg(i), true);
    QStringList list;
    app_.GetRecentProjects(&list);
    ASSERT_EQ(list.size(), AppState::kMaxRecentProjects);
    EXPECT_EQ(list.front(), "/p/P10.sbp");
    EXPECT_EQ(list.back(), "/p/P1.sbp");  // the oldest, P0, dropped out

    app_.AddRecentProject("/p/P5.sbp", true);  // reopening moves it to the front
    app_.GetRecentProjects(&list);
    EXPECT_EQ(list.size(), AppState::kMaxRecentProjects);
    EXPECT_EQ(list.front(), "/p/P5.sbp");
    EXPECT_EQ(list.count("/p/P5.sbp"), 1);

    app_.AddRecentProject("/p/p5.sbp", true);  // another file on this file system
    app_.GetRecentProjects(&list);
    EXPECT_EQ(list.mid(0, 2), (QStringList{"/p/p5.sbp", "/p/P5.sbp"}));

    AppState fresh;
    fresh.AddRecentProject("/a.sbp", false);
    fresh.AddRecentProject("/b.sbp", false);
    fresh.AddRecentProject("/a.sbp", false);  // appending moves it to the end
    fresh.GetRecentProjects(&list);
    EXPECT_EQ(list, (QStringList{"/b.sbp", "/a.sbp"}));
}

// Preferences is pointed at the scratch root. The inner block destroys prefs after Sync, so the
// fresh Preferences below reads what was written. Gone.sbp was never created, so loading drops it
// and only Kept.sbp remains.
TEST_F(AppStateTest, RecentListSurvivesThroughThePreferencesWithoutVanishedFiles) {
    ::setenv("XDG_CONFIG_HOME", root_.file("config").c_str(), 1);
    const std::string kept = root_.file("Kept.sbp");
    testing_support::WriteFileText(kept, "[Project_Info]\n");
    app_.AddRecentProject(Q(root_.file("Gone.sbp")), true);
    app_.AddRecentProject(Q(kept), true);
    {
        Preferences prefs;
        app_.SaveRecentProjects(prefs);
        ASSERT_TRUE(prefs.Sync());
    }
    AppState next;
    next.LoadRecentProjects(Preferences());
    QStringList list;
    next.GetRecentProjects(&list);
    EXPECT_EQ(list, QStringList{Q(kept)});
    ::unsetenv("XDG_CONFIG_HOME");
}
