// The main frame's commands as one table (id, menu text, status prompt and tooltip, edit bit, the
// rule that enables it) and the enable/check decision as one pure function of the frame's state.
//
//   const S_CommandState s = CommandState(kCmdSaveProject, inputs);
//   action->setEnabled(s.enabled);
#pragma once

#include <QKeyCombination>
#include <QString>
#include <cstdint>
#include <vector>

// Ids beyond the project commands (ProjectService.h) and the build commands (BuildSession.h).
enum : int {
    kCmdExit = 57665,
    kCmdUndo = 57643,
    kCmdRedo = 57644,
    kCmdCut = 57635,
    kCmdCopy = 57634,
    kCmdPaste = 57637,
    kCmdDelete = 32809,
    kCmdSelectAll = 57642,
    kCmdFind = 57636,
    kCmdReplace = 57641,
    kCmdOutputView = 207,
    kCmdDebugView = 32826,
    kCmdLookFirst = 209,
    kCmdLookLast = 219,
    kCmdLookDefault = 214,
    kCmdLookPlaceholder = 32806,
    kCmdResetLayout = 32808,
    kCmdVexilonSettings = 32782,
    kCmdChangeChip = 32821,
    kCmdPatternEvents = 32783,
    kCmdRuntimeCurves = 32784,
    kCmdUserGuide = 32824,
    kCmdAbout = 57664,
};

// When a command is enabled.
enum class E_EnableRule {
    Always,
    NoBuild,      // no build running
    Project,      // the project file exists and no build is running
    ProjectFile,  // the project file exists
    Edit,         // the edit rule (the current plug-in's mode and edit bits)
    Building,     // while a build runs
    Never,
};

struct S_FrameCommand {
    int id;
    const char* text;    // menu text ("&" marks the mnemonic, "\t" the shortcut shown)
    const char* prompt;  // status prompt "\n" tooltip (one text when both are the same)
    E_EnableRule rule;
    uint32_t editBit;  // PLUGIN_EDIT_ bit of an edit command, else 0
};
// Every command with an entry in a menu, the tool bar or the accelerators.
const std::vector<S_FrameCommand>& FrameCommands();
// The row of an id; null when there is none (the recent entries have no row).
const S_FrameCommand* FindFrameCommand(int id);
// The status prompt and the tooltip of a row.
QString CommandPrompt(const S_FrameCommand& command);
QString CommandTooltip(const S_FrameCommand& command);

// The accelerator table of the frame's resource and the key "Save Project" shows (Ctrl+S): a key
// and the command it runs, no more.
struct S_Accelerator {
    QKeyCombination key;
    int id;
};
const std::vector<S_Accelerator>& Accelerators();

// What the decision depends on.
struct S_CommandInputs {
    bool projectFileExists = false;
    bool building = false;
    bool outputVisible = false;
    bool debugVisible = false;
    int look = kCmdLookDefault;
    int buildTool = 1;      // AppState: 1 old, 0 new
    int pluginMode = 0;     // the current plug-in's mode (1 text mode)
    uint32_t editBits = 0;  // its edit state (what it offers in either mode)
};
struct S_CommandState {
    bool enabled = false;
    bool checked = false;
};
S_CommandState CommandState(int id, const S_CommandInputs& in);
