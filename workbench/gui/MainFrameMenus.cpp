// The main frame's bars and panes: the menu bar, the accelerators, the tool bar, the status bar and
// the two message panes, all from the command table.
#include "MainFrame.h"

#include "PaneView.h"
#include "StatusIndicators.h"
#include "ToolBarIcons.h"
#include "workbench/AppState.h"
#include "workbench/BuildSession.h"

#include <QDockWidget>
#include <QMenuBar>
#include <QProgressBar>
#include <QStatusBar>
#include <QToolBar>

namespace {

// An entry whose id is kSeparator becomes a separator only when it names no submenu; submenu
// entries also carry id 0, so AddEntries tests for a submenu first.
constexpr int kSeparator = 0;

// One entry of a menu: a command, a separator, or a submenu with its entries.
struct S_MenuEntry {
    // For a command, the key that Action() looks up; ignored when submenu is set.
    int id;
    // When set, this text titles the submenu and is also its object name; AddEntries matches
    // "Recent Project" and "Application Look" by this exact text.
    const char* submenu = nullptr;
    // Left empty for "Recent Project", which FillRecentMenu fills each time it opens.
    std::vector<S_MenuEntry> items = {};
};
// One top-level menu of the bar; its title keeps the '&' mnemonic marker.
struct S_Popup {
    const char* title;
    std::vector<S_MenuEntry> items;
};

// The menu bar. Commands otherwise reached only by message (223, 32783, 32784, 32801, 32802, 219)
// follow a separator at the end of the menu they belong to.
const std::vector<S_Popup>& MenuBar() {
    // A function-local static: built on the first call, then the same vector is returned for the
    // rest of the run.
    static const std::vector<S_Popup> menus = {
        {"&Project",
         {{kCmdNewProject},
          {kCmdOpenProject},
          {kCmdImportProject},
          {kCmdCloseProject},
          {0, "Recent Project"},
          {kSeparator},
          {kCmdSaveProject},
          {kCmdSaveProjectAs},
          {kCmdDuplicateProject},
          {kSeparator},
          {kCmdProjectFolder},
          {kSeparator},
          {kCmdExit}}},
        {"Edit",
         {{kCmdUndo},
          {kCmdRedo},
          {kSeparator},
          {kCmdCut},
          {kCmdCopy},
          {kCmdPaste},
          {kCmdDelete},
          {kSeparator},
          {kCmdSelectAll},
          {kSeparator},
          {kCmdFind},
          {kCmdReplace}}},
        {"&View",
         {{kCmdOutputView},
          {kCmdDebugView},
          {kSeparator},
          {0,
           "Application Look",
           {{209},
            {210},
            {211},
            {212},
            {213},
            {214},
            {0, "Office 200&7", {{215}, {216}, {217}, {218}}},
            {kCmdLookPlaceholder},
            {kSeparator},
            {219}}},
          {kCmdResetLayout}}},
        {"Option", {{kCmdVexilonSettings}, {kCmdChangeChip}, {kSeparator}, {kCmdPatternEvents}, {kCmdRuntimeCurves}}},
        {"&Build",
         {{BuildSession::kCmdBuild},
          {BuildSession::kCmdRebuild},
          {BuildSession::kCmdStopBuild},
          {kSeparator},
          {BuildSession::kCmdConfigBuildTool},
          {BuildSession::kCmdUseNewTool},
          {BuildSession::kCmdUseOldTool}}},
        {"&Help", {{kCmdUserGuide}, {kCmdAbout}}},
    };
    return menus;
}

// Tool bar 337, a separator as 0.
constexpr int kToolBar[] = {kCmdNewProject,
                            kCmdOpenProject,
                            kCmdImportProject,
                            kCmdCloseProject,
                            kCmdSaveProject,
                            kCmdSaveProjectAs,
                            kCmdDuplicateProject,
                            kCmdProjectFolder,
                            kCmdExit,
                            0,
                            kCmdUndo,
                            kCmdRedo,
                            kCmdCut,
                            kCmdCopy,
                            kCmdPaste,
                            kCmdDelete,
                            kCmdSelectAll,
                            kCmdFind,
                            kCmdReplace,
                            0,
                            kCmdVexilonSettings,
                            kCmdChangeChip,
                            0,
                            BuildSession::kCmdBuild,
                            BuildSession::kCmdRebuild,
                            BuildSession::kCmdStopBuild,
                            0,
                            kCmdUserGuide,
                            kCmdAbout};

// Walks the entries depth-first, adding them to menu in table order. It hands back the "Recent
// Project" and "Application Look" submenus through recent and looks; if no title matches, those
// pointers stay as they were.
void AddEntries(MainFrame* frame, QMenu* menu, const std::vector<S_MenuEntry>& items, QMenu** recent, QMenu** looks) {
    for (const S_MenuEntry& entry : items) {
        if (entry.submenu) {
            QMenu* sub = menu->addMenu(QString::fromUtf8(entry.submenu));
            sub->setObjectName(QString::fromUtf8(entry.submenu));
            if (QLatin1String(entry.submenu) == QLatin1String("Recent Project")) *recent = sub;
            if (QLatin1String(entry.submenu) == QLatin1String("Application Look")) *looks = sub;
            AddEntries(frame, sub, entry.items, recent, looks);
        } else if (entry.id == kSeparator) {
            menu->addSeparator();
        } else {
            // The same QAction goes into the menu and the tool bar, so one setEnabled or
            // setChecked shows in both.
            menu->addAction(frame->Action(entry.id));
        }
    }
}

}  // namespace

