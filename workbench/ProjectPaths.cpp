/*
 * Holds the path rules of the New Project and Duplicate dialogs and the Preferences groups that
 * store their choices. The four Duplicate check boxes are mapped through one table of member
 * pointers, so loading and saving walk the same keys in the same order. Folder listing is passed
 * on to PluginHost::FindFiles.
 */
#include "ProjectPaths.h"

#include "PluginHost.h"
#include "Preferences.h"
#include "workbench/base/PathParts.h"

#include <QDir>
#include <QFileInfo>

namespace {

using pathparts::Join;

// The check boxes of the Duplicate dialog and their stored names: one row each.
struct S_OptionRow {
    const char* key;
    // The bool field of S_DuplicateOptions that this stored key maps to.
    bool S_DuplicateOptions::*member;
};
constexpr S_OptionRow kDuplicateRows[] = {
    {"AppendDateString", &S_DuplicateOptions::appendDate},
    {"DuplicateResource", &S_DuplicateOptions::duplicateResource},
    {"CreateSubFolder", &S_DuplicateOptions::createSubFolder},
    {"LocateOutputProject", &S_DuplicateOptions::locateOutputProject},
};

}  // namespace

bool IsValidProjectName(const QString& name) {
    // Both separators are rejected, so the name stays exactly one folder level below the base
    // folder.
    return !name.isEmpty() && name != QLatin1String(".") && name != QLatin1String("..") &&
           !name.contains(QLatin1Char('/')) && !name.contains(QLatin1Char('\\'));
}

QString AddProjectExtension(const QString& path) {
    const QString name = path.section(QLatin1Char('/'), -1);
    // An extension is a dot after the first character of the name (".profile" has none).
    const qsizetype dot = name.lastIndexOf(QLatin1Char('.'));
    // "Demo" has no dot (-1) and becomes "Demo.sbp". ".profile" has its dot at 0 and becomes
    // ".profile.sbp". "a.b" has its dot at 1 and is kept as it is.
    return dot > 0 ? path : path + QStringLiteral(".sbp");
}

QString NewProjectFullPath(const QString& baseFolder, const QString& name) {
    // The name is joined twice, as the folder and as the file. "/data/Work" and "Demo" give
    // "/data/Work/Demo/Demo", and then the extension is added.
    return AddProjectExtension(Join(Join(baseFolder, name), name));
}

S_DuplicateOutput DuplicateOutputPath(const QString& targetFolder, const QString& name, bool appendDate, bool subFolder,
                                      const QDate& date) {
    QString finalName = name;
    // The date goes onto the name before the sub-folder is built, so the folder and the file share
    // the dated name, e.g. "P_20240131".
    if (appendDate) finalName += QLatin1Char('_') + date.toString(QStringLiteral("yyyyMMdd"));
    QString folder = targetFolder;
    if (subFolder) folder = Join(folder, finalName);
    S_DuplicateOutput out;
    out.projectFile = AddProjectExtension(Join(folder, finalName));
    // Keeps everything up to and including the last '/': "/t/P/P.sbp" gives "/t/P/".
    out.folder = out.projectFile.left(out.projectFile.lastIndexOf(QLatin1Char('/')) + 1);
    return out;
}

QString DuplicateSharingProblem(const QString& sourceFolder, const QString& newProjectFile) {
    // canonicalFilePath resolves links and returns an empty string for a path that does not exist.
    // A sub-folder that is not yet created therefore never matches the source.
    const QString source = QFileInfo(sourceFolder).canonicalFilePath();
    const QString target = QFileInfo(QFileInfo(newProjectFile).absolutePath()).canonicalFilePath();
    // An unresolvable source, or different folders, means nothing is shared.
    if (source.isEmpty() || source != target) return {};
    return QStringLiteral(
               "The duplicate would share the Tonewright project and the wave table of the original, "
               "which live in the same folder: an edit of either would change both.\r\n"
               "Choose another target folder or check \"Create sub-folder with new project name\".\r\n"
               "Folder Path:\"%1\"")
        .arg(QFileInfo(newProjectFile).absolutePath());
}

int FindProjectFiles(const QString& pattern, QStringList* names, const QString& folder) {
    return PluginHost::FindFiles(pattern, names, folder);
}

QString ProposedBaseFolder(const QString& lastUsed) {
    // A remembered folder that was deleted or is now a file falls back to the home folder.
    return !lastUsed.isEmpty() && QFileInfo(lastUsed).isDir() ? lastUsed : QDir::homePath();
}

S_NewProjectDefaults LoadNewProjectDefaults(const Preferences& preferences) {
    S_NewProjectDefaults defaults;
    // A key that was never stored yields an empty string.
    defaults.directory = preferences.Value(Preferences::kDefault, QStringLiteral("Directory")).toString();
    defaults.chipName = preferences.Value(Preferences::kDefault, QStringLiteral("ChipName")).toString();
    return defaults;
}

void SaveNewProjectDefaults(Preferences& preferences, const S_NewProjectDefaults& defaults) {
    preferences.SetValue(Preferences::kDefault, QStringLiteral("Directory"), defaults.directory);
    preferences.SetValue(Preferences::kDefault, QStringLiteral("ChipName"), defaults.chipName);
}

S_DuplicateOptions LoadDuplicateOptions(const Preferences& preferences) {
    S_DuplicateOptions options;
    for (const S_OptionRow& row : kDuplicateRows)
        options.*row.member =
            preferences.Value(Preferences::kDuplicateProject, QString::fromUtf8(row.key), options.*row.member ? 1 : 0)
                .toInt() == 1;
    return options;
}

void SaveDuplicateOptions(Preferences& preferences, const S_DuplicateOptions& options) {
    for (const S_OptionRow& row : kDuplicateRows)
        preferences.SetValue(Preferences::kDuplicateProject, QString::fromUtf8(row.key), options.*row.member ? 1 : 0);
}
