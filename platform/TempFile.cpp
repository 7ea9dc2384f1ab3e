#include "TempFile.h"

#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>
#include <cstdlib>
#include <cstring>
#include <filesystem>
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

std::optional<TempFile> TempFile::Create(const std::string& prefix, const std::string& suffix, std::string* error) {
    const std::string safeSuffix = NamePart(suffix);
    std::string pattern = TempFolder() + NamePart(prefix) + "XXXXXX" + safeSuffix;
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

std::optional<TempDirectory> TempDirectory::Create(const std::string& prefix, std::string* error) {
    std::string pattern = TempFolder() + NamePart(prefix) + "XXXXXX";
    std::vector<char> buf(pattern.begin(), pattern.end());
    buf.push_back('\0');
    if (!::mkdtemp(buf.data())) {
        if (error) *error = std::string("cannot create a temporary folder: ") + std::strerror(errno);
        return std::nullopt;
    }
    return TempDirectory(std::string(buf.data()) + "/");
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
    std::error_code ec;
    std::filesystem::remove_all(path_, ec);
    path_.clear();
}

}  // namespace platform
