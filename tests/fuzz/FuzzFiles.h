// For fuzz targets whose reader takes a path: each input is written to a file of a private folder
// made once per process (removed at exit), under the name the reader expects.
#pragma once

#include <stdlib.h>
#include <unistd.h>

#include <cstddef>
#include <cstdint>
#include <cstdio>
#include <filesystem>
#include <string>

namespace fuzz_files {

// The process's private folder, with a trailing "/". It outlives every static object (it is
// removed at exit by a handler registered before any of them is destroyed).
inline const std::string& Folder() {
    static const std::string* const folder = [] {
        const char* tmp = std::getenv("TMPDIR");
        auto* made = new std::string(std::string(tmp && *tmp ? tmp : "/tmp") + "/fuzzinputXXXXXX");
        if (!mkdtemp(made->data())) std::abort();
        *made += "/";
        std::atexit([] {
            std::error_code ec;
            std::filesystem::remove_all(*folder, ec);
        });
        return made;
    }();
    return *folder;
}

// Writes the bytes as Folder() + name and answers that path.
inline std::string Write(const std::string& name, const uint8_t* data, size_t size) {
    const std::string path = Folder() + name;
    std::FILE* f = std::fopen(path.c_str(), "wb");
    if (!f) std::abort();
    if (size && std::fwrite(data, 1, size, f) != size) std::abort();
    std::fclose(f);
    return path;
}

}  // namespace fuzz_files
