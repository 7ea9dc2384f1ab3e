/*
 * Loads the plug-in modules from one folder, shows their pages as tabs, and relays the host's
 * project, save, build and edit requests to them through each module's DoAction export.
 * LoadPlugins keeps only modules that export CreateUIEx and report at least one page. After that,
 * m_names, m_modules and m_pageTitles share one index, which is also the top 16 bits of each tab's
 * data. A tab switch broadcasts a packed old/new page code; when more than one preferred module
 * was counted, it first copies the search-folder block from the previously current plug-in to the
 * others. Opening or duplicating a project prepares the AudioRes folder and its single tool
 * project, then records that path in the project file before the plug-ins hear of it.
 */
#include "PluginHost.h"

#include "AppState.h"
#include "LinkManager.h"
#include "workbench/base/PathParts.h"
#include "workbench/base/SharedMessageBox.h"
#include "interfaces/ProjectFileKeys.h"
#include "platform/DynamicLoader.h"
#include "platform/ProfileFile.h"

#include <QKeyEvent>

#include <algorithm>
#include <cstring>
#include <filesystem>
#include <fnmatch.h>

namespace fs = std::filesystem;

namespace {

using pathparts::FolderOf;
using pathparts::Join;

// Respane.so and wavetabler.so each add one to m_preferred; the search-folder handover runs only
// when that count exceeds 1.
const QString kPreferredWavetable = QStringLiteral("wavetabler.so");
const QString kPreferredRespane = QStringLiteral("Respane.so");
// Projcore's page counts are summed into m_projcorePages, which shifts the image number given to
// later tabs.
const QString kProjcore = QStringLiteral("Projcore.so");
constexpr size_t kProfileBuffer = 260;

std::string S(const QString& text) { return text.toStdString(); }
QString Q(const std::string& text) { return QString::fromStdString(text); }

// Reduces a stored tool-project path to its file name so it can be matched against FindFiles
// names.
QString NameOf(const QString& path) {
    QString folder, name;
    pathparts::SplitPathDirName(path, &folder, &name);
    return name;
}

bool IsDir(const QString& path) {
    std::error_code ec;
    return fs::is_directory(S(path), ec);
}

// symlink_status makes a dangling symbolic link count as existing, so a broken link still occupies
// its name.
bool Exists(const QString& path) {
    std::error_code ec;
    return fs::exists(fs::symlink_status(S(path), ec));
}

// Casts the looked-up symbol to the caller's function-pointer type; every caller tests the result
// for null before calling it.
template <typename F>
F Export(platform::ModuleHandle module, const char* name) {
    return reinterpret_cast<F>(platform::ModuleSymbol(module, name));
}

}  // namespace

PluginHost::PluginHost(AppState& app, CLinkManager& links, TabSink* tabs, HostMessages* messages, QString pluginFolder,
                       bool commandLineMode)
    : m_app(app),
      m_links(links),
      m_tabs(tabs),
      m_messages(messages),
      m_pluginFolder(std::move(pluginFolder)),
      m_commandLineMode(commandLineMode),
      m_dirs(std::make_unique<SearchDirBlock>()) {
    // The block starts zeroed; OpenProjectInPlugins zeroes it again before the plug-ins attach to
    // it.
    std::memset(m_dirs.get(), 0, sizeof(SearchDirBlock));
}

PluginHost::~PluginHost() = default;

void PluginHost::LendMessageBox(platform::MessageBoxHook box) { workbench_base::ShareMessageBox(box); }

// With no plug-in found, shows an error box and fails. With a tab sink, selects the first tab and
// runs OnTabSelChange so the plug-ins hear of the starting page; the tab bar is hidden when no
// page was made.
bool PluginHost::Create() {
    m_names.clear();
    if (!FindPlugins()) {
        if (m_messages) m_messages->ShowMessageBox(QLatin1String(kNoPlugins), PLUGIN_LEVEL_ERROR);
        return false;
    }
    LoadPlugins();
    if (!m_tabs) return true;
    if (m_tabs->TabCount() > 0) {
        m_tabs->SelectTab(0);
        OnTabSelChange(0);
        m_tabs->SetTabsVisible(true);
    } else {
        m_tabs->SetTabsVisible(false);
    }
    return true;
}

