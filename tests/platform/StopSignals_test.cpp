// A stop signal that comes while the guard holds waits, and is handled once the last guard lets
// go; the thread's mask is then as it was before.
#include "platform/StopSignals.h"

#include <gtest/gtest.h>
#include <pthread.h>

namespace {

volatile sig_atomic_t g_stopSignalsSeen = 0;
void CountStopSignal(int) { g_stopSignalsSeen = g_stopSignalsSeen + 1; }

bool Blocked(int signal) {
    sigset_t mask;
    pthread_sigmask(SIG_SETMASK, nullptr, &mask);
    return sigismember(&mask, signal) == 1;
}

}  // namespace

TEST(StopSignalsHeld, ASignalWaitsForTheLastGuard) {
    struct sigaction count {
    }, before[2]{};
    count.sa_handler = CountStopSignal;
    sigemptyset(&count.sa_mask);
    const int signals[] = {SIGHUP, SIGTERM};
    for (int i = 0; i < 2; ++i) ASSERT_EQ(sigaction(signals[i], &count, &before[i]), 0);
    g_stopSignalsSeen = 0;
    {
        platform::StopSignalsHeld outer;
        {
            platform::StopSignalsHeld inner;
            for (int signal : {SIGINT, SIGTERM, SIGHUP, SIGPIPE}) EXPECT_TRUE(Blocked(signal)) << signal;
            raise(SIGHUP);
            EXPECT_EQ(g_stopSignalsSeen, 0);
        }
        // The inner guard gives back the mask it found, in which the outer one holds.
        EXPECT_EQ(g_stopSignalsSeen, 0);
        raise(SIGTERM);
        outer.Release();
        EXPECT_EQ(g_stopSignalsSeen, 2);
        EXPECT_FALSE(Blocked(SIGHUP));
        outer.Release();
    }
    // A signal the thread blocked before stays blocked after the guard.
    sigset_t own;
    sigemptyset(&own);
    sigaddset(&own, SIGHUP);
    ASSERT_EQ(pthread_sigmask(SIG_BLOCK, &own, nullptr), 0);
    { platform::StopSignalsHeld held; }
    EXPECT_TRUE(Blocked(SIGHUP));
    EXPECT_FALSE(Blocked(SIGTERM));
    ASSERT_EQ(pthread_sigmask(SIG_UNBLOCK, &own, nullptr), 0);
    for (int i = 0; i < 2; ++i) sigaction(signals[i], &before[i], nullptr);
}
