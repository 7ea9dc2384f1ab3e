// How many processors this process may run on, and threads that are always joined.
#pragma once

#include <functional>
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

// Runs `first` here and later(j) for every j in [1, count) on up to one thread per usable
// processor, this one joining in once `first` is done, each thread taking the next j left. Once
// `first` answers false no further j is taken. Every thread is joined before the call returns,
// also when `first` throws. Answers what `first` answered.
bool ShareOut(size_t count, const std::function<bool()>& first, const std::function<void(size_t j)>& later);

}  // namespace platform
