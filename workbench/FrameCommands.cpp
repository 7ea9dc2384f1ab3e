/*
 * Holds the frame's fixed command and key tables, and decides from a snapshot of frame state
 * whether each command is enabled and checked. FindFrameCommand searches the table in order by id.
 * CommandState looks up the row and applies its enable rule, then sets a check mark for the pane
 * toggles, the look entries and the two build tool choices. The prompt helpers split a row's
 * prompt text at its first line feed.
 */
#include "FrameCommands.h"

#include "AppState.h"
#include "BuildSession.h"
#include "ProjectService.h"
#include "interfaces/PluginInterface.h"

namespace {

using R = E_EnableRule;

// Row order is the search order of FindFrameCommand, so with a duplicate id only the first row
// would be found. Ids 209 to 219 lie between kCmdLookFirst and kCmdLookLast, which CommandState
// checks against the current look. The placeholder row's rule Never keeps it disabled.
const std::vector<S_FrameCommand> kCommands = {
    {kCmdNewProject, "&New Project", "New Project\nNew Project", R::NoBuild, 0},
    {kCmdOpenProject, "&Open Project", "Open project\nOpen project", R::NoBuild, 0},
    {kCmdImportProject, "Import Project", "Import project\nImport project", R::Project, 0},
    {kCmdCloseProject, "Close Project", "Close project\nClose project", R::Project, 0},
    {kCmdSaveProject, "&Save Project\tCtrl+S", "Save current project\nSave current project", R::Project, 0},
    {kCmdSaveProjectAs, "Save As Project", "Save as current project\nSave as current project", R::Project, 0},
    {kCmdDuplicateProject, "&Duplicate Project", "Duplicate Project\nDuplicate Project", R::Project, 0},
    {kCmdProjectFolder, "Project &Folder...", "Open project folder\nOpen project folder", R::Project, 0},
    {kCmdExit, "E&xit", "Quit the application; prompts to save documents\nExit", R::Always, 0},
    {kCmdUndo, "Undo\t(Ctrl+Z)", "Undo the last action\nUndo", R::Edit, PLUGIN_EDIT_UNDO},
    {kCmdRedo, "Redo\t(Ctrl+Y)", "Redo the previously undone action\nRedo", R::Edit, PLUGIN_EDIT_REDO},
    {kCmdCut, "Cut\t(Ctrl+X)", "Cut the selection and put it on the Clipboard\nCut", R::Edit, PLUGIN_EDIT_CUT},
    {kCmdCopy, "Copy\t(Ctrl+C)", "Copy the selection and put it on the Clipboard\nCopy", R::Edit, PLUGIN_EDIT_COPY},
    {kCmdPaste, "Paste\t(Ctrl+V)", "Insert Clipboard contents\nPaste", R::Edit, PLUGIN_EDIT_PASTE},
    {kCmdDelete, "Delete\t(Del)", "Delete the selection\nDelete", R::Edit, PLUGIN_EDIT_DELETE},
    {kCmdSelectAll, "Select All\t(Ctrl+A)", "Select the entire document\nSelect All", R::Edit, PLUGIN_EDIT_SELECT_ALL},
    {kCmdFind, "Find\t(Ctrl+F)", "Find the specified text\nFind", R::Edit, PLUGIN_EDIT_FIND},
    {kCmdReplace, "Replace\t(Ctrl+H)", "Replace specific text with different text\nReplace", R::Edit,
     PLUGIN_EDIT_REPLACE},
    {kCmdOutputView, "Output View", "Display Output Window", R::Always, 0},
    {kCmdDebugView, "Debug View", "Display Debug Window", R::Always, 0},
    {209, "Windows &2000", "", R::Always, 0},
    {210, "Office &XP", "", R::Always, 0},
    {211, "&Windows XP", "", R::Always, 0},
    {212, "Office 200&3", "", R::Always, 0},
    {213, "Visual Studio 200&5", "", R::Always, 0},
    {214, "Visual Studio 200&8", "", R::Always, 0},
    {215, "&Blue Style", "", R::Always, 0},
    {216, "B&lack Style", "", R::Always, 0},
    {217, "&Silver Style", "", R::Always, 0},
    {218, "&Aqua Style", "", R::Always, 0},
    {219, "Windows &7", "", R::Always, 0},
    {kCmdLookPlaceholder, "Default", "", R::Never, 0},
    {kCmdResetLayout, "Reset Window Layout", "Reset window layout to default\nReset Window Layout", R::Always, 0},
    {kCmdVexilonSettings, "Vexilon Settings", "Open Vexilon setting\nOpen Vexilon setting", R::Project, 0},
    {kCmdChangeChip, "Change Chip Name", "Change Chip Name\nChange Chip Name", R::Project, 0},
    // The LED settings component here edits the Vexilon settings only: these two stay off.
    {kCmdPatternEvents, "Pattern Event Settings", "Open Pattern Event Setting\nOpen Pattern Event Setting", R::Never,
     0},
    {kCmdRuntimeCurves, "Run-Time Curve Settings", "Open Run-Time Curve Setting\nOpen Run-Time Curve Setting", R::Never,
     0},
    {BuildSession::kCmdBuild, "&Build Project", "Build Project\nBuild Project", R::Project, 0},
    {BuildSession::kCmdRebuild, "&Rebuild Project", "Clean and build project\nRebuild project", R::Project, 0},
    {BuildSession::kCmdStopBuild, "Stop Build", "Stop build project\nStop project", R::Building, 0},
    {BuildSession::kCmdConfigBuildTool, "Build Settings...", "View build settings", R::NoBuild, 0},
    {BuildSession::kCmdUseNewTool, "Use New Tonewright", "Use new Tonewright to build project", R::Project, 0},
    {BuildSession::kCmdUseOldTool, "Use Old Tonewright", "Use old Tonewright to build project", R::Project, 0},
    {kCmdUserGuide, "Open Soundbench User Guide", "Open Soundbench User Guide\nHelp", R::Always, 0},
    {kCmdAbout, "&About Soundbench...", "Display program information, version number and copyright\nAbout", R::Always,
     0},
};

// The keys in the resource's order, then Ctrl+S: every key a menu text shows runs its item, and
// "Save Project" shows Ctrl+S, which the resource's table lacks (a designer who pressed it would
// believe the project saved).
const std::vector<S_Accelerator> kAccelerators = {
    {Qt::CTRL | Qt::Key_C, kCmdCopy},
    {Qt::CTRL | Qt::Key_X, kCmdCut},
    {QKeyCombination(Qt::Key_Delete), kCmdDelete},
    {Qt::CTRL | Qt::Key_V, kCmdPaste},
    {Qt::CTRL | Qt::Key_Z, kCmdUndo},
    {Qt::CTRL | Qt::Key_Y, kCmdRedo},
    {Qt::CTRL | Qt::Key_A, kCmdSelectAll},
    {Qt::CTRL | Qt::Key_F, kCmdFind},
    {Qt::CTRL | Qt::Key_H, kCmdReplace},
    {Qt::CTRL | Qt::Key_S, kCmdSaveProject},
};

// No edit command is enabled during a build or without a project file. In plug-in modes 0 and 1 a
// command follows its bit in editBits, so editBits 0 disables every edit row. Any other mode
// enables them all whatever the bits are.
bool EditEnabled(uint32_t bit, const S_CommandInputs& in) {
    if (in.building || !in.projectFileExists) return false;
    if (in.pluginMode == 0 || in.pluginMode == 1) return (in.editBits & bit) != 0;
    return true;
}

}  // namespace