// FindFrameCommand's result is used without a check, so id must be in the command table.
QAction* MainFrame::MakeAction(int id) {
    const S_FrameCommand* command = FindFrameCommand(id);
    auto* action = new QAction(QString::fromUtf8(command->text), this);
    action->setObjectName(QString::number(id));
    action->setData(id);
    action->setStatusTip(CommandPrompt(*command));
    action->setToolTip(CommandTooltip(*command));
    // Set after the generic tooltip so these two commands show this text instead.
    if (id == kCmdPatternEvents || id == kCmdRuntimeCurves)
        action->setToolTip(
            QStringLiteral("Not available: the LED settings component of this installation edits the "
                           "Vexilon settings only."));
    action->setIcon(CommandIcon(id));
    // The look range is inclusive at both ends; these toggles are the actions whose check state
    // can be changed.
    if (id == kCmdOutputView || id == kCmdDebugView || (id >= kCmdLookFirst && id <= kCmdLookLast) ||
        id == BuildSession::kCmdUseNewTool || id == BuildSession::kCmdUseOldTool)
        action->setCheckable(true);
    // Every table command ends in OnCommand with its own id, whether it comes from the menu, the
    // tool bar or an accelerator.
    connect(action, &QAction::triggered, this, [this, id] { OnCommand(id); });
    return action;
}

void MainFrame::BuildMenus() {
    // All actions exist before any menu or tool bar is filled, because AddEntries and BuildToolBar
    // fetch them through Action(id).
    for (const S_FrameCommand& command : FrameCommands()) m_actions[command.id] = MakeAction(command.id);
    QMenuBar* bar = menuBar();
    QFont font = bar->font();
    // QFontInfo gives the font's real pixel size even when it was set in points; for example, 13
    // px becomes 16 px.
    font.setPixelSize(QFontInfo(font).pixelSize() + 3);
    bar->setFont(font);
    // The Help menu stands at the right end of the bar: a bar of its own in the bar's right corner.
    auto* helpBar = new QMenuBar(bar);
    helpBar->setObjectName(QStringLiteral("HelpBar"));
    helpBar->setFont(font);
    // Because helpBar is the bar's corner widget, "&Help" sits at the right edge apart from the
    // other menus.
    bar->setCornerWidget(helpBar, Qt::TopRightCorner);
    for (const S_Popup& popup : MenuBar()) {
        const bool help = QLatin1String(popup.title) == QLatin1String("&Help");
        QMenu* menu = (help ? helpBar : bar)->addMenu(QString::fromUtf8(popup.title));
        menu->setObjectName(QString::fromUtf8(popup.title).remove(QLatin1Char('&')));
        menu->setToolTipsVisible(true);
        AddEntries(this, menu, popup.items, &m_recentMenu, &m_lookMenu);
        // Refreshing just before a menu opens makes its items show the frame's current enabled and
        // checked state.
        connect(menu, &QMenu::aboutToShow, this, [this] { UpdateCommandStates(); });
        if (menu->objectName() == QLatin1String("View")) m_viewMenu = menu;
    }
    // This relies on the table holding a "Recent Project" submenu; the same holds for "View" two
    // lines down.
    m_recentMenu->setToolTipsVisible(true);
    connect(m_recentMenu, &QMenu::aboutToShow, this, [this] { FillRecentMenu(); });
    connect(m_viewMenu, &QMenu::aboutToShow, this, [this] { OnViewMenuShown(); });
    // A key runs its command as the menu item does, when the command is enabled at that moment.
    for (const S_Accelerator& accelerator : Accelerators()) {
        auto* shortcut = new QAction(this);
        shortcut->setObjectName(QStringLiteral("Accelerator %1").arg(accelerator.id));
        shortcut->setShortcut(accelerator.key);
        // WindowShortcut lets the key work anywhere in this window, including inside docks and
        // pages.
        shortcut->setShortcutContext(Qt::WindowShortcut);
        const int id = accelerator.id;
        connect(shortcut, &QAction::triggered, this, [this, id] {
            // The states are brought up to date first, because the accelerator can fire without
            // any menu being opened.
            UpdateCommandStates();
            Action(id)->trigger();
        });
        addAction(shortcut);
    }
}

