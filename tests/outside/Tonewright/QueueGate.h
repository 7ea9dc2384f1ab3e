// Holds a running build's job queue shut, as a converter holds it while it takes a job: the
// queue's lock, taken once the build tool has put its job document in. While the test holds it no
// converter takes a job, so the build still has the jobs the queue held then, and a signal sent
// meanwhile stops a build that has work queued, however fast the converters are.
//
//   tonewright_test::QueueGate gate(tool.Pid());
//   ASSERT_TRUE(gate.HoldWithJobs(&jobs, &why)) << why;
//   ::kill(tool.Pid(), SIGTERM);
//   ... the tool's end ...
//   gate.Release();
#pragma once

#include "platform/NamedLock.h"
#include "platform/ShmQueue.h"

#include <fcntl.h>
#include <sys/file.h>
#include <unistd.h>

#include <chrono>
#include <string>
#include <thread>

namespace tonewright_test {

// The job queue a build tool of this process id makes.
inline std::string QueueToken(pid_t tool) {
    return "resforgeRVB" + std::to_string(tool) + "/ResFileList/Proc" + std::to_string(tool);
}

class QueueGate {
public:
    explicit QueueGate(pid_t tool) : token_(QueueToken(tool)) {}
    ~QueueGate() { Release(); }
    QueueGate(const QueueGate&) = delete;
    QueueGate& operator=(const QueueGate&) = delete;

    // Takes the queue's lock once the document is in, and keeps it while the queue holds jobs
    // (`jobs` of them). False, with what it waited for, when the queue ran dry first or no
    // document came before the deadline.
    bool HoldWithJobs(size_t* jobs, std::string* why, std::chrono::seconds deadline = std::chrono::seconds(60)) {
        const std::string lock = NamedLockPath(QueueMutexName(token_));
        const auto end = std::chrono::steady_clock::now() + deadline;
        while (std::chrono::steady_clock::now() < end) {
            if (fd_ < 0) fd_ = ::open(lock.c_str(), O_RDWR | O_NOFOLLOW | O_CLOEXEC);
            // The lock is free between the queue's making and the tool's taking it, before the
            // document is in: an empty block is let go for the tool.
            std::string text;
            if (fd_ >= 0 && ::flock(fd_, LOCK_EX | LOCK_NB) == 0) {
                if (ReadSharedText(QueueBlockName(token_), text) == E_NamedObjectOpen::Ok && !text.empty()) {
                    *jobs = Count(text, "\"ResFile\"");
                    if (*jobs > 0) return true;
                    *why = "the converters took every job of " + token_ + " before the test held its lock";
                    Release();
                    return false;
                }
                ::flock(fd_, LOCK_UN);
            }
            std::this_thread::sleep_for(std::chrono::milliseconds(1));
        }
        *why = "no job document in the queue " + token_ + " (lock file " + lock + ") within " +
               std::to_string(deadline.count()) + " s";
        return false;
    }

    // Lets the queue go (the converters, if any are left, take their jobs again).
    void Release() {
        if (fd_ >= 0) ::close(fd_);
        fd_ = -1;
    }

private:
    static size_t Count(const std::string& text, const std::string& what) {
        size_t n = 0;
        for (size_t at = text.find(what); at != std::string::npos; at = text.find(what, at + 1)) ++n;
        return n;
    }

    std::string token_;
    int fd_ = -1;
};

}  // namespace tonewright_test
