#include "BuildLock.h"

#include "platform/NamedLock.h"

#include <fcntl.h>
#include <pwd.h>
#include <signal.h>
#include <sys/file.h>
#include <sys/stat.h>
#include <sys/sysmacros.h>
#include <sys/vfs.h>
#include <unistd.h>

#include <cerrno>
#include <chrono>
#include <cinttypes>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <fstream>
#include <thread>
#include <utility>

namespace {

constexpr char kLockName[] = "Tonewright.build.lock";
// FUSE: its drivers of FAT and exFAT give each spelling of a name its own inode, so a `flock`
// taken through one spelling does not exclude one through another.
constexpr uint32_t kFuse = 0x65735546;
// How long a lock file without a process id in it is taken for one whose maker is about to write
// it (it made the file an instant ago), rather than one left by a build stopped in that instant.
constexpr std::chrono::seconds kUnnamedGrace{3};
constexpr int kAttempts = 200;

S_LockCalls g_calls;

int Flock(int fd, int operation) {
    int got;
    while ((got = (g_calls.flock ? g_calls.flock : ::flock)(fd, operation)) != 0 && errno == EINTR) {}
    return got;
}

uint32_t TypeOf(int fd) {
    struct statfs info {};
    return (g_calls.fstatfs ? g_calls.fstatfs : ::fstatfs)(fd, &info) == 0 ? static_cast<uint32_t>(info.f_type) : 0;
}

// Whether a `flock` on the open file excludes every other holder of the same file.
bool FlockExcludes(int fd) {
    const uint32_t type = TypeOf(fd);
    return type != 0 && type != kFuse;
}

// Whether the file system of the open file keeps the modes it is given: FAT and exFAT (and their
// FUSE drivers) show every file with the mount's mode, a lock file this build made too.
bool KeepsModes(int fd) {
    const uint32_t type = TypeOf(fd);
    return type != kFuse && type != 0x4d44 && type != 0x2011bab0;
}

std::string CommandOf(long pid) {
    std::string name;
    std::ifstream comm("/proc/" + std::to_string(pid) + "/comm");
    std::getline(comm, name);
    return name;
}

std::string UserName(uid_t uid) {
    const struct passwd* entry = ::getpwuid(uid);
    return entry ? std::string(entry->pw_name) : "uid " + std::to_string(uid);
}

// "process 1234 (Tonewright)".
std::string ProcessName(long pid) {
    const std::string name = CommandOf(pid);
    return "process " + std::to_string(pid) + (name.empty() ? "" : " (" + name + ")");
}

// The process id a holder wrote in its lock file; 0 when none is there (yet).
long PidIn(int fd) {
    char text[32] = {};
    const ssize_t got = ::pread(fd, text, sizeof text - 1, 0);
    const long pid = got > 0 ? std::strtol(text, nullptr, 10) : 0;
    return pid > 0 ? pid : 0;
}

// Whether the process of a lock file's id is a build that still runs (an id of a build that is
// gone may be another program's by now).
bool BuildAlive(long pid) {
    if (pid <= 0 || (::kill(static_cast<pid_t>(pid), 0) != 0 && errno != EPERM)) return false;
    return pid == ::getpid() || CommandOf(pid) == "Tonewright";
}

// The process holding a `flock` on the file of this device and inode, by /proc/locks (which names
// it whoever owns the file); 0 when none does or it cannot be told.
long FlockHolderOf(const struct stat& file) {
    std::ifstream locks("/proc/locks");
    for (std::string line; std::getline(locks, line);) {
        // "1: FLOCK  ADVISORY  WRITE 1234 08:02:131 0 EOF"; waiters are "1: -> FLOCK ...".
        char kind[16] = {}, mode[16] = {}, access[16] = {};
        long pid = 0;
        unsigned major = 0, minor = 0;
        uintmax_t inode = 0;
        const char* at = std::strchr(line.c_str(), ':');
        if (!at || line.find("->") != std::string::npos ||
            std::sscanf(at + 1, "%15s %15s %15s %ld %x:%x:%ju", kind, mode, access, &pid, &major, &minor, &inode) != 7)
            continue;
        if (std::strcmp(kind, "FLOCK") == 0 && major == ::major(file.st_dev) && minor == ::minor(file.st_dev) &&
            inode == file.st_ino && pid > 0)
            return pid;
    }
    return 0;
}

std::string KindOf(mode_t mode) {
    if (S_ISDIR(mode)) return "a folder";
    if (S_ISFIFO(mode)) return "a FIFO";
    if (S_ISLNK(mode)) return "a symbolic link";
    if (S_ISSOCK(mode)) return "a socket";
    if (S_ISCHR(mode) || S_ISBLK(mode)) return "a device";
    return "no regular file";
}

// Whether the open file is still the one at `path` (a holder that ended may have removed it).
bool StillNamed(int fd, const std::string& path) {
    struct stat open {
    }, named{};
    return ::fstat(fd, &open) == 0 && ::lstat(path.c_str(), &named) == 0 && open.st_dev == named.st_dev &&
           open.st_ino == named.st_ino;
}

}  // namespace

