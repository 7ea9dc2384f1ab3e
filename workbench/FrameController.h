// FrameController: the main frame's message target. Plug-ins (through PluginFrameEvent) and the
// build worker (through platform::SendMessage) report here; the handlers fill the output and debug
// panes, or write to the console in command-line mode, and tell the window what to redraw through
// FrameView, so all of it runs headless.
//
// It carries the message handlers of the frame class CMainFrame: OnOutputLog and OnDebugLog are
// OnLog, OnBuildProgress, OnBuildState and OnRefreshTitle are cases of HandleMessage; OnLocate,
// OnQuerySharedTables, OnOpenMessage, ClearOutputPane and ClearDebugPane keep their names, and so
// does the output pane COutputWnd's OnLocateRow.
#pragma once

#include "ConsoleMessage.h"
#include "PaneModel.h"
#include "interfaces/PluginInterface.h"
#include "platform/MessageTarget.h"

#include <vector>

class AppState;
class PluginHost;

// What the frame's window does for the handlers.
class FrameView {
public:
    virtual ~FrameView() = default;
    enum class Pane { Output, Debug };
    // Rows were added to or removed from a pane.
    virtual void PaneChanged(Pane pane) = 0;
    virtual bool IsOutputPaneVisible() = 0;
    virtual void ShowOutputPane() = 0;
    // The status bar's progress pane (0 to 100).
    virtual void SetProgress(int percent) = 0;
    virtual void RefreshTitle() = 0;
};

// One line for the panes, as the build worker hands lines over in batches.
struct S_PaneLine {
    QString text;
    int level = 0;
    bool toOutput = false;
    bool toDebug = false;
};

class FrameController : public platform::MessageTarget {
public:
    // The "Soundbench_OpenMessage" question of another program: lParam is a const QString* with the
    // project path it asks about (the name of the atom). A number from the registered range.
    static constexpr uint32_t kOpenMessage = 0xC0DE;
    // The build worker's lines, handed over together: wParam a const std::vector<S_PaneLine>*.
    // Each line is handled as UWM_OUTPUT_LOG and then UWM_DEBUG_LOG would handle it, in order (on
    // a console a line for both panes is written once); the window hears of a changed pane once
    // for the whole batch.
    static constexpr uint32_t kPaneLines = 0xC0DF;

    FrameController(AppState& app, PluginHost* host, FrameView* view, S_ConsoleOptions console);

    platform::LRESULT HandleMessage(std::uint32_t message, platform::WPARAM wParam, platform::LPARAM lParam) override;
    // A plug-in's event: handled like the message it carries; its result set.
    void HandleFrameEvent(PluginFrameEvent* event);

    void ClearOutputPane();
    void ClearDebugPane();
    // A double click on a row of a pane: the row goes back to the current plug-in as a locate request.
    void OnLocateRow(FrameView::Pane pane, int item);
    // Writes a pane text to the console in command-line mode (Part of every console report).
    int WriteConsole(int level, const QString& text, uint32_t message = UWM_OUTPUT_LOG);
    // 1 when the path names the open project (letter case ignored), else 0.
    int OnOpenMessage(const QString& path);

    const PaneModel& OutputPane() const { return m_output; }
    const PaneModel& DebugPane() const { return m_debug; }
    FrameSharedTables& LiveTables() { return m_live; }
    const S_ConsoleOptions& ConsoleOptions() const { return m_console; }
    bool CommandLineMode() const { return m_console.commandLineMode; }

private:
    platform::LRESULT OnLog(FrameView::Pane pane, platform::WPARAM wParam, platform::LPARAM lParam);
    platform::LRESULT OnPaneLines(platform::WPARAM wParam);
    // A text for a pane: written to the console in command-line mode, else added to the pane (an
    // empty text clears it). True when the pane changed.
    bool Log(FrameView::Pane pane, const QString& text, int level);
    platform::LRESULT OnQuerySharedTables(platform::WPARAM wParam, platform::LPARAM lParam);
    platform::LRESULT OnLocate(platform::WPARAM wParam, platform::LPARAM lParam);
    PaneModel& Model(FrameView::Pane pane) { return pane == FrameView::Pane::Output ? m_output : m_debug; }
    void Changed(FrameView::Pane pane);

    AppState& m_app;
    PluginHost* m_host;
    FrameView* m_view;
    S_ConsoleOptions m_console;
    PaneModel m_output;
    PaneModel m_debug;
    FrameSharedTables m_live;
    FrameSharedTables m_snapshot;
};
