#include "McppRunner.h"

// The library is C and its header says nothing of C++ linkage.
extern "C" {
#include <mcpp_lib.h>
}

#include <fcntl.h>
#include <sys/prctl.h>
#include <sys/resource.h>
#include <sys/wait.h>
#include <unistd.h>

#include <cerrno>
#include <csignal>
#include <cstdarg>
#include <cstdint>
#include <cstdio>
#include <cstring>

std::string FirstMcppError(const std::string& errorStream) {
    size_t start = 0;
    while (start < errorStream.size()) {
        size_t end = errorStream.find('\n', start);
        if (end == std::string::npos) end = errorStream.size();
        const std::string line = errorStream.substr(start, end - start);
        if (line.find(": error: ") != std::string::npos || line.find(": fatal error: ") != std::string::npos) {
            const size_t first = line.find_first_not_of(" \t");
            const size_t last = line.find_last_not_of(" \t\r");
            return line.substr(first, last - first + 1);
        }
        start = end + 1;
    }
    return {};
}

namespace {

bool WriteAll(int fd, const void* data, size_t size) {
    const char* at = static_cast<const char*>(data);
    while (size > 0) {
        const ssize_t wrote = write(fd, at, size);
        if (wrote < 0 && errno == EINTR) continue;
        if (wrote <= 0) return false;
        at += wrote;
        size -= static_cast<size_t>(wrote);
    }
    return true;
}

// The child's report: the status, then the output and the first error line, each as a length
// and its bytes.
void SendBuffer(int fd, const std::string& text) {
    const uint64_t size = text.size();
    if (WriteAll(fd, &size, sizeof size) && size) WriteAll(fd, text.data(), size);
}

// What the preprocessor writes, taken in the child: the whole output, and of the error stream only
// its first error line. Some texts make it write a message with the whole line for every bad byte
// or nested comment opener (gigabytes for one 64 KB line): after the first error nothing more of the
// stream is formatted or kept, and no line is kept beyond kLongestLine bytes.
class C_McppSink {
public:
    static constexpr size_t kLongestLine = 4096;

    static void Put(OUTDEST od, const char* text, size_t size) {
        if (od == OUT) {
            output_.append(text, size);
        } else if (od == ERR && error_.empty()) {
            for (size_t i = 0; i < size && error_.empty(); ++i) {
                if (text[i] == '\n') {
                    error_ = FirstMcppError(line_);
                    line_.clear();
                } else if (line_.size() < kLongestLine) {
                    line_ += text[i];
                }
            }
        }
    }
    static bool Wanted(OUTDEST od) { return od == OUT || (od == ERR && error_.empty()); }
    static std::string Output() { return output_; }
    static std::string Error() { return error_.empty() ? FirstMcppError(line_) : error_; }

