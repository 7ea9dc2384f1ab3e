/*
 * Handles the workbench's project menu commands: new, open, recent, close, save, save as, import,
 * duplicate and show folder. OnCommand sends each id to a handler, and the handlers share a few
 * steps: AskSaveModified before a modified project is left, ReopenAs to close and reopen under a
 * path and device, and SaveProject. SaveProject first settles a file changed on disk since this
 * window read it, then has every page ask and check before any file is written, then writes the
 * plugins, the project file and the tool project. OpenProject records what opening changed in the
 * project file (m_openRepairs), so a failed save can put the file back and a later save can
 * reapply those changes. Project paths, chip name and the modified flag live in AppState; m_links
 * maps paths to their links and back, m_host reaches the plugins, and m_leds reads and writes the
 * LED settings.
 */
#include "ProjectService.h"

#include "AppState.h"
#include "BuildCommand.h"
#include "FolderSnapshot.h"
#include "FrameController.h"
#include "LinkManager.h"
#include "PluginHost.h"
#include "ProfileChanges.h"
#include "ProjectPaths.h"
#include "QxIniFile.h"
#include "VexilonSettingsBridge.h"
#include "workbench/base/PathParts.h"
#include "interfaces/ProjectFileKeys.h"
#include "platform/MessageBox.h"
#include "platform/ProfileFile.h"
#include "platform/RegularFile.h"
#include "platform/SafeReplace.h"

#include <QDir>
#include <QFileInfo>

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>
#include <cstdio>
#include <cstring>
#include <filesystem>

namespace fs = std::filesystem;

namespace {

using pathparts::FolderOf;

// Buffer length used when reading the device name from the project file's info section.
constexpr size_t kDeviceBuffer = 260;

// Short converters between Qt strings and std::string, used wherever Qt paths meet the platform
// and filesystem calls.
std::string S(const QString& text) { return text.toStdString(); }
QString Q(const std::string& text) { return QString::fromStdString(text); }

// The last dot-suffix of the path's final segment, lowercased and with its dot. "a/B.SBP" gives
// ".sbp", and "dir.x/file" gives an empty string, because only the part after the last slash is
// searched.
QString LowerExtension(const QString& path) {
    const QString name = path.section(QLatin1Char('/'), -1);
    const qsizetype dot = name.lastIndexOf(QLatin1Char('.'));
    return dot < 0 ? QString() : name.mid(dot).toLower();
}

// Two paths name one file when the filesystem says so, which covers links. Failing that, or when
// either path is missing, they match when their absolute forms are equal as text. The error code
// keeps fs::equivalent from throwing on a missing path.
bool SamePath(const QString& a, const QString& b) {
    std::error_code ec;
    if (fs::equivalent(S(a), S(b), ec)) return true;
    return QFileInfo(a).absoluteFilePath() == QFileInfo(b).absoluteFilePath();
}

// A file's bytes, none when it cannot be read: what a save's report compares, so the files it
// names as written are those whose bytes on disk changed.
std::optional<std::string> FileBytes(const QString& path) {
    std::string bytes;
    if (!platform::ReadRegularFile(S(path), &bytes)) return std::nullopt;
    return bytes;
}

// Why the system would refuse a new file renamed over `path`, found without writing: the file
// made immutable, a folder this user may not write, a shared (sticky) folder where the file is
// another user's. "" when nothing says so (a full disk shows only as the write fails).
std::string ReplaceDenied(const std::string& path) {
    // A refusal that the platform layer reports itself comes first. The checks below then run on
    // the path ResolveWriteTarget gives, which is where the write would land.
    if (std::string refused = platform::ReplaceRefusal(path); !refused.empty()) return refused;
    const std::string target = platform::ResolveWriteTarget(path);
    const std::string folder = fs::path(target).parent_path().string();
    const auto denied = [&](const std::string& what) { return "cannot replace " + target + ": " + what; };
    struct stat file {};
    struct stat dir {};
    // `file` keeps the owner when the file exists; the sticky-folder test below needs it.
    const bool exists = ::stat(target.c_str(), &file) == 0;
    // Only EPERM and EROFS count for the file itself. A plain lack of write permission on the file
    // does not stop a rename over it, because that depends on the folder's permissions.
    if (exists && ::access(target.c_str(), W_OK) != 0 && (errno == EPERM || errno == EROFS))
        return denied(std::strerror(errno));
    // Renaming a new file into the folder needs write and search permission on the folder. An
    // empty parent, which comes from a bare file name, is tested as "/".
    if (::access(folder.empty() ? "/" : folder.c_str(), W_OK | X_OK) != 0) return denied(std::strerror(errno));
    // In a sticky folder only the file's owner, the folder's owner or root may replace the file. A
    // missing file has no owner to compare, so this test runs only when the file exists.
    if (exists && ::stat(folder.empty() ? "/" : folder.c_str(), &dir) == 0 && (dir.st_mode & S_ISVTX) != 0) {
        const uid_t me = ::geteuid();
        // Example: the file is owned by uid 1001, the folder by 0, and the process runs as 1000.
        // That uid is not root and owns neither, so EPERM's text is returned.
        if (me != 0 && file.st_uid != me && dir.st_uid != me) return denied(std::strerror(EPERM));
    }
    return {};
}

}  // namespace

// Keeps references to the shared app state, link manager, frame and LED bridge for the object's
// life. Host and view may be null, and the code checks them before use.
ProjectService::ProjectService(AppState& app, CLinkManager& links, PluginHost* host, FrameController& frame,
                               FrameView* view, VexilonSettingsBridge& leds, S_ProjectSeams seams)
    : m_app(app), m_links(links), m_host(host), m_frame(frame), m_view(view), m_leds(leds), m_seams(seams) {}

// Returns true when the id is a project command handled here, and false so another handler can
// try. Ids in the recent range go to OnOpenRecentProject with the id itself.
bool ProjectService::OnCommand(int id) {
    switch (id) {
    case kCmdNewProject: OnNewProject(); return true;
    case kCmdOpenProject: OnOpenProject(); return true;
    case kCmdCloseProject: OnCloseProject(); return true;
    case kCmdSaveProject: OnSaveProject(); return true;
    case kCmdSaveProjectAs: OnSaveProjectAs(); return true;
    case kCmdImportProject: OnImportProject(); return true;
    case kCmdDuplicateProject: OnDuplicateProject(); return true;
    case kCmdProjectFolder: OnOpenProjectFolder(); return true;
    default: break;
    }
    if (id >= kCmdRecentFirst && id <= kCmdRecentLast) {
        OnOpenRecentProject(id);
        return true;
    }
    return false;
}

