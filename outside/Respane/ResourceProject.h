// The resource page's side of the host's project actions: open (read the tool project's
// [Resources]), save (write them back through the one safe replace, every other key and section
// kept), Save As / Duplicate (the list written into the new project's tool project with its files
// still found from there, the sound files copied when the request asks for it), import of a
// tool project (append or replace), close, the build state (read-only while a build runs; the
// build's results per resource afterwards) and the locate request of a double-clicked Output row.
// Windows stay behind ResourcePageHooks, so all of it runs headless.
//
//   ResourceProject project(table, &log, &prompt, &hooks);
//   project.Open("/proj/demo.sbp");   // the rows of AudioRes/AudioRes.twp
//   project.Save(0);                  // [Resources] Res0.. rewritten when the rows changed
#pragma once

#include "ResourceTable.h"
#include "interfaces/PluginInterface.h"
#include "plugins/base/HostLog.h"

#include <QDateTime>
#include <QObject>
#include <QString>

#include <cstdint>
#include <memory>
#include <optional>
#include <string>
#include <thread>
#include <vector>

namespace respane {

// The prefix of every line the page sends to the host's panes.
inline constexpr char kLogPrefix[] = "[Resources] ";

// What the project actions ask of the page's window.
class ResourcePageHooks {
public:
    virtual ~ResourcePageHooks() = default;
    virtual void SelectRow(int row) = 0;
    // 0 while a build runs, 1 otherwise.
    virtual void EnablePage(bool enabled) = 0;
    // The tool project's resource list changed on disk after it was read here: what a save does.
    using E_ChangedOnDisk = pluginbase::E_ChangedOnDisk;
    using enum workbench_base::E_ChangedOnDisk;
    virtual E_ChangedOnDisk AskChangedOnDisk(const QString& toolProject) {
        (void)toolProject;
        return kKeepOnDisk;
    }
    // The value of an open cell editor taken into the rows; false when the rows refused it (said).
    virtual bool CommitPendingEdits() { return true; }
};

// The tool project a project file names ("[TonewrightPrj] PrjPath", relative to the project
// file's folder or absolute); empty when the file or the key is missing.
QString ToolProjectOf(const QString& projectFile);

// Writes the rows as "[Resources] Res0, Res1, ..." in their order into the tool project (the old
// Res keys removed, every other line kept), through the one safe replace; false with the reason.
bool WriteResources(const QString& toolProject, const std::vector<S_ToolResource>& entries, QString* why);

// The resources of tool project `from` written for a tool project in `toFolder`: a file the build
// tool finds is named by its path relative to `toFolder` (an absolute name stays absolute), a
// missing one keeps its place relative to `from` (a bare name stays bare). With `copyInto`, every
// file found is first copied there (an earlier copy of the same name from another file is not
// overwritten: that row keeps naming its own file) and the copy is named. Problems go to `notes`.
std::vector<S_ToolResource> Rebased(const S_ToolProject& from, const QString& toFolder, const QString& copyInto,
                                    QStringList* notes);

// What the end of a build brings to the rows: the files looked up again and, when the build
// left its log, the results; worked out on a copy of the rows it is meant for.
struct S_BuildEnd {
    std::vector<S_ToolResource> rows;
    std::string folder;
    S_FoundRows found;
    bool hasResults = false;
    std::vector<BuildResult> results;
};

// A build log as it was when a build started: the same file, unchanged, at the build's end is the
// log of an earlier build (one that could write nothing in the folder leaves it there), whatever
// its time says (a log of a build a moment before, or a file system with a coarse or wrong clock).
struct S_LogIdentity {
    bool present = false;
    uint64_t device = 0, inode = 0, size = 0;
    int64_t modified = 0, changed = 0;  // nanoseconds
    bool operator==(const S_LogIdentity&) const = default;
};
S_LogIdentity LogIdentityOf(const std::string& path);

// The end of a build for `rows` (the table's project with its rows as they are) from the tool
// project and its log as they are on disk now; a log older than `buildStart`, or the one that was
// there unchanged when the build started (`logAtStart`), is not read.
S_BuildEnd ReadBuildEnd(S_ToolProject rows, const QString& toolProject, const QDateTime& buildStart,
                        const S_LogIdentity& logAtStart = {});

class ResourceProject {
public:
    // A list this long is looked up on the worker at open (a few hundred look-ups take a few ms).
    static constexpr size_t kLookUpLaterFrom = 256;
    // A tool project this large is read on a worker at open (about 1,500 resources: reading them
    // takes several ms, 10,000 take tens).
    static constexpr qint64 kReadLaterFromBytes = 64 * 1024;

    ResourceProject(ResourceTable& table, pluginbase::HostLogSink* log, ResourcePageHooks* page);
    ~ResourceProject();
    ResourceProject(const ResourceProject&) = delete;
    ResourceProject& operator=(const ResourceProject&) = delete;

    // With a window, the end of a build reads the disk on a thread of its own and the rows take
    // the outcome in one later turn of the event loop, so a long list keeps no turn waiting;
    // without, it is done at once. A close, an open or another build in between drops it; rows
    // changed in between have it worked out again for them.
    void SetBuildEndInBackground(bool background) { background_ = background; }
    // Waits for what the workers read in the background (a build's end, a look-up of the files, the
    // list of the project opened) and takes it now, when still current.
    void FinishBuildEnd();

    void SetHost(uint32_t supportBits, ILinkManager* linkManager);
    void SetLog(pluginbase::HostLogSink* log) { log_ = log; }

