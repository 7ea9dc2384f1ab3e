// MainFrame: the workbench's main window. It owns the workbench's parts (link manager, plug-in host,
// frame controller, LED/PWM settings bridge, project commands, build session) and gives the host its
// client area: a tab bar and a page area that the plug-ins' pages live in, sized to it. Plug-in
// events reach the frame controller; worker messages are drained by the Qt event loop. In
// command-line mode the frame is never shown.
#pragma once

#include "workbench/BuildSession.h"
#include "workbench/FrameController.h"
#include "workbench/LinkManager.h"
#include "workbench/PluginHost.h"
#include "workbench/ProjectService.h"
#include "workbench/VexilonSettingsBridge.h"

#include <QMainWindow>
#include <memory>

class AppState;
class QTabBar;

class MainFrame : public QMainWindow, public TabSink, public FrameView, public HostMessages {
public:
    MainFrame(AppState& app, const S_ConsoleOptions& console);
    ~MainFrame() override;

    // Loads the plug-ins into the client area; false when there are none.
    bool CreateHost();
    // Replaces the seams of the project commands (by default the Qt file dialogs, the project
    // dialogs and the desktop's file manager); a null member keeps the default.
    void SetProjectSeams(const S_ProjectSeams& seams);

    AppState& App() { return m_app; }
    CLinkManager& Links() { return m_links; }
    PluginHost& Host() { return *m_host; }
    FrameController& Controller() { return *m_controller; }
    VexilonSettingsBridge& Leds() { return m_leds; }
    ProjectService& Projects() { return *m_projects; }
    BuildSession& Build() { return *m_build; }
    QWidget* PageArea() { return m_pageArea; }
    QTabBar* Tabs() { return m_tabs; }

    // TabSink.
    QWidget* HostWidget() override { return m_pageArea; }
    void AppendTab(const QString& text, int image, quint32 data) override;
    int TabCount() override;
    quint32 TabData(int index) override;
    void SelectTab(int index) override;
    void SetTabsVisible(bool visible) override;
    // FrameView (the panes and the status bar come with the full window).
    void PaneChanged(Pane pane) override;
    bool IsOutputPaneVisible() override { return false; }
    void ShowOutputPane() override {}
    void SetProgress(int percent) override { m_progress = percent; }
    void RefreshTitle() override;
    // HostMessages.
    void ShowMessageBox(const QString& text, int level) override;
    void OutputRow(const QString& text, int level) override;

    int Progress() const { return m_progress; }
    // "Reset layout" of the View menu: the saved layout is replaced at exit, and with restart the
    // program starts again (opening the project when it still exists).
    void RequestLayoutReset(bool restart, const QString& project) {
        m_resetLayout = true;
        m_restart = restart;
        m_restartProject = project;
    }
    bool ResetLayoutRequested() const { return m_resetLayout; }
    bool RestartRequested() const { return m_restart; }
    const QString& RestartProject() const { return m_restartProject; }

protected:
    bool event(QEvent* event) override;
    bool eventFilter(QObject* watched, QEvent* event) override;
    void closeEvent(QCloseEvent* event) override;

private:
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
    int m_progress = 0;
    bool m_resetLayout = false;
    bool m_restart = false;
    QString m_restartProject;
};
