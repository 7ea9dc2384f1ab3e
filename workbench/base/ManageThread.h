// CManageThread: a worker thread around a function object, stopped (joined) from the UI thread
// without blocking the messages the worker sends to that thread meanwhile.
//
//   CManageThread worker;
//   worker.SetBody([&] { RunBuild(); });   // the body may SendMessage to the UI thread's targets
//   worker.Start();
//   ...
//   worker.Stop();                          // joins, handling the worker's messages while it waits
#pragma once

#include <atomic>
#include <functional>
#include <pthread.h>

class CManageThread {
public:
    CManageThread() = default;
    // Stops (joins) the worker, then releases the body. Never destroy the object from its own body.
    virtual ~CManageThread();
    CManageThread(const CManageThread&) = delete;
    CManageThread& operator=(const CManageThread&) = delete;

    // The slots below keep their order: it is part of the interface.
    // Stack size for the next thread in bytes (0: the system default); answers 1.
    virtual int SetStackSize(const int* size);
    // 0: the body runs once per start; nonzero: again and again while the object runs. Answers 1.
    virtual int SetRepeat(const int* repeat);
    // Stops a running thread first, then starts a new one; 1 when it was created, else 0 (and the
    // object is not running).
    virtual int Start();
    // Clears the running flag and waits for the thread, handling the messages it sends to the
    // calling thread's targets; 1 when there was no thread or it was joined, 0 when the join failed.
    virtual int Stop();
    virtual int IsRunning();
    virtual int GetRepeat();
    // Clears the running flag only: a repeating body ends after the round it is in. A body that
    // waits to be woken is woken after this, so it cannot begin another round before Stop joins.
    void RequestStop() { m_running = 0; }

    // The function the thread runs; set before Start.
    void SetBody(std::function<void()> body) { m_body = std::move(body); }

private:
    static void* ThreadProc(void* self);

    std::function<void()> m_body;
    int m_stackSize = 0;
    int m_repeat = 0;
    bool m_hasThread = false;
    pthread_t m_thread{};
    std::atomic<int> m_running{0};
    std::atomic<bool> m_finished{false};  // the thread function has returned
};
