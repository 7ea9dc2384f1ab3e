/*
 * Runs the main window: a tab bar and a page area in the central widget, the output and debug
 * docks, the menus and the status bar. It owns the plug-in host and the frame controller and
 * rebuilds the project service and build session whenever the project seams change. Every menu
 * command passes through OnCommand, which commits open page edits first and then dispatches it.
 * Outside command-line mode, a timer re-evaluates command states, the application look is applied,
 * and window geometry is kept in the preferences.
 */
#include "MainFrame.h"

#include "BuildConfigDlg.h"
#include "KeyboardReturn.h"
#include "workbench/base/gui/DesktopShellOpener.h"
#include "Looks.h"
#include "OpenMessageServer.h"
#include "PaneView.h"
#include "ProjectDialogWidgets.h"
#include "QtFileChooser.h"
#include "ResumeWatch.h"
#include "StatusIndicators.h"
#include "ToolBarIcons.h"
#include "workbench/AppState.h"
#include "workbench/MessagePump.h"
#include "workbench/Preferences.h"
#include "platform/MessageBox.h"
#include "platform/NamedLock.h"

#include <QApplication>
#include <QGuiApplication>
#include <QCloseEvent>
#include <QDesktopServices>
#include <QDockWidget>
#include <QFileInfo>
#include <QKeyEvent>
#include <QProgressBar>
#include <QScreen>
#include <QSignalBlocker>
#include <QStyle>
#include <QTabBar>
#include <QTimer>
#include <QToolBar>
#include <QUrl>
#include <QVBoxLayout>

#include <algorithm>
#include <iterator>

namespace {

// Pixels left free beside the title text when the project path is elided in UpdateTitle.
constexpr int kTitleMargin = 100;
// The share of the screen's free area a first start (or one after a layout reset) opens at.
constexpr int kFirstStartPercent = 80;
// How often, in milliseconds, command states and status indicators are refreshed.
constexpr int kStateIntervalMs = 250;
constexpr const char* kGeometryKey = "Geometry";
constexpr const char* kWindowStateKey = "WindowState";

// True for commands that only show something (panes, help, about, stop build), for look commands
// and for commands carrying an edit bit; every other command has pending page edits committed
// first.
bool LeavesEditsOpen(int id) {
    // Commands that neither read nor change the project: the pages' editors stay as they are. An
    // edit command works in the page's own editor.
    constexpr int kOnlyShow[] = {kCmdOutputView, kCmdDebugView, BuildSession::kCmdStopBuild, kCmdUserGuide, kCmdAbout};
    if (std::find(std::begin(kOnlyShow), std::end(kOnlyShow), id) != std::end(kOnlyShow)) return true;
    if (id >= kCmdLookFirst && id <= kCmdLookLast) return true;
    const S_FrameCommand* command = FindFrameCommand(id);
    return command != nullptr && command->editBit != 0;
}

}  // namespace

