// Message boxes. Console programs and tests never block on one: by default the text goes to
// standard error and the box answers its default button. The workbench installs a hook that shows
// a real dialog.
#pragma once

#include "MessageTarget.h"

#include <string>

namespace platform {

// Box types (buttons, icon and default button bits, combined with |) and answers.
enum : unsigned int {
    MB_OK = 0x0,
    MB_OKCANCEL = 0x1,
    MB_ABORTRETRYIGNORE = 0x2,
    MB_YESNOCANCEL = 0x3,
    MB_YESNO = 0x4,
    MB_RETRYCANCEL = 0x5,
    MB_ICONERROR = 0x10,
    MB_ICONQUESTION = 0x20,
    MB_ICONWARNING = 0x30,
    MB_ICONINFORMATION = 0x40,
    MB_DEFBUTTON2 = 0x100,
    MB_DEFBUTTON3 = 0x200,
};
enum : int { IDOK = 1, IDCANCEL = 2, IDABORT = 3, IDRETRY = 4, IDIGNORE = 5, IDYES = 6, IDNO = 7 };

using MessageBoxHook = int (*)(WindowHandle owner, const std::string& text, const std::string& caption,
                               unsigned int type);

// Shows a box through the installed hook; answers the button chosen.
int ShowMessageBox(WindowHandle owner, const std::string& text, const std::string& caption, unsigned int type);

// Installs a hook (null restores the default); answers the previous one.
MessageBoxHook SetMessageBoxHook(MessageBoxHook hook);

// Installs a hook only where none is installed; answers the hook in force afterwards.
MessageBoxHook SetMessageBoxHookIfNone(MessageBoxHook hook);

// The default hook: "caption: text" on standard error, answers DefaultButton(type).
int ConsoleMessageBox(WindowHandle owner, const std::string& text, const std::string& caption, unsigned int type);

// The answer of the box's default button.
int DefaultButton(unsigned int type);

}  // namespace platform
