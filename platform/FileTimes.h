// File times as the library keeps them: FILETIME (100-ns ticks since 1601-01-01, UTC, in two 32-bit
// halves) and SYSTEMTIME (calendar fields). Conversions never apply a time zone.
#pragma once

#include <cstdint>
#include <ctime>
#include <string>

namespace platform {

struct FILETIME {
    std::uint32_t dwLowDateTime = 0;
    std::uint32_t dwHighDateTime = 0;
};

struct SYSTEMTIME {
    std::uint16_t wYear = 0;
    std::uint16_t wMonth = 0;
    std::uint16_t wDayOfWeek = 0;  // 0 = Sunday
    std::uint16_t wDay = 0;
    std::uint16_t wHour = 0;
    std::uint16_t wMinute = 0;
    std::uint16_t wSecond = 0;
    std::uint16_t wMilliseconds = 0;
};

// 100-ns ticks between 1601-01-01 and 1970-01-01.
constexpr std::uint64_t kFileTimeUnixEpoch = 116444736000000000ULL;

std::uint64_t FileTimeTicks(const FILETIME& ft);
FILETIME FileTimeFromTicks(std::uint64_t ticks);

// Calendar fields of a file time; false (record untouched) for ticks of 2^63 and above.
bool FileTimeToSystemTime(const FILETIME& ft, SYSTEMTIME& st);
// File time of calendar fields (day of week ignored); false when a field is out of range
// (years 1601-30827, months 1-12, valid day, hour < 24, minute and second < 60, ms < 1000).
bool SystemTimeToFileTime(const SYSTEMTIME& st, FILETIME& ft);

FILETIME FileTimeFromTimespec(const struct timespec& ts);

// The three times of a file (creation: birth time when the file system keeps one, else the
// status-change time). False when the path cannot be opened for reading or is a folder.
bool ReadFileTimes(const std::string& path, FILETIME* creation, FILETIME* lastAccess, FILETIME* lastWrite);
// The same for a file already open; false when the descriptor cannot be inspected.
bool ReadDescriptorTimes(int fd, FILETIME* creation, FILETIME* lastAccess, FILETIME* lastWrite);

// The file's length, or -1 when the path cannot be opened for reading or is a folder.
std::int64_t ReadFileLength(const std::string& path);

}  // namespace platform