// The host is made before the controller, which takes its pointer, and the chooser, dialogs, shell
// and build dialog must exist before SetProjectSeams reads them.
MainFrame::MainFrame(AppState& app, const S_ConsoleOptions& console)
    : m_app(app), m_commandLineMode(console.commandLineMode), m_leds(app.GetAppPath(AppState::kProgramFolder)) {
    setObjectName(QStringLiteral("SoundbenchWindow"));
    setMinimumSize(kMinimumWidth, kMinimumHeight);
    setWindowIcon(style()->standardIcon(QStyle::SP_MediaVolume));
    m_links.SetCleanupOnExit(app.Settings().autoCleanVLinkData);
    auto* client = new QWidget(this);
    auto* layout = new QVBoxLayout(client);
    layout->setContentsMargins(0, 0, 0, 0);
    layout->setSpacing(0);
    m_tabs = new QTabBar(client);
    m_tabs->setObjectName(QStringLiteral("pluginTabs"));
    m_tabs->setUsesScrollButtons(true);
    m_tabs->hide();
    m_pageArea = new QWidget(client);
    m_pageArea->setObjectName(QStringLiteral("pageArea"));
    layout->addWidget(m_tabs);
    layout->addWidget(m_pageArea, 1);
    setCentralWidget(client);

    m_host = std::make_unique<PluginHost>(app, m_links, this, this, app.GetAppPath(AppState::kPluginFolder),
                                          m_commandLineMode);
    m_controller = std::make_unique<FrameController>(app, m_host.get(), this, console);
    m_chooser = std::make_unique<QtFileChooser>(this);
    m_dialogs = std::make_unique<QtProjectDialogs>(app, this);
    m_shell = std::make_unique<DesktopShellOpener>();
    m_buildDialog = std::make_unique<QtBuildSettingsDialog>(app, this);
    // Empty seams: the frame's own chooser, dialogs, shell and callbacks are filled in.
    SetProjectSeams({});
    app.SetPluginModifiedHook([this] { return m_host->IsAnyPluginModified() != 0; });
    app.SetModifiedChangedHook([this] { UpdateTitle(); });
    // An index below zero comes when the last tab goes, and nothing is then committed or shown.
    connect(m_tabs, &QTabBar::currentChanged, this, [this](int index) {
        if (index < 0) return;
        // The page left behind keeps no value in an open editor; a refused value keeps it shown.
        if (!CommitPendingEdits()) {
            // SelectTab blocks the bar's signals, so moving back does not re-enter this handler.
            SelectTab(m_shownTab);
            return;
        }
        m_shownTab = index;
        m_host->OnTabSelChange(index);
    });

    // The menus fill m_actions, which UpdateCommandStates walks at the end of the constructor.
    BuildMenus();
    BuildToolBar();
    BuildStatusBar();
    BuildPanes();
    if (!m_commandLineMode) {
        m_look = StoredLook();
        ApplyLook(m_look);
        // One filter for the whole application: the page area's resizes and the key messages of the
        // view and its pages (command-line mode has neither).
        qApp->installEventFilter(this);
        // A closed dialog's or box's keyboard goes back to the window that had it.
        qApp->installEventFilter(new KeyboardReturn(this));
        m_stateTimer = new QTimer(this);
        connect(m_stateTimer, &QTimer::timeout, this, [this] {
            UpdateCommandStates();
            if (m_indicators) m_indicators->Update();
        });
        m_stateTimer->start(kStateIntervalMs);
        // Without a system bus (a session without a login manager) nothing is heard; Reason says why.
        m_resume = std::make_unique<ResumeWatch>(QDBusConnection::systemBus());
        connect(m_resume.get(), &ResumeWatch::resumed, this, &MainFrame::OnResumed);
    }
    // Single-shot and restarted by each resize in event, so the repaint and title refit run once,
    // after resizing has paused for the delay.
    m_relayout = new QTimer(this);
    m_relayout->setSingleShot(true);
    m_relayout->setInterval(kRelayoutDelayMs);
    connect(m_relayout, &QTimer::timeout, this, [this] {
        update();
        UpdateTitle();
    });
    InstallMessageQueueWakeup(this);
    UpdateCommandStates();
    UpdateTitle();
}

MainFrame::~MainFrame() {
    // The build worker talks to the controller: it goes first, then the hooks into this frame.
    m_build.reset();
    // Only removed in the mode where it was installed; the KeyboardReturn filter is a child of
    // this frame and goes with it.
    if (!m_commandLineMode) qApp->removeEventFilter(this);
    RemoveMessageQueueWakeup();
    m_app.SetPluginModifiedHook(nullptr);
    m_app.SetModifiedChangedHook(nullptr);
}

bool MainFrame::CreateHost() {
    const bool created = m_host->Create();
    // Sizes the pages the host has just created to the page area.
    FitPages();
    return created;
}

