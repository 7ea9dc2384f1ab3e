// How much parallel work the process may do: the processors its affinity mask lets it run on.
//
//   if (platform::UsableProcessors() > 1) ...   // a second thread can run beside this one
#pragma once

namespace platform {

// The processors the calling thread may run on (taskset, cgroup cpusets); at least 1.
unsigned UsableProcessors();

}  // namespace platform
