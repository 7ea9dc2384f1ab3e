// The build lock of a project folder: a file in the folder that every build of it sees, whatever
// lock folder its user has. Whatever else is at the lock's name is never written, and the build is
// refused naming it; a lock a build that is gone left is taken over; where `flock` does not exclude
// across spellings (FUSE), the holder's process id tells.
#include "outside/Tonewright/BuildLock.h"
#include "test_support.h"

#include <gtest/gtest.h>

#include <fcntl.h>
#include <sys/file.h>
#include <sys/stat.h>
#include <sys/vfs.h>
#include <unistd.h>

#include <filesystem>
#include <fstream>
#include <functional>

namespace fs = std::filesystem;
using testing_support::WriteFileText;

namespace {

std::string Me() {
    std::string name;
    std::ifstream comm("/proc/self/comm");
    std::getline(comm, name);
    return "process " + std::to_string(::getpid()) + " (" + name + ")";
}

class LockCallsInForce {
public:
    explicit LockCallsInForce(S_LockCalls calls) : m_before(SetLockCalls(calls)) {}
    ~LockCallsInForce() { SetLockCalls(m_before); }

private:
    S_LockCalls m_before;
};

// FUSE drivers of FAT and exFAT: each spelling of a name its own inode, so a `flock` through one
// excludes nothing through another.
int FlockOfAnotherSpelling(int, int) { return 0; }
int FstatfsFuse(int fd, struct statfs* info) {
    const int got = ::fstatfs(fd, info);
    if (got == 0) info->f_type = 0x65735546;
    return got;
}

struct Stamp {
    uint64_t inode = 0;
    int64_t size = -1;
    int64_t modified = 0;
    bool operator==(const Stamp&) const = default;
};
Stamp StampOf(const std::string& path) {
    struct stat info {};
    if (::lstat(path.c_str(), &info) != 0) return {};
    return {static_cast<uint64_t>(info.st_ino), static_cast<int64_t>(info.st_size),
            static_cast<int64_t>(info.st_mtim.tv_sec) * 1000000000 + info.st_mtim.tv_nsec};
}

}  // namespace

// Two builds of one folder, each through the lock folder of its own start (the desktop's
// $XDG_RUNTIME_DIR, a terminal's /tmp) and through two spellings of the folder: the second finds
// the first's lock in the folder and is refused, naming it. Once the first ends, the next takes it.
TEST(BuildLock, ASecondBuildOfTheFolderIsRefusedWhateverItsLockFolderOrSpelling) {
    testing_support::TempDir dir;
    const std::string folder = dir.file("LockProj");
    fs::create_directories(folder);
    fs::create_directory_symlink(folder, dir.file("lockproj"));
    fs::create_directories(dir.file("desktop-runtime"));
    const char* had = std::getenv("XDG_RUNTIME_DIR");
    const std::string before = had ? had : "";
    {
        ::setenv("XDG_RUNTIME_DIR", dir.file("desktop-runtime").c_str(), 1);
        C_BuildLock first;
        std::string holder, why;
        ASSERT_EQ(first.Take(folder, &holder, &why), C_BuildLock::E_Take::Taken) << why;
        EXPECT_EQ(first.Path(), folder + "/Tonewright.build.lock");
        EXPECT_EQ(testing_support::ReadFileText(first.Path()), std::to_string(::getpid()) + "\n");
        ::unsetenv("XDG_RUNTIME_DIR");
        for (const std::string& spelling : {folder, dir.file("lockproj"), dir.file("lockproj/")}) {
            SCOPED_TRACE(spelling);
            C_BuildLock second;
            EXPECT_EQ(second.Take(spelling, &holder, &why), C_BuildLock::E_Take::Held) << why;
            EXPECT_EQ(holder, Me());
        }
        // FUSE: this process's own `flock` excludes nothing, its id does.
        const LockCallsInForce fuse({FlockOfAnotherSpelling, FstatfsFuse});
        C_BuildLock third;
        EXPECT_EQ(third.Take(dir.file("lockproj"), &holder, &why), C_BuildLock::E_Take::Held) << why;
        EXPECT_EQ(holder, Me());
    }
    EXPECT_FALSE(fs::exists(folder + "/Tonewright.build.lock")) << "a build that ends removes its lock";
    C_BuildLock next;
    std::string holder, why;
    EXPECT_EQ(next.Take(dir.file("lockproj"), &holder, &why), C_BuildLock::E_Take::Taken) << why;
    if (had) ::setenv("XDG_RUNTIME_DIR", before.c_str(), 1);
}

