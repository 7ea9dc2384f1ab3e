/*
 * Splits the program's arguments into flags and plain parameters, and sets the switches of
 * S_CommandOptions from each flag through the kOptions table. Each switch is written as a trace
 * line to the console. RunCommandLineProject resolves and checks a project path, opens the project
 * and, when asked, starts a build. CommandLineExitCode then folds the tool's code, the start-up
 * result and the build request into one exit code.
 */
#include "CommandLine.h"

#include "AppState.h"
#include "BuildSession.h"
#include "ProjectService.h"
#include "interfaces/PluginInterface.h"

#include <QDir>
#include <QFileInfo>
#include <iterator>

namespace {

// One option row: name, description, help example (null: not in the help), the switch it sets and
// whether its trace line needs the debug switch.
struct S_OptionRow {
    const char* name;
    const char* description;
    const char* example;
    uint32_t traceMessage;
    bool traceOnlyWithDebug;
};
// A row's index is the id that SetSwitch switches on: 0 help, 1 build, 2 rebuild, and 3 to 5 the
// console switches. Table and switch must keep the same order.
constexpr S_OptionRow kOptions[] = {
    // The help lists the two options that open a project; "-h" itself needs no example.
    {"h", "Show Help Information", nullptr, UWM_DEBUG_LOG, false},
    // The examples' path is the help's fixed text, whatever the system.
    {"build", "Open project and run build", "\"C:\\Proj\\Proj.sbp\" -Build", UWM_DEBUG_LOG, true},
    {"rebuild", "Open project and run rebuild", "\"C:\\Proj\\Proj.sbp\" -ReBuild", UWM_DEBUG_LOG, true},
    {"show_debug_message", "Show Debug Message", nullptr, UWM_OUTPUT_LOG, false},
    {"write_stdout", "Show Message using StdOut Console", nullptr, UWM_DEBUG_LOG, true},
    {"append_status", "Append message status to title", nullptr, UWM_DEBUG_LOG, true},
};

void SetSwitch(size_t id, S_CommandOptions* options) {
    switch (id) {
    case 0: options->help = true; break;
    case 1: options->build = true; break;
    case 2: options->rebuild = true; break;
    case 3: options->console.showDebug = true; break;
    case 4: options->console.writeStdout = true; break;
    case 5: options->console.appendStatus = true; break;
    default: break;
    }
}

}  // namespace

S_CommandLine ParseCommandLine(const QStringList& arguments) {
    S_CommandLine line;
    for (const QString& argument : arguments) {
        // The "--" test comes first, so "--build" loses both dashes. A lone "-" becomes an empty
        // flag, which ParseCommandOptions skips.
        if (argument.startsWith(QLatin1String("--"))) line.flags << argument.mid(2);
        else if (argument.startsWith(QLatin1Char('-'))) line.flags << argument.mid(1);
        else line.parameters << argument;
    }
    return line;
}

int ParseCommandOptions(const QStringList& flags, S_CommandOptions* options, std::FILE* out) {
    options->console.commandLineMode = true;
    for (const QString& raw : flags) {
        const QString flag = raw.trimmed();
        if (flag.isEmpty()) continue;
        // An "=" anywhere takes precedence over a ":" as the cut, and the value after the cut is
        // ignored, so "Build=yes" sets build.
        qsizetype cut = flag.indexOf(QLatin1Char('='));
        if (cut < 0) cut = flag.indexOf(QLatin1Char(':'));
        const QString name = cut < 0 ? flag : flag.left(cut);
        size_t id = std::size(kOptions);
        for (size_t i = 0; i < std::size(kOptions); ++i)
            if (name.compare(QLatin1String(kOptions[i].name), Qt::CaseInsensitive) == 0) id = i;
        if (id == std::size(kOptions)) {
            WriteConsoleMessage(options->console, PLUGIN_LEVEL_WARNING,
                                QStringLiteral("Can't support the param string: \"%1\". Please use -h to show how "
                                               "to use it.")
                                    .arg(name),
                                UWM_OUTPUT_LOG, out);
            return kExitUnknownOption;
        }
        SetSwitch(id, options);
        const S_OptionRow& row = kOptions[id];
        // Flags apply in order, so a debug-only trace line appears only when show_debug_message
        // came earlier on the command line.
        if (!row.traceOnlyWithDebug || options->console.showDebug)
            WriteConsoleMessage(options->console, PLUGIN_LEVEL_INFORMATION,
                                QStringLiteral("Get command string: [%1]").arg(QLatin1String(row.name)),
                                row.traceMessage, out);
    }
    return 0;
}

