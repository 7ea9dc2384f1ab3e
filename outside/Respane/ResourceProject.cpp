/*
 * Keeps a page's resource table in step with the tool project (.twp) that an .sbp project file
 * names: it opens it, saves it after checking for changes made on disk, imports rows, duplicates
 * it into another project, and reads each build's results. Long work runs on three threads
 * (reader_, refresher_, worker_), and each hands its result back through a queued call to inbox_,
 * so it is applied on the thread that owns inbox_. ticket_, bumped by Close and BuildState, and
 * the identity of reading_ let a late delivery be dropped. The public actions call FinishRead
 * first, so that a read still running is applied before they look at the table. diskRows_ holds
 * the rows as last read or written, and agreedRows_ holds the disk rows the user agreed to write
 * over.
 */
#include "ResourceProject.h"

#include "BuildReport.h"
#include "jobformats/FormatTable.h"
#include "interfaces/ProjectFileKeys.h"
#include "platform/ProfileFile.h"
#include "platform/RegularFile.h"
#include "plugins/base/DualPath.h"

#include <QCoreApplication>
#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QSet>

#include <sys/stat.h>

#include <algorithm>

#include <filesystem>

namespace respane {

namespace {

// An empty path is false without touching the disk.
bool Exists(const QString& path) { return !path.isEmpty() && QFileInfo::exists(path); }

QString Q(const std::string& text) { return QString::fromStdString(text); }

// A tool project that did not read: its place, no rows.
S_ToolProject EmptyProject(const QString& toolProject) {
    S_ToolProject project;
    project.path = toolProject.toStdString();
    project.folder = pluginbase::FolderOf(toolProject).toStdString();
    return project;
}

// True when both files exist with the same bytes.
bool SameContent(const QString& a, const QString& b) {
    QFile one(a), two(b);
    // Unequal sizes return at once; with equal sizes, the chunk reads of both files stay at the
    // same offsets.
    if (!one.open(QIODevice::ReadOnly) || !two.open(QIODevice::ReadOnly) || one.size() != two.size()) return false;
    while (!one.atEnd()) {
        if (one.read(1 << 16) != two.read(1 << 16)) return false;
    }
    return true;
}

QString Relative(const QString& toFolder, const QString& path) {
    // cleanPath drops "." parts: a folder "/a/b" and a path "/a/c/x.wav" give "../c/x.wav".
    return QDir::cleanPath(QDir(toFolder).relativeFilePath(path));
}

// True when the rows name the same keys, files and formats: what the look-up and the results read.
bool SameRows(const std::vector<S_ToolResource>& a, const std::vector<S_ToolResource>& b) {
    // The four-iterator std::equal also fails on lists of different lengths.
    return std::equal(a.begin(), a.end(), b.begin(), b.end(), [](const S_ToolResource& x, const S_ToolResource& y) {
        return x.key == y.key && x.file == y.file && x.format == y.format;
    });
}

// A new tool project (made from the template) takes the chip name and the first resource folder of
// the one it continues, where it has none of its own; the folder is named from its new place.
// Without `keepFolder` (the resources were copied) the folder is left out.
bool CarryProjectKeys(const QString& from, const QString& to, bool keepFolder, QString* why) {
    C_ProfileFile source, target;
    if (!source.Load(from.toStdString()) || !target.Load(to.toStdString())) {
        *why = QStringLiteral("Cannot read the tool project %1.").arg(to);
        return false;
    }
    using toolproject::kProjectSection;
    bool changed = false;
    const std::string body = source.GetString(kProjectSection, toolproject::kBodyName, "");
    // The chip name is copied only when the target has none of its own.
    if (!body.empty() && target.GetString(kProjectSection, toolproject::kBodyName, "").empty())
        changed |= target.WriteString(kProjectSection, toolproject::kBodyName, body.c_str());
    const std::string firstKey = toolproject::ResourceDirectoryKey(0);
    // The source's first folder is resolved against the source's own folder. It is written back
    // relative to the target's folder, and only when it is an existing directory and the target
    // has no first folder.
    const QString folder = pluginbase::ResolveDualPath(Q(source.GetString(kProjectSection, firstKey.c_str(), "")),
                                                       pluginbase::FolderOf(from));
    if (keepFolder && !folder.isEmpty() && QFileInfo(folder).isDir() &&
        target.GetString(kProjectSection, firstKey.c_str(), "").empty())
        changed |= target.WriteString(kProjectSection, firstKey.c_str(),
                                      pluginbase::MakeDualPath(folder, pluginbase::FolderOf(to)).toStdString().c_str());
    // The target is saved only when a key was written, so a target that already had both keys is
    // left untouched.
    if (changed && !target.Save(to.toStdString())) {
        *why = QStringLiteral("Cannot write the tool project %1.").arg(to);
        return false;
    }
    return true;
}

// The rows as the tool project spells them, for telling whether the list on disk changed.
std::vector<std::string> RowTexts(const std::vector<S_ToolResource>& rows) {
    std::vector<std::string> texts;
    texts.reserve(rows.size());
    for (const S_ToolResource& row : rows) texts.push_back(ResourceValueText(row));
    return texts;
}

}  // namespace

// Empty when the project file is missing or unreadable, or when it names no tool project;
// otherwise the path is resolved against the project file's folder.
QString ToolProjectOf(const QString& projectFile) {
    if (!Exists(projectFile)) return {};
    C_ProfileFile ini;
    if (!ini.Load(projectFile.toStdString())) return {};
    const QString text = Q(ini.GetString(projectfile::kToolProjectSection, projectfile::kToolProjectPath, ""));
    return text.isEmpty() ? QString() : pluginbase::ResolveDualPath(text, pluginbase::FolderOf(projectFile));
}

bool WriteResources(const QString& toolProject, const std::vector<S_ToolResource>& entries, QString* why) {
    C_ProfileFile twp;
    if (!Exists(toolProject) || !twp.Load(toolProject.toStdString())) {
        *why = QStringLiteral("Cannot read the tool project %1.").arg(toolProject);
        return false;
    }
    using toolproject::kResourcesSection, toolproject::ResourceKey;
    // Every numbered resource key is removed first, so writing keys 0 to n-1 in order leaves no
    // key from a longer earlier list.
    for (const std::string& key : NumberedKeys(twp.GetKeyNames(kResourcesSection), toolproject::kResource))
        twp.DeleteKey(kResourcesSection, key.c_str());
    // A project without the section gets an empty key 0 first; with no entries, this placeholder
    // is deleted again below.
    if (!twp.HasSection(kResourcesSection)) twp.WriteString(kResourcesSection, ResourceKey(0).c_str(), "");
    for (size_t i = 0; i < entries.size(); ++i) {
        const std::string key = ResourceKey(i);
        // The first write that fails stops the loop before Save, so the file on disk stays as it
        // was.
        if (!twp.WriteString(kResourcesSection, key.c_str(), ResourceValueText(entries[i]).c_str())) {
            *why = QStringLiteral("%1 cannot be written: \"%2\".").arg(Q(key), Q(entries[i].file));
            return false;
        }
    }
    if (entries.empty()) twp.DeleteKey(kResourcesSection, ResourceKey(0).c_str());
    if (!twp.Save(toolProject.toStdString())) {
        *why = QStringLiteral("Cannot write the tool project %1.").arg(toolProject);
        return false;
    }
    return true;
}

std::vector<S_ToolResource> Rebased(const S_ToolProject& from, const QString& toFolder, const QString& copyInto,
                                    QStringList* notes) {
    const std::map<std::string, std::string> links = LinkedResources(from);
    std::map<QString, QString> copied;  // copy -> the file it was copied from
    // When the folder can't be made, the isDir check below fails and nothing is copied; the rows
    // keep their found paths.
    if (!copyInto.isEmpty() && !QDir().mkpath(copyInto) && notes)
        *notes << QStringLiteral("Cannot create the folder %1 for the copied resources.").arg(copyInto);
    std::vector<S_ToolResource> result;
    for (S_ToolResource entry : from.resources) {
        const QString file = Q(entry.file);
        QString found = Q(FindResource(from, links, entry.file));
        bool copy = false;
        if (!found.isEmpty() && !copyInto.isEmpty() && QFileInfo(copyInto).isDir()) {
            const QString target = copyInto + u'/' + QFileInfo(found).fileName();
            const QString source = QFileInfo(found).canonicalFilePath();
            const auto earlier = copied.find(target);
            // Two different sources with one file name: the first one copied keeps the name, and
            // the later one stays where it was found.
            if (earlier != copied.end() && earlier->second != source) {
                if (notes)
                    *notes << QStringLiteral("%1 is not copied: %2 is another file of that name.").arg(found, target);
            } else if (earlier != copied.end() || source == QFileInfo(target).canonicalFilePath() ||
                       SameContent(found, target)) {
                copied[target] = source;
                found = target;
                copy = true;
            } else if (QFileInfo::exists(target)) {
                if (notes)
                    *notes << QStringLiteral("%1 is not copied: %2 is another file of that name.").arg(found, target);
            } else if (QFile::copy(found, target)) {
                copied[target] = source;
                found = target;
                copy = true;
            } else {
                QFile::remove(target);  // a partial copy: nothing was there before
                if (notes) *notes << QStringLiteral("Cannot copy %1 to %2.").arg(found, target);
            }
        }
        if (!found.isEmpty()) {
            // Copied files and relative names become relative to the new folder; an absolute path
            // to a file that was not copied stays absolute.
            if (copy || !QDir::isAbsolutePath(file)) entry.file = Relative(toFolder, found).toStdString();
        } else if (!QDir::isAbsolutePath(file) && file.contains(u'/')) {
            // An unfound relative name with a folder part is rebased from the old folder: "/p/"
            // with "snd/a.wav" and the new folder "/q" give "../p/snd/a.wav". A bare name stays as
            // it is.
            entry.file = Relative(toFolder, Q(from.folder) + file).toStdString();
        }
        result.push_back(entry);
    }
    return result;
}

// lstat describes a link itself, not its target. A failed call gives the default identity, which
// BuildState records as absent.
S_LogIdentity LogIdentityOf(const std::string& path) {
    struct stat info {};
    if (::lstat(path.c_str(), &info) != 0) return {};
    const auto nanoseconds = [](const struct timespec& time) {
        return static_cast<int64_t>(time.tv_sec) * 1000000000 + time.tv_nsec;
    };
    return {true,
            static_cast<uint64_t>(info.st_dev),
            static_cast<uint64_t>(info.st_ino),
            static_cast<uint64_t>(info.st_size),
            nanoseconds(info.st_mtim),
            nanoseconds(info.st_ctim)};
}

// The rows are a copy. Only their search folders are refreshed from disk, so the files are looked
// up as the build saw them while the rows stay as the page had them.
S_BuildEnd ReadBuildEnd(S_ToolProject rows, const QString& toolProject, const QDateTime& buildStart,
                        const S_LogIdentity& logAtStart) {
    S_ToolProject now;
    std::string error;
    if (!toolProject.isEmpty() && ReadToolProject(toolProject.toStdString(), &now, &error, false))
        rows.resourceFolders = now.resourceFolders;
    S_BuildEnd end;
    end.rows = rows.resources;
    end.folder = rows.folder;
    // A table of its own, so that this can run on a worker without touching the page's table.
    ResourceTable table;  // the rows looked up again, as the page's table would
    table.SetProject(std::move(rows));
    end.found = table.FoundRows();
    // An invalid buildStart (as RefreshFoundLater passes) asks for the found marks only.
    if (toolProject.isEmpty() || !buildStart.isValid()) return end;
    const std::string log = BuildLogPath(toolProject.toStdString());
    std::string bytes;
    // Only a regular file is read: a FIFO at the log's name would hold the page for ever.
    if (QFileInfo(Q(log)).lastModified() < buildStart || (logAtStart.present && LogIdentityOf(log) == logAtStart) ||
        !platform::ReadRegularFile(log, &bytes))
        return end;
    const QStringList lines =
        QString::fromUtf8(bytes.data(), static_cast<qsizetype>(bytes.size())).split(u'\n', Qt::SkipEmptyParts);
    end.results = ResultsFromBuildLines(lines, table);
    end.hasResults = true;
    return end;
}

// inbox_ is made on the constructing thread; the queued calls the workers post to it run in that
// thread's event loop.
ResourceProject::ResourceProject(ResourceTable& table, pluginbase::HostLogSink* log, ResourcePageHooks* page)
    : table_(table), log_(log), page_(page), inbox_(std::make_unique<QObject>()) {}

ResourceProject::~ResourceProject() {
    // The worker delivers to the inbox: it is waited for before the inbox (and whatever it
    // delivered and was not taken yet) goes.
    if (worker_.joinable()) worker_.join();
    if (refresher_.joinable()) refresher_.join();
    if (reader_.joinable()) reader_.join();
}

void ResourceProject::SetHost(uint32_t supportBits, ILinkManager* linkManager) {
    supportBits_ = supportBits;
    linkManager_ = linkManager;
}

void ResourceProject::Log(int32_t level, const QString& text, int32_t pane) {
    pluginbase::LogToHost(log_, kLogPrefix, level, text, pane);
}

// The host's path is mapped back only when the host supports link paths and the manager answers 1;
// otherwise it is used as given.
QString ResourceProject::MappedBack(const QString& path) const {
    QString mapped;
    if ((supportBits_ & PLUGIN_SUPPORT_LINK_PATHS) && linkManager_ && linkManager_->MapBack(path, &mapped) == 1)
        return mapped;
    return path;
}

int32_t ResourceProject::Open(const QString& path) {
    // Closing first bumps ticket_ and drops any pending read, so nothing from the last project
    // lands in this one.
    Close();
    const QString project = MappedBack(path);
    // Only an existing file with the extension "sbp" (in any letter case) opens.
    if (QFileInfo(project).suffix().toLower() != u"sbp" || !Exists(project)) return 0;
    projectFile_ = project;
    toolProject_ = ToolProjectOf(project);
    if (!Exists(toolProject_)) {
        Log(PLUGIN_LEVEL_ERROR, QStringLiteral("Can't find the tool project of %1.").arg(project),
            pluginbase::kPaneOutput);
        toolProject_.clear();
        return 0;
    }
    // With a window a long list is read on a worker: reading 10,000 resources would keep the
    // window's turn waiting for tens of ms.
    if (background_ && QFileInfo(toolProject_).size() >= kReadLaterFromBytes) {
        StartRead();
        // Answers 1 before the read is done; a read that fails is reported later by TakeRead.
        return 1;
    }
    S_ListRead read;
    read.read = ReadToolProject(toolProject_.toStdString(), &read.project, &read.error, false);
    read.diskRows = read.project.resources;
    return TakeRead(read) ? 1 : 0;
}

void ResourceProject::StartRead() {
    // A read dropped by Close may still be running; reader_ is joined before it is given a new
    // thread.
    if (reader_.joinable()) reader_.join();  // a dropped read's worker
    auto read = std::make_shared<S_ListRead>();
    reading_ = read;
    reader_ = std::thread([this, read, toolProject = toolProject_.toStdString()] {
        read->read = ReadToolProject(toolProject, &read->project, &read->error, false);
        read->diskRows = read->project.resources;
        // The output rows are worked out here too, so that SetProject does not compute them on the
        // window's thread.
        read->outputs = OutputRowsOf(read->project.resources);
        QMetaObject::invokeMethod(
            inbox_.get(),
            [this, read] {
                // reading_ is reset by Close and cleared by a FinishRead that took this read
                // already; in both cases the delivery is dropped.
                if (reading_ == read) FinishRead();  // else closed, or taken already
            },
            Qt::QueuedConnection);
    });
}

void ResourceProject::FinishRead() {
    if (reading_ == nullptr) return;
    // A caller that needs the rows now waits for the worker and takes the read here; the queued
    // delivery then finds reading_ changed.
    reader_.join();  // the worker of this read: a new one starts only after the last was joined
    const std::shared_ptr<S_ListRead> read = std::move(reading_);
    reading_.reset();
    TakeRead(*read);
}

bool ResourceProject::TakeRead(S_ListRead& read) {
    // A failed read leaves an empty table for the same tool project. readError_ makes Save and
    // CheckBeforeSave refuse, so the unread list is not overwritten with nothing.
    if (!read.read) {
        readError_ = Q(read.error);
        Log(PLUGIN_LEVEL_ERROR,
            QStringLiteral("The resource list is not read: %1. It is kept as it is.").arg(readError_),
            pluginbase::kPaneOutput);
        table_.SetProject(EmptyProject(toolProject_));
        return false;
    }
    // With a window a long list shows at once and its files are looked up on the worker: their
    // found marks come in a later turn.
    const bool lookUp = !background_ || read.project.resources.size() < kLookUpLaterFrom;
    table_.SetProject(std::move(read.project), lookUp, std::move(read.outputs));
    diskRows_ = std::move(read.diskRows);
    agreedRows_.reset();
    if (table_.FoundPending()) RefreshFoundLater();
    if (!table_.LinkProblem().empty())
        Log(PLUGIN_LEVEL_WARNING, QStringLiteral("Linked resources are not found: %1.").arg(Q(table_.LinkProblem())),
            pluginbase::kPaneOutput);
    return true;
}

void ResourceProject::RefreshFound() {
    if (Reading()) return;  // the rows being read come with their marks
    S_ToolProject now;
    std::string error;
    // An unreadable tool project passes null, and the table looks up with the folders it already
    // has.
    const bool read = !toolProject_.isEmpty() && ReadToolProject(toolProject_.toStdString(), &now, &error, false);
    table_.RefreshFound(read ? &now : nullptr);
}

void ResourceProject::RefreshFoundLater() {
    if (Reading()) return;
    if (!background_ || toolProject_.isEmpty()) return RefreshFound();
    // Only one look-up runs at a time; a request made meanwhile sets refreshAgain_, and the
    // delivery then starts one more.
    if (refreshing_) {
        refreshAgain_ = true;
        return;
    }
    if (refresher_.joinable()) refresher_.join();  // the last look-up, delivered already
    refreshing_ = true;
    S_ToolProject rows = table_.Project();
    rows.resources = table_.Entries();
    // The worker gets copies of the rows and paths, never the page's table.
    refresher_ = std::thread([this, ticket = ticket_, rows = std::move(rows), toolProject = toolProject_]() mutable {
        auto found = std::make_shared<S_BuildEnd>(ReadBuildEnd(std::move(rows), toolProject, QDateTime()));
        QMetaObject::invokeMethod(
            inbox_.get(),
            [this, ticket, found] {
                // refreshing_ is cleared even for a stale delivery, so later requests can start a
                // look-up.
                refreshing_ = false;
                // The marks apply only if nothing was closed or built since, and the folder and
                // rows are the ones looked up.
                if (ticket == ticket_ && found->folder == table_.Project().folder &&
                    SameRows(found->rows, table_.Entries()))
                    table_.ApplyFound(std::move(found->found));
                // Rows still waiting for their first marks (this look-up was for rows since
                // changed, or dropped by a build) are looked up again as they are now.
                else if (table_.FoundPending() && !toolProject_.isEmpty()) refreshAgain_ = true;
                if (!refreshAgain_) return;
                refreshAgain_ = false;
                RefreshFoundLater();
            },
            Qt::QueuedConnection);
    });
}

int32_t ResourceProject::Close() {
    // The bump drops pending build ends and look-ups; Close always answers 1.
    ++ticket_;
    reading_.reset();  // dropped: its worker is joined before the next read starts
    projectFile_.clear();
    toolProject_.clear();
    readError_.clear();
    diskRows_.clear();
    agreedRows_.reset();
    table_.SetReadOnly(false);
    table_.Clear();
    return 1;
}

// Without a page there are no pending edits, which counts as committed.
int32_t ResourceProject::CommitEdits() { return page_ == nullptr || page_->CommitPendingEdits() ? 1 : 0; }

int32_t ResourceProject::AskBeforeSave() {
    // A new save: an earlier one's answer ended with it (it may have been cancelled after it).
    agreedRows_.reset();
    return CheckDiskRows();
}

// Answers 1 to go on, 2 when the disk rows were reloaded, and 0 to cancel. It asks only when the
// list read, has edits, and the rows on disk differ from both the last read or write and the rows
// already agreed to. Rows are compared as written texts.
int32_t ResourceProject::CheckDiskRows() {
    FinishRead();
    if (toolProject_.isEmpty() || !readError_.isEmpty() || !table_.IsModified()) return 1;
    S_ToolProject now;
    std::string error;
    if (!ReadToolProject(toolProject_.toStdString(), &now, &error, false) ||
        RowTexts(now.resources) == RowTexts(diskRows_) ||
        (agreedRows_ && RowTexts(now.resources) == RowTexts(*agreedRows_)))
        return 1;
    switch (page_ != nullptr ? page_->AskChangedOnDisk(toolProject_) : ResourcePageHooks::kKeepOnDisk) {
    case ResourcePageHooks::kReloadFromDisk:
        // The reload replaces the table, so Save then finds it unmodified and writes nothing.
        table_.SetProject(now);
        diskRows_ = now.resources;
        agreedRows_.reset();
        Log(PLUGIN_LEVEL_WARNING,
            QStringLiteral("The resource list was reloaded from %1; the changes made here are dropped.")
                .arg(toolProject_),
            pluginbase::kPaneOutput);
        return 2;
    case ResourcePageHooks::kOverwriteDisk:
        // The rows the user agreed to write over: this save's write does not ask again. Until it
        // writes they are not this page's: a save cancelled later asks again next time.
        agreedRows_ = now.resources;
        return 1;
    default:
        // The user's answer (or, with nobody to ask, the one that keeps both), not a failure.
        Log(PLUGIN_LEVEL_WARNING,
            QStringLiteral("Save cancelled: the resource list of %1 was changed on disk after it was "
                           "read here; it is kept as it is.")
                .arg(toolProject_),
            pluginbase::kPaneOutput);
        return 0;
    }
}

int32_t ResourceProject::CheckBeforeSave(QStringList* files) {
    FinishRead();
    if (toolProject_.isEmpty()) return 1;
    if (!readError_.isEmpty()) {
        LogUnreadList();
        return 0;
    }
    // The tool project is listed as a file to save only when the table has edits.
    if (table_.IsModified() && files) *files += toolProject_;
    return 1;
}

void ResourceProject::LogUnreadList() {
    Log(PLUGIN_LEVEL_ERROR,
        QStringLiteral("Save failed: the resource list of %1 did not read (%2).").arg(toolProject_, readError_),
        pluginbase::kPaneOutput);
}

int32_t ResourceProject::Save(int32_t force) {
    FinishRead();
    if (toolProject_.isEmpty()) return 1;
    if (!readError_.isEmpty()) {
        // A forced save passes over an unread list with 1 but writes nothing, so that file keeps
        // its rows.
        if (force == 1) return 1;
        LogUnreadList();
        return 0;
    }
    if (!table_.IsModified()) return 1;
    // The disk check comes before the write; a cancel returns without writing.
    if (CheckDiskRows() == 0) return 0;
    if (!table_.IsModified()) return 1;  // reloaded from disk
    QString why;
    if (!WriteResources(toolProject_, table_.Entries(), &why)) {
        Log(PLUGIN_LEVEL_ERROR, QStringLiteral("Save failed: %1").arg(why), pluginbase::kPaneOutput);
        return 0;
    }
    table_.MarkSaved();
    // The written rows become the rows on disk, so the next disk check compares against them.
    diskRows_ = table_.Entries();
    agreedRows_.reset();
    // Looked up at once, on this thread, for the rows just written.
    RefreshFound();
    Log(PLUGIN_LEVEL_INFORMATION, QStringLiteral("%1 resources saved. [%2]").arg(table_.rowCount()).arg(toolProject_),
        pluginbase::kPaneDebug);
    return 1;
}

int32_t ResourceProject::Duplicate(const DuplicateProjectRequest& request) {
    FinishRead();
    if (toolProject_.isEmpty()) return 0;
    const QString target = ToolProjectOf(request.newProjectFile);
    if (!Exists(target)) {
        Log(PLUGIN_LEVEL_ERROR, QStringLiteral("Can't find the tool project of %1.").arg(request.newProjectFile),
            pluginbase::kPaneOutput);
        return 0;
    }
    // The page's rows, unsaved edits included, are what get duplicated.
    S_ToolProject source = table_.Project();
    source.resources = table_.Entries();
    // With copyResources 1 the files go to "<new project's folder>Resource"; then the first
    // resource folder is not carried over, since keepFolder is false.
    const QString copyInto = request.copyResources == 1
                                 ? pluginbase::FolderOf(request.newProjectFile) + QStringLiteral("Resource")
                                 : QString();
    QStringList notes;
    const std::vector<S_ToolResource> rebased = Rebased(source, pluginbase::FolderOf(target), copyInto, &notes);
    for (const QString& note : notes) Log(PLUGIN_LEVEL_WARNING, note, pluginbase::kPaneOutput);
    QString why;
    if (!WriteResources(target, rebased, &why) ||
        (target != toolProject_ && !CarryProjectKeys(toolProject_, target, copyInto.isEmpty(), &why))) {
        Log(PLUGIN_LEVEL_ERROR, QStringLiteral("Duplicate failed: %1").arg(why), pluginbase::kPaneOutput);
        return 0;
    }
    Log(PLUGIN_LEVEL_INFORMATION, QStringLiteral("%1 resources written. [%2]").arg(rebased.size()).arg(target),
        pluginbase::kPaneDebug);
    return 1;
}

int32_t ResourceProject::Import(const QString& path, int32_t mode) {
    FinishRead();
    // A read-only table (during a build) refuses imports.
    if (toolProject_.isEmpty() || table_.IsReadOnly()) return 0;
    const QString ext = QFileInfo(path).suffix().toLower();
    const QString twp = ext == u"sbp" ? ToolProjectOf(path) : ext == u"twp" ? path : QString();
    if (twp.isEmpty()) return 0;
    S_ToolProject from;
    std::string error;
    if (!ReadToolProject(twp.toStdString(), &from, &error, false)) {
        Log(PLUGIN_LEVEL_ERROR, QStringLiteral("Import failed: %1").arg(Q(error)), pluginbase::kPaneOutput);
        return 0;
    }
    QStringList notes;
    // Mode 1 replaces the rows; any other mode appends the imported ones. Either way the table is
    // only edited here; it is not saved.
    std::vector<S_ToolResource> rows = mode == 1 ? std::vector<S_ToolResource>() : table_.Entries();
    for (const S_ToolResource& entry : Rebased(from, Q(table_.Project().folder), QString(), &notes))
        rows.push_back(entry);
    for (const QString& note : notes) Log(PLUGIN_LEVEL_WARNING, note, pluginbase::kPaneOutput);
    table_.SetEntries(rows);
    return 1;
}

int32_t ResourceProject::PrepareBuild(int32_t* touched) {
    FinishRead();
    // Never stops a build; an empty list only logs a warning.
    if (touched != nullptr) *touched = 0;
    if (!toolProject_.isEmpty() && readError_.isEmpty() && table_.rowCount() == 0)
        Log(PLUGIN_LEVEL_WARNING,
            QStringLiteral("The resource list is empty: this build converts no resources. [%1]").arg(toolProject_),
            pluginbase::kPaneOutput);
    return 1;
}

void ResourceProject::BuildState(bool ended) {
    FinishRead();
    // Bumped at both start and end, so a look-up or an earlier build's end still in flight is
    // dropped.
    ++ticket_;
    table_.SetReadOnly(!ended);
    if (page_) page_->EnablePage(ended);
    if (!ended) {
        // The log's time is kept in whole seconds on some file systems.
        buildStart_ = QDateTime::currentDateTime().addSecs(-1);
        logAtStart_ =
            toolProject_.isEmpty() ? S_LogIdentity{} : LogIdentityOf(BuildLogPath(toolProject_.toStdString()));
        return;
    }
    if (!background_) {
        ApplyBuildEnd(ReadBuildEndNow());
        return;
    }
    if (worker_.joinable()) worker_.join();  // an earlier build's end, long done
    S_ToolProject rows = table_.Project();
    rows.resources = table_.Entries();
    // The worker reads the log with copies of the rows, paths, start time and log identity taken
    // at the build's end.
    worker_ = std::thread([this, ticket = ticket_, rows = std::move(rows), toolProject = toolProject_,
                           buildStart = buildStart_, logAtStart = logAtStart_]() mutable {
        auto end = std::make_shared<S_BuildEnd>(ReadBuildEnd(std::move(rows), toolProject, buildStart, logAtStart));
        QMetaObject::invokeMethod(
            inbox_.get(),
            [this, ticket, end] {
                if (ticket != ticket_) return;  // closed, opened or built again since
                // Rows added, removed or edited since: worked out again for the rows as they are.
                if (end->folder != table_.Project().folder || !SameRows(end->rows, table_.Entries()))
                    *end = ReadBuildEndNow();
                ApplyBuildEnd(std::move(*end));
            },
            Qt::QueuedConnection);
    });
}

// All workers are joined, then the deliveries they posted to inbox_ are run now instead of in a
// later turn of the event loop.
void ResourceProject::FinishBuildEnd() {
    FinishRead();
    if (worker_.joinable()) worker_.join();
    if (refresher_.joinable()) refresher_.join();
    if (reader_.joinable()) reader_.join();  // a read dropped by a close: what it sent is not taken
    QCoreApplication::sendPostedEvents(inbox_.get(), QEvent::MetaCall);
}

S_BuildEnd ResourceProject::ReadBuildEndNow() const {
    S_ToolProject rows = table_.Project();
    rows.resources = table_.Entries();
    return ReadBuildEnd(std::move(rows), toolProject_, buildStart_, logAtStart_);
}

// The found marks always apply; results replace the table's only when the log was read.
void ResourceProject::ApplyBuildEnd(S_BuildEnd end) {
    table_.ApplyFound(std::move(end.found));
    if (end.hasResults) table_.SetResults(end.results);
}

void ResourceProject::Locate(const LocateRecord& record) {
    FinishRead();
    // strnlen keeps the read inside the fixed-size buffer when the text fills it without a
    // terminator.
    const QString text =
        QString::fromUtf8(record.text, static_cast<qsizetype>(strnlen(record.text, sizeof record.text)));
    const int row = RowNamedBy(text, table_);
    if (row >= 0 && page_) page_->SelectRow(row);
}

}  // namespace respane