std::string BuildLockPath(const std::string& folder) {
    return folder + (folder.empty() || folder.back() != '/' ? "/" : "") + kLockName;
}

std::string RuntimeBuildLockPath(const std::string& folder) {
    struct stat info {};
    if (::stat(folder.c_str(), &info) != 0) return "";
    return RuntimeFolder() + "/Tonewright-build-" + std::to_string(info.st_dev) + "-" + std::to_string(info.st_ino) +
           ".lock";
}

S_LockCalls SetLockCalls(S_LockCalls calls) { return std::exchange(g_calls, calls); }

C_BuildLock::~C_BuildLock() {
    if (m_fd < 0) return;
    // Removed while still held, and only while the name is still this build's file: a build
    // waiting to open it finds it gone and makes its own.
    if (StillNamed(m_fd, m_path)) ::unlink(m_path.c_str());
    ::close(m_fd);
}

C_BuildLock::E_Take C_BuildLock::Take(const std::string& folder, std::string* holder, std::string* why) {
    const std::string inFolder = BuildLockPath(folder);
    std::string folderWhy;
    switch (TakeAt(inFolder, holder, &folderWhy)) {
    case E_At::Taken: return E_Take::Taken;
    case E_At::Held: return E_Take::Held;
    case E_At::Refused: *why = folderWhy; return E_Take::Refused;
    case E_At::NoFile: break;
    }
    // The folder takes no file: nothing of the build can be written there either, but two such
    // builds still take turns, in the user's lock folder.
    const std::string runtime = RuntimeBuildLockPath(folder);
    if (runtime.empty()) {
        *why = folderWhy + "; cannot look at " + folder + ": " + std::strerror(errno);
        return E_Take::Refused;
    }
    std::string runtimeWhy;
    switch (TakeAt(runtime, holder, &runtimeWhy)) {
    case E_At::Taken: return E_Take::Taken;
    case E_At::Held: return E_Take::Held;
    case E_At::Refused: *why = runtimeWhy; return E_Take::Refused;
    case E_At::NoFile: break;
    }
    *why = folderWhy + "; " + runtimeWhy;
    return E_Take::Refused;
}

