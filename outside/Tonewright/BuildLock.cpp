#include "BuildLock.h"

#include "platform/NamedLock.h"

#include <fcntl.h>
#include <sys/file.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>
#include <cstdlib>
#include <cstring>
#include <fstream>

namespace {

// "process 1234 (Tonewright)" of the process id the holder wrote; its name when it can be read.
std::string HolderOf(int fd) {
    char text[32] = {};
    const ssize_t got = ::pread(fd, text, sizeof text - 1, 0);
    const long pid = got > 0 ? std::strtol(text, nullptr, 10) : 0;
    if (pid <= 0) return "a process that has not said its id yet";
    std::string name;
    std::ifstream comm("/proc/" + std::to_string(pid) + "/comm");
    std::getline(comm, name);
    return "process " + std::to_string(pid) + (name.empty() ? "" : " (" + name + ")");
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
    struct stat info {};
    if (::stat(folder.c_str(), &info) != 0) return "";
    return RuntimeFolder() + "/Tonewright-build-" + std::to_string(info.st_dev) + "-" + std::to_string(info.st_ino) +
           ".lock";
}

C_BuildLock::~C_BuildLock() {
    if (m_fd < 0) return;
    // Removed while still held: a build waiting to open it finds it gone and makes its own.
    ::unlink(m_path.c_str());
    ::close(m_fd);
}

C_BuildLock::E_Take C_BuildLock::Take(const std::string& folder, std::string* holder, std::string* why) {
    m_path = BuildLockPath(folder);
    if (m_path.empty()) {
        *why = "no build lock: cannot look at " + folder + ": " + std::strerror(errno);
        return E_Take::NoLock;
    }
    // A holder that ends removes the file: the lock is had on the file still at the name.
    for (int attempt = 0; attempt < 100; ++attempt) {
        // Never through a link planted at the name; only a file of this user that no one else may write.
        const int fd = ::open(m_path.c_str(), O_RDWR | O_CREAT | O_NOFOLLOW | O_NONBLOCK | O_CLOEXEC | O_NOCTTY, 0600);
        std::string untrusted;
        if (fd < 0 || !IsOwnedAndPrivate(fd, &untrusted)) {
            *why = "no build lock: " + m_path + ": " + (fd < 0 ? std::strerror(errno) : untrusted);
            if (fd >= 0) ::close(fd);
            return E_Take::NoLock;
        }
        int taken;
        while ((taken = ::flock(fd, LOCK_EX | LOCK_NB)) != 0 && errno == EINTR) {}
        if (taken != 0) {
            const int error = errno;
            if (error == EWOULDBLOCK) *holder = HolderOf(fd);
            else *why = "no build lock: " + m_path + ": " + std::strerror(error);
            ::close(fd);
            return error == EWOULDBLOCK ? E_Take::Held : E_Take::NoLock;
        }
        if (!StillNamed(fd, m_path)) {
            ::close(fd);
            continue;
        }
        m_fd = fd;
        const std::string pid = std::to_string(::getpid()) + "\n";
        if (::ftruncate(m_fd, 0) != 0 || ::pwrite(m_fd, pid.data(), pid.size(), 0) != static_cast<ssize_t>(pid.size()))
            *why = "the build lock " + m_path + " does not name this build: " + std::strerror(errno);
        return E_Take::Taken;
    }
    *why = "no build lock: " + m_path + " was removed again and again";
    return E_Take::NoLock;
}
