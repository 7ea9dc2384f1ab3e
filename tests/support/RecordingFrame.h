// A top-level window standing in for the host's main frame: it records every plug-in frame
// message as "<message> <text> <lParam>" (the text of the two pane messages, else empty) and
// answers each with `answer`.
#pragma once

#include "interfaces/PluginInterface.h"

#include <QStringList>
#include <QWidget>

#include <cstdint>

namespace testing_support {

class RecordingFrame : public QWidget {
public:
    bool event(QEvent* e) override {
        if (e->type() != PluginFrameEvent::kType) return QWidget::event(e);
        auto* message = static_cast<PluginFrameEvent*>(e);
        QString text;
        if ((message->message == UWM_OUTPUT_LOG || message->message == UWM_DEBUG_LOG) && message->wParam)
            text = *reinterpret_cast<const QString*>(message->wParam);
        received << QString("%1 %2 %3").arg(message->message).arg(text).arg(message->lParam);
        message->result = answer;
        return true;
    }
    QStringList received;
    intptr_t answer = 0;
};

}  // namespace testing_support
