// The processor count follows the thread's affinity mask, as taskset and cpusets narrow it; the
// semaphore hands work between threads.
#include "platform/Processors.h"

#include <gtest/gtest.h>
#include <sched.h>

#include <cstdint>
#include <vector>

TEST(Processors, FollowTheAffinityMask) {
    cpu_set_t saved;
    ASSERT_EQ(sched_getaffinity(0, sizeof saved, &saved), 0);
    EXPECT_EQ(platform::UsableProcessors(), CPU_COUNT(&saved));
    int first = 0;
    while (!CPU_ISSET(first, &saved)) ++first;
    cpu_set_t one;
    CPU_ZERO(&one);
    CPU_SET(first, &one);
    ASSERT_EQ(sched_setaffinity(0, sizeof one, &one), 0);
    EXPECT_EQ(platform::UsableProcessors(), 1);
    ASSERT_EQ(sched_setaffinity(0, sizeof saved, &saved), 0);
}

// A ring of slots handed from stage to stage, as the pipelined filters use it: every pass reaches
// the last stage once, in order, and nobody is left waiting.
TEST(Processors, SemaphoresHandEveryPassRoundARing) {
    constexpr size_t kSlots = 6;
    constexpr uint64_t kPasses = 10000;
    std::vector<uint64_t> ring(kSlots);
    platform::Semaphore empty(kSlots), first(0), second(0);
    uint64_t sum = 0, inOrder = 0;
    {
        platform::JoiningThreads stages;
        ASSERT_TRUE(stages.Start([&] {
            for (uint64_t i = 0; i < kPasses; ++i) {
                empty.Acquire();
                ring[i % kSlots] = i;
                first.Release();
            }
        }));
        ASSERT_TRUE(stages.Start([&] {
            for (uint64_t i = 0; i < kPasses; ++i) {
                first.Acquire();
                ring[i % kSlots] = 3 * ring[i % kSlots] + 1;
                second.Release();
            }
        }));
        for (uint64_t i = 0; i < kPasses; ++i) {
            second.Acquire();
            inOrder += ring[i % kSlots] == 3 * i + 1;
            sum += ring[i % kSlots];
            empty.Release();
        }
    }
    EXPECT_EQ(inOrder, kPasses);
    EXPECT_EQ(sum, 3 * kPasses * (kPasses - 1) / 2 + kPasses);
}
