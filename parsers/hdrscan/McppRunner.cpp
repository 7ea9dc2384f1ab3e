#include "McppRunner.h"

// The library is C and its header says nothing of C++ linkage.
extern "C" {
#include <mcpp_lib.h>
}

#include <elf.h>
#include <fcntl.h>
#include <link.h>
#include <sys/mman.h>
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
#include <string_view>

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
        } else if (Wanted(od)) {
            for (size_t i = 0; i < size && Wanted(od); ++i) {
                if (text[i] == '\n') {
                    TakeLine();
                    line_.clear();
                } else if (line_.size() < kLongestLine) {
                    line_ += text[i];
                }
            }
        }
    }
    static bool Wanted(OUTDEST od) {
        return od == OUT || (od == ERR && (error_.empty() || (watchSwallowed_ && !SwallowedComplete())));
    }
    static std::string Output() { return output_; }
    static std::string Error() { return error_.empty() ? FirstMcppError(line_) : error_; }
    static std::string Swallowed() { return SwallowedComplete() ? swallowed_ : std::string(); }
    static void WatchSwallowed() { watchSwallowed_ = true; }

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
    // The warning that a macro's arguments swallowed a directive-like line, then the line of the
    // same message that names the macro.
    static void TakeLine() {
        if (error_.empty()) error_ = FirstMcppError(line_);
        if (!watchSwallowed_ || SwallowedComplete()) return;
        if (swallowed_.empty()) {
            if (line_.find("swallowed directive-like line") != std::string::npos) swallowed_ = line_ + "\n";
        } else if (line_.find("macro \"") != std::string::npos) {
            swallowed_ += line_;
            swallowedComplete_ = true;
        }
    }
    static bool SwallowedComplete() { return swallowedComplete_; }

    static inline std::string output_;
    static inline std::string error_;
    static inline std::string line_;
    static inline bool watchSwallowed_ = false;
    static inline std::string swallowed_;
    static inline bool swallowedComplete_ = false;
};

// libmcpp opens every file it reads, the source and each included one, with fopen, and knows
// nothing of the UTF-8 byte-order mark, which compilers read past. In the child its fopen is ours
// (OpenPastByteOrderMark, through its global offset table), so the mark never reaches it.
FILE* OpenPastByteOrderMark(const char* path, const char* mode) {
    FILE* file = std::fopen(path, mode);
    if (!file || !mode || mode[0] != 'r') return file;
    unsigned char head[3];
    const size_t got = std::fread(head, 1, sizeof head, file);
    if (got != sizeof head || head[0] != 0xEF || head[1] != 0xBB || head[2] != 0xBF) std::rewind(file);
    return file;
}

// The child's exit status when libmcpp's fopen could not be made ours.
constexpr int kNoOpenHook = 3;

struct S_OpenHook {
    bool found = false;
    bool installed = false;
};

