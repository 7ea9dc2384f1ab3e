// States of another process that a test can see, for tests that stop, kill or race a child: read
// from /proc, so a test waits for the state itself rather than for a time that a loaded machine
// stretches. WaitForState polls one of them until it holds or its deadline passes.
//
//   ASSERT_TRUE(testing_support::WaitForState([&] { return CatchesSignal(pid, SIGTERM); }, 60000))
//       << "the feed never set up its SIGTERM handler";
#pragma once

#include <sys/types.h>
#include <unistd.h>

#include <chrono>
#include <fstream>
#include <functional>
#include <sstream>
#include <string>
#include <thread>

namespace testing_support {

// True once `state` holds, checked every few milliseconds; false when `deadlineMs` passed first.
inline bool WaitForState(const std::function<bool()>& state, int deadlineMs) {
    const auto deadline = std::chrono::steady_clock::now() + std::chrono::milliseconds(deadlineMs);
    for (;;) {
        if (state()) return true;
        if (std::chrono::steady_clock::now() > deadline) return false;
        std::this_thread::sleep_for(std::chrono::milliseconds(2));
    }
}

// True when the process has a handler of its own for `signal` (its "SigCgt" mask in
// /proc/<pid>/status).
inline bool CatchesSignal(pid_t pid, int signal) {
    std::ifstream status("/proc/" + std::to_string(pid) + "/status");
    for (std::string line; std::getline(status, line);) {
        if (line.rfind("SigCgt:", 0) != 0) continue;
        const unsigned long long mask = std::stoull(line.substr(7), nullptr, 16);
        return (mask >> (signal - 1)) & 1;
    }
    return false;
}

// True when the process waits for an flock another process holds (a "->" line of /proc/locks).
inline bool WaitsForFileLock(pid_t pid) {
    std::ifstream locks("/proc/locks");
    for (std::string line; std::getline(locks, line);) {
        std::istringstream fields(line);
        std::string number, arrow, kind, mode, access;
        long owner = 0;
        if (fields >> number >> arrow >> kind >> mode >> access >> owner && arrow == "->" && kind == "FLOCK" &&
            owner == pid)
            return true;
    }
    return false;
}

// True when the process has ended: gone, or a zombie that nobody has collected yet.
inline bool HasEnded(pid_t pid) {
    std::ifstream stat("/proc/" + std::to_string(pid) + "/stat");
    std::string content;
    if (!std::getline(stat, content)) return true;
    const size_t close = content.rfind(')');
    return close != std::string::npos && content.size() > close + 2 &&
           (content[close + 2] == 'Z' || content[close + 2] == 'X');
}

}  // namespace testing_support
