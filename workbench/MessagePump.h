// Lets a Qt event loop deliver the messages that worker threads send to the UI thread's message
// targets: every queued message posts one call of platform::DrainMessageQueue to the context
// object's thread. The sender still waits for the answer (platform::SendMessage); the UI thread
// never blocks on the worker through Qt.
#pragma once

class QObject;

// Installs the wakeup for targets owned by `context`'s thread; RemoveMessageQueueWakeup undoes it.
void InstallMessageQueueWakeup(QObject* context);
void RemoveMessageQueueWakeup();
