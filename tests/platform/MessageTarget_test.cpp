/*
 * Tests delivery of SendMessage to MessageTarget objects. A send from the target's owner thread
 * calls HandleMessage at once. A send from any other thread blocks until the owner drains its
 * queue, either inside RunWorkerDraining or by calling DrainMessageQueue, and it then gets the
 * handler's answer. SetMessageQueueWakeup registers a callback that runs when a message is queued,
 * which lets a test act only once the worker is known to be blocked.
 */
#include "platform/MessageTarget.h"

#include <gtest/gtest.h>

#include <atomic>
#include <future>
#include <vector>

using namespace platform;

namespace {

class MessageTargetRecorder : public MessageTarget {
public:
    // The answer is message plus lParam, so each result shows both values arrived. For example,
    // WM_USER+100 with lParam 5 answers WM_USER+105.
    LRESULT HandleMessage(std::uint32_t message, WPARAM wParam, LPARAM lParam) override {
        threads.push_back(std::this_thread::get_id());
        seen.push_back(static_cast<int>(wParam));
        return static_cast<LRESULT>(message) + lParam;
    }
    std::vector<std::thread::id> threads;
    std::vector<int> seen;
};

}  // namespace

TEST(MessageTarget, ASendOnTheOwnerThreadIsHandledAtOnce) {
    MessageTargetRecorder target;
    EXPECT_EQ(SendMessage(&target, WM_USER + 100, 7, 5), WM_USER + 105);
    ASSERT_EQ(target.seen.size(), 1u);
    EXPECT_EQ(target.threads[0], std::this_thread::get_id());
    // A send to a null target answers 0.
    EXPECT_EQ(SendMessage(nullptr, WM_USER, 0, 0), 0);
}

TEST(MessageTarget, MessagesFromAWorkerAreHandledOnTheOwnerThreadInOrder) {
    MessageTargetRecorder target;
    std::vector<LRESULT> answers;
    // RunWorkerDraining runs the lambda on a worker and drains on this thread until the worker
    // ends. All 200 sends are handled here, in the order they were sent, each answered 1+i.
    RunWorkerDraining([&] {
        for (int i = 0; i < 200; ++i) answers.push_back(SendMessage(&target, 1, static_cast<WPARAM>(i), i));
    });
    ASSERT_EQ(target.seen.size(), 200u);
    for (int i = 0; i < 200; ++i) {
        EXPECT_EQ(target.seen[static_cast<size_t>(i)], i);
        EXPECT_EQ(answers[static_cast<size_t>(i)], 1 + i);
        EXPECT_EQ(target.threads[static_cast<size_t>(i)], std::this_thread::get_id());
    }
}

TEST(MessageTarget, AWorkerThatSendsNothingStillEnds) {
    std::atomic<int> ran{0};
    RunWorkerDraining([&] { ++ran; });
    EXPECT_EQ(ran.load(), 1);
}

TEST(MessageTarget, DrainingHandlesOnlyTheCallersTargets) {
    MessageTargetRecorder mine;
    std::promise<void> queued;
    SetMessageQueueWakeup([&] { queued.set_value(); });
    std::thread worker([&] { SendMessage(&mine, 2, 9, 0); });
    queued.get_future().wait();
    SetMessageQueueWakeup(nullptr);
    std::size_t handledElsewhere = 0;
    // A thread that owns none of the queued targets drains nothing, so the message waits for the
    // main thread.
    std::thread other([&] { handledElsewhere = DrainMessageQueue(); });
    other.join();
    EXPECT_EQ(handledElsewhere, 0u);
    EXPECT_EQ(DrainMessageQueue(), 1u);
    worker.join();
    EXPECT_EQ(mine.seen, std::vector<int>{9});
}

TEST(MessageTarget, ADestroyedTargetAnswersItsWaitingSenderZero) {
    auto target = std::make_unique<MessageTargetRecorder>();
    std::promise<void> queued;
    SetMessageQueueWakeup([&] { queued.set_value(); });
    LRESULT answer = -1;
    std::thread worker([&] { answer = SendMessage(target.get(), 3, 0, 4); });
    queued.get_future().wait();
    SetMessageQueueWakeup(nullptr);
    // Destroying the target while its sender waits makes SendMessage return 0 rather than leave
    // the worker blocked forever.
    target.reset();
    worker.join();
    EXPECT_EQ(answer, 0);
}

namespace {

// Answers a message by sending one to another target first.
class Relay : public MessageTarget {
public:
    LRESULT HandleMessage(std::uint32_t, WPARAM, LPARAM lParam) override {
        // While the worker is blocked sending to mine, the relay sends back to a target the worker
        // owns. The worker handles it as 9+4=13 on its own thread, and the relay answers 130.
        return SendMessage(next, 9, 0, lParam) * 10;
    }
    MessageTarget* next = nullptr;
};

}  // namespace

TEST(MessageTarget, AWaitingSenderHandlesMessagesSentBackToIt) {
    Relay mine;
    LRESULT answer = 0;
    std::vector<int> seenOnWorker;
    RunWorkerDraining([&] {
        MessageTargetRecorder workers;  // owned by the worker, which is blocked in SendMessage when it is asked
        mine.next = &workers;
        answer = SendMessage(&mine, 1, 0, 4);
        seenOnWorker = workers.seen;
        EXPECT_EQ(workers.threads.at(0), std::this_thread::get_id());
    });
    EXPECT_EQ(answer, (9 + 4) * 10);
    EXPECT_EQ(seenOnWorker, std::vector<int>{0});
}
