/*
 * Builds the text of a build run from the application's state. Each row of kMacroRows names a
 * macro and computes its value from AppState; BuildMacroNames, BuildMacroValue and FillBuildMacros
 * all walk that one table. ExpandBuildMacros then substitutes those values into a program or
 * argument text. ComposeBuildCommand picks a kToolRows entry by AppState::BuildTool and takes
 * project, initDir and enable from the stored "Build Options". Load/SaveBuildSettings read and
 * write that preferences section for the settings dialog.
 */
#include "BuildCommand.h"

#include "AppState.h"
#include "Preferences.h"

#include <QFileInfo>

namespace {

// WithExeDirectory inserts this name before the macros are replaced, so it resolves through the
// "$(EXE_DIRECTORY)" row to kProgramParent.
const QString kExeDirectory = QStringLiteral("$(EXE_DIRECTORY)");

// The macros and where their values come from.
struct S_MacroRow {
    const char* name;
    // It takes a non-const AppState because GetProjectPath is non-const; captureless lambdas
    // convert to this pointer.
    QString (*value)(AppState& app);
};
// Every name ends in ")", so none is a substring of another. Replacement still runs in this order,
// so a value that holds a later row's name gets expanded again.
const S_MacroRow kMacroRows[] = {
    {"$(CHIP_NAME)", [](AppState& app) { return app.GetChipName(); }},
    {"$(PROJECT_NAME)", [](AppState& app) { return app.GetProjectName(); }},
    {"$(PROJECT_DIRECTORY)", [](AppState& app) { return app.GetProjectPath(AppState::kProjectFolder); }},
    {"$(PROJECT_PATH)", [](AppState& app) { return app.GetProjectPath(AppState::kProjectFilePath); }},
    {"$(TEMPLATE_DIRECTORY)", [](AppState& app) { return app.GetAppPath(AppState::kTemplateFolder); }},
    {"$(TOOL_DIRECTORY)", [](AppState& app) { return app.GetAppPath(AppState::kToolFolder); }},
    {"$(EXE_DIRECTORY)", [](AppState& app) { return app.GetAppPath(AppState::kProgramParent); }},
    {"$(EXE_DIRECTORY_BIN)", [](AppState& app) { return app.GetAppPath(AppState::kProgramFolder); }},
};

// The build tools by the application's choice.
struct S_ToolRow {
    int buildTool;
    const char* program;
    const char* arguments;
};
// ComposeBuildCommand and GetToolPaths pick rows by index (1 new, 0 old), not by buildTool, so
// this order must stay.
constexpr S_ToolRow kToolRows[] = {
    {AppState::kOldBuildTool, "$(TOOL_DIRECTORY)/Tonewright_V3/Tonewright", "-Hide -Build"},
    {AppState::kNewBuildTool, "$(TOOL_DIRECTORY)/Tonewright_V4/Tonewright", "-Hide -Build -NewFormat"},
};

constexpr const char* kBuildOptions = Preferences::kBuildOptions;
// Stored unexpanded; the macros resolve only when the text is expanded.
const QString kDefaultProject = QStringLiteral("$(PROJECT_DIRECTORY)/../AudioRes/AudioRes.twp");
const QString kDefaultInitDir = QStringLiteral("$(PROJECT_DIRECTORY)");

// A leading "./" or ".\" stands for the folder above the program's.
QString WithExeDirectory(const QString& text) {
    // For example, "./bin/make.sh" becomes "$(EXE_DIRECTORY)/bin/make.sh". "../x" does not match,
    // because its first two characters are "..".
    if (text.startsWith(QLatin1String("./")) || text.startsWith(QLatin1String(".\\")))
        return kExeDirectory + QLatin1Char('/') + text.mid(2);
    return text;
}

}  // namespace

const std::vector<QString>& BuildMacroNames() {
    // The static is built once, on first call, and the initialization is thread-safe.
    static const std::vector<QString> names = [] {
        std::vector<QString> list;
        for (const S_MacroRow& row : kMacroRows) list.push_back(QLatin1String(row.name));
        return list;
    }();
    return names;
}

QString BuildMacroValue(const QString& name, AppState& app) {
    for (const S_MacroRow& row : kMacroRows)
        if (name == QLatin1String(row.name)) return row.value(app);
    return QStringLiteral("(ERROR)");
}

BuildMacros FillBuildMacros(AppState& app) {
    BuildMacros macros;
    // Each call queries AppState again, so project changes since the last call show up.
    for (const QString& name : BuildMacroNames()) macros.emplace_back(name, BuildMacroValue(name, app));
    return macros;
}

