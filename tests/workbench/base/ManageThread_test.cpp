#include "workbench/base/ManageThread.h"

#include "platform/MessageTarget.h"

#include <gtest/gtest.h>

#include <atomic>
#include <chrono>
#include <semaphore>
#include <thread>

using namespace std::chrono_literals;

namespace {

// A target of the test's thread that answers a message with its wParam doubled.
class Doubler : public platform::MessageTarget {
public:
    platform::LRESULT HandleMessage(std::uint32_t, platform::WPARAM wParam, platform::LPARAM) override {
        handledOn = std::this_thread::get_id();
        return static_cast<platform::LRESULT>(wParam * 2);
    }
    std::thread::id handledOn;
};

template <typename F>
bool WaitUntil(F condition) {
    for (int i = 0; i < 1000 && !condition(); ++i) std::this_thread::sleep_for(5ms);
    return condition();
}

}  // namespace

TEST(ManageThread, StopWithoutAThreadAnswersAtOnce) {
    CManageThread thread;
    EXPECT_EQ(thread.Stop(), 1);
    EXPECT_EQ(thread.IsRunning(), 0);
}

TEST(ManageThread, RunsTheBodyOnceOrUntilStopped) {
    std::atomic<int> runs{0};
    CManageThread thread;
    thread.SetBody([&] { ++runs; });
    ASSERT_EQ(thread.Start(), 1);
    EXPECT_EQ(thread.Stop(), 1);
    EXPECT_EQ(runs, 1);

    const int repeat = 1;
    EXPECT_EQ(thread.SetRepeat(&repeat), 1);
    EXPECT_EQ(thread.GetRepeat(), 1);
    runs = 0;
    ASSERT_EQ(thread.Start(), 1);
    EXPECT_EQ(thread.IsRunning(), 1);
    ASSERT_TRUE(WaitUntil([&] { return runs > 3; }));
    EXPECT_EQ(thread.Stop(), 1);
    EXPECT_EQ(thread.IsRunning(), 0);
    const int afterStop = runs;
    std::this_thread::sleep_for(20ms);
    EXPECT_EQ(runs, afterStop);
}

TEST(ManageThread, StartStopsTheRunningThreadFirst) {
    const int repeat = 1;
    std::atomic<int> runs{0};
    CManageThread thread;
    thread.SetRepeat(&repeat);
    thread.SetBody([&] {
        ++runs;
        std::this_thread::sleep_for(1ms);
    });
    ASSERT_EQ(thread.Start(), 1);
    ASSERT_EQ(thread.Start(), 1);  // joins the first one: two would race on the counter's pace
    EXPECT_EQ(thread.IsRunning(), 1);
    EXPECT_EQ(thread.Stop(), 1);
}

// A repeating body that rests until it is woken: asked to stop before the wake, it ends the round
// it is in, so stopping never waits out a second rest.
TEST(ManageThread, ABodyWokenAfterAStopRequestBeginsNoOtherRound) {
    const int repeat = 1;
    std::atomic<int> rounds{0};
    std::binary_semaphore wake{0};
    CManageThread thread;
    thread.SetRepeat(&repeat);
    thread.SetBody([&] {
        ++rounds;
        (void)wake.try_acquire_for(10s);
    });
    ASSERT_EQ(thread.Start(), 1);
    ASSERT_TRUE(WaitUntil([&] { return rounds == 1; }));
    thread.RequestStop();
    EXPECT_EQ(thread.IsRunning(), 0);
    wake.release();
    EXPECT_EQ(thread.Stop(), 1);
    EXPECT_EQ(rounds, 1);
}

TEST(ManageThread, AStartThatMakesNoThreadLeavesItStopped) {
    const int badStack = -1;
    CManageThread thread;
    thread.SetBody([] {});
    thread.SetStackSize(&badStack);
    EXPECT_EQ(thread.Start(), 0);
    EXPECT_EQ(thread.IsRunning(), 0);
    EXPECT_EQ(thread.Stop(), 1);

    const int tiny = 1;  // below the system's minimum: rounded up
    thread.SetStackSize(&tiny);
    EXPECT_EQ(thread.Start(), 1);
    EXPECT_EQ(thread.Stop(), 1);
}

TEST(ManageThread, StopJoinsAWorkerBlockedSendingToTheStoppingThread) {
    Doubler target;
    std::atomic<bool> sending{false};
    platform::LRESULT answer = 0;
    CManageThread thread;
    thread.SetBody([&] {
        sending = true;
        answer = platform::SendMessage(&target, platform::WM_USER + 1, 21, 0);
    });
    ASSERT_EQ(thread.Start(), 1);
    ASSERT_TRUE(WaitUntil([&] { return sending.load(); }));
    std::this_thread::sleep_for(10ms);  // the worker is now waiting for this thread
    EXPECT_EQ(thread.Stop(), 1);
    EXPECT_EQ(answer, 42);
    EXPECT_EQ(target.handledOn, std::this_thread::get_id());
}
