// When each frame command is enabled and checked.
#include "workbench/FrameCommands.h"

#include "workbench/AppState.h"
#include "workbench/BuildSession.h"
#include "workbench/ProjectService.h"

#include <QKeySequence>

#include <gtest/gtest.h>

#include <map>

namespace {

const std::vector<int> kProjectCommands = {kCmdImportProject,
                                           kCmdCloseProject,
                                           kCmdSaveProject,
                                           kCmdSaveProjectAs,
                                           kCmdDuplicateProject,
                                           kCmdProjectFolder,
                                           kCmdVexilonSettings,
                                           kCmdChangeChip,
                                           BuildSession::kCmdBuild,
                                           BuildSession::kCmdRebuild,
                                           BuildSession::kCmdUseNewTool,
                                           BuildSession::kCmdUseOldTool};
// Settings editors the LED settings component here does not have.
const std::vector<int> kNeverOn = {kCmdPatternEvents, kCmdRuntimeCurves, kCmdLookPlaceholder};
const std::vector<int> kEditCommands = {kCmdUndo,   kCmdRedo,      kCmdCut,  kCmdCopy,   kCmdPaste,
                                        kCmdDelete, kCmdSelectAll, kCmdFind, kCmdReplace};
const std::vector<int> kAlwaysOn = {kCmdRecentFirst, kCmdRecentFirst + 10, kCmdOutputView, kCmdDebugView, 209, 214, 219,
                                    kCmdResetLayout, kCmdUserGuide,        kCmdAbout,      kCmdExit};

bool Enabled(int id, const S_CommandInputs& in) { return CommandState(id, in).enabled; }

}  // namespace

TEST(FrameCommands, WithoutAProject) {
    S_CommandInputs in;
    in.pluginMode = 1;
    in.editBits = 0x1FF;
    for (int id : kProjectCommands) EXPECT_FALSE(Enabled(id, in)) << id;
    for (int id : kEditCommands) EXPECT_FALSE(Enabled(id, in)) << id;
    EXPECT_FALSE(Enabled(BuildSession::kCmdStopBuild, in));
    EXPECT_FALSE(Enabled(BuildSession::kCmdUseNewTool, in));
    for (int id : {kCmdNewProject, kCmdOpenProject}) EXPECT_TRUE(Enabled(id, in)) << id;
    for (int id : kAlwaysOn) EXPECT_TRUE(Enabled(id, in)) << id;
    EXPECT_TRUE(Enabled(BuildSession::kCmdConfigBuildTool, in));
    for (int id : kNeverOn) EXPECT_FALSE(Enabled(id, in)) << id;
}

TEST(FrameCommands, WithAProjectWhileBuilding) {
    S_CommandInputs in;
    in.projectFileExists = true;
    in.building = true;
    in.pluginMode = 1;
    in.editBits = 0x1FF;
    for (int id : kProjectCommands) EXPECT_FALSE(Enabled(id, in)) << id;
    for (int id : kEditCommands) EXPECT_FALSE(Enabled(id, in)) << id;
    for (int id : {kCmdNewProject, kCmdOpenProject}) EXPECT_FALSE(Enabled(id, in)) << id;
    EXPECT_TRUE(Enabled(BuildSession::kCmdStopBuild, in));
    for (int id : kAlwaysOn) EXPECT_TRUE(Enabled(id, in)) << id;
    // The build's settings and tool stay as they are while it runs.
    EXPECT_FALSE(Enabled(BuildSession::kCmdConfigBuildTool, in));

    in.building = false;
    for (int id : kProjectCommands) EXPECT_TRUE(Enabled(id, in)) << id;
    EXPECT_TRUE(Enabled(BuildSession::kCmdConfigBuildTool, in));
    for (int id : kNeverOn) EXPECT_FALSE(Enabled(id, in)) << id;
    EXPECT_FALSE(Enabled(BuildSession::kCmdStopBuild, in));
    // The project file went away behind the workbench's back: the next update disables them again.
    in.projectFileExists = false;
    for (int id : {kCmdSaveProject, kCmdCloseProject}) EXPECT_FALSE(Enabled(id, in)) << id;
}

