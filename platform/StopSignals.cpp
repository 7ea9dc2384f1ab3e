/*
 * Blocks SIGINT, SIGTERM, SIGHUP and SIGPIPE in the calling thread from construction until
 * Release, which restores the saved mask once; if blocking failed, there is nothing to restore.
 */
#include "StopSignals.h"

#include <pthread.h>

#include <initializer_list>

namespace platform {

StopSignalsHeld::StopSignalsHeld() {
    sigset_t stops;
    sigemptyset(&stops);
    for (int signal : {SIGINT, SIGTERM, SIGHUP, SIGPIPE}) sigaddset(&stops, signal);
    m_held = pthread_sigmask(SIG_BLOCK, &stops, &m_before) == 0;
}

void StopSignalsHeld::Release() {
    if (!m_held) return;
    m_held = false;
    pthread_sigmask(SIG_SETMASK, &m_before, nullptr);
}

}  // namespace platform
