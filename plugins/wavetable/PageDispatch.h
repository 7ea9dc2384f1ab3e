// The plug-in's DoAction dispatcher: one row per host action and one per PLUGIN_ACTION_PAGE
// sub-code, each saying whether it needs the page or data and what it answers. The rows reach the
// page through I_WaveTablePage, so the table is tested without widgets.
//
//   int32_t result = DispatchAction(page, PLUGIN_ACTION_PAGE, PLUGIN_PAGE_GET_DIRS, &block);
#pragma once

#include "interfaces/PluginInterface.h"

#include <QString>
#include <QStringList>

#include <cstdint>

class QKeyEvent;

namespace wavetable {

// What the host's actions ask of the wave-table page.
class I_WaveTablePage {
public:
    virtual ~I_WaveTablePage() = default;
    virtual void ShowPageMaximized() = 0;
    virtual void MinimizePage() = 0;
    virtual int32_t OpenProject(const QString& projectFile) = 0;
    virtual int32_t ResetAll() = 0;
    virtual int32_t ApplyToProject(const QString* projectFile, int32_t force) = 0;
    // ASK_BEFORE_SAVE: the save's question about the page's files changed on disk, asked before any
    // page writes (1 go on, 0 kept, 2 reloaded).
    virtual int32_t AskBeforeSave() { return 1; }
    // CHECK_SAVE: the save's checks alone, before any page writes (1 the save can go ahead, 0 said
    // why not); `files` gets the files the save writes.
    virtual int32_t CheckBeforeSave(QStringList* files) {
        (void)files;
        return 1;
    }
    // COMMIT_EDITS: the open editors' values taken (1), or one refused and said (0).
    virtual int32_t CommitEdits() { return 1; }
    virtual int32_t ImportProject(const QString& path, int32_t mode) = 0;
    virtual int32_t DuplicateProject(const DuplicateProjectRequest& request) = 0;
    // SELECT_PAGE: hide (with the editor's find window) or show (focusing a visible editor).
    virtual void SelectPage(bool shown) = 0;
    virtual void AttachDirs(SearchDirBlock* block) = 0;
    virtual QStringList SearchDirs() const = 0;
    // Replaces the list, refreshes the directory page and the samples' found marks.
    virtual void ReplaceSearchDirs(const QStringList& dirs) = 0;
    // A key the host received: to a visible editor; Delete to a visible directory page.
    virtual void HostKey(QKeyEvent* key) = 0;
    virtual void LocateLine(const LocateRecord& record) = 0;
    virtual void CloseEditor() = 0;
    virtual int32_t Mode() const = 0;
    // The editor's edit state in text mode with an editor window, else 0.
    virtual int32_t EditState() = 0;
    virtual void RunEditCommand(uint32_t command) = 0;
    virtual int32_t IsModified() = 0;
    virtual int32_t PrepareBuild(int32_t* touched) = 0;
    virtual void EnablePage(bool enabled) = 0;
};

// Answers one DoAction call as the page plug-in does; a null page answers 0 for every row that
// needs it.
int32_t DispatchAction(I_WaveTablePage* page, uint32_t action, uintptr_t param, void* data);

// GET_DIRS: the block zeroed, then at most 50 folders, each cut to fit its slot with its terminator.
// Answers the folders that were cut (longer than kSearchDirChars - 1 characters).
QStringList FillSearchDirBlock(const QStringList& dirs, SearchDirBlock* block);
// SET_DIRS: the texts of slots 0 .. count-1 (at most 50).
QStringList ReadSearchDirBlock(const SearchDirBlock& block);

}  // namespace wavetable