// ---- shared steps ----

void ProjectService::ClearPanes() {
    // Both panes are emptied at the start of a command, so the rows shown afterwards are this
    // command's.
    m_frame.ClearOutputPane();
    m_frame.ClearDebugPane();
}

void ProjectService::OutputRow(const QString& text, int level) {
    // The text goes by address in the message parameter and points at the caller's string, so it
    // is valid only during this call. The level is the row's severity.
    m_frame.HandleMessage(UWM_OUTPUT_LOG, reinterpret_cast<platform::WPARAM>(&text), level);
}

void ProjectService::DebugRow(const QString& text, int level) {
    m_frame.HandleMessage(UWM_DEBUG_LOG, reinterpret_cast<platform::WPARAM>(&text), level);
}

void ProjectService::RefreshTitle() {
    // The title is left alone in command-line mode.
    if (m_view && !m_frame.CommandLineMode()) m_view->RefreshTitle();
}

void ProjectService::SetProgress(int percent) {
    if (m_view) m_view->SetProgress(percent);
}

int ProjectService::Box(const QString& text, const QString& caption, unsigned int type) {
    // An empty caption falls back to the program name. The return is the button pressed, as
    // platform::ShowMessageBox reports it.
    return platform::ShowMessageBox(nullptr, S(text), S(caption.isEmpty() ? m_app.ProgramName() : caption), type);
}

bool ProjectService::WriteProjectFile(const QString& path, const QByteArray& text) {
    std::string why;
    // On failure `why` carries the system's reason, and the user sees it in an error box. The
    // return tells the caller whether to go on.
    if (platform::ReplaceFile(S(path), text.constData(), static_cast<size_t>(text.size()), &why)) return true;
    // The system's reason on a line of its own (a folder that is not there, no right to write).
    QString shown = QStringLiteral("Create project file fail.\r\nFile Path:%1").arg(path);
    if (!why.empty()) shown += QStringLiteral("\r\n") + Q(why);
    Box(shown, QStringLiteral("Create Project Fail"), platform::MB_OK | platform::MB_ICONERROR);
    return false;
}

void ProjectService::UnsupportedExtension(const QString& path) {
    // The message names the extension as LowerExtension found it, lowercased, or empty when the
    // name has no dot.
    Box(QStringLiteral("Unsupported project extension \"%1\"").arg(LowerExtension(path)),
        QStringLiteral("Project Invalid"), platform::MB_OK | platform::MB_ICONWARNING);
}

// The path the link manager maps this one back to. The path itself is returned when nothing maps
// or the mapping is an empty string.
QString ProjectService::MappedBack(const QString& path) {
    QString mapped;
    return m_links.MapBack(path, &mapped) && !mapped.isEmpty() ? mapped : path;
}

bool ProjectService::IsCurrentProjectFile(const QString& path) {
    if (!m_app.HasProject()) return false;
    const QString current = m_app.GetProjectPath(AppState::kProjectFilePath);
    // A path is the open project when it names the same file as the project path, or as that path
    // mapped back through the links, so a link and its target both match.
    return SamePath(path, current) || SamePath(path, MappedBack(current));
}

// Order matters here. The old project is closed first, then the new path and chip are set in
// AppState, because OpenProject reads the project's paths back from AppState.
void ProjectService::ReopenAs(const QString& file, const QString& device) {
    CloseProject();
    m_app.SetProjectPath(file, AppState::kProjectFile);
    m_app.SetChipName(device);
    OpenProject(device, file);
}

int ProjectService::AskSaveModified() {
    // Returns 1 to go on and 0 to stop. No project or no change goes on; Yes goes on only when the
    // save returns 1; No goes on without saving; any other answer stops.
    if (!m_app.HasProject() || !m_app.IsProjectModified()) return 1;
    const int answer = Box(QStringLiteral("Do you want to save all modifications to the current project?"),
                           QStringLiteral("Message"), platform::MB_YESNO | platform::MB_ICONQUESTION);
    if (answer == platform::IDYES) return SaveProject(1) == 1 ? 1 : 0;
    return answer == platform::IDNO ? 1 : 0;
}

int ProjectService::OpenProjectAndReport(const QString& path, const QString& device) {
    // In command-line mode the outcome also goes to the console, as information on 1 and as an
    // error on anything else.
    const int result = OpenProject(device, path);
    if (m_frame.CommandLineMode()) {
        const QString text = QStringLiteral("Open project %1: \"%2\"")
                                 .arg(result == 1 ? QStringLiteral("successfully") : QStringLiteral("fail"), path);
        m_frame.WriteConsole(result == 1 ? PLUGIN_LEVEL_INFORMATION : PLUGIN_LEVEL_ERROR, text, UWM_OUTPUT_LOG);
    }
    return result;
}

