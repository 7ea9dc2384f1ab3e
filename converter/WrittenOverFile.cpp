/*
 * Reuses one intermediate file per job folder. OpenWrittenOver renames the folder's spare to the
 * job's path and writes over it without emptying it first. CloseWrittenOver then cuts the file to
 * the bytes written, and KeepAsSpare renames it back. Only a regular file is reused; anything else
 * found under the spare name is removed, and a new file is created exclusively.
 */
#include "WrittenOverFile.h"

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <filesystem>

std::FILE* OpenWrittenOver(const std::string& folder, const std::string& path) {
    const std::string spare = folder + kSpareFileName;
    int fd = -1;
    if (::rename(spare.c_str(), path.c_str()) == 0) {
        fd = ::open(path.c_str(), O_WRONLY | O_NOFOLLOW | O_CLOEXEC);
        struct stat st {};
        if (fd >= 0 && (::fstat(fd, &st) != 0 || !S_ISREG(st.st_mode))) {
            ::close(fd);
            fd = -1;
        }
        std::error_code ec;
        // remove_all also clears a directory or link renamed into place, so the O_EXCL create
        // below can succeed.
        if (fd < 0) std::filesystem::remove_all(path, ec);
    }
    if (fd < 0) fd = ::open(path.c_str(), O_WRONLY | O_CREAT | O_EXCL | O_NOFOLLOW | O_CLOEXEC, 0666);
    if (fd < 0) return nullptr;
    std::FILE* out = ::fdopen(fd, "wb");  // keeps the file's bytes: it is never emptied first
    if (!out) ::close(fd);
    return out;
}

bool CloseWrittenOver(std::FILE* out) {
    bool ok = std::fflush(out) == 0 && !std::ferror(out);
    const off_t end = ok ? ::ftello(out) : -1;
    // Truncating at the write position drops the tail of an earlier, longer file: 10 KB written
    // over a 50 KB spare leaves 10 KB.
    ok = ok && end >= 0 && ::ftruncate(::fileno(out), end) == 0;
    return std::fclose(out) == 0 && ok;
}

bool KeepAsSpare(const std::string& folder, const std::string& path) {
    const std::string spare = folder + kSpareFileName;
    struct stat st {};
    // An existing spare, even a link, keeps its place and this file is not moved.
    if (::lstat(path.c_str(), &st) != 0 || !S_ISREG(st.st_mode) || ::lstat(spare.c_str(), &st) == 0) return false;
    return ::rename(path.c_str(), spare.c_str()) == 0;
}
