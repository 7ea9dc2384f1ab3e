// What a killed build leaves: a build stopped by a signal it can catch removes its job queue and
// its converters' work folders itself; after a kill no program can catch, the next build removes
// what the dead processes left and names it in its debug lines.
#include "FailingProject.h"
#include "test_support.h"

#include <gtest/gtest.h>

#include <signal.h>
#include <unistd.h>

#include <cstdlib>
#include <filesystem>
#include <string>
#include <vector>

#include "platform/NamedLock.h"
#include "platform/PipedProcess.h"
#include "platform/ShmQueue.h"

namespace fs = std::filesystem;

namespace {

// A project of long resources (each takes the converter a while) and a private temporary folder.
class LeftoversTest : public testing::Test {
protected:
    // The lock files in a folder of the test's own (as a user's runtime folder): builds of other
    // tests, which sweep their own folder, never take this test's leftovers first.
    LeftoversTest() {
        const char* old = std::getenv("XDG_RUNTIME_DIR");
        oldRuntime_ = old ? old : "";
        fs::permissions(runtime_.path(), fs::perms::owner_all, fs::perm_options::replace);
        ::setenv("XDG_RUNTIME_DIR", runtime_.path().c_str(), 1);
        fs::create_directories(dir_.path() / "AudioRes");
        testing_support::WriteFileBytes(dir_.file("long.wav"), failing_project::SpeechWav(400000));
        std::string twp = "[Resources]\n";
        for (int i = 0; i < 12; ++i)
            twp += "Res" + std::to_string(i) + "=" + dir_.file("long.wav") + ", 5, 16000, 3, 0, 0\n";
        testing_support::WriteFileText(dir_.file("AudioRes/AudioRes.twp"), twp);
    }
    ~LeftoversTest() override {
        if (oldRuntime_.empty()) ::unsetenv("XDG_RUNTIME_DIR");
        else ::setenv("XDG_RUNTIME_DIR", oldRuntime_.c_str(), 1);
    }

    // The tool started in a process group of its own, with the private temporary folder.
    bool Start(platform::PipedProcess& tool) {
        platform::PipedProcessOptions options;
        options.workingFolder = dir_.file("AudioRes");
        options.extraEnv = {"TMPDIR=" + tmp_.path().string()};
        std::string error;
        const bool started = tool.Start(testing_support::BinDir() + "/Tool/Tonewright_V3/Tonewright",
                                        {"-Hide", "-Build", "-Converters=2", "AudioRes.twp"}, options, &error);
        EXPECT_TRUE(started) << error;
        return started;
    }

    // The converters' work folders in the private temporary folder.
    std::vector<std::string> WorkFolders() const {
        std::vector<std::string> found;
        for (const auto& entry : fs::directory_iterator(tmp_.path()))
            if (entry.path().filename().string().rfind("resforge-", 0) == 0) found.push_back(entry.path().string());
        return found;
    }

    // Waits until the converters work (a work folder is there); false after 20 s.
    bool WaitForWork() const {
        for (int i = 0; i < 2000; ++i) {
            if (!WorkFolders().empty()) return true;
            usleep(10000);
        }
        return false;
    }

    static std::string Block(pid_t pid) {
        const std::string token = "resforgeRVB" + std::to_string(pid) + "/ResFileList/Proc" + std::to_string(pid);
        return "/dev/shm" + PosixShmName(QueueBlockName(token));
    }
    static std::string Lock(pid_t pid) {
        const std::string token = "resforgeRVB" + std::to_string(pid) + "/ResFileList/Proc" + std::to_string(pid);
        return NamedLockPath(QueueMutexName(token));
    }

    testing_support::TempDir runtime_;
    std::string oldRuntime_;
    testing_support::TempDir dir_;
    testing_support::TempDir tmp_;
};

}  // namespace

TEST_F(LeftoversTest, ACatchableSignalLeavesNoQueueAndNoWorkFolder) {
    for (const int signal : {SIGTERM, SIGINT, SIGHUP}) {
        SCOPED_TRACE(signal);
        platform::PipedProcess tool;
        ASSERT_TRUE(Start(tool));
        ASSERT_TRUE(WaitForWork());
        ::kill(tool.Pid(), signal);
        const std::string output = tool.ReadAll();
        EXPECT_EQ(tool.Wait().CombinedCode(), 128 + signal) << output;
        EXPECT_FALSE(fs::exists(Block(tool.Pid())));
        EXPECT_FALSE(fs::exists(Lock(tool.Pid())));
        // The converters got the signal too; give the last of them a moment to end.
        for (int i = 0; i < 500 && !WorkFolders().empty(); ++i) usleep(10000);
        EXPECT_TRUE(WorkFolders().empty()) << testing::PrintToString(WorkFolders());
    }
}

TEST_F(LeftoversTest, TheNextBuildRemovesWhatKilledProcessesLeft) {
    platform::PipedProcess tool;
    ASSERT_TRUE(Start(tool));
    ASSERT_TRUE(WaitForWork());
    tool.Terminate(SIGKILL);  // the tool and its converters
    tool.ReadAll();
    tool.Wait();
    const std::vector<std::string> left = WorkFolders();
    ASSERT_FALSE(left.empty());
    ASSERT_TRUE(fs::exists(Block(tool.Pid())));
    ASSERT_TRUE(fs::exists(Lock(tool.Pid())));

    testing_support::WriteFileBytes(dir_.file("short.wav"), failing_project::SpeechWav(800));
    testing_support::WriteFileText(dir_.file("AudioRes/AudioRes.twp"),
                                   "[Resources]\nRes0=" + dir_.file("short.wav") + ", 5, 0, 0, 0, 0\n");
    const auto build = testing_support::RunProgram(testing_support::BinDir() + "/Tool/Tonewright_V3/Tonewright",
                                                   {"-Hide", "-Build", "AudioRes.twp"}, dir_.file("AudioRes"),
                                                   {"TMPDIR=" + tmp_.path().string()});
    EXPECT_EQ(build.exitCode, 0) << build.output;
    // The lock file is in this test's own folder, so this build found it; the block lies in the
    // machine's shared folder, where it is named when this build removed it.
    EXPECT_NE(build.output.find("Debug: removed " + Lock(tool.Pid()) + ", the job queue of a build tool that is gone"),
              std::string::npos)
        << build.output;
    for (const std::string& folder : left)
        EXPECT_NE(build.output.find("Debug: removed " + folder + ", the work folder of a converter that is gone"),
                  std::string::npos)
            << build.output;
    EXPECT_FALSE(fs::exists(Block(tool.Pid())));
    EXPECT_FALSE(fs::exists(Lock(tool.Pid())));
    EXPECT_TRUE(WorkFolders().empty());
}
