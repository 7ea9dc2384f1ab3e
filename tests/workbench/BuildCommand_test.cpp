/*
 * Tests the free functions that turn AppState and Preferences into a build command.
 * ComposeBuildCommand picks the tool and its arguments, FillBuildMacros and ExpandBuildMacros
 * substitute $(NAME) macros, and ValidateBuildCommand checks a typed command. LoadBuildSettings
 * and SaveBuildSettings keep the build options in Preferences. Macro values are computed from the
 * AppState on each fill, so they follow the current project and program paths.
 */
#include "workbench/BuildCommand.h"

#include "workbench/AppState.h"
#include "workbench/Preferences.h"

#include "test_support.h"

#include <gtest/gtest.h>

#include <filesystem>

namespace fs = std::filesystem;

namespace {

// The preferences of this program live in a scratch folder, away from the user's.
testing_support::TempDir g_config;
// Runs during static initialization, before any test builds a Preferences, so every Preferences
// here reads and writes under g_config. g_config is defined earlier in the same file, so it is
// constructed first.
const bool kConfigSet = [] {
    ::setenv("XDG_CONFIG_HOME", g_config.path().c_str(), 1);
    return true;
}();

// Builds a BuildMacros list from literal name/value pairs, keeping the given order.
BuildMacros Macros(std::initializer_list<std::pair<const char*, const char*>> values) {
    BuildMacros macros;
    for (const auto& [name, value] : values) macros.emplace_back(name, value);
    return macros;
}

}  // namespace

// The old tool, Tonewright_V3, is the default, and the new tool adds -NewFormat. The bool decides
// -R for either tool: false appends it and true leaves it off. Run method 3 is what a fresh
// Preferences gives.
TEST(BuildCommand, ToolAndArgumentsByToolChoiceAndKind) {
    AppState app;
    const Preferences prefs;
    S_BuildCommand cmd = ComposeBuildCommand(app, prefs, false);
    EXPECT_EQ(cmd.tool, "$(TOOL_DIRECTORY)/Tonewright_V3/Tonewright");
    EXPECT_EQ(cmd.arguments, "-Hide -Build -R");
    EXPECT_EQ(cmd.runMethod, 3);
    app.SetBuildTool(AppState::kNewBuildTool);
    cmd = ComposeBuildCommand(app, prefs, true);
    EXPECT_EQ(cmd.tool, "$(TOOL_DIRECTORY)/Tonewright_V4/Tonewright");
    EXPECT_EQ(cmd.arguments, "-Hide -Build -NewFormat");
    EXPECT_EQ(ComposeBuildCommand(app, prefs, false).arguments, "-Hide -Build -NewFormat -R");
}

// With the program at <root>/bin/soundbench and a bin/Tool folder present, TOOL_DIRECTORY resolves
// beside the program and EXE_DIRECTORY is the bin folder's parent. The list order is fixed, which
// is what lets index 1 stand for PROJECT_NAME below. An unknown name expands to the text (ERROR).
TEST(BuildCommand, MacroValuesFollowTheApplication) {
    testing_support::TempDir root;
    fs::create_directories(root.path() / "bin/Tool");
    AppState app;
    app.SetProgramPath(QString::fromStdString(root.file("bin/soundbench")));
    app.SetProjectPath("/work/Demo/Demo.sbp", AppState::kProjectFile);
    app.SetChipName("KV3310");
    const QString r = QString::fromStdString(root.path().string());
    const BuildMacros macros = FillBuildMacros(app);
    const BuildMacros expected = {
        {"$(CHIP_NAME)", "KV3310"},
        {"$(PROJECT_NAME)", "Demo"},
        {"$(PROJECT_DIRECTORY)", "/work/Demo/"},
        {"$(PROJECT_PATH)", "/work/Demo/Demo.sbp"},
        {"$(TEMPLATE_DIRECTORY)", r + "/Templates"},
        {"$(TOOL_DIRECTORY)", r + "/bin/Tool"},
        {"$(EXE_DIRECTORY)", r},
        {"$(EXE_DIRECTORY_BIN)", r + "/bin"},
    };
    EXPECT_EQ(macros, expected);
    EXPECT_EQ(BuildMacroValue("$(NOPE)", app), "(ERROR)");
    // Recomputed on every fill: another project, other values.
    app.SetProjectPath("/work/Other/Other.sbp", AppState::kProjectFile);
    EXPECT_EQ(FillBuildMacros(app)[1].second, "Other");
}

