/*
 * Picks the folder a file dialog opens in and what it remembers afterwards; the owner keeps the
 * S_DialogFolder that DialogChoice returns and hands it to DialogStartFolder next time.
 */
#include "DialogFolder.h"

#include <QDir>
#include <QFileInfo>

namespace workbench_base {

namespace {

bool IsFolder(const QString& path) { return !path.isEmpty() && QFileInfo(path).isDir(); }

}  // namespace

QString DialogStartFolder(const S_DialogFolder& last, const QString& projectFile) {
    const QString projectFolder = projectFile.isEmpty() ? QString() : QFileInfo(projectFile).absolutePath();
    // Two empty project files count as the same project, so a dialog used with no project open
    // returns to its folder while none is open.
    if (last.projectFile == projectFile && IsFolder(last.folder)) return last.folder;
    if (IsFolder(projectFolder)) return projectFolder;
    if (IsFolder(last.folder)) return last.folder;
    return QDir::homePath();
}

S_DialogFolder DialogChoice(const S_DialogFolder& last, const QString& chosen, const QString& projectFile) {
    if (chosen.isEmpty()) return last;
    const QFileInfo info(chosen);
    // A file is remembered by its absolute folder: "/work/game/a.wav" gives "/work/game".
    return {info.isDir() ? info.absoluteFilePath() : info.absolutePath(), projectFile};
}

}  // namespace workbench_base
