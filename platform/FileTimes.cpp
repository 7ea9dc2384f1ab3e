#include "FileTimes.h"

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

namespace platform {

namespace {

constexpr std::int64_t kTicksPerSecond = 10000000;
constexpr std::int64_t kTicksPerDay = kTicksPerSecond * 86400;
constexpr std::int64_t kDays1601To1970 = 134774;

// Proleptic Gregorian calendar <-> days since 1970-01-01 (H. Hinnant's algorithms).
std::int64_t DaysFromCivil(std::int64_t y, unsigned m, unsigned d) {
    y -= m <= 2;
    const std::int64_t era = (y >= 0 ? y : y - 399) / 400;
    const unsigned yoe = static_cast<unsigned>(y - era * 400);
    const unsigned doy = (153 * (m + (m > 2 ? -3 : 9)) + 2) / 5 + d - 1;
    const unsigned doe = yoe * 365 + yoe / 4 - yoe / 100 + doy;
    return era * 146097 + static_cast<std::int64_t>(doe) - 719468;
}

void CivilFromDays(std::int64_t z, std::int64_t& y, unsigned& m, unsigned& d) {
    z += 719468;
    const std::int64_t era = (z >= 0 ? z : z - 146096) / 146097;
    const unsigned doe = static_cast<unsigned>(z - era * 146097);
    const unsigned yoe = (doe - doe / 1460 + doe / 36524 - doe / 146096) / 365;
    const unsigned doy = doe - (365 * yoe + yoe / 4 - yoe / 100);
    const unsigned mp = (5 * doy + 2) / 153;
    d = doy - (153 * mp + 2) / 5 + 1;
    m = mp < 10 ? mp + 3 : mp - 9;
    y = static_cast<std::int64_t>(yoe) + era * 400 + (m <= 2);
}

bool IsLeap(unsigned y) { return (y % 4 == 0 && y % 100 != 0) || y % 400 == 0; }

unsigned DaysInMonth(unsigned y, unsigned m) {
    static constexpr unsigned kDays[] = {31, 28, 31, 30, 31, 30, 31, 31, 30, 31, 30, 31};
    return m == 2 && IsLeap(y) ? 29 : kDays[m - 1];
}

// Opens for reading, as the library's file queries do; folders are refused. Non-blocking, so a
// FIFO never stalls a mere query.
int OpenRegular(const std::string& path, struct stat& st) {
    if (path.empty()) return -1;
    int fd = ::open(path.c_str(), O_RDONLY | O_CLOEXEC | O_NONBLOCK);
    if (fd < 0) return -1;
    if (::fstat(fd, &st) != 0 || S_ISDIR(st.st_mode)) {
        ::close(fd);
        return -1;
    }
    return fd;
}

}  // namespace

std::uint64_t FileTimeTicks(const FILETIME& ft) {
    return (static_cast<std::uint64_t>(ft.dwHighDateTime) << 32) | ft.dwLowDateTime;
}

FILETIME FileTimeFromTicks(std::uint64_t ticks) {
    FILETIME ft;
    ft.dwLowDateTime = static_cast<std::uint32_t>(ticks & 0xFFFFFFFFu);
    ft.dwHighDateTime = static_cast<std::uint32_t>(ticks >> 32);
    return ft;
}

bool FileTimeToSystemTime(const FILETIME& ft, SYSTEMTIME& st) {
    const std::uint64_t ticks = FileTimeTicks(ft);
    if (ticks >= (1ULL << 63)) return false;
    const std::int64_t t = static_cast<std::int64_t>(ticks);
    const std::int64_t days1601 = t / kTicksPerDay;
    std::int64_t rest = t % kTicksPerDay;
    std::int64_t year = 0;
    unsigned month = 0, day = 0;
    CivilFromDays(days1601 - kDays1601To1970, year, month, day);
    SYSTEMTIME out;
    out.wYear = static_cast<std::uint16_t>(year);
    out.wMonth = static_cast<std::uint16_t>(month);
    out.wDay = static_cast<std::uint16_t>(day);
    out.wDayOfWeek = static_cast<std::uint16_t>((days1601 + 1) % 7);  // 1601-01-01 was a Monday
    out.wHour = static_cast<std::uint16_t>(rest / (kTicksPerSecond * 3600));
    rest %= kTicksPerSecond * 3600;
    out.wMinute = static_cast<std::uint16_t>(rest / (kTicksPerSecond * 60));
    rest %= kTicksPerSecond * 60;
    out.wSecond = static_cast<std::uint16_t>(rest / kTicksPerSecond);
    rest %= kTicksPerSecond;
    out.wMilliseconds = static_cast<std::uint16_t>(rest / 10000);
    st = out;
    return true;
}

bool SystemTimeToFileTime(const SYSTEMTIME& st, FILETIME& ft) {
    if (st.wYear < 1601 || st.wYear > 30827 || st.wMonth < 1 || st.wMonth > 12 || st.wDay < 1 ||
        st.wDay > DaysInMonth(st.wYear, st.wMonth) || st.wHour > 23 || st.wMinute > 59 || st.wSecond > 59 ||
        st.wMilliseconds > 999) {
        return false;
    }
    const std::int64_t days1601 = DaysFromCivil(st.wYear, st.wMonth, st.wDay) + kDays1601To1970;
    const std::int64_t ticks =
        days1601 * kTicksPerDay +
        (static_cast<std::int64_t>(st.wHour) * 3600 + st.wMinute * 60 + st.wSecond) * kTicksPerSecond +
        static_cast<std::int64_t>(st.wMilliseconds) * 10000;
    ft = FileTimeFromTicks(static_cast<std::uint64_t>(ticks));
    return true;
}

FILETIME FileTimeFromTimespec(const struct timespec& ts) {
    const std::int64_t ticks = static_cast<std::int64_t>(kFileTimeUnixEpoch) +
                               static_cast<std::int64_t>(ts.tv_sec) * kTicksPerSecond + ts.tv_nsec / 100;
    return FileTimeFromTicks(ticks < 0 ? 0 : static_cast<std::uint64_t>(ticks));
}

bool ReadFileTimes(const std::string& path, FILETIME* creation, FILETIME* lastAccess, FILETIME* lastWrite) {
    struct stat st {};
    int fd = OpenRegular(path, st);
    if (fd < 0) return false;
    const bool read = ReadDescriptorTimes(fd, creation, lastAccess, lastWrite);
    ::close(fd);
    return read;
}

bool ReadDescriptorTimes(int fd, FILETIME* creation, FILETIME* lastAccess, FILETIME* lastWrite) {
    struct stat st {};
    if (::fstat(fd, &st) != 0) return false;
    struct timespec born = st.st_ctim;
    struct statx sx {};
    if (::statx(fd, "", AT_EMPTY_PATH, STATX_BTIME, &sx) == 0 && (sx.stx_mask & STATX_BTIME)) {
        born.tv_sec = sx.stx_btime.tv_sec;
        born.tv_nsec = sx.stx_btime.tv_nsec;
    }
    if (creation) *creation = FileTimeFromTimespec(born);
    if (lastAccess) *lastAccess = FileTimeFromTimespec(st.st_atim);
    if (lastWrite) *lastWrite = FileTimeFromTimespec(st.st_mtim);
    return true;
}

std::int64_t ReadFileLength(const std::string& path) {
    struct stat st {};
    int fd = OpenRegular(path, st);
    if (fd < 0) return -1;
    ::close(fd);
    return static_cast<std::int64_t>(st.st_size);
}

}  // namespace platform
