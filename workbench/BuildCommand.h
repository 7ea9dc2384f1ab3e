// The build's texts: the build macros and their values, the build tool's program and arguments
// for a build or a rebuild, macro expansion, the check of a typed build command, and the stored
// "Build Options" of the build-settings dialog.
//
//   const BuildMacros macros = FillBuildMacros(app);
//   const S_BuildCommand cmd = ComposeBuildCommand(app, prefs, /*isBuild=*/false);
//   const QString program = ExpandBuildMacros(macros, cmd.tool);   // .../Tool/Tonewright_V3/Tonewright
#pragma once

#include <QString>
#include <utility>
#include <vector>

class AppState;
class Preferences;

// Macro name -> value, in the table's order.
using BuildMacros = std::vector<std::pair<QString, QString>>;

// The eight macro names in table order.
const std::vector<QString>& BuildMacroNames();
// The value of one macro for the application's current state; "(ERROR)" for an unknown name.
QString BuildMacroValue(const QString& name, AppState& app);
// Every macro with its current value (computed afresh on every call).
BuildMacros FillBuildMacros(AppState& app);

// The text with its macros replaced: a leading "./" (or ".\") becomes "$(EXE_DIRECTORY)/", every
// macro in table order, doubled separators folded to one, then trimmed. Unknown names stay.
QString ExpandBuildMacros(const BuildMacros& macros, const QString& text);

struct S_BuildCommand {
    QString tool;       // program, macros unexpanded
    QString arguments;  // "-Hide -Build [-NewFormat] [-R]"
    QString project;    // "Build Options" Project (shown only)
    QString initDir;    // "Build Options" InitDir (shown only)
    int runMethod = 3;
    int enable = 0;
};
// The tool of the application's build-tool choice; isBuild false adds the rebuild option.
S_BuildCommand ComposeBuildCommand(const AppState& app, const Preferences& preferences, bool isBuild);
// The two tool programs (macros expanded) for the save step: new (V4) and old (V3).
void GetToolPaths(const BuildMacros& macros, QString* newTool, QString* oldTool);

// 1 when the typed command is acceptable: its upper-cased expansion ends in ".EXE", ".BAT" or ".SH",
// or it names an executable file. Else 0 and the warning text to show.
int ValidateBuildCommand(const QString& typed, const BuildMacros& macros, QString* warning);
constexpr const char* kBuildSettingsCaption = "Config Build Tool";

// The run methods of the settings dialog, in order, with their item data.
struct S_RunMethod {
    const char* text;
    int data;
};
const std::vector<S_RunMethod>& RunMethods();

// The six "Build Options" entries.
struct S_BuildSettings {
    QString command;
    QString argument;
    QString project;
    QString initDir;
    int runMethod = 3;
    int enable = 0;
};
// All six with their defaults; the build itself reads none of them (its tool, arguments and tool
// project come from the application's choice and the open project), the settings dialog shows them.
S_BuildSettings LoadBuildSettings(const Preferences& preferences);
// Writes all six, trimmed; a leading "./" of Command is stored as "$(EXE_DIRECTORY)/".
void SaveBuildSettings(Preferences& preferences, const S_BuildSettings& settings);
