// The resource list through Save As, Duplicate and Import, then built by the workbench on the
// command line with the real plug-ins (Respane.so first, wavetabler.so) and the real build tool:
// every copy converts all five resources of the example-like project; a project whose list is
// empty builds with a warning that says so.
#include "outside/Respane/ResourceProject.h"
#include "outside/Tonewright/BuildLock.h"

#include "FailingProject.h"
#include "ResourceFixture.h"

#include <gtest/gtest.h>

#include <fstream>
#include <regex>

#include <signal.h>
#include <sys/types.h>
#include <unistd.h>

#include "platform/NamedLock.h"
#include "platform/PipedProcess.h"
#include "platform/ShmQueue.h"

#include "ProcessStates.h"

using namespace respane;
using namespace respane_test;
using testing_support::RunResult;

namespace {

class SoundbenchBuildTest : public testing::Test {
protected:
    SoundbenchBuildTest() : project_(table_, &log_, nullptr) {
        bin_ = dir_.path() / "root/bin";
        fs::create_directories(dir_.path() / "config");
        InstallWorkbench(bin_);
    }

    RunResult Build(const std::string& sbp) {
        return testing_support::RunProgram((bin_ / "soundbench").string(), {sbp, "-build"}, {},
                                           {"XDG_CONFIG_HOME=" + dir_.file("config"), "QT_QPA_PLATFORM=offscreen"});
    }

