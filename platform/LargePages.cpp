/*
 * Marks the 2 MiB-aligned stretch inside a block for huge pages, or does nothing when no whole
 * large page fits.
 */
#include "LargePages.h"

#include <sys/mman.h>

#include <cstdint>

namespace platform {

namespace {

constexpr uintptr_t kLargePage = uintptr_t{2} << 20;

}  // namespace

void AdviseLargePages(void* bytes, size_t size) {
    const auto start = reinterpret_cast<uintptr_t>(bytes);
    if (!bytes || size < kLargePage || start > UINTPTR_MAX - size) return;
    // Start 0x100000 with size 6 MiB gives first 0x200000 and end 0x600000: two large pages.
    const uintptr_t first = (start + kLargePage - 1) & ~(kLargePage - 1);
    const uintptr_t end = (start + size) & ~(kLargePage - 1);
    if (end <= first) return;
#ifdef MADV_HUGEPAGE
    ::madvise(reinterpret_cast<void*>(first), end - first, MADV_HUGEPAGE);
#endif
}

}  // namespace platform
