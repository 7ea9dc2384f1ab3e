// What a save does with a file that changed on disk after it was read here (in another window or
// program), and the one question that asks it. The pages ask through pluginbase::Prompt, the
// workbench through its project seams; without a window to ask in, the file is kept.
//
//   if (AskChangedOnDiskBox("The wave table", json, "MIDI Wave Table") == kOverwriteDisk) ...
#pragma once

#include <QString>

namespace workbench_base {

enum E_ChangedOnDisk { kKeepOnDisk, kReloadFromDisk, kOverwriteDisk };

// Asks in a message box what a save does with `what` ("The resource list") in `path`: Yes
// reloads it, No overwrites it, Cancel (the default button, Escape or a closed box) keeps it.
// `yesDoes` says what Yes does and drops where it is more than that one file's edits.
E_ChangedOnDisk AskChangedOnDiskBox(const QString& what, const QString& path, const QString& title,
                                    const QString& yesDoes = QString());

}  // namespace workbench_base
