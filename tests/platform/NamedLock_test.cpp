/*
 * Tests a lock shared between processes through one file in the runtime folder, with the name
 * escaped so it cannot leave that folder. A producer creates the file with mode 0600, and creating
 * it a second time fails. Users Open it without creating it, and they refuse a file that group or
 * others may write, or a symbolic link. The lock and separate per-key locks are each exclusive
 * among users of the file, and they are released when the holder's process dies. Notes can be
 * appended and read only while the lock is held. Each test builds its own name from the process id
 * and test name, and TearDown removes the file.
 */
#include "platform/NamedLock.h"

#include <chrono>
#include <csignal>
#include <future>
#include <fcntl.h>
#include <sys/file.h>
#include <sys/stat.h>
#include <sys/wait.h>
#include <unistd.h>

#include <gtest/gtest.h>

namespace {

class NamedLockTest : public ::testing::Test {
protected:
    void TearDown() override { C_NamedLock::RemoveLockFile(name_); }

    // True when another open of the lock file could take the lock right now.
    bool LockIsFree() const {
        // The lock file is opened on a separate descriptor, so this flock competes with the one
        // the lock holds. A missing file counts as not free.
        int fd = open(NamedLockPath(name_).c_str(), O_RDONLY);
        if (fd < 0) return false;
        const bool free = flock(fd, LOCK_EX | LOCK_NB) == 0;
        close(fd);
        return free;
    }

