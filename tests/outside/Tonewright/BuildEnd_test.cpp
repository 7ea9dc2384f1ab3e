// The end of a build: its record and its log go in place together; a record that fails is warned
// of in the log too, and a build that cannot leave its log fails saying why.
#include "outside/Tonewright/BuildEnd.h"
#include "outside/Tonewright/ToolBuild.h"
#include "ReplaceChecks.h"
#include "test_support.h"

#include <gtest/gtest.h>

#include <filesystem>
#include <functional>
#include <memory>
#include <set>
#include <string>
#include <vector>

namespace fs = std::filesystem;
using testing_support::ReadFileText;
using testing_support::WriteFileText;

namespace {

constexpr char kSummary[] = "Information: Tonewright stand-in: 1 of 1 resources converted, 0 errors\n";

struct S_Ended {
    int code = 0;
    std::vector<std::string> said;
};

// A build's end in `dir`: the record "AudioRes.build.json" waiting in the group (unless
// `noRecord`), then `meanwhile` before the commit, then the log "AudioRes.build.log" and the commit.
S_Ended EndBuild(
    const testing_support::TempDir& dir, int code, const std::string& logPath, const std::string& refusal = "",
    bool noRecord = false, const std::function<void()>& meanwhile = [] {}) {
    S_RecordCommit record;
    if (!noRecord) {
        auto out = std::make_unique<platform::SafeReplace>(dir.file("AudioRes.build.json"));
        out->Write("new record", 10);
        record.record = record.group.Add(std::move(out));
        EXPECT_TRUE(record.record);
    }
    meanwhile();
    S_Ended ended;
    ended.code = CommitBuildFiles(
        &record, dir.file("AudioRes.journal"), {logPath, refusal, kSummary},
        [&](const std::string& line) { ended.said.push_back(line); }, code);
    return ended;
}

}  // namespace

// Both in place; the journal goes with a record committed, and stays where none waited (the build
// removed it itself); the build's own code stands.
TEST(BuildEnd, RecordAndLogGoInPlaceTogether) {
    for (const bool noRecord : {false, true}) {
        for (const int code : {kToolExitOk, kToolExitFailed}) {
            SCOPED_TRACE(std::to_string(noRecord) + " " + std::to_string(code));
            testing_support::TempDir dir;
            WriteFileText(dir.file("AudioRes.build.json"), "old record");
            WriteFileText(dir.file("AudioRes.build.log"), "old log");
            WriteFileText(dir.file("AudioRes.journal"), "journal");
            const S_Ended ended = EndBuild(dir, code, dir.file("AudioRes.build.log"), "", noRecord);
            EXPECT_EQ(ended.code, code);
            EXPECT_TRUE(ended.said.empty());
            EXPECT_EQ(ReadFileText(dir.file("AudioRes.build.log")), kSummary);
            EXPECT_EQ(ReadFileText(dir.file("AudioRes.build.json")), noRecord ? "old record" : "new record");
            EXPECT_EQ(fs::exists(dir.file("AudioRes.journal")), noRecord);
        }
    }
    // A build that read no tool project leaves no log.
    testing_support::TempDir dir;
    const S_Ended ended = EndBuild(dir, kToolExitUsage, "");
    EXPECT_EQ(ended.code, kToolExitUsage);
    EXPECT_EQ(ReadFileText(dir.file("AudioRes.build.json")), "new record");
    EXPECT_EQ(testing_support::FolderEntries(dir.path()), std::set<std::string>{"AudioRes.build.json"});
}

// A record whose rename fails at the commit (a folder came to its name) is said after the summary
// and the log is written again to hold that too; the build's code stands and the journal goes.
TEST(BuildEnd, ARecordThatFailsIsWarnedOfInTheLog) {
    testing_support::TempDir dir;
    WriteFileText(dir.file("AudioRes.journal"), "journal");
    const std::string log = dir.file("AudioRes.build.log");
    const S_Ended ended =
        EndBuild(dir, kToolExitOk, log, "", false, [&] { fs::create_directory(dir.file("AudioRes.build.json")); });
    EXPECT_EQ(ended.code, kToolExitOk);
    ASSERT_EQ(ended.said.size(), 1u);
    const std::string& warning = ended.said[0];
    EXPECT_EQ(warning.rfind("Warning: cannot keep the record of this build (", 0), 0u) << warning;
    EXPECT_NE(warning.find("AudioRes.build.json"), std::string::npos) << warning;
    EXPECT_TRUE(warning.ends_with("): the next Build converts everything")) << warning;
    EXPECT_EQ(ReadFileText(log), kSummary + warning + "\n");
    EXPECT_TRUE(fs::is_directory(dir.file("AudioRes.build.json")));
    EXPECT_FALSE(fs::exists(dir.file("AudioRes.journal")));
}

// A log that cannot be left fails an ended build (a failed one keeps its code), saying why: the
// refusal found before the build, or what the write met. The record goes in place all the same.
TEST(BuildEnd, ABuildThatCannotLeaveItsLogFails) {
    struct S_Case {
        const char* name;
        std::string logName;  // under the test folder
        std::string refusal;
        int code;
        int expected;
        std::string error;  // the part the error line says
    };
    const std::vector<S_Case> cases = {
        {"refused", "AudioRes.build.log", "AudioRes.build.log is a FIFO", kToolExitOk, kToolExitFailed,
         "Error: AudioRes.build.log is a FIFO"},
        {"refused, failed already", "AudioRes.build.log", "AudioRes.build.log is a FIFO", kToolExitUsage,
         kToolExitUsage, "Error: AudioRes.build.log is a FIFO"},
        {"folder gone", "gone/AudioRes.build.log", "", kToolExitOk, kToolExitFailed, "gone/AudioRes.build.log"},
    };
    for (const S_Case& c : cases) {
        SCOPED_TRACE(c.name);
        testing_support::TempDir dir;
        const S_Ended ended = EndBuild(dir, c.code, dir.file(c.logName), c.refusal);
        EXPECT_EQ(ended.code, c.expected);
        ASSERT_EQ(ended.said.size(), 1u);
        EXPECT_EQ(ended.said[0].rfind("Error: ", 0), 0u) << ended.said[0];
        EXPECT_NE(ended.said[0].find(c.error), std::string::npos) << ended.said[0];
        EXPECT_EQ(ReadFileText(dir.file("AudioRes.build.json")), "new record");
        EXPECT_FALSE(fs::exists(dir.file("AudioRes.build.log")));
    }
}
