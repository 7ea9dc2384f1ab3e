// BuildSession: the main frame's build. A build saves the project through every plug-in, lets them
// prepare their links, then runs the build tool on the project's tool project (.twp) in a worker
// thread. The worker reads the tool's output line by line, sorts each line into the output and
// debug panes by its marker, turns progress pairs into the status bar's percentage, counts warnings
// and errors and ends with one banner. Everything it shows goes with platform::SendMessage to the
// frame's target, so the worker waits until the UI thread has handled it. The tool's lines go in
// batches: those that arrive within kBatchMs of the first of a batch, handed over together (in
// their order, none held longer than that), and the percentage at most every kProgressMs.
//
// It carries the build of the frame class CMainFrame: OnBuild, OnStopBuild, StartBuild,
// RunBuildThread, OnConfigBuildTool and OnSelectBuildTool keep their names.
//
//   BuildSession build(app, links, host, frame, &saver, &dialog);
//   build.OnBuild(BuildSession::kCmdBuild);      // GUI mode: returns at once; command-line mode: after the tool
//   ...
//   build.StopAndJoin();                          // closing the frame
#pragma once

#include "BuildCommand.h"
#include "workbench/base/ManageThread.h"

#include <QString>
#include <QStringList>
#include <atomic>
#include <string>
#include <vector>

class AppState;
class CLinkManager;
class FrameController;
class PluginHost;
struct S_PaneLine;

// Saves the project through the plug-ins and the project file (the projects part provides it).
class ProjectSaver {
public:
    virtual ~ProjectSaver() = default;
    // 1 when saved; no question about a forced rebuild is asked.
    virtual int SaveProject() = 0;
};

// Shows the build-settings dialog with the current macros (the dialogs part provides it).
class BuildSettingsDialog {
public:
    virtual ~BuildSettingsDialog() = default;
    virtual void Show(const BuildMacros& macros) = 0;
};

class BuildSession {
public:
    // Command ids.
    static constexpr int kCmdConfigBuildTool = 223;
    static constexpr int kCmdBuild = 225;
    static constexpr int kCmdRebuild = 226;
    static constexpr int kCmdUseNewTool = 32801;
    static constexpr int kCmdUseOldTool = 32802;
    static constexpr int kCmdStopBuild = 32827;
    // How long one wait for output lasts before the stop request is looked at again.
    static constexpr int kReadSliceMs = 50;
    // The longest a line of the tool waits for the ones after it, so they are handed over together.
    static constexpr int kBatchMs = 15;
    // The shortest time between two percentages sent while the tool runs.
    static constexpr int kProgressMs = 200;
    // Command-line mode prints the build's progress each time it moved on by this many percent.
    static constexpr int kConsoleProgressStep = 5;

    BuildSession(AppState& app, CLinkManager& links, PluginHost& host, FrameController& frame, ProjectSaver* saver,
                 BuildSettingsDialog* dialog);
    // Stops a running build and joins it.
    ~BuildSession();
    BuildSession(const BuildSession&) = delete;
    BuildSession& operator=(const BuildSession&) = delete;

    // Build (225) or Rebuild (226): save, prepare, macros, the forced-rebuild flag, StartBuild.
    void OnBuild(int id);
    void OnStopBuild();
    // Command-line mode: from now on SIGINT, SIGTERM and SIGHUP stop a running build as the stop
    // command does (the tool then removes its queue and work folders, and its exit code tells the
    // signal); without a build running they end the program as before.
    void StopOnSignals();
    void OnConfigBuildTool();
    void OnSelectBuildTool(int id);
    // Composes the tool's command and starts the worker; 0 when the tool project is missing.
    int StartBuild();
    // Waits for the worker, delivering its messages meanwhile (the UI thread's join).
    void Join();
    // Stops a running build, then joins (closing the frame).
    void StopAndJoin();

    bool IsBuilding() const { return m_building != 0; }
    // The tool's exit code of the last build that ran it (128 + signal when a signal ended it);
    // -1 while no tool ran.
    int LastToolExitCode() const { return m_lastExitCode; }
    // How the last build ended, for the status bar's progress: none yet, clean, with warnings,
    // failed (errors or a failing tool), or stopped by the user.
    enum E_Outcome : int { kOutcomeNone, kOutcomeClean, kOutcomeWarnings, kOutcomeFailed, kOutcomeStopped };
    E_Outcome LastOutcome() const { return static_cast<E_Outcome>(m_outcome.load()); }
    // A project opened or closed: the last build was another project's, the status is Idle again.
    void ForgetOutcome() {
        if (!IsBuilding()) m_outcome = kOutcomeNone;
    }
    const BuildMacros& Macros() const { return m_macros; }
    const QString& CommandText() const { return m_commandText; }
    const QString& Program() const { return m_program; }
    const QStringList& Arguments() const { return m_arguments; }
    const QString& WorkingFolder() const { return m_workingFolder; }

private:
    static void StopBySignal(int signal);
    void FillMacros();
    void RunBuildThread();
    // The parts of one run of the tool: its stop, its counts, the panes' pacing.
    struct S_StopEscalation;
    struct S_BuildTally;
    struct S_PanePacing;
    // Sorts one line of the tool into the batch and the tally.
    void TakeToolLine(const std::string& bytes, S_BuildTally& tally, S_PanePacing& pacing);
    // Sends the batch or the percentage when due.
    void PaceSends(S_PanePacing& pacing);
    // The closing percentage, the outcome and the banner.
    void ReportBuildEnd(const QString& kind, bool stopped, int exitCode, S_BuildTally& tally, double elapsed);
    void Send(uint32_t message, uintptr_t wParam, intptr_t lParam);
    void SendText(bool toOutput, bool toDebug, const QString& text, int level);
    // Hands the batch's lines over in one message and empties it.
    void SendLines(std::vector<S_PaneLine>& lines);

    AppState& m_app;
    CLinkManager& m_links;
    PluginHost& m_host;
    FrameController& m_frame;
    ProjectSaver* m_saver;
    BuildSettingsDialog* m_dialog;

    std::atomic<int> m_building{0};
    std::atomic<int> m_stopRequested{0};
    int m_buildKind = 1;    // 1 build, 0 rebuild
    QString m_commandText;  // "\"tool\" args \"file.twp\"", for messages
    QString m_program;
    QStringList m_arguments;  // what is actually started, the .twp name last
    QString m_workingFolder;
    QString m_projectFile;  // where an end without errors clears EnforceRebuild
    BuildMacros m_macros;
    std::atomic<int> m_lastExitCode{-1};
    std::atomic<int> m_outcome{kOutcomeNone};
    CManageThread m_worker;
};