void MainFrame::SetProjectSeams(const S_ProjectSeams& seams) {
    S_ProjectSeams all = seams;
    if (!all.chooser) all.chooser = m_chooser.get();
    if (!all.dialogs) all.dialogs = m_dialogs.get();
    if (!all.shell) all.shell = m_shell.get();
    // In command-line mode nobody is asked: a changed project file is kept, as the pages keep theirs.
    if (!all.askChangedOnDisk && !m_commandLineMode) all.askChangedOnDisk = workbench_base::AskChangedOnDiskBox;
    if (!all.openElsewhere && !m_commandLineMode)
        all.openElsewhere = [](const QString& path) {
            return OpenMessageServer::FindWorkbenchWith(QString::fromStdString(RuntimeFolder()), path) != 0;
        };
    // The old build session holds pointers to the project service, so it is dropped before that
    // service is replaced.
    m_build.reset();
    m_projects = std::make_unique<ProjectService>(m_app, m_links, m_host.get(), *m_controller, this, m_leds, all);
    m_build =
        std::make_unique<BuildSession>(m_app, m_links, *m_host, *m_controller, m_projects.get(), m_buildDialog.get());
    // A project change clears the last build's outcome, so the progress bar goes back to Idle.
    m_projects->SetProjectChangedHook([this] {
        m_build->ForgetOutcome();
        UpdateProgressState();
    });
}

bool MainFrame::StartOpenMessageServer(const QString& runtimeFolder, QString* error) {
    m_openServer = std::make_unique<OpenMessageServer>([this](const QString& path) {
        // The path's address is passed synchronously; a result of 1 means this window has that
        // project open.
        const int open = static_cast<int>(platform::SendMessage(m_controller.get(), FrameController::kOpenMessage, 0,
                                                                reinterpret_cast<platform::LPARAM>(&path)));
        // Whoever asks for the project this window has open is about to want it: it comes forward.
        if (open == 1) BringForward();
        return open;
    });
    return m_openServer->Start(runtimeFolder, error);
}

void MainFrame::BringForward() {
    if (m_commandLineMode) return;
    // A minimised window is restored first; raising it alone would leave it minimised.
    if (isMinimized()) showNormal();
    show();
    raise();
    activateWindow();
}

QAction* MainFrame::Action(int id) const {
    const auto found = m_actions.find(id);
    return found == m_actions.end() ? nullptr : found->second;
}

PaneView* MainFrame::PaneList(FrameView::Pane pane) const {
    return pane == FrameView::Pane::Output ? m_outputView : m_debugView;
}

QDockWidget* MainFrame::Dock(FrameView::Pane pane) const {
    return pane == FrameView::Pane::Output ? m_outputDock : m_debugDock;
}

// ---- commands ----

S_CommandInputs MainFrame::CommandInputs() {
    S_CommandInputs in;
    in.projectFileExists = m_app.HasProject() && QFileInfo(m_app.GetProjectPath(AppState::kProjectFilePath)).isFile();
    in.building = m_build->IsBuilding();
    in.outputVisible = m_outputDock->isVisible();
    in.debugVisible = m_debugDock->isVisible();
    in.look = m_look;
    in.buildTool = m_app.BuildTool();
    if (in.projectFileExists && !in.building) {
        int32_t bits = 0;
        in.pluginMode = m_host->QueryEditState(&bits);
        in.editBits = static_cast<uint32_t>(bits);
    }
    return in;
}