// Lists the files in the folder whose names match the shell pattern, ignoring case, skips folders,
// sorts them and returns the count. A missing or unreadable folder gives an empty list, and an
// entry whose type cannot be read is kept.
int PluginHost::FindFiles(const QString& pattern, QStringList* names, const QString& folder) {
    names->clear();
    // "*.*" is every file, with or without a dot in its name (plug-ins pass the pattern so).
    const std::string glob = pattern == QLatin1String("*.*") ? std::string("*") : S(pattern);
    std::error_code ec;
    for (fs::directory_iterator it(S(folder), ec), end; !ec && it != end; it.increment(ec)) {
        std::error_code typeError;
        if (it->is_directory(typeError)) continue;
        const std::string name = it->path().filename().string();
        if (fnmatch(glob.c_str(), name.c_str(), FNM_CASEFOLD) == 0) names->append(Q(name));
    }
    std::sort(names->begin(), names->end());
    return static_cast<int>(names->size());
}

// Example: "Alpha.so", "Respane.so" and "wavetabler.so" give m_names "Respane.so", "Alpha.so",
// "wavetabler.so" and add 2 to m_preferred. Respane therefore loads first.
bool PluginHost::FindPlugins() {
    QStringList found;
    FindFiles(QStringLiteral("*.so"), &found, m_pluginFolder);
    for (const QString& name : found) {
        if (!name.endsWith(QLatin1String(".so"), Qt::CaseInsensitive)) continue;
        const bool respane = name.compare(kPreferredRespane, Qt::CaseInsensitive) == 0;
        if (respane || name.compare(kPreferredWavetable, Qt::CaseInsensitive) == 0) ++m_preferred;
        if (respane) m_names.prepend(name);
        else m_names.append(name);
    }
    return !m_names.isEmpty();
}

// Each module gets its support mode and the link manager before its pages are made. A module
// without CreateUIEx, or one reporting fewer than one page, is unloaded and leaves no slot.
void PluginHost::LoadPlugins() {
    QStringList loaded;
    for (const QString& name : m_names) {
        const QString path = Join(m_pluginFolder, name);
        std::error_code ec;
        if (!fs::is_regular_file(S(path), ec)) continue;
        platform::ModuleHandle module = platform::LoadModule(S(path));
        if (!module) continue;
        if (auto setSupport = Export<PFN_PluginSetSupportFunction>(module, "SetSupportFunction"))
            setSupport(m_commandLineMode ? PLUGIN_SUPPORT_CONSOLE_MODE : PLUGIN_SUPPORT_GUI_MODE);
        if (auto setLinks = Export<PFN_PluginSetLinkManage>(module, "SetLinkManage")) setLinks(&m_links);
        auto createUi = Export<PFN_PluginCreateUIEx>(module, "CreateUIEx");
        if (!createUi) {
            platform::FreeModule(module);
            continue;
        }
        PluginPageInfo info;
        info.captionBuffer = info.caption;
        info.parentWindow = m_tabs ? m_tabs->HostWidget() : nullptr;
        info.moduleFileName = name;
        QStringList pages;
        const int32_t count = createUi(info.parentWindow, &pages, &info);
        // Projcore's count is added even when it is below 1, before that case unloads the module.
        if (name.compare(kProjcore, Qt::CaseInsensitive) == 0) m_projcorePages += count;
        if (count < 1) {
            platform::FreeModule(module);
            continue;
        }
        // Tab data packs the module slot into the top 16 bits and the page into the low 16. For
        // example, slot 1, page 3 gives 0x00010003.
        const quint32 index = static_cast<quint32>(m_modules.size());
        m_modules.push_back(module);
        m_pageTitles.push_back(pages);
        loaded.append(name);
        if (!m_tabs) continue;
        for (qsizetype page = 0; page < pages.size(); ++page) {
            // Example: with 3 tabs already shown and 2 Projcore pages counted, the next tab gets
            // image 2.
            const int image = m_tabs->TabCount() - m_projcorePages + 1;
            m_tabs->AppendTab(pages[page], image, (index << 16) | static_cast<quint32>(page));
        }
    }
    m_names = loaded;  // parallel to the modules again
}

