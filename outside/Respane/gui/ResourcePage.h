// ResourcePage: the plug-in's one page, "Resources": the tool project's resource list as a table
// (file, found mark, format, resample rate, volume boost, loop, equalizer, output file, last
// build's result) with Add, Remove, Move Up and Move Down; files dropped on the page are added.
// Cells are edited in place (a click on a selected cell or F2); a refused value is shown in a
// box and the old value stays. Double-clicking a missing file's row says where the build tool
// looked for it. While a build runs the page only shows.
#pragma once

#include "outside/Respane/ResourceProject.h"
#include "outside/Respane/ResourceTable.h"
#include "plugins/base/gui/HostBridge.h"
#include "plugins/base/gui/QxPluginDlg.h"

#include <QLabel>
#include <QPushButton>
#include <QTableView>
#include <QTimer>

class QFileSystemWatcher;

#include <functional>

namespace respane {

// Where Add's file dialog starts: the tool project's first resource folder that is there (where
// the recordings are), else the tool project's own folder.
QString AddStartFolder(const S_ToolProject& project);

class ResourcePage : public pluginbase::CQxPluginDlg, public ResourcePageHooks {
    Q_OBJECT
public:
    static constexpr int kTemplateId = 101;

    explicit ResourcePage(QWidget* parent = nullptr);

    ResourceProject& Project() { return project_; }
    ResourceTable& Table() { return table_; }
    QTableView* View() const { return view_; }
    void SetHost(uint32_t supportBits, ILinkManager* linkManager);
    void SetCommandLine(bool commandLine);

    // Adds files (full paths) to the list; a file the converter does not read is named in a box.
    void AddFiles(const QStringList& files);
    // The Add button: the file dialog in the project's resource folder, several files at once.
    void ChooseAndAddFiles();

    // The host selected a tab: the page shows when it is this one's, else hides.
    void SelectPage(bool shown);

    void SelectRow(int row) override;
    void EnablePage(bool enabled) override;
    // Yes reloads, No overwrites, Cancel keeps the file (also on the command line, unasked).
    E_ChangedOnDisk AskChangedOnDisk(const QString& toolProject) override;
    // The value typed into an open cell goes to the rows as Return would take it; a refused value
    // is shown in a box and its editor stays open (false).
    bool CommitPendingEdits() override;

protected:
    bool OnInitDialog() override;
    bool event(QEvent* event) override;
    void keyPressEvent(QKeyEvent* event) override;
    pluginbase::Prompt& Boxes() override { return prompt_; }
    void dragEnterEvent(QDragEnterEvent* event) override;
    void dropEvent(QDropEvent* event) override;

private:
    QList<int> SelectedRows() const;
    void MoveSelected(int delta);
    void OnDoubleClick(const QModelIndex& index);
    void UpdateButtons();
    // Watches the folders the rows' files are looked for in.
    void WatchFolders();

    ResourceTable table_;
    pluginbase::PagePrompt prompt_;
    pluginbase::FrameLogSink frameLog_;
    ResourceProject project_;
    QTableView* view_ = nullptr;
    QPushButton* add_ = nullptr;
    QPushButton* remove_ = nullptr;
    QPushButton* up_ = nullptr;
    QPushButton* down_ = nullptr;
    QLabel* summary_ = nullptr;
    bool enabled_ = true;
    bool commandLine_ = false;                   // a page on the command line never shows
    static constexpr int kRefreshDelayMs = 200;  // a burst of folder changes is looked up once
    QFileSystemWatcher* watcher_ = nullptr;
    QTimer refresh_;
};

}  // namespace respane
