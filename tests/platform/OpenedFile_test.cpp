// A file opened once and read by several readers: each stream keeps its own place over the one
// descriptor, every read comes from the file that was opened whatever its name holds later, and
// what OpenRegularFile refuses is refused here too.
#include "platform/OpenedFile.h"

#include <gtest/gtest.h>

#include <fcntl.h>
#include <sys/stat.h>

#include <filesystem>
#include <string>

#include "platform/RegularFile.h"
#include "test_support.h"

using platform::FilePtr;
using platform::OpenedFile;

namespace {

std::string ReadAll(std::FILE* in) {
    std::string text;
    char piece[3];
    size_t got;
    while ((got = std::fread(piece, 1, sizeof piece, in)) > 0) text.append(piece, got);
    return text;
}

}  // namespace

TEST(OpenedFile, StreamsKeepTheirOwnPlacesOverTheOneDescriptor) {
    testing_support::TempDir dir;
    const std::string path = dir.file("a.bin");
    testing_support::WriteFileText(path, "0123456789");
    auto file = OpenedFile::Open(path);
    ASSERT_TRUE(file);
    EXPECT_EQ(file->Path(), path);
    EXPECT_EQ(file->Size(), 10);

    FilePtr a(file->Stream()), b(file->Stream());
    ASSERT_TRUE(a && b);
    char two[2];
    ASSERT_EQ(std::fread(two, 1, 2, a.get()), 2u);
    EXPECT_EQ(std::string(two, 2), "01");
    ASSERT_EQ(fseeko(b.get(), -3, SEEK_END), 0);
    EXPECT_EQ(ftello(b.get()), 7);
    EXPECT_EQ(ReadAll(b.get()), "789");
    EXPECT_EQ(ReadAll(a.get()), "23456789");  // not moved by the other stream's reads
    EXPECT_NE(fseeko(a.get(), -11, SEEK_END), 0);
    ASSERT_EQ(fseeko(a.get(), 4, SEEK_SET), 0);
    ASSERT_EQ(fseeko(a.get(), 2, SEEK_CUR), 0);
    EXPECT_EQ(ReadAll(a.get()), "6789");

    char bytes[8] = {};
    EXPECT_EQ(file->ReadAt(bytes, sizeof bytes, 6), 4);  // short only at the end
    EXPECT_EQ(std::string(bytes, 4), "6789");
    EXPECT_EQ(file->ReadAt(bytes, sizeof bytes, 20), 0);
}

TEST(OpenedFile, ReadsTheFileThatWasOpenedWhateverItsNameHoldsLater) {
    testing_support::TempDir dir;
    const std::string path = dir.file("a.bin");
    testing_support::WriteFileText(path, "first");
    const struct timespec times[2] = {{1000, 0}, {1709597220, 0}};  // access, modification
    ASSERT_EQ(::utimensat(AT_FDCWD, path.c_str(), times, 0), 0);
    auto file = OpenedFile::Open(path);
    ASSERT_TRUE(file);
    FilePtr stream(file->Stream());
    file.reset();  // the stream keeps the file open

    const std::string other = dir.file("b.bin");
    testing_support::WriteFileText(other, "the second file");
    std::filesystem::rename(other, path);
    EXPECT_EQ(ReadAll(stream.get()), "first");

    auto again = OpenedFile::Open(path);
    ASSERT_TRUE(again);
    EXPECT_EQ(again->Size(), 15);
    // The times are the opened file's, as ReadFileTimes gives them for a path.
    testing_support::WriteFileText(other, "x");
    ASSERT_EQ(::utimensat(AT_FDCWD, other.c_str(), times, 0), 0);
    auto timed = OpenedFile::Open(other);
    ASSERT_TRUE(timed);
    platform::FILETIME c{}, a{}, w{}, pc{}, pa{}, pw{};
    ASSERT_TRUE(timed->Times(&c, &a, &w));
    ASSERT_TRUE(platform::ReadFileTimes(other, &pc, &pa, &pw));
    EXPECT_EQ(platform::FileTimeTicks(w), platform::kFileTimeUnixEpoch + 17095972200000000ULL);
    EXPECT_EQ(platform::FileTimeTicks(a), platform::FileTimeTicks(pa));
    EXPECT_EQ(platform::FileTimeTicks(c), platform::FileTimeTicks(pc));
}

TEST(OpenedFile, WhatIsNoRegularFileIsRefusedWithAReason) {
    testing_support::TempDir dir;
    const std::string fifo = dir.file("pipe");
    ASSERT_EQ(::mkfifo(fifo.c_str(), 0600), 0);
    for (const std::string& path : {fifo, dir.path().string(), dir.file("missing"), std::string()}) {
        SCOPED_TRACE(path);
        std::string why;
        EXPECT_FALSE(OpenedFile::Open(path, &why));
        EXPECT_FALSE(why.empty());
    }
}
