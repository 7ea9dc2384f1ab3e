/*
 * A plug-in widget whose UI is built by OnInitDialog; a failed build is reported through Boxes()
 * with the system error text. After FillParent, the widget becomes its parent's event filter and
 * refits itself to the parent on every resize.
 */
#include "QxPluginDlg.h"

#include "plugins/wavetable/SharedFunctions.h"

#include <QEvent>

#include <cerrno>

namespace wavetable {

CQxPluginDlg::CQxPluginDlg(int templateId, QWidget* parent) : QWidget(parent), templateId_(templateId) {}

int CQxPluginDlg::CreatePluginWindow() {
    // Cleared first, so errno reflects only what happens inside OnInitDialog when the error text
    // is read.
    errno = 0;
    if (!OnInitDialog()) {
        Boxes().Show(GetSystemErrorText(), QStringLiteral("Failed to load plugin, create UI fail."),
                     PLUGIN_LEVEL_ERROR);
        return 0;
    }
    // The widget is shown only when visibleOnCreate_ is exactly 1.
    setVisible(visibleOnCreate_ == 1);
    return 1;
}

void CQxPluginDlg::FillParent() {
    QWidget* area = parentWidget();
    if (area == nullptr) return;
    // Removing first keeps a single filter registration when FillParent is called more than once.
    area->removeEventFilter(this);
    area->installEventFilter(this);
    setGeometry(area->rect());
}

bool CQxPluginDlg::eventFilter(QObject* watched, QEvent* event) {
    // The event is still passed on, so the parent's other filters and handlers see the resize.
    if (watched == parentWidget() && event->type() == QEvent::Resize) setGeometry(parentWidget()->rect());
    return QWidget::eventFilter(watched, event);
}

}  // namespace wavetable
