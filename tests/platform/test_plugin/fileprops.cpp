// A file-properties component with fixed answers.
#include "platform/Export.h"

#include <cstdint>
#include <initializer_list>

// Two 32-bit halves, low first.
struct FileTimeRecord {
    std::uint32_t low, high;
};

// Each non-null record gets the same fixed time, null pointers are skipped, and 1 is returned.
PLATFORM_EXPORT int GetFileTimes(const char*, FileTimeRecord* c, FileTimeRecord* a, FileTimeRecord* w) {
    for (FileTimeRecord* t : {c, a, w}) {
        if (t) *t = {0x12345678u, 0x01D00000u};
    }
    return 1;
}

PLATFORM_EXPORT std::int32_t GetFileLen(const char*) { return 4242; }