int ProjectService::OpenProject(const QString& device, const QString& path) {
    // Without a plugin host nothing can open, so the result is 0 and no state changes.
    if (!m_host) return 0;
    std::error_code ec;
    const fs::path file = S(path);
    // A project file without the owner's write bit gets it back before opening, because opening
    // may write into the file. Errors here are ignored and the open goes on.
    if (fs::is_regular_file(file, ec)) {
        const fs::perms perms = fs::status(file, ec).permissions();
        if ((perms & fs::perms::owner_write) == fs::perms::none)
            fs::permissions(file, fs::perms::owner_write, fs::perm_options::add, ec);
    }
    QString alias;
    // When the link manager has a .vlink alias for the path, the plugins and the LED settings open
    // the alias. The recent list still gets the real path, mapped back.
    m_links.GetShortAlias(path, &alias, QStringLiteral(".vlink"));
    const QString opened = alias.isEmpty() ? path : alias;
    // The project file as AppState now holds it. Its bytes and parsed text from before the plugins
    // run are kept to compare afterwards.
    const std::string projectFile = S(m_app.GetProjectPath(AppState::kProjectFilePath));
    // Repairs remembered from an earlier open are dropped, so only this open's repairs count.
    m_openRepairs.reset();
    std::string beforeBytes;
    platform::ReadRegularFile(projectFile, &beforeBytes);
    C_ProfileFile before;
    before.Load(projectFile);
    // 1 means the plugins opened the project. Any other value leaves the recent list, title and
    // LED settings untouched, but the repair check and the on-disk snapshot below still run.
    const int result = m_host->OpenProjectInPlugins(opened, device);
    // A project whose tool project went missing opens with an empty one: a build of it would
    // convert nothing and look like one that ran.
    if (m_reportRepairs && m_host->ToolProjectMadeAnew())
        OutputRow(QStringLiteral("The project's tool project was not there: a new, empty one was made from the "
                                 "template in %1.")
                      .arg(m_app.GetProjectPath(AppState::kToolProjectPath)),
                  PLUGIN_LEVEL_WARNING);
    // Opening fills in what the file lacks (the tool project's full path, output folders, a
    // rebuild after a version change). The designer learns what changed, and the project counts
    // as modified, so nothing is changed behind their back.
    C_ProfileFile after;
    after.Load(projectFile);
    // An empty path, or a file whose text did not change while opening, records nothing.
    // ChangedKeys names the keys that differ, joined with commas.
    if (m_reportRepairs && !projectFile.empty() && after.Text() != before.Text()) {
        OutputRow(QStringLiteral("The project file \"%1\" was brought up to date when it opened: %2.")
                      .arg(Q(projectFile), ChangedKeys(before, after).join(QStringLiteral(", "))),
                  PLUGIN_LEVEL_WARNING);
        // The project is marked modified, so leaving it asks whether to save.
        m_app.SetModified(1);
        std::string afterBytes;
        // Both byte versions are kept only when the new bytes can be read. UndoOpenRepairs
        // restores `before` while the file still holds `after`, and RedoOpenRepairs writes the
        // changed keys back.
        if (platform::ReadRegularFile(projectFile, &afterBytes))
            m_openRepairs = S_OpenRepairs{projectFile, std::move(beforeBytes), std::move(afterBytes)};
    }
    if (result == 1) {
        // On success the plugins get the frame's live tables, the LED settings load from the
        // opened file, and the build tool is reset to the old one.
        m_host->LendSharedTables(&m_frame.LiveTables());
        m_leds.LoadVexilonJson(opened);
        m_app.AddRecentProject(MappedBack(path), true);
        m_app.SetBuildTool(AppState::kOldBuildTool);
        RefreshTitle();
    }
    // What the opening read and wrote is what a save compares the file with.
    m_app.ProjectFileOnDisk().Take(m_app.GetProjectPath(AppState::kProjectFilePath));
    // The change callback and the progress reset run whatever the result, so failed opens are
    // announced too.
    if (m_projectChanged) m_projectChanged();
    SetProgress(0);
    return result;
}

int ProjectService::CloseProject() {
    // Repairs belong to the project being closed, so they are forgotten before the plugins are
    // told to close.
    m_openRepairs.reset();
    if (m_host) m_host->BroadcastAction(PLUGIN_ACTION_CLOSE_PROJECT, 0, nullptr);
    m_app.ResetProjectState();
    m_app.SetModified(0);
    RefreshTitle();
    // With auto-clean set to 1, the link lists, the alias cache and the files the link manager
    // wrote go away with the project. Closing always returns 1.
    if (m_app.Settings().autoCleanVLinkData == 1) {
        m_links.ClearLinkLists();
        m_links.ClearAliasCache();
        m_links.DeleteWrittenFiles();
    }
    if (m_projectChanged) m_projectChanged();
    SetProgress(0);
    return 1;
}

// Only a tool project that exists and fails to parse blocks the save here. A missing or unset one
// passes, and WriteProjectFiles reports it.
bool ProjectService::ToolProjectReadable() {
    const QString toolProject = m_app.GetProjectPath(AppState::kToolProjectPath);
    if (toolProject.isEmpty() || !QFileInfo::exists(toolProject)) return true;  // said later, as before
    C_ProfileFile profile;
    if (profile.Load(S(toolProject))) return true;
    OutputRow(QStringLiteral("The Tonewright project \"%1\" %2; nothing is written to it.")
                  .arg(toolProject, Q(profile.LoadError())),
              PLUGIN_LEVEL_ERROR);
    return false;
}

// Returns 1 when the project was saved or reloaded from disk, and 0 otherwise. askEnforce 1 lets a
// failed save offer a forced save.
int ProjectService::SaveProject(int askEnforce) {
    ClearPanes();
    // A project file changed on disk since this window read it is settled first. Keeping it means
    // no save, reloading it counts as done, and overwriting it lets the save go on.
    switch (CheckProjectFileOnDisk()) {
    case workbench_base::kKeepOnDisk: return 0;
    case workbench_base::kReloadFromDisk: return 1;
    case workbench_base::kOverwriteDisk: break;
    }
    const std::string file = S(m_app.GetProjectPath(AppState::kProjectFilePath));
    // The file's bytes before the save show, below, whether this save touched it.
    std::string before;
    const bool read = platform::ReadRegularFile(file, &before);
    const int saved = SaveProjectSteps(askEnforce);
    // On success the open repairs become part of the saved file. On any failure the file goes back
    // to its bytes from before opening, if it still holds what opening wrote.
    if (saved == 1) m_openRepairs.reset();
    else UndoOpenRepairs();
    // Whatever this save wrote, saved or not, is this window's own. A save that stopped before it
    // wrote (a page's question cancelled) leaves a change made on disk unseen: the next save asks
    // about it again, as the answer given to this one ended with it.
    std::string after;
    // Example: a cancelled save that wrote nothing reads back the same bytes, so the snapshot is
    // not refreshed. A read that fails before or after always refreshes it.
    if (saved == 1 || !read || !platform::ReadRegularFile(file, &after) || after != before)
        m_app.ProjectFileOnDisk().Refresh(Q(file));
    return saved;
}

workbench_base::E_ChangedOnDisk ProjectService::CheckProjectFileOnDisk() {
    // With no project, or a file unchanged since it was read, the save simply goes on.
    if (!m_app.HasProject()) return workbench_base::kOverwriteDisk;
    const QString file = m_app.GetProjectPath(AppState::kProjectFilePath);
    if (!m_app.ProjectFileOnDisk().ChangedOnDisk(file)) return workbench_base::kOverwriteDisk;
    const QString shown = MappedBack(file);
    // Without an askChangedOnDisk seam nobody is asked, and the file on disk is kept.
    const workbench_base::E_ChangedOnDisk answer =
        m_seams.askChangedOnDisk
            ? m_seams.askChangedOnDisk(QStringLiteral("The project"), shown, m_app.ProgramName(), ReopenDrops())
            : workbench_base::kKeepOnDisk;
    if (answer == workbench_base::kOverwriteDisk) return answer;
    QString device;
    // A reload happens only when the file on disk still names a device that is supported.
    // Otherwise the answer falls through to keeping the file.
    if (answer == workbench_base::kReloadFromDisk && ReadProjectDevice(shown, &device) &&
        CheckDeviceSupported(device)) {
        // ReopenAs closes the project, so this window's and the plugins' unsaved state is dropped.
        ReopenAs(shown, device);
        OutputRow(QStringLiteral("The project was reloaded from %1; the changes made here are dropped.").arg(shown),
                  PLUGIN_LEVEL_WARNING);
        return answer;
    }
    // The user's answer (or, with nobody to ask, the answer that keeps both), not a failure.
    OutputRow(QStringLiteral("Save cancelled: the project file %1 was changed on disk after it was read here; it is "
                             "kept as it is.")
                  .arg(shown),
              PLUGIN_LEVEL_WARNING);
    return workbench_base::kKeepOnDisk;
}

