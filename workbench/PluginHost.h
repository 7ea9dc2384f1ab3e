// PluginHost: finds the page plug-ins in the program's "Plugins" folder, loads them, and is the one
// way the workbench talks to them afterwards: every project operation, edit command, key message
// and locate request goes through one of its dispatch operations, which call the plug-ins'
// DoAction export with the codes of interfaces/PluginInterface.h. Before the plug-ins see a
// project it prepares the project's resource folder from the templates and writes the tool-project
// keys into the project file.
//
// The host knows its tab widget and its message boxes only through TabSink and HostMessages, so
// all of it runs headless. It carries the host view CChildView of the frame class CMainFrame; the
// tab control CChildTabCtrl is the frame's tab bar behind TabSink, and the hidden operation panel
// COperationPanel, which only lends its font, has no counterpart.
//
//   PluginHost host(app, links, &tabs, &messages, app.GetAppPath(AppState::kPluginFolder), false);
//   host.Create();                                 // find, load, select the first tab
//   host.OpenProjectInPlugins(projectPath, chip);
#pragma once

#include "interfaces/PluginInterface.h"
#include "platform/MessageBox.h"
#include "platform/Module.h"

#include <QString>
#include <QStringList>
#include <memory>
#include <vector>

class AppState;
class CLinkManager;
class QKeyEvent;

// The tab widget the pages live in.
class TabSink {
public:
    virtual ~TabSink() = default;
    // The window plug-ins receive as host and parent (null when there is none).
    virtual QWidget* HostWidget() = 0;
    // Appends a tab; image < 0 shows no image.
    virtual void AppendTab(const QString& text, int image, quint32 data) = 0;
    virtual int TabCount() = 0;
    virtual quint32 TabData(int index) = 0;
    virtual void SelectTab(int index) = 0;
    virtual void SetTabsVisible(bool visible) = 0;
};

// What the host has to say: a message box (a console line in command-line mode), or a row of the
// output pane. Levels are PLUGIN_LEVEL_ERROR, _WARNING and _INFORMATION.
class HostMessages {
public:
    virtual ~HostMessages() = default;
    virtual void ShowMessageBox(const QString& text, int level) = 0;
    virtual void OutputRow(const QString& text, int level) = 0;
};

class PluginHost {
public:
    static constexpr const char* kNoPlugins = "No plugins found. Please reinstall.";
    static constexpr const char* kMappingFile = "FileMapping.txt";

    PluginHost(AppState& app, CLinkManager& links, TabSink* tabs, HostMessages* messages, QString pluginFolder,
               bool commandLineMode);
    // Plug-ins are never unloaded while the program runs: their modules stay loaded.
    ~PluginHost();
    PluginHost(const PluginHost&) = delete;
    PluginHost& operator=(const PluginHost&) = delete;

    // Lends the plug-ins the frame's message box (null takes it back): every question a plug-in
    // asks through platform::ShowMessageBox is shown in it (workbench/base/SharedMessageBox.h).
    // It holds for plug-ins loaded before or after.
    static void LendMessageBox(platform::MessageBoxHook box);

    // Finds and loads the plug-ins and selects the first tab; false when none was found.
    bool Create();
    // The ".so" files of the plug-in folder: "Respane.so" first, the others in name order.
    bool FindPlugins();
    void LoadPlugins();

    // The user selected a tab: hand-over of the search folders, then PLUGIN_ACTION_SELECT_PAGE.
    void OnTabSelChange(int tabIndex);
    // A key press or release about to be handled by the host's view goes to the current plug-in.
    void ForwardKeyEvent(QKeyEvent* event);

