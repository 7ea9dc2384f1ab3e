// The peak resident memory of a piece of work, measured in a child process: the work runs in a
// fork of the benchmark and the child's own peak comes back from wait4 (the child starts with the
// pages the benchmark had, so keep large inputs on disk rather than in memory when forking).
#pragma once

#include <sys/resource.h>
#include <sys/wait.h>
#include <unistd.h>

#include <cstdint>
#include <cstdlib>

// Runs work() in a child and answers the child's peak resident size in bytes; 0 when the child
// could not be made or did not end with status 0 (work() answering false).
template <typename Work>
int64_t ChildPeakBytes(Work work) {
    const pid_t child = fork();
    if (child < 0) return 0;
    if (child == 0) _exit(work() ? 0 : 1);
    int status = 0;
    rusage usage{};
    if (wait4(child, &status, 0, &usage) != child || !WIFEXITED(status) || WEXITSTATUS(status) != 0) return 0;
    return static_cast<int64_t>(usage.ru_maxrss) * 1024;
}
