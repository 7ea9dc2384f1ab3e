// A build whose resources fail is said to have failed: the tool counts exactly the converted
// ones, names each failed one with its reason, exits with 1, writes the good outputs and keeps
// the old output of a failed one. Outputs never write through a link planted at their name.
#include "FailingProject.h"
#include "FullDisk.h"
#include "ReplaceChecks.h"
#include "test_support.h"

#include <gtest/gtest.h>

#include <sys/stat.h>

#include <algorithm>
#include <cctype>
#include <filesystem>
#include <map>
#include <set>
#include <utility>

namespace fs = std::filesystem;

namespace {

struct FailedBuild {
    int exitCode = -1;
    std::vector<std::string> lines;
    std::string text;
};

FailedBuild RunTool(const std::string& folder, const std::vector<std::string>& extra = {},
                    const std::vector<std::string>& env = {}) {
    std::vector<std::string> args = {"-Hide", "-Build"};
    args.insert(args.end(), extra.begin(), extra.end());
    args.push_back("AudioRes.twp");
    const auto run =
        testing_support::RunProgram(testing_support::BinDir() + "/Tool/Tonewright_V3/Tonewright", args, folder, env);
    FailedBuild build{run.exitCode, {}, run.output};
    std::string line;
    for (const char c : run.output) {
        if (c != '\n') line += c;
        else build.lines.push_back(std::exchange(line, std::string()));
    }
    return build;
}

// The error lines that name `name`.
std::vector<std::string> ErrorsNaming(const FailedBuild& build, const std::string& name) {
    std::vector<std::string> found;
    for (const std::string& line : build.lines)
        if (line.rfind("Error:", 0) == 0 && line.find(name) != std::string::npos) found.push_back(line);
    return found;
}

}  // namespace

TEST(FailedResources, TheSummaryAndTheExitCodeTellEveryFailureWithItsReason) {
    testing_support::TempDir dir;
    const failing_project::Layout layout = failing_project::Write(dir);
    const FailedBuild build = RunTool(layout.folder, {"-Converters=3"});
    EXPECT_EQ(build.exitCode, 1) << build.text;

    size_t good = 0;
    for (size_t i = 0; i < layout.resources.size(); ++i) {
        const failing_project::Resource& r = layout.resources[i];
        const std::string name = fs::path(r.file).filename().string();
        const std::string found = dir.file(r.file.substr(3));  // "../sounds/x" from AudioRes/
        const std::string converted = ") " + found + " -> " + layout.folder + "/" + r.output + " (format ";
        SCOPED_TRACE(r.file);
        if (r.good) {
            ++good;
            EXPECT_GT(fs::file_size(dir.file("AudioRes/" + r.output)), 12u);
            EXPECT_NE(build.text.find(converted), std::string::npos) << build.text;
            continue;
        }
        // Its own error lines, with the reason; never a progress line that shows it converted.
        const std::vector<std::string> errors = ErrorsNaming(build, name);
        bool reasoned = false;
        for (const std::string& e : errors) reasoned = reasoned || e.find(r.reason) != std::string::npos;
        EXPECT_TRUE(reasoned) << build.text;
        EXPECT_EQ(build.text.find(converted), std::string::npos) << build.text;
    }
    for (const char* name : {"good.wav", "x=y.wav"}) EXPECT_TRUE(ErrorsNaming(build, name).empty()) << build.text;
    const size_t total = layout.resources.size();
    EXPECT_EQ(build.lines.back(), "Information: Tonewright stand-in: " + std::to_string(good) + " of " +
                                      std::to_string(total) + " resources converted, " + std::to_string(total - good) +
                                      " errors");
    // A failed resource is one error line, as the summary counts it (the workbench counts the
    // lines): the converter's failure line and its reason are said together, the reason first.
    const auto errorLines = std::count_if(build.lines.begin(), build.lines.end(),
                                          [](const std::string& line) { return line.rfind("Error:", 0) == 0; });
    EXPECT_EQ(static_cast<size_t>(errorLines), total - good) << build.text;
    const std::vector<std::string> daw = ErrorsNaming(build, "daw24.wav");
    ASSERT_EQ(daw.size(), 1u) << build.text;
    EXPECT_EQ(daw[0].rfind("Error: daw24.wav: 24 bits per sample", 0), 0u) << daw[0];
    EXPECT_NE(daw[0].find("; Convert daw24.wav to target format Fail!!!"), std::string::npos) << daw[0];
    // A name a chip's firmware may not take is converted as named, with a warning.
    EXPECT_NE(
        build.text.find("Warning: AudioRes.twp: Res8: resource \"../sounds/x=y.wav\": the output name Audio_X=Y.lp8 "
                        "holds characters other than plain letters, digits and underscores"),
        std::string::npos)
        << build.text;

    EXPECT_EQ(testing_support::ReadFileText(layout.keptOutput), layout.keptText);
    EXPECT_FALSE(fs::exists(dir.file("AudioRes/Audio_CHIME.bin")));
    EXPECT_FALSE(fs::exists(dir.file("AudioRes/Audio_NOISE.lp8")));
    // The second hello (3000 samples) was not converted: the first one's (2000) is the output.
    EXPECT_LT(fs::file_size(dir.file("AudioRes/Audio_HELLO.lp8")), 2500u);
}

