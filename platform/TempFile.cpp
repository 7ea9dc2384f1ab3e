#include "TempFile.h"

#include "ProcessState.h"

#include <dirent.h>
#include <fcntl.h>
#include <signal.h>
#include <sys/stat.h>
#include <sys/syscall.h>
#include <unistd.h>

#include <atomic>
#include <climits>
#include <cstdint>
#include <csignal>

#include <cerrno>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <filesystem>
#include <mutex>
#include <set>
#include <vector>

namespace platform {

std::string TempFolder() {
    std::string dir;
    const char* env = std::getenv("TMPDIR");
    struct stat st {};
    if (env && *env && ::stat(env, &st) == 0 && S_ISDIR(st.st_mode)) dir = env;
    else dir = "/tmp";
    if (dir.back() != '/') dir += '/';
    return dir;
}

namespace {

// Prefixes and suffixes are fixed texts of the caller; keep only a file name part of them.
std::string NamePart(std::string text) {
    for (char& c : text) {
        if (c == '/' || c == '\\') c = '_';
    }
    return text;
}

}  // namespace

std::optional<TempFile> TempFile::Create(const std::string& prefix, const std::string& suffix, std::string* error,
                                         const std::string& folder) {
    const std::string safeSuffix = NamePart(suffix);
    std::string dir = folder.empty() ? TempFolder() : folder;
    if (dir.back() != '/') dir += '/';
    std::string pattern = dir + NamePart(prefix) + "XXXXXX" + safeSuffix;
    std::vector<char> buf(pattern.begin(), pattern.end());
    buf.push_back('\0');
    int fd = ::mkstemps(buf.data(), static_cast<int>(safeSuffix.size()));
    if (fd < 0) {
        if (error) *error = std::string("cannot create a temporary file: ") + std::strerror(errno);
        return std::nullopt;
    }
    ::close(fd);
    return TempFile(std::string(buf.data()));
}

TempFile::TempFile(TempFile&& other) noexcept : path_(std::move(other.path_)) { other.path_.clear(); }

TempFile& TempFile::operator=(TempFile&& other) noexcept {
    if (this != &other) {
        Remove();
        path_ = std::move(other.path_);
        other.path_.clear();
    }
    return *this;
}

TempFile::~TempFile() { Remove(); }

bool TempFile::Write(std::string_view bytes) const {
    FILE* file = std::fopen(path_.c_str(), "wb");
    if (!file) return false;
    const bool written = std::fwrite(bytes.data(), 1, bytes.size(), file) == bytes.size();
    return std::fclose(file) == 0 && written;
}

std::string TempFile::Release() {
    std::string p = std::move(path_);
    path_.clear();
    return p;
}

void TempFile::Remove() {
    if (!path_.empty()) {
        ::unlink(path_.c_str());
        path_.clear();
    }
}

namespace {

// The folders of this process's live TempDirectory objects, each with its trailing "/".
std::mutex g_liveFoldersMutex;
std::set<std::string> g_liveFolders;

// The same folders for a signal handler, which can take no lock and build nothing: fixed slots,
// each free, being written, or holding a live folder's path. The states sit apart from the paths
// and both tables are initialised at compile time: a start touches none of their pages, and a
// look over the slots reads the states' one kilobyte, not a page a slot.
enum : int { kSlotFree, kSlotWriting, kSlotLive };
constexpr size_t kFolderSlots = 256;
constinit std::atomic<int> g_slotStates[kFolderSlots]{};
constinit char g_slotPaths[kFolderSlots][PATH_MAX]{};

void NoteFolderForSignals(const std::string& path) {
    if (path.size() >= PATH_MAX) return;
    for (size_t i = 0; i < kFolderSlots; ++i) {
        int expected = kSlotFree;
        if (!g_slotStates[i].compare_exchange_strong(expected, kSlotWriting)) continue;
        std::memcpy(g_slotPaths[i], path.c_str(), path.size() + 1);
        g_slotStates[i] = kSlotLive;
        return;
    }
}

void ForgetFolderForSignals(const std::string& path) {
    for (size_t i = 0; i < kFolderSlots; ++i) {
        int expected = kSlotLive;
        if (g_slotStates[i].load() == kSlotLive && std::strcmp(g_slotPaths[i], path.c_str()) == 0 &&
            g_slotStates[i].compare_exchange_strong(expected, kSlotWriting))
            g_slotStates[i] = kSlotFree;
    }
}

// Removes what the folder `dir` holds, folders `depth` levels down included, with calls a signal
// handler may make (the entries read with getdents64, names never copied).
void RemoveEntriesSignalSafe(int dir, int depth) {
    struct S_Entry {
        uint64_t inode;
        int64_t offset;
        unsigned short length;
        unsigned char type;
        char name[1];
    };
    alignas(8) char buffer[4096];
    // Each pass starts at the beginning again: removing while reading may skip entries.
    for (int pass = 0; pass < 8; ++pass) {
        bool removed = false;
        ::lseek(dir, 0, SEEK_SET);
        for (;;) {
            const long n = ::syscall(SYS_getdents64, dir, buffer, sizeof buffer);
            if (n <= 0) break;
            for (long at = 0; at < n;) {
                const S_Entry* entry = reinterpret_cast<const S_Entry*>(buffer + at);
                at += entry->length;
                const char* name = entry->name;
                if (name[0] == '.' && (name[1] == '\0' || (name[1] == '.' && name[2] == '\0'))) continue;
                if (entry->type == DT_DIR && depth > 0) {
                    const int sub = ::openat(dir, name, O_RDONLY | O_DIRECTORY | O_NOFOLLOW | O_CLOEXEC);
                    if (sub >= 0) {
                        RemoveEntriesSignalSafe(sub, depth - 1);
                        ::close(sub);
                    }
                    removed = ::unlinkat(dir, name, AT_REMOVEDIR) == 0 || removed;
                } else {
                    removed = ::unlinkat(dir, name, 0) == 0 || removed;
                }
            }
        }
        if (!removed) return;
    }
}

void RemoveFoldersAndStop(int signal) {
    const int saved = errno;
    // The process's other threads run on meanwhile and may put a file into a folder after its
    // entries went: a folder is emptied again until it is gone. Two rounds over the slots take a
    // folder a thread made meanwhile too.
    for (int round = 0; round < 2; ++round) {
        for (size_t i = 0; i < kFolderSlots; ++i) {
            if (g_slotStates[i].load() != kSlotLive) continue;
            const char* path = g_slotPaths[i];
            for (int attempt = 0; attempt < 100; ++attempt) {
                const int dir = ::open(path, O_RDONLY | O_DIRECTORY | O_NOFOLLOW | O_CLOEXEC);
                if (dir < 0) break;
                RemoveEntriesSignalSafe(dir, 4);
                ::close(dir);
                if (::rmdir(path) == 0 || errno == ENOENT) break;
            }
        }
    }
    errno = saved;
    std::signal(signal, SIG_DFL);
    ::raise(signal);
}

}  // namespace

// Holds back the signals that remove the folders while a folder is made and noted, or forgotten
// and removed: a signal in between would leave it.
class C_HeldRemovalSignals {
public:
    C_HeldRemovalSignals() {
        sigset_t held;
        sigemptyset(&held);
        for (int signal : {SIGINT, SIGTERM, SIGHUP, SIGPIPE}) sigaddset(&held, signal);
        pthread_sigmask(SIG_BLOCK, &held, &m_before);
    }
    ~C_HeldRemovalSignals() { pthread_sigmask(SIG_SETMASK, &m_before, nullptr); }
    C_HeldRemovalSignals(const C_HeldRemovalSignals&) = delete;
    C_HeldRemovalSignals& operator=(const C_HeldRemovalSignals&) = delete;

private:
    sigset_t m_before;
};

namespace {

void InstallRemoval(bool onlyDefault) {
    struct sigaction action {};
    action.sa_handler = RemoveFoldersAndStop;
    sigemptyset(&action.sa_mask);
    for (int signal : {SIGINT, SIGTERM, SIGHUP, SIGPIPE}) sigaddset(&action.sa_mask, signal);
    for (int signal : {SIGINT, SIGTERM, SIGHUP, SIGPIPE}) {
        struct sigaction before {};
        if (onlyDefault && (sigaction(signal, nullptr, &before) != 0 || (before.sa_flags & SA_SIGINFO) ||
                            before.sa_handler != SIG_DFL))
            continue;
        sigaction(signal, &action, nullptr);
    }
}

}  // namespace

void RemoveTempDirectoriesOnSignals() { InstallRemoval(false); }

void RemoveTempDirectoriesOnDefaultSignals() { InstallRemoval(true); }

std::vector<std::string> RemoveTempDirectoriesOfGoneProcesses(const std::string& prefix) {
    std::vector<std::string> removed;
    const std::string folder = TempFolder();
    std::error_code ec;
    for (const auto& entry : std::filesystem::directory_iterator(folder, ec)) {
        const std::string name = entry.path().filename().string();
        if (name.size() <= prefix.size() || name.compare(0, prefix.size(), prefix) != 0) continue;
        char* end = nullptr;
        const long pid = std::strtol(name.c_str() + prefix.size(), &end, 10);
        std::error_code kind;
        if (*end != '-' || pid <= 0 || pid > INT32_MAX || !ProcessIsGone(static_cast<pid_t>(pid)) ||
            !entry.is_directory(kind) || entry.is_symlink(kind))
            continue;
        // Only a folder of this user's, as the program made it.
        struct stat st {};
        if (::lstat(entry.path().c_str(), &st) != 0 || st.st_uid != ::getuid()) continue;
        std::error_code gone;
        std::filesystem::remove_all(entry.path(), gone);
        if (!gone) removed.push_back(entry.path().string());
    }
    return removed;
}

bool IsInLiveTempDirectory(const std::string& path) {
    std::lock_guard<std::mutex> hold(g_liveFoldersMutex);
    for (const std::string& folder : g_liveFolders)
        if (path.size() > folder.size() && path.compare(0, folder.size(), folder) == 0) return true;
    return false;
}

std::optional<TempDirectory> TempDirectory::Create(const std::string& prefix, std::string* error) {
    std::string pattern = TempFolder() + NamePart(prefix) + "XXXXXX";
    std::vector<char> buf(pattern.begin(), pattern.end());
    buf.push_back('\0');
    const C_HeldRemovalSignals held;
    if (!::mkdtemp(buf.data())) {
        if (error) *error = std::string("cannot create a temporary folder: ") + std::strerror(errno);
        return std::nullopt;
    }
    std::string path = std::string(buf.data()) + "/";
    {
        std::lock_guard<std::mutex> hold(g_liveFoldersMutex);
        g_liveFolders.insert(path);
    }
    NoteFolderForSignals(path);
    return TempDirectory(std::move(path));
}

TempDirectory::TempDirectory(TempDirectory&& other) noexcept : path_(std::move(other.path_)) { other.path_.clear(); }

TempDirectory& TempDirectory::operator=(TempDirectory&& other) noexcept {
    if (this != &other) {
        Remove();
        path_ = std::move(other.path_);
        other.path_.clear();
    }
    return *this;
}

TempDirectory::~TempDirectory() { Remove(); }

void TempDirectory::Remove() {
    if (path_.empty()) return;
    const C_HeldRemovalSignals held;
    {
        std::lock_guard<std::mutex> hold(g_liveFoldersMutex);
        g_liveFolders.erase(path_);
    }
    ForgetFolderForSignals(path_);
    std::error_code ec;
    std::filesystem::remove_all(path_, ec);
    path_.clear();
}

}  // namespace platform
