// One scratch file for a whole fuzzing run, for targets whose readers take a path: created in the
// system's temporary folder, rewritten with each input, removed when the fuzzer exits.
#pragma once

#include <unistd.h>

#include <cstdint>
#include <cstdio>
#include <string>

class FuzzScratchFile {
public:
    explicit FuzzScratchFile(const char* prefix) {
        std::string name = std::string("/tmp/") + prefix + "XXXXXX";
        const int fd = mkstemp(name.data());
        if (fd >= 0) {
            close(fd);
            path_ = name;
        }
    }
    ~FuzzScratchFile() {
        if (!path_.empty()) std::remove(path_.c_str());
    }
    FuzzScratchFile(const FuzzScratchFile&) = delete;
    FuzzScratchFile& operator=(const FuzzScratchFile&) = delete;

    // Replaces the file's contents; false when the file is not there or cannot be written.
    bool Write(const uint8_t* data, size_t size) const {
        std::FILE* f = path_.empty() ? nullptr : std::fopen(path_.c_str(), "wb");
        if (!f) return false;
        // An empty input may come with no buffer at all: write nothing rather than hand fwrite a null.
        const bool ok = size == 0 || std::fwrite(data, 1, size, f) == size;
        return std::fclose(f) == 0 && ok;
    }
    const std::string& path() const { return path_; }

private:
    std::string path_;
};