void PrintCommandHelp(const QString& programFileName, std::FILE* out) {
    // Our own fixed text, written as it stands (line ends included).
    std::string text = "\r\n=======================\r\nExample to use command:\r\n====================\r\n";
    for (const S_OptionRow& row : kOptions) {
        // Only the build and rebuild rows carry an example, so the help lists just those two.
        if (!row.example) continue;
        text += QStringLiteral("\n@ %1\r\nEx. \"%2\" %3\r\n")
                    .arg(QLatin1String(row.description), programFileName, QLatin1String(row.example))
                    .toStdString();
    }
    text += "\n";
    std::fwrite(text.data(), 1, text.size(), out);
    std::fflush(out);
}

int RunCommandLineProject(const QString& projectPath, const S_CommandOptions& options, AppState& app,
                          ProjectService& projects, BuildSession* build) {
    const S_ConsoleOptions& console = options.console;
    QString path = projectPath;
    if (QFileInfo(path).isRelative()) {
        const QString current = QDir::currentPath();
        if (console.showDebug) {
            WriteConsoleMessage(console, PLUGIN_LEVEL_INFORMATION, QStringLiteral("Path is relative: \"%1\"").arg(path),
                                UWM_DEBUG_LOG);
            WriteConsoleMessage(console, PLUGIN_LEVEL_INFORMATION,
                                QStringLiteral("Current directory: \"%1\"").arg(current), UWM_DEBUG_LOG);
        }
        // A relative path is resolved against the current directory and cleaned, so
        // "../Proj/Proj.sbp" given in /work/sub becomes /work/Proj/Proj.sbp.
        path = QDir::cleanPath(QDir(current).absoluteFilePath(path));
    }
    if (!QFileInfo::exists(path)) {
        WriteConsoleMessage(console, PLUGIN_LEVEL_ERROR, QStringLiteral("Project path is not exist: \"%1\"").arg(path),
                            UWM_OUTPUT_LOG);
        return kExitNoProject;
    }
    if (console.showDebug)
        WriteConsoleMessage(console, PLUGIN_LEVEL_INFORMATION, QStringLiteral("Project path: \"%1\"").arg(path),
                            UWM_OUTPUT_LOG);
    QString device;
    // Either a device that cannot be read or one that is not supported gives kExitNoDevice, before
    // the app's project path or chip name is set.
    if (!projects.ReadProjectDevice(path, &device) || !projects.CheckDeviceSupported(device)) return kExitNoDevice;
    app.SetProjectPath(path, AppState::kProjectFile);
    app.SetChipName(device);
    if (projects.OpenProjectAndReport(path, device) != 1) return kExitOpenFailed;
    if (console.showDebug)
        WriteConsoleMessage(console, PLUGIN_LEVEL_INFORMATION,
                            QStringLiteral("Build and run Tonewright using old format"), UWM_DEBUG_LOG);
    app.SetBuildTool(AppState::kOldBuildTool);
    // When opening had to make the tool project anew, a requested build is refused with
    // kExitBuildNotRun instead of running.
    if ((options.build || options.rebuild) && projects.ToolProjectMadeAnew()) {
        WriteConsoleMessage(console, PLUGIN_LEVEL_ERROR,
                            QStringLiteral("Nothing is built: the project's resource list was missing."),
                            UWM_OUTPUT_LOG);
        return kExitBuildNotRun;
    }
    // Build takes precedence when both switches are set. Without a session nothing is built and 0
    // is returned.
    if (build && options.build) build->OnBuild(BuildSession::kCmdBuild);
    else if (build && options.rebuild) build->OnBuild(BuildSession::kCmdRebuild);
    return 0;
}

int CommandLineExitCode(int toolExitCode, int startupResult, bool buildAsked) {
    // Tool code -1 with start-up result 4 gives 4, and -1 with 0 and a requested build gives 7.
    // Any code the tool returned, 0 included, takes precedence.
    if (toolExitCode != -1) return toolExitCode;
    if (startupResult != 0) return startupResult;
    return buildAsked ? kExitBuildNotRun : 0;
}
