// The stop signals held back while a program starts children and names them to its handler.
//
// A program whose handler of SIGINT, SIGTERM, SIGHUP or SIGPIPE passes the signal on to the
// children it started must name them to the handler before such a signal can come: one that
// came between the start and the naming would end the program and leave a child no one stops.
// While a StopSignalsHeld lives, those four signals are blocked in the calling thread; one that
// comes meanwhile waits and is handled when the guard lets go, with the children named. The
// children themselves start with no signal blocked (PipedProcess sees to that).
//
//   {
//       platform::StopSignalsHeld held;
//       runner.Start(...);
//       queue.RemoveOnSignals(runner.Pids());
//   }   // a SIGTERM that came meanwhile is handled here
#pragma once

#include <signal.h>

namespace platform {

class StopSignalsHeld {
public:
    StopSignalsHeld();
    ~StopSignalsHeld() { Release(); }
    StopSignalsHeld(const StopSignalsHeld&) = delete;
    StopSignalsHeld& operator=(const StopSignalsHeld&) = delete;

    // Lets go now: the thread's signal mask is as it was before, and a stop signal that came
    // meanwhile is handled before this returns. Later calls do nothing.
    void Release();

private:
    sigset_t m_before;
    bool m_held = false;
};

}  // namespace platform