// A disk that fills up: the outputs that fit are written, the one that does not is an error with
// the system's reason. A small file system of its own in a mount namespace stands for the disk.
TEST(FailedResources, AFullDiskFailsTheResourceThatDidNotFit) {
    testing_support::TempDir dir;
    fs::create_directories(dir.path() / "AudioRes");
    testing_support::WriteFileBytes(dir.file("small.wav"), failing_project::SpeechWav(800));
    testing_support::WriteFileBytes(dir.file("long.wav"), failing_project::SpeechWav(200000));
    testing_support::WriteFileText(dir.file("AudioRes/AudioRes.twp"),
                                   "[Resources]\nRes0=" + dir.file("long.wav") +
                                       ", 30, 0, 0, 0, 0\nRes1=" + dir.file("small.wav") + ", 30, 0, 0, 0, 0\n");
    const std::string tool = testing_support::BinDir() + "/Tool/Tonewright_V3/Tonewright";
    // The paths reach the script as its arguments, never as its text.
    const std::string script =
        "mount -t tmpfs -o size=64k tmpfs AudioRes 2>/dev/null || exit 77; "
        "cp \"$1\" AudioRes/AudioRes.twp && cd AudioRes && \"$2\" -Hide -Build -Converters=1 AudioRes.twp; "
        "echo \"exit $?\"; ls";
    fs::copy_file(dir.file("AudioRes/AudioRes.twp"), dir.file("twp.copy"));
    const auto run = testing_support::RunProgram(
        "/usr/bin/unshare", {"-rm", "sh", "-c", script, "sh", dir.file("twp.copy"), tool}, dir.path().string());
    if (run.exitCode == 77 || run.output.find("unshare:") != std::string::npos)
        GTEST_SKIP() << "no mount namespace here: " << run.output;
    EXPECT_NE(run.output.find("Error: long.wav: Cannot write"), std::string::npos) << run.output;
    EXPECT_NE(run.output.find("No space left on device"), std::string::npos) << run.output;
    EXPECT_NE(run.output.find("1 of 2 resources converted, 1 errors"), std::string::npos) << run.output;
    EXPECT_NE(run.output.find("exit 1"), std::string::npos) << run.output;
    EXPECT_NE(run.output.find("Audio_SMALL.p16"), std::string::npos) << run.output;
}

