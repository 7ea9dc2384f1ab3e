// Writing a whole byte string to a file descriptor, for the small child programs the tests start
// (each write goes out at once, so output and error interleave as written).
#pragma once

#include <string>
#include <unistd.h>

namespace testing_support {

inline void WriteAll(int fd, const std::string& bytes) {
    size_t done = 0;
    while (done < bytes.size()) {
        const ssize_t n = write(fd, bytes.data() + done, bytes.size() - done);
        if (n <= 0) return;
        done += static_cast<size_t>(n);
    }
}

}  // namespace testing_support
