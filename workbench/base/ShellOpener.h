// ShellOpener: how the project commands show a file in the file manager ("Project Folder"), behind
// an interface so that they run headless in their tests (gui/DesktopShellOpener is the desktop's).
#pragma once

#include <QString>

class ShellOpener {
public:
    virtual ~ShellOpener() = default;
    // Shows the file in the desktop's file manager (or opens its folder); false when nothing could.
    virtual bool ShowFile(const QString& file) = 0;
};
