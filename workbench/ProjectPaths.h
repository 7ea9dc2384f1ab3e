// The path rules of the project dialogs and the choices they remember, without their widgets.
//
//   NewProjectFullPath("/data/Work", "Demo")          -> "/data/Work/Demo/Demo.sbp"
//   DuplicateOutputPath("/t", "P", true, true, date)   -> {"/t/P_20240131/P_20240131.sbp", "/t/P_20240131/"}
#pragma once

#include <QDate>
#include <QString>
#include <QStringList>

class Preferences;

// A project name is one folder name: not empty, not "." or "..", without a separator.
bool IsValidProjectName(const QString& name);

// The path with ".sbp" appended unless its file name already has an extension.
QString AddProjectExtension(const QString& path);

// New Project: base folder, the name as a folder, the name again, ".sbp" unless it has an extension.
QString NewProjectFullPath(const QString& baseFolder, const QString& name);

struct S_DuplicateOutput {
    QString projectFile;  // the new project file
    QString folder;       // its folder, with a trailing "/"
};
// Duplicate: the name with "_yyyymmdd" of `date` when asked, in the target folder (inside a
// sub-folder of that name when asked), ".sbp" unless it has an extension.
S_DuplicateOutput DuplicateOutputPath(const QString& targetFolder, const QString& name, bool appendDate, bool subFolder,
                                      const QDate& date);

// Why a duplicate written to `newProjectFile` would share files with the project in
// `sourceFolder` (the same folder holds one tool project and one wave table for both, so an edit
// of either changes the other), or "" when it shares none.
QString DuplicateSharingProblem(const QString& sourceFolder, const QString& newProjectFile);

// The names of the files of a folder matching a pattern ("*.sbp"), in name order; the count.
int FindProjectFiles(const QString& pattern, QStringList* names, const QString& folder);

// The "Default" choices of New Project.
struct S_NewProjectDefaults {
    QString directory;  // the base folder last used; empty: none yet
    QString chipName;
};
// The base folder New Project proposes: the one last used while it is a folder, else the user's home.
QString ProposedBaseFolder(const QString& lastUsed);
S_NewProjectDefaults LoadNewProjectDefaults(const Preferences& preferences);
void SaveNewProjectDefaults(Preferences& preferences, const S_NewProjectDefaults& defaults);

// The "DuplicateProject" check boxes; before any was stored, a duplicate goes into a sub-folder
// of its own.
struct S_DuplicateOptions {
    bool appendDate = false;
    bool duplicateResource = false;
    bool createSubFolder = true;
    bool locateOutputProject = false;
};
S_DuplicateOptions LoadDuplicateOptions(const Preferences& preferences);
void SaveDuplicateOptions(Preferences& preferences, const S_DuplicateOptions& options);
