#include "workbench/FolderSnapshot.h"

#include "test_support.h"

#include <gtest/gtest.h>

#include <filesystem>

namespace fs = std::filesystem;
using testing_support::ReadFileText;
using testing_support::WriteFileText;

// What a failed Save As wrote into its target goes: new files and folders, and a file written over
// gets its bytes back; what was there and untouched stays.
TEST(FolderSnapshot, PutBackLeavesTheFolderAsItWas) {
    testing_support::TempDir root;
    const fs::path target = root.path() / "target";
    fs::create_directories(target / "AudioRes");
    WriteFileText((target / "notes.txt").string(), "mine");
    WriteFileText((target / "AudioRes/kept.wav").string(), "wave");
    WriteFileText((target / "New.sbp").string(), "an older project");
    const FolderSnapshot snapshot(QString::fromStdString(target.string()));

    WriteFileText((target / "New.sbp").string(), "");
    WriteFileText((target / "AudioRes/AudioRes.twp").string(), "[Project]\n");
    fs::create_directories(target / "Resource/deep");
    WriteFileText((target / "Resource/deep/a.wav").string(), "copied");
    EXPECT_TRUE(snapshot.PutBack().isEmpty());

    EXPECT_EQ(ReadFileText((target / "New.sbp").string()), "an older project");
    EXPECT_EQ(ReadFileText((target / "notes.txt").string()), "mine");
    EXPECT_EQ(ReadFileText((target / "AudioRes/kept.wav").string()), "wave");
    EXPECT_FALSE(fs::exists(target / "AudioRes/AudioRes.twp"));
    EXPECT_FALSE(fs::exists(target / "Resource"));
}

// A target folder that the failed step made goes whole.
TEST(FolderSnapshot, AFolderThatWasNotThereGoes) {
    testing_support::TempDir root;
    const fs::path target = root.path() / "made";
    const FolderSnapshot snapshot(QString::fromStdString(target.string()));
    fs::create_directories(target / "AudioRes");
    WriteFileText((target / "New.sbp").string(), "");
    EXPECT_TRUE(snapshot.PutBack().isEmpty());
    EXPECT_FALSE(fs::exists(target));
    EXPECT_TRUE(fs::exists(root.path()));
}
