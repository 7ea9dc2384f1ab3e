// Sound-sized blocks of memory backed by large pages where the kernel offers them.
#pragma once

#include <cstddef>

namespace platform {

// Asks the kernel to back the whole 2 MiB stretches inside [bytes, bytes + size) with large pages
// (transparent huge pages, which this system gives only where asked). Call it before the block is
// first touched: a sound-sized block then costs a few hundred page faults rather than tens of
// thousands, each of which is dear on a virtual machine. Only a hint: a refusal changes nothing.
void AdviseLargePages(void* bytes, size_t size);

}  // namespace platform
