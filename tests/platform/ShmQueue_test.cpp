/*
 * Tests a named shared-memory text block: how its names are derived, creation, writing, reading
 * and editing text up to a zero byte, size limits, permission checks and an editor kept open
 * across changes. The fixture gives each test its own block name and removes the block afterwards.
 * Each block test creates the block first and then works on it through the write, read and edit
 * calls or through `C_SharedTextEditor`. A few tests open the block directly with `shm_open`,
 * which shows that `PosixShmName` maps a block name to the POSIX object name.
 */
#include "platform/ShmQueue.h"

#include <fcntl.h>
#include <sys/mman.h>
#include <sys/stat.h>
#include <unistd.h>

#include <gtest/gtest.h>

namespace {

// A block name unique to this test process, removed at the end of each test.
class SharedBlockTest : public ::testing::Test {
protected:
    // TearDown runs after every test, including one stopped early by a failed ASSERT, so no block
    // outlives its test.
    void TearDown() override { RemoveSharedBlock(name_); }
    // The process id keeps concurrent runs of the binary apart and the test name keeps tests
    // apart. The backslash and slash in the token put every fixture name through the escaping in
    // `PosixShmName`.
    const std::string name_ = QueueBlockName("shmtest\\" + std::to_string(getpid()) + "/" +
                                             ::testing::UnitTest::GetInstance()->current_test_info()->name());
};

TEST(QueueNames, DerivedFromTheToken) {
    struct Case {
        const char* token;
        const char* block;
        const char* mutex;
        const char* posix;
    };
    // Worked trace of the first case: token a\b gives block Local\a/b, where the token's backslash
    // became a slash. The mutex name keeps a\b and adds Mx. The POSIX name is a slash followed by
    // the block name with backslash as %5C and slash as %2F. A percent sign is escaped as %25, and
    // an empty token still yields the prefix and suffix.
    const Case cases[] = {
        {"a\\b", "Local\\a/b", "a\\bMx", "/Local%5Ca%2Fb"},
        {"resforgeRVB7180/ResFileList/Proc25724", "Local\\resforgeRVB7180/ResFileList/Proc25724",
         "resforgeRVB7180/ResFileList/Proc25724Mx", "/Local%5CresforgeRVB7180%2FResFileList%2FProc25724"},
        {"50%", "Local\\50%", "50%Mx", "/Local%5C50%25"},
        {"", "Local\\", "Mx", "/Local%5C"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.token);
        EXPECT_EQ(QueueBlockName(c.token), c.block);
        EXPECT_EQ(QueueMutexName(c.token), c.mutex);
        EXPECT_EQ(PosixShmName(QueueBlockName(c.token)), c.posix);
    }
    // Escaping keeps names apart that would otherwise meet in one file name.
    EXPECT_NE(PosixShmName("a%2Fb"), PosixShmName("a/b"));
    // A 300-character name gives an empty POSIX name instead of a truncated one.
    EXPECT_EQ(PosixShmName(std::string(300, 'x')), "");
}

TEST_F(SharedBlockTest, WrittenTextIsReadBackUpToTheZeroByte) {
    std::string error;
    ASSERT_TRUE(CreateSharedBlock(name_, 64, &error)) << error;
    // The text starts out non-empty, so the empty result shows that the read replaces the string
    // and that a new block holds no text.
    std::string text = "stale";
    EXPECT_EQ(ReadSharedText(name_, text), E_NamedObjectOpen::Ok);
    EXPECT_EQ(text, "");

    EXPECT_EQ(WriteSharedText(name_, "{\"a\":1} and more", 1000), E_SharedWrite::Written);
    // The 16-character text is followed by "short" plus its zero byte. The read stops there, so
    // the old " and more" tail stays unseen.
    EXPECT_EQ(WriteSharedText(name_, "short", 1000), E_SharedWrite::Written);
    EXPECT_EQ(ReadSharedText(name_, text), E_NamedObjectOpen::Ok);
    EXPECT_EQ(text, "short");

    // An edit sees the text up to the zero byte and may cut it in place.
    std::string seen;
    // The callback gets the text and its length up to the zero byte and returns the new length.
    // Here it changes the first character and returns 5 - 2 = 3, which leaves "Sho".
    EXPECT_EQ(EditSharedText(name_,
                             [&](char* data, size_t length) {
                                 seen.assign(data, length);
                                 data[0] = 'S';
                                 return length - 2;
                             }),
              E_NamedObjectOpen::Ok);
    EXPECT_EQ(seen, "short");
    EXPECT_EQ(ReadSharedText(name_, text), E_NamedObjectOpen::Ok);
    EXPECT_EQ(text, "Sho");

    // A second producer with the same name is refused.
    EXPECT_FALSE(CreateSharedBlock(name_, 64, &error));
    // Creating a block whose name is already taken fails and explains why in the error string.
    EXPECT_NE(error.find("cannot create"), std::string::npos);
}

TEST_F(SharedBlockTest, TextMustFitWithItsZeroByteOrNothingIsWritten) {
    ASSERT_TRUE(CreateSharedBlock(name_, 16, nullptr));
    ASSERT_EQ(WriteSharedText(name_, "original", 1000), E_SharedWrite::Written);

    // In a 16-byte block, 16 characters plus the zero byte need 17 bytes, so the write is refused.
    // With the limit set to 10, 10 characters are refused the same way.
    EXPECT_EQ(WriteSharedText(name_, std::string(16, 'x'), 1000), E_SharedWrite::TooLong);
    EXPECT_EQ(WriteSharedText(name_, std::string(10, 'y'), 10), E_SharedWrite::TooLong);  // the limit counts too
    std::string text;
    ASSERT_EQ(ReadSharedText(name_, text), E_NamedObjectOpen::Ok);
    // Refused writes leave the earlier text untouched.
    EXPECT_EQ(text, "original");

    // 15 characters plus the zero byte fill the 16 bytes exactly.
    EXPECT_EQ(WriteSharedText(name_, std::string(15, 'z'), 1000), E_SharedWrite::Written);
    ASSERT_EQ(ReadSharedText(name_, text), E_NamedObjectOpen::Ok);
    EXPECT_EQ(text, std::string(15, 'z'));
}

TEST_F(SharedBlockTest, BlockWithoutZeroByteReadsWhole) {
    ASSERT_TRUE(CreateSharedBlock(name_, 8, nullptr));
    int fd = shm_open(PosixShmName(name_).c_str(), O_RDWR, 0);
    ASSERT_GE(fd, 0);
    // Writing through the descriptor fills all 8 bytes, leaving no zero byte inside the block.
    ASSERT_EQ(write(fd, "abcdefgh", 8), 8);
    close(fd);
    std::string text;
    ASSERT_EQ(ReadSharedText(name_, text), E_NamedObjectOpen::Ok);
    // Without a zero byte the whole block is the text.
    EXPECT_EQ(text, "abcdefgh");
    // The callback sees length 8 and returns 3, and the text reads back cut to "abc".
    EXPECT_EQ(EditSharedText(name_, [](char*, size_t length) { return length == 8 ? 3 : length; }),
              E_NamedObjectOpen::Ok);
    ASSERT_EQ(ReadSharedText(name_, text), E_NamedObjectOpen::Ok);
    EXPECT_EQ(text, "abc");
}

TEST_F(SharedBlockTest, MissingEmptyAndForeignBlocksAreNotUsed) {
    std::string text;
    EXPECT_EQ(ReadSharedText(name_, text), E_NamedObjectOpen::Missing);
    // A write to a missing block does not create it.
    EXPECT_EQ(WriteSharedText(name_, "x", 100), E_SharedWrite::NotOpened);
    // Never created by a write.
    EXPECT_EQ(ReadSharedText(name_, text), E_NamedObjectOpen::Missing);

    ASSERT_TRUE(CreateSharedBlock(name_, 0, nullptr));
    // A zero-size block exists but cannot be used, which is reported as Failed rather than
    // Missing.
    EXPECT_EQ(ReadSharedText(name_, text), E_NamedObjectOpen::Failed);
    RemoveSharedBlock(name_);

    ASSERT_TRUE(CreateSharedBlock(name_, 32, nullptr));
    int fd = shm_open(PosixShmName(name_).c_str(), O_RDWR, 0);
    ASSERT_GE(fd, 0);
    ASSERT_EQ(fchmod(fd, 0620), 0);  // group may write: anyone in it could plant jobs
    close(fd);
    std::string why;
    // Starting from Ok shows that the write really reports Untrusted through this out parameter.
    E_NamedObjectOpen opened = E_NamedObjectOpen::Ok;
    EXPECT_EQ(ReadSharedText(name_, text, &why), E_NamedObjectOpen::Untrusted);
    EXPECT_NE(why.find("group or others may write"), std::string::npos) << why;
    EXPECT_EQ(WriteSharedText(name_, "x", 100, &opened), E_SharedWrite::NotOpened);
    EXPECT_EQ(opened, E_NamedObjectOpen::Untrusted);
    // The flag proves the callback is not run for an untrusted block or a missing one.
    bool edited = false;
    const auto edit = [&](char*, size_t length) {
        edited = true;
        return length;
    };
    EXPECT_EQ(EditSharedText(name_, edit), E_NamedObjectOpen::Untrusted);
    RemoveSharedBlock(name_);
    EXPECT_EQ(EditSharedText(name_, edit), E_NamedObjectOpen::Missing);
    EXPECT_FALSE(edited);
}

TEST_F(SharedBlockTest, CreatedPrivateToTheUser) {
    // With umask 0 nothing masks the mode, so 0600 must come from the create call itself. The
    // umask is restored before any assertion can return early.
    const mode_t old = umask(0);
    const bool created = CreateSharedBlock(name_, 32, nullptr);
    umask(old);
    ASSERT_TRUE(created);
    int fd = shm_open(PosixShmName(name_).c_str(), O_RDONLY, 0);
    ASSERT_GE(fd, 0);
    struct stat st {};
    ASSERT_EQ(fstat(fd, &st), 0);
    close(fd);
    EXPECT_EQ(st.st_mode & 0777, 0600u);
    EXPECT_EQ(st.st_size, 32);
}

// One editor over many edits, as a converter takes its jobs: each edit sees what others wrote
// meanwhile, a block made untrustworthy is refused, and a removed or recreated one is let go.
TEST_F(SharedBlockTest, EditorKeptOpenFollowsTheBlock) {
    ASSERT_TRUE(CreateSharedBlock(name_, 64, nullptr));
    ASSERT_EQ(WriteSharedText(name_, "abcdef", 1000), E_SharedWrite::Written);
    // One editor is built here and reused, so each later Edit must look at the block as it is now.
    C_SharedTextEditor editor(name_);
    std::string seen;
    const auto cutOne = [&](char* data, size_t length) {
        seen.assign(data, length);
        return length - 1;
    };
    EXPECT_EQ(editor.Edit(cutOne), E_NamedObjectOpen::Ok);
    EXPECT_EQ(seen, "abcdef");
    // Another writer between two edits.
    ASSERT_EQ(WriteSharedText(name_, "xyz", 1000), E_SharedWrite::Written);
    EXPECT_EQ(editor.Edit(cutOne), E_NamedObjectOpen::Ok);
    EXPECT_EQ(seen, "xyz");
    std::string text;
    ASSERT_EQ(ReadSharedText(name_, text), E_NamedObjectOpen::Ok);
    EXPECT_EQ(text, "xy");

    // The descriptor stays open so the mode can be put back to 0600 after the refused edit.
    int fd = shm_open(PosixShmName(name_).c_str(), O_RDWR, 0);
    ASSERT_GE(fd, 0);
    ASSERT_EQ(fchmod(fd, 0622), 0);
    std::string why;
    EXPECT_EQ(editor.Edit(cutOne, &why), E_NamedObjectOpen::Untrusted);
    EXPECT_NE(why.find("group or others may write"), std::string::npos) << why;
    ASSERT_EQ(fchmod(fd, 0600), 0);
    close(fd);
    // Once the mode is private again the same editor works, so an Untrusted answer does not stick
    // to it.
    EXPECT_EQ(editor.Edit(cutOne), E_NamedObjectOpen::Ok);
    EXPECT_EQ(seen, "xy");

    // Removed: gone for the editor too, however long it had it mapped; a new block of the name
    // is the one edited from then on.
    ASSERT_TRUE(RemoveSharedBlock(name_));
    seen.clear();
    // The removed block is reported as Missing, and the callback never runs, since `seen` stays
    // empty.
    EXPECT_EQ(editor.Edit(cutOne), E_NamedObjectOpen::Missing);
    EXPECT_EQ(seen, "");
    // The new block has a different size (32) from the old one (64), and the editor follows it
    // anyway.
    ASSERT_TRUE(CreateSharedBlock(name_, 32, nullptr));
    ASSERT_EQ(WriteSharedText(name_, "new", 1000), E_SharedWrite::Written);
    EXPECT_EQ(editor.Edit(cutOne), E_NamedObjectOpen::Ok);
    EXPECT_EQ(seen, "new");
    ASSERT_EQ(ReadSharedText(name_, text), E_NamedObjectOpen::Ok);
    EXPECT_EQ(text, "ne");
}

}  // namespace
