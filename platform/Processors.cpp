#include "Processors.h"

#include <sched.h>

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

}  // namespace platform
