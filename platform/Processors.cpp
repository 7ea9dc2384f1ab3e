#include "Processors.h"

#include <sched.h>

#include <algorithm>
#include <atomic>
#include <system_error>
#include <thread>

namespace platform {

int UsableProcessors() {
    cpu_set_t set;
    CPU_ZERO(&set);
    if (sched_getaffinity(0, sizeof set, &set) == 0 && CPU_COUNT(&set) > 0) return CPU_COUNT(&set);
    const unsigned all = std::thread::hardware_concurrency();
    return all > 0 ? static_cast<int>(all) : 1;
}

JoiningThreads::~JoiningThreads() {
    for (std::thread& t : m_threads) t.join();
}

bool JoiningThreads::Start(std::function<void()> work) {
    try {
        m_threads.emplace_back(std::move(work));
        return true;
    } catch (const std::system_error&) {
        return false;
    }
}

bool ShareOut(size_t count, const std::function<bool()>& first, const std::function<void(size_t j)>& later) {
    std::atomic<size_t> next{1};
    const auto runLater = [&] {
        for (size_t j = next++; j < count; j = next++) later(j);
    };
    // One part needs no thread (and no look at the affinity mask: small reads come here often).
    const auto processors = count > 1 ? static_cast<size_t>(UsableProcessors()) : 1;
    JoiningThreads threads;
    for (size_t t = 1; t < std::min(count, processors); ++t)
        if (!threads.Start(runLater)) break;  // the threads started (or this one) take the rest
    if (!first()) {
        next = count;  // no use: the rest is not wanted
        return false;
    }
    runLater();
    return true;
}

}  // namespace platform