    // The backslash and slash in the name exercise escaping. The process id keeps parallel runs
    // apart, and the test name gives each test its own file.
    const std::string name_ = "locktest\\" + std::to_string(getpid()) + "/" +
                              ::testing::UnitTest::GetInstance()->current_test_info()->name() + "Mx";
};

TEST(NamedLockNames, EscapedIntoOneFileOfTheRuntimeFolder) {
    // Backslash, slash and percent become %5C, %2F and %25, so each name maps to one file, and
    // "../x" stays inside the runtime folder.
    EXPECT_EQ(EscapeObjectName("a\\b/c%d"), "a%5Cb%2Fc%25d");
    EXPECT_EQ(NamedLockPath("a\\bMx"), RuntimeFolder() + "/a%5CbMx.lock");
    EXPECT_EQ(NamedLockPath("../x"), RuntimeFolder() + "/..%2Fx.lock");
}

TEST_F(NamedLockTest, ProducerCreatesPrivateFileOnce) {
    std::string error;
    ASSERT_TRUE(C_NamedLock::CreateLockFile(name_, &error)) << error;
    struct stat st {};
    ASSERT_EQ(stat(NamedLockPath(name_).c_str(), &st), 0);
    EXPECT_EQ(st.st_mode & 0777, 0600u);
    // Creation refuses a file that already exists.
    EXPECT_FALSE(C_NamedLock::CreateLockFile(name_, &error));

    EXPECT_TRUE(C_NamedLock::RemoveLockFile(name_));
    EXPECT_NE(stat(NamedLockPath(name_).c_str(), &st), 0);
    // Removing a file that is already gone still reports success.
    EXPECT_TRUE(C_NamedLock::RemoveLockFile(name_));  // already gone
}

TEST_F(NamedLockTest, OpenNeverCreatesAndRefusesForeignFiles) {
    C_NamedLock lock;
    // Open on a missing file reports Missing, creates nothing, and leaves Lock failing.
    EXPECT_EQ(lock.Open(name_), E_NamedObjectOpen::Missing);
    EXPECT_FALSE(lock.Lock());
    struct stat st {};
    EXPECT_NE(stat(NamedLockPath(name_).c_str(), &st), 0);

    ASSERT_TRUE(C_NamedLock::CreateLockFile(name_, nullptr));
    // Mode 0666 lets group and others write the file, so Open refuses it and explains why.
    ASSERT_EQ(chmod(NamedLockPath(name_).c_str(), 0666), 0);
    std::string why;
    EXPECT_EQ(lock.Open(name_, &why), E_NamedObjectOpen::Untrusted);
    EXPECT_NE(why.find("group or others may write"), std::string::npos) << why;

    // A symbolic link in place of the file is not followed.
    C_NamedLock::RemoveLockFile(name_);
    // A link to /dev/null in place of the file is refused, not followed.
    ASSERT_EQ(symlink("/dev/null", NamedLockPath(name_).c_str()), 0);
    EXPECT_EQ(lock.Open(name_), E_NamedObjectOpen::Untrusted);
}

TEST_F(NamedLockTest, LockIsExclusiveAndReleased) {
    ASSERT_TRUE(C_NamedLock::CreateLockFile(name_, nullptr));
    C_NamedLock lock;
    ASSERT_EQ(lock.Open(name_), E_NamedObjectOpen::Ok);
    {
        C_NamedLockGuard guard(lock);
        ASSERT_TRUE(guard.Held());
        EXPECT_FALSE(LockIsFree());
    }
    EXPECT_TRUE(LockIsFree());
}

TEST_F(NamedLockTest, HolderKilledReleasesTheLock) {
    ASSERT_TRUE(C_NamedLock::CreateLockFile(name_, nullptr));
    int ready[2];
    ASSERT_EQ(pipe(ready), 0);
    // The child takes the lock and writes one byte on the pipe. The parent reads that byte before
    // checking, so the lock is known to be held. After SIGKILL the child's descriptors are closed,
    // which drops its flock, so a new lock succeeds.
    pid_t pid = fork();
    ASSERT_GE(pid, 0);
    if (pid == 0) {
        C_NamedLock held;
        if (held.Open(name_) != E_NamedObjectOpen::Ok || !held.Lock()) _exit(1);
        (void)!write(ready[1], "x", 1);
        for (;;) pause();
    }
    close(ready[1]);
    char c = 0;
    ASSERT_EQ(read(ready[0], &c, 1), 1);
    close(ready[0]);
    EXPECT_FALSE(LockIsFree());

    kill(pid, SIGKILL);
    int status = 0;
    waitpid(pid, &status, 0);

    C_NamedLock lock;
    ASSERT_EQ(lock.Open(name_), E_NamedObjectOpen::Ok);
    EXPECT_TRUE(lock.Lock());
}

// A key is exclusive among the users of the lock file, apart from other keys and from the lock.
TEST_F(NamedLockTest, KeysAreExclusiveApartFromOtherKeysAndTheLock) {
    ASSERT_TRUE(C_NamedLock::CreateLockFile(name_, nullptr));
    C_NamedLock mine, other;
    ASSERT_EQ(mine.Open(name_), E_NamedObjectOpen::Ok);
    ASSERT_EQ(other.Open(name_), E_NamedObjectOpen::Ok);
    std::future<bool> waiting;
    {
        // The key is held on mine. The other handle can still take a different key and the lock
        // itself.
        C_NamedKeyGuard key(mine, "/p/Audio_A");
        ASSERT_TRUE(key.Held());
        C_NamedLockGuard guard(mine);
        // Another key and the lock itself are not held up by the key...
        EXPECT_TRUE(other.LockKey("/p/Audio_B"));
        other.UnlockKey("/p/Audio_B");
        guard.Release();
        EXPECT_TRUE(other.Lock());
        other.Unlock();
        // ...the same key waits until it is released.
        waiting = std::async(std::launch::async, [&] {
            const bool held = other.LockKey("/p/Audio_A");
            other.UnlockKey("/p/Audio_A");
            return held;
        });
        // After 100 ms the other handle is still waiting for the same key. Leaving the block
        // releases the key, so get then returns true.
        EXPECT_EQ(waiting.wait_for(std::chrono::milliseconds(100)), std::future_status::timeout);
    }
    EXPECT_TRUE(waiting.get());
    C_NamedLock closed;
    // A handle that was never opened cannot take a key.
    EXPECT_FALSE(closed.LockKey("/p/Audio_A"));
}

}  // namespace

TEST_F(NamedLockTest, NotesAreReadWholeOrFromAPlaceOnOnlyUnderTheLock) {
    ASSERT_TRUE(C_NamedLock::CreateLockFile(name_, nullptr));
    C_NamedLock lock;
    ASSERT_EQ(lock.Open(name_), E_NamedObjectOpen::Ok);
    std::string notes;
    // Appending and reading notes are refused until Lock succeeds.
    EXPECT_FALSE(lock.AppendNote("early\n"));
    EXPECT_FALSE(lock.ReadNotes(notes));
    ASSERT_TRUE(lock.Lock());
    ASSERT_TRUE(lock.AppendNote("one\n"));
    ASSERT_TRUE(lock.AppendNote("two\n"));
    EXPECT_TRUE(lock.ReadNotes(notes));
    EXPECT_EQ(notes, "one\ntwo\n");
    // Offset 4 skips "one\n" and offset 8 is the end, which gives an empty string. An offset past
    // kMaxNotesBytes is refused.
    EXPECT_TRUE(lock.ReadNotes(notes, 4));
    EXPECT_EQ(notes, "two\n");
    EXPECT_TRUE(lock.ReadNotes(notes, 8));
    EXPECT_EQ(notes, "");
    EXPECT_FALSE(lock.ReadNotes(notes, C_NamedLock::kMaxNotesBytes + 1));
    lock.Unlock();
}
