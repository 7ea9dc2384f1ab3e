// The wave-table page's side of the host's project actions: open, close, apply (save), import,
// duplicate and build preparation. It keeps the five project paths, reads the tool project and
// the table file from the project file, and writes the table as JSON, as the build's .idt and as
// keys of the tool project (.twp):
//
//   [Audio - Internal Instrument Definition Table File]  File1 = the .idt, ExtFile1 = the JSON
//   [Project]               ResourceDirectory1..50 (deleted, then one per search folder, "dir/")
//   [DefaultCodecSettings]  IDTFormat = 14 (LP8) / 2 (uLaw), WTBL_GEN = 1 / 0
//   [SynthLibConfigInfo]    DefaultWaveTable = %d
//
// Every path written is a DualPath against the folder of the file that holds it. Windows and the
// tree stay behind ProjectPageHooks, so all of it runs headless.
//
//   ProjectActions actions(state, setup);
//   actions.OpenProject("/proj/demo.sbp");   // 1: the table of demo.twp is loaded
//   actions.ApplyToProject(nullptr, 0);      // the .idt, the JSON and the keys written
#pragma once

#include "HostLog.h"
#include "IdtImport.h"
#include "IdtWriter.h"
#include "PropertyTemplate.h"
#include "ToolProjectImport.h"
#include "WaveTableDb.h"
#include "interfaces/PluginInterface.h"

#include <QString>

#include <cstdint>
#include <functional>
#include <memory>
#include <optional>
#include <string>
#include <thread>
#include <vector>

class QObject;

class C_ProfileFile;

namespace wavetable {

// What the project actions ask of the page around them (the tree, the panes, the editor and the
// preview workers); the tool-project import's hooks are part of it.
class ProjectPageHooks : public ImportTreeHooks {
public:
    // UWM_MAINDLG_NOTIFY to the page (the panes enabled or disabled, the global page shown).
    virtual void NotifyPage(int32_t code, intptr_t value) = 0;
    // The shown pane none, the selections -1 and the panes emptied.
    virtual void ResetPage() = 0;
    // Text mode: the editor's text as a table; false when it does not convert.
    virtual bool ConvertEditorText(WaveTableDb* table) = 0;
    // The tree's expanded states into the table's flags.
    virtual void StoreExpandState(WaveTableDb* table) = 0;
    // The sub-folder of the previews of this project ("%llX" of the tool project's path hash).
    virtual void SetPreviewSubFolder(const QString& name) = 0;
    // The table was read again from its file: text mode shows it, UI mode its pane again.
    virtual void TableReloaded() {}
    // The table was saved: in text mode the editor's text is what was saved.
    virtual void TableSaved() {}
    // The tree again with each sample's picture known already (SampleTitles' order), built a
    // piece at a time in later turns; `built` runs once it is whole (not after another rebuild).
    virtual void RebuildTreeInPieces(const std::vector<int32_t>& sampleImages, std::function<void()> built) {
        (void)sampleImages;
        RebuildTree();
        built();
    }
    // Builds what is left of that tree now (`built` runs).
    virtual void FinishTreeBuild() {}
    // An open's table read on a worker was taken (the panes enabled, the global page shown).
    virtual void BackgroundLoadEnded() {}
};

// The page state the actions work on; the page owns it.
struct ProjectPageState {
    WaveTableDb* db = nullptr;
    WaveTableDb* savedCopy = nullptr;
    int32_t* mode = nullptr;      // 0 UI, 1 text
    int32_t* modified = nullptr;  // 0 or 1
    SearchDirBlock* const* attachedDirs = nullptr;
};

struct ProjectActionsSetup {
    const PropertyTemplate* tpl = nullptr;
    IdtReaderSetup reader;
    Prompt* prompt = nullptr;
    HostLogSink* log = nullptr;
    ProjectPageHooks* page = nullptr;
    // An open reads a table file of this many bytes or more on a worker and takes it in a later
    // turn of the thread's event loop (0: never). Meanwhile the panes stay disabled.
    qint64 backgroundBytes = 0;
};

// The five project paths; all empty after ResetAll.
struct ProjectPaths {
    QString projectFile;     // the .sbp, or "Sonavek.settings" beside a .uvproj/.uvprojx
    QString foreignProject;  // the .uvproj/.uvprojx it was opened through
    QString templateIdt;     // the build's .idt
    QString waveTableJson;   // the page's own table file
    QString toolProject;     // the .twp
};

inline constexpr char kTemplateJsonName[] = "QxTemplateIDT.json";
inline constexpr char kTemplateIdtName[] = "QxTemplateIDT.idt";
inline constexpr char kForeignSettingsName[] = "Sonavek.settings";

// "[TonewrightPrj] PrjPath" of a project file: its comma parts in order, a relative part resolved
// against the file's folder, an absolute one taken when the result names no existing file. Empty
// when the file or the key is missing.
QString ReadToolProjectPath(const QString& iniPath);
// "ExtFile1".."ExtFile20" of "Audio - Internal Instrument Definition Table File", read the same
// way; the first result naming an existing file wins, else the last result (which may be missing).
QString ReadIdtJsonPath(const QString& iniPath);

class ProjectActions {
public:
    struct S_TableRead;

