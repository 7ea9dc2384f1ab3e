// What a main frame shows, as text for the checks of the desktop tests: the rows of its output
// pane and the item texts of the trees on a page.
//
//   EXPECT_TRUE(testing_support::TreeTexts(frame.PageArea()).contains("INS53")) << OutputRows(frame);
#pragma once

#include <QStringList>
#include <QTreeWidget>
#include <QTreeWidgetItemIterator>

#include <string>

#include "workbench/gui/MainFrame.h"
#include "workbench/gui/PaneView.h"

namespace testing_support {

// The output pane's rows, one a line.
inline std::string OutputRows(MainFrame& frame) {
    PaneView* output = frame.PaneList(FrameView::Pane::Output);
    QStringList rows;
    for (int i = 0; i < output->count(); ++i) rows << output->item(i)->text();
    return rows.join('\n').toStdString();
}

// The first-column texts of every item of every tree inside `area`, in tree order.
inline QStringList TreeTexts(QWidget* area) {
    QStringList texts;
    for (QTreeWidget* tree : area->findChildren<QTreeWidget*>())
        for (QTreeWidgetItemIterator it(tree); *it; ++it) texts << (*it)->text(0);
    return texts;
}

}  // namespace testing_support
