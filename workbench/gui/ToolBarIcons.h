// The images of the main window's tool bar: the desktop theme's icon of each command by its
// standard name (edit-paste, edit-find, document-save-as, help-contents, ...), else one drawn here
// that carries the same meaning. By command id for the bar and the menus, and by index of the
// tool-bar strip (0 New, 5 Duplicate, 9 Change Chip) for the project dialogs' window icons.
#pragma once

#include <QIcon>

QIcon CommandIcon(int id);
QIcon ToolBarIcon(int image);
// The host view's page images (the tab of page n of the plug-ins gets image n as PluginHost counts it).
QIcon PageIcon(int image);
