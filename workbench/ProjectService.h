// ProjectService: the project commands of the main frame (New, Open, Open recent, Close, Save,
// Save As, Import, Duplicate, Project Folder) and the steps they share. It reaches the user only
// through seams (file dialogs, project dialogs, the file manager, platform::ShowMessageBox), so every
// flow runs headless; the windows implement the seams with widgets. It carries the project
// commands of the frame class CMainFrame: OnNewProject, OnOpenProject, OnOpenRecentProject,
// OnCloseProject, OnSaveProject, OnSaveProjectAs, OnImportProject, OnDuplicateProject and
// OnOpenProjectFolder keep their names.
//
//   ProjectService projects(app, links, &host, frame, &view, leds, {&chooser, &dialogs, &shell});
//   projects.OnCommand(kCmdOpenProject);
//   projects.OpenProjectAndReport(path, device);     // command-line mode
#pragma once

#include "BuildSession.h"
#include "interfaces/PluginInterface.h"
#include "workbench/base/ChangedOnDisk.h"
#include "workbench/base/DialogFolder.h"
#include "workbench/base/ShellOpener.h"

#include <QString>
#include <QStringList>

#include <functional>
#include <optional>
#include <string>
#include <vector>

class AppState;
class CLinkManager;
class FrameController;
class FrameView;
class PluginHost;
class VexilonSettingsBridge;

// Command ids of the project commands.
enum : int {
    kCmdNewProject = 57600,
    kCmdOpenProject = 57601,
    kCmdCloseProject = 57602,
    kCmdSaveProject = 57603,
    kCmdSaveProjectAs = 57604,
    kCmdRecentFirst = 37906,
    kCmdRecentLast = 37916,
    kCmdImportProject = 32804,
    kCmdDuplicateProject = 32785,
    kCmdProjectFolder = 206,
};

// A file dialog of the project commands: title, default suffix (without dot), Qt filter text.
struct S_FileDialogSpec {
    const char* title;
    const char* defaultSuffix;
    const char* filter;
    bool save;
};
inline constexpr S_FileDialogSpec kOpenProjectDialog{"Open Project", "sbp", "Soundbench Project Files (*.sbp)", false};
inline constexpr S_FileDialogSpec kImportProjectDialog{
    "Import Project", "twp", "Tonewright Project Files (*.twp);;Soundbench Project Files (*.sbp)", false};
inline constexpr S_FileDialogSpec kSaveAsProjectDialog{"Save as Project", "sbp", "Soundbench Project Files (*.sbp)",
                                                       true};

class FileChooser {
public:
    virtual ~FileChooser() = default;
    // True with the chosen path when the user confirmed.
    virtual bool Choose(const S_FileDialogSpec& ask, const QString& startFolder, QString* path) = 0;
};

// The project dialogs: their results only.
class ProjectDialogs {
public:
    virtual ~ProjectDialogs() = default;
    // New Project: the project file (base/name/name.sbp; its folder made) and the chip.
    virtual bool NewProject(QString* projectFile, QString* chip) = 0;
    // Duplicate: the request (target folder, new project file, copy resources, locate output).
    virtual bool DuplicateProject(const QString& suggestedName, const QString& startFolder,
                                  DuplicateProjectRequest* request) = 0;
    // Import Type: 1 Replace, 0 Append.
    virtual bool ImportType(int* mode) = 0;
    virtual bool ChangeChip(const QString& current, QString* chosen) = 0;
};

struct S_ProjectSeams {
    FileChooser* chooser = nullptr;
    ProjectDialogs* dialogs = nullptr;
    ShellOpener* shell = nullptr;
    // True when another running workbench has the project file open (and was brought forward);
    // none: nobody is asked.
    std::function<bool(const QString& projectFile)> openElsewhere = nullptr;
    // Asks what a save does with a project file changed on disk since this window read or wrote it
    // (the pages' question, workbench_base::AskChangedOnDiskBox, with what Yes does and drops);
    // none: it is kept, as in command-line mode.
    std::function<workbench_base::E_ChangedOnDisk(const QString& what, const QString& path, const QString& title,
                                                  const QString& yesDoes)>
        askChangedOnDisk = nullptr;
};

// What is said when a project to open is open in another workbench.
QString OpenElsewhereText(const QString& path);

class ProjectService : public ProjectSaver {
public:
    ProjectService(AppState& app, CLinkManager& links, PluginHost* host, FrameController& frame, FrameView* view,
                   VexilonSettingsBridge& leds, S_ProjectSeams seams);

    // Routes a command id; false when it is not a project command.
    bool OnCommand(int id);
    void OnNewProject();
    void OnOpenProject();
    void OnOpenRecentProject(int id);
    void OnCloseProject();
    void OnSaveProject();
    void OnSaveProjectAs();
    void OnImportProject();
    void OnDuplicateProject();
    void OnOpenProjectFolder();
    // The recent entries as the Recent Project menu was last filled.
    void SetRecentMenu(const QStringList& shown) { m_recentMenu = shown; }

