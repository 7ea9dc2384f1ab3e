// MainFrame: the workbench's main window. It owns the workbench's parts (link manager, LED/PWM
// settings bridge, plug-in host, frame controller, project commands, build session), builds the menu
// bar, tool bar, status bar and the "Output" and "Debug" panes, routes every command through one
// table, and gives the host its client area: a tab bar over a page area that the plug-ins' pages live
// in. In command-line mode the frame is never shown.
//
// MainFrame carries the frame class CMainFrame with the workbench's parts it owns: the window, its
// commands (OnCommand routes each, UpdateCommandStates enables them, UpdateTitle, OnApplicationLook)
// are here; the message handlers (OnOutputLog and OnDebugLog as OnLog, OnLocate,
// OnQuerySharedTables, OnOpenMessage, OnBuildProgress, OnBuildState, OnRefreshTitle,
// ClearOutputPane, ClearDebugPane) are FrameController's; the build (OnBuild, OnStopBuild,
// StartBuild, RunBuildThread, OnConfigBuildTool, OnSelectBuildTool) is BuildSession's, with
// FillBuildMacros and GetToolPaths in BuildCommand.h; the project commands (OnNewProject, ...)
// are ProjectService's.
// The host view CChildView is PluginHost, its tab control CChildTabCtrl the tab bar and page area
// here (TabSink); the output panes COutputWnd with their COutputListCtrl are PaneModel and PaneView.
#pragma once

#include "workbench/BuildSession.h"
#include "workbench/FrameCommands.h"
#include "workbench/FrameController.h"
#include "workbench/LinkManager.h"
#include "workbench/PluginHost.h"
#include "workbench/ProjectService.h"
#include "workbench/VexilonSettingsBridge.h"

#include <QMainWindow>
#include <QStringList>
#include <map>
#include <memory>

class AppState;
class OpenMessageServer;
class PaneView;
class QAction;
class QDockWidget;
class QMenu;
class QProgressBar;
class QTabBar;
class QTimer;
class QToolBar;
class ResumeWatch;
class StatusIndicators;

// The HTML user guide installed beside the program folder ("Doc/Soundbench GUI User Guide.html").
QString UserGuidePath(const QString& programFolder);

class MainFrame : public QMainWindow, public TabSink, public FrameView, public HostMessages {
public:
    static constexpr int kMinimumWidth = 800;
    static constexpr int kMinimumHeight = 540;
    static constexpr int kRecentTextWidth = 400;
    static constexpr int kRelayoutDelayMs = 100;

    MainFrame(AppState& app, const S_ConsoleOptions& console);
    ~MainFrame() override;

    // Loads the plug-ins into the client area; false when there are none.
    bool CreateHost();
    // Replaces the seams of the project commands (by default the Qt file dialogs, the project
    // dialogs and the desktop's file manager); a null member keeps the default.
    void SetProjectSeams(const S_ProjectSeams& seams);
    // Answers "Soundbench_OpenMessage" on a private local socket (GUI mode).
    bool StartOpenMessageServer(const QString& runtimeFolder, QString* error = nullptr);
    // Shows the window over the others (another program asked for the project open here).
    void BringForward();

    AppState& App() { return m_app; }
    CLinkManager& Links() { return m_links; }
    PluginHost& Host() { return *m_host; }
    FrameController& Controller() { return *m_controller; }
    VexilonSettingsBridge& Leds() { return m_leds; }
    ProjectService& Projects() { return *m_projects; }
    BuildSession& Build() { return *m_build; }
    QWidget* PageArea() { return m_pageArea; }
    QTabBar* Tabs() { return m_tabs; }
    QToolBar* ToolBar() { return m_toolBar; }
    QMenu* RecentMenu() { return m_recentMenu; }
    QMenu* ViewMenu() { return m_viewMenu; }
    QAction* Action(int id) const;
    PaneView* PaneList(FrameView::Pane pane) const;
    QDockWidget* Dock(FrameView::Pane pane) const;
    QProgressBar* ProgressPane() const { return m_progressBar; }
    OpenMessageServer* OpenMessages() const { return m_openServer.get(); }
    // The CAP, NUM and SCRL indicators of the status bar (GUI mode; null in command-line mode).
    StatusIndicators* Indicators() const { return m_indicators; }
    // What hears the desktop's resume from suspend (GUI mode; null in command-line mode).
    ResumeWatch* Resume() const { return m_resume.get(); }
    // After a resume from suspend: the current look is applied again.
    void OnResumed();