const std::vector<S_FrameCommand>& FrameCommands() { return kCommands; }

const std::vector<S_Accelerator>& Accelerators() { return kAccelerators; }

// A linear scan returning the address of a row inside kCommands, which stays valid as long as that
// table lives.
const S_FrameCommand* FindFrameCommand(int id) {
    for (const S_FrameCommand& command : kCommands)
        if (command.id == id) return &command;
    return nullptr;
}

QString CommandPrompt(const S_FrameCommand& command) {
    // Text before the first line feed; a prompt without one is returned whole. For example, "Undo
    // the last action\nUndo" gives "Undo the last action".
    return QString::fromUtf8(command.prompt).section(QLatin1Char('\n'), 0, 0);
}

QString CommandTooltip(const S_FrameCommand& command) {
    const QString prompt = QString::fromUtf8(command.prompt);
    // Everything after the first line feed, or the whole prompt when there is none. Rows such as
    // Output View therefore get the same text as prompt and tooltip.
    return prompt.contains(QLatin1Char('\n')) ? prompt.section(QLatin1Char('\n'), 1) : prompt;
}

S_CommandState CommandState(int id, const S_CommandInputs& in) {
    S_CommandState state;
    // Recent-file entries have no row, so they are handled before the lookup: always enabled,
    // never checked.
    if (id >= kCmdRecentFirst && id <= kCmdRecentLast) {
        state.enabled = true;
        return state;
    }
    const S_FrameCommand* command = FindFrameCommand(id);
    // An unknown id comes back disabled and unchecked.
    if (!command) return state;
    switch (command->rule) {
    case R::Always: state.enabled = true; break;
    case R::NoBuild: state.enabled = !in.building; break;
    // Project also needs no build running, while ProjectFile needs only the file. During a build,
    // Save Project is off but ProjectFile rows stay on.
    case R::Project: state.enabled = in.projectFileExists && !in.building; break;
    case R::ProjectFile: state.enabled = in.projectFileExists; break;
    case R::Edit: state.enabled = EditEnabled(command->editBit, in); break;
    case R::Building: state.enabled = in.building; break;
    case R::Never: break;
    }
    // The check mark is set apart from enablement, so a disabled row can still show checked. For
    // example, look 214 checks only row 214, and a look outside 209 to 219 checks none of them.
    if (id == kCmdOutputView) state.checked = in.outputVisible;
    else if (id == kCmdDebugView) state.checked = in.debugVisible;
    else if (id >= kCmdLookFirst && id <= kCmdLookLast) state.checked = in.look == id;
    else if (id == BuildSession::kCmdUseNewTool) state.checked = in.buildTool == AppState::kNewBuildTool;
    else if (id == BuildSession::kCmdUseOldTool) state.checked = in.buildTool == AppState::kOldBuildTool;
    return state;
}