// Packs one byte each of old plug-in, old page, new plug-in and new page. Example: previous data
// 0x00010002 and new data 0 give code 0x01020000. A negative previous value reports the old
// plug-in and page as 0xFF.
void PluginHost::OnTabSelChange(int tabIndex) {
    if (!m_tabs || tabIndex < 0 || tabIndex >= m_tabs->TabCount()) return;
    const quint32 data = m_tabs->TabData(tabIndex);
    const int newPlugin = static_cast<int>(data >> 16);
    const quint32 newPage = data & 0xFFFF;
    const quint32 old = static_cast<quint32>(m_previousTabData);
    const quint32 oldPlugin = m_previousTabData < 0 ? 0xFF : (old >> 16);
    const quint32 oldPage = m_previousTabData < 0 ? 0xFF : (old & 0xFFFF);
    // The search folders reach the other plug-ins before the broadcast announces the switch.
    if (m_preferred > 1 && newPlugin >= 0) HandOverSearchDirs(newPlugin);
    const uint32_t code = (oldPlugin & 0xFF) << 24 | (oldPage & 0xFF) << 16 |
                          (static_cast<quint32>(newPlugin) & 0xFF) << 8 | (newPage & 0xFF);
    BroadcastAction(PLUGIN_ACTION_SELECT_PAGE, code, nullptr);
    m_previousTabData = static_cast<int32_t>(data);
}

// Only key presses and releases reach the current page; other events are dropped.
void PluginHost::ForwardKeyEvent(QKeyEvent* event) {
    if (!event || (event->type() != QEvent::KeyPress && event->type() != QEvent::KeyRelease)) return;
    PageAction(CurrentIndex(), PLUGIN_PAGE_KEY_MESSAGE, event);
}

// False when the slot is out of range or the module has no DoAction. *result is written only when
// the call was made.
bool PluginHost::CallPlugin(size_t index, uint32_t action, uintptr_t param, void* data, int32_t* result) {
    if (index >= m_modules.size()) return false;
    // Looked up before every call, as the plug-in contract says.
    auto doAction = Export<PFN_PluginDoAction>(m_modules[index], "DoAction");
    if (!doAction) return false;
    const int32_t answer = doAction(action, param, data);
    if (result) *result = answer;
    return true;
}

// Returns 0 both when the plug-in answers 0 and when no call could be made.
int32_t PluginHost::PageAction(size_t index, uint32_t subCode, void* data) {
    int32_t result = 0;
    CallPlugin(index, PLUGIN_ACTION_PAGE, subCode, data, &result);
    return result;
}

// Returns the answer of the last module that was called, or 0 when none was.
int PluginHost::BroadcastAction(uint32_t action, uintptr_t param, void* data) {
    int32_t last = 0;
    for (size_t i = 0; i < m_modules.size(); ++i) {
        uintptr_t p = param;
        // Every module but the newly shown one keeps the old plug-in and page bytes, but gets
        // PLUGIN_SELECT_NOT_SHOWN in place of the new ones.
        if (action == PLUGIN_ACTION_SELECT_PAGE && ((param >> 8) & 0xFF) != (i & 0xFF))
            p = (param & ~uintptr_t(0xFFFF)) | PLUGIN_SELECT_NOT_SHOWN;
        CallPlugin(i, action, p, data, &last);
    }
    return last;
}

// Reads the current plug-in's folders into m_dirs and writes them to every other module, then
// makes newIndex current. The first call, with m_current at -1, only records newIndex.
void PluginHost::HandOverSearchDirs(int newIndex) {
    if (newIndex < 0 || static_cast<size_t>(newIndex) >= m_modules.size()) return;
    if (m_current != -1) {
        PageAction(static_cast<size_t>(m_current), PLUGIN_PAGE_GET_DIRS, m_dirs.get());
        for (size_t i = 0; i < m_modules.size(); ++i) {
            if (static_cast<int>(i) != m_current) PageAction(i, PLUGIN_PAGE_SET_DIRS, m_dirs.get());
        }
    }
    m_current = newIndex;
}

// Asks every module without stopping early; only an answer of exactly 1 counts as modified.
int PluginHost::IsAnyPluginModified() {
    int any = 0;
    for (size_t i = 0; i < m_modules.size(); ++i) {
        int32_t modified = 0;
        PageAction(i, PLUGIN_PAGE_IS_MODIFIED, &modified);
        if (modified == 1) any = 1;
    }
    return any;
}

// A modified module contributes the titles of all its pages.
QStringList PluginHost::ModifiedPages() {
    QStringList titles;
    for (size_t i = 0; i < m_modules.size(); ++i) {
        int32_t modified = 0;
        PageAction(i, PLUGIN_PAGE_IS_MODIFIED, &modified);
        if (modified == 1 && i < m_pageTitles.size()) titles += m_pageTitles[i];
    }
    return titles;
}

