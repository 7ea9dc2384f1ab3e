#include "ProjectActions.h"

#include "DualPath.h"
#include "PageDispatch.h"
#include "PageMessages.h"
#include "PreviewService.h"
#include "SearchPath.h"
#include "SharedFunctions.h"
#include "TextModeSwitch.h"
#include "TreeLogic.h"
#include "WaveTableFile.h"
#include "WaveTableJson.h"
#include "interfaces/ProjectFileKeys.h"
#include "platform/ProfileFile.h"
#include "platform/RegularFile.h"
#include "platform/SafeReplace.h"
#include "workbench/base/PathParts.h"

#include <QDir>
#include <QFileInfo>
#include <QObject>

#include <fcntl.h>
#include <stdio.h>
#include <sys/stat.h>

#include <cerrno>
#include <cstring>
#include <string>
#include <utility>

namespace wavetable {

namespace {

constexpr int kExtFileKeys = 20;
const QString kApplyFailed = QStringLiteral("Apply MIDI wave table setting failed.");

bool Exists(const QString& path) { return !path.isEmpty() && QFileInfo::exists(path); }

std::string Key(const char* stem, int n) { return stem + std::to_string(n); }

QString Value(const C_ProfileFile& ini, const char* section, const char* key) {
    return QString::fromStdString(ini.GetString(section, key, ""));
}

void WritePath(C_ProfileFile& ini, const char* section, const char* key, const QString& value) {
    ini.WriteString(section, key, value.toStdString().c_str());
}

// The file names of the tool project's resources ([Resources] Res<n> = "file, format, resample,
// boost, loop, eq"; the file may hold commas) found in the folder by name, as the build looks
// for a resource that is not found beside the tool project.
QStringList ResourcesFoundIn(const C_ProfileFile& twp, const QString& folder, const QString& twpFolder) {
    constexpr int kNumberFields = 5;
    QStringList found;
    const QDir dir(folder);
    for (const std::string& key : twp.GetKeyNames(toolproject::kResourcesSection)) {
        if (key.rfind(toolproject::kResource, 0) != 0) continue;
        QStringList parts = Value(twp, toolproject::kResourcesSection, key.c_str()).split(u',');
        if (parts.size() <= kNumberFields) continue;
        parts.resize(parts.size() - kNumberFields);
        const QString file = parts.join(u',').trimmed();
        if (file.isEmpty() || QFileInfo(QDir(twpFolder).absoluteFilePath(file)).isFile()) continue;
        const QString name = QFileInfo(QString(file).replace(u'\\', u'/')).fileName();
        if (QFileInfo(dir.absoluteFilePath(name)).isFile() && !found.contains(name)) found << name;
    }
    return found;
}

// Deletes ResourceDirectory1..50, which are the page's to write. A folder there that is none of
// the table's search folders, a link folder or ResourceDirectory0's was listed by hand: the build
// will no longer look there, so each such key is answered with a warning naming the resources it
// served.
QStringList DeleteResourceDirectories(C_ProfileFile& twp, const QString& twpFolder, const QStringList& searchDirs,
                                      const QString& linkFolder) {
    const QString first = Value(twp, toolproject::kProjectSection, toolproject::ResourceDirectoryKey(0).c_str());
    QStringList candidates = searchDirs;
    candidates << linkFolder << QDir(twpFolder).absoluteFilePath(QLatin1String(toolproject::kLinkFolderName));
    if (!first.isEmpty()) candidates << ResolveDualPath(first, twpFolder);
    QStringList pageFolders;
    for (const QString& dir : candidates) {
        const QString canonical = dir.isEmpty() ? QString() : QFileInfo(dir).canonicalFilePath();
        if (!canonical.isEmpty()) pageFolders << canonical;
    }
    QStringList warnings;
    for (int n = 1; n <= toolproject::kResourceDirectoryKeys; ++n) {
        const std::string key = toolproject::ResourceDirectoryKey(n);
        const QString text = Value(twp, toolproject::kProjectSection, key.c_str());
        twp.DeleteKey(toolproject::kProjectSection, key.c_str());
        if (text.isEmpty()) continue;
        const QString folder = ResolveDualPath(text, twpFolder);
        const QString canonical = folder.isEmpty() ? QString() : QFileInfo(folder).canonicalFilePath();
        if (!canonical.isEmpty() && pageFolders.contains(canonical)) continue;
        const QStringList served = canonical.isEmpty() ? QStringList() : ResourcesFoundIn(twp, canonical, twpFolder);
        warnings << QStringLiteral(
                        "%1=%2 of the tool project is dropped: ResourceDirectory1 to %3 are the wave "
                        "table's search folders (list a folder of your own as ResourceDirectory0). %4")
                        .arg(QString::fromStdString(key), text)
                        .arg(toolproject::kResourceDirectoryKeys)
                        .arg(served.isEmpty() ? QStringLiteral("No resource was found there.")
                                              : QStringLiteral("Resources found there: %1.").arg(served.join(u", ")));
    }
    return warnings;
}

// A resource folder as the tool project keeps it: "relative/,absolute/" (one trailing "/" each),
// or "absolute/,absolute/" when there is no relative form.
QString FolderDualPath(const QString& folder, const QString& baseFolder) {
    QString absolute = WithoutTrailingSeparator(QString(folder).replace(u'\\', u'/')) + u'/';
    QString relative = absolute;
    if (pathparts::MakeRelativePath(relative, baseFolder) != 1) return absolute + u',' + absolute;
    if (relative.isEmpty()) relative = QStringLiteral("./");
    return relative + u',' + absolute;
}

// The folder of the tool project's own ResourceDirectory0 (the user's, never rewritten here), as
// one spelling; empty when it names none.
QString FirstResourceFolder(const C_ProfileFile& twp, const QString& twpFolder) {
    const QString text = Value(twp, toolproject::kProjectSection, toolproject::ResourceDirectoryKey(0).c_str());
    const QString folder = text.isEmpty() ? QString() : ResolveDualPath(text, twpFolder);
    return folder.isEmpty() ? QString() : QFileInfo(folder).canonicalFilePath();
}

// The search folders written as ResourceDirectory1, 2, ...: a folder ResourceDirectory0 names
// already is not written again.
void WriteResourceDirectories(C_ProfileFile& twp, const QStringList& folders, const QString& twpFolder) {
    const QString first = FirstResourceFolder(twp, twpFolder);
    int n = 0;
    for (const QString& folder : folders) {
        if (!first.isEmpty() && QFileInfo(folder).canonicalFilePath() == first) continue;
        WritePath(twp, toolproject::kProjectSection, toolproject::ResourceDirectoryKey(++n).c_str(),
                  FolderDualPath(folder, twpFolder));
    }
}

// The result of a walk over DualPath texts (ReadToolProjectPath / ReadIdtJsonPath).
QString ReadPathKeys(const QString& iniPath, const char* section, const char* stem, int first, int last) {
    if (!Exists(iniPath)) return {};
    C_ProfileFile ini;
    if (!ini.Load(iniPath.toStdString())) return {};
    const QString base = FolderOf(iniPath);
    QString result;
    for (int n = first; n <= last; ++n) {
        const std::string key = last == first ? std::string(stem) : Key(stem, n);
        const QString text = Value(ini, section, key.c_str());
        if (text.isEmpty()) continue;
        const QString resolved = ResolveDualPath(text, base);
        if (!resolved.isEmpty()) result = resolved;
        if (Exists(result)) break;
    }
    return result;
}

bool SaveProfile(const C_ProfileFile& ini, const QString& path, QString* why = nullptr) {
    std::string error;
    if (ini.Save(path.toStdString(), &error)) return true;
    if (why) *why = QString::fromStdString(error);
    return false;
}

// The failure of an apply with the file and the system's reason.
QString ApplyFailed(const QString& why) {
    return why.isEmpty() ? kApplyFailed : kApplyFailed + QStringLiteral(" Can't write the file (%1).").arg(why);
}

// Why an apply has no table file to write: the project file that would hold it is gone (with its
// folder, as when the project was opened from a link folder since removed). Empty when it is there.
QString MissingTableFileReason(const QString& projectFile) {
    if (projectFile.isEmpty()) return QStringLiteral("no file is named");
    struct stat st {};
    if (::stat(projectFile.toStdString().c_str(), &st) == 0) return {};
    const QString system = QString::fromLocal8Bit(std::strerror(errno));
    return QStringLiteral("cannot write %1: the project file %2 is gone: %3")
        .arg(FolderOf(projectFile) + QString::fromLatin1(kTemplateJsonName), projectFile, system);
}

// The bytes of a file as they are now; none when there is no regular file to read.
std::optional<std::string> FileBytes(const QString& path) {
    std::string bytes;
    if (path.isEmpty() || !platform::ReadRegularFile(path.toStdString(), &bytes)) return std::nullopt;
    return bytes;
}

// Renames the file to the first free "<title>.unread[N].<ext>" beside it, never over another
// file; the new path, or empty with the reason.
QString MoveAside(const QString& path, QString* why) {
    const QFileInfo info(path);
    const QString stem = info.path() + u'/' + info.completeBaseName() + QStringLiteral(".unread");
    const QString suffix = info.suffix().isEmpty() ? QString() : u'.' + info.suffix();
    constexpr int kAttempts = 1000;
    for (int n = 1; n <= kAttempts; ++n) {
        const QString target = stem + (n == 1 ? QString() : QString::number(n)) + suffix;
        if (::renameat2(AT_FDCWD, path.toStdString().c_str(), AT_FDCWD, target.toStdString().c_str(),
                        RENAME_NOREPLACE) == 0)
            return target;
        if (errno != EEXIST) {
            *why = QString::fromLocal8Bit(std::strerror(errno));
            return {};
        }
    }
    *why = QStringLiteral("no free name");
    return {};
}

}  // namespace

QString ReadToolProjectPath(const QString& iniPath) {
    return ReadPathKeys(iniPath, projectfile::kToolProjectSection, projectfile::kToolProjectPath, 1, 1);
}

QString ReadIdtJsonPath(const QString& iniPath) {
    return ReadPathKeys(iniPath, toolproject::kTableSection, toolproject::kTableJsonFile, 1, kExtFileKeys);
}

// What an open's table read on a worker found: the file's bytes, the table, each sample's
// picture and the boxes the read would have shown, shown when the page takes it.
struct ProjectActions::S_TableRead {
    QString json;
    std::optional<std::string> bytes;
    bool exists = false;
    int32_t loaded = 0;
    WaveTableDb db;
    WaveTableDb savedCopy;  // db as read, copied on the worker: 5,000 instruments cost a turn tens of ms
    std::vector<int32_t> sampleImages;
    struct S_Box {
        QString text, title;
        int32_t icon;
    };
    std::vector<S_Box> boxes;
};

namespace {

// The boxes a read on a worker shows, kept for the page's thread.
class BoxRecorder : public Prompt {
public:
    explicit BoxRecorder(std::vector<ProjectActions::S_TableRead::S_Box>* boxes) : boxes_(boxes) {}
    void Show(const QString& text, const QString& title, int32_t icon) override {
        boxes_->push_back({text, title, icon});
    }

private:
    std::vector<ProjectActions::S_TableRead::S_Box>* boxes_;
};

}  // namespace

ProjectActions::ProjectActions(const ProjectPageState& state, const ProjectActionsSetup& setup)
    : state_(state), setup_(setup), inbox_(std::make_unique<QObject>()) {}

ProjectActions::~ProjectActions() {
    // The worker delivers to the inbox: it is waited for before the inbox goes.
    if (reader_.joinable()) reader_.join();
}

void ProjectActions::SetHost(uint32_t supportBits, ILinkManager* linkManager) {
    supportBits_ = supportBits;
    linkManager_ = linkManager;
}

void ProjectActions::SendLine(uint32_t message, const QString& text, int32_t level) {
    if (setup_.log != nullptr) setup_.log->Send(message, QString::fromLatin1(kLogPrefix) + text, level);
}

int32_t ProjectActions::ResetAll() {
    // A table still being read is dropped: its worker reads only its own copy, and its
    // outcome is no longer taken.
    loading_.reset();
    treeBuilding_ = false;
    ++opens_;
    paths_ = ProjectPaths{};
    unreadJson_.clear();
    reloadedBeforeSave_ = false;
    diskJsonPath_.clear();
    diskJson_.reset();
    agreedOverwrite_ = false;
    *state_.mode = 0;
    *state_.modified = 0;
    setup_.page->StopPreparation();
    state_.db->Reset();
    setup_.page->ResetPage();
    setup_.page->NotifyPage(kNotifyEnablePanes, 0);
    return 1;
}

int32_t ProjectActions::OpenProject(const QString& openedPath) {
    ResetAll();
    QString path = openedPath;
    if (LinkBit(PLUGIN_SUPPORT_LINK_PATHS)) {
        QString mapped;
        if (linkManager_->MapBack(path, &mapped) == 1) path = mapped;
    }
    QString folder, title, extension;
    if (pathparts::SplitPathParts(path, &folder, &title, &extension) != 1) return 0;
    const QString ext = extension.toLower();
    QString projectFile;
    if (ext == u".uvproj" || ext == u".uvprojx") {
        paths_.foreignProject = path;
        projectFile = folder + QString::fromLatin1(kForeignSettingsName);
    } else if (ext == u".sbp") {
        projectFile = path;
    }
    if (!Exists(projectFile)) return 0;
    paths_.projectFile = projectFile;
    const QString toolProject = ReadToolProjectPath(projectFile);
    return Exists(toolProject) ? LoadProjectWaveTable(toolProject) : 0;
}

int32_t ProjectActions::LoadProjectWaveTable(const QString& toolProject) {
    // An earlier open's read is not taken over this one.
    loading_.reset();
    treeBuilding_ = false;
    ++opens_;
    if (!Exists(toolProject)) return 0;
    paths_.toolProject = toolProject;
    QString folder, name;
    if (pathparts::SplitPathDirName(toolProject, &folder, &name) != 1) return 0;
    setup_.page->StopPreparation();

    QString json = ReadIdtJsonPath(paths_.projectFile);
    if (!Exists(json)) json = ReadIdtJsonPath(toolProject);
    if (!Exists(json)) {
        if (Exists(paths_.foreignProject)) {
            json = FolderOf(paths_.foreignProject) + QString::fromLatin1(kTemplateJsonName);
        } else if (Exists(paths_.projectFile)) {
            json = FolderOf(paths_.projectFile) + QString::fromLatin1(kTemplateJsonName);
        }
    }

    previewSubFolder_ = PreviewService::ProjectKey(toolProject);
    if (setup_.backgroundBytes > 0 && QFileInfo(json).suffix().compare(u"json", Qt::CaseInsensitive) == 0 &&
        QFileInfo(json).size() >= setup_.backgroundBytes) {
        StartTableRead(json);
        return 1;
    }
    ReadTableFile(json);
    FinishOpen();
    return 1;
}

void ProjectActions::FinishOpen() {
    setup_.page->SetPreviewSubFolder(previewSubFolder_);
    setup_.page->StartPreparation();
    setup_.page->NotifyPage(kNotifyEnablePanes, 1);
    setup_.page->NotifyPage(kNotifyGlobalPage, 0);
}

void ProjectActions::StartTableRead(const QString& json) {
    if (reader_.joinable()) reader_.join();  // a dropped read's worker
    auto read = std::make_shared<S_TableRead>();
    read->json = json;
    loading_ = read;
    reader_ = std::thread([this, read] {
        BoxRecorder boxes(&read->boxes);
        read->bytes = FileBytes(read->json);
        read->exists = Exists(read->json);
        if (read->exists) read->loaded = ReadWaveTableJson(read->json, &boxes, &read->db);
        if (read->loaded == 1) read->savedCopy = read->db;
        const QStringList titles = SampleTitles(read->db);
        read->sampleImages.reserve(static_cast<size_t>(titles.size()));
        for (const QString& title : titles) read->sampleImages.push_back(SampleImage(title, read->db.searchDirs));
        QMetaObject::invokeMethod(
            inbox_.get(),
            [this, read] {
                if (loading_ == read) EndTableRead();
            },
            Qt::QueuedConnection);
    });
}

void ProjectActions::FinishLoad() {
    if (loading_ != nullptr) EndTableRead();
    if (!treeBuilding_) return;
    setup_.page->FinishTreeBuild();
    // A tree built again meanwhile holds the whole table too.
    TreeBuilt();
}

void ProjectActions::EndTableRead() {
    if (reader_.joinable()) reader_.join();
    const std::shared_ptr<S_TableRead> read = std::move(loading_);
    loading_.reset();
    TakeTableRead(*read);
}

void ProjectActions::ReadTableFile(const QString& json) {
    state_.db->searchDirs.clear();
    unreadJson_.clear();
    diskJsonPath_ = json;
    diskJson_ = FileBytes(json);
    agreedOverwrite_ = false;
    if (Exists(json)) {
        paths_.waveTableJson = json;
        if (LoadWaveTableFile(json, state_.db, setup_.prompt, setup_.reader) != 1) unreadJson_ = json;
    }
    setup_.page->RebuildTree();
    TakenTable();
}

void ProjectActions::TakeTableRead(S_TableRead& read) {
    state_.db->searchDirs.clear();
    unreadJson_.clear();
    diskJsonPath_ = read.json;
    diskJson_ = std::move(read.bytes);
    agreedOverwrite_ = false;
    for (const S_TableRead::S_Box& box : read.boxes)
        if (setup_.prompt != nullptr) setup_.prompt->Show(box.text, box.title, box.icon);
    if (read.exists) {
        paths_.waveTableJson = read.json;
        if (read.loaded == 1) {
            *state_.db = std::move(read.db);
            *state_.savedCopy = std::move(read.savedCopy);
        } else {
            unreadJson_ = read.json;
        }
    }
    // Nothing changes the table before its tree is whole (what would, finishes the load first):
    // the copy taken now is the one the tree's end would take.
    if (read.loaded != 1) *state_.savedCopy = *state_.db;
    // The panes stay disabled until the tree is whole.
    treeBuilding_ = true;
    setup_.page->RebuildTreeInPieces(read.sampleImages, [this, open = opens_] {
        if (open == opens_) TreeBuilt();
    });
}

void ProjectActions::TreeBuilt() {
    if (!treeBuilding_) return;
    treeBuilding_ = false;
    AttachDirs();  // the saved copy was taken with the table
    FinishOpen();
    setup_.page->BackgroundLoadEnded();
}

void ProjectActions::TakenTable() {
    AttachDirs();
    *state_.savedCopy = *state_.db;
}

void ProjectActions::AttachDirs() {
    if (state_.attachedDirs == nullptr || *state_.attachedDirs == nullptr) return;
    // The pages share search folders in slots of a fixed size: a longer one reaches the others,
    // and comes back, cut, and no sample in it is found then. Said once the table is taken.
    for (const QString& dir : FillSearchDirBlock(state_.db->searchDirs, *state_.attachedDirs))
        SendLine(UWM_OUTPUT_LOG,
                 QStringLiteral("The search folder %1 is %2 characters long; the pages share search folders of at "
                                "most %3 characters, so the samples in it will not be found: move the project or "
                                "its sounds to a shorter path.")
                     .arg(dir)
                     .arg(dir.size())
                     .arg(kSearchDirChars - 1),
                 PLUGIN_LEVEL_ERROR);
}

QString ProjectActions::SavedTableFile() const {
    if (Exists(paths_.foreignProject)) return FolderOf(paths_.foreignProject) + QString::fromLatin1(kTemplateJsonName);
    if (Exists(paths_.projectFile)) return FolderOf(paths_.projectFile) + QString::fromLatin1(kTemplateJsonName);
    return paths_.waveTableJson;
}

int32_t ProjectActions::AskBeforeSave() {
    reloadedBeforeSave_ = false;
    // A new save: an earlier one's answer ended with it (it may have been cancelled after it).
    agreedOverwrite_ = false;
    const int32_t answer = CheckTableOnDisk(SavedTableFile());
    reloadedBeforeSave_ = answer == 2;
    return answer;
}

int32_t ProjectActions::CheckTableOnDisk(const QString& json) {
    if (json.isEmpty() || json != diskJsonPath_) return 1;
    std::optional<std::string> now = FileBytes(json);
    if (now == diskJson_ || (agreedOverwrite_ && now == agreedJson_)) return 1;
    const E_ChangedOnDisk answer =
        setup_.prompt != nullptr
            ? setup_.prompt->AskChangedOnDisk(QStringLiteral("The wave table"), json, QStringLiteral("MIDI Wave Table"))
            : kKeepOnDisk;
    if (answer == kOverwriteDisk) {
        // The file the user agreed to write over: this save's apply does not ask again. Until it
        // writes, the file is not this page's: a save cancelled later asks again next time.
        agreedOverwrite_ = true;
        agreedJson_ = std::move(now);
        return 1;
    }
    if (answer == kReloadFromDisk) {
        setup_.page->StopPreparation();
        state_.db->Reset();
        ReadTableFile(json);
        *state_.modified = 0;
        setup_.page->TableReloaded();
        setup_.page->StartPreparation();
        LogToHost(setup_.log, PLUGIN_LEVEL_WARNING,
                  QStringLiteral("The wave table was reloaded from %1; the changes made here are dropped.").arg(json),
                  kPaneOutput);
        return 2;
    }
    // The user's answer (or, with nobody to ask, the one that keeps both), not a failure.
    LogToHost(setup_.log, PLUGIN_LEVEL_WARNING,
              QStringLiteral("Save cancelled: the wave table file %1 was changed on disk after it was read here; it is "
                             "kept as it is.")
                  .arg(json),
              kPaneOutput);
    return 0;
}

void ProjectActions::WriteSettingKeys(C_ProfileFile& twp) const {
    const WaveTableDb& db = *state_.db;
    for (size_t i = 0; i < db.settingIds.size(); ++i) {
        const int32_t id = db.settingIds[i];
        if (setup_.tpl == nullptr || !setup_.tpl->IsSupported(id)) continue;
        const int32_t value = TruncateToInt(db.settingValues[i]);
        if (id == kPropIdtFormat) {
            if (value == 0) twp.WriteString(toolproject::kCodecSection, toolproject::kIdtFormat, "14");
            if (value == 1) twp.WriteString(toolproject::kCodecSection, toolproject::kIdtFormat, "2");
        } else if (id == kPropEnforceGenerate) {
            twp.WriteString(toolproject::kCodecSection, toolproject::kTableGenerate, value == 1 ? "1" : "0");
        } else if (id == kPropDefaultWaveTable) {
            twp.WriteString("SynthLibConfigInfo", "DefaultWaveTable", std::to_string(value).c_str());
        }
    }
}

int32_t ProjectActions::ApplyToProject(const QString* path, int32_t force) {
    // The table was taken from disk again by the question before this save: nothing to write.
    if (std::exchange(reloadedBeforeSave_, false)) return 1;
    if (path != nullptr && Exists(*path)) {
        SendLine(UWM_OUTPUT_LOG, kApplyFailed, PLUGIN_LEVEL_ERROR);
        return 0;
    }
    return ApplyTable(force);
}

bool ProjectActions::TableToSave(WaveTableDb* table, int32_t force, int32_t* result) {
    if (*state_.mode == 1) {
        WaveTableDb converted;
        if (setup_.page->ConvertEditorText(&converted)) {
            // Only what the text changed: its search folders and flags are the table's own.
            *table = MergeEditedTable(*setup_.tpl, *table, converted);
        } else {
            LogToHost(setup_.log, PLUGIN_LEVEL_ERROR, kApplyFailed, kPaneOutput);
            *result = 0;
            if (force != 1) return false;
        }
    }
    if (ValidateWaveTable(*table, 1, setup_.tpl, setup_.log) != 1 && force != 1) {
        LogToHost(setup_.log, PLUGIN_LEVEL_ERROR, kApplyFailed, kPaneOutput);
        return false;
    }
    return true;
}

bool ProjectActions::SavedFilesWritable(const QString& json, int32_t force) {
    if (!Exists(paths_.toolProject)) {
        LogToHost(setup_.log, PLUGIN_LEVEL_ERROR,
                  QStringLiteral("Apply MIDI wave table setting failed. Can't find Tonewright project path."),
                  kPaneOutput);
        return false;
    }
    // Nothing names the table file: the apply stops before it writes anything.
    if (json.isEmpty()) {
        LogToHost(setup_.log, PLUGIN_LEVEL_ERROR, ApplyFailed(MissingTableFileReason(paths_.projectFile)), kPaneOutput);
        return false;
    }
    // A table file that is there but could not be read is never replaced by what the page shows:
    // a plain save stops, a forced one first moves the file aside under a name of its own.
    if (force != 1 && UnreadTableFile(json)) {
        LogToHost(setup_.log, PLUGIN_LEVEL_ERROR, kApplyFailed, kPaneOutput);
        LogToHost(setup_.log, PLUGIN_LEVEL_ERROR,
                  QStringLiteral("The wave table file %1 could not be read; it is kept as it is.").arg(unreadJson_),
                  kPaneOutput);
        return false;
    }
    return true;
}

bool ProjectActions::UnreadTableFile(const QString& json) const {
    return !unreadJson_.isEmpty() && unreadJson_ == json && QFileInfo(unreadJson_).exists();
}

int32_t ProjectActions::CheckBeforeSave(QStringList* files) {
    // Taken from disk again by the question before this save: the apply writes nothing.
    if (reloadedBeforeSave_) return 1;
    const QString json = SavedTableFile();
    if (files != nullptr) {
        *files << paths_.toolProject << json << paths_.projectFile;
        const bool linked = LinkBit(PLUGIN_SUPPORT_FILE_LINKS) || LinkBit(PLUGIN_SUPPORT_FOLDER_ALIASES);
        if (!linked)
            *files << (Exists(paths_.templateIdt)
                           ? paths_.templateIdt
                           : FolderOf(paths_.toolProject) + QString::fromLatin1(kTemplateIdtName));
    }
    WaveTableDb table = *state_.db;
    int32_t result = 1;
    return TableToSave(&table, 0, &result) && SavedFilesWritable(json, 0) ? 1 : 0;
}

int32_t ProjectActions::ApplyTable(int32_t force) {
    WaveTableDb& db = *state_.db;
    int32_t result = 1;
    if (!TableToSave(&db, force, &result)) return 0;
    setup_.page->StoreExpandState(&db);

    paths_.waveTableJson = SavedTableFile();
    if (!SavedFilesWritable(paths_.waveTableJson, force)) return 0;
    if (UnreadTableFile(paths_.waveTableJson)) {
        QString why;
        const QString aside = MoveAside(unreadJson_, &why);
        if (aside.isEmpty()) {
            LogToHost(setup_.log, PLUGIN_LEVEL_ERROR, kApplyFailed, kPaneOutput);
            LogToHost(
                setup_.log, PLUGIN_LEVEL_ERROR,
                QStringLiteral("The wave table file %1 could not be read and could not be moved aside (%2); it is "
                               "kept as it is.")
                    .arg(unreadJson_, why),
                kPaneOutput);
            return 0;
        }
        LogToHost(setup_.log, PLUGIN_LEVEL_WARNING,
                  QStringLiteral("The wave table file %1 could not be read; it is kept as %2.").arg(unreadJson_, aside),
                  kPaneOutput);
        if (diskJsonPath_ == unreadJson_) diskJson_.reset();
        unreadJson_.clear();
    }

    // A table file changed on disk since it was read here is never written over unasked.
    if (const int32_t onDisk = CheckTableOnDisk(paths_.waveTableJson); onDisk != 1) return onDisk == 2 ? 1 : 0;

    ClearReadOnly(paths_.toolProject);
    const QString twpFolder = FolderOf(paths_.toolProject);
    if (!Exists(paths_.templateIdt)) paths_.templateIdt = twpFolder + QString::fromLatin1(kTemplateIdtName);

    C_ProfileFile twp;
    if (!LoadToolProject(&twp)) return 0;
    WritePath(twp, toolproject::kTableSection, toolproject::kTableFile, MakeDualPath(paths_.templateIdt, twpFolder));
    if (Exists(paths_.waveTableJson))
        WritePath(twp, toolproject::kTableSection, Key(toolproject::kTableJsonFile, 1).c_str(),
                  MakeDualPath(paths_.waveTableJson, twpFolder));
    const QStringList dropped = DeleteResourceDirectories(twp, twpFolder, db.searchDirs, CurrentLinkFolder());
    WriteSettingKeys(twp);
    const bool linked = LinkBit(PLUGIN_SUPPORT_FILE_LINKS) || LinkBit(PLUGIN_SUPPORT_FOLDER_ALIASES);
    if (!linked) WriteResourceDirectories(twp, db.searchDirs, twpFolder);
    QString why;
    if (!SaveProfile(twp, paths_.toolProject, &why)) {
        LogToHost(setup_.log, PLUGIN_LEVEL_ERROR, ApplyFailed(why), kPaneOutput);
        return 0;
    }
    for (const QString& line : dropped) SendLine(UWM_OUTPUT_LOG, line, PLUGIN_LEVEL_WARNING);
    if (!linked)
        result =
            SaveWaveTableFile(*setup_.tpl, paths_.templateIdt, db, setup_.log, &why, platform::E_AtLink::ReplaceLink);

    if (result == 1) {
        result = SaveWaveTableFile(*setup_.tpl, paths_.waveTableJson, db, setup_.log, &why);
        if (result == 1) {
            unreadJson_.clear();
            diskJsonPath_ = paths_.waveTableJson;
            diskJson_ = FileBytes(diskJsonPath_);
            agreedOverwrite_ = false;
            if (Exists(paths_.projectFile)) {
                WriteProfileString(
                    paths_.projectFile.toStdString(), toolproject::kTableSection,
                    Key(toolproject::kTableJsonFile, 1).c_str(),
                    MakeDualPath(paths_.waveTableJson, FolderOf(paths_.projectFile)).toStdString().c_str());
            }
            SendLine(UWM_DEBUG_LOG, QStringLiteral("Apply MIDI wave table setting successfully."),
                     PLUGIN_LEVEL_INFORMATION);
        } else {
            SendLine(UWM_OUTPUT_LOG, ApplyFailed(why), PLUGIN_LEVEL_ERROR);
        }
    } else {
        SendLine(UWM_OUTPUT_LOG, ApplyFailed(why), PLUGIN_LEVEL_ERROR);
    }
    if (result == 1) {
        *state_.savedCopy = db;
        *state_.modified = 0;
        if (*state_.mode == 1) setup_.page->TableSaved();
    }
    return result;
}

bool ProjectActions::LoadToolProject(C_ProfileFile* twp) {
    // Keys are written into the file as it was read: one that did not read is not written over.
    if (twp->Load(paths_.toolProject.toStdString())) return true;
    SendLine(UWM_OUTPUT_LOG, QStringLiteral("Can't read Tonewright project %1.").arg(paths_.toolProject),
             PLUGIN_LEVEL_ERROR);
    return false;
}

int32_t ProjectActions::ImportProject(const QString& path, int32_t mode) {
    const QString ext = QFileInfo(path).suffix().toLower();
    if (ext == u"twp") {
        ToolProjectImportContext context{setup_.tpl, setup_.reader, setup_.prompt, setup_.log, setup_.page};
        return ImportToolProject(path, mode, state_.db, context);
    }
    if (ext != u"sbp") return 0;
    setup_.page->StopPreparation();
    const int32_t result = LoadWaveTableFile(ReadIdtJsonPath(path), state_.db, setup_.prompt, setup_.reader);
    setup_.page->RebuildTree();
    setup_.page->NotifyPage(kNotifyEnablePanes, 1);
    setup_.page->NotifyPage(kNotifyGlobalPage, 0);
    setup_.page->StartPreparation();
    return result;
}

int32_t ProjectActions::DuplicateProject(const DuplicateProjectRequest* request) {
    reloadedBeforeSave_ = false;
    if (request == nullptr) {
        SendLine(UWM_OUTPUT_LOG, QStringLiteral("pDuplicateProject pointer is NULL."), PLUGIN_LEVEL_ERROR);
        return 0;
    }
    // The duplicate gets its own files: its tool project, the .idt beside it and the JSON beside
    // the new project file; the open project's paths come back afterwards.
    const ProjectPaths kept = paths_;
    paths_.projectFile = request->newProjectFile;
    paths_.toolProject = ReadToolProjectPath(request->newProjectFile);
    paths_.foreignProject.clear();
    paths_.templateIdt.clear();
    paths_.waveTableJson = FolderOf(request->newProjectFile) + QString::fromLatin1(kTemplateJsonName);
    const QString keptUnread = unreadJson_;
    unreadJson_.clear();

    // The copied "Resource" folder belongs to the duplicate's table only.
    const QStringList keptDirs = state_.db->searchDirs;
    int32_t result = 0;
    if (request->copyResources == 1) {
        if (CopyResourcesForDuplicate() == 1) result = ApplyToProject(nullptr, 0);
    } else {
        result = ApplyToProject(nullptr, 0);
    }
    state_.db->searchDirs = keptDirs;
    if (result == 1) state_.savedCopy->searchDirs = keptDirs;
    paths_ = kept;
    unreadJson_ = keptUnread;
    return result;
}

int32_t ProjectActions::CopyResourcesForDuplicate() {
    QString folder, name;
    if (paths_.projectFile.isEmpty() || pathparts::SplitPathDirName(paths_.projectFile, &folder, &name) != 1) {
        SendLine(UWM_OUTPUT_LOG, QStringLiteral("Can't duplicate resource file."), PLUGIN_LEVEL_ERROR);
        return 0;
    }
    const QString resource = FolderOf(paths_.projectFile) + QStringLiteral("Resource");
    QDir().mkpath(resource);
    if (!QFileInfo(resource).isDir()) {
        SendLine(UWM_OUTPUT_LOG, QStringLiteral("Can't create the duplicate resource directory"), PLUGIN_LEVEL_ERROR);
        return 0;
    }
    setup_.page->StopPreparation();
    // Each copy lands whole or not at all: a sample already in the folder keeps its bytes until
    // the new ones are complete.
    bool copied = true;
    for (const auto& [title, source] : CollectSampleFiles(*state_.db)) {
        const QString target = resource + u'/' + QFileInfo(source).fileName();
        if (QFileInfo(source).canonicalFilePath() == QFileInfo(target).canonicalFilePath()) continue;
        std::string why;
        if (!platform::CopyFileReplacing(source.toStdString(), target.toStdString(), &why)) {
            SendLine(UWM_OUTPUT_LOG,
                     QStringLiteral("Can't copy %1 to %2: %3").arg(source, target, QString::fromStdString(why)),
                     PLUGIN_LEVEL_ERROR);
            copied = false;
        }
    }
    InsertSearchDir(resource, &state_.db->searchDirs, 1);
    setup_.page->StartPreparation();
    return copied ? 1 : 0;
}

QString ProjectActions::CurrentLinkFolder() const {
    return linkManager_ != nullptr ? linkManager_->GetLinkFolder() : QString();
}

int32_t ProjectActions::CreateAndSetLinkFolder(QString* linkFolder) {
    if (linkManager_->CreateLinkFolder(paths_.toolProject, linkFolder) != 1) {
        SendLine(
            UWM_OUTPUT_LOG,
            QStringLiteral("Can't create audio resource virtual link folder on %1").arg(FolderOf(paths_.toolProject)),
            PLUGIN_LEVEL_ERROR);
        return 0;
    }
    linkManager_->SetLinkFolder(*linkFolder);
    return 1;
}

int32_t ProjectActions::PrepareBuild(int32_t* touched) {
    if (touched != nullptr) *touched = 0;
    if (!Exists(paths_.toolProject)) {
        SendLine(UWM_OUTPUT_LOG, QStringLiteral("Can't find Tonewright project path."), PLUGIN_LEVEL_ERROR);
        return 0;
    }
    const QString twpFolder = FolderOf(paths_.toolProject);
    if (!Exists(paths_.templateIdt)) paths_.templateIdt = twpFolder + QString::fromLatin1(kTemplateIdtName);
    C_ProfileFile twp;
    if (!LoadToolProject(&twp)) return 0;
    const QStringList dropped = DeleteResourceDirectories(twp, twpFolder, state_.db->searchDirs, CurrentLinkFolder());
    if (!SaveProfile(twp, paths_.toolProject)) return 0;
    for (const QString& line : dropped) SendLine(UWM_OUTPUT_LOG, line, PLUGIN_LEVEL_WARNING);

    const bool fileLinks = LinkBit(PLUGIN_SUPPORT_FILE_LINKS);
    if (!fileLinks && !LinkBit(PLUGIN_SUPPORT_FOLDER_ALIASES)) return 0;
    if (touched != nullptr) *touched = 1;
    // A device, a FIFO or a socket at the table's name is left as it is, and the build says so.
    const std::string refusal =
        platform::ReplaceRefusal(paths_.templateIdt.toStdString(), platform::E_AtLink::ReplaceLink);
    if (!refusal.empty()) {
        SendLine(
            UWM_OUTPUT_LOG,
            QStringLiteral("The build's instrument table is left as it is: %1").arg(QString::fromStdString(refusal)),
            PLUGIN_LEVEL_ERROR);
        return 0;
    }
    QString linkFolder;
    if (CreateAndSetLinkFolder(&linkFolder) != 1) return 0;

    if (fileLinks) {
        WritePath(twp, toolproject::kProjectSection, toolproject::ResourceDirectoryKey(1).c_str(),
                  FolderDualPath(linkFolder, twpFolder));
        if (!SaveProfile(twp, paths_.toolProject)) return 0;
        return ExportWithFileLinks(*setup_.tpl, linkManager_, &links_, paths_.templateIdt, *state_.db, setup_.log);
    }

    std::vector<FolderAliasPair> pairs;
    for (const QString& dir : state_.db->searchDirs) pairs.push_back(FolderAliasPair{dir, QString()});
    QString error;
    if (linkManager_->CreateFolderAliases(&pairs, &error) != 1) {
        for (const QString& line : error.split(u'\n', Qt::SkipEmptyParts)) {
            const QString text = QString(line).remove(u'\r');
            if (!text.isEmpty()) SendLine(UWM_DEBUG_LOG, text, PLUGIN_LEVEL_WARNING);
        }
    }
    QStringList folders;
    for (const FolderAliasPair& pair : pairs)
        folders << (Exists(pair.aliasFolder) ? pair.aliasFolder : pair.originFolder);
    WriteResourceDirectories(twp, folders, twpFolder);
    if (!SaveProfile(twp, paths_.toolProject)) return 0;
    return SaveWaveTableFile(*setup_.tpl, paths_.templateIdt, *state_.db, setup_.log, nullptr,
                             platform::E_AtLink::ReplaceLink);
}

}  // namespace wavetable
