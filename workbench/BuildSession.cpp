#include "BuildSession.h"

#include "AppState.h"
#include "BuildOutputLine.h"
#include "FrameController.h"
#include "LinkManager.h"
#include "PluginHost.h"
#include "Preferences.h"
#include "workbench/base/PathParts.h"
#include "workbench/base/PipedRunner.h"

#include <QFileInfo>

#include <algorithm>
#include <chrono>
#include <csignal>

namespace {

using Clock = std::chrono::steady_clock;
// How long a stopped build tool may take to clean up before its group is killed.
constexpr auto kStopGrace = std::chrono::seconds(3);

// The build's own lines: text (with "Build" or "Rebuild", the elapsed seconds, counts as the text
// says) and level.
enum class E_BuildText { Start, Interrupt, CompletedWith, Clean, RunCmdFail, ExitedWith, ProjectMissing, Progress };
struct S_BuildTextRow {
    E_BuildText id;
    const char* format;
    int level;
};
constexpr S_BuildTextRow kBuildTexts[] = {
    {E_BuildText::Start, "========== %1 started ==========", PLUGIN_LEVEL_INFORMATION},
    {E_BuildText::Interrupt,
     "==================== %1 interrupt (%2 seconds)====================", PLUGIN_LEVEL_WARNING},
    // Level 48 when there were only warnings (see RunBuildThread).
    {E_BuildText::CompletedWith,
     "========== %1 completed with %2 warnings or %3 errors (%4 seconds)==========", PLUGIN_LEVEL_ERROR},
    {E_BuildText::Clean,
     "==================== %1 completed (%2 seconds)====================", PLUGIN_LEVEL_INFORMATION},
    {E_BuildText::RunCmdFail, "Run Cmd Fail [%1]", PLUGIN_LEVEL_ERROR},
    {E_BuildText::ExitedWith, "Tonewright exited with code %1", PLUGIN_LEVEL_ERROR},
    {E_BuildText::ProjectMissing, "Project doesn't exist. [%1]", PLUGIN_LEVEL_ERROR},
    // Command-line mode's progress, where no progress bar shows it: the tool's progress pair.
    {E_BuildText::Progress, "Progress: %1 of %2 (%3%)", PLUGIN_LEVEL_INFORMATION},
};

const S_BuildTextRow& Row(E_BuildText id) {
    for (const S_BuildTextRow& row : kBuildTexts)
        if (row.id == id) return row;
    return kBuildTexts[0];
}

QString Text(E_BuildText id) { return QString::fromLatin1(Row(id).format); }
int Level(E_BuildText id) { return Row(id).level; }

constexpr const char* kSaveFailed = "Save project fail";
constexpr const char* kPrepareFailed = "Generate resource related path information fail";

QString Seconds(double seconds) { return QString::asprintf("%.2f", seconds); }

}  // namespace

BuildSession::BuildSession(AppState& app, CLinkManager& links, PluginHost& host, FrameController& frame,
                           ProjectSaver* saver, BuildSettingsDialog* dialog)
    : m_app(app), m_links(links), m_host(host), m_frame(frame), m_saver(saver), m_dialog(dialog) {
    m_worker.SetBody([this] { RunBuildThread(); });
}

BuildSession::~BuildSession() { StopAndJoin(); }

void BuildSession::FillMacros() {
    // Afresh every time: the project may have changed since the last build.
    m_macros = FillBuildMacros(m_app);
}

void BuildSession::OnBuild(int id) {
    if (m_building) return;
    const bool console = m_frame.CommandLineMode();
    if (!console) {
        m_frame.ClearOutputPane();
        m_frame.ClearDebugPane();
    }
    // A build refused before it ran ends as failed: the status no longer shows the build before.
    if (m_saver && !m_saver->SaveProject()) {
        m_outcome = kOutcomeFailed;
        if (console) m_frame.WriteConsole(PLUGIN_LEVEL_ERROR, QLatin1String(kSaveFailed));
        return;
    }
    if (!m_host.PrepareBuildPaths()) {
        m_outcome = kOutcomeFailed;
        m_app.ProjectFileOnDisk().Refresh(m_app.GetProjectPath(AppState::kProjectFilePath));
        if (console) m_frame.WriteConsole(PLUGIN_LEVEL_ERROR, QLatin1String(kPrepareFailed));
        return;
    }
    FillMacros();
    m_buildKind = id == kCmdBuild ? 1 : 0;
    const QString projectFile = m_app.GetProjectPath(AppState::kProjectFilePath);
    if (ReadEnforceRebuild(projectFile) != 0 && !console) m_buildKind = 0;
    else if (id == kCmdRebuild) WriteEnforceRebuildTo(projectFile, 1);
    // What the preparation and the line above wrote is this window's own: the next save goes on unasked.
    m_app.ProjectFileOnDisk().Refresh(projectFile);
    StartBuild();
}