// Stops at the first page that answers 0. A page that writes nothing leaves 1 and counts as
// agreeing.
int PluginHost::AskPagesBeforeSave() {
    for (size_t i = 0; i < m_modules.size(); ++i) {
        int32_t answer = 1;
        PageAction(i, PLUGIN_PAGE_ASK_BEFORE_SAVE, &answer);
        if (answer == 0) return 0;
    }
    return 1;
}

// Asks every module, even after a failure, and gathers each module's file list.
int PluginHost::CheckPagesBeforeSave(QStringList* files) {
    int ok = 1;
    for (size_t i = 0; i < m_modules.size(); ++i) {
        PageSaveCheck check;
        PageAction(i, PLUGIN_PAGE_CHECK_SAVE, &check);
        if (check.ok == 0) ok = 0;
        if (files) *files += check.files;
    }
    return ok;
}

int PluginHost::CommitPageEdits() {
    for (size_t i = 0; i < m_modules.size(); ++i) {
        int32_t answer = 1;
        PageAction(i, PLUGIN_PAGE_COMMIT_EDITS, &answer);
        if (answer == 0) return 0;
    }
    return 1;
}

// Hands the current folders over first so every plug-in saves with them. Only an answer of 0 from
// a module that was called clears ok.
int PluginHost::SavePlugins(int force) {
    if (m_preferred > 1 && m_current >= 0) HandOverSearchDirs(m_current);
    int ok = 1;
    for (size_t i = 0; i < m_modules.size(); ++i) {
        int32_t result = 1;
        if (CallPlugin(i, PLUGIN_ACTION_SAVE_PROJECT, 0, reinterpret_cast<void*>(static_cast<intptr_t>(force)),
                       &result) &&
            result == 0)
            ok = 0;
    }
    return ok;
}

// A module fails the preparation only when it answers 0 and also sets touched to 1. All modules
// are asked first, and the mapping file is written only when none failed.
int PluginHost::PrepareBuildPaths() {
    bool failed = false;
    for (size_t i = 0; i < m_modules.size(); ++i) {
        int32_t touched = 0;
        int32_t result = 1;
        if (CallPlugin(i, PLUGIN_ACTION_PAGE, PLUGIN_PAGE_PREPARE_BUILD, &touched, &result) && result == 0 &&
            touched == 1)
            failed = true;
    }
    if (failed) return 0;
    m_links.WriteMappingFile(QLatin1String(kMappingFile));
    return 1;
}

int PluginHost::LendSharedTables(FrameSharedTables* tables) {
    for (size_t i = 0; i < m_modules.size(); ++i) PageAction(i, PLUGIN_PAGE_SHARED_TABLES, tables);
    return 1;
}

void PluginHost::NotifyBuildState(int state) {
    for (size_t i = 0; i < m_modules.size(); ++i)
        PageAction(i, PLUGIN_PAGE_ENABLE, reinterpret_cast<void*>(static_cast<intptr_t>(state)));
}

// Example: "AudioRes/a.twp,/p/AudioRes/a.twp" gives "a.twp"; an empty value gives an empty name.
QString PluginHost::NamedToolProject(const QString& projectFile) {
    // "relative,absolute": either part names the file.
    const QString value =
        Q(GetProfileString(S(projectFile), projectfile::kToolProjectSection, projectfile::kToolProjectPath, ""));
    return NameOf(value.section(QLatin1Char(','), -1).trimmed());
}

// The device key is rewritten only when it differs, and a version mismatch forces a rebuild.
// Resource-folder and tool-project failures do not stop the plug-ins from hearing of the device,
// the zeroed folder block and the opened project, in that order.
int PluginHost::OpenProjectInPlugins(const QString& projectPath, const QString& device) {
    const QString projectFile = m_app.GetProjectPath(AppState::kProjectFilePath);
    if (!projectFile.isEmpty()) {
        const std::string file = S(projectFile);
        using projectfile::kInfoSection, projectfile::kDevice, projectfile::kVersion;
        if (Q(GetProfileString(file, kInfoSection, kDevice, "", kProfileBuffer)) != device)
            WriteProfileString(file, kInfoSection, kDevice, S(device).c_str());
        if (Q(GetProfileString(file, kInfoSection, kVersion, "")) != m_app.Settings().versionText)
            m_app.WriteEnforceRebuild(1);
        const QString resourceFolder = Join(FolderOf(projectFile), QStringLiteral("AudioRes"));
        const QString templates = Join(m_app.GetAppPath(AppState::kTemplateFolder), QStringLiteral("AudioRes"));
        QString name, toolProject;
        PrepareResourceFolder(resourceFolder, templates, NamedToolProject(projectFile), &name);
        if (WriteToolProjectPaths(projectFile, name, resourceFolder, &toolProject))
            m_app.SetProjectPath(toolProject, AppState::kToolProject);
    }
    BroadcastAction(PLUGIN_ACTION_SET_DEVICE, reinterpret_cast<uintptr_t>(&device),
                    reinterpret_cast<void*>(static_cast<intptr_t>(device.size())));
    std::memset(m_dirs.get(), 0, sizeof(SearchDirBlock));
    BroadcastAction(PLUGIN_ACTION_PAGE, PLUGIN_PAGE_ATTACH_DIRS, m_dirs.get());
    BroadcastAction(PLUGIN_ACTION_OPEN_PROJECT, reinterpret_cast<uintptr_t>(&projectPath), nullptr);
    return 1;
}

