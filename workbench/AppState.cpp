/*
 * Holds the workbench's program and project state: program path and name, settings, project and
 * tool-project paths, modified flags, a record of the project file on disk, and the recent-project
 * list. Project paths derive from m_projectFile, or from an alias that m_aliasSource supplies, and
 * application paths from the program's folder. The callbacks m_pluginModified and
 * m_modifiedChanged, when set, add plug-in state to the modified test and report changes. The
 * enforce-rebuild value lives as a key in the project file's status section.
 */
#include "AppState.h"

#include "Preferences.h"
#include "workbench/base/PathParts.h"
#include "interfaces/ProjectFileKeys.h"
#include "platform/ProfileFile.h"

#include <QFileInfo>

namespace {

using pathparts::FolderOf;
using pathparts::Join;

}  // namespace

void AppState::SetProgramPath(const QString& programPath) {
    m_programPath = programPath;
    QString folder, title, extension;
    pathparts::SplitPathParts(programPath, &folder, &title, &extension);
    // Only the title part becomes the program name; the folder and extension are dropped.
    m_programName = title;
}

bool AppState::LoadProgramSettings() { return ::LoadProgramSettings(ProgramSettingsPath(m_programPath), &m_settings); }

void AppState::ResetProjectState() {
    m_chipName.clear();
    m_toolProject.clear();
    m_projectFile.clear();
    m_projectAlias.clear();
    m_buildTool = kOldBuildTool;
    m_projectFileOnDisk.Forget();
    // -1 means no enforce-rebuild value is waiting to be written.
    m_unwrittenEnforceRebuild = -1;
}

void AppState::SetProjectPath(const QString& path, int kind) {
    // Kinds other than these two are ignored.
    if (kind == kToolProject) m_toolProject = path;
    else if (kind == kProjectFile) m_projectFile = path;
}

QString AppState::GetProjectName() const {
    if (m_projectFile.isEmpty()) return {};
    QString folder, title, extension;
    pathparts::SplitPathParts(m_projectFile, &folder, &title, &extension);
    return title;
}

int AppState::IsProjectModified() const {
    if (m_projectFile.isEmpty()) return 0;
    // With no project file the answer is 0; otherwise it is 1 when m_modified is exactly 1 or the
    // plug-in callback reports a change.
    return m_modified == 1 || (m_pluginModified && m_pluginModified()) ? 1 : 0;
}

void AppState::SetModified(int modified) {
    m_modified = modified;
    // The callback fires on every call, even when the value is unchanged.
    if (m_modifiedChanged) m_modifiedChanged();
}

bool WriteEnforceRebuildTo(const QString& projectFile, int value, std::string* error) {
    const std::string text = std::to_string(value);
    return WriteProfileStrings(projectFile.toStdString(),
                               {{projectfile::kStatusSection, projectfile::kEnforceRebuild, text.c_str()}}, error);
}

int ReadEnforceRebuild(const QString& projectFile) {
    return GetProfileInt(projectFile.toStdString(), projectfile::kStatusSection, projectfile::kEnforceRebuild, 0);
}

bool AppState::WriteEnforceRebuild(int value) {
    if (m_projectFile.isEmpty()) return false;
    const QString file = GetProjectPath(kProjectFilePath);
    const bool written = WriteEnforceRebuildTo(file, value);
    // A failed value is kept so that it can be written later; a success clears it back to -1.
    m_unwrittenEnforceRebuild = written ? -1 : value;
    // The disk record is refreshed whether or not the write succeeded.
    m_projectFileOnDisk.Refresh(file);
    return written;
}

QString AppState::ProgramFolder() const { return FolderOf(m_programPath); }

QString AppState::GetAppPath(int kind) const {
    const QString folder = ProgramFolder();
    switch (kind) {
    case kProgramFolder: return folder;
    case kPluginFolder: return Join(folder, QStringLiteral("Plugins"));
    case kTemplateFolder: return Join(FolderOf(folder), QStringLiteral("Templates"));
    case kProgramParent: return FolderOf(folder);
    case kToolFolder: {
        const QString beside = Join(folder, QStringLiteral("Tool"));
        // A Tool folder inside the program folder wins; otherwise the one beside the program
        // folder is used.
        return QFileInfo(beside).isDir() ? beside : Join(FolderOf(folder), QStringLiteral("Tool"));
    }
    default: return {};
    }
}

QString AppState::GetProjectPath(int kind) {
    if (m_projectFile.isEmpty()) return {};
    // The alias is cached and recomputed only when it is empty or its file no longer exists.
    if (m_projectAlias.isEmpty() || !QFileInfo::exists(m_projectAlias))
        m_projectAlias = m_aliasSource ? m_aliasSource(m_projectFile) : QString();
    const QString base = m_projectAlias.isEmpty() ? m_projectFile : m_projectAlias;
    const QString folder = FolderOf(base);
    switch (kind) {
    case kResourceFolder: return Join(folder, QStringLiteral("AudioRes"));
    case kToolProjectPath:
        // Without an explicit tool project, the default is AudioRes/AudioRes.twp in the project's
        // folder.
        return m_toolProject.isEmpty() ? Join(folder, QStringLiteral("AudioRes/AudioRes.twp")) : m_toolProject;
    case kProjectFilePath: return base;
    case kProjectFolder: return Join(folder, QString());
    default: return {};
    }
}

void AppState::AddRecentProject(const QString& path, bool atFront) {
    // Paths compare as the file system does: two spellings that differ in case are two files.
    const bool found = m_recent.removeOne(path);
    // Only a new path to a full list drops one: adding at the front drops the oldest at the end,
    // and appending drops the first.
    if (!found && m_recent.size() >= kMaxRecentProjects) {
        if (atFront) {
            m_recent.removeLast();
        } else {
            m_recent.removeFirst();
        }
    }
    if (atFront) m_recent.prepend(path);
    else m_recent.append(path);
}

void AppState::LoadRecentProjects(const Preferences& preferences) {
    for (const QString& path : preferences.ReadRecentProjects())
        if (QFileInfo(path).isFile()) AddRecentProject(path, false);
}

void AppState::SaveRecentProjects(Preferences& preferences) const { preferences.WriteRecentProjects(m_recent); }