    // Called whenever a project was opened or closed (the frame's status starts over).
    void SetProjectChangedHook(std::function<void()> hook) { m_projectChanged = std::move(hook); }

    // 1 when the caller may go on (Yes saved, No drops the changes); 0 when the user chose to save
    // and the save failed, or put the question off (Escape, the box closed): nothing is done now.
    int AskSaveModified();
    int OpenProjectAndReport(const QString& path, const QString& device);
    int OpenProject(const QString& device, const QString& path);
    int CloseProject();
    // Saves the pages and the project file: 1 when saved (or reloaded from disk on the user's word).
    // A project file changed on disk since this window read or wrote it is asked about first.
    int SaveProject(int askEnforce);
    int SaveProject() override { return SaveProject(0); }
    int WriteProjectFiles();
    int CheckDeviceSupported(const QString& device);
    // Whether the last opening made the tool project anew from the template (said then).
    bool ToolProjectMadeAnew() const;
    // Why a project file cannot be opened ("does not exist", "is empty", "is UTF-16 text, not
    // UTF-8", ...), or "" with its [Project_Info] Device in *device.
    static QString ProjectFileProblem(const QString& path, QString* device);
    // The device of a project file; false after saying what is wrong with the file (a console
    // error in command-line mode, a box otherwise).
    bool ReadProjectDevice(const QString& path, QString* device);

    static bool WriteUseTonewrightType(const QString& projectFile, int value);
    // Moves the folder with everything in it to a new sibling ("<folder>.old", "<folder>.old-2", ...)
    // and makes the folder again, empty, with its old permissions. The sibling's path, or "" with
    // the folder as it was when that cannot be done.
    static QString MoveFolderContentsAside(const QString& folder);
    // The first text of a new project file, LF line ends.
    static QString NewProjectText(const QString& chip, const QString& versionText);

private:
    void ClearPanes();
    // The file dialog started where `last` says, `last` updated by the choice.
    bool ChooseFile(const S_FileDialogSpec& ask, workbench_base::S_DialogFolder* last, QString* path);
    void OutputRow(const QString& text, int level);
    void DebugRow(const QString& text, int level);
    void RefreshTitle();
    void SetProgress(int percent);
    // The box in GUI mode, a console warning in command-line mode.
    int Box(const QString& text, const QString& caption, unsigned int type);
    void UnsupportedExtension(const QString& path);
    // False, after an Output pane error naming the file and what is wrong, when the tool project
    // exists but is no profile text.
    bool ToolProjectReadable();
    // True, after saying so, when another workbench edits the project file: it is not opened here.
    bool OpenElsewhere(const QString& path);
    // Replaces a project file by text in one step; false after the box when it cannot be written.
    bool WriteProjectFile(const QString& path, const QByteArray& text);
    // Save As and Duplicate: the new project written whole, or the target folder put back as it was
    // and the failure said (`command` names it), the window left on the open project.
    bool WriteNewProject(DuplicateProjectRequest* request, bool saveAs, const QString& command);
    // Writes the new project: "" when it is whole, else why not (the file named).
    QString NewProjectProblem(DuplicateProjectRequest* request, bool saveAs);
    // Close, then open the file with its device.
    void ReopenAs(const QString& file, const QString& device);
    QString MappedBack(const QString& path);
    bool IsCurrentProjectFile(const QString& path);

    AppState& m_app;
    CLinkManager& m_links;
    PluginHost* m_host;
    FrameController& m_frame;
    FrameView* m_view;
    VexilonSettingsBridge& m_leds;
    S_ProjectSeams m_seams;
    QStringList m_recentMenu;
    // Where Open Project and Import Project were last used (DialogStartFolder).
    workbench_base::S_DialogFolder m_openFolder;
    workbench_base::S_DialogFolder m_importFolder;
    // Whether OpenProject reports what the opening changed in the project file.
    bool m_reportRepairs = true;
    // What the opening filled into the project file: the file's bytes before and after. The repairs
    // are the project's unsaved change: a failed save puts the old bytes back (while the file holds
    // what the opening left), and the next save that gets through writes the repaired keys again.
    struct S_OpenRepairs {
        std::string file, before, after;
        bool undone = false;
    };
    std::optional<S_OpenRepairs> m_openRepairs;
    int SaveProjectSteps(int askEnforce);
    // After an enforced save, or one that failed: an Output row naming which of `files` the save
    // wrote (their bytes differ from `before`; none: the file could not be read) and which it did not.
    void ReportWrittenFiles(const QStringList& files, const std::vector<std::optional<std::string>>& before, int level);
    // Before a save: when the project file changed on disk since this window read or wrote it, the
    // question's answer: kOverwriteDisk (also when nothing changed) goes on with the save,
    // kReloadFromDisk has reopened the project from disk, kKeepOnDisk has left everything as it was.
    workbench_base::E_ChangedOnDisk CheckProjectFileOnDisk();
    // What Yes on the project file's question does: the project is reopened, and the pages with
    // unsaved changes are named, as they lose them.
    QString ReopenDrops();
    void UndoOpenRepairs();
    void RedoOpenRepairs();
    std::function<void()> m_projectChanged;
};