int PluginHost::ImportIntoPlugins(const QString& path, int mode) {
    BroadcastAction(PLUGIN_ACTION_IMPORT_PROJECT, reinterpret_cast<uintptr_t>(&path),
                    reinterpret_cast<void*>(static_cast<intptr_t>(mode)));
    return 1;
}

// Returns 1 only when the current page reports mode 1. The bits are cleared first, so a page that
// writes nothing leaves 0.
int PluginHost::QueryEditState(int32_t* bits) {
    *bits = 0;
    int32_t mode = 0;
    PageAction(CurrentIndex(), PLUGIN_PAGE_GET_MODE, &mode);
    // A page offers edit commands outside text mode too (the wave-table tree's Delete and Undo):
    // it is asked in either mode, and one that offers none writes nothing.
    PageAction(CurrentIndex(), PLUGIN_PAGE_GET_EDIT_STATE, bits);
    return mode == 1 ? 1 : 0;
}

int PluginHost::SendEditCommand(uint32_t bit) {
    return PageAction(CurrentIndex(), PLUGIN_PAGE_EDIT_COMMAND, reinterpret_cast<void*>(static_cast<uintptr_t>(bit)));
}

// Writes device and version into the new project file and prepares its resource folder and
// tool-project path. The plug-ins hear of the duplicate only when every step succeeds; otherwise
// *why holds the reason.
int PluginHost::DuplicateInPlugins(DuplicateProjectRequest* request, QString* why) {
    if (!request) return 0;
    const std::string file = S(request->newProjectFile);
    const std::string chip = S(m_app.GetChipName());
    const std::string version = S(m_app.Settings().versionText);
    std::string error;
    if (!WriteProfileStrings(file,
                             {{projectfile::kInfoSection, projectfile::kDevice, chip.c_str()},
                              {projectfile::kInfoSection, projectfile::kVersion, version.c_str()}},
                             &error)) {
        if (why) *why = Q(error);
        return 0;
    }
    const QString resourceFolder = Join(request->targetFolder, QStringLiteral("AudioRes"));
    const QString templates = Join(m_app.GetAppPath(AppState::kTemplateFolder), QStringLiteral("AudioRes"));
    QString name, toolProject;
    if (!PrepareResourceFolder(resourceFolder, templates, NamedToolProject(request->newProjectFile), &name, why) ||
        !WriteToolProjectPaths(request->newProjectFile, name, resourceFolder, &toolProject, why))
        return 0;
    BroadcastAction(PLUGIN_ACTION_DUPLICATE_PROJECT, reinterpret_cast<uintptr_t>(request), nullptr);
    return 1;
}

// Returns 0 whatever the page does.
int PluginHost::LocateInPlugin(LocateRecord* record) {
    PageAction(CurrentIndex(), PLUGIN_PAGE_LOCATE, record);
    return 0;
}

