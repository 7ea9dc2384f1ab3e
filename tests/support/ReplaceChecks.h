// The file-replace rules every writer of the toolchain keeps, checked the same way for each:
// writing through a symbolic link updates the file it points to and leaves the link (a build's
// outputs replace the link instead); the
// replaced file keeps its mode and a new one gets 0666 minus the umask; a write that fails
// part-way (the process's file-size limit makes it fail) leaves the old file and its mode; no
// temporary file is left behind.
//
//   testing_support::ExpectSafeReplace([&](const std::string& path) { return Save(path); });
//
// A writer never replaces or writes into what is no regular file: a character device, a FIFO, a
// socket or a link to a device at its output's name is refused with its kind named and left as
// it was; a tool refuses an output that is its own input (the same name, a hard link or a
// symbolic link to it).
//
//   testing_support::ExpectRefusesSpecialTargets([&](const std::string& path) { return Run(path); });
//   testing_support::ExpectRefusesItsInput([&](const std::string& out) { return Run(in, out); }, in);
#pragma once

#include <signal.h>
#include <sys/resource.h>
#include <sys/socket.h>
#include <sys/stat.h>
#include <sys/sysmacros.h>
#include <sys/un.h>
#include <unistd.h>

#include <gtest/gtest.h>

#include <filesystem>
#include <cstring>
#include <functional>
#include <iostream>
#include <set>
#include <string>
#include <vector>

#include "test_support.h"