QString ExpandBuildMacros(const BuildMacros& macros, const QString& text) {
    // The prefix is rewritten first so that the inserted "$(EXE_DIRECTORY)" is itself replaced
    // below.
    QString out = WithExeDirectory(text);
    for (const auto& [name, value] : macros) out.replace(name, value);
    // A folder value ending in "/" followed by "/x" gives "//". The while loop repeats until none
    // is left, so "///" also ends as "/".
    for (const char* doubled : {"//", "\\\\"}) {
        const QLatin1String pair(doubled);
        while (out.contains(pair)) out.replace(pair, QString(pair.front()));
    }
    // Trimming drops blanks left at the ends when a macro's value is empty.
    return out.trimmed();
}

S_BuildCommand ComposeBuildCommand(const AppState& app, const Preferences& preferences, bool isBuild) {
    S_BuildCommand command;
    // Any value other than kNewBuildTool selects the old tool.
    const S_ToolRow& tool = app.BuildTool() == AppState::kNewBuildTool ? kToolRows[1] : kToolRows[0];
    command.tool = QLatin1String(tool.program);
    command.arguments = QLatin1String(tool.arguments);
    // "-Hide -Build" + " -R " gives "-Hide -Build -R" after trimming.
    if (!isBuild) command.arguments = (command.arguments + QStringLiteral(" -R ")).trimmed();
    const S_BuildSettings stored = LoadBuildSettings(preferences);
    command.project = stored.project;
    command.initDir = stored.initDir;
    command.enable = stored.enable;
    // 3 is the item data of the "Run Tonewright" entry in RunMethods.
    command.runMethod = 3;
    return command;
}

void GetToolPaths(const BuildMacros& macros, QString* newTool, QString* oldTool) {
    *newTool = ExpandBuildMacros(macros, QLatin1String(kToolRows[1].program));
    *oldTool = ExpandBuildMacros(macros, QLatin1String(kToolRows[0].program));
}

int ValidateBuildCommand(const QString& typed, const BuildMacros& macros, QString* warning) {
    // Only the upper-cased ending is tested here, so ".sh" and ".Sh" both pass without the file
    // existing.
    const QString upper = ExpandBuildMacros(macros, typed.trimmed().toUpper());
    for (const char* ending : {".EXE", ".BAT", ".SH"})
        if (upper.endsWith(QLatin1String(ending))) return 1;
    // The expansion is redone in the typed case so the file lookup uses the real path.
    const QFileInfo program(ExpandBuildMacros(macros, typed.trimmed()));
    if (program.isFile() && program.isExecutable()) return 1;
    *warning =
        QStringLiteral("\"Command\": Allows an executable program, .sh, .exe or .bat.\n\n%1\n\nPlease check and fix.")
            .arg(typed);
    return 0;
}

const std::vector<S_RunMethod>& RunMethods() {
    // The item data (1, 2, 0, 3) does not follow list order; the dialog must use data, not index.
    static const std::vector<S_RunMethod> methods = {
        {"Console Application - Run and Capture Output", 1},
        {"Windows GUI Application - Minimize to Run and Wait", 2},
        {"Common Application - Run and No Wait", 0},
        {"Run Tonewright", 3},
    };
    return methods;
}

S_BuildSettings LoadBuildSettings(const Preferences& preferences) {
    S_BuildSettings settings;
    settings.command = preferences.Value(kBuildOptions, QStringLiteral("Command")).toString().trimmed();
    settings.argument = preferences.Value(kBuildOptions, QStringLiteral("Argument")).toString().trimmed();
    settings.project =
        preferences.Value(kBuildOptions, QStringLiteral("Project"), kDefaultProject).toString().trimmed();
    settings.initDir =
        preferences.Value(kBuildOptions, QStringLiteral("InitDir"), kDefaultInitDir).toString().trimmed();
    // Enable defaults to 0 when it is not stored.
    settings.enable = preferences.Value(kBuildOptions, QStringLiteral("Enable"), 0).toInt();
    return settings;
}

void SaveBuildSettings(Preferences& preferences, const S_BuildSettings& settings) {
    // Only Command gets the "./" rewrite, so a later load returns it as "$(EXE_DIRECTORY)/...".
    preferences.SetValue(kBuildOptions, QStringLiteral("Command"), WithExeDirectory(settings.command.trimmed()));
    preferences.SetValue(kBuildOptions, QStringLiteral("Argument"), settings.argument.trimmed());
    preferences.SetValue(kBuildOptions, QStringLiteral("Project"), settings.project.trimmed());
    preferences.SetValue(kBuildOptions, QStringLiteral("InitDir"), settings.initDir.trimmed());
    preferences.SetValue(kBuildOptions, QStringLiteral("Run_Method"), settings.runMethod);
    preferences.SetValue(kBuildOptions, QStringLiteral("Enable"), settings.enable);
}
