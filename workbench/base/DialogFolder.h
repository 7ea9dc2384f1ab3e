// Where a file dialog starts. Each dialog remembers the folder it was last used in and the project
// that was open then; it starts there again while that project is open, in the project's folder
// when another project (or none before) was, and in the user's home without either.
//
//   S_DialogFolder last;                                             // kept by the dialog's owner
//   dialog.setDirectory(DialogStartFolder(last, "/work/game/game.sbp"));   // "/work/game" at first
//   last = DialogChoice(chosenFile, "/work/game/game.sbp");          // its folder, next time
#pragma once

#include <QString>

namespace workbench_base {

struct S_DialogFolder {
    QString folder;       // where the dialog was last used; empty: not yet
    QString projectFile;  // the project open then; empty: none
};

// The folder the dialog was last used in with this project open, else the project's folder, else
// the folder it was last used in at all, else the user's home. Folders that are gone are passed over.
QString DialogStartFolder(const S_DialogFolder& last, const QString& projectFile);

// What the dialog remembers after `chosen` was picked with `projectFile` open: a file's folder, a
// folder itself; nothing new for an empty choice (a cancelled dialog).
S_DialogFolder DialogChoice(const S_DialogFolder& last, const QString& chosen, const QString& projectFile);

}  // namespace workbench_base
