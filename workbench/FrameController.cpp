/*
 * Receives the frame's messages, fills two pane models (or, in command-line mode, writes to the
 * console) and tells the view which pane changed. HandleMessage is the single dispatcher; plug-in
 * events pass through it and get its result stored back. The controller also lends the shared
 * tables, either the live object or a snapshot refreshed from it, and answers whether a path names
 * the open project.
 */
#include "FrameController.h"

#include "AppState.h"
#include "PluginHost.h"

namespace {

// The values the frame lends from its start.
constexpr std::pair<quint32, quint32> kLiveValues[] = {{3, 2}, {26, 2}, {4, 127}, {5, 127}};

}  // namespace

FrameController::FrameController(AppState& app, PluginHost* host, FrameView* view, S_ConsoleOptions console)
    : m_app(app), m_host(host), m_view(view), m_console(console) {
    for (const auto& [key, value] : kLiveValues) m_live.values.insert(key, value);
}

platform::LRESULT FrameController::HandleMessage(std::uint32_t message, platform::WPARAM wParam,
                                                 platform::LPARAM lParam) {
    switch (message) {
    case UWM_OUTPUT_LOG: return OnLog(FrameView::Pane::Output, wParam, lParam);
    case UWM_DEBUG_LOG: return OnLog(FrameView::Pane::Debug, wParam, lParam);
    case UWM_QUERY_SHARED_TABLES: return OnQuerySharedTables(wParam, lParam);
    case UWM_LOCATE: return OnLocate(wParam, lParam);
    case UWM_REFRESH_TITLE:
        if (m_view) m_view->RefreshTitle();
        return 0;
    case UWM_BUILD_STATE:
        if (m_host) m_host->NotifyBuildState(static_cast<int>(wParam));
        return 0;
    case UWM_BUILD_PROGRESS:
        if (m_view) m_view->SetProgress(static_cast<int>(wParam));
        return 0;
    // A null lParam answers 0 without asking AppState.
    case kOpenMessage: return lParam ? OnOpenMessage(*reinterpret_cast<const QString*>(lParam)) : 0;
    case kPaneLines: return OnPaneLines(wParam);
    default: return 0;
    }
}

void FrameController::HandleFrameEvent(PluginFrameEvent* event) {
    event->result = HandleMessage(event->message, event->wParam, event->lParam);
}

platform::LRESULT FrameController::OnLog(FrameView::Pane pane, platform::WPARAM wParam, platform::LPARAM lParam) {
    // A null wParam becomes an empty text, which in window mode clears the pane instead of adding
    // a row.
    const QString text = wParam ? *reinterpret_cast<const QString*>(wParam) : QString();
    if (Log(pane, text, static_cast<int>(lParam))) Changed(pane);
    return 0;
}

platform::LRESULT FrameController::OnPaneLines(platform::WPARAM wParam) {
    const auto* lines = reinterpret_cast<const std::vector<S_PaneLine>*>(wParam);
    if (!lines) return 0;
    bool output = false;
    bool debug = false;
    for (const S_PaneLine& line : *lines) {
        // Log is called before the ||, so every line is logged even after the flag is already set.
        if (line.toOutput) output = Log(FrameView::Pane::Output, line.text, line.level) || output;
        // On a console both panes are the one stream: a line meant for both is written once.
        if (line.toDebug && !(line.toOutput && m_console.commandLineMode))
            debug = Log(FrameView::Pane::Debug, line.text, line.level) || debug;
    }
    if (output) Changed(FrameView::Pane::Output);
    if (debug) Changed(FrameView::Pane::Debug);
    return 0;
}

bool FrameController::Log(FrameView::Pane pane, const QString& text, int level) {
    if (m_console.commandLineMode) {
        // Debug texts reach the console only with showDebug, and empty texts are dropped rather
        // than clearing anything. Returning false means the view is never told.
        const bool wanted = pane == FrameView::Pane::Output || m_console.showDebug;
        if (!text.isEmpty() && wanted)
            WriteConsole(level, text, pane == FrameView::Pane::Output ? UWM_OUTPUT_LOG : UWM_DEBUG_LOG);
        return false;
    }
    if (text.isEmpty()) Model(pane).Clear();
    else Model(pane).AddMessage(level, text);
    return true;
}

platform::LRESULT FrameController::OnQuerySharedTables(platform::WPARAM wParam, platform::LPARAM lParam) {
    if (!wParam) return 0;
    auto* out = reinterpret_cast<FrameSharedTables**>(wParam);
    // A nonzero lParam hands out the live table itself, to be changed in place. Otherwise the
    // caller gets m_snapshot, a separate object that is only ever inserted into, so keys no longer
    // in the live table remain there.
    if (lParam) {
        *out = &m_live;
        return 0;
    }
    for (auto it = m_live.values.cbegin(); it != m_live.values.cend(); ++it)
        m_snapshot.values.insert(it.key(), it.value());
    m_snapshot.names = m_live.names;
    *out = &m_snapshot;
    return 0;
}

platform::LRESULT FrameController::OnLocate(platform::WPARAM wParam, platform::LPARAM lParam) {
    auto* record = reinterpret_cast<LocateRecord*>(lParam);
    if (!record) return 0;
    // wParam picks the target: 0 the plug-in host, 1 the output pane (shown first if hidden), 2
    // the debug pane. Any other value is ignored.
    switch (wParam) {
    case 0:
        if (m_host) m_host->LocateInPlugin(record);
        break;
    case 1:
        if (m_view && !m_view->IsOutputPaneVisible()) m_view->ShowOutputPane();
        if (m_output.AddLocate(*record)) Changed(FrameView::Pane::Output);
        break;
    case 2:
        if (m_debug.AddLocate(*record)) Changed(FrameView::Pane::Debug);
        break;
    default: break;
    }
    return 0;
}

void FrameController::ClearOutputPane() {
    m_output.Clear();
    Changed(FrameView::Pane::Output);
}

void FrameController::ClearDebugPane() {
    m_debug.Clear();
    Changed(FrameView::Pane::Debug);
}

void FrameController::OnLocateRow(FrameView::Pane pane, int item) {
    LocateRecord record;
    // Sent with wParam 0, so OnLocate passes the row's record on to the plug-in host.
    if (Model(pane).LocateRecordFor(item, &record))
        platform::SendMessage(this, UWM_LOCATE, 0, reinterpret_cast<platform::LPARAM>(&record));
}

int FrameController::WriteConsole(int level, const QString& text, uint32_t message) {
    return WriteConsoleMessage(m_console, level, text, message);
}

int FrameController::OnOpenMessage(const QString& path) {
    const QString open = m_app.GetProjectPath(AppState::kProjectFilePath);
    // An empty question, or no open project, always answers 0; otherwise the paths must match
    // apart from letter case.
    return !path.isEmpty() && !open.isEmpty() && path.compare(open, Qt::CaseInsensitive) == 0 ? 1 : 0;
}

void FrameController::Changed(FrameView::Pane pane) {
    if (m_view) m_view->PaneChanged(pane);
}
