#include "TempFile.h"

#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>
#include <cstdlib>
#include <cstring>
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

std::optional<TempFile> TempFile::Create(const std::string& prefix, const std::string& suffix, std::string* error) {
    // The prefix is a fixed text of the caller; keep only a file name part of it.
    std::string safePrefix = prefix;
    for (char& c : safePrefix) {
        if (c == '/' || c == '\\') c = '_';
    }
    std::string safeSuffix = suffix;
    for (char& c : safeSuffix) {
        if (c == '/' || c == '\\') c = '_';
    }
    std::string pattern = TempFolder() + safePrefix + "XXXXXX" + safeSuffix;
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

}  // namespace platform
