// What a killed build leaves: a build stopped by a signal it can catch removes its job queue and
// its converters' work folders itself; after a kill no program can catch, the next build removes
// what the dead processes left and names it in its debug lines. Each signal comes while the test
// holds the build's queue with jobs in it (QueueGate.h): the build it stops has work queued.
#include "FailingProject.h"
#include "QueueGate.h"
#include "ReplaceChecks.h"
#include "test_support.h"

#include <gtest/gtest.h>

#include <signal.h>
#include <unistd.h>

#include <chrono>
#include <cstdlib>
#include <filesystem>
#include <functional>
#include <set>
#include <string>
#include <thread>
#include <vector>

#include "platform/NamedLock.h"
#include "platform/PipedProcess.h"
#include "platform/SafeReplace.h"
#include "platform/ShmQueue.h"

namespace fs = std::filesystem;

namespace {

// A project of long resources, each of an output name of its own, and a private temporary folder.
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
        for (int i = 0; i < 12; ++i) {
            const std::string name = dir_.file("long" + std::to_string(i) + ".wav");
            fs::create_hard_link(dir_.file("long.wav"), name);
            twp += "Res" + std::to_string(i) + "=" + name + ", 5, 16000, 3, 0, 0\n";
        }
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

    // Waits until a converter works (its work folder, kept while it runs, is there) and then
    // holds the queue with the jobs left in it; false, with a test failure saying what it waited
    // for, when either does not come.
    bool HoldWhileWorking(tonewright_test::QueueGate& gate) const {
        if (!WaitFor([this] { return !WorkFolders().empty(); })) {
            ADD_FAILURE() << "no converter made its work folder within 60 s";
            return false;
        }
        size_t jobs = 0;
        std::string why;
        const bool held = gate.HoldWithJobs(&jobs, &why);
        EXPECT_TRUE(held) << why;
        return held;
    }
    // Polls `done` until it answers true; false after 60 s.
    static bool WaitFor(const std::function<bool()>& done) {
        const auto end = std::chrono::steady_clock::now() + std::chrono::seconds(60);
        while (!done()) {
            if (std::chrono::steady_clock::now() > end) return false;
            std::this_thread::sleep_for(std::chrono::milliseconds(10));
        }
        return true;
    }

    static std::string Block(pid_t pid) {
        return "/dev/shm" + PosixShmName(QueueBlockName(tonewright_test::QueueToken(pid)));
    }
    static std::string Lock(pid_t pid) { return NamedLockPath(QueueMutexName(tonewright_test::QueueToken(pid))); }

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
        tonewright_test::QueueGate gate(tool.Pid());
        ASSERT_TRUE(HoldWhileWorking(gate));
        ::kill(tool.Pid(), signal);
        const std::string output = tool.ReadAll();
        EXPECT_EQ(tool.Wait().CombinedCode(), 128 + signal) << output;
        gate.Release();
        EXPECT_EQ(output.find(" resources converted, "), std::string::npos) << output;
        EXPECT_FALSE(fs::exists(Block(tool.Pid())));
        EXPECT_FALSE(fs::exists(Lock(tool.Pid())));
        // The converters got the signal too; the last of them may still be ending.
        EXPECT_TRUE(WaitFor([this] { return WorkFolders().empty(); })) << testing::PrintToString(WorkFolders());
    }
}

TEST_F(LeftoversTest, TheNextBuildRemovesWhatKilledProcessesLeft) {
    platform::PipedProcess tool;
    ASSERT_TRUE(Start(tool));
    tonewright_test::QueueGate gate(tool.Pid());
    ASSERT_TRUE(HoldWhileWorking(gate));
    tool.Terminate(SIGKILL);  // the tool and its converters
    tool.ReadAll();
    tool.Wait();
    gate.Release();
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

// A writer killed between naming its finished output and the rename (held there by a test shim)
// leaves the output's temporary file in the project folder. The next Build, and the next Rebuild,
// remove it at their start; names of that pattern for no output of this project, of another
// length, or what is no regular file stay.
TEST_F(LeftoversTest, AWriterKilledBeforeItsRenameLeavesNoFileForTheNextBuild) {
    testing_support::WriteFileBytes(dir_.file("short.wav"), failing_project::SpeechWav(800));
    testing_support::WriteFileText(dir_.file("AudioRes/AudioRes.twp"),
                                   "[Resources]\nRes0=" + dir_.file("short.wav") + ", 5, 0, 0, 0, 0\n");
    const std::set<std::string> others = {".Audio_OTHER.md4.a1B2c3", ".Audio_SHORT.md4.abc", ".AudioRes.twp.Zz9Yy8",
                                          ".Audio_SHORT.md4.Qq11Qq"};
    for (const std::string& name : others) {
        if (name.back() == 'q') fs::create_directory(dir_.file("AudioRes/" + name));
        else testing_support::WriteFileText(dir_.file("AudioRes/" + name), "keep");
    }
    const auto dotFiles = [this] {
        std::set<std::string> names;
        for (const std::string& name : testing_support::FolderEntries(dir_.file("AudioRes")))
            if (name.front() == '.') names.insert(name);
        return names;
    };
    const std::string tool = testing_support::BinDir() + "/Tool/Tonewright_V3/Tonewright";
    const char* asan = std::getenv("ASAN_OPTIONS");
    for (const bool rebuild : {false, true}) {
        SCOPED_TRACE(rebuild ? "Rebuild" : "Build");
        std::vector<std::string> args = {"-Hide", "-Build", "AudioRes.twp"};
        if (rebuild) args.insert(args.begin() + 2, "-R");
        const std::string mark = tmp_.file("renaming");
        fs::remove(mark);
        platform::PipedProcessOptions options;
        options.workingFolder = dir_.file("AudioRes");
        options.extraEnv = {"TMPDIR=" + tmp_.path().string(), "LD_PRELOAD=" RENAME_HOLD, "RENAME_HOLD_MARK=" + mark,
                            "ASAN_OPTIONS=" + std::string(asan ? asan : "") + ":verify_asan_link_order=0"};
        platform::PipedProcess held;
        std::string error;
        ASSERT_TRUE(held.Start(tool, args, options, &error)) << error;
        const bool renaming = WaitFor([&] { return fs::exists(mark); });
        held.Terminate(SIGKILL);  // the tool and its converter, as the workbench ends a build that will not stop
        const std::string output = held.ReadAll();
        held.Wait();
        ASSERT_TRUE(renaming) << "no writer came to its rename\n" << output;
        std::set<std::string> left = dotFiles();
        for (const std::string& name : others) left.erase(name);
        ASSERT_EQ(left.size(), 1u) << testing::PrintToString(left);
        ASSERT_TRUE(platform::IsTempNameOf(*left.begin(), "Audio_SHORT.md4")) << *left.begin();

        const auto build =
            testing_support::RunProgram(tool, args, dir_.file("AudioRes"), {"TMPDIR=" + tmp_.path().string()});
        EXPECT_EQ(build.exitCode, 0) << build.output;
        EXPECT_NE(build.output.find("Debug: removed " + dir_.file("AudioRes/" + *left.begin()) +
                                    ", the unfinished Audio_SHORT.md4 of a writer that was stopped"),
                  std::string::npos)
            << build.output;
        EXPECT_EQ(dotFiles(), others);
        EXPECT_TRUE(fs::is_regular_file(dir_.file("AudioRes/Audio_SHORT.md4")));
    }
}