    testing_support::TempDir dir_;
    fs::path bin_;
    ResourceTable table_;
    RecordingLog log_;
    ResourceProject project_;
};

bool Has(const RunResult& run, const std::string& text) { return run.output.find(text) != std::string::npos; }

TEST_F(SoundbenchBuildTest, SaveAsDuplicateAndImportKeepEveryResource) {
    const std::string demo = MakeProject(dir_.path(), "Demo", kFive);
    ASSERT_EQ(project_.Open(Q(demo)), 1);
    ASSERT_EQ(table_.rowCount(), 5);

    std::vector<std::string> copies;
    for (int copy : {0, 1}) {
        const std::string name = copy ? "Duplicated" : "SavedAs";
        const std::string target = MakeTarget(dir_.path() / "elsewhere", name);
        DuplicateProjectRequest request{QString(), Q((dir_.path() / "elsewhere" / name).string()), Q(target), copy, 0};
        ASSERT_EQ(project_.Duplicate(request), 1) << log_.Joined();
        copies.push_back(target);
    }
    const std::string imported = MakeTarget(dir_.path() / "elsewhere", "Imported");
    {
        ResourceTable table;
        ResourceProject into(table, &log_, nullptr);
        ASSERT_EQ(into.Open(Q(imported)), 1);
        ASSERT_EQ(into.Import(Q((dir_.path() / "Demo/AudioRes/AudioRes.twp").string()), 0), 1);
        ASSERT_EQ(into.Save(0), 1) << log_.Joined();
    }
    copies.push_back(imported);

    for (const std::string& sbp : copies) {
        SCOPED_TRACE(sbp);
        const RunResult run = Build(sbp);
        EXPECT_EQ(run.exitCode, 0) << run.output;
        EXPECT_TRUE(Has(run, "building AudioRes.twp, 5 resources")) << run.output;
        EXPECT_TRUE(Has(run, "5 of 5 resources converted, 0 errors")) << run.output;
        const fs::path audioRes = fs::path(sbp).parent_path() / "AudioRes";
        for (const char* output : {"Audio_SPEECH1_8K.p16", "Audio_SPEECH2_16K.md4", "Audio_SPEECH3_8K.lp8",
                                   "Audio_SPEECH1_8K.ima", "Audio_SPEECH2_16K.qxa"})
            EXPECT_TRUE(fs::is_regular_file(audioRes / output)) << output;
        EXPECT_TRUE(fs::is_regular_file(audioRes / "AudioRes.build.log"));
    }
}

TEST_F(SoundbenchBuildTest, AnEmptyListBuildsWithAWarning) {
    const std::string empty = MakeProject(dir_.path(), "Empty", "");
    const RunResult run = Build(empty);
    EXPECT_TRUE(Has(run, "[Resources] The resource list is empty: this build converts no resources.")) << run.output;
    EXPECT_TRUE(Has(run, "building AudioRes.twp, 0 resources")) << run.output;
}

// A build whose resource fails ends with the tool's code 1 and its reason on the console, and a
// build from the command line never opens the audio system (a server that cannot be reached
// would be said on the console).
TEST_F(SoundbenchBuildTest, AFailedBuildExitsWithOneAndOpensNoAudio) {
    const std::string sbp =
        MakeProject(dir_.path(), "Failing", "Res0=speech1_8k.wav, 30, 0, 0, 0, 0\nRes1=noise.wav, 2, 0, 0, 0, 0\n");
    testing_support::WriteFileText(dir_.file("Failing/sounds/noise.wav"), std::string(2000, '\x5A'));
    const RunResult run =
        testing_support::RunProgram((bin_ / "soundbench").string(), {sbp, "-build"}, {},
                                    {"XDG_CONFIG_HOME=" + dir_.file("config"), "QT_QPA_PLATFORM=offscreen",
                                     "PULSE_SERVER=unix:" + dir_.file("no-server")});
    EXPECT_EQ(run.exitCode, 1) << run.output;
    EXPECT_TRUE(Has(run, "Convert noise.wav to target format Fail!!!")) << run.output;
    EXPECT_TRUE(Has(run, "noise.wav: Not a RIFF WAVE file!")) << run.output;
    EXPECT_TRUE(Has(run, "1 of 2 resources converted, 1 errors")) << run.output;
    for (const char* audio : {"PulseAudio", "pa_context", "QAudio", "audio device"})
        EXPECT_FALSE(Has(run, audio)) << audio << "\n" << run.output;
}

// The workbench's build takes the build lock of the folder as every build does: while another
// build of it runs (a terminal's, started without the desktop's lock folder; this test holds the
// lock for it), `soundbench -build` is refused, naming that build, and converts nothing.
TEST_F(SoundbenchBuildTest, ABuildBesideAnotherOfTheFolderIsRefused) {
    const std::string sbp = MakeProject(dir_.path(), "Demo", kFive);
    const std::string folder = dir_.file("Demo/AudioRes");
    C_BuildLock other;
    std::string holder, why;
    ASSERT_EQ(other.Take(folder, &holder, &why), C_BuildLock::E_Take::Taken) << why;
    const RunResult run = Build(sbp);
    EXPECT_EQ(run.exitCode, 1) << run.output;
    EXPECT_TRUE(Has(run, "another build of this folder is running (process " + std::to_string(::getpid())))
        << run.output;
    for (const fs::directory_entry& entry : fs::directory_iterator(folder))
        EXPECT_NE(entry.path().filename().string().rfind("Audio_", 0), 0u) << entry.path();
    EXPECT_FALSE(fs::exists(folder + "/AudioRes.build.log"));
}

// How long the signal test waits for a state of the build before it fails saying what it waited for.
constexpr int kSignalDeadlineMs = 60000;

// The queue token a running converter was given ("--shm_tok=<token>" on its command line); empty
// when the converter is gone.
std::string QueueTokenOf(pid_t converter) {
    std::ifstream file("/proc/" + std::to_string(converter) + "/cmdline");
    const std::string option = "--shm_tok=";
    for (std::string argument; std::getline(file, argument, '\0');)
        if (argument.rfind(option, 0) == 0) return argument.substr(option.size());
    return {};
}

// The closing banner counts each failed resource once, as the tool's summary does: a project with
// a resource of every kind that fails, built from the command line.
TEST_F(SoundbenchBuildTest, TheBannerCountsTheErrorsTheToolCounts) {
    const failing_project::Layout layout = failing_project::Write(dir_);
    const std::string sbp = dir_.file("Failing.sbp");
    testing_support::WriteFileText(
        sbp, "[Project_Info]\nDevice=KV3310\n[TonewrightPrj]\nPrjPath=AudioRes/AudioRes.twp," + layout.twp + "\n");
    const RunResult run = Build(sbp);
    EXPECT_EQ(run.exitCode, 1) << run.output;
    std::smatch summary, banner;
    ASSERT_TRUE(
        std::regex_search(run.output, summary, std::regex(R"((\d+) of (\d+) resources converted, (\d+) errors)")))
        << run.output;
    ASSERT_TRUE(
        std::regex_search(run.output, banner, std::regex(R"(Build completed with (\d+) warnings or (\d+) errors \()")))
        << run.output;
    size_t failed = 0;
    for (const failing_project::Resource& r : layout.resources) failed += r.good ? 0 : 1;
    EXPECT_EQ(summary[3].str(), std::to_string(failed)) << run.output;
    EXPECT_EQ(banner[2].str(), summary[3].str()) << run.output;
    // The one warning: an output name a chip's firmware may not take.
    EXPECT_EQ(banner[1].str(), "1") << run.output;
}

// A termination signal to the workbench stops the build as the Stop command does: the tool
// removes its queue and its converters their work folders, and the exit code tells the signal.
TEST_F(SoundbenchBuildTest, ASignalStopsTheBuildWithoutLeftovers) {
    std::string resources;
    for (int i = 0; i < 8; ++i)
        resources += "Res" + std::to_string(i) + "=long" + std::to_string(i) + ".wav, 5, 16000, 3, 0, 0\n";
    const std::string sbp = MakeProject(dir_.path(), "Long", resources);
    std::string wav = testing_support::ReadFileText(dir_.file("Long/sounds/speech2_16k.wav"));
    for (int i = 0; i < 8; ++i)
        testing_support::WriteFileText(dir_.file("Long/sounds/long" + std::to_string(i) + ".wav"), wav);
    testing_support::TempDir tmp;
    for (const int signal : {SIGTERM, SIGINT}) {
        SCOPED_TRACE(signal);
        platform::PipedProcessOptions options;
        options.extraEnv = {"XDG_CONFIG_HOME=" + dir_.file("config"), "QT_QPA_PLATFORM=offscreen",
                            "TMPDIR=" + tmp.path().string()};
        platform::PipedProcess workbench;
        std::string error;
        ASSERT_TRUE(
            workbench.Start((bin_ / "soundbench").string(), {sbp, "-rebuild", "-show_debug_message"}, options, &error))
            << error;
        // Once a converter works (its folder, "resforge-<pid>-...", is there), its queue's lock is
        // held: no converter takes another job, so the build cannot end before the signal stops it.
        const auto folders = [&] {
            std::vector<std::string> found;
            for (const auto& entry : fs::directory_iterator(tmp.path()))
                if (entry.path().filename().string().rfind("resforge-", 0) == 0) found.push_back(entry.path().string());
            return found;
        };
        std::vector<std::string> working;
        ASSERT_TRUE(testing_support::WaitForState(
            [&] {
                working = folders();
                return !working.empty();
            },
            kSignalDeadlineMs))
            << "no converter made its work folder within " << kSignalDeadlineMs << " ms";
        const std::string folder = fs::path(working.front()).filename().string();
        const std::string queue = QueueTokenOf(std::stoi(folder.substr(folder.find('-') + 1)));
        C_NamedLock lock;
        ASSERT_EQ(lock.Open(QueueMutexName(queue)), E_NamedObjectOpen::Ok) << "queue \"" << queue << "\"";
        ASSERT_TRUE(lock.Lock());
        ::kill(workbench.Pid(), signal);
        const std::string output = workbench.ReadAll();
        // The exit code the README gives for a stop by a signal, whichever signal came, and the
        // count of what the stop kept.
        EXPECT_EQ(workbench.Wait().CombinedCode(), 128 + SIGTERM) << output;
        EXPECT_TRUE(std::regex_search(
            output, std::regex(R"(stopped before the build ended; \d of 8 resources were converted before the stop)")))
            << output;
        const size_t token = output.find("--shm_tok=resforgeRVB");
        ASSERT_NE(token, std::string::npos) << output;
        const pid_t tool = static_cast<pid_t>(std::stol(output.substr(token + 21)));
        const std::string name = "resforgeRVB" + std::to_string(tool) + "/ResFileList/Proc" + std::to_string(tool);
        EXPECT_FALSE(fs::exists("/dev/shm" + PosixShmName(QueueBlockName(name))));
        EXPECT_FALSE(fs::exists(NamedLockPath(QueueMutexName(name))));
        EXPECT_TRUE(testing_support::WaitForState([&] { return folders().empty(); }, kSignalDeadlineMs))
            << testing::PrintToString(folders());
    }
}

}  // namespace