    ProjectActions(const ProjectPageState& state, const ProjectActionsSetup& setup);
    ~ProjectActions();
    ProjectActions(const ProjectActions&) = delete;
    ProjectActions& operator=(const ProjectActions&) = delete;

    // The host's support bits and link manager (SetSupportFunction, SetLinkManage).
    void SetHost(uint32_t supportBits, ILinkManager* linkManager);

    int32_t OpenProject(const QString& path);
    int32_t LoadProjectWaveTable(const QString& toolProject);
    int32_t ResetAll();
    int32_t ApplyToProject(const QString* path, int32_t force);
    // The save's question alone, asked before any page writes: 1 go on (the table file is as read
    // here, or the user chose to overwrite it: the apply then does not ask again), 0 keep
    // (reported), 2 the table was reloaded from disk (the next apply writes nothing).
    int32_t AskBeforeSave();
    // The save's checks alone, before any page writes (PLUGIN_PAGE_CHECK_SAVE): the editor's text
    // (in text mode) and the table as the apply checks them, and the files it writes to: 0 with
    // the reasons logged as the apply logs them. `files` gets the files the apply writes.
    int32_t CheckBeforeSave(QStringList* files);
    int32_t ImportProject(const QString& path, int32_t mode);
    int32_t DuplicateProject(const DuplicateProjectRequest* request);
    int32_t CopyResourcesForDuplicate();
    int32_t PrepareBuild(int32_t* touched);
    // Whether an open's table is being read on a worker (see backgroundBytes) or its tree built.
    bool Loading() const { return loading_ != nullptr || treeBuilding_; }
    // Whether that table file is still being read (its tree not begun).
    bool Reading() const { return loading_ != nullptr; }
    // Waits for that read and takes the table as an open without a worker would have: whatever
    // reads, saves or changes the table calls it first. Nothing when no read runs.
    void FinishLoad();

    // The page's outside (log, prompt, reader) may change while the page lives.
    ProjectActionsSetup& Setup() { return setup_; }
    const ProjectPaths& Paths() const { return paths_; }
    const QString& PreviewSubFolder() const { return previewSubFolder_; }

private:
    bool LinkBit(uint32_t bit) const { return (supportBits_ & bit) != 0 && linkManager_ != nullptr; }
    void SendLine(uint32_t message, const QString& text, int32_t level);
    void WriteSettingKeys(C_ProfileFile& twp) const;
    // Reads the tool project; false (reported) when it is there but cannot be read.
    bool LoadToolProject(C_ProfileFile* twp);
    int32_t CreateAndSetLinkFolder(QString* linkFolder);
    // The link manager's link folder of the last build; empty without one.
    QString CurrentLinkFolder() const;
    int32_t ApplyTable(int32_t force);
    // The table the apply writes (`table` with the editor's text taken in, in text mode) checked:
    // false (said) when the apply stops; a failure a forced apply goes past sets `result` to 0.
    bool TableToSave(WaveTableDb* table, int32_t force, int32_t* result);
    // The tool project there, the table file named and, unless forced, not a file that did not
    // read: false (said) when the apply stops.
    bool SavedFilesWritable(const QString& json, int32_t force);
    bool UnreadTableFile(const QString& json) const;
    // Reads the table file into the table (an unreadable one noted), the tree rebuilt, the saved
    // copy taken, and what was read kept for telling whether the file changes on disk.
    void ReadTableFile(const QString& json);
    void TakeTableRead(S_TableRead& read);
    // After a table was read: the attached folders filled and the saved copy taken.
    void TakenTable();
    // The table's search folders into the host's attached block.
    void AttachDirs();
    void StartTableRead(const QString& json);
    void EndTableRead();
    // The open's tree is whole: the attached folders filled, the panes enabled (the saved copy
    // came with the table).
    void TreeBuilt();
    // The end of an open, after its table was taken.
    void FinishOpen();
    // Whether the table file is as it was read or last written here (a file read from elsewhere is
    // not compared); when not, the page asks what the save does. 1 go on, 0 stop (nothing written),
    // 2 reloaded (nothing written).
    int32_t CheckTableOnDisk(const QString& json);
    // The table file a save writes: beside the foreign project or the project file, else the one read.
    QString SavedTableFile() const;

    ProjectPageState state_;
    ProjectActionsSetup setup_;
    ProjectPaths paths_;
    QString previewSubFolder_;
    // The table file as it was read or last written here; no bytes when there was no file.
    QString diskJsonPath_;
    std::optional<std::string> diskJson_;
    // The table file's bytes the user agreed to write over in the save under way (AskBeforeSave
    // starts each save afresh).
    bool agreedOverwrite_ = false;
    std::optional<std::string> agreedJson_;
    // The table file that existed but did not load: an apply without force never replaces it.
    QString unreadJson_;
    bool reloadedBeforeSave_ = false;
    uint32_t supportBits_ = 0;
    ILinkManager* linkManager_ = nullptr;
    CParseIDTFile links_;
    // The open's table read on a worker: its outcome (null when none runs) and where it is
    // delivered, on the page's thread.
    std::shared_ptr<S_TableRead> loading_;
    bool treeBuilding_ = false;
    uint64_t opens_ = 0;  // counts the opens and closes: a tree built for an earlier one is not taken
    std::thread reader_;
    std::unique_ptr<QObject> inbox_;
};

}  // namespace wavetable