    // Runs a command of the table (or a recent entry); one that reads, saves, builds or closes the
    // project first has every page take what its open editors hold (CommitPendingEdits).
    void OnCommand(int id);
    // Every page takes the values of its open editors; false when one refused a value (the page
    // said why) and the command that asked stops.
    bool CommitPendingEdits();
    // Enables and checks every action from the frame's current state.
    void UpdateCommandStates();
    // The status bar's progress: idle, running, or how the last build ended (done, warnings, failed,
    // stopped), its text and colour saying which.
    void UpdateProgressState();
    S_CommandInputs CommandInputs();
    void UpdateTitle();
    int CurrentLook() const { return m_look; }
    void OnApplicationLook(int id);

    // TabSink.
    QWidget* HostWidget() override { return m_pageArea; }
    void AppendTab(const QString& text, int image, quint32 data) override;
    int TabCount() override;
    quint32 TabData(int index) override;
    void SelectTab(int index) override;
    void SetTabsVisible(bool visible) override;
    // FrameView.
    void PaneChanged(FrameView::Pane pane) override;
    bool IsOutputPaneVisible() override;
    void ShowOutputPane() override;
    void SetProgress(int percent) override;
    void RefreshTitle() override { UpdateTitle(); }
    // HostMessages.
    void ShowMessageBox(const QString& text, int level) override;
    void OutputRow(const QString& text, int level) override;

    int Progress() const { return m_progress; }
    // "Reset Window Layout": the saved layout is replaced at exit, and with restart the program
    // starts again (opening the project when it still exists).
    bool ResetLayoutRequested() const { return m_resetLayout; }
    bool RestartRequested() const { return m_restart; }
    const QString& RestartProject() const { return m_restartProject; }
    // Restores / stores the window geometry and dock state (GUI mode). Without a stored geometry
    // (a first start, a reset layout) the window takes about 80 % of the screen's free area, centred.
    void LoadWindowState();
    void FitFirstStart();
    void SaveWindowState();

protected:
    bool event(QEvent* event) override;
    bool eventFilter(QObject* watched, QEvent* event) override;
    void closeEvent(QCloseEvent* event) override;
    void focusInEvent(QFocusEvent* event) override;

private:
    void BuildMenus();
    void BuildToolBar();
    void BuildStatusBar();
    void BuildPanes();
    QAction* MakeAction(int id);
    void FillRecentMenu();
    void OnViewMenuShown();
    void TogglePane(FrameView::Pane pane);
    void OnResetWindowLayout();
    void OnSettingsChanged(int kind);
    void OnChangeChip();
    void OnUserGuide();
    void FitPages();

    AppState& m_app;
    bool m_commandLineMode;
    CLinkManager m_links;
    VexilonSettingsBridge m_leds;
    QTabBar* m_tabs = nullptr;
    QWidget* m_pageArea = nullptr;
    std::unique_ptr<PluginHost> m_host;
    std::unique_ptr<FrameController> m_controller;
    std::unique_ptr<FileChooser> m_chooser;
    std::unique_ptr<ProjectDialogs> m_dialogs;
    std::unique_ptr<ShellOpener> m_shell;
    std::unique_ptr<BuildSettingsDialog> m_buildDialog;
    std::unique_ptr<ProjectService> m_projects;
    std::unique_ptr<BuildSession> m_build;
    std::unique_ptr<OpenMessageServer> m_openServer;
    std::unique_ptr<ResumeWatch> m_resume;
    StatusIndicators* m_indicators = nullptr;
    std::map<int, QAction*> m_actions;
    QMenu* m_recentMenu = nullptr;
    QMenu* m_viewMenu = nullptr;
    QMenu* m_lookMenu = nullptr;
    QToolBar* m_toolBar = nullptr;
    QProgressBar* m_progressBar = nullptr;
    QDockWidget* m_outputDock = nullptr;
    QDockWidget* m_debugDock = nullptr;
    PaneView* m_outputView = nullptr;
    PaneView* m_debugView = nullptr;
    QTimer* m_relayout = nullptr;
    QTimer* m_stateTimer = nullptr;
    QStringList m_recentCopy;
    int m_look = kCmdLookDefault;
    int m_progress = 0;
    int m_shownTab = -1;  // the tab whose page shows; a refused switch selects it again
    bool m_resetLayout = false;
    bool m_restart = false;
    QString m_restartProject;
};