    // Dispatch. Each looks DoAction up again before the call and skips a module without it.
    int BroadcastAction(uint32_t action, uintptr_t param, void* data);
    void HandOverSearchDirs(int newIndex);
    int IsAnyPluginModified();
    // Every page's question about its files changed on disk, before any of them writes: 0 as soon
    // as one page keeps its files (the pages after it are not asked), else 1.
    int AskPagesBeforeSave();
    // Every page's own check of its save, before any of them writes (each page says why its check
    // failed): 1 when every page can save. `files` gets the files the pages' saves write.
    int CheckPagesBeforeSave(QStringList* files);
    // Every page takes what its open editors hold: 0 as soon as one page refused a value (it said
    // why; the pages after it are not asked), else 1.
    int CommitPageEdits();
    int SavePlugins(int force);
    // The titles of the pages with unsaved changes, in tab order.
    QStringList ModifiedPages();
    int PrepareBuildPaths();
    int LendSharedTables(FrameSharedTables* tables);
    void NotifyBuildState(int state);
    int OpenProjectInPlugins(const QString& projectPath, const QString& device);
    int ImportIntoPlugins(const QString& path, int mode);
    int QueryEditState(int32_t* bits);
    int SendEditCommand(uint32_t bit);
    // Writes the new project file's keys and its resource folder, then lets the pages write theirs:
    // 0 with the reason (the file named) when the host's part cannot be written.
    int DuplicateInPlugins(DuplicateProjectRequest* request, QString* why = nullptr);
    int LocateInPlugin(LocateRecord* record);

    // Makes the resource folder (one level) and keeps one tool project in it: `preferred` when it is
    // there, else the first in name order; the others are renamed to a free "<name>.bak" with a
    // warning row each. Copies the template files that are missing (a template ".twp" only when the
    // folder holds no tool project). 1 with the tool project's file name, else 0 with the reason.
    int PrepareResourceFolder(const QString& resourceFolder, const QString& templateFolder, const QString& preferred,
                              QString* toolProjectName, QString* why = nullptr);
    // Whether the last PrepareResourceFolder made the tool project from the template (said then).
    bool ToolProjectMadeAnew() const { return m_toolProjectMadeAnew; }
    // Writes [TonewrightPrj] PrjPath ("relative,absolute") and the missing [OutputPath] keys into
    // the project file; 1 with the tool project's full path. Without a name, PrjPath keeps its
    // value, an error row names the folder, and the result is 0; 0 with the reason too when the
    // project file cannot be written.
    int WriteToolProjectPaths(const QString& projectFile, const QString& toolProjectName, const QString& resourceFolder,
                              QString* toolProjectPath, QString* why = nullptr);
    // The names of the files (not folders) of a folder that match a pattern ("*.twp"; "*.*" is
    // every file), extensions compared without regard to case, in name order.
    static int FindFiles(const QString& pattern, QStringList* names, const QString& folder);

    // State, for the frame and for tests.
    const QStringList& PluginNames() const { return m_names; }
    const std::vector<platform::ModuleHandle>& Modules() const { return m_modules; }
    int CurrentPlugin() const { return m_current; }
    unsigned PreferredCount() const { return m_preferred; }
    int ProjcorePageCount() const { return m_projcorePages; }
    SearchDirBlock& SearchDirs() { return *m_dirs; }

private:
    // Calls DoAction of one module; false when it has none (result untouched).
    bool CallPlugin(size_t index, uint32_t action, uintptr_t param, void* data, int32_t* result);
    int32_t PageAction(size_t index, uint32_t subCode, void* data);
    size_t CurrentIndex() const { return m_current < 0 ? 0 : static_cast<size_t>(m_current); }
    // The tool project a project file's PrjPath names (file name only), empty when none.
    static QString NamedToolProject(const QString& projectFile);

    AppState& m_app;
    CLinkManager& m_links;
    TabSink* m_tabs;
    HostMessages* m_messages;
    bool m_toolProjectMadeAnew = false;
    QString m_pluginFolder;
    bool m_commandLineMode;
    QStringList m_names;
    std::vector<platform::ModuleHandle> m_modules;
    std::vector<QStringList> m_pageTitles;  // parallel to the modules
    int m_current = -1;
    int m_projcorePages = 0;
    unsigned m_preferred = 0;
    int32_t m_previousTabData = -1;
    std::unique_ptr<SearchDirBlock> m_dirs;  // lent to plug-ins, which may keep its address
};
