/*
 * Carries a page's log lines and message boxes to the host. FrameLogSink turns each line into a
 * PluginFrameEvent for the window that holds the page's parent, delivered on the page's thread.
 * PagePrompt shows Qt boxes owned by the page, or one stderr line in command-line mode or once the
 * owner is gone.
 */
#include "HostBridge.h"

#include "common/TextFunctions.h"

#include <QCoreApplication>
#include <QMessageBox>
#include <QThread>

#include <cstdio>

namespace pluginbase {

intptr_t FrameLogSink::SendToHost(QWidget* page, uint32_t message, uintptr_t wParam, intptr_t lParam) {
    // With no parent there is no host window, so nothing is sent and 0 is answered.
    if (page == nullptr || page->parentWidget() == nullptr) return 0;
    PluginFrameEvent event(message, wParam, lParam);
    QCoreApplication::sendEvent(page->parentWidget()->window(), &event);
    return event.result;
}

void FrameLogSink::Send(uint32_t message, const QString& text, int32_t level) {
    QWidget* page = page_.data();
    if (page == nullptr) return;
    // The lambda holds its own copy of the text, and the event carries that copy's address, which
    // stays valid while SendToHost runs; an empty text travels as 0.
    auto deliver = [page, message, text, level] {
        SendToHost(page, message, text.isEmpty() ? 0 : reinterpret_cast<uintptr_t>(&text), level);
    };
    if (QThread::currentThread() == page->thread()) deliver();
    else QMetaObject::invokeMethod(page, deliver, Qt::QueuedConnection);
}

void PagePrompt::Show(const QString& text, const QString& title, int32_t icon) {
    // With the owner gone a box would have no parent, so the message goes to standard error as in
    // command-line mode, flushed so it shows at once.
    if (commandLine_ || owner_.isNull()) {
        const std::string line = MessageAsOneLine((title + QStringLiteral(": ") + text).toStdString());
        std::fprintf(stderr, "%s\n", line.c_str());
        std::fflush(stderr);
        return;
    }
    // Error and warning levels get their icons; any other level shows as information.
    const QMessageBox::Icon boxIcon = icon == PLUGIN_LEVEL_ERROR     ? QMessageBox::Critical
                                      : icon == PLUGIN_LEVEL_WARNING ? QMessageBox::Warning
                                                                     : QMessageBox::Information;
    QMessageBox box(boxIcon, title, text, QMessageBox::Ok, owner_.data());
    box.exec();
}

E_ChangedOnDisk PagePrompt::AskChangedOnDisk(const QString& what, const QString& path, const QString& title) {
    return commandLine_ ? kKeepOnDisk : workbench_base::AskChangedOnDiskBox(what, path, title);
}

}  // namespace pluginbase