// While building, the format stays "%p%" and the chunk colour is invalid, so the bar uses the
// default palette. For example, a finished build with warnings shows "Done, with warnings" on an
// amber chunk.
void MainFrame::UpdateProgressState() {
    if (!m_progressBar) return;
    // The bar says what it shows: nothing yet, a running build, or how the last one ended.
    QString format = QStringLiteral("%p%");
    QColor chunk;
    if (!m_build->IsBuilding()) {
        switch (m_build->LastOutcome()) {
        case BuildSession::kOutcomeNone: format = QStringLiteral("Idle"); break;
        case BuildSession::kOutcomeClean: format = QStringLiteral("Done"); break;
        case BuildSession::kOutcomeWarnings:
            format = QStringLiteral("Done, with warnings");
            chunk = QColor(220, 160, 30);
            break;
        case BuildSession::kOutcomeFailed:
            format = QStringLiteral("Failed");
            chunk = QColor(200, 50, 45);
            break;
        case BuildSession::kOutcomeStopped:
            format = QStringLiteral("Stopped at %p%");
            chunk = QColor(110, 110, 110);  // dark enough for the bar's white text
            break;
        }
    }
    // Each format has one colour, so an unchanged format means nothing needs resetting.
    if (m_progressBar->format() == format) return;
    m_progressBar->setFormat(format);
    // Only the chunk colour is the bar's own: every other colour follows the application look.
    QPalette palette;
    if (chunk.isValid()) palette.setColor(QPalette::Highlight, chunk);
    m_progressBar->setPalette(palette);
}

// Runs on each timer tick and after switch-dispatched commands; only checkable actions take the
// checked state.
void MainFrame::UpdateCommandStates() {
    UpdateProgressState();
    const S_CommandInputs in = CommandInputs();
    for (const auto& [id, action] : m_actions) {
        const S_CommandState state = CommandState(id, in);
        action->setEnabled(state.enabled);
        if (action->isCheckable()) action->setChecked(state.checked);
    }
}

// Succeeds only when the host returns 1; on refusal the title is refreshed.
bool MainFrame::CommitPendingEdits() {
    if (m_host->CommitPageEdits() == 1) return true;
    UpdateTitle();
    return false;
}

void MainFrame::OnCommand(int id) {
    // What an open editor holds is the user's: every command that reads, saves, builds or closes
    // the project takes it first, and a refused value stops the command.
    if (!LeavesEditsOpen(id) && !CommitPendingEdits()) return;
    // The project service sees each command first; a command it handles goes no further.
    if (m_projects->OnCommand(id)) {
        UpdateTitle();
        return;
    }
    if (const S_FrameCommand* command = FindFrameCommand(id); command && command->editBit) {
        m_host->SendEditCommand(command->editBit);
        return;
    }
    // Look commands return here, as do project and edit commands above, so only the switch's
    // commands reach the state refresh at the end.
    if (id >= kCmdLookFirst && id <= kCmdLookLast) return OnApplicationLook(id);
    switch (id) {
    case BuildSession::kCmdBuild:
    case BuildSession::kCmdRebuild: m_build->OnBuild(id); break;
    case BuildSession::kCmdStopBuild: m_build->OnStopBuild(); break;
    case BuildSession::kCmdConfigBuildTool: m_build->OnConfigBuildTool(); break;
    case BuildSession::kCmdUseNewTool:
    case BuildSession::kCmdUseOldTool: m_build->OnSelectBuildTool(id); break;
    case kCmdOutputView: TogglePane(FrameView::Pane::Output); break;
    case kCmdDebugView: TogglePane(FrameView::Pane::Debug); break;
    case kCmdResetLayout: OnResetWindowLayout(); break;
    case kCmdVexilonSettings: OnSettingsChanged(kVexilonDialogIO); break;
    case kCmdPatternEvents: OnSettingsChanged(kVexilonDialogPatternEvents); break;
    case kCmdRuntimeCurves: OnSettingsChanged(kVexilonDialogRuntimeCurves); break;
    case kCmdChangeChip: OnChangeChip(); break;
    case kCmdUserGuide: OnUserGuide(); break;
    case kCmdAbout: {
        CAboutDlg about(m_app.Settings().versionText, m_app.Settings().betaText, this);
        about.exec();
        break;
    }
    case kCmdExit: close(); break;
    default: break;
    }
    UpdateCommandStates();
}