// Makes the resource folder if needed and keeps one tool project, preferring the named one.
// Missing template files are copied in, and a template .twp is copied only when no tool project
// was found.
int PluginHost::PrepareResourceFolder(const QString& resourceFolder, const QString& templateFolder,
                                      const QString& preferred, QString* toolProjectName, QString* why) {
    toolProjectName->clear();
    m_toolProjectMadeAnew = false;
    std::error_code ec;
    // ec keeps the creation error for the message below.
    if (!IsDir(resourceFolder)) fs::create_directory(S(resourceFolder), ec);
    if (!IsDir(resourceFolder)) {
        // A file of the name (left by another tool) is said as such: "File exists" would not tell.
        const bool blocked = Exists(resourceFolder);
        if (why)
            *why = QStringLiteral("cannot make the folder %1: %2")
                       .arg(resourceFolder, blocked ? QStringLiteral("a file of that name is in the way")
                                                    : Q(ec ? ec.message() : std::string("not made")));
        return 0;
    }

    QStringList projects;
    FindFiles(QStringLiteral("*.twp"), &projects, resourceFolder);
    // The preferred name wins when present; otherwise the first name in sorted order.
    if (!projects.isEmpty()) {
        *toolProjectName = projects.contains(preferred) ? preferred : projects.front();
        // One tool project stays; the others are set aside, never deleted.
        for (const QString& surplus : projects) {
            if (surplus == *toolProjectName) continue;
            QString target = surplus + QStringLiteral(".bak");
            // Example: if "a.twp.bak" exists, the next candidates are "a.twp.bak2", then
            // "a.twp.bak3".
            for (int n = 2; Exists(Join(resourceFolder, target)); ++n)
                target = surplus + QStringLiteral(".bak") + QString::number(n);
            // A failed rename leaves the file in place and writes no message.
            fs::rename(S(Join(resourceFolder, surplus)), S(Join(resourceFolder, target)), ec);
            if (m_messages && !ec)
                m_messages->OutputRow(QStringLiteral("A second tool project was set aside: \"%1\" renamed to \"%2\".")
                                          .arg(Join(resourceFolder, surplus), Join(resourceFolder, target)),
                                      PLUGIN_LEVEL_WARNING);
        }
    }

    QStringList templates;
    FindFiles(QStringLiteral("*.*"), &templates, templateFolder);
    QString copyFailed;
    for (const QString& name : templates) {
        const QString target = Join(resourceFolder, name);
        const bool toolProject = name.toLower().endsWith(QLatin1String(".twp"));
        // Existing files are never overwritten. Once a tool project is known, later .twp templates
        // are skipped, so only the first successful copy is used.
        if (Exists(target) || (toolProject && !toolProjectName->isEmpty())) continue;
        fs::copy_file(S(Join(templateFolder, name)), S(target), fs::copy_options::none, ec);
        if (!ec && toolProject) {
            *toolProjectName = name;
            m_toolProjectMadeAnew = true;
        }
        // Only the last failed .twp copy is reported.
        if (ec && toolProject)
            copyFailed =
                QStringLiteral("cannot copy %1 to %2: %3").arg(Join(templateFolder, name), target, Q(ec.message()));
    }
    if (toolProjectName->isEmpty() && why)
        *why = !copyFailed.isEmpty() ? copyFailed : QStringLiteral("no tool project (.twp) in %1").arg(resourceFolder);
    return toolProjectName->isEmpty() ? 0 : 1;
}

// Writes the tool-project key and fills in missing output paths in a single write. Fails with a
// message when no tool project was named.
int PluginHost::WriteToolProjectPaths(const QString& projectFile, const QString& toolProjectName,
                                      const QString& resourceFolder, QString* toolProjectPath, QString* why) {
    const std::string file = S(projectFile);
    if (toolProjectName.isEmpty()) {
        if (m_messages)
            m_messages->OutputRow(QStringLiteral("No tool project (.twp) in \"%1\".").arg(resourceFolder),
                                  PLUGIN_LEVEL_ERROR);
        if (why) *why = QStringLiteral("no tool project (.twp) in %1").arg(resourceFolder);
        return 0;
    }
    *toolProjectPath = Join(resourceFolder, toolProjectName);
    // The value becomes "relative,absolute" only when MakeRelativePath reports success; otherwise
    // it is the absolute path alone.
    QString relative = *toolProjectPath;
    QString folder = FolderOf(projectFile);
    if (!folder.endsWith(QLatin1Char('/'))) folder += QLatin1Char('/');
    const std::string value =
        S(pathparts::MakeRelativePath(relative, folder) ? relative + QLatin1Char(',') + *toolProjectPath
                                                        : *toolProjectPath);
    std::vector<S_ProfileEntry> keys{{projectfile::kToolProjectSection, projectfile::kToolProjectPath, value.c_str()}};
    // Each output path defaults to "../" only when it is empty; existing values are kept.
    for (const char* key : {projectfile::kIoPath, projectfile::kVxlPath}) {
        if (GetProfileString(file, projectfile::kOutputPathSection, key, "", kProfileBuffer).empty())
            keys.push_back({projectfile::kOutputPathSection, key, "../"});
    }
    std::string error;
    if (WriteProfileStrings(file, keys, &error)) return 1;
    if (why) *why = Q(error);
    return 0;
}
