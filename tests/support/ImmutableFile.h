// A file the system refuses to change or replace, even for the superuser: its immutable flag
// (FS_IMMUTABLE_FL, what `chattr +i` sets). A test that needs a write refused with EPERM sets it
// and clears it again (the test's folder cannot be removed otherwise); where the file system or
// the user cannot set it, SetImmutable answers false and the test skips.
//
//   if (!testing_support::SetImmutable(file, true)) GTEST_SKIP() << "no immutable files here";
//   ...
//   testing_support::SetImmutable(file, false);
#pragma once

#include <fcntl.h>
#include <linux/fs.h>
#include <sys/ioctl.h>
#include <unistd.h>

#include <filesystem>

namespace testing_support {

// Sets or clears the flag: false when the file system or the user cannot.
inline bool SetImmutable(const std::filesystem::path& file, bool on) {
    const int fd = ::open(file.c_str(), O_RDONLY | O_NONBLOCK);
    if (fd < 0) return false;
    int flags = 0;
    bool done = ::ioctl(fd, FS_IOC_GETFLAGS, &flags) == 0;
    if (done) {
        flags = on ? (flags | FS_IMMUTABLE_FL) : (flags & ~FS_IMMUTABLE_FL);
        done = ::ioctl(fd, FS_IOC_SETFLAGS, &flags) == 0;
    }
    ::close(fd);
    return done;
}

}  // namespace testing_support