// Text for the reload choice in the changed-on-disk question. It names the modified pages when the
// host reports any.
QString ProjectService::ReopenDrops() {
    const QStringList pages = m_host ? m_host->ModifiedPages() : QStringList();
    if (pages.isEmpty())
        return QStringLiteral("reopen the whole project from disk (the changes made here are dropped)");
    return QStringLiteral(
               "reopen the whole project from disk; every change not saved here is dropped, the "
               "pages' too (%1)")
        .arg(pages.join(QStringLiteral(", ")));
}

// Puts the project file back to its bytes from before opening, but only while it still holds
// exactly what opening wrote. A file changed since then, or one that cannot be read, is left
// alone. `undone` stops this from running twice.
void ProjectService::UndoOpenRepairs() {
    if (!m_openRepairs || m_openRepairs->undone) return;
    std::string now;
    if (!platform::ReadRegularFile(m_openRepairs->file, &now) || now != m_openRepairs->after) return;
    // `undone` is set only when the replace succeeds, so RedoOpenRepairs reapplies only what was
    // really taken out.
    if (platform::ReplaceFile(m_openRepairs->file, m_openRepairs->before.data(), m_openRepairs->before.size()))
        m_openRepairs->undone = true;
}

// Reapplies the open's repairs to the file as it is now, key by key, rather than restoring the
// whole `after` text, so later edits to other keys stay.
void ProjectService::RedoOpenRepairs() {
    if (!m_openRepairs || !m_openRepairs->undone) return;
    C_ProfileFile before, after, file;
    before.LoadText(m_openRepairs->before);
    after.LoadText(m_openRepairs->after);
    if (!file.Load(m_openRepairs->file)) return;
    bool changed = false;
    // Each key in the `after` text that is new or has a different value is written; keys that
    // opening removed are not removed again. Example: before has Device=A, after has Device=A and
    // Version=2, so only Version is written.
    for (const std::string& section : after.GetSectionNames()) {
        for (const std::string& key : after.GetKeyNames(section.c_str())) {
            const std::string value = after.GetString(section.c_str(), key.c_str(), "");
            if (before.HasKey(section.c_str(), key.c_str()) &&
                before.GetString(section.c_str(), key.c_str(), "") == value)
                continue;
            changed |= file.WriteString(section.c_str(), key.c_str(), value.c_str());
        }
    }
    if (changed) file.Save(m_openRepairs->file);
    // `undone` is cleared even when no key differed, so a later save does not repeat this.
    m_openRepairs->undone = false;
}

int ProjectService::SaveProjectSteps(int askEnforce) {
    // Keys written into a tool project of another kind would corrupt it: no save at all then.
    if (!ToolProjectReadable()) return 0;
    // Every page asks about its files before any page or this window writes: kept files stop the
    // save here, with nothing written and nothing more asked.
    if (m_host && m_host->AskPagesBeforeSave() == 0) return 0;
    // Without a host only the workbench's own files are written, with no page checks.
    if (!m_host) return WriteProjectFiles();
    // Then every page checks what its save would check: one that would fail stops the save before
    // any file is written, so a save shown as failed, or cancelled, leaves every file as it was.
    QStringList files = {m_app.GetProjectPath(AppState::kProjectFilePath),
                         m_app.GetProjectPath(AppState::kToolProjectPath)};
    const bool checked = m_host->CheckPagesBeforeSave(&files) == 1;
    files.removeAll(QString());
    files.removeDuplicates();
    std::vector<std::optional<std::string>> before;
    // Each file's current bytes, or none when it cannot be read, are what ReportWrittenFiles
    // compares with after a failed write.
    for (const QString& file : files) before.push_back(FileBytes(file));
    if (checked) {
        // The project file is written after the pages: a refusal the system would give it is found
        // before any page writes.
        const std::string denied = ReplaceDenied(S(m_app.GetProjectPath(AppState::kProjectFilePath)));
        if (!denied.empty()) OutputRow(QStringLiteral("Save failed: %1.").arg(Q(denied)), PLUGIN_LEVEL_ERROR);
        else if (m_host->SavePlugins(0) == 1 && WriteProjectFiles() == 1) return 1;
        // A write failed after every check passed: what did get written is said.
        ReportWrittenFiles(files, before, PLUGIN_LEVEL_ERROR);
    }
    // Reached when a check failed or a write failed. With askEnforce 1 the user may force the
    // save; otherwise it stops with an error box.
    if (askEnforce == 1) {
        const int answer =
            Box(QStringLiteral("Save current project failed.\nDo you want to enforce saving project?\n"
                               "Cancel: Cancel to save project\nOK: Enforce to save project.\n"
                               "Note. if you want to enforce saving project, some information of errors maybe not "
                               "be saved to current project.\n"),
                QStringLiteral("Error Handling"), platform::MB_OKCANCEL | platform::MB_ICONERROR);
        if (answer != platform::IDOK) return 0;
        ClearPanes();
        // The forced save asks the plugins to save with 1 and writes the workbench files only if
        // they did. Its report is a warning on success and an error on failure.
        const int saved = m_host->SavePlugins(1) == 1 ? WriteProjectFiles() : 0;
        ReportWrittenFiles(files, before, saved == 1 ? PLUGIN_LEVEL_WARNING : PLUGIN_LEVEL_ERROR);
        return saved;
    }
    Box(QStringLiteral("Save current project failed.\nPlease fix all of the errors and try again.\n"),
        QStringLiteral("Error Handling"), platform::MB_OK | platform::MB_ICONERROR);
    return 0;
}

