// A scratch folder for the Unix sockets of a check, in /tmp rather than in the temporary folder
// ($TMPDIR): a socket's name holds at most 107 bytes (sun_path), which a long temporary folder
// leaves no room for, and some peers cannot take a space in its path (a sound server's address
// list is cut at spaces). Removed with everything in it when the object goes.
#pragma once

#include <cstdlib>
#include <filesystem>
#include <stdexcept>
#include <string>

namespace testing_support {

class SocketFolder {
public:
    SocketFolder() {
        char name[] = "/tmp/sock-XXXXXX";
        if (!::mkdtemp(name)) throw std::runtime_error("mkdtemp in /tmp failed");
        path_ = name;
    }
    ~SocketFolder() {
        std::error_code ec;
        std::filesystem::remove_all(path_, ec);
    }
    SocketFolder(const SocketFolder&) = delete;
    SocketFolder& operator=(const SocketFolder&) = delete;

    const std::filesystem::path& path() const { return path_; }
    std::string file(const std::string& name) const { return (path_ / name).string(); }

private:
    std::filesystem::path path_;
};

}  // namespace testing_support
