/*
 * Checks that a SendMessage from a worker thread is handled on the thread running the Qt event
 * loop once InstallMessageQueueWakeup has hooked the application. The worker also gets the
 * handler's result back. Echo records the thread it ran on and returns WPARAM plus one, so 41
 * becomes 42.
 */
#include "workbench/MessagePump.h"

#include "platform/MessageTarget.h"

#include <QCoreApplication>
#include <QTimer>

#include <gtest/gtest.h>

#include <thread>

namespace {

class Echo : public platform::MessageTarget {
public:
    platform::LRESULT HandleMessage(std::uint32_t, platform::WPARAM wParam, platform::LPARAM) override {
        handledOn = std::this_thread::get_id();
        return static_cast<platform::LRESULT>(wParam + 1);
    }
    std::thread::id handledOn;
};

}  // namespace

TEST(MessagePump, TheEventLoopDeliversAWorkersMessage) {
    int argc = 1;
    char name[] = "MessagePump_test";
    char* argv[] = {name, nullptr};
    QCoreApplication application(argc, argv);
    InstallMessageQueueWakeup(&application);
    Echo target;
    platform::LRESULT answer = 0;
    // The worker asks the loop to quit only after SendMessage has returned, so exec returns 0.
    // Exit code 1 means the timer fired first.
    std::thread worker([&] {
        answer = platform::SendMessage(&target, platform::WM_USER + 5, 41, 0);
        QMetaObject::invokeMethod(
            &application, [] { QCoreApplication::quit(); }, Qt::QueuedConnection);
    });
    QTimer::singleShot(10000, &application, [] { QCoreApplication::exit(1); });  // a guard, not a measurement
    EXPECT_EQ(application.exec(), 0);
    worker.join();
    // The wakeup is removed while the application object still exists.
    RemoveMessageQueueWakeup();
    EXPECT_EQ(answer, 42);
    EXPECT_EQ(target.handledOn, std::this_thread::get_id());
}
