// A full disk for the tests, without a file system of its own: preloaded into the programs a test
// runs (FullDisk.h), it fails with ENOSPC, as a full disk does, every write that would make a
// regular file of one folder longer than a given size. Other files, pipes and terminals are
// written as usual. It also stands for a file system that keeps no file modes (FAT, exFAT, FUSE):
// fchmod of a regular file of a folder fails with ENOSYS. Built without the sanitizers: it is
// preloaded before their runtime.
#include <dlfcn.h>
#include <fcntl.h>
#include <sys/stat.h>
#include <sys/types.h>
#include <unistd.h>

#include <cerrno>
#include <cstdlib>
#include <cstring>
#include <string>

namespace {

using WriteFn = ssize_t (*)(int, const void*, size_t);
using PwriteFn = ssize_t (*)(int, const void*, size_t, off_t);

// Whether `fd` is a regular file right in `folder` (null: no folder).
bool InFolder(int fd, const char* folder) {
    if (!folder) return false;
    struct stat st {};
    if (::fstat(fd, &st) != 0 || !S_ISREG(st.st_mode)) return false;
    char link[4096];
    const std::string self = "/proc/self/fd/" + std::to_string(fd);
    const ssize_t n = ::readlink(self.c_str(), link, sizeof link - 1);
    if (n <= 0) return false;
    const std::string path(link, static_cast<size_t>(n));
    const std::string prefix = std::string(folder) + "/";
    return path.compare(0, prefix.size(), prefix) == 0 && path.find('/', prefix.size()) == std::string::npos;
}

// FULL_DISK_FOLDER: the folder whose files fill up; FULL_DISK_BYTES: how long one may grow.
bool Overfills(int fd, off_t end) {
    const char* bytes = std::getenv("FULL_DISK_BYTES");
    return bytes && end > std::atoll(bytes) && InFolder(fd, std::getenv("FULL_DISK_FOLDER"));
}

}  // namespace

extern "C" ssize_t write(int fd, const void* data, size_t size) {
    static const auto real = reinterpret_cast<WriteFn>(::dlsym(RTLD_NEXT, "write"));
    const off_t at = ::lseek(fd, 0, SEEK_CUR);
    if (at >= 0 && Overfills(fd, at + static_cast<off_t>(size))) {
        errno = ENOSPC;
        return -1;
    }
    return real(fd, data, size);
}

extern "C" ssize_t pwrite(int fd, const void* data, size_t size, off_t offset) {
    static const auto real = reinterpret_cast<PwriteFn>(::dlsym(RTLD_NEXT, "pwrite"));
    if (Overfills(fd, offset + static_cast<off_t>(size))) {
        errno = ENOSPC;
        return -1;
    }
    return real(fd, data, size, offset);
}

extern "C" ssize_t pwrite64(int fd, const void* data, size_t size, off_t offset) {
    static const auto real = reinterpret_cast<PwriteFn>(::dlsym(RTLD_NEXT, "pwrite64"));
    if (Overfills(fd, offset + static_cast<off_t>(size))) {
        errno = ENOSPC;
        return -1;
    }
    return real(fd, data, size, offset);
}

// NO_MODES_FOLDER: the folder whose files keep no modes.
extern "C" int fchmod(int fd, mode_t mode) {
    using FchmodFn = int (*)(int, mode_t);
    static const auto real = reinterpret_cast<FchmodFn>(::dlsym(RTLD_NEXT, "fchmod"));
    if (InFolder(fd, std::getenv("NO_MODES_FOLDER"))) {
        errno = ENOSYS;
        return -1;
    }
    return real(fd, mode);
}