void MainFrame::TogglePane(FrameView::Pane pane) {
    QDockWidget* dock = Dock(pane);
    dock->setVisible(!dock->isVisible());
    // Raised when shown, so a pane tabbed with another comes to the front.
    if (dock->isVisible()) dock->raise();
}

void MainFrame::OnApplicationLook(int id) {
    // A look that cannot be applied is neither remembered nor stored.
    if (!ApplyLook(id)) return;
    m_look = id;
    StoreLook(id);
    update();
}

void MainFrame::OnResumed() {
    // A resume can leave the style's cached pictures and colours stale: the look is set again.
    if (ApplyLook(m_look)) update();
}

void MainFrame::OnResetWindowLayout() {
    // Set before the question, so it stays set whichever answer is given.
    m_resetLayout = true;
    const int answer =
        platform::ShowMessageBox(nullptr,
                                 "Window layout will be reset to its initial status after restart. \n\n"
                                 "Press Yes to restart Soundbench automatically right now. \n"
                                 "Press No to reopen Soundbench manually later. \n",
                                 m_app.ProgramName().toStdString(), platform::MB_YESNO | platform::MB_ICONQUESTION);
    if (answer != platform::IDYES) {
        m_restartProject.clear();
        return;
    }
    m_restart = true;
    QString mapped;
    const QString project = m_app.GetProjectPath(AppState::kProjectFilePath);
    // The project path is mapped back through the links when that gives a non-empty path, else
    // kept as it is.
    m_restartProject = m_links.MapBack(project, &mapped) && !mapped.isEmpty() ? mapped : project;
    close();
}

void MainFrame::OnSettingsChanged(int kind) {
    int changed = 0;
    // The project is marked modified and a rebuild forced only when the dialog returns 1 and
    // reports a change.
    if (m_leds.RunVexilonSettingDialog(kind, m_app.GetChipName(), &changed) == 1 && changed == 1) {
        m_app.WriteEnforceRebuild(1);
        m_app.SetModified(1);
        UpdateTitle();
    }
}

void MainFrame::OnChangeChip() {
    QString chosen;
    if (!m_dialogs->ChangeChip(m_app.GetChipName(), &chosen)) return;
    const QString previous = m_app.GetChipName();
    m_app.SetChipName(chosen);
    // Choosing the chip already in use changes nothing else.
    if (chosen != previous) {
        m_app.WriteEnforceRebuild(1);
        m_app.SetModified(1);
        UpdateTitle();
    }
}

void MainFrame::OnUserGuide() {
    const QString guide = UserGuidePath(m_app.GetAppPath(AppState::kProgramFolder));
    QString problem;
    // A missing file and a failed open give different messages, both with the path, written to the
    // output pane and shown in a box.
    if (!QFileInfo(guide).isFile()) problem = QStringLiteral("The user guide is missing.");
    else if (!QDesktopServices::openUrl(QUrl::fromLocalFile(guide)))
        problem = QStringLiteral("No web browser could open the user guide.");
    if (problem.isEmpty()) return;
    const QString text = QStringLiteral("%1\n%2").arg(problem, guide);
    OutputRow(text, PLUGIN_LEVEL_WARNING);
    platform::ShowMessageBox(nullptr, text.toStdString(), m_app.ProgramName().toStdString(),
                             platform::MB_OK | platform::MB_ICONWARNING);
}

QString UserGuidePath(const QString& programFolder) {
    // The guide lies one level above the program folder: "/opt/app/bin" gives "/opt/app/Doc/…",
    // made absolute.
    return QFileInfo(programFolder + QStringLiteral("/../Doc/Soundbench GUI User Guide.html")).absoluteFilePath();
}

// ---- title ----