void BuildSession::OnStopBuild() {
    if (m_building) m_stopRequested = 1;
}

namespace {

// The session a termination signal stops (command-line mode); both flags are lock-free atomics.
BuildSession* g_stoppedBySignals = nullptr;

}  // namespace

void BuildSession::StopBySignal(int signal) {
    BuildSession* session = g_stoppedBySignals;
    if (session && session->m_building) {
        session->m_stopRequested = 1;
        return;
    }
    std::signal(signal, SIG_DFL);
    std::raise(signal);
}

void BuildSession::StopOnSignals() {
    static_assert(std::atomic<int>::is_always_lock_free);
    g_stoppedBySignals = this;
    struct sigaction action {};
    action.sa_handler = &BuildSession::StopBySignal;
    sigemptyset(&action.sa_mask);
    for (int signal : {SIGINT, SIGTERM, SIGHUP}) sigaction(signal, &action, nullptr);
}

void BuildSession::OnConfigBuildTool() {
    FillMacros();
    if (m_dialog) m_dialog->Show(m_macros);
}

void BuildSession::OnSelectBuildTool(int id) {
    if (id == kCmdUseNewTool) m_app.SetBuildTool(AppState::kNewBuildTool);
    else if (id == kCmdUseOldTool) m_app.SetBuildTool(AppState::kOldBuildTool);
}

int BuildSession::StartBuild() {
    FillMacros();
    const S_BuildCommand command = ComposeBuildCommand(m_app, Preferences(), m_buildKind == 1);
    const QString program = ExpandBuildMacros(m_macros, command.tool);
    const QString arguments = ExpandBuildMacros(m_macros, command.arguments);
    const QString toolProject = m_app.GetProjectPath(AppState::kToolProjectPath);
    if (!QFileInfo(toolProject).isFile()) {
        const QString text = Text(E_BuildText::ProjectMissing).arg(toolProject);
        platform::SendMessage(&m_frame, UWM_OUTPUT_LOG, reinterpret_cast<platform::WPARAM>(&text),
                              Level(E_BuildText::ProjectMissing));
        return 0;
    }
    QString folder, name;
    pathparts::SplitPathDirName(toolProject, &folder, &name);
    // A name the tool could take for an option ("-Converters=1.twp") goes as a path in its folder.
    if (name.startsWith(QLatin1Char('-'))) name.prepend(QStringLiteral("./"));
    m_commandText = QStringLiteral("\"%1\" %2 \"%3\"").arg(program, arguments, name);
    m_program = program;
    m_arguments = arguments.split(QLatin1Char(' '), Qt::SkipEmptyParts);
    m_arguments.append(name);
    m_workingFolder = folder;
    m_projectFile = m_app.GetProjectPath(AppState::kProjectFilePath);
    m_building = 1;  // before the worker runs, so a stop right after the start is not lost
    m_stopRequested = 0;
    if (!m_worker.Start()) {
        m_building = 0;
        return 0;
    }
    // Command-line mode returns only after the build tool has ended.
    if (m_frame.CommandLineMode()) Join();
    return 1;
}

void BuildSession::Join() { m_worker.Stop(); }

void BuildSession::StopAndJoin() {
    OnStopBuild();
    Join();
}

void BuildSession::Send(uint32_t message, uintptr_t wParam, intptr_t lParam) {
    platform::SendMessage(&m_frame, message, wParam, lParam);
}

void BuildSession::SendText(bool toOutput, bool toDebug, const QString& text, int level) {
    const auto pointer = reinterpret_cast<uintptr_t>(&text);
    if (toOutput) Send(UWM_OUTPUT_LOG, pointer, level);
    // On a console both panes are the one stream: a line meant for both is written once.
    if (toDebug && !(toOutput && m_frame.CommandLineMode())) Send(UWM_DEBUG_LOG, pointer, level);
}

void BuildSession::SendLines(std::vector<S_PaneLine>& lines) {
    if (lines.empty()) return;
    Send(FrameController::kPaneLines, reinterpret_cast<uintptr_t>(&lines), 0);
    lines.clear();
}

