/*
 * Turns each platform message-queue wakeup into a queued drain on the context's thread.
 */
#include "MessagePump.h"

#include "platform/MessageTarget.h"

#include <QMetaObject>
#include <QObject>
#include <QPointer>

void InstallMessageQueueWakeup(QObject* context) {
    // A destroyed context turns later wakeups into no-ops.
    QPointer<QObject> guard(context);
    platform::SetMessageQueueWakeup([guard] {
        if (guard)
            QMetaObject::invokeMethod(
                guard, [] { platform::DrainMessageQueue(); }, Qt::QueuedConnection);
    });
}

void RemoveMessageQueueWakeup() { platform::SetMessageQueueWakeup({}); }
