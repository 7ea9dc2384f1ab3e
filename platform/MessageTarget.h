// A message target: an object that receives numbered messages, named by a handle; SendMessage
// delivers a message to it synchronously and answers the target's result.
//
// A target belongs to the thread that created it. A message sent on that thread is handled at once,
// on the caller's stack. A message sent from any other thread is queued for the owner thread and the
// sender waits until the owner has handled it: the owner thread must drain the
// queue (DrainMessageQueue from its event loop, or RunWorkerDraining / WaitWhileDraining while it
// waits for a worker), otherwise the sender waits for ever.
// A sender that waits handles the messages sent to its own targets meanwhile.
#pragma once

#include <cstdint>
#include <functional>
#include <thread>

namespace platform {

using WPARAM = std::uintptr_t;
using LPARAM = std::intptr_t;
using LRESULT = std::intptr_t;

constexpr std::uint32_t WM_USER = 0x0400;

class MessageTarget {
public:
    MessageTarget();
    virtual ~MessageTarget();
    MessageTarget(const MessageTarget&) = delete;
    MessageTarget& operator=(const MessageTarget&) = delete;

    // Handles one message; always called on the owner thread.
    virtual LRESULT HandleMessage(std::uint32_t message, WPARAM wParam, LPARAM lParam) = 0;

    std::thread::id OwnerThread() const { return owner_; }

private:
    std::thread::id owner_;
};

// What a window handle was: a target, or null for "no window".
using WindowHandle = MessageTarget*;

// Delivers the message and answers the target's result; 0 for a null target, and 0 when the target
// is destroyed before it handled a queued message.
LRESULT SendMessage(WindowHandle target, std::uint32_t message, WPARAM wParam, LPARAM lParam);

// Handles every message queued for targets of the calling thread; answers how many were handled.
std::size_t DrainMessageQueue();

// Blocks the calling thread until `finished` answers true, handling queued messages meanwhile.
// `finished` is checked whenever NotifyMessageQueue is called and after each message, under the
// queue's lock: it must not call the functions of this header.
void WaitWhileDraining(const std::function<bool()>& finished);

// Wakes threads blocked in WaitWhileDraining so they check their condition again.
void NotifyMessageQueue();

// Runs `work` on a new thread and waits for it, handling the messages it sends meanwhile.
void RunWorkerDraining(const std::function<void()>& work);

// Called (on the sender's thread) whenever a message is queued; an event loop installs this to be
// woken up and call DrainMessageQueue. Empty by default.
void SetMessageQueueWakeup(std::function<void()> wakeup);

}  // namespace platform