// The stop request, escalated: the whole group gets a termination signal first (the converters
// the tool started end with it, and the tool can remove its job queue); whatever still runs after
// a grace period is killed.
struct BuildSession::S_StopEscalation {
    bool stopped = false;
    bool killed = false;
    Clock::time_point stoppedAt;

    void Step(bool requested, platform::PipedProcess& process) {
        if (requested && !stopped) {
            process.Terminate(SIGTERM);
            stopped = true;
            stoppedAt = Clock::now();
        } else if (stopped && !killed && Clock::now() - stoppedAt > kStopGrace) {
            process.Terminate(SIGKILL);
            killed = true;
        }
    }
};

// The warnings, errors and progress of one build, counted from the tool's lines.
struct BuildSession::S_BuildTally {
    int warnings = 0;
    int errors = 0;
    int lastPercent = 0;
    int lastReported = 1;
    int lastOnConsole = -kConsoleProgressStep;  // the last percentage a console was told

    // Counts the line; the percentage to show when the line moves it on, else -1.
    int Count(const S_BuildLine& line, const S_BuildLineRoute& route) {
        if (route.counts == E_BuildCount::Warning) ++warnings;
        if (route.counts == E_BuildCount::Error) ++errors;
        if (line.kind != E_BuildLineKind::Progress) return -1;
        const int percent = ProgressPercent(line.done, line.total);
        if (percent < 0 || percent == lastPercent) return -1;
        lastPercent = percent;
        if (percent <= 2) return -1;
        lastReported = percent - 1;
        return lastReported;
    }
};

// The panes' pacing: lines go in batches, each sent when its first line has waited kBatchMs, the
// percentage (after them) at most every kProgressMs.
struct BuildSession::S_PanePacing {
    std::vector<S_PaneLine> batch;
    Clock::time_point batchDue{};     // when the batch's first line has waited long enough
    Clock::time_point progressDue{};  // when the next percentage may go
    int unsentProgress = -1;

    // How long the next read may wait before something is due.
    int WaitMs() const {
        if (batch.empty() && unsentProgress < 0) return kReadSliceMs;
        Clock::time_point due = batch.empty() ? progressDue : batchDue;
        if (unsentProgress >= 0) due = std::min(due, progressDue);
        return static_cast<int>(std::clamp<long long>(
            std::chrono::duration_cast<std::chrono::milliseconds>(due - Clock::now()).count(), 0, kReadSliceMs));
    }

    void Add(S_PaneLine line) {
        if (batch.empty()) batchDue = Clock::now() + std::chrono::milliseconds(kBatchMs);
        batch.push_back(std::move(line));
    }
};

void BuildSession::PaceSends(S_PanePacing& pacing) {
    const Clock::time_point now = Clock::now();
    if (pacing.unsentProgress >= 0 && now >= pacing.progressDue) {
        SendLines(pacing.batch);
        Send(UWM_BUILD_PROGRESS, static_cast<uintptr_t>(pacing.unsentProgress), 0);
        pacing.unsentProgress = -1;
        pacing.progressDue = now + std::chrono::milliseconds(kProgressMs);
    } else if (!pacing.batch.empty() && now >= pacing.batchDue) {
        SendLines(pacing.batch);
    }
}

void BuildSession::TakeToolLine(const std::string& bytes, S_BuildTally& tally, S_PanePacing& pacing) {
    const S_BuildLine line =
        ClassifyBuildLine(BytesToCString(QByteArray(bytes.data(), static_cast<qsizetype>(bytes.size()))));
    const S_BuildLineRoute route = RouteOf(line.kind);
    if (!route.toOutput && !route.toDebug) return;
    QString text = line.text;
    QString mapped;
    if (route.mapBack && m_links.MapBack(text, &mapped)) text = mapped;
    pacing.Add({text, route.level, route.toOutput, route.toDebug});
    const int progress = tally.Count(line, route);
    if (progress >= 0) pacing.unsentProgress = progress;
    // A console has no progress bar, and the progress lines go to the debug pane it shows only when
    // asked: it is told the pair every few percent instead.
    const int percent = line.kind == E_BuildLineKind::Progress ? ProgressPercent(line.done, line.total) : -1;
    if (m_frame.CommandLineMode() && percent >= 0 &&
        (percent >= tally.lastOnConsole + kConsoleProgressStep || (percent == 100 && tally.lastOnConsole != 100))) {
        tally.lastOnConsole = percent;
        pacing.Add({Text(E_BuildText::Progress).arg(line.done).arg(line.total).arg(percent),
                    Level(E_BuildText::Progress), true, false});
    }
}

