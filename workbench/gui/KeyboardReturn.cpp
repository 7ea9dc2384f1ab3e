#include "KeyboardReturn.h"

#include <QApplication>
#include <QEvent>

#include <algorithm>

namespace {

bool IsDialogWindow(const QObject* object) {
    if (!object->isWidgetType()) return false;
    const auto* widget = static_cast<const QWidget*>(object);
    return widget->isWindow() && (widget->windowType() == Qt::Dialog || widget->windowType() == Qt::Sheet);
}

}  // namespace

bool KeyboardReturn::eventFilter(QObject* watched, QEvent* event) {
    const QEvent::Type type = event->type();
    // A window's own minimising or the server's unmapping is not a dialog closing.
    if ((type != QEvent::Show && type != QEvent::Hide) || event->spontaneous() || !IsDialogWindow(watched))
        return QObject::eventFilter(watched, event);
    auto* dialog = static_cast<QWidget*>(watched);
    QPointer<QWidget> back;
    std::erase_if(m_shown, [&](const auto& entry) {
        if (entry.first == dialog) back = entry.second;
        return entry.first.isNull() || entry.first == dialog;
    });
    if (type == QEvent::Show) {
        QWidget* before = QApplication::activeWindow();
        if (before == nullptr || before == dialog)
            before = dialog->parentWidget() != nullptr ? dialog->parentWidget()->window() : nullptr;
        if (before != nullptr && before != dialog) m_shown.emplace_back(dialog, before);
    } else if (back != nullptr && back->isVisible()) {
        // Asked again when Qt already counts it active: the server's focus may be on the closed
        // dialog still, which Qt learns of later.
        const QWidget* active = QApplication::activeWindow();
        if (active == nullptr || active == dialog || active == back) back->activateWindow();
    }
    return QObject::eventFilter(watched, event);
}