void ProjectService::ReportWrittenFiles(const QStringList& files, const std::vector<std::optional<std::string>>& before,
                                        int level) {
    QStringList written, kept;
    // A file counts as written when its bytes now differ from those taken before, including one
    // that appeared or vanished: nothing before and bytes now means written. Names are shown
    // mapped back through the links.
    for (qsizetype i = 0; i < files.size(); ++i)
        (FileBytes(files[i]) != before[static_cast<size_t>(i)] ? written : kept) += MappedBack(files[i]);
    const QString none = QStringLiteral("none");
    OutputRow(QStringLiteral("Files written: %1. Files not written: %2.")
                  .arg(written.isEmpty() ? none : written.join(QStringLiteral(", ")),
                       kept.isEmpty() ? none : kept.join(QStringLiteral(", "))),
              level);
}

int ProjectService::WriteProjectFiles() {
    // Repairs undone by an earlier failed save are put back before the workbench writes its keys.
    RedoOpenRepairs();
    const QString projectFile = m_app.GetProjectPath(AppState::kProjectFilePath);
    const QString toolProject = m_app.GetProjectPath(AppState::kToolProjectPath);
    const auto failed = [this](const std::string& why) {
        OutputRow(QStringLiteral("Save failed: %1.").arg(Q(why)), PLUGIN_LEVEL_ERROR);
        return 0;
    };
    std::string json, why;
    // The LED settings go into the project file as JSON. If no JSON comes back, nothing is written
    // at all.
    if (!m_leds.StoredText(&json)) return failed(S(projectFile) + ": the LED settings cannot be written as JSON");
    const std::string tool = std::to_string(m_app.BuildTool());
    const std::string chip = S(m_app.GetChipName());
    const std::string version = S(m_app.Settings().versionText);
    // The c_str pointers stay valid because json, tool, chip and version outlive the write below.
    std::vector<S_ProfileEntry> keys{
        {VexilonSettingsBridge::kJsonSection, VexilonSettingsBridge::kJsonKey, json.c_str()},
        {projectfile::kInfoSection, projectfile::kUseToolType, tool.c_str()},
        {projectfile::kInfoSection, projectfile::kDevice, chip.c_str()},
        {projectfile::kInfoSection, projectfile::kVersion, version.c_str()}};
    // A rebuild asked for (a new chip, an import) that the file did not take when asked.
    const std::string rebuild = std::to_string(m_app.UnwrittenEnforceRebuild());
    // Only a value of 0 or more is written, and it is forgotten once the file has taken it.
    if (m_app.UnwrittenEnforceRebuild() >= 0)
        keys.push_back({projectfile::kStatusSection, projectfile::kEnforceRebuild, rebuild.c_str()});
    // The workbench's keys in one replace: a project file that cannot take them keeps all it had.
    if (!WriteProfileStrings(S(projectFile), keys, &why)) return failed(why);
    m_app.ForgetUnwrittenEnforceRebuild();
    // The project file has already been written by this point, yet a missing tool project still
    // fails the save.
    if (toolProject.isEmpty() || !QFileInfo(toolProject).isFile()) {
        OutputRow(QStringLiteral("Can't find Tonewright project path. [%1]").arg(toolProject), PLUGIN_LEVEL_ERROR);
        return 0;
    }
    std::string exportWhy;
    // The LED settings are exported into the tool project. Success shows only in the debug pane;
    // failure shows in the output pane, with the reason when one is given.
    const int result = m_leds.ExportVexilonSettings(toolProject, &exportWhy);
    if (result == 1)
        DebugRow(QStringLiteral("Save Vexilon Setting successfully. [%1]").arg(toolProject), PLUGIN_LEVEL_INFORMATION);
    else if (!exportWhy.empty())
        OutputRow(QStringLiteral("Save Vexilon Setting failed. [%1]: %2").arg(toolProject, Q(exportWhy)),
                  PLUGIN_LEVEL_ERROR);
    else OutputRow(QStringLiteral("Save Vexilon Setting failed. [%1]").arg(toolProject), PLUGIN_LEVEL_ERROR);
    if (result != 1) return 0;
    std::string bodyName, kdqVersion;
    // Settings decide whether the chip name, and the KDQVersion from Tarn.cfg beside the old tool,
    // are copied into the tool project. Empty values are not written.
    if (m_app.Settings().copyBodyNameToTwp == 1) bodyName = S(m_app.GetChipName());
    if (m_app.Settings().copyToolVerToTwp == 1) {
        QString newTool, oldTool;
        // GetToolPaths fills the new and old tool paths from the build macros; only the old tool's
        // folder is searched for Tarn.cfg.
        GetToolPaths(FillBuildMacros(m_app), &newTool, &oldTool);
        if (QFileInfo(oldTool).isFile()) {
            const std::string tarn = S(FolderOf(oldTool) + QStringLiteral("/Tarn.cfg"));
            // A missing key gives the empty default, so nothing is copied.
            kdqVersion = GetProfileString(tarn, "IDESystem", "KDQVersion", "", 260);
        }
    }
    std::vector<S_ProfileEntry> copied;
    if (!bodyName.empty()) copied.push_back({toolproject::kProjectSection, toolproject::kBodyName, bodyName.c_str()});
    if (!kdqVersion.empty())
        copied.push_back({toolproject::kProjectSection, toolproject::kKdqVersion, kdqVersion.c_str()});
    if (!copied.empty() && !WriteProfileStrings(S(toolProject), copied, &why)) return failed(why);
    // The modified flag is cleared only when every step above succeeded.
    m_app.SetModified(0);
    RefreshTitle();
    return 1;
}

bool ProjectService::WriteUseTonewrightType(const QString& projectFile, int value) {
    // Writes the tool type into the info section of the given file; the return is
    // WriteProfileString's success.
    return WriteProfileString(S(projectFile), projectfile::kInfoSection, projectfile::kUseToolType,
                              std::to_string(value).c_str());
}

QString ProjectService::ProjectFileProblem(const QString& path, QString* device) {
    // Returns an empty string when the file is usable and fills device. Otherwise it returns the
    // words that follow the file's name in an error. A dangling link counts as present, so the
    // loader gets to say why it cannot read it.
    if (!QFileInfo::exists(path) && !QFileInfo(path).isSymLink()) return QStringLiteral("does not exist");
    C_ProfileFile profile;
    if (!profile.Load(S(path))) return Q(profile.LoadError());
    // A file holding only whitespace counts as empty.
    if (profile.Text().find_first_not_of(" \t\r\n\v\f") == std::string::npos) return QStringLiteral("is empty");
    // device is left untouched when the caller passes null. A missing key gives an empty name,
    // which CheckDeviceSupported then refuses.
    if (device) *device = Q(profile.GetString(projectfile::kInfoSection, projectfile::kDevice, "", kDeviceBuffer));
    return {};
}

