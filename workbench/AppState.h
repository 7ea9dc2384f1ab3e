// AppState: the workbench application's state without its windows: the program's own paths and
// settings, the one open project (its files, chip, modified flag, selected build tool) and the
// recent-project list. Every other part asks it where things are.
//
//   AppState app;
//   app.SetProgramPath("/opt/sb/bin/soundbench");
//   app.SetProjectPath("/work/Demo/Demo.sbp", AppState::kProjectFile);
//   app.GetProjectPath(AppState::kResourceFolder);   // "/work/Demo/AudioRes"
#pragma once

#include "ProgramSettings.h"
#include "ProjectFileCopy.h"

#include <QString>
#include <QStringList>
#include <functional>
#include <string>

class Preferences;

// Writes [Project_Status] EnforceRebuild = value into a project file; false when it cannot, with the
// reason (the file named) in `error`.
bool WriteEnforceRebuildTo(const QString& projectFile, int value, std::string* error = nullptr);
// Reads it (0 when missing).
int ReadEnforceRebuild(const QString& projectFile);

class AppState {
public:
    // SetProjectPath kinds.
    static constexpr int kToolProject = 1;
    static constexpr int kProjectFile = 2;
    // GetAppPath kinds.
    static constexpr int kProgramFolder = 4;
    static constexpr int kPluginFolder = 6;
    static constexpr int kTemplateFolder = 7;
    static constexpr int kProgramParent = 8;
    static constexpr int kToolFolder = 9;
    // GetProjectPath kinds.
    static constexpr int kResourceFolder = 0;
    static constexpr int kToolProjectPath = 1;
    static constexpr int kProjectFilePath = 2;
    static constexpr int kProjectFolder = 3;
    // Build tools.
    static constexpr int kOldBuildTool = 1;
    static constexpr int kNewBuildTool = 0;
    static constexpr int kMaxRecentProjects = 10;

    // Answers the alias of a project file, or empty when it has none (the link manager supplies it).
    using AliasSource = std::function<QString(const QString& projectFile)>;

    AppState() { ResetProjectState(); }

    // The program file; its name (without folder and extension) follows from it.
    void SetProgramPath(const QString& programPath);
    const QString& ProgramPath() const { return m_programPath; }
    const QString& ProgramName() const { return m_programName; }
    // Reads the program's settings file when it exists (ProgramSettings.h).
    bool LoadProgramSettings();
    const S_ProgramSettings& Settings() const { return m_settings; }

    // Closes the project: empties chip name, tool project, project file and alias, forgets the
    // file's copy; selects the old tool.
    void ResetProjectState();
    // kToolProject or kProjectFile; other kinds are ignored.
    void SetProjectPath(const QString& path, int kind);
    void SetChipName(const QString& name) { m_chipName = name; }
    QString GetChipName() const { return m_chipName; }
    bool HasProject() const { return !m_projectFile.isEmpty(); }
    // The project file's name without folder and extension; empty without a project.
    QString GetProjectName() const;
    // 0 without a project; else 1 when the workbench or (through the hook) a plug-in changed it.
    int IsProjectModified() const;
    void SetModified(int modified);
    void SetPluginModifiedHook(std::function<bool()> hook) { m_pluginModified = std::move(hook); }
    void SetModifiedChangedHook(std::function<void()> hook) { m_modifiedChanged = std::move(hook); }
    int BuildTool() const { return m_buildTool; }
    void SetBuildTool(int tool) { m_buildTool = tool; }
    // Writes [Project_Status] EnforceRebuild into the project file; false without a project or
    // when the file cannot be written. The write is the window's own (ProjectFileOnDisk). A value
    // the file did not take is the project's unsaved change: the next save writes it.
    bool WriteEnforceRebuild(int value);
    // The EnforceRebuild value the project file did not take, or -1.
    int UnwrittenEnforceRebuild() const { return m_unwrittenEnforceRebuild; }
    void ForgetUnwrittenEnforceRebuild() { m_unwrittenEnforceRebuild = -1; }
    // What the open project file held when this window last read or wrote it.
    ProjectFileCopy& ProjectFileOnDisk() { return m_projectFileOnDisk; }

    // Program folders (kinds above); empty for another kind.
    QString GetAppPath(int kind) const;
    // Project paths (kinds above) from the project's alias (or its file); empty without a project
    // or for another kind.
    QString GetProjectPath(int kind);
    // Until one is set, and on this system generally, the alias of a path is the path itself.
    void SetAliasSource(AliasSource source) { m_aliasSource = std::move(source); }

    // Puts the path at the front (atFront) or the end of the recent list; a path already in it
    // moves; at most kMaxRecentProjects entries (the entry at the other end drops out).
    void AddRecentProject(const QString& path, bool atFront);
    void GetRecentProjects(QStringList* out) const { *out = m_recent; }
    // The stored list: entries naming an existing file, appended in slot order.
    void LoadRecentProjects(const Preferences& preferences);
    void SaveRecentProjects(Preferences& preferences) const;

private:
    QString ProgramFolder() const;

    QString m_programPath;
    QString m_programName;
    S_ProgramSettings m_settings;
    QString m_chipName;
    QString m_toolProject;
    QString m_projectFile;
    QString m_projectAlias;
    QStringList m_recent;
    int m_buildTool = kOldBuildTool;
    int m_modified = 0;
    AliasSource m_aliasSource;
    std::function<bool()> m_pluginModified;
    std::function<void()> m_modifiedChanged;
    ProjectFileCopy m_projectFileOnDisk;
    int m_unwrittenEnforceRebuild = -1;
};
