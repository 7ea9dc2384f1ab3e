#include "MessageTarget.h"

#include <condition_variable>
#include <deque>
#include <memory>
#include <mutex>

namespace platform {

namespace {

struct Pending {
    MessageTarget* target;
    std::uint32_t message;
    WPARAM wParam;
    LPARAM lParam;
    LRESULT result = 0;
    bool done = false;
};

// One queue for the process: a sender on a foreign thread parks its message here and waits on
// `cv` until the owner thread has handled it; owners wait on the same `cv` for new messages.
struct Queue {
    std::mutex mutex;
    std::condition_variable cv;
    std::deque<std::shared_ptr<Pending>> items;
    std::function<void()> wakeup;
};

Queue& TheQueue() {
    static Queue* queue = new Queue;  // never destroyed: threads may still send during exit
    return *queue;
}

// Takes the next message for the calling thread's targets, or null.
std::shared_ptr<Pending> TakeForThisThread(Queue& q) {
    const auto self = std::this_thread::get_id();
    for (auto it = q.items.begin(); it != q.items.end(); ++it) {
        if ((*it)->target->OwnerThread() == self) {
            auto item = *it;
            q.items.erase(it);
            return item;
        }
    }
    return nullptr;
}

}  // namespace

MessageTarget::MessageTarget() : owner_(std::this_thread::get_id()) {}

MessageTarget::~MessageTarget() {
    // Messages still waiting for this target are answered 0, so their senders do not wait for ever.
    Queue& q = TheQueue();
    std::lock_guard lock(q.mutex);
    bool any = false;
    for (auto it = q.items.begin(); it != q.items.end();) {
        if ((*it)->target == this) {
            (*it)->done = true;
            it = q.items.erase(it);
            any = true;
        } else {
            ++it;
        }
    }
    if (any) q.cv.notify_all();
}

LRESULT SendMessage(WindowHandle target, std::uint32_t message, WPARAM wParam, LPARAM lParam) {
    if (!target) return 0;
    if (target->OwnerThread() == std::this_thread::get_id()) return target->HandleMessage(message, wParam, lParam);

    Queue& q = TheQueue();
    auto item = std::make_shared<Pending>(Pending{target, message, wParam, lParam});
    std::function<void()> wakeup;
    {
        std::lock_guard lock(q.mutex);
        q.items.push_back(item);
        wakeup = q.wakeup;
    }
    q.cv.notify_all();
    if (wakeup) wakeup();
    // While it waits, the sender handles messages sent to its own targets, as a thread blocked in
    // SendMessage does; so a handler that sends back to the waiting thread cannot deadlock.
    const auto self = std::this_thread::get_id();
    std::unique_lock lock(q.mutex);
    for (;;) {
        bool pendingForUs = false;
        q.cv.wait(lock, [&] {
            if (item->done) return true;
            for (const auto& other : q.items) {
                if (other->target->OwnerThread() == self) {
                    pendingForUs = true;
                    return true;
                }
            }
            return false;
        });
        if (item->done) return item->result;
        if (pendingForUs) {
            lock.unlock();
            DrainMessageQueue();
            lock.lock();
        }
    }
}

std::size_t DrainMessageQueue() {
    Queue& q = TheQueue();
    std::size_t handled = 0;
    for (;;) {
        std::shared_ptr<Pending> item;
        {
            std::lock_guard lock(q.mutex);
            item = TakeForThisThread(q);
        }
        if (!item) return handled;
        LRESULT result = item->target->HandleMessage(item->message, item->wParam, item->lParam);
        {
            std::lock_guard lock(q.mutex);
            item->result = result;
            item->done = true;
        }
        q.cv.notify_all();
        ++handled;
    }
}

void NotifyMessageQueue() {
    Queue& q = TheQueue();
    { std::lock_guard lock(q.mutex); }  // orders the caller's state change before the wake-up
    q.cv.notify_all();
}

void WaitWhileDraining(const std::function<bool()>& finished) {
    Queue& q = TheQueue();
    const auto self = std::this_thread::get_id();
    for (;;) {
        DrainMessageQueue();
        std::unique_lock lock(q.mutex);
        bool pendingForUs = false;
        q.cv.wait(lock, [&] {
            for (const auto& item : q.items) {
                if (item->target->OwnerThread() == self) {
                    pendingForUs = true;
                    return true;
                }
            }
            // Checked under the queue's lock: a NotifyMessageQueue after this check cannot be lost.
            return finished();
        });
        if (!pendingForUs) return;
    }
}

void RunWorkerDraining(const std::function<void()>& work) {
    std::mutex doneMutex;
    bool done = false;
    std::thread worker([&] {
        work();
        {
            std::lock_guard lock(doneMutex);
            done = true;
        }
        NotifyMessageQueue();
    });
    WaitWhileDraining([&] {
        std::lock_guard lock(doneMutex);
        return done;
    });
    worker.join();
}

void SetMessageQueueWakeup(std::function<void()> wakeup) {
    Queue& q = TheQueue();
    std::lock_guard lock(q.mutex);
    q.wakeup = std::move(wakeup);
}

}  // namespace platform
