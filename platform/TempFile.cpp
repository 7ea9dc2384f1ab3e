#include "TempFile.h"

#include <sys/stat.h>
#include <unistd.h>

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
    struct stat st{};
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

}  // namespace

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
    if (!::mkdtemp(buf.data())) {
        if (error) *error = std::string("cannot create a temporary folder: ") + std::strerror(errno);
        return std::nullopt;
    }
    std::string path = std::string(buf.data()) + "/";
    {
        std::lock_guard<std::mutex> hold(g_liveFoldersMutex);
        g_liveFolders.insert(path);
    }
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
    {
        std::lock_guard<std::mutex> hold(g_liveFoldersMutex);
        g_liveFolders.erase(path_);
    }
    std::error_code ec;
    std::filesystem::remove_all(path_, ec);
    path_.clear();
}

}  // namespace platform