void BuildSession::ReportBuildEnd(const QString& kind, bool stopped, int exitCode, S_BuildTally& tally,
                                  double elapsed) {
    if (tally.lastPercent != 0) Send(UWM_BUILD_PROGRESS, static_cast<uintptr_t>(tally.lastReported + 1), 0);
    int& errors = tally.errors;
    const int warnings = tally.warnings;
    if (!stopped && exitCode != 0) {
        SendText(true, true, Text(E_BuildText::ExitedWith).arg(exitCode), Level(E_BuildText::ExitedWith));
        // The failing exit counts as the error only when no error line told of it already.
        if (errors == 0) errors = 1;
    }
    m_outcome = stopped        ? kOutcomeStopped
                : errors > 0   ? kOutcomeFailed
                : warnings > 0 ? kOutcomeWarnings
                               : kOutcomeClean;
    if (stopped) {
        SendText(true, true, Text(E_BuildText::Interrupt).arg(kind, Seconds(elapsed)), Level(E_BuildText::Interrupt));
    } else if (warnings > 0 || errors > 0) {
        const QString banner =
            Text(E_BuildText::CompletedWith).arg(kind).arg(warnings).arg(errors).arg(Seconds(elapsed));
        SendText(true, true, banner, errors >= 1 ? Level(E_BuildText::CompletedWith) : PLUGIN_LEVEL_WARNING);
    } else {
        SendText(true, true, Text(E_BuildText::Clean).arg(kind, Seconds(elapsed)), Level(E_BuildText::Clean));
    }
    // A build that ends without errors made every output: the next Build need not rebuild, also
    // after warnings (which would otherwise make every later Build a full Rebuild).
    if (!stopped && errors == 0) {
        std::string why;
        if (!WriteEnforceRebuildTo(m_projectFile, 0, &why))
            SendText(true, true,
                     QStringLiteral("The project file did not take the build's end (%1): the next Build rebuilds "
                                    "every resource.")
                         .arg(QString::fromStdString(why)),
                     PLUGIN_LEVEL_WARNING);
        m_app.ProjectFileOnDisk().Refresh(m_projectFile);
        Send(UWM_BUILD_PROGRESS, 100, 0);
    }
}

void BuildSession::RunBuildThread() {
    m_building = 1;
    const QString kind = m_buildKind == 1 ? QStringLiteral("Build") : QStringLiteral("Rebuild");
    PipedProcess child;
    child.workingFolder = m_workingFolder;
    if (!StartPipedProcess(&child, m_program, m_arguments)) {
        m_outcome = kOutcomeFailed;
        SendText(true, true, Text(E_BuildText::RunCmdFail).arg(m_commandText), Level(E_BuildText::RunCmdFail));
        m_building = 0;
        m_stopRequested = 0;
        return;
    }
    Send(UWM_BUILD_STATE, 0, 0);
    Send(UWM_BUILD_PROGRESS, 1, 0);
    SendText(true, true, Text(E_BuildText::Start).arg(kind), Level(E_BuildText::Start));
    const Clock::time_point start = Clock::now();
    S_StopEscalation stop;
    S_BuildTally tally;
    S_PanePacing pacing;
    std::string bytes;
    for (;;) {
        const platform::PipedRead got = child.process.ReadLine(&bytes, pacing.WaitMs());
        stop.Step(m_stopRequested != 0, child.process);
        if (got == platform::PipedRead::End) break;
        if (got == platform::PipedRead::Line) TakeToolLine(bytes, tally, pacing);
        PaceSends(pacing);
    }
    // What the tool printed last; a percentage not sent yet gives way to the closing one below.
    SendLines(pacing.batch);
    // The exit code once the tool has ended, never while it may still run.
    const int exitCode = child.process.Wait().CombinedCode();
    m_lastExitCode = exitCode;
    const double elapsed = std::chrono::duration<double>(Clock::now() - start).count();
    ReportBuildEnd(kind, stop.stopped, exitCode, tally, elapsed);
    Send(UWM_BUILD_STATE, 1, 0);
    ClosePipedProcess(&child);
    m_building = 0;
    m_stopRequested = 0;
}
