// How many processors this process may run on.
#pragma once

namespace platform {

// The processors of the process's affinity mask (so `taskset -c 0` gives 1), at least 1.
int UsableProcessors();

}  // namespace platform
