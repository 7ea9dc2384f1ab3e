/*
 * Runs a child program with input from /dev/null and its stdout and stderr sharing one pipe, and
 * reads that output as lines or raw chunks. Start spawns the child and keeps the pipe's read end.
 * Fill polls and reads into a LineCutter, which ReadLine splits at line ends and ReadChunk drains
 * whole. WaitFor reaps the child once and keeps its exit in m_exit, and m_collected stops
 * Terminate and the destructor from acting on a reaped pid.
 */
#include "PipedProcess.h"

#include <cerrno>
#include <chrono>
#include <csignal>
#include <cstring>
#include <fcntl.h>
#include <poll.h>
#include <spawn.h>
#include <sys/wait.h>
#include <thread>
#include <unistd.h>

extern char** environ;

namespace platform {

namespace {

bool IsLineEnd(char c) { return c == '\r' || c == '\n'; }

using Clock = std::chrono::steady_clock;

// Milliseconds left until `deadline`; -1 (no limit) when there is none.
int RemainingMs(bool limited, Clock::time_point deadline) {
    if (!limited) return -1;
    const auto left = std::chrono::duration_cast<std::chrono::milliseconds>(deadline - Clock::now()).count();
    // A passed deadline gives 0, which poll and WaitFor take as a check without waiting.
    return left > 0 ? static_cast<int>(left) : 0;
}

// The parent's environment with the "NAME=value" entries of `extra` put in place of (or beside)
// the parent's entries of the same name.
std::vector<std::string> MergedEnvironment(const std::vector<std::string>& extra) {
    std::vector<std::string> env;
    for (char** e = environ; e && *e; ++e) env.emplace_back(*e);
    for (const std::string& entry : extra) {
        // The name keeps its '=', so "PATH=/x" replaces "PATH=..." but not "PATHEXT=...".
        const std::string name = entry.substr(0, entry.find('=') + 1);
        bool replaced = false;
        for (std::string& existing : env) {
            if (existing.compare(0, name.size(), name) == 0) {
                existing = entry;
                replaced = true;
            }
        }
        if (!replaced) env.push_back(entry);
    }
    return env;
}

std::vector<char*> PointerList(std::vector<std::string>& texts) {
    std::vector<char*> list;
    // The pointers point into texts, which must outlive the list unchanged; the final null ends
    // the array.
    for (std::string& t : texts) list.push_back(t.data());
    list.push_back(nullptr);
    return list;
}

// Owns the spawn attribute objects for one start.
struct SpawnSetup {
    posix_spawn_file_actions_t actions;
    posix_spawnattr_t attributes;
    SpawnSetup() {
        posix_spawn_file_actions_init(&actions);
        posix_spawnattr_init(&attributes);
    }
    ~SpawnSetup() {
        posix_spawn_file_actions_destroy(&actions);
        posix_spawnattr_destroy(&attributes);
    }
    SpawnSetup(const SpawnSetup&) = delete;
    SpawnSetup& operator=(const SpawnSetup&) = delete;
};

}  // namespace

void LineCutter::Feed(const char* bytes, size_t count) { m_pending.append(bytes, count); }

bool LineCutter::Next(std::string* line) {
    // Line ends at the front close a line that was already returned (or open the output): a run
    // of them is one break, so they never make an empty line.
    size_t start = 0;
    while (start < m_pending.size() && IsLineEnd(m_pending[start])) ++start;
    size_t end = start;
    while (end < m_pending.size() && !IsLineEnd(m_pending[end])) ++end;
    // No line end after the text: for "\n\nab" the breaks are dropped and "ab" waits for more
    // bytes.
    if (end == m_pending.size()) {
        m_pending.erase(0, start);
        return false;
    }
    // For "ab\r\ncd" the line is "ab" and the whole "\r\n" run goes, leaving "cd".
    line->assign(m_pending, start, end - start);
    while (end < m_pending.size() && IsLineEnd(m_pending[end])) ++end;
    m_pending.erase(0, end);
    return true;
}

bool LineCutter::Rest(std::string* line) {
    if (Next(line)) return true;
    if (m_pending.empty()) return false;
    // At end of output a last line without a line end is returned once; afterwards Rest answers
    // false.
    line->swap(m_pending);
    m_pending.clear();
    return true;
}

PipedProcess::~PipedProcess() {
    Close();
    // WaitFor(0) is one non-blocking reap: a child that has ended is collected, one still running
    // is left alone.
    if (m_pid > 0 && !m_collected) {
        ProcessExit ignored;
        WaitFor(0, &ignored);
    }
}

bool PipedProcess::Start(const std::string& program, const std::vector<std::string>& args,
                         const PipedProcessOptions& options, std::string* error) {
    Close();
    if (m_pid > 0 && !m_collected) {
        ProcessExit ignored;
        WaitFor(0, &ignored);
    }
    m_pid = -1;
    m_collected = false;
    m_exit = {};
    auto fail = [&](const std::string& why) {
        if (error) *error = why;
        return false;
    };
    if (program.empty()) return fail("no program to start");

    int fds[2];
    // Both ends are close-on-exec; the dup2 actions give the program copies without the flag, on 1
    // and 2 only.
    if (pipe2(fds, O_CLOEXEC) != 0) return fail(std::string("cannot make a pipe: ") + std::strerror(errno));

    SpawnSetup setup;
    // Standard input is /dev/null, so a program that asks for input sees end of file instead of
    // waiting.
    posix_spawn_file_actions_addopen(&setup.actions, 0, "/dev/null", O_RDONLY, 0);
    posix_spawn_file_actions_adddup2(&setup.actions, fds[1], 1);
    posix_spawn_file_actions_adddup2(&setup.actions, fds[1], 2);
    if (!options.workingFolder.empty())
        posix_spawn_file_actions_addchdir_np(&setup.actions, options.workingFolder.c_str());

    // The child starts with no signal blocked and the usual dispositions, whatever this thread
    // blocks or the program ignores (a build tool that ignores SIGPIPE would never stop writing).
    short flags = POSIX_SPAWN_SETSIGMASK | POSIX_SPAWN_SETSIGDEF;
    sigset_t mask, defaults;
    sigemptyset(&mask);
    sigemptyset(&defaults);
    for (int sig : {SIGPIPE, SIGINT, SIGTERM, SIGQUIT, SIGHUP, SIGCHLD}) sigaddset(&defaults, sig);
    posix_spawnattr_setsigmask(&setup.attributes, &mask);
    posix_spawnattr_setsigdefault(&setup.attributes, &defaults);
    if (options.ownProcessGroup) {
        flags |= POSIX_SPAWN_SETPGROUP;
        // Group 0 makes the child lead a new group whose id is its own pid, which Terminate then
        // signals as a whole.
        posix_spawnattr_setpgroup(&setup.attributes, 0);
    }
    posix_spawnattr_setflags(&setup.attributes, flags);

    std::vector<std::string> argTexts;
    argTexts.push_back(program);
    argTexts.insert(argTexts.end(), args.begin(), args.end());
    std::vector<char*> argv = PointerList(argTexts);
    std::vector<std::string> envTexts = MergedEnvironment(options.extraEnv);
    std::vector<char*> envp = PointerList(envTexts);

    pid_t pid = -1;
    // A name without '/' is searched on PATH by posix_spawnp; one with '/' is used as given.
    const bool onPath = program.find('/') == std::string::npos;
    const int rc =
        onPath ? posix_spawnp(&pid, program.c_str(), &setup.actions, &setup.attributes, argv.data(), envp.data())
               : posix_spawn(&pid, program.c_str(), &setup.actions, &setup.attributes, argv.data(), envp.data());
    // The parent's write end is closed at once, so the read end reaches end of output once the
    // child and its descendants close theirs.
    close(fds[1]);
    if (rc != 0) {
        close(fds[0]);
        std::string why = "cannot start " + program;
        if (!options.workingFolder.empty()) why += " in " + options.workingFolder;
        return fail(why + ": " + std::strerror(rc));
    }
    m_pid = pid;
    m_fd = fds[0];
    m_ownGroup = options.ownProcessGroup;
    return true;
}

PipedRead PipedProcess::Fill(int timeoutMs) {
    if (m_fd < 0) return PipedRead::End;
    for (;;) {
        pollfd p{m_fd, POLLIN, 0};
        const int ready = poll(&p, 1, timeoutMs);
        if (ready < 0 && errno == EINTR) continue;  // a caller with a deadline recomputes it
        if (ready == 0) return PipedRead::Timeout;
        char buffer[kReadChunk];
        // A failed poll is handled like a failed read: the pipe is closed and End answered.
        const ssize_t n = ready < 0 ? -1 : read(m_fd, buffer, sizeof buffer);
        if (n < 0 && errno == EINTR) continue;
        if (n > 0) {
            m_cutter.Feed(buffer, static_cast<size_t>(n));
            return PipedRead::Line;
        }
        // End of output, or a failed read, which ends it as well.
        close(m_fd);
        m_fd = -1;
        return PipedRead::End;
    }
}

PipedRead PipedProcess::ReadLine(std::string* line, int timeoutMs) {
    const bool limited = timeoutMs >= 0;
    // One deadline covers the whole call, so several partial reads share the timeout; -1 lets each
    // Fill wait without limit.
    const Clock::time_point deadline = Clock::now() + std::chrono::milliseconds(limited ? timeoutMs : 0);
    for (;;) {
        if (m_cutter.Next(line)) return PipedRead::Line;
        const PipedRead got = Fill(RemainingMs(limited, deadline));
        if (got == PipedRead::Timeout) return got;
        if (got == PipedRead::End) return m_cutter.Rest(line) ? PipedRead::Line : PipedRead::End;
    }
}

PipedRead PipedProcess::ReadChunk(std::string* bytes, int timeoutMs) {
    // Bytes that ReadLine already buffered are handed over first; only an empty buffer calls Fill.
    if (m_cutter.Pending().empty()) {
        const PipedRead got = Fill(timeoutMs);
        if (got != PipedRead::Line) return got;
    }
    *bytes = m_cutter.Pending();
    m_cutter.Clear();
    return PipedRead::Line;
}

std::string PipedProcess::ReadAll() {
    std::string all, chunk;
    while (ReadChunk(&chunk) == PipedRead::Line) all += chunk;
    return all;
}

bool PipedProcess::WaitFor(int timeoutMs, ProcessExit* exit) {
    if (m_pid <= 0) return false;
    const bool limited = timeoutMs >= 0;
    const Clock::time_point deadline = Clock::now() + std::chrono::milliseconds(limited ? timeoutMs : 0);
    while (!m_collected) {
        int status = 0;
        // With a limit, waitpid is polled with WNOHANG every 5 ms until the deadline; without one
        // it blocks.
        const pid_t got = waitpid(m_pid, &status, limited ? WNOHANG : 0);
        if (got < 0) {
            if (errno == EINTR) continue;
            return false;  // not our child (any more): nothing to report
        }
        if (got == m_pid) {
            if (WIFEXITED(status)) {
                // exitCode is set only on a normal exit and signal only on a kill; the other
                // fields keep the values Start reset.
                m_exit.exited = true;
                m_exit.exitCode = WEXITSTATUS(status);
            } else if (WIFSIGNALED(status)) {
                m_exit.signal = WTERMSIG(status);
            }
            m_collected = true;
            break;
        }
        // Checked after one waitpid, so a timeout of 0 still collects a child that has already
        // ended.
        if (RemainingMs(limited, deadline) == 0) return false;
        std::this_thread::sleep_for(std::chrono::milliseconds(5));
    }
    *exit = m_exit;
    return true;
}

ProcessExit PipedProcess::Wait() {
    ProcessExit exit;
    WaitFor(-1, &exit);
    return exit;
}

bool PipedProcess::Terminate(int signal) {
    // Signals the whole process group when the child leads one, so what the program started is
    // reached too; a reaped child is never signalled.
    if (m_pid <= 0 || m_collected) return false;
    // A group leader that already ended but is not collected still holds its group id, so the
    // group cannot have been reused by someone else.
    return (m_ownGroup ? kill(-m_pid, signal) : kill(m_pid, signal)) == 0;
}

void PipedProcess::Close() {
    if (m_fd >= 0) close(m_fd);
    m_fd = -1;
    // Buffered output goes with the pipe; m_pid and the exit state stay for WaitFor.
    m_cutter.Clear();
}

}  // namespace platform
