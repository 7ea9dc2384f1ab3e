#include "StopLog.h"

#include "buildoutput/BuildLines.h"

#include <atomic>
#include <cerrno>
#include <csignal>
#include <cstring>
#include <fcntl.h>
#include <string>
#include <string_view>
#include <sys/stat.h>
#include <unistd.h>

namespace {

// The stopped line's pieces around its two counts; the handler joins them without allocating.
constexpr char kStoppedHead[] = "Warning: Tonewright stand-in: stopped before the build ended; ";
constexpr char kStoppedOf[] = " of ";
// "were converted", never "resources converted": readers take those words for the summary line of a
// build that ended.
constexpr char kStoppedTail[] = " resources were converted before the stop, the rest not built again";
static_assert(std::string_view(kStoppedHead).substr(9, sizeof buildoutput::kStoppedText - 1) ==
              buildoutput::kStoppedText);

std::atomic<size_t> g_converted{0};
std::atomic<size_t> g_total{0};

// A count's decimal digits into `out` (room for 20), answering their number.
size_t Digits(size_t value, char* out) {
    char reversed[20];
    size_t n = 0;
    do {
        reversed[n++] = static_cast<char>('0' + value % 10);
        value /= 10;
    } while (value != 0);
    for (size_t i = 0; i < n; ++i) out[i] = reversed[n - 1 - i];
    return n;
}

// The stopped line with its line end into `out`, answering its length.
constexpr size_t kStoppedRoom = sizeof kStoppedHead + sizeof kStoppedOf + sizeof kStoppedTail + 2 * 20 + 1;
size_t ComposeStoppedLine(size_t converted, size_t total, char* out) {
    size_t n = 0;
    const auto add = [&](const char* text, size_t size) {
        for (size_t i = 0; i < size; ++i) out[n++] = text[i];
    };
    add(kStoppedHead, sizeof kStoppedHead - 1);
    n += Digits(converted, out + n);
    add(kStoppedOf, sizeof kStoppedOf - 1);
    n += Digits(total, out + n);
    add(kStoppedTail, sizeof kStoppedTail - 1);
    out[n++] = '\n';
    return n;
}

// What the handler needs, made before any signal can come.
volatile sig_atomic_t g_fd = -1;
bool g_unnamed = false;
char g_logPath[4096];
char g_tempPath[4096 + 32];  // the unnamed file's name when it goes in place (or the named temp file)
char g_fdLink[64];           // "/proc/self/fd/<n>" of the unnamed file
// The held lines (C_StopLog::Held), each with its line end; a place is null while empty.
std::atomic<std::atomic<char*>*> g_held{nullptr};
std::atomic<size_t> g_heldSlots{0};

void WriteAll(int fd, const char* bytes, size_t size) {
    while (size > 0) {
        const ssize_t wrote = ::write(fd, bytes, size);
        if (wrote < 0 && errno == EINTR) continue;
        if (wrote <= 0) return;
        bytes += wrote;
        size -= static_cast<size_t>(wrote);
    }
}

// The file a stop removes too (RemoveOnStop), with its device and inode.
char g_removePath[4096];
volatile sig_atomic_t g_remove = 0;
dev_t g_removeDevice = 0;
ino_t g_removeInode = 0;

void LeaveStoppedLog(int signal) {
    struct stat named {};
    if (g_remove && ::lstat(g_removePath, &named) == 0 && named.st_dev == g_removeDevice &&
        named.st_ino == g_removeInode)
        ::unlink(g_removePath);
    const int fd = g_fd;
    g_fd = -1;
    if (fd >= 0) {
        // What is done but not said yet, then that the build stopped. A reader that went away
        // (SIGPIPE) takes no more lines.
        std::atomic<char*>* held = g_held.load();
        const size_t slots = held ? g_heldSlots.load() : 0;
        for (size_t i = 0; i < slots; ++i) {
            const char* line = held[i].load();
            if (!line) continue;
            if (signal != SIGPIPE) WriteAll(STDOUT_FILENO, line, std::strlen(line));
            WriteAll(fd, line, std::strlen(line));
        }
        char stopped[kStoppedRoom];
        const size_t size = ComposeStoppedLine(g_converted.load(), g_total.load(), stopped);
        if (signal != SIGPIPE) WriteAll(STDOUT_FILENO, stopped, size);
        WriteAll(fd, stopped, size);
        ::fsync(fd);
        bool named = !g_unnamed;
        if (g_unnamed) {
            ::unlink(g_tempPath);
            named = ::linkat(AT_FDCWD, g_fdLink, AT_FDCWD, g_tempPath, AT_SYMLINK_FOLLOW) == 0;
        }
        if (named && ::rename(g_tempPath, g_logPath) != 0) ::unlink(g_tempPath);
    }
    std::signal(signal, SIG_DFL);
    ::raise(signal);
}

bool Fits(const std::string& text, size_t room) { return text.size() < room; }

}  // namespace

