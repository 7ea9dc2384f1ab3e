/*
 * Puts the changed-on-disk question to the user in a Yes/No/Cancel warning box and maps the
 * pressed button to an E_ChangedOnDisk answer.
 */
#include "ChangedOnDisk.h"

#include "platform/MessageBox.h"

namespace workbench_base {

E_ChangedOnDisk AskChangedOnDiskBox(const QString& what, const QString& path, const QString& title,
                                    const QString& yesDoes) {
    // An empty yesDoes falls back to the reload text, so callers pass it only when Yes does
    // something else.
    const QString yes =
        yesDoes.isEmpty() ? QStringLiteral("reload it from disk (the changes made here are dropped)") : yesDoes;
    const QString text = QStringLiteral(
                             "%1 in %2 was changed on disk after it was read here (in another window or "
                             "program).\n\nYes: %3.\nNo: overwrite it with what is shown here.\nCancel: do not save "
                             "it now.")
                             .arg(what, path, yes);
    // Cancel is the default: where no box can be shown, the file and the edits both stay.
    switch (platform::ShowMessageBox(nullptr, text.toStdString(), title.toStdString(),
                                     platform::MB_YESNOCANCEL | platform::MB_ICONWARNING | platform::MB_DEFBUTTON3)) {
    case platform::IDYES: return kReloadFromDisk;
    case platform::IDNO: return kOverwriteDisk;
    // Every result other than Yes or No, Cancel included, maps to kKeepOnDisk.
    default: return kKeepOnDisk;
    }
}

}  // namespace workbench_base
