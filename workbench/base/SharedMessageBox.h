// The frame's message box, shared with every module of the process. Each shared object (the
// program and each plug-in) links its own copy of platform/ and so holds its own box hook: the hook
// the program installs would reach none of a plug-in's questions, which would then answer their
// default buttons on standard error while the window is up. The program therefore shares its box
// through the process's one Qt application, and a module asks through it: the shared box is looked
// up when a question is asked, so the order in which the modules load does not matter.
//
//   ShareMessageBox(QtBox);          // the program, once its frame stands (null withdraws it)
//   AskThroughSharedMessageBox();    // a plug-in as it starts
#pragma once

#include "platform/MessageBox.h"

namespace workbench_base {

// Shares `box` with every module (null withdraws it). Without a Qt application nothing is shared.
void ShareMessageBox(platform::MessageBoxHook box);

// The box shared now; null when there is none.
platform::MessageBoxHook SharedMessageBox();

// Asks the shared box; without one, answers as the console does (the box's default button).
int AskSharedMessageBox(platform::WindowHandle owner, const std::string& text, const std::string& caption,
                        unsigned int type);

// Makes AskSharedMessageBox the calling module's box hook, unless the module has a hook of its own
// already (a test's recorder, or the program's box itself).
void AskThroughSharedMessageBox();

}  // namespace workbench_base