// A lock file left by a build that is gone (killed: its file stays, no one holds it) is taken over,
// on a file system whose `flock` tells and on FUSE, where the id in it names no running build.
TEST(BuildLock, ALockLeftByABuildThatIsGoneIsTakenOver) {
    for (const bool fuse : {false, true}) {
        SCOPED_TRACE(fuse ? "FUSE" : "ext4");
        testing_support::TempDir dir;
        const std::string lock = dir.file("Tonewright.build.lock");
        const int fd = ::open(lock.c_str(), O_RDWR | O_CREAT | O_EXCL, 0600);
        ASSERT_GE(fd, 0);
        ASSERT_EQ(::write(fd, "999999999\n", 10), 10);  // no such process
        ::close(fd);
        const LockCallsInForce calls(fuse ? S_LockCalls{FlockOfAnotherSpelling, FstatfsFuse} : S_LockCalls{});
        C_BuildLock taken;
        std::string holder, why;
        EXPECT_EQ(taken.Take(dir.path().string(), &holder, &why), C_BuildLock::E_Take::Taken) << why;
        EXPECT_EQ(testing_support::ReadFileText(lock), std::to_string(::getpid()) + "\n");
    }
}

// Whatever else is at the lock's name is left as it is (a file behind a hard link keeps its bytes
// and time) and the build is refused, naming the entry and why: it never runs unlocked. Entries
// planted in the user's lock folder do not matter: the lock is the folder's own.
TEST(BuildLock, AnythingElseAtTheLocksNameIsLeftAndTheBuildRefused) {
    struct Case {
        const char* what;
        std::function<void(const testing_support::TempDir& dir, const std::string& at)> plant;
        const char* said;  // after "the build lock <path> "
    };
    const Case cases[] = {
        {"a hard link to a file of the user",
         [](const testing_support::TempDir& dir, const std::string& at) {
             WriteFileText(dir.file("precious.txt"), "the user's words");
             fs::permissions(dir.file("precious.txt"), fs::perms::owner_read | fs::perms::owner_write);
             fs::create_hard_link(dir.file("precious.txt"), at);
         },
         "has 2 names (a hard link), not a lock file of a build"},
        {"a FIFO",
         [](const testing_support::TempDir&, const std::string& at) { ASSERT_EQ(::mkfifo(at.c_str(), 0600), 0); },
         "is a FIFO, not a lock file of a build"},
        {"a folder", [](const testing_support::TempDir&, const std::string& at) { fs::create_directory(at); },
         "is a folder, not a lock file of a build"},
        {"a symbolic link",
         [](const testing_support::TempDir& dir, const std::string& at) {
             WriteFileText(dir.file("precious.txt"), "the user's words");
             fs::create_symlink(dir.file("precious.txt"), at);
         },
         "is a symbolic link, not a lock file of a build"},
        {"a file others may write",
         [](const testing_support::TempDir&, const std::string& at) {
             WriteFileText(at, "");
             ::chmod(at.c_str(), 0666);
         },
         "has mode 0666, not a lock file of a build (0600)"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        testing_support::TempDir dir;
        const std::string folder = dir.file("AudioRes");
        fs::create_directories(folder);
        const std::string at = BuildLockPath(folder);
        c.plant(dir, at);
        const Stamp planted = StampOf(at);
        const Stamp precious = StampOf(dir.file("precious.txt"));
        C_BuildLock lock;
        std::string holder, why;
        EXPECT_EQ(lock.Take(folder, &holder, &why), C_BuildLock::E_Take::Refused);
        EXPECT_EQ(why, "the build lock " + at + " " + c.said);
        EXPECT_EQ(StampOf(at), planted);
        EXPECT_EQ(StampOf(dir.file("precious.txt")), precious);
        if (fs::exists(dir.file("precious.txt"))) {
            EXPECT_EQ(testing_support::ReadFileText(dir.file("precious.txt")), "the user's words");
        }
    }
}

// Another user's lock file: held by a build of that user, the build is refused naming it; left by
// one that is gone, refused naming the file (never taken over or written). Run as root, the test
// gives the file to another user; elsewhere it cannot.
TEST(BuildLock, ALockFileOfAnotherUserIsNeverTaken) {
    if (::geteuid() != 0) GTEST_SKIP() << "making a file of another user needs root";
    testing_support::TempDir dir;
    const std::string lock = BuildLockPath(dir.path().string());
    WriteFileText(lock, "1\n");
    ::chmod(lock.c_str(), 0600);
    ASSERT_EQ(::chown(lock.c_str(), 65534, 65534), 0);
    const Stamp planted = StampOf(lock);
    std::string holder, why;
    {
        // Held: this process stands for the other user's build.
        const int fd = ::open(lock.c_str(), O_RDONLY);
        ASSERT_GE(fd, 0);
        ASSERT_EQ(::flock(fd, LOCK_EX), 0);
        C_BuildLock second;
        EXPECT_EQ(second.Take(dir.path().string(), &holder, &why), C_BuildLock::E_Take::Held) << why;
        EXPECT_EQ(holder.rfind(Me() + " of user ", 0), 0u) << holder;
        ::close(fd);
    }
    C_BuildLock left;
    EXPECT_EQ(left.Take(dir.path().string(), &holder, &why), C_BuildLock::E_Take::Refused);
    EXPECT_EQ(why.rfind("the build lock " + lock + " belongs to user ", 0), 0u) << why;
    EXPECT_NE(why.find("and no build holds it"), std::string::npos) << why;
    EXPECT_EQ(StampOf(lock), planted);
    EXPECT_EQ(testing_support::ReadFileText(lock), "1\n");
}
