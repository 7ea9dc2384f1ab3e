// DesktopShellOpener: "Project Folder" on a Linux desktop. The file manager is asked to show the
// file selected (the freedesktop FileManager1.ShowItems call on the session bus); without one, the
// file's folder is opened with the desktop's default handler. No command line is ever composed.
// The workbench's project commands and the wave-table page's tree both show files this way.
#pragma once

#include "workbench/base/ShellOpener.h"

#include <QDBusMessage>

class DesktopShellOpener : public ShellOpener {
public:
    bool ShowFile(const QString& file) override;
    // The ShowItems call for one file: its URI as the one list element, no start-up id.
    static QDBusMessage ShowItemsCall(const QString& file);
};