namespace testing_support {

// Writes a file of the writer's kind to the path; true when the writer reports success.
using FileWriter = std::function<bool(const std::string& path)>;

inline std::set<std::string> FolderEntries(const std::filesystem::path& folder) {
    std::set<std::string> names;
    for (const auto& e : std::filesystem::directory_iterator(folder)) names.insert(e.path().filename().string());
    return names;
}

inline unsigned FileMode(const std::string& path) {
    struct stat st {};
    return ::stat(path.c_str(), &st) == 0 ? (st.st_mode & 07777) : 0;
}

// While it lives, every file write of the process past `bytes` fails with EFBIG (instead of
// the SIGXFSZ that would end the test).
class ScopedFileSizeLimit {
public:
    explicit ScopedFileSizeLimit(rlim_t bytes) {
        oldHandler_ = ::signal(SIGXFSZ, SIG_IGN);
        ::getrlimit(RLIMIT_FSIZE, &old_);
        rlimit limit = old_;
        limit.rlim_cur = bytes;
        ::setrlimit(RLIMIT_FSIZE, &limit);
    }
    ~ScopedFileSizeLimit() {
        ::setrlimit(RLIMIT_FSIZE, &old_);
        ::signal(SIGXFSZ, oldHandler_);
    }
    ScopedFileSizeLimit(const ScopedFileSizeLimit&) = delete;
    ScopedFileSizeLimit& operator=(const ScopedFileSizeLimit&) = delete;

private:
    rlimit old_{};
    sighandler_t oldHandler_;
};

// What a writer does with a symbolic link at the path it writes.
enum class E_LinkWrite { Target, ReplacesLink };

// `name` is the file name the writer expects (its extension may matter to it). Writers that
// rewrite a file in place read `old` and must change it; they create no new files. A build's
// outputs replace a link at their name (E_LinkWrite::ReplacesLink); every other writer writes
// the link's target.
inline void ExpectSafeReplace(const FileWriter& write, const std::string& name = "target.bin",
                              const std::string& old = "old contents, kept on failure", bool writesNewFiles = true,
                              E_LinkWrite links = E_LinkWrite::Target) {
    {
        SCOPED_TRACE("through a symbolic link");
        TempDir dir;
        const std::string target = dir.file(name), link = dir.file("link-" + name);
        WriteFileText(target, old);
        ASSERT_EQ(::chmod(target.c_str(), 0640), 0);
        std::filesystem::create_symlink(name, link);
        ASSERT_TRUE(write(link));
        EXPECT_EQ(std::filesystem::is_symlink(link), links == E_LinkWrite::Target);
        if (links == E_LinkWrite::Target) {
            EXPECT_NE(ReadFileText(target), old);
            EXPECT_EQ(ReadFileText(link), ReadFileText(target));
        } else {
            EXPECT_EQ(ReadFileText(target), old);
            EXPECT_NE(ReadFileText(link), old);
        }
        EXPECT_EQ(FileMode(target), 0640u);
        EXPECT_EQ(FolderEntries(dir.path()), (std::set<std::string>{name, "link-" + name}));
    }
    if (writesNewFiles) {
        SCOPED_TRACE("a new file");
        TempDir dir;
        const mode_t mask = ::umask(027);
        const bool written = write(dir.file(name));
        ::umask(mask);
        ASSERT_TRUE(written);
        EXPECT_EQ(FileMode(dir.file(name)), 0640u);
        EXPECT_EQ(FolderEntries(dir.path()), std::set<std::string>{name});
    }
    {
        SCOPED_TRACE("a write that fails");
        TempDir dir;
        const std::string target = dir.file(name);
        WriteFileText(target, old);
        ASSERT_EQ(::chmod(target.c_str(), 0600), 0);
        bool written = true;
        {
            ScopedFileSizeLimit limit(4);
            written = write(target);
        }
        EXPECT_FALSE(written);
        EXPECT_EQ(ReadFileText(target), old);
        EXPECT_EQ(FileMode(target), 0600u);
        EXPECT_EQ(FolderEntries(dir.path()), std::set<std::string>{name});
    }
}

// Runs a program as RunProgram does, under `timeout`: a writer that waits on a FIFO ends after
// a minute with exit code 124 and a line saying it waited, and the test goes on.
inline RunResult RunWithin(const std::string& program, const std::vector<std::string>& args) {
    std::vector<std::string> timed = {"60", program};
    timed.insert(timed.end(), args.begin(), args.end());
    RunResult run = RunProgram("/usr/bin/timeout", timed);
    if (run.exitCode == 124) run.output += "\n<" + program + " waited a minute on its output and was stopped>\n";
    return run;
}

// What a writer answered for one path: whether it reported success, and what it said.
struct WriterAnswer {
    bool ok = false;
    std::string said;
};
using AnsweringWriter = std::function<WriterAnswer(const std::string& path)>;

// The things at an output's name that no writer may replace or write into.
enum class E_Special { CharacterDevice, Fifo, Socket, LinkToDevice };

struct SpecialTarget {
    E_Special kind;
    const char* name;  // for traces
    const char* said;  // what the refusal names
};
inline constexpr SpecialTarget kSpecialTargets[] = {
    {E_Special::CharacterDevice, "a character device", "it is a character device"},
    {E_Special::Fifo, "a FIFO", "it is a FIFO"},
    {E_Special::Socket, "a socket", "it is a socket"},
    {E_Special::LinkToDevice, "a link to a device", "which is a character device"},
};

// A character device that swallows what is written to it, as /dev/null does: made in `dir`
// when the process may (mknod needs root), else /dev/null itself when no write of ours could
// replace it (not root). "" with `why` filled when neither.
inline std::string MakeNullDevice(const TempDir& dir, std::string* why) {
    const std::string node = dir.file("null-device");
    if (::mknod(node.c_str(), S_IFCHR | 0666, makedev(1, 3)) == 0) return node;
    const int error = errno;
    if (::geteuid() != 0) return "/dev/null";
    *why = std::string("mknod cannot make a device here: ") + std::strerror(error);
    return "";
}

// Makes `kind` at `path`; "" when made, else why it cannot be here.
inline std::string MakeSpecial(E_Special kind, const std::string& path, const TempDir& dir) {
    std::string why;
    switch (kind) {
    case E_Special::CharacterDevice:
        if (::mknod(path.c_str(), S_IFCHR | 0666, makedev(1, 3)) != 0)
            return std::string("mknod cannot make a device here: ") + std::strerror(errno);
        return "";
    case E_Special::Fifo:
        return ::mkfifo(path.c_str(), 0666) == 0 ? "" : std::string("mkfifo: ") + std::strerror(errno);
    case E_Special::Socket: {
        sockaddr_un address{};
        address.sun_family = AF_UNIX;
        if (path.size() >= sizeof address.sun_path) return "the socket's path is too long";
        std::memcpy(address.sun_path, path.c_str(), path.size() + 1);
        const int fd = ::socket(AF_UNIX, SOCK_STREAM, 0);
        const bool bound = fd >= 0 && ::bind(fd, reinterpret_cast<sockaddr*>(&address), sizeof address) == 0;
        const int error = errno;
        if (fd >= 0) ::close(fd);
        return bound ? "" : std::string("bind: ") + std::strerror(error);
    }
    case E_Special::LinkToDevice: {
        const std::string device = MakeNullDevice(dir, &why);
        if (device.empty()) return why;
        std::filesystem::create_symlink(device, path);
        return "";
    }
    }
    return "unknown kind";
}

// What is at `path` (not followed): its type and device number, and where a link points.
inline std::string SpecialState(const std::string& path) {
    struct stat st {};
    if (::lstat(path.c_str(), &st) != 0) return "missing";
    std::string state = std::to_string(st.st_mode & S_IFMT) + ":" + std::to_string(st.st_rdev);
    if (S_ISLNK(st.st_mode)) {
        state += " -> " + std::filesystem::read_symlink(path).string() + " " +
                 SpecialState(std::filesystem::read_symlink(path).string());
    }
    return state;
}

// Every special target at the writer's output: refused with its kind named, and left as it was,
// with nothing beside it. A build's outputs (E_LinkWrite::ReplacesLink) replace a link to a
// device by the new file instead; the device stays as it was.
inline void ExpectRefusesSpecialTargets(const AnsweringWriter& write, const std::string& name = "target.bin",
                                        E_LinkWrite links = E_LinkWrite::Target) {
    for (const SpecialTarget& target : kSpecialTargets) {
        SCOPED_TRACE(target.name);
        TempDir dir;
        const std::string path = dir.file(name);
        if (const std::string why = MakeSpecial(target.kind, path, dir); !why.empty()) {
            std::cout << "[  SKIPPED ] " << target.name << ": " << why << "\n";
            continue;
        }
        const std::set<std::string> before = FolderEntries(dir.path());
        const std::string state = SpecialState(path);
        const std::string device =
            target.kind == E_Special::LinkToDevice ? std::filesystem::read_symlink(path).string() : path;
        const std::string deviceState = SpecialState(device);
        const WriterAnswer answer = write(path);
        if (target.kind == E_Special::LinkToDevice && links == E_LinkWrite::ReplacesLink) {
            EXPECT_TRUE(answer.ok) << answer.said;
            EXPECT_TRUE(std::filesystem::is_regular_file(std::filesystem::symlink_status(path)));
            EXPECT_EQ(SpecialState(device), deviceState);
        } else {
            EXPECT_FALSE(answer.ok) << answer.said;
            EXPECT_NE(answer.said.find(target.said), std::string::npos) << answer.said;
            EXPECT_EQ(SpecialState(path), state);
        }
        EXPECT_EQ(FolderEntries(dir.path()), before);
    }
}

// A tool given its input as its output, by the input's own name, by a hard link and by a
// symbolic link to it: refused, and the input left as it was.
inline void ExpectRefusesItsInput(const AnsweringWriter& writeFrom, const std::string& input) {
    const std::string bytes = ReadFileText(input);
    TempDir dir;
    const std::string hard = dir.file("hard-link"), soft = dir.file("soft-link");
    std::error_code ec;
    std::filesystem::create_hard_link(input, hard, ec);
    std::filesystem::create_symlink(input, soft);
    std::vector<std::string> outputs = {input, soft};
    if (!ec) outputs.push_back(hard);  // a hard link needs the input on this file system
    for (const std::string& output : outputs) {
        SCOPED_TRACE(output);
        const WriterAnswer answer = writeFrom(output);
        EXPECT_FALSE(answer.ok) << answer.said;
        EXPECT_NE(answer.said.find("it is the input"), std::string::npos) << answer.said;
        EXPECT_EQ(ReadFileText(input), bytes);
    }
}

}  // namespace testing_support