void MainFrame::UpdateTitle() {
    const S_ProgramSettings& settings = m_app.Settings();
    const QString beta = settings.betaText.isEmpty() ? QString() : QStringLiteral("(%1)").arg(settings.betaText);
    const QString program = m_app.ProgramName();
    if (!m_app.HasProject()) {
        setWindowTitle(QStringLiteral("%1 %2").arg(program, settings.versionText) + beta);
        return;
    }
    QString path = m_app.GetProjectPath(AppState::kProjectFilePath);
    QString mapped;
    if (m_links.MapBack(path, &mapped) && !mapped.isEmpty()) path = mapped;
    const QString mark = m_app.IsProjectModified() ? QStringLiteral("*") : QString();
    const QString rest =
        QStringLiteral("%1 - [%2] - %3 %4").arg(mark, m_app.GetChipName(), program, settings.versionText) + beta;
    const QFontMetrics metrics(font());
    // The path gets the width left after the rest of the title and the margin: an 800-pixel window
    // with 300 pixels of rest leaves 400; a negative width is clamped to 0.
    const int available = width() - metrics.horizontalAdvance(rest) - kTitleMargin;
    const QString shortPath = metrics.elidedText(path, Qt::ElideMiddle, std::max(available, 0));
    setWindowTitle(QStringLiteral("[%1]%2 - [%3] - %4 %5")
                       .arg(shortPath, mark, m_app.GetChipName(), program, settings.versionText) +
                   beta);
}

// ---- host view ----

void MainFrame::AppendTab(const QString& text, int image, quint32 data) {
    // Adding the first tab would change the current index; blocking signals keeps that from
    // committing edits or switching pages.
    const QSignalBlocker quiet(m_tabs);
    const int index = image >= 0 ? m_tabs->addTab(PageIcon(image), text) : m_tabs->addTab(text);
    m_tabs->setTabData(index, data);
}

int MainFrame::TabCount() { return m_tabs->count(); }

quint32 MainFrame::TabData(int index) { return m_tabs->tabData(index).toUInt(); }

void MainFrame::SelectTab(int index) {
    const QSignalBlocker quiet(m_tabs);
    m_tabs->setCurrentIndex(index);
    // Read back from the bar, so an index it rejects leaves m_shownTab at the tab actually shown.
    m_shownTab = m_tabs->currentIndex();
}

void MainFrame::SetTabsVisible(bool visible) {
    // The bar stays hidden while it has no tabs, whatever is asked.
    m_tabs->setVisible(visible && m_tabs->count() > 0);
    FitPages();
}

void MainFrame::FitPages() {
    // One pixel in from the left, as the pages were laid out.
    const QRect area = m_pageArea->rect().adjusted(1, 0, 0, 0);
    // Every non-window child gets the same rectangle; the pages lie on top of one another.
    for (QObject* child : m_pageArea->children())
        if (auto* page = qobject_cast<QWidget*>(child); page && !page->isWindow()) page->setGeometry(area);
}

// ---- panes and status ----

void MainFrame::PaneChanged(FrameView::Pane pane) {
    if (PaneView* view = PaneList(pane)) view->Refresh();
}

bool MainFrame::IsOutputPaneVisible() { return m_outputDock && m_outputDock->isVisible(); }

void MainFrame::ShowOutputPane() {
    if (m_commandLineMode || !m_outputDock) return;
    m_outputDock->show();
    m_outputDock->raise();
}

// The value is kept even before the status bar has a progress bar.
void MainFrame::SetProgress(int percent) {
    m_progress = percent;
    if (m_progressBar) m_progressBar->setValue(percent);
}

void MainFrame::ShowMessageBox(const QString& text, int level) {
    // In command-line mode the text goes to the console at its level, and no box is shown.
    if (m_commandLineMode) {
        m_controller->WriteConsole(level, text, UWM_OUTPUT_LOG);
        return;
    }
    // Levels other than error and warning get the information icon.
    const unsigned int icon = level == PLUGIN_LEVEL_ERROR     ? platform::MB_ICONERROR
                              : level == PLUGIN_LEVEL_WARNING ? platform::MB_ICONWARNING
                                                              : platform::MB_ICONINFORMATION;
    platform::ShowMessageBox(nullptr, text.toStdString(), m_app.ProgramName().toStdString(), platform::MB_OK | icon);
}