TEST(BuildCommand, ExpandBuildMacros) {
    const BuildMacros macros = Macros({{"$(PROJECT_DIRECTORY)", "/p/Proj/"},
                                       {"$(EXE_DIRECTORY)", "/opt/sb"},
                                       {"$(TOOL_DIRECTORY)", "/opt/sb/bin/Tool"}});
    struct Case {
        const char* text;
        const char* expanded;
    };
    const Case cases[] = {
        {"./tool", "/opt/sb/tool"},
        {".\\tool.exe", "/opt/sb/tool.exe"},
        {"$(PROJECT_DIRECTORY)/../AudioRes/AudioRes.twp", "/p/Proj/../AudioRes/AudioRes.twp"},
        {"  $(TOOL_DIRECTORY)/Tonewright_V3/Tonewright  ", "/opt/sb/bin/Tool/Tonewright_V3/Tonewright"},
        {"$(UNKNOWN)/x", "$(UNKNOWN)/x"},
        {"$(tool_directory)", "$(tool_directory)"},  // names are case-sensitive
        {"a////b", "a/b"},
    };
    for (const Case& c : cases) EXPECT_EQ(ExpandBuildMacros(macros, c.text).toStdString(), c.expanded) << c.text;
    QString newTool, oldTool;
    GetToolPaths(macros, &newTool, &oldTool);
    EXPECT_EQ(newTool, "/opt/sb/bin/Tool/Tonewright_V4/Tonewright");
    EXPECT_EQ(oldTool, "/opt/sb/bin/Tool/Tonewright_V3/Tonewright");
}

// A command passes when it ends in .bat, .exe or .sh, Windows paths included, or when it names an
// existing file with execute permission. A .cmd file, a bare word and a file without execute
// permission fail. Each failure fills the warning with the typed text set between fixed lines.
TEST(BuildCommand, ValidateBuildCommand) {
    testing_support::TempDir dir;
    const std::string script = dir.file("make-all");
    testing_support::WriteFileText(script, "#!/bin/sh\n");
    fs::permissions(script, fs::perms::owner_all);
    testing_support::WriteFileText(dir.file("plain"), "");
    const BuildMacros macros = Macros({{"$(EXE_DIRECTORY)", "/opt/sb"}});
    struct Case {
        QString typed;
        int result;
    };
    const Case cases[] = {
        {"C:\\Tools\\make.bat", 1},
        {"c:\\x.exe.dir\\run.exe", 1},
        {"./build.sh", 1},
        {QString::fromStdString(script), 1},
        {"C:\\Tools\\make.cmd", 0},
        {"abc", 0},
        {QString::fromStdString(dir.file("plain")), 0},
    };
    for (const Case& c : cases) {
        QString warning;
        EXPECT_EQ(ValidateBuildCommand(c.typed, macros, &warning), c.result) << c.typed.toStdString();
        if (!c.result) {
            EXPECT_EQ(warning, "\"Command\": Allows an executable program, .sh, .exe or .bat.\n\n" + c.typed +
                                   "\n\nPlease check and fix.");
        }
    }
}

// RunMethods lists its entries in display order, whose data values are 1, 2, 0 and 3. Unsaved
// settings load default project and initial-folder texts with enable 0. On save the text fields
// are trimmed, and a command starting with ./ is stored with $(EXE_DIRECTORY) in place of the dot.
TEST(BuildCommand, RunMethodsAndStoredOptions) {
    std::vector<int> data;
    for (const S_RunMethod& m : RunMethods()) data.push_back(m.data);
    EXPECT_EQ(data, (std::vector<int>{1, 2, 0, 3}));
    EXPECT_STREQ(RunMethods().back().text, "Run Tonewright");

    Preferences prefs;
    S_BuildSettings loaded = LoadBuildSettings(prefs);
    EXPECT_EQ(loaded.project, "$(PROJECT_DIRECTORY)/../AudioRes/AudioRes.twp");
    EXPECT_EQ(loaded.initDir, "$(PROJECT_DIRECTORY)");
    EXPECT_EQ(loaded.enable, 0);
    S_BuildSettings settings;
    settings.command = "  ./tools/run.sh ";
    settings.argument = " -x ";
    settings.project = " /p/a.twp ";
    settings.initDir = "/p";
    settings.runMethod = 3;
    settings.enable = 1;
    SaveBuildSettings(prefs, settings);
    EXPECT_EQ(prefs.Value(Preferences::kBuildOptions, "Command").toString(), "$(EXE_DIRECTORY)/tools/run.sh");
    EXPECT_EQ(prefs.Value(Preferences::kBuildOptions, "Argument").toString(), "-x");
    EXPECT_EQ(prefs.Value(Preferences::kBuildOptions, "Run_Method").toInt(), 3);
    loaded = LoadBuildSettings(prefs);
    EXPECT_EQ(loaded.project, "/p/a.twp");
    EXPECT_EQ(loaded.enable, 1);
}
