// A job file written over in place from job to job: each job's file holds exactly what it wrote,
// whatever the spare held before, and the spare is only ever a regular file of the folder.
#include "converter/WrittenOverFile.h"

#include <gtest/gtest.h>

#include <sys/stat.h>
#include <unistd.h>

#include <filesystem>

#include "test_support.h"

namespace {

using testing_support::ReadFileBytes;
using testing_support::TempDir;

std::vector<unsigned char> Bytes(size_t n, unsigned char first) {
    std::vector<unsigned char> bytes(n);
    for (size_t i = 0; i < n; ++i) bytes[i] = static_cast<unsigned char>(first + i);
    return bytes;
}

// Writes `bytes` as the file of a job at `name` in the folder and hands it back as the spare.
void Job(const TempDir& dir, const std::string& name, const std::vector<unsigned char>& bytes, bool keep = true) {
    const std::string folder = dir.path().string() + "/";
    std::FILE* out = OpenWrittenOver(folder, folder + name);
    ASSERT_NE(out, nullptr);
    if (!bytes.empty()) {
        ASSERT_EQ(std::fwrite(bytes.data(), 1, bytes.size(), out), bytes.size());
    }
    ASSERT_TRUE(CloseWrittenOver(out));
    EXPECT_EQ(ReadFileBytes(folder + name), bytes) << name;
    EXPECT_FALSE(std::filesystem::exists(folder + kSpareFileName));
    if (keep) {
        EXPECT_TRUE(KeepAsSpare(folder, folder + name));
    }
}

TEST(WrittenOverFile, EachJobHoldsExactlyWhatItWroteOverTheSpare) {
    TempDir dir;
    const std::vector<std::vector<unsigned char>> jobs = {Bytes(70000, 1), Bytes(44, 7), Bytes(0, 0), Bytes(5000, 9)};
    ino_t inode = 0;
    for (size_t i = 0; i < jobs.size(); ++i) {
        SCOPED_TRACE(i);
        Job(dir, "r" + std::to_string(i) + ".emp.wav", jobs[i]);
        // The same file from job to job: only the first job made one.
        struct stat st {};
        ASSERT_EQ(::stat(dir.file(kSpareFileName).c_str(), &st), 0);
        if (i > 0) {
            EXPECT_EQ(st.st_ino, inode);
        }
        inode = st.st_ino;
        EXPECT_EQ(std::filesystem::file_size(dir.file(kSpareFileName)), jobs[i].size());
    }
    EXPECT_EQ(std::distance(std::filesystem::directory_iterator(dir.path()), {}), 1);
}

TEST(WrittenOverFile, SpareIsARegularFileAndOnlyOne) {
    TempDir dir;
    const std::string folder = dir.path().string() + "/";
    // A second file is not kept while the folder has its spare.
    Job(dir, "a.emp.wav", Bytes(100, 1));
    testing_support::WriteFileBytes(dir.file("b.emp.wav"), Bytes(10, 2));
    EXPECT_FALSE(KeepAsSpare(folder, dir.file("b.emp.wav")));
    EXPECT_TRUE(std::filesystem::exists(dir.file("b.emp.wav")));
    std::filesystem::remove(dir.file(kSpareFileName));
    // Neither a link nor a folder becomes the spare.
    const std::string outside = dir.file("outside");
    testing_support::WriteFileBytes(outside, Bytes(8, 3));
    std::filesystem::create_symlink(outside, dir.file("link.emp.wav"));
    EXPECT_FALSE(KeepAsSpare(folder, dir.file("link.emp.wav")));
    std::filesystem::create_directory(dir.file("sub.emp.wav"));
    EXPECT_FALSE(KeepAsSpare(folder, dir.file("sub.emp.wav")));
    // A spare that is a link is never written through: the job gets a new file of its own.
    std::filesystem::create_symlink(outside, dir.file(kSpareFileName));
    Job(dir, "c.emp.wav", Bytes(4, 5), false);
    EXPECT_FALSE(std::filesystem::is_symlink(dir.file("c.emp.wav")));
    EXPECT_EQ(ReadFileBytes(outside), Bytes(8, 3));
}

}  // namespace
