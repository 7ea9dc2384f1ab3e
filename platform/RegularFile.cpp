/*
 * Opens and reads only regular files. Every open goes through OpenRegularFileDescriptor, which
 * opens without blocking, checks the kind of file on the descriptor itself and then clears
 * O_NONBLOCK; OpenRegularFile and ReadRegularFile build on it. NoRegularFileReason turns stat and
 * lstat results into a message, using ResolveWriteTarget and FileKindName from SafeReplace.
 * ReadInStretches splits one positioned read into 8 MiB stretches handed to ShareOut, and all
 * stretches share one failure code.
 */
#include "RegularFile.h"

#include "Processors.h"
#include "SafeReplace.h"

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <algorithm>
#include <atomic>
#include <cerrno>
#include <cstring>

namespace platform {

int OpenRegularFileDescriptor(const std::string& path, std::string* why) {
    // O_NONBLOCK makes the open of a FIFO with no writer return at once, so fstat can refuse it
    // instead of the open waiting.
    const int fd = ::open(path.c_str(), O_RDONLY | O_NONBLOCK | O_CLOEXEC);
    if (fd < 0) {
        if (why) *why = std::strerror(errno);
        return -1;
    }
    struct stat st {};
    // fstat on the open descriptor checks the very file that was opened, not whatever the path
    // names afterwards.
    const bool inspected = ::fstat(fd, &st) == 0;
    if (!inspected || !S_ISREG(st.st_mode)) {
        ::close(fd);
        if (why) *why = inspected ? "not a regular file" : "cannot be inspected";
        errno = EINVAL;
        return -1;
    }
    // Reads of a regular file never wait anyway; the flag goes so later users see a plain file.
    const int flags = ::fcntl(fd, F_GETFL);
    if (flags >= 0) ::fcntl(fd, F_SETFL, flags & ~O_NONBLOCK);
    return fd;
}

std::FILE* OpenRegularFile(const std::string& path, std::string* why) {
    const int fd = OpenRegularFileDescriptor(path, why);
    if (fd < 0) return nullptr;
    std::FILE* file = ::fdopen(fd, "rb");
    if (!file) {
        // errno is saved first because close may change it.
        const int error = errno;
        ::close(fd);
        if (why) *why = std::strerror(error);
        errno = error;
    }
    return file;
}

bool ReadRegularFile(const std::string& path, std::string* bytes, std::string* why) {
    bytes->clear();
    const int fd = OpenRegularFileDescriptor(path, why);
    if (fd < 0) return false;
    char buffer[65536];
    for (;;) {
        const ssize_t got = ::read(fd, buffer, sizeof buffer);
        if (got == 0) break;
        if (got < 0) {
            if (errno == EINTR) continue;
            const int error = errno;
            ::close(fd);
            // Bytes read before the error are dropped, so a failed read leaves the output empty.
            bytes->clear();
            if (why) *why = std::strerror(error);
            errno = error;
            return false;
        }
        bytes->append(buffer, static_cast<size_t>(got));
    }
    ::close(fd);
    return true;
}

bool IsRegularFile(const std::string& path) {
    struct stat st {};
    return ::stat(path.c_str(), &st) == 0 && S_ISREG(st.st_mode);
}

std::string NoRegularFileReason(const std::string& path) {
    struct stat st {};
    if (::stat(path.c_str(), &st) == 0)
        return S_ISREG(st.st_mode) ? "" : std::string("it is ") + FileKindName(st.st_mode);
    const int error = errno;
    // stat failed; lstat tells whether the path is itself a link whose end cannot be reached.
    if (::lstat(path.c_str(), &st) != 0 || !S_ISLNK(st.st_mode))
        return error == ENOENT ? "there is no such file" : std::strerror(error);
    if (error == ELOOP) return "it is a symbolic link in a loop";
    if (error == ENOENT) return "it is a symbolic link to " + ResolveWriteTarget(path) + ", which does not exist";
    return "it is a symbolic link that cannot be followed: " + std::string(std::strerror(error));
}

int ReadInStretches(int fd, void* bytes, size_t size, uint64_t offset) {
    constexpr size_t kStretch = size_t{8} << 20;
    if (size == 0) return 0;
    auto* to = static_cast<uint8_t*>(bytes);
    std::atomic<int> failure{0};
    const auto readStretch = [&](size_t j) {
        // Each stretch stops early once any stretch has recorded a failure.
        for (size_t at = j * kStretch, end = std::min(size, at + kStretch); at < end && failure.load() == 0;) {
            const ssize_t got = ::pread(fd, to + at, end - at, static_cast<off_t>(offset + at));
            if (got < 0 && errno == EINTR) continue;
            if (got <= 0) {
                int expected = 0;
                // Only the first failure is kept; a zero-byte read means the file ended early
                // (-1), and an errno of 0 becomes EIO.
                failure.compare_exchange_strong(expected, got < 0 ? (errno ? errno : EIO) : -1);
            } else {
                at += static_cast<size_t>(got);
            }
        }
    };
    // The count rounds up: 20 MiB gives (20 + 8 - 1) / 8 = 3 stretches, covering 0–8, 8–16 and
    // 16–20 MiB.
    ShareOut((size + kStretch - 1) / kStretch,
             [&] {
                 readStretch(0);
                 return failure.load() == 0;
             },
             readStretch);
    return failure.load();
}

}  // namespace platform