bool ProjectService::ReadProjectDevice(const QString& path, QString* device) {
    const QString problem = ProjectFileProblem(path, device);
    if (problem.isEmpty()) return true;
    // The problem goes to the console in command-line mode and to a box otherwise; either way the
    // result is false.
    const QString text = QStringLiteral("The project file \"%1\" %2.").arg(path, problem);
    if (m_frame.CommandLineMode()) m_frame.WriteConsole(PLUGIN_LEVEL_ERROR, text, UWM_OUTPUT_LOG);
    else Box(text, QStringLiteral("Project Invalid"), platform::MB_OK | platform::MB_ICONWARNING);
    return false;
}

bool ProjectService::ToolProjectMadeAnew() const { return m_host && m_host->ToolProjectMadeAnew(); }

int ProjectService::CheckDeviceSupported(const QString& device) {
    // A device is supported when its name, ignoring case, is a section of ChipProperty.cfg in the
    // program folder: "abc" matches [ABC]. An empty name or a missing file is refused with a
    // message.
    const QString cfg = m_app.GetAppPath(AppState::kProgramFolder) + QStringLiteral("/ChipProperty.cfg");
    if (QFileInfo::exists(cfg)) {
        QStringList sections;
        C_QxIniFile(cfg).GetSectionNames(&sections);
        if (!device.isEmpty() && sections.contains(device, Qt::CaseInsensitive)) return 1;
    }
    const QString text =
        QStringLiteral("Device [%1] is not supported so far.\n\nPlease try the other device. Thanks.").arg(device);
    if (m_frame.CommandLineMode()) m_frame.WriteConsole(PLUGIN_LEVEL_WARNING, text, UWM_OUTPUT_LOG);
    else Box(text, QString(), platform::MB_OK | platform::MB_ICONWARNING);
    return 0;
}

// Renames the folder to a free sibling name and makes a new empty folder in its place. Returns the
// sibling's path, or an empty string on failure.
QString ProjectService::MoveFolderContentsAside(const QString& folder) {
    const std::string from = S(folder);
    struct stat st {};
    // lstat rather than stat, so a link to a folder is not a folder here and is never renamed. st
    // keeps the old folder's mode.
    if (::lstat(from.c_str(), &st) != 0 || !S_ISDIR(st.st_mode)) return {};
    for (int n = 1; n < 1000; ++n) {
        // Names tried are x.old, then x.old-2, x.old-3 and so on up to x.old-999. A taken name
        // moves on to the next; any other rename error gives up.
        const std::string aside = from + (n == 1 ? ".old" : ".old-" + std::to_string(n));
        // Never onto something that exists: an empty folder of that name would be replaced.
        if (::renameat2(AT_FDCWD, from.c_str(), AT_FDCWD, aside.c_str(), RENAME_NOREPLACE) != 0) {
            if (errno == EEXIST) continue;
            return {};
        }
        // The new folder gets the old one's permission bits. If it cannot be made, the old folder
        // is renamed back.
        if (::mkdir(from.c_str(), st.st_mode & 07777) != 0) {
            ::rename(aside.c_str(), from.c_str());
            return {};
        }
        // The old folder's mode as it was, not as the umask cuts it (a group's access stays).
        ::chmod(from.c_str(), st.st_mode & 07777);
        return Q(aside);
    }
    return {};
}

// Text of a fresh project file: the info section with chip, tool type 1 and version, a tool
// project path relative to the project, output paths one level up, empty table, definition and
// Json sections, and a rebuild forced.
QString ProjectService::NewProjectText(const QString& chip, const QString& versionText) {
    using namespace projectfile;
    const auto section = [](const char* name) { return QStringLiteral("[%1]\n").arg(QLatin1String(name)); };
    const auto key = [](const char* name, const QString& value) {
        return QStringLiteral("%1=%2\n").arg(QLatin1String(name), value);
    };
    const QString blank = QStringLiteral("\n");
    return section(kInfoSection) + key(kDevice, chip) + key(kUseToolType, QStringLiteral("1")) +
           key(kVersion, versionText) + blank + section(kToolProjectSection) +
           key(kToolProjectPath, QStringLiteral("AudioRes/AudioRes.twp")) + blank + blank +
           section(kOutputPathSection) + key(kIoPath, QStringLiteral("../")) + key(kVxlPath, QStringLiteral("../")) +
           blank + section(toolproject::kTableSection) + blank + section("Audio - Internal Definition File") + blank +
           section("Json") + blank + blank + section(kStatusSection) + key(kEnforceRebuild, QStringLiteral("1"));
}

// ---- commands ----

void ProjectService::OnNewProject() {
    ClearPanes();
    // Stops when the user keeps a modified project unsaved, or when there is no dialog seam.
    if (!AskSaveModified() || !m_seams.dialogs) return;
    QString projectFile, chip;
    if (!m_seams.dialogs->NewProject(&projectFile, &chip)) return;
    const QString folder = FolderOf(projectFile);
    const QString fileName = projectFile.section(QLatin1Char('/'), -1);
    // The file must be <name>/<name>[.sbp]: a name such as ".." would make the base folder's parent
    // the project folder, and the clean-up below would empty it.
    const QString folderName = folder.section(QLatin1Char('/'), -1);
    // Example: "/w/Drum/Drum.sbp" and "/w/Drum/Drum" pass, while "/w/Drum/Kick.sbp" does not.
    if (!IsValidProjectName(folderName) ||
        (fileName != folderName && fileName != folderName + QStringLiteral(".sbp"))) {
        Box(QStringLiteral("File path is invalid.\nPath:%1").arg(projectFile), QString(),
            platform::MB_OK | platform::MB_ICONINFORMATION);
        return;
    }
    // A folder that is not there as a directory stops the command.
    if (!QFileInfo(folder).isDir()) {
        Box(QStringLiteral("Create folder fail.\r\nFolder Path:%1").arg(folder), QStringLiteral("Create Folder Fail"),
            platform::MB_OK | platform::MB_ICONERROR);
        return;
    }
    // A folder that holds a project starts empty, but nothing in it is lost: the designer's
    // recordings and notes may live there too, so the old contents move to a sibling folder.
    QStringList existing;
    QString aside;
    // Contents move aside only when the folder already holds a .sbp file; otherwise the new file
    // is written beside whatever is there.
    if (FindProjectFiles(QStringLiteral("*.sbp"), &existing, folder) > 0) {
        aside = MoveFolderContentsAside(folder);
        if (aside.isEmpty()) {
            Box(QStringLiteral(
                    "The previous contents of the project folder could not be moved aside.\r\nFolder Path:%1")
                    .arg(folder),
                QStringLiteral("Create Project Fail"), platform::MB_OK | platform::MB_ICONERROR);
            return;
        }
    }
    // The file is written before the chip is checked, so an unsupported chip leaves the file
    // written but not opened.
    if (WriteProjectFile(projectFile, NewProjectText(chip, m_app.Settings().versionText).toUtf8()) &&
        CheckDeviceSupported(chip) == 1) {
        // A file written a moment ago is completed on its first opening: nothing to report.
        m_reportRepairs = false;
        ReopenAs(projectFile, chip);
        // Reporting is switched back on whether or not the open succeeded.
        m_reportRepairs = true;
    }
    // The move is reported whether or not the new project opened.
    if (!aside.isEmpty())
        OutputRow(QStringLiteral("The previous contents of %1 were moved to %2").arg(folder, aside),
                  PLUGIN_LEVEL_WARNING);
}

