// Whether a process is still there: for removing what a killed process left behind.
//
//   if (platform::ProcessIsGone(pid)) RemoveWhatItLeft();
#pragma once

#include <sys/types.h>

namespace platform {

// True when no process has the id any longer, or the one that has it has ended and waits only to
// be collected (a zombie: an orphan whose collector is slow, as in some containers). A process of
// another user counts as there.
bool ProcessIsGone(pid_t pid);

}  // namespace platform