// Points every fopen entry of libmcpp's relocation tables at OpenPastByteOrderMark (64-bit ELF,
// whose tables are RELA ones).
static_assert(sizeof(void*) == 8, "the fopen entries are read as 64-bit RELA relocations");
int HookOpenIn(dl_phdr_info* info, size_t, void* data) {
    auto* hook = static_cast<S_OpenHook*>(data);
    if (!info->dlpi_name || !std::strstr(info->dlpi_name, "libmcpp")) return 0;
    hook->found = true;
    const ElfW(Dyn)* dynamic = nullptr;
    for (int i = 0; i < info->dlpi_phnum; ++i)
        if (info->dlpi_phdr[i].p_type == PT_DYNAMIC)
            dynamic = reinterpret_cast<const ElfW(Dyn)*>(info->dlpi_addr + info->dlpi_phdr[i].p_vaddr);
    if (!dynamic) return 1;
    const ElfW(Sym)* symbols = nullptr;
    const char* names = nullptr;
    const ElfW(Rela) * tables[2] = {nullptr, nullptr};
    size_t sizes[2] = {0, 0};
    for (const ElfW(Dyn)* d = dynamic; d->d_tag != DT_NULL; ++d) {
        // The loader has made these addresses absolute.
        const ElfW(Addr) value = d->d_un.d_ptr;
        if (d->d_tag == DT_SYMTAB) symbols = reinterpret_cast<const ElfW(Sym)*>(value);
        else if (d->d_tag == DT_STRTAB) names = reinterpret_cast<const char*>(value);
        else if (d->d_tag == DT_JMPREL) tables[0] = reinterpret_cast<const ElfW(Rela)*>(value);
        else if (d->d_tag == DT_PLTRELSZ) sizes[0] = d->d_un.d_val;
        else if (d->d_tag == DT_RELA) tables[1] = reinterpret_cast<const ElfW(Rela)*>(value);
        else if (d->d_tag == DT_RELASZ) sizes[1] = d->d_un.d_val;
    }
    if (!symbols || !names) return 1;
    const long page = sysconf(_SC_PAGESIZE);
    for (int t = 0; t < 2; ++t) {
        if (!tables[t]) continue;
        for (size_t r = 0; r < sizes[t] / sizeof(ElfW(Rela)); ++r) {
            const ElfW(Rela)& rela = tables[t][r];
            const size_t symbol = ELF64_R_SYM(rela.r_info);
            if (!symbol || std::string_view(names + symbols[symbol].st_name) != "fopen") continue;
            void** slot = reinterpret_cast<void**>(info->dlpi_addr + rela.r_offset);
            const uintptr_t start = reinterpret_cast<uintptr_t>(slot) & ~static_cast<uintptr_t>(page - 1);
            if (mprotect(reinterpret_cast<void*>(start), static_cast<size_t>(page), PROT_READ | PROT_WRITE) != 0)
                return 1;
            *slot = reinterpret_cast<void*>(&OpenPastByteOrderMark);
            hook->installed = true;
        }
    }
    return 1;
}

// Whether libmcpp now opens its files through OpenPastByteOrderMark (true too when it is linked in
// some other way and not found, where there is nothing to hook).
bool HookOpen() {
    S_OpenHook hook;
    dl_iterate_phdr(&HookOpenIn, &hook);
    return !hook.found || hook.installed;
}

[[noreturn]] void RunInChild(int fd, std::vector<char*>& argv, pid_t caller, bool watchSwallowed) {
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
    if (!HookOpen()) _exit(kNoOpenHook);
    if (watchSwallowed) C_McppSink::WatchSwallowed();
    mcpp_use_mem_buffers(0);
    mcpp_set_out_func(&C_McppSink::PutChar, &C_McppSink::PutText, &C_McppSink::Print);
    const int32_t status = mcpp_lib_main(static_cast<int>(argv.size() - 1), argv.data());
    WriteAll(fd, &status, sizeof status);
    SendBuffer(fd, C_McppSink::Output());
    SendBuffer(fd, C_McppSink::Error());
    SendBuffer(fd, C_McppSink::Swallowed());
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
    if (WEXITSTATUS(status) == kNoOpenHook)
        return "the preprocessor could not be made to read past a byte-order mark (its fopen was not found)";
    return "the preprocessor stopped on this text (exit status " + std::to_string(WEXITSTATUS(status)) + ")";
}

}  // namespace

S_McppRun RunMcpp(const std::vector<std::string>& arguments, bool watchSwallowed) {
    // Warnings are not read, and some texts make one for every byte of a long line: none are made,
    // but for the run that looks for a directive in a macro's arguments.
    std::vector<std::string> all = arguments;
    if (!all.empty()) all.insert(all.begin() + 1, watchSwallowed ? "-W1" : "-W0");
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
        RunInChild(fds[1], argv, caller, watchSwallowed);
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
        !TakeBuffer(report, &at, &run.output) || !TakeBuffer(report, &at, &errors) ||
        !TakeBuffer(report, &at, &run.swallowed)) {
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