bool ProjectService::ChooseFile(const S_FileDialogSpec& ask, workbench_base::S_DialogFolder* last, QString* path) {
    // The dialog starts from the last folder used, worked out against the open project's mapped
    // path. `last` is updated only when the user picked a file. Callers check m_seams.chooser
    // before calling.
    const QString project =
        m_app.HasProject() ? MappedBack(m_app.GetProjectPath(AppState::kProjectFilePath)) : QString();
    if (!m_seams.chooser->Choose(ask, workbench_base::DialogStartFolder(*last, project), path)) return false;
    *last = workbench_base::DialogChoice(*last, *path, project);
    return true;
}

bool ProjectService::OpenElsewhere(const QString& path) {
    // true means another window took the path and the user was told. The open project's own file
    // is never handed off, and with no seam nothing is.
    if (!m_seams.openElsewhere || IsCurrentProjectFile(path)) return false;
    if (!m_seams.openElsewhere(QFileInfo(path).absoluteFilePath())) return false;
    Box(OpenElsewhereText(path), QStringLiteral("Open Project"), platform::MB_OK | platform::MB_ICONINFORMATION);
    return true;
}

// Message for a project handed to another window, with the path made absolute.
QString OpenElsewhereText(const QString& path) {
    return QStringLiteral(
               "The project \"%1\" is open in another Soundbench window, which is brought forward.\n"
               "A project is edited in one window only.")
        .arg(QFileInfo(path).absoluteFilePath());
}

void ProjectService::OnOpenProject() {
    // Order of checks: the save question, the file choice, another window, a readable file with a
    // supported device, then the .sbp extension. Only after all of these is the current project
    // closed and the chosen one opened.
    ClearPanes();
    if (!AskSaveModified() || !m_seams.chooser) return;
    QString path;
    if (!ChooseFile(kOpenProjectDialog, &m_openFolder, &path)) return;
    if (OpenElsewhere(path)) return;
    QString device;
    if (!ReadProjectDevice(path, &device) || !CheckDeviceSupported(device)) return;
    if (LowerExtension(path) != QLatin1String(".sbp")) {
        UnsupportedExtension(path);
        return;
    }
    ReopenAs(path, device);
}

void ProjectService::OnOpenRecentProject(int id) {
    const int index = id - kCmdRecentFirst;
    // The index is the offset into m_recentMenu; an index past the list or above 10 is ignored.
    // Example: kCmdRecentFirst + 2 opens the third entry.
    if (index < 0 || index > 10 || index >= m_recentMenu.size()) return;
    ClearPanes();
    const QString path = m_recentMenu[index];
    if (!QFileInfo::exists(path)) {
        Box(QStringLiteral("Project path is not exist.\nPath:\"%1\"\n").arg(path), QString(),
            platform::MB_OK | platform::MB_ICONWARNING);
        return;
    }
    // Here another window is tried before the save question, so handing the project off asks
    // nothing.
    if (OpenElsewhere(path) || !AskSaveModified()) return;
    QString device;
    if (!ReadProjectDevice(path, &device) || !CheckDeviceSupported(device)) return;
    ReopenAs(path, device);
}

void ProjectService::OnCloseProject() {
    ClearPanes();
    // Closing goes ahead only when the save question allows it.
    if (AskSaveModified()) CloseProject();
}

void ProjectService::OnSaveProject() { SaveProject(1); }

void ProjectService::OnSaveProjectAs() {
    ClearPanes();
    if (!m_app.HasProject() || !m_seams.chooser) return;
    QString path;
    // The chooser starts in the project folder. The chosen file and its folder become a duplicate
    // request whose source is the open project's folder.
    if (!m_seams.chooser->Choose(kSaveAsProjectDialog, m_app.GetProjectPath(AppState::kProjectFolder), &path)) return;
    if (LowerExtension(path) != QLatin1String(".sbp")) {
        UnsupportedExtension(path);
        return;
    }
    // Emptying the new file first would wipe the open project: onto itself this is a plain save.
    if (IsCurrentProjectFile(path)) {
        SaveProject(1);
        return;
    }
    DuplicateProjectRequest request;
    request.sourceFolder = m_app.GetProjectPath(AppState::kProjectFolder);
    request.targetFolder = FolderOf(path);
    request.newProjectFile = path;
    // The window moves to the new file only when it was written whole, and it keeps the open
    // project's chip name.
    if (WriteNewProject(&request, true, QStringLiteral("Save As Project"))) ReopenAs(path, m_app.GetChipName());
}