    // With the build's end read in the background, the files of a list of kLookUpLaterFrom rows or
    // more are looked up as by RefreshFoundLater: the rows show first and take their found marks in
    // a later turn (looked up again for the rows as they are when they changed meanwhile or a
    // build started). A shorter list is looked up at once.
    // 0 when the project or its tool project is missing, or the list did not read (the reason is
    // logged, ReadError tells it and the rows are empty). With the build's end read in the
    // background (a window), a tool project of kReadLaterFromBytes or more is read on a worker: the
    // open gives 1 as soon as the read started, and the rows, or that same error, come in a later
    // turn of the event loop (Reading meanwhile).
    int32_t Open(const QString& path);
    // True while the list of the project just opened is being read on the worker: no rows yet.
    bool Reading() const { return reading_ != nullptr; }
    // Waits for that read and takes it now, as the open takes a list read at once. Every action on
    // the list (save, import, Save As, a build, a locate) does so first.
    void FinishRead();
    int32_t Close();
    // 0 when the list could not be written, or when the tool project's list did not read at open
    // and force is 0 (a forced save keeps that list as it is). A list changed on disk since it was
    // read here is never written over unasked: the page asks whether to reload it (the rows take
    // it, 1), overwrite it, or keep it (0, nothing written).
    int32_t Save(int32_t force);
    // The save's question alone, asked before any page writes: 1 go on (nothing changed on disk, or
    // the user chose to overwrite it: the save then does not ask again), 0 keep (reported), 2 the
    // rows were reloaded from disk (nothing left to write).
    int32_t AskBeforeSave();
    // PLUGIN_PAGE_CHECK_SAVE: 0 when Save (0) would refuse the list (said as it says it); names the
    // tool project in `files` when the save writes it.
    int32_t CheckBeforeSave(QStringList* files);
    // PLUGIN_PAGE_COMMIT_EDITS: 1 when the page's open editor (if any) gave its value to the rows,
    // 0 when they refused it.
    int32_t CommitEdits();
    int32_t Duplicate(const DuplicateProjectRequest& request);
    // A .twp (or the tool project of a .sbp): mode 1 replaces the rows, 0 appends to them.
    int32_t Import(const QString& path, int32_t mode);
    // Always 1 (no link work is done here); an empty list is reported as a warning.
    int32_t PrepareBuild(int32_t* touched);
    // started: read-only; ended: editable, and the results of the build just ended.
    void BuildState(bool ended);
    void Locate(const LocateRecord& record);
    // The found marks with the tool project's resource folders as they are now on disk (the
    // wave-table page rewrites them when it saves and before a build); also when the page is shown.
    // Nothing while Reading: the rows come with theirs.
    void RefreshFound();
    // The same when the page is shown: with the build's end read in the background, the files are
    // looked up on a worker thread and the rows take them in a later turn (dropped after a close,
    // an open, a build or a change of the rows meanwhile), so showing a long list costs the window
    // no turn of its own. One look-up at a time; a show meanwhile looks again after it.
    void RefreshFoundLater();

    bool IsModified() const { return table_.IsModified(); }
    // The host's Edit > Undo: the rows one change back.
    bool CanUndo() const { return table_.CanUndo() && !table_.IsReadOnly(); }
    bool Undo() { return table_.Undo(); }
    const QString& ProjectFile() const { return projectFile_; }
    const QString& ToolProject() const { return toolProject_; }
    // Why the tool project's list did not read at open; empty when it did.
    const QString& ReadError() const { return readError_; }

private:
    // AskBeforeSave's question, with the answer this save already gave.
    int32_t CheckDiskRows();
    // A read of the tool project's list at open; on a worker, what the rows need of a long list
    // is worked out there too.
    struct S_ListRead {
        bool read = false;
        S_ToolProject project;
        std::string error;
        std::vector<S_ToolResource> diskRows;  // a copy of project.resources
        std::optional<OutputRows> outputs;
    };
    void StartRead();
    // The rows of a read, or its error logged and no rows; false for the error.
    bool TakeRead(S_ListRead& read);
    void Log(int32_t level, const QString& text, int32_t pane);
    void LogUnreadList();
    QString MappedBack(const QString& path) const;
    S_BuildEnd ReadBuildEndNow() const;
    void ApplyBuildEnd(S_BuildEnd end);

    ResourceTable& table_;
    pluginbase::HostLogSink* log_;
    ResourcePageHooks* page_;
    uint32_t supportBits_ = 0;
    ILinkManager* linkManager_ = nullptr;
    QString projectFile_;
    QString toolProject_;
    QString readError_;
    // The list as last read from or written to the tool project (compared as the file spells it).
    std::vector<S_ToolResource> diskRows_;
    // The rows on disk the user agreed to write over in the save under way (AskBeforeSave starts
    // each save afresh).
    std::optional<std::vector<S_ToolResource>> agreedRows_;
    QDateTime buildStart_;
    S_LogIdentity logAtStart_;  // the log an earlier build left, as the build under way found it
    bool background_ = false;
    // Counts the builds started and ended, opens and closes: a build's end read in the
    // background is taken only when nothing of these came after it.
    uint64_t ticket_ = 0;
    std::unique_ptr<QObject> inbox_;  // where the worker's outcome is delivered, on the table's thread
    std::thread worker_;
    std::thread refresher_;                // RefreshFoundLater's look-up
    std::shared_ptr<S_ListRead> reading_;  // the open's read on reader_ still to take; null when none
    std::thread reader_;
    bool refreshing_ = false;
    bool refreshAgain_ = false;
};

}  // namespace respane
