// pcmpack-run keeps the guards of the other writers: an output that is its own input is refused
// before anything is read, leaving the input as it was, and a FIFO given as the input is refused
// rather than waited on (the tool runs under a time limit, so a wait fails the test).
#include "test_support.h"

#include <gtest/gtest.h>

#include <sys/stat.h>

#include <filesystem>
#include <string>

namespace {

std::string Tool() { return std::string(TEST_BUILD_DIR) + "/tools/bin/pcmpack-run"; }

TEST(PcmpackRun, RefusesToWriteOverItsInputAndToWaitOnAFifo) {
    testing_support::TempDir dir;
    const std::string in = dir.file("in.wav");
    std::filesystem::copy_file(testing_support::SourceDir() + "/tests/data/speech/speech1_8k.wav", in);
    const std::string before = testing_support::ReadFileText(in);
    const auto same = testing_support::RunProgram("/usr/bin/timeout", {"60", Tool(), in, in});
    EXPECT_EQ(same.exitCode, 2) << same.output;
    EXPECT_EQ(testing_support::ReadFileText(in), before);

    const std::string fifo = dir.file("fifo.wav");
    ASSERT_EQ(::mkfifo(fifo.c_str(), 0600), 0);
    const auto waiting = testing_support::RunProgram("/usr/bin/timeout", {"60", Tool(), fifo, dir.file("out.pcm")});
    EXPECT_EQ(waiting.exitCode, 2) << waiting.output;
    EXPECT_NE(waiting.output.find("not a regular file"), std::string::npos) << waiting.output;
    EXPECT_FALSE(std::filesystem::exists(dir.file("out.pcm")));

    const auto fine = testing_support::RunProgram(Tool(), {in, dir.file("out.pcm")});
    EXPECT_EQ(fine.exitCode, 0) << fine.output;
}

}  // namespace
