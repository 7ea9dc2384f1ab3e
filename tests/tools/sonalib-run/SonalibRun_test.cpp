// sonalib-run keeps the guards of the other writers: an output that is its own input is refused
// before anything is read, leaving the input as it was.
#include "test_support.h"

#include <gtest/gtest.h>

#include <filesystem>
#include <string>

namespace {

std::string Tool() { return std::string(TEST_BUILD_DIR) + "/tools/bin/sonalib-run"; }

TEST(SonalibRun, RefusesToWriteOverItsInput) {
    testing_support::TempDir dir;
    const std::string in = dir.file("in.wav");
    std::filesystem::copy_file(testing_support::SourceDir() + "/tests/data/speech/speech1_8k.wav", in);
    std::filesystem::create_symlink(in, dir.file("link.wav"));
    const std::string before = testing_support::ReadFileText(in);
    for (const std::string& out : {in, dir.file("link.wav")}) {
        const auto run = testing_support::RunProgram(Tool(), {in, "16000", out});
        EXPECT_EQ(run.exitCode, 2) << out << "\n" << run.output;
        EXPECT_EQ(testing_support::ReadFileText(in), before) << out;
    }
    const auto fine = testing_support::RunProgram(Tool(), {in, "16000", dir.file("out.wav")});
    EXPECT_EQ(fine.exitCode, 0) << fine.output;
}

}  // namespace
