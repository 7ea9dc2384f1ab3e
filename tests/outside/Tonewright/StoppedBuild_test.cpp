// A Rebuild stopped as the workbench stops a build (SIGTERM to the tool's process group), while one
// conversion is held at its rename (a test shim) and the converters beside it finish the resources
// after it: the stopped log names every output the rebuild made (those held for the earlier
// resource too). The next Rebuild (the workbench's next Build after a stopped Rebuild is one) goes
// on with it, and a Build after another stopped Rebuild converts only the resources that one did
// not get to; neither warns, and the Build after them converts nothing.
#include "FailingProject.h"
#include "ReplaceChecks.h"
#include "test_support.h"

#include "outside/Tonewright/StopLog.h"
#include "platform/PipedProcess.h"

#include <gtest/gtest.h>

#include <signal.h>

#include <chrono>
#include <cstdlib>
#include <filesystem>
#include <functional>
#include <map>
#include <set>
#include <string>
#include <thread>
#include <vector>

namespace fs = std::filesystem;

namespace {

constexpr int kRows = 120;
constexpr size_t kMadeBeforeTheStop = 30;
constexpr int kConverters = 4;

std::string OutputName(int row) { return "Audio_S" + std::to_string(row) + ".md4"; }

struct S_Lines {
    std::vector<std::string> lines;
    // Row -> output of the progress lines that say a resource converted; rows said unchanged.
    std::map<int, std::string> converted;
    std::set<int> unchanged;
    int warnings = 0;
};

S_Lines Sorted(const std::string& text) {
    S_Lines sorted;
    size_t start = 0;
    for (size_t end; (end = text.find('\n', start)) != std::string::npos; start = end + 1) {
        const std::string line = text.substr(start, end - start);
        sorted.lines.push_back(line);
        if (line.rfind("Warning:", 0) == 0) ++sorted.warnings;
        const size_t arrow = line.find(" -> ");
        const size_t source = line.rfind("/s", arrow);
        if (line.rfind("Information: (", 0) != 0 || arrow == std::string::npos || source == std::string::npos) continue;
        const int row = std::atoi(line.c_str() + source + 2);
        if (line.rfind("Information: (unchanged) ", 0) == 0) sorted.unchanged.insert(row);
        else if (line.find("(format ", arrow) != std::string::npos)
            sorted.converted[row] = fs::path(line.substr(arrow + 4, line.find(" (format ") - arrow - 4)).filename();
    }
    return sorted;
}

class StoppedBuildTest : public testing::Test {
protected:
    StoppedBuildTest() {
        fs::create_directories(dir_.path() / "AudioRes");
        fs::create_directories(dir_.path() / "sounds");
        testing_support::WriteFileBytes(dir_.file("short.wav"), failing_project::SpeechWav(800));
        std::string twp = "[Resources]\n";
        for (int row = 0; row < kRows; ++row) {
            const std::string name = "sounds/s" + std::to_string(row) + ".wav";
            fs::create_hard_link(dir_.file("short.wav"), dir_.file(name));
            twp += "Res" + std::to_string(row) + "=../" + name + ", 5, 0, 0, 0, 0\n";
        }
        testing_support::WriteFileText(dir_.file("AudioRes/AudioRes.twp"),
                                       twp + "[Build]\nConverters=" + std::to_string(kConverters) + "\n");
    }
    S_Lines Run(const std::vector<std::string>& args) const {
        const auto run = testing_support::RunProgram(tool_, args, dir_.file("AudioRes"));
        EXPECT_EQ(run.exitCode, 0) << run.output;
        return Sorted(run.output);
    }
    std::set<std::string> Outputs() const {
        std::set<std::string> names;
        for (const std::string& name : testing_support::FolderEntries(dir_.file("AudioRes")))
            if (name.rfind("Audio_", 0) == 0) names.insert(name);
        return names;
    }
    // A Rebuild stopped once kMadeBeforeTheStop outputs are made while the second resource is held:
    // the lines of its stopped log, checked against what is on disk.
    S_Lines StoppedRebuild() const {
        const std::string mark = tmp_.file("renaming");
        std::filesystem::remove(mark);
        const char* asan = std::getenv("ASAN_OPTIONS");
        platform::PipedProcessOptions options;
        options.workingFolder = dir_.file("AudioRes");
        options.extraEnv = {"LD_PRELOAD=" RENAME_HOLD, "RENAME_HOLD_MARK=" + mark,
                            "RENAME_HOLD_OUTPUT=" + OutputName(1),
                            "ASAN_OPTIONS=" + std::string(asan ? asan : "") + ":verify_asan_link_order=0"};
        platform::PipedProcess rebuild;
        std::string error;
        EXPECT_TRUE(rebuild.Start(tool_, {"-Hide", "-Build", "-R", "AudioRes.twp"}, options, &error)) << error;
        // Once the second resource is at its rename, the clean-up has removed every earlier output.
        const bool waited = WaitFor([&] { return fs::exists(mark) && Outputs().size() >= kMadeBeforeTheStop; });
        rebuild.Terminate(SIGTERM);  // as the workbench's Stop: the tool's whole group
        const std::string output = rebuild.ReadAll();
        const platform::ProcessExit exit = rebuild.Wait();
        EXPECT_TRUE(waited) << "the rebuild never got that far\n" << output;
        EXPECT_EQ(exit.CombinedCode(), 128 + SIGTERM) << output;
        EXPECT_FALSE(fs::exists(dir_.file("AudioRes/Tonewright.build.lock"))) << "a stop leaves no lock behind";

        // Every output the stopped log says made is on disk. A conversion whose result the tool
        // had not read at the stop may have written its file unsaid; how many that are depends on
        // how far the converters ran ahead of the tool (on a busy machine, many), so the next
        // build's check below is what tells: it converts exactly the rows not said.
        const S_Lines stopped = Sorted(testing_support::ReadFileText(dir_.file("AudioRes/AudioRes.build.log")));
        EXPECT_NE(
            stopped.lines.empty() ? std::string::npos : stopped.lines.back().find("stopped before the build ended"),
            std::string::npos)
            << output;
        // The stopped line counts what the stop kept: exactly the outputs said made.
        if (!stopped.lines.empty()) {
            EXPECT_EQ(stopped.lines.back(), StoppedLine(stopped.converted.size(), kRows)) << output;
        }
        std::set<std::string> said;
        for (const auto& [row, name] : stopped.converted) said.insert(name);
        const std::set<std::string> onDisk = Outputs();
        for (const std::string& name : said) EXPECT_TRUE(onDisk.count(name)) << name << " said made but not on disk";
        EXPECT_FALSE(onDisk.count(OutputName(1)));
        return stopped;
    }
    // The build after a stopped one: the rows that one said made are unchanged, the others
    // convert, without a warning.
    void ExpectTheRest(const S_Lines& stopped, const std::vector<std::string>& args) const {
        const S_Lines next = Run(args);
        EXPECT_EQ(next.warnings, 0);
        std::set<int> saidRows, convertedRows;
        for (const auto& [row, name] : stopped.converted) saidRows.insert(row);
        for (const auto& [row, name] : next.converted) convertedRows.insert(row);
        EXPECT_EQ(next.unchanged, saidRows);
        for (int row : convertedRows) EXPECT_FALSE(saidRows.count(row)) << row;
        EXPECT_EQ(convertedRows.size() + saidRows.size(), static_cast<size_t>(kRows));
        EXPECT_EQ(Outputs().size(), static_cast<size_t>(kRows));
        EXPECT_FALSE(fs::exists(dir_.file("AudioRes/AudioRes.build.journal")));
    }
    static bool WaitFor(const std::function<bool()>& done) {
        const auto end = std::chrono::steady_clock::now() + std::chrono::seconds(120);
        while (!done()) {
            if (std::chrono::steady_clock::now() > end) return false;
            std::this_thread::sleep_for(std::chrono::milliseconds(10));
        }
        return true;
    }

    testing_support::TempDir dir_;
    testing_support::TempDir tmp_;
    const std::string tool_ = testing_support::BinDir() + "/Tool/Tonewright_V3/Tonewright";
};

}  // namespace

TEST_F(StoppedBuildTest, WhatAStoppedRebuildMadeIsNotMadeAgain) {
    ASSERT_EQ(Run({"-Hide", "-Build", "AudioRes.twp"}).converted.size(), static_cast<size_t>(kRows));
    {
        SCOPED_TRACE("a Rebuild after it");
        ExpectTheRest(StoppedRebuild(), {"-Hide", "-Build", "-R", "AudioRes.twp"});
    }
    {
        SCOPED_TRACE("a Build after it");
        ExpectTheRest(StoppedRebuild(), {"-Hide", "-Build", "AudioRes.twp"});
    }
    const S_Lines after = Run({"-Hide", "-Build", "AudioRes.twp"});
    EXPECT_TRUE(after.converted.empty());
    EXPECT_EQ(after.unchanged.size(), static_cast<size_t>(kRows));
    EXPECT_EQ(after.warnings, 0);
}
