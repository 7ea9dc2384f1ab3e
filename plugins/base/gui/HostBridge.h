// How the page reaches the host: its lines become the plug-in frame event sent to the top-level
// window of the page's parent (the host's main frame), and its message boxes become Qt boxes owned
// by the page, or lines on standard error in command-line mode, so a console build never waits.
#pragma once

#include "plugins/base/HostLog.h"

#include <QPointer>
#include <QWidget>

namespace pluginbase {

// Sends frame messages for the page. On the UI thread the event is sent at once; from any other
// thread it is posted to the UI thread, never sent, so a worker never waits for the UI. Without a
// host window nothing is sent.
class FrameLogSink : public HostLogSink {
public:
    explicit FrameLogSink(QWidget* page) : page_(page) {}
    void Send(uint32_t message, const QString& text, int32_t level) override;

    // Sends one frame message to the host window of `page` now; the message's answer, 0 without one.
    static intptr_t SendToHost(QWidget* page, uint32_t message, uintptr_t wParam, intptr_t lParam);

private:
    QPointer<QWidget> page_;
};

class PagePrompt : public Prompt {
public:
    explicit PagePrompt(QWidget* owner) : owner_(owner) {}
    void SetCommandLine(bool commandLine) { commandLine_ = commandLine; }
    void Show(const QString& text, const QString& title, int32_t icon) override;
    // Yes reloads, No overwrites, Cancel keeps; in command-line mode nothing is asked and it is kept.
    E_ChangedOnDisk AskChangedOnDisk(const QString& what, const QString& path, const QString& title) override;

private:
    QPointer<QWidget> owner_;
    bool commandLine_ = false;
};

}  // namespace pluginbase
