// The workbench's message boxes in GUI mode: platform::ShowMessageBox shown as a QMessageBox owned
// by the main frame, with the buttons, icon and default button of the box type.
#pragma once

#include "platform/MessageBox.h"

class QWidget;

// Installs the hook with `owner` as the parent of boxes that name none; null restores the console.
void InstallQtMessageBoxes(QWidget* owner);
