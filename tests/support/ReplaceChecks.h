// The file-replace rules every writer of the toolchain keeps, checked the same way for each:
// writing through a symbolic link updates the file it points to and leaves the link (a build's
// outputs replace the link instead); the
// replaced file keeps its mode and a new one gets 0666 minus the umask; a write that fails
// part-way (the process's file-size limit makes it fail) leaves the old file and its mode; no
// temporary file is left behind.
//
//   testing_support::ExpectSafeReplace([&](const std::string& path) { return Save(path); });
#pragma once

#include <signal.h>
#include <sys/resource.h>
#include <sys/stat.h>

#include <gtest/gtest.h>

#include <filesystem>
#include <functional>
#include <set>
#include <string>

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

}  // namespace testing_support
