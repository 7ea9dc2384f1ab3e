#include "ConverterRunner.h"

#include <cerrno>
#include <climits>
#include <cstring>
#include <fcntl.h>
#include <poll.h>
#include <spawn.h>
#include <sys/wait.h>
#include <unistd.h>

extern char** environ;

std::vector<std::string> C_OutputGrouper::Feed(const std::string& bytes) {
    std::vector<std::string> groups;
    m_partial += bytes;
    size_t start = 0;
    for (size_t end; (end = m_partial.find('\n', start)) != std::string::npos; start = end + 1) {
        const std::string line = m_partial.substr(start, end + 1 - start);
        const std::string bare = m_partial.substr(start, end - start);
        if (!m_closing.empty()) {
            m_document += line;
            if (bare == m_closing || bare == m_closing + "\r") {
                groups.push_back(m_document);
                m_document.clear();
                m_closing.clear();
            }
        } else if (bare == "Result:{" || bare == "Result:[") {
            m_document = line;
            m_closing = bare.back() == '{' ? "}" : "]";
        } else {
            groups.push_back(line);
        }
    }
    m_partial.erase(0, start);
    return groups;
}

std::string C_OutputGrouper::Flush() {
    std::string rest = m_document + m_partial;
    if (!rest.empty() && rest.back() != '\n') rest += '\n';
    m_document.clear();
    m_partial.clear();
    m_closing.clear();
    return rest;
}

C_ConverterRunner::~C_ConverterRunner() {
    for (S_Child& child : m_children) {
        if (child.fd >= 0) close(child.fd);
    }
    Wait();
}

bool C_ConverterRunner::Start(const std::string& program, const std::vector<std::string>& args, int count,
                              std::string* error) {
    std::vector<char*> argv;
    argv.push_back(const_cast<char*>(program.c_str()));
    for (const std::string& a : args) argv.push_back(const_cast<char*>(a.c_str()));
    argv.push_back(nullptr);

    for (int i = 0; i < count; ++i) {
        int fds[2];
        if (pipe2(fds, O_CLOEXEC) != 0) {
            if (error) *error = std::string("cannot make a pipe: ") + std::strerror(errno);
            return false;
        }
        posix_spawn_file_actions_t actions;
        posix_spawn_file_actions_init(&actions);
        posix_spawn_file_actions_adddup2(&actions, fds[1], 1);
        posix_spawn_file_actions_adddup2(&actions, fds[1], 2);
        posix_spawn_file_actions_addopen(&actions, 0, "/dev/null", O_RDONLY, 0);
        pid_t pid = -1;
        const int rc = posix_spawn(&pid, program.c_str(), &actions, nullptr, argv.data(), environ);
        posix_spawn_file_actions_destroy(&actions);
        close(fds[1]);
        if (rc != 0) {
            close(fds[0]);
            if (error) *error = "cannot start " + program + ": " + std::strerror(rc);
            return false;
        }
        S_Child child;
        child.pid = pid;
        child.fd = fds[0];
        m_children.push_back(std::move(child));
    }
    return true;
}

void C_ConverterRunner::Relay(const std::function<void(const std::string&)>& sink) {
    for (;;) {
        std::vector<pollfd> fds;
        std::vector<S_Child*> owners;
        for (S_Child& child : m_children) {
            if (child.fd < 0) continue;
            fds.push_back({child.fd, POLLIN, 0});
            owners.push_back(&child);
        }
        if (fds.empty()) return;
        if (poll(fds.data(), fds.size(), -1) < 0) {
            if (errno == EINTR) continue;
            return;
        }
        for (size_t i = 0; i < fds.size(); ++i) {
            if (fds[i].revents == 0) continue;
            S_Child& child = *owners[i];
            char buffer[4096];
            const ssize_t n = read(child.fd, buffer, sizeof buffer);
            if (n < 0 && errno == EINTR) continue;
            if (n > 0) {
                for (const std::string& group : child.grouper.Feed(std::string(buffer, static_cast<size_t>(n))))
                    sink(group);
                continue;
            }
            const std::string rest = child.grouper.Flush();
            if (!rest.empty()) sink(rest);
            close(child.fd);
            child.fd = -1;
        }
    }
}

std::vector<S_ChildExit> C_ConverterRunner::Wait() {
    std::vector<S_ChildExit> exits;
    for (S_Child& child : m_children) {
        S_ChildExit result;
        if (child.pid > 0) {
            int status = 0;
            while (waitpid(child.pid, &status, 0) < 0 && errno == EINTR) {
            }
            if (WIFEXITED(status)) {
                result.exited = true;
                result.exitCode = WEXITSTATUS(status);
            } else if (WIFSIGNALED(status)) {
                result.signal = WTERMSIG(status);
            }
            child.pid = -1;
        }
        exits.push_back(result);
    }
    return exits;
}

std::string ProgramFolder() {
    char path[PATH_MAX];
    const ssize_t n = readlink("/proc/self/exe", path, sizeof path - 1);
    if (n <= 0) return ".";
    std::string full(path, static_cast<size_t>(n));
    const size_t sep = full.rfind('/');
    return sep == std::string::npos || sep == 0 ? "/" : full.substr(0, sep);
}

std::vector<pid_t> C_ConverterRunner::Pids() const {
    std::vector<pid_t> pids;
    for (const S_Child& child : m_children) pids.push_back(child.pid);
    return pids;
}
