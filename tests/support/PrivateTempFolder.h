// Points the temporary folder ($TMPDIR) at a scratch folder of its own for the life of the object,
// for a test that looks at what a step leaves in the temporary folder: the system's /tmp is shared
// with every test and program running beside it.
#pragma once

#include "test_support.h"

#include <cstdlib>
#include <filesystem>
#include <string>

namespace testing_support {

class PrivateTempFolder {
public:
    PrivateTempFolder() : had_(std::getenv("TMPDIR") != nullptr) {
        if (had_) old_ = std::getenv("TMPDIR");
        ::setenv("TMPDIR", dir_.path().c_str(), 1);
    }
    ~PrivateTempFolder() {
        if (had_) ::setenv("TMPDIR", old_.c_str(), 1);
        else ::unsetenv("TMPDIR");
    }
    PrivateTempFolder(const PrivateTempFolder&) = delete;
    PrivateTempFolder& operator=(const PrivateTempFolder&) = delete;

    const TempDir& dir() const { return dir_; }
    bool Empty() const { return std::filesystem::is_empty(dir_.path()); }

private:
    TempDir dir_;
    std::string old_;
    bool had_;
};

}  // namespace testing_support