std::string StoppedLine(size_t converted, size_t total) {
    char line[kStoppedRoom];
    const size_t size = ComposeStoppedLine(converted, total, line);
    return std::string(line, size - 1);
}

C_StopLog::C_StopLog(const std::string& logPath) {
    if (logPath.empty() || g_fd >= 0) return;
    const size_t slash = logPath.rfind('/');
    const std::string folder = slash == std::string::npos ? "." : logPath.substr(0, slash == 0 ? 1 : slash);
    const std::string name = slash == std::string::npos ? logPath : logPath.substr(slash + 1);
    const std::string temp = folder + "/." + name + ".stopped-" + std::to_string(::getpid());
    if (!Fits(logPath, sizeof g_logPath) || !Fits(temp, sizeof g_tempPath)) return;
    int fd = ::open(folder.c_str(), O_TMPFILE | O_WRONLY | O_CLOEXEC, 0666);
    g_unnamed = fd >= 0;
    if (fd < 0) fd = ::open(temp.c_str(), O_CREAT | O_TRUNC | O_WRONLY | O_CLOEXEC | O_NOFOLLOW, 0666);
    if (fd < 0) return;
    // An earlier log's permission bits, as the log written at the end keeps them.
    struct stat old {};
    if (::lstat(logPath.c_str(), &old) == 0 && S_ISREG(old.st_mode)) ::fchmod(fd, old.st_mode & 07777);
    std::memcpy(g_logPath, logPath.c_str(), logPath.size() + 1);
    std::memcpy(g_tempPath, temp.c_str(), temp.size() + 1);
    const std::string link = "/proc/self/fd/" + std::to_string(fd);
    std::memcpy(g_fdLink, link.c_str(), link.size() + 1);
    g_fd = fd;
    struct sigaction action {};
    action.sa_handler = LeaveStoppedLog;
    sigemptyset(&action.sa_mask);
    for (int signal : {SIGINT, SIGTERM, SIGHUP, SIGPIPE}) sigaddset(&action.sa_mask, signal);
    for (int signal : {SIGINT, SIGTERM, SIGHUP, SIGPIPE}) sigaction(signal, &action, nullptr);
}

C_StopLog::~C_StopLog() { Drop(); }

void C_StopLog::Reserve(size_t slots) {
    if (slots <= g_heldSlots.load()) return;
    // The places grow only: a handler may be reading the old ones, which are kept (and hold only
    // empty places by then: every held line is said before a build reserves again).
    auto* places = new std::atomic<char*>[slots];
    for (size_t i = 0; i < slots; ++i) places[i].store(nullptr);
    g_held.store(nullptr);
    g_heldSlots.store(slots);
    g_held.store(places);
}

void C_StopLog::Held(size_t slot, const std::string& line) {
    std::atomic<char*>* held = g_held.load();
    if (!held || slot >= g_heldSlots.load()) return;
    char* text = nullptr;
    if (!line.empty()) {
        text = new char[line.size() + 2];
        std::memcpy(text, line.data(), line.size());
        text[line.size()] = '\n';
        text[line.size() + 1] = '\0';
    }
    delete[] held[slot].exchange(text);
}

void C_StopLog::Progress(size_t converted, size_t total) {
    static_assert(std::atomic<size_t>::is_always_lock_free);
    g_total.store(total);
    g_converted.store(converted);
}

void C_StopLog::Add(const std::string& line) {
    const int fd = g_fd;
    if (fd < 0) return;
    const std::string bytes = line + '\n';
    WriteAll(fd, bytes.data(), bytes.size());
}

void C_StopLog::RemoveOnStop(const std::string& path) {
    g_remove = 0;
    struct stat named {};
    if (path.empty() || path.size() >= sizeof g_removePath || ::lstat(path.c_str(), &named) != 0) return;
    std::memcpy(g_removePath, path.c_str(), path.size() + 1);
    g_removeDevice = named.st_dev;
    g_removeInode = named.st_ino;
    g_remove = 1;
}

void C_StopLog::Drop() {
    // The handler stays (whoever calls it last ends the tool with the signal) with nothing to leave.
    const int fd = g_fd;
    g_fd = -1;
    if (fd < 0) return;
    ::close(fd);
    if (!g_unnamed) ::unlink(g_tempPath);
}
