// wtpage keeps the guards of the other writers: a FIFO at the picture's name is refused rather
// than waited on (the tool runs under a time limit, so a wait fails the test) and left as it was.
#include "test_support.h"

#include <gtest/gtest.h>

#include <sys/stat.h>

#include <filesystem>
#include <string>

namespace {

TEST(WtPage, RefusesAFifoAsItsPicture) {
    testing_support::TempDir dir;
    const std::string fifo = dir.file("page.png");
    ASSERT_EQ(::mkfifo(fifo.c_str(), 0600), 0);
    const auto run =
        testing_support::RunProgram("/usr/bin/timeout", {"60", std::string(TEST_BUILD_DIR) + "/tools/bin/wtpage", fifo},
                                    {}, {"QT_QPA_PLATFORM=offscreen"});
    EXPECT_EQ(run.exitCode, 1) << run.output;
    EXPECT_NE(run.output.find("FIFO"), std::string::npos) << run.output;
    EXPECT_TRUE(std::filesystem::is_fifo(fifo));
}

}  // namespace
