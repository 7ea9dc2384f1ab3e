// The workbench's message boxes in GUI mode: platform::ShowMessageBox shown as a QMessageBox owned
// by the main frame, with the buttons, icon and default button of the box type, for the program's
// questions and, lent to them (PluginHost::LendMessageBox), the plug-ins'. Escape and the title
// bar's close button put a question off: they answer Cancel (IDCANCEL) on every box of more than
// one button, Yes/No included, so no question is taken as No by them.
#pragma once

#include "platform/MessageBox.h"

class QWidget;

// Installs and shares the hook with `owner` as the parent of boxes that name none; null restores
// the console.
void InstallQtMessageBoxes(QWidget* owner);