    static int PutChar(int c, OUTDEST od) {
        const char byte = static_cast<char>(c);
        Put(od, &byte, 1);
        return c;
    }
    static int PutText(const char* text, OUTDEST od) {
        if (Wanted(od)) Put(od, text, std::strlen(text));
        return 0;
    }
    static int Print(OUTDEST od, const char* format, ...) {
        if (!Wanted(od)) return 0;
        va_list args;
        va_start(args, format);
        va_list again;
        va_copy(again, args);
        const int size = std::vsnprintf(nullptr, 0, format, args);
        va_end(args);
        if (size > 0) {
            std::string text(static_cast<size_t>(size) + 1, '\0');
            std::vsnprintf(text.data(), text.size(), format, again);
            Put(od, text.data(), static_cast<size_t>(size));
        }
        va_end(again);
        return size;
    }

private:
    static inline std::string output_;
    static inline std::string error_;
    static inline std::string line_;
};

[[noreturn]] void RunInChild(int fd, std::vector<char*>& argv, pid_t caller) {
    // The run ends with its caller: the kernel kills the child when the thread that started it is
    // gone, and a caller that went before the request was made is seen here.
    if (prctl(PR_SET_PDEATHSIG, SIGKILL) != 0 || getppid() != caller) _exit(1);
    // A fault ends the child plainly, whatever handlers the host set (they belong to its own
    // process), and leaves no core behind; the parent tells what ended it.
    for (const int signal : {SIGALRM, SIGSEGV, SIGBUS, SIGABRT, SIGFPE, SIGILL}) std::signal(signal, SIG_DFL);
    const rlimit noCore{0, 0};
    setrlimit(RLIMIT_CORE, &noCore);
    alarm(kMcppSeconds);
    // The preprocessor reads bytes as they are, as the line check counts them; an encoding it does not
    // know (C.UTF-8) has it print a warning it cannot format without warnings on.
    setenv("LC_ALL", "C", 1);
    mcpp_use_mem_buffers(0);
    mcpp_set_out_func(&C_McppSink::PutChar, &C_McppSink::PutText, &C_McppSink::Print);
    const int32_t status = mcpp_lib_main(static_cast<int>(argv.size() - 1), argv.data());
    WriteAll(fd, &status, sizeof status);
    SendBuffer(fd, C_McppSink::Output());
    SendBuffer(fd, C_McppSink::Error());
    // Nothing of the host's (exit handlers, stdio buffers) runs in the child.
    _exit(0);
}

// Takes a length and that many bytes off the front of the report.
bool TakeBuffer(const std::string& report, size_t* at, std::string* text) {
    uint64_t size = 0;
    if (report.size() - *at < sizeof size) return false;
    std::memcpy(&size, report.data() + *at, sizeof size);
    *at += sizeof size;
    if (report.size() - *at < size) return false;
    text->assign(report, *at, size);
    *at += size;
    return true;
}

std::string Stopped(int status) {
    if (WIFSIGNALED(status)) {
        const int signal = WTERMSIG(status);
        if (signal == SIGALRM)
            return "the preprocessor did not finish within " + std::to_string(kMcppSeconds) + " seconds";
        return "the preprocessor stopped on this text (signal " + std::to_string(signal) + ", " + strsignal(signal) +
               ")";
    }
    return "the preprocessor stopped on this text (exit status " + std::to_string(WEXITSTATUS(status)) + ")";
}

}  // namespace

S_McppRun RunMcpp(const std::vector<std::string>& arguments) {
    // Warnings are never read, and some texts make one for every byte of a long line: none are made.
    std::vector<std::string> all = arguments;
    if (!all.empty()) all.insert(all.begin() + 1, "-W0");
    std::vector<std::vector<char>> copies;
    std::vector<char*> argv;
    copies.reserve(all.size());
    for (const std::string& argument : all) {
        copies.emplace_back(argument.begin(), argument.end());
        copies.back().push_back('\0');
        argv.push_back(copies.back().data());
    }
    argv.push_back(nullptr);
    S_McppRun run;
    int fds[2];
    if (pipe2(fds, O_CLOEXEC) != 0) {
        run.error = std::string("the preprocessor could not be started: ") + std::strerror(errno);
        run.stopped = true;
        return run;
    }
    const pid_t caller = getpid();
    const pid_t child = fork();
    if (child == 0) {
        close(fds[0]);
        RunInChild(fds[1], argv, caller);
    }
    const int forkError = errno;
    close(fds[1]);
    std::string report;
    if (child > 0) {
        char block[65536];
        for (;;) {
            const ssize_t got = read(fds[0], block, sizeof block);
            if (got < 0 && errno == EINTR) continue;
            if (got <= 0) break;
            report.append(block, static_cast<size_t>(got));
        }
    }
    close(fds[0]);
    if (child < 0) {
        run.error = std::string("the preprocessor could not be started: ") + std::strerror(forkError);
        run.stopped = true;
        return run;
    }
    int status = 0;
    while (waitpid(child, &status, 0) < 0 && errno == EINTR) {}
    int32_t result = 0;
    size_t at = sizeof result;
    std::string errors;
    if (!WIFEXITED(status) || WEXITSTATUS(status) != 0 || report.size() < sizeof result ||
        !TakeBuffer(report, &at, &run.output) || !TakeBuffer(report, &at, &errors)) {
        run.output.clear();
        run.error = Stopped(status);
        run.stopped = true;
        return run;
    }
    std::memcpy(&result, report.data(), sizeof result);
    if (result != 0) {
        run.error = errors;
        if (run.error.empty()) run.error = "the preprocessor failed (status " + std::to_string(result) + ")";
    }
    return run;
}
