// A scratch folder for the Unix sockets of a check, in /tmp rather than in the temporary folder
// ($TMPDIR): a socket's name holds at most 107 bytes (sun_path), which a long temporary folder
// leaves no room for, and some peers cannot take a space in its path (a sound server's address
// list is cut at spaces). Removed with everything in it when the object goes.
#pragma once

#include <cstdlib>
#include <filesystem>
#include <stdexcept>
#include <string>
#include <system_error>
#include <utility>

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

// A folder made outside a check's temporary folder that goes when the object goes: the folder of a
// program's sockets that the program names in /tmp when the one it was given is too long for them.
class RemovedAtEnd {
public:
    explicit RemovedAtEnd(std::string path) : path(std::move(path)) {}
    ~RemovedAtEnd() {
        std::error_code ec;
        std::filesystem::remove_all(path, ec);
    }
    RemovedAtEnd(const RemovedAtEnd&) = delete;
    RemovedAtEnd& operator=(const RemovedAtEnd&) = delete;

    const std::string path;
};

}  // namespace testing_support