// Rebuilt on every opening from the application's current list. The copy is handed to
// ProjectService so that a recent id can be matched back to its path.
void MainFrame::FillRecentMenu() {
    m_recentMenu->clear();
    m_app.GetRecentProjects(&m_recentCopy);
    m_projects->SetRecentMenu(m_recentCopy);
    const QFontMetrics metrics(m_recentMenu->font());
    // At most kCmdRecentLast - kCmdRecentFirst + 1 entries are shown: with Last = First + 3, a
    // list of six paths shows four, and extra paths are dropped.
    for (qsizetype i = 0; i < m_recentCopy.size() && i <= kCmdRecentLast - kCmdRecentFirst; ++i) {
        const int id = kCmdRecentFirst + static_cast<int>(i);
        // The middle of a long path is elided to fit 400 px; the tooltip and status tip carry the
        // full path.
        QAction* item = m_recentMenu->addAction(metrics.elidedText(m_recentCopy[i], Qt::ElideMiddle, kRecentTextWidth));
        item->setData(id);
        item->setToolTip(m_recentCopy[i]);
        item->setStatusTip(m_recentCopy[i]);
        // Recent items are not in m_actions, so they connect to OnCommand here themselves.
        connect(item, &QAction::triggered, this, [this, id] { OnCommand(id); });
    }
}

void MainFrame::OnViewMenuShown() {
    // Removing an action that is already gone does nothing, so this runs safely on every opening.
    if (m_app.Settings().showAppLookMenuItem == 0) m_viewMenu->removeAction(m_lookMenu->menuAction());
}

void MainFrame::BuildToolBar() {
    m_toolBar = addToolBar(QStringLiteral("Toolbar"));
    // QMainWindow's saved state finds the tool bar by this object name.
    m_toolBar->setObjectName(QStringLiteral("337"));
    m_toolBar->setIconSize(QSize(16, 16));
    m_toolBar->setToolButtonStyle(Qt::ToolButtonIconOnly);
    for (int id : kToolBar) {
        if (id == 0) m_toolBar->addSeparator();
        else m_toolBar->addAction(Action(id));
    }
}

void MainFrame::BuildStatusBar() {
    // The 0–100 range matches the percent that SetProgress receives.
    m_progressBar = new QProgressBar(this);
    m_progressBar->setObjectName(QStringLiteral("Progress Bar"));
    m_progressBar->setRange(0, 100);
    m_progressBar->setValue(0);
    m_progressBar->setFixedWidth(200);
    statusBar()->addPermanentWidget(m_progressBar);
    // The status bar is built in both modes, but the indicators exist only in GUI mode, and the
    // bar is hidden in command-line mode.
    if (!m_commandLineMode) m_indicators = new StatusIndicators(statusBar());
    statusBar()->setVisible(!m_commandLineMode);
}

void MainFrame::BuildPanes() {
    // A table of pointers to the member fields, so one loop creates and stores both panes.
    const struct {
        FrameView::Pane pane;
        const char* title;
        QDockWidget** dock;
        PaneView** view;
        bool shown;
    } panes[] = {{FrameView::Pane::Output, "Output", &m_outputDock, &m_outputView, true},
                 {FrameView::Pane::Debug, "Debug", &m_debugDock, &m_debugView, false}};
    for (const auto& p : panes) {
        *p.dock = new QDockWidget(QString::fromUtf8(p.title), this);
        (*p.dock)->setObjectName(QString::fromUtf8(p.title));
        *p.view = new PaneView(*m_controller, p.pane, *p.dock);
        (*p.dock)->setWidget(*p.view);
        addDockWidget(Qt::BottomDockWidgetArea, *p.dock);
        (*p.dock)->setVisible(p.shown && !m_commandLineMode);
    }
    // The two panes share one bottom area as tabs, and raise() brings Output to the front.
    tabifyDockWidget(m_outputDock, m_debugDock);
    m_outputDock->raise();
}
