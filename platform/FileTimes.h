// File times as the library keeps them: FILETIME (100-ns ticks since 1601-01-01, UTC, in two 32-bit
// halves) and SYSTEMTIME (calendar fields). Conversions never apply a time zone. And what a file
// system's times prove of a file's content (TimesCanProve, C_FileSystemView).
#pragma once

#include <cstdint>
#include <ctime>
#include <map>
#include <string>
#include <utility>
#include <vector>

struct stat;
struct statfs;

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

// Whether a file system's times can prove a file's content unchanged (the build tool's stamps).
// The calls it looks at files with: the system's, or a test's stand-in for a file system
// (SetFileSystemCalls; a null member is the system's call). Returns the calls before.
struct S_FileSystemCalls {
    int (*lstat)(const char*, struct stat*) = nullptr;
    int (*statfs)(const char*, struct statfs*) = nullptr;
    // The text of /proc/self/mountinfo (the overlays' layers); false when it cannot be read.
    bool (*mountInfo)(std::string* text) = nullptr;
};
S_FileSystemCalls SetFileSystemCalls(S_FileSystemCalls calls);
// lstat through the calls in force.
int LookAt(const char* path, struct stat* info);

// Whether the file system holding `path` can prove a file unchanged by its times: not FAT, exFAT
// (their change time follows the modification time, which a program can set back, and some drivers
// move no time on a write), FUSE or a network file system (times kept by another machine or a
// driver that may not move them); false too when it cannot be told. Through an overlay, the file
// system of the layer that holds the file (its upper layer, or the first lower one that has it, by
// the overlay's mount options) tells; an overlay whose layers cannot be seen proves nothing.
// Through a view made for one call: the mount table read for it.
bool TimesCanProve(const std::string& path);
// What a build learns once of the file systems its sources lie on: the overlay mounts of
// /proc/self/mountinfo, read at the first source on an overlay and never again, and the type of
// each file system, one statfs a device and folder. Through an overlay with metacopy=on, a file in
// the upper layer that a lower layer has too proves nothing (its data may be the lower file's,
// whose changes the upper's times do not show).
class C_FileSystemView {
public:
    C_FileSystemView();
    ~C_FileSystemView();
    C_FileSystemView(const C_FileSystemView&) = delete;
    C_FileSystemView& operator=(const C_FileSystemView&) = delete;

    // TimesCanProve of `path` on `device` (as its stamp has it).
    bool TimesCanProve(const std::string& path, std::uint64_t device);

private:
    struct S_Overlay;
    const std::vector<S_Overlay>* Overlays();
    // The path of the file in the layer that holds it, with that layer's device; "" when no layer
    // can be told (no such mount, layers out of sight) or the file may hold only metadata there.
    std::string LayerOf(const std::string& path, std::uint64_t* device);

    bool m_mountsRead = false;
    bool m_mountsReadable = false;
    std::vector<S_Overlay> m_overlays;
    std::map<std::pair<std::uint64_t, std::string>, std::uint32_t> m_types;
};

}  // namespace platform
