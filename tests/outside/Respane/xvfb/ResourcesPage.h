// The Resources page's list in a frame the desktop checks opened a project in.
#pragma once

#include "workbench/gui/MainFrame.h"

#include "DesktopCheck.h"

#include <QString>
#include <QTableView>
#include <QWidget>

namespace respane_test {

// The page's list of resources, or null when the frame shows no Resources page.
inline QTableView* ResourceTable(MainFrame& frame) {
    QWidget* page = desktop_check::PageTitled(frame.PageArea(), QStringLiteral("Resources"));
    return page ? page->findChild<QTableView*>(QStringLiteral("Resources")) : nullptr;
}

}  // namespace respane_test