void MainFrame::OutputRow(const QString& text, int level) {
    // The text's address is passed as the message parameter and is only valid during this call.
    m_controller->HandleMessage(UWM_OUTPUT_LOG, reinterpret_cast<platform::WPARAM>(&text), level);
}

// ---- window state ----

void MainFrame::LoadWindowState() {
    const Preferences preferences;
    const QByteArray geometry = preferences.Value(Preferences::kSettings, kGeometryKey).toByteArray();
    const QByteArray state = preferences.Value(Preferences::kSettings, kWindowStateKey).toByteArray();
    // Stored geometry that is missing or cannot be restored falls back to the first-start size.
    if (geometry.isEmpty() || !restoreGeometry(geometry)) FitFirstStart();
    if (!state.isEmpty()) restoreState(state);
}

void MainFrame::FitFirstStart() {
    const QScreen* screen = this->screen() ? this->screen() : QGuiApplication::primaryScreen();
    if (screen == nullptr) return;
    const QRect available = screen->availableGeometry();
    // On a 1920×1040 free area, 80% gives 1536×832, clamped between the minimum size and the area.
    const QSize size(std::clamp(available.width() * kFirstStartPercent / 100, minimumWidth(), available.width()),
                     std::clamp(available.height() * kFirstStartPercent / 100, minimumHeight(), available.height()));
    setGeometry(QStyle::alignedRect(Qt::LeftToRight, Qt::AlignCenter, size, available));
    // The panes below take a fifth of the height; the page keeps the rest.
    resizeDocks({m_outputDock, m_debugDock}, {size.height() / 5, size.height() / 5}, Qt::Vertical);
}

void MainFrame::SaveWindowState() {
    Preferences preferences;
    preferences.SetValue(Preferences::kSettings, kGeometryKey, saveGeometry());
    preferences.SetValue(Preferences::kSettings, kWindowStateKey, saveState());
    preferences.Sync();
}

// ---- events ----

bool MainFrame::event(QEvent* event) {
    // Plug-in frame events go to the controller and are consumed here.
    if (event->type() == PluginFrameEvent::kType) {
        m_controller->HandleFrameEvent(static_cast<PluginFrameEvent*>(event));
        return true;
    }
    if (event->type() == QEvent::Resize) m_relayout->start();
    return QMainWindow::event(event);
}

// Installed on the application, so it sees every object's events; after forwarding, the event
// still continues normally through the base class.
bool MainFrame::eventFilter(QObject* watched, QEvent* event) {
    if (watched == m_pageArea && event->type() == QEvent::Resize) FitPages();
    // Key presses and releases of the view and its pages go to the current plug-in first.
    if ((event->type() == QEvent::KeyPress || event->type() == QEvent::KeyRelease) && watched->isWidgetType()) {
        auto* widget = static_cast<QWidget*>(watched);
        if (widget == m_pageArea || m_pageArea->isAncestorOf(widget))
            m_host->ForwardKeyEvent(static_cast<QKeyEvent*>(event));
    }
    return QMainWindow::eventFilter(watched, event);
}

void MainFrame::closeEvent(QCloseEvent* event) {
    // A refused edit or a cancelled save question keeps the window open.
    if (!CommitPendingEdits() || !m_projects->AskSaveModified()) {
        event->ignore();
        return;
    }
    // A running build is stopped, not waited for to its end.
    m_build->StopAndJoin();
    // Geometry is only saved in the mode where it is loaded.
    if (!m_commandLineMode) SaveWindowState();
    event->accept();
}

void MainFrame::focusInEvent(QFocusEvent* event) {
    QMainWindow::focusInEvent(event);
    // Focus goes on to the page area, whose key events the filter forwards to the plug-in.
    m_pageArea->setFocus();
}