bool ProjectService::WriteNewProject(DuplicateProjectRequest* request, bool saveAs, const QString& command) {
    if (!m_host) return false;
    // The target folder is snapshotted before anything is written, so a failure can put it back.
    // Returns true when NewProjectProblem found nothing wrong.
    const QString folder = QDir::cleanPath(request->targetFolder);
    const FolderSnapshot target(folder);
    QString why = NewProjectProblem(request, saveAs);
    if (why.isEmpty()) return true;
    // PutBack returns what it could not restore; the message says either that or that nothing was
    // kept.
    const QStringList left = target.PutBack();
    QString text = QStringLiteral("%1 failed: %2.").arg(command, why);
    text +=
        left.isEmpty()
            ? QStringLiteral("\r\nNothing of the new project was kept in %1.").arg(folder)
            : QStringLiteral("\r\nWhat it wrote could not all be taken back: %1.").arg(left.join(QStringLiteral("; ")));
    text += QStringLiteral("\r\nThis window stays on %1.")
                .arg(MappedBack(m_app.GetProjectPath(AppState::kProjectFilePath)));
    // The output row gets the same text on one line, while the box keeps the line breaks.
    OutputRow(QString(text).replace(QStringLiteral("\r\n"), QStringLiteral(" ")), PLUGIN_LEVEL_ERROR);
    Box(text, command + QStringLiteral(" Fail"), platform::MB_OK | platform::MB_ICONERROR);
    return false;
}

QString ProjectService::NewProjectProblem(DuplicateProjectRequest* request, bool saveAs) {
    const std::string file = S(request->newProjectFile);
    std::string error;
    // The new project file is first replaced by an empty file; if that fails, the error text is
    // the reason.
    if (!platform::ReplaceFile(file, "", 0, &error)) return Q(error);
    // The pages say their failures as error rows: the first one is the reason.
    const size_t rowsBefore = m_frame.OutputPane().Rows().size();
    QString why;
    if (m_host->DuplicateInPlugins(request, &why) != 1) return why;
    const PaneModel& pane = m_frame.OutputPane();
    for (size_t row = rowsBefore; row < pane.Rows().size(); ++row)
        if (pane.Rows()[row].kind == PaneModel::KindOfLevel(PLUGIN_LEVEL_ERROR)) return pane.RowText(row);
    const std::string tool = std::to_string(m_app.BuildTool());
    std::vector<S_ProfileEntry> more;
    // A save as also writes the current build tool type; a duplicate does not.
    if (saveAs) more.push_back({projectfile::kInfoSection, projectfile::kUseToolType, tool.c_str()});
    if (!m_leds.SaveVexilonJson(request->newProjectFile, more, &error)) return Q(error);
    // Whole when the new file names a tool project that reads.
    C_ProfileFile project, toolProject;
    // The tool project path is the text after the last comma of the key, trimmed; a relative path
    // is taken from the new file's folder. Example: "x, AudioRes/AudioRes.twp" gives
    // AudioRes/AudioRes.twp under the new project's folder.
    const QString named =
        Q(project.Load(file) ? project.GetString(projectfile::kToolProjectSection, projectfile::kToolProjectPath, "")
                             : std::string())
            .section(QLatin1Char(','), -1)
            .trimmed();
    const QString twp = QFileInfo(named).isAbsolute() ? named : QDir(FolderOf(request->newProjectFile)).filePath(named);
    if (named.isEmpty() || !QFileInfo(twp).isFile())
        return QStringLiteral("%1 names no tool project that is there").arg(request->newProjectFile);
    if (!toolProject.Load(S(twp))) return Q(S(twp) + " " + toolProject.LoadError());
    return {};
}

void ProjectService::OnImportProject() {
    ClearPanes();
    if (!m_seams.chooser) return;
    QString path;
    // The file is chosen before checking that there is a project to import into. .sbp imports with
    // mode 1, .twp with the mode the user picks, and any other extension is refused.
    if (!ChooseFile(kImportProjectDialog, &m_importFolder, &path)) return;
    if (!m_app.HasProject() || !m_host) return;
    const QString extension = LowerExtension(path);
    if (extension == QLatin1String(".sbp")) {
        m_host->ImportIntoPlugins(path, 1);
        m_leds.LoadVexilonJson(path);
    } else if (extension == QLatin1String(".twp")) {
        int mode = 0;
        if (!m_seams.dialogs || !m_seams.dialogs->ImportType(&mode)) return;
        m_host->ImportIntoPlugins(path, mode);
        m_leds.ImportVexilonSettings(path);
    } else {
        UnsupportedExtension(path);
        return;
    }
    // An import forces a rebuild and marks the project modified; nothing reaches disk until the
    // designer saves.
    m_app.WriteEnforceRebuild(1);
    m_app.SetModified(1);
    RefreshTitle();
}

void ProjectService::OnDuplicateProject() {
    ClearPanes();
    if (!m_app.HasProject() || !m_seams.dialogs) return;
    // The open project is saved first, without the forced-save offer, and a failed save stops the
    // duplicate.
    if (!SaveProject(0)) return;
    const QString current = MappedBack(m_app.GetProjectPath(AppState::kProjectFilePath));
    const QString startFolder = MappedBack(m_app.GetProjectPath(AppState::kProjectFolder));
    DuplicateProjectRequest request;
    // The dialog gets the chip name and the project's mapped folder, and fills the request.
    if (!m_seams.dialogs->DuplicateProject(m_app.GetChipName(), startFolder, &request)) return;
    if (IsCurrentProjectFile(request.newProjectFile)) {
        Box(QStringLiteral("A project can't be duplicated onto its own file.\r\nFile Path:%1")
                .arg(request.newProjectFile),
            QStringLiteral("Duplicate Project Fail"), platform::MB_OK | platform::MB_ICONERROR);
        return;
    }
    // A non-empty text from DuplicateSharingProblem stops the duplicate and is shown as it is.
    if (const QString sharing = DuplicateSharingProblem(startFolder, request.newProjectFile); !sharing.isEmpty()) {
        Box(sharing, QStringLiteral("Duplicate Project Fail"), platform::MB_OK | platform::MB_ICONERROR);
        return;
    }
    if (!WriteNewProject(&request, false, QStringLiteral("Duplicate Project"))) return;
    // Afterwards the window reopens the new project when locateOutputProject is 1, and the current
    // one again otherwise.
    ReopenAs(request.locateOutputProject == 1 ? request.newProjectFile : current, m_app.GetChipName());
}

void ProjectService::OnOpenProjectFolder() {
    if (!m_app.HasProject()) return;
    const QString file = MappedBack(m_app.GetProjectPath(AppState::kProjectFilePath));
    // Nothing happens without a project, an existing file or a shell seam. A false from ShowFile
    // is reported with the folder's path.
    if (!QFileInfo::exists(file) || !m_seams.shell) return;
    if (!m_seams.shell->ShowFile(file))
        OutputRow(QStringLiteral("Can't show the project folder: no file manager or folder handler answered. The "
                                 "folder is [%1]")
                      .arg(QFileInfo(file).absolutePath()),
                  PLUGIN_LEVEL_WARNING);
}
