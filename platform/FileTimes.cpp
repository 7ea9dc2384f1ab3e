#include "FileTimes.h"

#include "RegularFile.h"

#include <fcntl.h>
#include <sys/stat.h>
#include <sys/vfs.h>
#include <unistd.h>

#include <algorithm>
#include <filesystem>
#include <iterator>
#include <string_view>
#include <utility>
#include <vector>

namespace platform {

namespace fs = std::filesystem;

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

namespace {

// The file systems whose times prove nothing of a file's content (statfs's f_type).
constexpr uint32_t kTimesProveNothing[] = {
    0x4d44,      // FAT (msdos, vfat)
    0x2011bab0,  // exFAT
    0x65735546,  // FUSE (exFAT and NTFS drivers, sshfs, ...)
    0x6969,      // NFS
    0x517b,      // SMB
    0xff534d42,  // CIFS
    0xfe534d42,  // SMB2
    0x01021997,  // 9P
    0x00c36400,  // Ceph
    0x5346414f,  // AFS
    0x73757245,  // Coda
    0x564c,      // NCP
    0x786f4256,  // VirtualBox shared folders
};

// Overlayfs answers for the file systems of its layers: the layer that holds the file tells.
constexpr uint32_t kOverlay = 0x794c7630;
// Overlays over overlays, as deep as the kernel stacks them.
constexpr int kMostStacked = 4;

S_FileSystemCalls g_calls;

bool ReadMountInfo(std::string* text) {
    if (g_calls.mountInfo) return g_calls.mountInfo(text);
    std::string error;
    return platform::ReadRegularFile("/proc/self/mountinfo", text, &error);
}

// A path as mountinfo writes it: a space, a tab, a line break and a backslash as three octal digits
// after a backslash ("\040").
std::string Unescaped(std::string_view text) {
    std::string plain;
    for (size_t i = 0; i < text.size(); ++i) {
        const auto octal = [&](size_t at) { return at < text.size() && text[at] >= '0' && text[at] <= '7'; };
        if (text[i] == '\\' && octal(i + 1) && octal(i + 2) && octal(i + 3)) {
            plain += static_cast<char>((text[i + 1] - '0') * 64 + (text[i + 2] - '0') * 8 + (text[i + 3] - '0'));
            i += 3;
        } else {
            plain += text[i];
        }
    }
    return plain;
}

// `text` cut at every `separator` not after a backslash; a backslash before a separator or a
// backslash stands for that character.
std::vector<std::string> SplitEscaped(std::string_view text, char separator) {
    std::vector<std::string> parts(1);
    for (size_t i = 0; i < text.size(); ++i) {
        if (text[i] == '\\' && i + 1 < text.size() && (text[i + 1] == separator || text[i + 1] == '\\'))
            parts.back() += text[++i];
        else if (text[i] == separator) parts.emplace_back();
        else parts.back() += text[i];
    }
    return parts;
}

}  // namespace

S_FileSystemCalls SetFileSystemCalls(S_FileSystemCalls calls) { return std::exchange(g_calls, calls); }

int LookAt(const char* path, struct stat* info) { return (g_calls.lstat ? g_calls.lstat : ::lstat)(path, info); }

// The overlay mounts of /proc/self/mountinfo, each with its layers (the upper one first, then the
// lower ones in their order) and whether it copies up metadata alone (metacopy=on).
struct C_FileSystemView::S_Overlay {
    std::string point;
    std::string root;
    std::vector<std::string> layers;
    bool upper = false;  // layers.front() is the upper layer
    bool metacopy = false;
};

C_FileSystemView::C_FileSystemView() = default;
C_FileSystemView::~C_FileSystemView() = default;

const std::vector<C_FileSystemView::S_Overlay>* C_FileSystemView::Overlays() {
    if (m_mountsRead) return m_mountsReadable ? &m_overlays : nullptr;
    m_mountsRead = true;
    std::string text;
    m_mountsReadable = ReadMountInfo(&text);
    if (!m_mountsReadable) return nullptr;
    for (size_t start = 0, end; start < text.size(); start = end + 1) {
        end = text.find('\n', start);
        if (end == std::string::npos) end = text.size();
        const std::string_view line(text.data() + start, end - start);
        // "id parent major:minor root mountpoint options [optional...] - type source superoptions"
        const size_t dash = line.find(" - ");
        if (dash == std::string_view::npos) continue;
        std::vector<std::string_view> before, after;
        for (const auto& [part, into] :
             {std::pair{line.substr(0, dash), &before}, std::pair{line.substr(dash + 3), &after}}) {
            for (size_t at = 0; at <= part.size();) {
                const size_t space = std::min(part.find(' ', at), part.size());
                into->push_back(part.substr(at, space - at));
                at = space + 1;
            }
        }
        if (before.size() < 5 || after.size() < 3 || after[0] != "overlay") continue;
        S_Overlay overlay;
        overlay.root = Unescaped(before[3]);
        overlay.point = Unescaped(before[4]);
        std::string upper;
        for (const std::string& option : SplitEscaped(Unescaped(after[2]), ',')) {
            if (option.rfind("upperdir=", 0) == 0) upper = option.substr(9);
            else if (option.rfind("lowerdir+=", 0) == 0) overlay.layers.push_back(option.substr(10));
            else if (option == "metacopy=on") overlay.metacopy = true;
            else if (option.rfind("lowerdir=", 0) == 0) {
                for (const std::string& lower : SplitEscaped(option.substr(9), ':'))
                    if (!lower.empty()) overlay.layers.push_back(lower);
            }
        }
        if (!upper.empty()) overlay.layers.insert(overlay.layers.begin(), upper);
        overlay.upper = !upper.empty();
        m_overlays.push_back(std::move(overlay));
    }
    return &m_overlays;
}

std::string C_FileSystemView::LayerOf(const std::string& path, uint64_t* device) {
    const std::vector<S_Overlay>* overlays = Overlays();
    if (!overlays) return "";
    // The innermost mount holding the path; of two at one place, the later (on top).
    const S_Overlay* best = nullptr;
    for (const S_Overlay& overlay : *overlays) {
        const std::string& point = overlay.point;
        const bool holds = point == "/" || path == point || path.rfind(point + "/", 0) == 0;
        if (holds && (!best || point.size() >= best->point.size())) best = &overlay;
    }
    if (!best) return "";
    std::string rel = path.substr(std::min(path.size(), best->point == "/" ? 0 : best->point.size()));
    if (best->root != "/") rel = best->root + rel;
    for (size_t i = 0; i < best->layers.size(); ++i) {
        struct stat info {};
        const std::string inLayer = best->layers[i] + rel;
        if (LookAt(inLayer.c_str(), &info) != 0) continue;
        // With metacopy=on a file copied up for a change of its metadata (a chmod) holds no data in
        // the upper layer: its times there say nothing of the lower file that holds its content.
        // One in the upper layer that a lower layer has too may be such a file.
        if (i == 0 && best->upper && best->metacopy) {
            for (size_t lower = 1; lower < best->layers.size(); ++lower) {
                struct stat below {};
                if (LookAt((best->layers[lower] + rel).c_str(), &below) == 0) return "";
            }
        }
        *device = static_cast<uint64_t>(info.st_dev);
        return inLayer;
    }
    return "";
}

bool C_FileSystemView::TimesCanProve(const std::string& path, uint64_t device) {
    std::string onLayer = path;
    for (int depth = 0; depth <= kMostStacked; ++depth) {
        // One statfs a device and folder: the files of one folder of a device lie on one mount.
        const auto key = std::make_pair(device, fs::path(onLayer).parent_path().string());
        auto known = m_types.find(key);
        if (known == m_types.end()) {
            struct statfs info {};
            if ((g_calls.statfs ? g_calls.statfs : ::statfs)(onLayer.c_str(), &info) != 0) return false;
            known = m_types.emplace(key, static_cast<uint32_t>(info.f_type)).first;
        }
        const uint32_t type = known->second;
        if (type != kOverlay)
            return std::find(std::begin(kTimesProveNothing), std::end(kTimesProveNothing), type) ==
                   std::end(kTimesProveNothing);
        // A stacking file system: the layer that holds the file keeps its times.
        onLayer = LayerOf(onLayer, &device);
        if (onLayer.empty()) return false;
    }
    return false;
}

bool TimesCanProve(const std::string& path) {
    struct stat info {};
    if (LookAt(path.c_str(), &info) != 0) return false;
    C_FileSystemView view;
    return view.TimesCanProve(path, static_cast<uint64_t>(info.st_dev));
}

}  // namespace platform
