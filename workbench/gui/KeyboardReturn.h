// Hands the keyboard back when a dialog closes. A desktop without a window manager (a bare X
// server, a kiosk session) gives the keyboard of a closed dialog or message box to no window: the
// designer's next key and shortcut would reach nothing. Installed on the application, this filter
// remembers, for each dialog window that shows, the window that was active then (else the dialog's
// owner), and when the dialog hides while it, that window or no window holds the keyboard as far
// as Qt knows, makes that window active again if it is still shown. With a window manager the same
// window gets the keyboard anyway; a window the user activated meanwhile keeps it.
//   auto* keyboard = new KeyboardReturn(frame);
//   qApp->installEventFilter(keyboard);
#pragma once

#include <QObject>
#include <QPointer>
#include <QWidget>

#include <utility>
#include <vector>

class KeyboardReturn : public QObject {
public:
    explicit KeyboardReturn(QObject* parent = nullptr) : QObject(parent) {}

    bool eventFilter(QObject* watched, QEvent* event) override;

private:
    // Each shown dialog with the window that gets the keyboard back when it hides.
    std::vector<std::pair<QPointer<QWidget>, QPointer<QWidget>>> m_shown;
};
