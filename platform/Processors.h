// How many processors this process may run on, threads that are always joined, and the
// semaphore they hand work over with.
#pragma once

#include <condition_variable>
#include <cstddef>
#include <functional>
#include <mutex>
#include <thread>
#include <vector>

namespace platform {

// The processors of the process's affinity mask (so `taskset -c 0` gives 1), at least 1.
int UsableProcessors();

// Threads joined when the set goes, also when the code that started them throws.
class JoiningThreads {
public:
    JoiningThreads() = default;
    ~JoiningThreads();
    JoiningThreads(const JoiningThreads&) = delete;
    JoiningThreads& operator=(const JoiningThreads&) = delete;
    // Runs `work` on a thread of its own; false (nothing started) when no thread can be had.
    bool Start(std::function<void()> work);

private:
    std::vector<std::thread> m_threads;
};

// A counting semaphore for handing work between threads. (The standard library's one in the
// compilers we build with can lose a wake-up when a release meets an acquire that has just seen
// zero, leaving the acquirer asleep for good; this one counts under a lock.)
class Semaphore {
public:
    explicit Semaphore(size_t count) : m_count(count) {}
    Semaphore(const Semaphore&) = delete;
    Semaphore& operator=(const Semaphore&) = delete;

    void Acquire() {
        std::unique_lock<std::mutex> hold(m_lock);
        m_changed.wait(hold, [this] { return m_count > 0; });
        --m_count;
    }
    void Release() {
        {
            std::lock_guard<std::mutex> hold(m_lock);
            ++m_count;
        }
        m_changed.notify_one();
    }

private:
    std::mutex m_lock;
    std::condition_variable m_changed;
    size_t m_count;
};

}  // namespace platform