C_BuildLock::E_At C_BuildLock::TakeAt(const std::string& path, std::string* holder, std::string* why) {
    const auto refuse = [&](const std::string& reason) {
        *why = "the build lock " + path + " " + reason;
        return E_At::Refused;
    };
    for (int attempt = 0; attempt < kAttempts; ++attempt) {
        // Only a file this build makes is ever written: never one at the name already.
        const int made = ::open(path.c_str(), O_RDWR | O_CREAT | O_EXCL | O_NOFOLLOW | O_CLOEXEC | O_NOCTTY, 0600);
        if (made >= 0) {
            ::fchmod(made, 0600);  // the umask may only take bits away
            // A system that grants no `flock` (some network file systems) leaves the exclusive
            // create as the lock; one held already is a build taking this new file for a left one.
            if (Flock(made, LOCK_EX | LOCK_NB) != 0 && errno == EWOULDBLOCK) {
                ::close(made);
                continue;
            }
            const std::string pid = std::to_string(::getpid()) + "\n";
            if (::pwrite(made, pid.data(), pid.size(), 0) != static_cast<ssize_t>(pid.size())) {
                const int error = errno;
                ::unlink(path.c_str());
                ::close(made);
                return refuse(std::string("cannot be written: ") + std::strerror(error));
            }
            m_fd = made;
            m_path = path;
            return E_At::Taken;
        }
        const int createError = errno;
        struct stat named {};
        if (::lstat(path.c_str(), &named) != 0) {
            if (errno == ENOENT && createError == EEXIST) continue;  // removed meanwhile
            *why = "cannot make the build lock " + path + ": " + std::strerror(createError);
            return E_At::NoFile;
        }
        // Something is at the name: it is judged without ever being opened for writing.
        if (!S_ISREG(named.st_mode)) return refuse("is " + KindOf(named.st_mode) + ", not a lock file of a build");
        if (named.st_uid != ::geteuid()) {
            const long pid = FlockHolderOf(named);
            if (pid > 0) {
                *holder = ProcessName(pid) + " of user " + UserName(named.st_uid);
                return E_At::Held;
            }
            return refuse("belongs to user " + UserName(named.st_uid) +
                          " and no build holds it: a build of that user that was stopped may have left it "
                          "(it may be removed when no build of this folder runs)");
        }
        if (named.st_nlink != 1)
            return refuse("has " + std::to_string(named.st_nlink) + " names (a hard link), not a lock file of a build");
        const int fd = ::open(path.c_str(), O_RDONLY | O_NOFOLLOW | O_NONBLOCK | O_CLOEXEC | O_NOCTTY);
        if (fd < 0) {
            if (errno == ENOENT) continue;
            return refuse(std::string("cannot be opened: ") + std::strerror(errno));
        }
        struct stat opened {};
        if (::fstat(fd, &opened) != 0 || opened.st_dev != named.st_dev || opened.st_ino != named.st_ino) {
            ::close(fd);  // replaced between the look and the open
            continue;
        }
        if ((named.st_mode & 07777) != 0600 && KeepsModes(fd)) {
            ::close(fd);
            char mode[8];
            std::snprintf(mode, sizeof mode, "%04o", static_cast<unsigned>(named.st_mode & 07777));
            return refuse(std::string("has mode ") + mode + ", not a lock file of a build (0600)");
        }
        const int locked = Flock(fd, LOCK_EX | LOCK_NB);
        if (locked != 0 && errno == EWOULDBLOCK) {
            const bool still = StillNamed(fd, path);
            const long pid = PidIn(fd) ? PidIn(fd) : FlockHolderOf(named);
            ::close(fd);
            if (!still) continue;
            *holder = pid > 0 ? ProcessName(pid) : "a build that has not said its process id yet";
            return E_At::Held;
        }
        // Not held here. Where `flock` does not exclude across spellings (or is not granted), a
        // holder is told by its process id; a file whose maker has not written its id yet is
        // waited for a moment.
        const long pid = PidIn(fd);
        if ((locked != 0 || !FlockExcludes(fd)) && BuildAlive(pid)) {
            ::close(fd);
            *holder = ProcessName(pid);
            return E_At::Held;
        }
        const auto age = std::chrono::system_clock::now() - std::chrono::system_clock::from_time_t(named.st_mtime);
        if (pid == 0 && age < kUnnamedGrace) {
            ::close(fd);
            std::this_thread::sleep_for(std::chrono::milliseconds(20));
            continue;
        }
        // Left by a build that is gone: removed (while this one holds it, so no other build takes
        // it over too) and made anew.
        if (StillNamed(fd, path) && ::unlink(path.c_str()) != 0 && errno != ENOENT) {
            const int error = errno;
            ::close(fd);
            return refuse(std::string("is left by a build that is gone and cannot be removed: ") +
                          std::strerror(error));
        }
        ::close(fd);
    }
    return refuse("was made and removed again and again by other builds");
}
