// Pins the calling thread (and the threads it starts from then on) to the first processor it may
// run on (or the `which`-th, counting round, so that pinned threads side by side can each have
// one of their own), while the object lives: code that sizes its work by the processors runs as
// on a machine with one.
#pragma once

#include <sched.h>

namespace testing_support {

class OneProcessor {
public:
    explicit OneProcessor(int which = 0) {
        sched_getaffinity(0, sizeof m_all, &m_all);
        CPU_ZERO(&m_one);
        const int count = CPU_COUNT(&m_all);
        int skip = count > 0 ? which % count : 0;
        for (int cpu = 0; cpu < CPU_SETSIZE; ++cpu)
            if (CPU_ISSET(cpu, &m_all) && skip-- == 0) {
                CPU_SET(cpu, &m_one);
                break;
            }
        m_pinned = sched_setaffinity(0, sizeof m_one, &m_one) == 0;
    }
    ~OneProcessor() { sched_setaffinity(0, sizeof m_all, &m_all); }
    OneProcessor(const OneProcessor&) = delete;
    OneProcessor& operator=(const OneProcessor&) = delete;
    bool Pinned() const { return m_pinned; }

private:
    cpu_set_t m_all;
    cpu_set_t m_one;
    bool m_pinned = false;
};

}  // namespace testing_support
