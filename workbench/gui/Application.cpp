#include "Application.h"

#include "MainFrame.h"
#include "OpenMessageServer.h"
#include "QtMessageBox.h"
#include "QuitOnSignals.h"
#include "workbench/AppState.h"
#include "workbench/CommandLine.h"
#include "workbench/Preferences.h"
#include "platform/MessageBox.h"
#include "platform/Module.h"
#include "platform/NamedLock.h"
#include "platform/ProfileFile.h"

#include <QApplication>
#include <QFileInfo>
#include <QProcess>
#include <filesystem>

// Left out on this system: common controls, Windows sockets (so the sockets message is never
// shown), OLE and the rich-edit control, task-bar thumbnails and the application user model id.

namespace {

// The saved window state kept by the frame below the preferences' "Settings" group.
constexpr const char* kLayoutKeys[] = {"Geometry", "WindowState"};

QString ProgramFile(const char* argv0) {
    const std::string self = platform::ModuleFileName(platform::ProgramModule());
    if (!self.empty()) return QString::fromStdString(self);
    return QFileInfo(QString::fromLocal8Bit(argv0)).absoluteFilePath();
}

}  // namespace

void OpenGivenProject(const QString& given, AppState& app, ProjectService& projects) {
    QString path = given;
    if (QFileInfo(path).isRelative() && QFileInfo::exists(QFileInfo(path).absoluteFilePath()))
        path = QFileInfo(path).absoluteFilePath();
    QString device;
    if (!projects.ReadProjectDevice(path, &device) || !projects.CheckDeviceSupported(device)) return;
    app.SetProjectPath(path, AppState::kProjectFile);
    app.SetChipName(device);
    projects.OpenProjectAndReport(path, device);
}

QStringList RestartArguments(const QString& projectPath) {
    if (!projectPath.isEmpty() && QFileInfo(projectPath).isFile()) return {projectPath};
    return {};
}

void ResetSavedLayout(const AppState& app) {
    Preferences preferences;
    for (const char* key : kLayoutKeys)
        preferences.SetValue(Preferences::kSettings, QString::fromUtf8(key), QVariant());
    const QString layout = app.GetAppPath(AppState::kProgramFolder) + QStringLiteral("/SoundbenchLayout.ini");
    if (QFileInfo(layout).isFile()) {
        for (const std::string& entry : GetProfileSection(layout.toStdString(), "Settings")) {
            const size_t eq = entry.find('=');
            if (eq == std::string::npos) continue;
            preferences.SetValue(Preferences::kSettings, QString::fromStdString(entry.substr(0, eq)),
                                 QString::fromStdString(entry.substr(eq + 1)));
        }
    }
    preferences.Sync();
}

int RunSoundbench(int argc, char** argv) {
    QStringList arguments;
    for (int i = 1; i < argc; ++i) arguments << QString::fromLocal8Bit(argv[i]);
    const S_CommandLine line = ParseCommandLine(arguments);

    AppState app;
    app.SetProgramPath(ProgramFile(argv[0]));
    app.LoadProgramSettings();

    S_CommandOptions options;
    const bool commandLine = !line.flags.isEmpty();
    if (commandLine) {
        if (const int result = ParseCommandOptions(line.flags, &options)) return result;
        if (options.help) {
            PrintCommandHelp(QFileInfo(app.ProgramPath()).fileName());
            return 0;
        }
        // The hidden frame needs no display.
        if (!qEnvironmentVariableIsSet("QT_QPA_PLATFORM")) qputenv("QT_QPA_PLATFORM", "offscreen");
    }

    // Qt gets the program name only: the user's options are ours, never Qt's.
    int qtArgc = 1;
    char* qtArgv[] = {argv[0], nullptr};
    QApplication application(qtArgc, qtArgv);

    MainFrame frame(app, options.console);
    if (!commandLine) InstallQtMessageBoxes(&frame);
    frame.CreateHost();

    if (commandLine) {
        if (line.parameters.isEmpty()) {
            frame.Controller().WriteConsole(PLUGIN_LEVEL_WARNING,
                                            QStringLiteral("Please pass the project path as parameter."));
            return kExitNoProject;
        }
        frame.Build().StopOnSignals();
        const int startup =
            RunCommandLineProject(line.parameters.constFirst(), options, app, frame.Projects(), &frame.Build());
        return CommandLineExitCode(frame.Build().LastToolExitCode(), startup, options.build || options.rebuild);
    }

    // From here on the window's clean-up runs on the termination signals too.
    const QuitOnSignals quitOnSignals;
    {
        Preferences preferences;
        app.LoadRecentProjects(preferences);
    }
    if (!line.parameters.isEmpty()) {
        // One editor per project: a workbench that has it open already comes forward instead.
        const QString given = QFileInfo(line.parameters.constFirst()).absoluteFilePath();
        if (OpenMessageServer::FindWorkbenchWith(QString::fromStdString(RuntimeFolder()), given) != 0) {
            platform::ShowMessageBox(nullptr, OpenElsewhereText(given).toStdString(), app.ProgramName().toStdString(),
                                     platform::MB_OK | platform::MB_ICONINFORMATION);
            InstallQtMessageBoxes(nullptr);
            return 0;
        }
        OpenGivenProject(line.parameters.constFirst(), app, frame.Projects());
    }
    frame.LoadWindowState();
    // Without a private runtime folder the question of other programs simply gets no answer.
    frame.StartOpenMessageServer(QString::fromStdString(RuntimeFolder()));
    frame.UpdateTitle();
    frame.show();
    const int result = application.exec();
    {
        Preferences preferences;
        app.SaveRecentProjects(preferences);
        preferences.Sync();
    }
    InstallQtMessageBoxes(nullptr);
    if (frame.ResetLayoutRequested()) {
        ResetSavedLayout(app);
        // Started as an argument vector: the project path stays one argument, nothing is written
        // into a shared folder and no shell reads it.
        if (frame.RestartRequested())
            QProcess::startDetached(app.ProgramPath(), RestartArguments(frame.RestartProject()));
    }
    return result;
}