// A reason reaches the console and the build log whole, however long the paths said before it: in a
// project deep in folders, for a short name and for one as long as an output's name may be (its
// output name 255 bytes), a FIFO at the output and a disk that fills up each end the resource's
// message, the output named once before it. A name whose output name no file system takes says so.
TEST(FailedResources, LongPathsKeepTheWholeReason) {
    const std::string longName(245, 'l');
    const std::string tooLong(246, 't');
    const std::string nameTooLong = "its name is 256 bytes long, longer than the 255 bytes the file system takes";
    struct Case {
        bool fifo;  // else a full disk
        std::map<std::string, std::string> reasons;
    } cases[] = {
        {true, {{"hello", "it is a FIFO"}, {longName, "it is a FIFO"}, {tooLong, nameTooLong}}},
        {false, {{"hello", "No space left on device"}, {longName, "No space left on device"}}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.fifo ? "a FIFO at the output" : "a full disk");
        testing_support::TempDir dir;
        const fs::path folder =
            dir.path() / "project_folder_of_a_designer/recordings_of_the_spring_season/the_talking_clock/AudioRes";
        fs::create_directories(folder);
        std::string twp = "[Resources]\n";
        std::map<std::string, std::string> outputs;
        for (const auto& [name, reason] : c.reasons) {
            testing_support::WriteFileBytes((folder / (name + ".wav")).string(), failing_project::SpeechWav(20000));
            twp += "Res" + std::to_string(outputs.size()) + "=" + name + ".wav, 30, 0, 0, 0, 0\n";
            std::string upper = name;
            std::transform(upper.begin(), upper.end(), upper.begin(),
                           [](unsigned char ch) { return std::toupper(ch); });
            const std::string output = (folder / ("Audio_" + upper + ".p16")).string();
            outputs[name] = output;
            if (c.fifo && reason != nameTooLong) {
                ASSERT_EQ(::mkfifo(output.c_str(), 0644), 0);
            }
        }
        testing_support::WriteFileText((folder / "AudioRes.twp").string(), twp);
        const FailedBuild build = RunTool(
            folder.string(), {"-Converters=1"},
            c.fifo ? std::vector<std::string>{} : testing_support::FullDiskEnvironment(folder.string(), 16 << 10));
        EXPECT_EQ(build.exitCode, 1) << build.text;
        const std::string log = testing_support::ReadFileText((folder / "AudioRes.build.log").string());
        for (const auto& [name, reason] : c.reasons) {
            SCOPED_TRACE(std::to_string(name.size()) + " characters");
            const std::vector<std::string> errors = ErrorsNaming(build, name + ".wav");
            ASSERT_EQ(errors.size(), 1u) << build.text;
            EXPECT_EQ(errors[0], "Error: " + name + ".wav: Cannot write " + outputs[name] + ": " + reason +
                                     "; Convert " + name + ".wav to target format Fail!!!");
            EXPECT_NE(log.find(errors[0] + "\n"), std::string::npos) << log;
            std::error_code ec;
            EXPECT_EQ(fs::is_fifo(outputs[name], ec), c.fifo && reason != nameTooLong);
        }
    }
}

// A link at an output's name is replaced by the output; the file it pointed to, outside the
// project, is left as it was, and so is the place a dangling one points to.
TEST(FailedResources, AnOutputReplacesALinkAtItsNameNeverItsTarget) {
    testing_support::TempDir dir, outside;
    fs::create_directories(dir.path() / "AudioRes");
    testing_support::WriteFileBytes(dir.file("chime.wav"), failing_project::SpeechWav(800));
    testing_support::WriteFileBytes(dir.file("bell.wav"), failing_project::SpeechWav(900));
    testing_support::WriteFileText(outside.file("victim.txt"), "victim");
    fs::create_symlink(outside.file("victim.txt"), dir.path() / "AudioRes" / "Audio_CHIME.ima");
    fs::create_symlink(outside.file("nothing.txt"), dir.path() / "AudioRes" / "Audio_BELL.ima");
    fs::create_symlink(outside.file("log.txt"), dir.path() / "AudioRes" / "AudioRes.build.log");
    testing_support::WriteFileText(dir.file("AudioRes/AudioRes.twp"),
                                   "[Resources]\nRes0=" + dir.file("chime.wav") +
                                       ", 65, 0, 0, 0, 0\nRes1=" + dir.file("bell.wav") + ", 65, 0, 0, 0, 0\n");
    const FailedBuild build = RunTool(dir.file("AudioRes"));
    EXPECT_EQ(build.exitCode, 0) << build.text;
    for (const char* output : {"Audio_CHIME.ima", "Audio_BELL.ima", "AudioRes.build.log"}) {
        SCOPED_TRACE(output);
        EXPECT_FALSE(fs::is_symlink(dir.path() / "AudioRes" / output));
        EXPECT_TRUE(fs::is_regular_file(dir.path() / "AudioRes" / output));
    }
    EXPECT_EQ(testing_support::ReadFileText(outside.file("victim.txt")), "victim");
    EXPECT_EQ(testing_support::FolderEntries(outside.path()), std::set<std::string>{"victim.txt"});
}

