// The images of the main window's tool bar, by their index in the tool-bar strip (0 New, 1 Open,
// 2 Save, 5 Duplicate, 9 Change Chip, ...), drawn from the platform style's standard icons. The
// project dialogs use the same images as their window icons.
#pragma once

#include <QIcon>

QIcon ToolBarIcon(int image);
