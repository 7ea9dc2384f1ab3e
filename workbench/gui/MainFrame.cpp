#include "MainFrame.h"

#include "BuildConfigDialog.h"
#include "DesktopShellOpener.h"
#include "ProjectDialogWidgets.h"
#include "QtFileChooser.h"
#include "workbench/AppState.h"
#include "workbench/MessagePump.h"
#include "platform/MessageBox.h"

#include <QCloseEvent>
#include <QSignalBlocker>
#include <QTabBar>
#include <QVBoxLayout>

MainFrame::MainFrame(AppState& app, const S_ConsoleOptions& console)
    : m_app(app),
      m_commandLineMode(console.commandLineMode),
      m_leds(app.GetAppPath(AppState::kProgramFolder)) {
    m_links.SetCleanupOnExit(app.Settings().autoCleanVLinkData);
    auto* client = new QWidget(this);
    auto* layout = new QVBoxLayout(client);
    layout->setContentsMargins(0, 0, 0, 0);
    layout->setSpacing(0);
    m_tabs = new QTabBar(client);
    m_tabs->setObjectName(QStringLiteral("pluginTabs"));
    m_pageArea = new QWidget(client);
    m_pageArea->setObjectName(QStringLiteral("pageArea"));
    m_pageArea->installEventFilter(this);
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
    SetProjectSeams({});
    app.SetPluginModifiedHook([this] { return m_host->IsAnyPluginModified() != 0; });
    app.SetModifiedChangedHook([this] { RefreshTitle(); });
    QObject::connect(m_tabs, &QTabBar::currentChanged, this, [this](int index) {
        if (index >= 0) m_host->OnTabSelChange(index);
    });
    InstallMessageQueueWakeup(this);
    RefreshTitle();
}

MainFrame::~MainFrame() {
    // The build worker talks to the controller: it goes first, then the hooks into this frame.
    m_build.reset();
    RemoveMessageQueueWakeup();
    m_app.SetPluginModifiedHook(nullptr);
    m_app.SetModifiedChangedHook(nullptr);
}

bool MainFrame::CreateHost() { return m_host->Create(); }

void MainFrame::SetProjectSeams(const S_ProjectSeams& seams) {
    S_ProjectSeams all = seams;
    if (!all.chooser) all.chooser = m_chooser.get();
    if (!all.dialogs) all.dialogs = m_dialogs.get();
    if (!all.shell) all.shell = m_shell.get();
    m_build.reset();
    m_projects = std::make_unique<ProjectService>(m_app, m_links, m_host.get(), *m_controller, this, m_leds, all);
    m_build = std::make_unique<BuildSession>(m_app, m_links, *m_host, *m_controller, m_projects.get(),
                                             m_buildDialog.get());
}

void MainFrame::AppendTab(const QString& text, int, quint32 data) {
    const QSignalBlocker quiet(m_tabs);
    const int index = m_tabs->addTab(text);
    m_tabs->setTabData(index, data);
}

int MainFrame::TabCount() { return m_tabs->count(); }

quint32 MainFrame::TabData(int index) { return m_tabs->tabData(index).toUInt(); }

void MainFrame::SelectTab(int index) {
    const QSignalBlocker quiet(m_tabs);
    m_tabs->setCurrentIndex(index);
}

void MainFrame::SetTabsVisible(bool visible) {
    m_tabs->setVisible(visible);
    FitPages();
}

void MainFrame::PaneChanged(Pane) {}

void MainFrame::RefreshTitle() {
    QString title = QStringLiteral("Soundbench");
    if (m_app.HasProject()) {
        title = m_app.GetProjectName() + (m_app.IsProjectModified() ? QStringLiteral("*") : QString()) +
                QStringLiteral(" - ") + title;
    }
    setWindowTitle(title);
}

void MainFrame::ShowMessageBox(const QString& text, int level) {
    if (m_commandLineMode) {
        m_controller->WriteConsole(level, text, UWM_OUTPUT_LOG);
        return;
    }
    const unsigned int icon = level == PLUGIN_LEVEL_ERROR     ? platform::MB_ICONERROR
                              : level == PLUGIN_LEVEL_WARNING ? platform::MB_ICONWARNING
                                                              : platform::MB_ICONINFORMATION;
    platform::ShowMessageBox(nullptr, text.toStdString(), m_app.ProgramName().toStdString(), platform::MB_OK | icon);
}

void MainFrame::OutputRow(const QString& text, int level) {
    m_controller->HandleMessage(UWM_OUTPUT_LOG, reinterpret_cast<platform::WPARAM>(&text), level);
}

bool MainFrame::event(QEvent* event) {
    if (event->type() == PluginFrameEvent::kType) {
        m_controller->HandleFrameEvent(static_cast<PluginFrameEvent*>(event));
        return true;
    }
    return QMainWindow::event(event);
}

bool MainFrame::eventFilter(QObject* watched, QEvent* event) {
    if (watched == m_pageArea && event->type() == QEvent::Resize) FitPages();
    return QMainWindow::eventFilter(watched, event);
}

void MainFrame::closeEvent(QCloseEvent* event) {
    m_build->StopAndJoin();
    QMainWindow::closeEvent(event);
}

void MainFrame::FitPages() {
    for (QObject* child : m_pageArea->children())
        if (auto* page = qobject_cast<QWidget*>(child); page && page->isWindow() == false)
            page->setGeometry(m_pageArea->rect());
}