// A build that cannot leave its log leaves no earlier one either: the resource page would read an
// earlier success for it. On a file system that keeps no file modes (FAT: fchmod fails) the build
// writes its outputs, record and log all the same.
TEST(FailedResources, ABuildThatCannotLeaveItsLogLeavesNoEarlierSummary) {
    testing_support::TempDir dir;
    const std::string folder = dir.file("AudioRes");
    fs::create_directories(folder);
    testing_support::WriteFileBytes(dir.file("a.wav"), failing_project::SpeechWav(800));
    testing_support::WriteFileBytes(dir.file("b.wav"), failing_project::SpeechWav(1200));
    testing_support::WriteFileText(folder + "/AudioRes.twp", "[Resources]\nRes0=" + dir.file("a.wav") +
                                                                 ", 30, 0, 0, 0, 0\nRes1=" + dir.file("b.wav") +
                                                                 ", 30, 0, 0, 0, 0\n");
    const std::string log = folder + "/AudioRes.build.log";
    const std::string success = "Information: Tonewright stand-in: 2 of 2 resources converted, 0 errors";
    const FailedBuild first = RunTool(folder);
    ASSERT_EQ(first.exitCode, 0) << first.text;
    ASSERT_NE(testing_support::ReadFileText(log).find(success), std::string::npos);

    const FailedBuild full = RunTool(folder, {"-R"}, testing_support::FullDiskEnvironment(folder, 64));
    EXPECT_EQ(full.exitCode, 1) << full.text;
    EXPECT_NE(full.text.find("; the log of an earlier build is removed\n"), std::string::npos) << full.text;
    EXPECT_FALSE(fs::exists(log)) << testing_support::ReadFileText(log);

    const FailedBuild fat = RunTool(folder, {"-R"}, testing_support::NoModesEnvironment(folder));
    EXPECT_EQ(fat.exitCode, 0) << fat.text;
    EXPECT_EQ(testing_support::ReadFileText(log), fat.text);
    EXPECT_NE(fat.text.find(success), std::string::npos) << fat.text;
    for (const char* output : {"/Audio_A.p16", "/Audio_B.p16"}) EXPECT_TRUE(fs::is_regular_file(folder + output));

    // Where the log can be neither replaced nor removed nor emptied (chattr +i; likewise a read-only
    // mount or a folder this user may not write), the build says that the log there is an earlier
    // build's, not this one's.
    if (::geteuid() != 0 || testing_support::RunProgram("/usr/bin/chattr", {"+i", log}).exitCode != 0)
        GTEST_SKIP() << "chattr +i needs root and a file system that keeps the flag";
    const std::string kept = testing_support::ReadFileText(log);
    const FailedBuild stuck = RunTool(folder, {"-R"});
    testing_support::RunProgram("/usr/bin/chattr", {"-i", log});
    EXPECT_EQ(stuck.exitCode, 1) << stuck.text;
    EXPECT_NE(stuck.text.find("; the log of an earlier build stays at AudioRes.build.log and is not this build's\n"),
              std::string::npos)
        << stuck.text;
    EXPECT_EQ(testing_support::ReadFileText(log), kept);
}