TEST(FrameCommands, EditRule) {
    S_CommandInputs in;
    in.projectFileExists = true;
    in.pluginMode = 1;
    in.editBits = 8 | 64;  // copy, select all
    for (int id : kEditCommands) EXPECT_EQ(Enabled(id, in), id == kCmdCopy || id == kCmdSelectAll) << id;
    // Outside text mode a page offers what its bits name (the wave-table tree: Delete, Undo);
    // one that names none has every edit command off.
    in.pluginMode = 0;
    in.editBits = 32 | 1;
    for (int id : kEditCommands) EXPECT_EQ(Enabled(id, in), id == kCmdDelete || id == kCmdUndo) << id;
    in.editBits = 0;
    for (int id : kEditCommands) EXPECT_FALSE(Enabled(id, in)) << id;
    in.pluginMode = 2;
    in.editBits = 0;
    for (int id : kEditCommands) EXPECT_TRUE(Enabled(id, in)) << id;
}

TEST(FrameCommands, ChecksAndTexts) {
    S_CommandInputs in;
    in.projectFileExists = true;
    in.outputVisible = true;
    in.look = 216;
    in.buildTool = AppState::kNewBuildTool;
    EXPECT_TRUE(CommandState(kCmdOutputView, in).checked);
    EXPECT_FALSE(CommandState(kCmdDebugView, in).checked);
    EXPECT_TRUE(CommandState(216, in).checked);
    EXPECT_FALSE(CommandState(214, in).checked);
    EXPECT_TRUE(CommandState(BuildSession::kCmdUseNewTool, in).checked);
    EXPECT_FALSE(CommandState(BuildSession::kCmdUseOldTool, in).checked);

    const S_FrameCommand* save = FindFrameCommand(kCmdSaveProject);
    ASSERT_NE(save, nullptr);
    EXPECT_EQ(CommandPrompt(*save), "Save current project");
    EXPECT_EQ(CommandTooltip(*save), "Save current project");
    const S_FrameCommand* output = FindFrameCommand(kCmdOutputView);
    EXPECT_EQ(CommandPrompt(*output), "Display Output Window");
    EXPECT_EQ(CommandTooltip(*FindFrameCommand(BuildSession::kCmdRebuild)), "Rebuild project");
}

// Every key a menu text shows ("Undo\t(Ctrl+Z)", "Delete\t(Del)", "&Save Project\tCtrl+S") is the
// accelerator of that item's command, and every accelerator is shown beside its item: no key the
// menu promises does nothing.
TEST(FrameCommands, EachKeyAMenuShowsRunsItsItem) {
    std::map<int, QKeySequence> shown;
    for (const S_FrameCommand& command : FrameCommands()) {
        QString key = QString::fromUtf8(command.text).section(QLatin1Char('\t'), 1);
        if (key.isEmpty()) continue;
        if (key.startsWith(QLatin1Char('(')) && key.endsWith(QLatin1Char(')'))) key = key.mid(1, key.size() - 2);
        if (key == QLatin1String("Del")) key = QStringLiteral("Delete");
        const QKeySequence sequence = QKeySequence::fromString(key, QKeySequence::PortableText);
        ASSERT_EQ(sequence.count(), 1) << command.text;
        shown[command.id] = sequence;
    }
    std::map<int, QKeySequence> accelerators;
    for (const S_Accelerator& accelerator : Accelerators()) {
        EXPECT_TRUE(accelerators.emplace(accelerator.id, QKeySequence(accelerator.key)).second)
            << "two keys for " << accelerator.id;
    }
    for (const auto& [id, key] : shown) {
        ASSERT_TRUE(accelerators.count(id)) << FindFrameCommand(id)->text << ": the key shown does nothing";
        EXPECT_EQ(accelerators[id], key) << FindFrameCommand(id)->text;
    }
    for (const auto& [id, key] : accelerators)
        EXPECT_TRUE(shown.count(id)) << key.toString().toStdString() << " is not shown beside its item";
    EXPECT_EQ(accelerators[kCmdSaveProject], QKeySequence(Qt::CTRL | Qt::Key_S));
}
