// The converter end to end: the real resforge under the real resforge-feed, plus its argument
// rules.
#include "converter/Resforge.h"

#include <algorithm>
#include <csignal>
#include <fcntl.h>
#include <sys/mman.h>
#include <sys/stat.h>
#include <sys/wait.h>
#include <unistd.h>

#include <gtest/gtest.h>
#include <json/json.h>

#include "outside/resforge-feed/ConverterRunner.h"
#include "outside/resforge-feed/JobQueueProducer.h"
#include "jobformats/FormatTable.h"
#include "converter/JobDocument.h"
#include "platform/NamedLock.h"
#include "platform/PipedProcess.h"
#include "platform/ShmQueue.h"
#include "ProcessStates.h"
#include "test_support.h"
#include "testkit/SmfBuilder.h"

namespace {

using testing_support::RunProgram;
using testing_support::RunResult;
using testing_support::TempDir;

std::string Resforge() { return testing_support::BinDir() + "/resforge"; }
std::string ResforgeFeed() { return testing_support::BinDir() + "/resforge-feed"; }

// How long a test waits for a state of a child before it fails saying what it waited for.
constexpr int kResforgeDeadlineMs = 60000;

std::string UniqueToken(const std::string& tag) { return "convtest" + std::to_string(getpid()) + "/" + tag; }

// The format of the feed's jobs: one the converter converts (".md4"). The test's resource files are
// no WAVs, so each job ends at once with its reason and a "Result:" of format 0, and the feed
// ends with 1: a job failed.
constexpr int kFedFormat = 5;

// A project folder with resource files and a job file.
class ResforgeRun : public ::testing::Test {
protected:
    std::string Resource(const std::string& name, bool create = true) {
        const std::string path = dir_.file(name);
        if (create) testing_support::WriteFileText(path, "RIFF");
        return path;
    }
    std::string JobFile(const Json::Value& job) {
        const std::string path = dir_.file("job.json");
        testing_support::WriteFileText(path, StyledDocumentText(job));
        return path;
    }
    Json::Value Job(const std::vector<Json::Value>& entries) {
        Json::Value job(Json::objectValue);
        job["TwpProj"] = dir_.file("game.twp");
        job["ResInfo"] = Json::Value(Json::arrayValue);
        for (const Json::Value& e : entries) job["ResInfo"].append(e);
        return job;
    }
    static Json::Value Entry(const std::string& file, int format) {
        Json::Value e(Json::objectValue);
        e["ResFile"] = file;
        e["Fmt"] = format;
        return e;
    }
    // The document the feed found in the block after its converters ended.
    static Json::Value Remaining(const RunResult& run) {
        const std::string marker = "Remaining job document:\n";
        const size_t at = run.output.find(marker);
        Json::Value root;
        if (at == std::string::npos || !ParseJobDocument(run.output.substr(at + marker.size()), root))
            ADD_FAILURE() << "no remaining document in:\n" << run.output;
        return root;
    }
    static size_t Count(const std::string& text, const std::string& what) {
        size_t n = 0;
        for (size_t at = text.find(what); at != std::string::npos; at = text.find(what, at + 1)) ++n;
        return n;
    }

    TempDir dir_;
};

TEST(ResforgeArgs, ExaminedInOrder) {
    struct Case {
        std::vector<std::string> args;
        bool usage;
        bool rebuildAll;
        const char* token;
    };
    const Case cases[] = {
        {{}, true, false, ""},
        {{"-ba"}, false, true, ""},
        {{"-BA", "--shm_tok=a\\b"}, false, true, "a\\b"},
        {{"--shm_tok=first", "--shm_tok=second"}, false, false, "second"},
        {{"--shm_tok="}, false, false, ""},
        {{"--token=x", "x--shm_tok=y", "--SHM_TOK=z", "-b"}, false, false, ""},
        {{"--shm_tok=line\nbreak"}, false, false, ""},
        {{"--shm_tok==x"}, false, false, "=x"},
    };
    for (const Case& c : cases) {
        const S_ResforgeArgs parsed = ParseResforgeArgs(c.args);
        EXPECT_EQ(parsed.showUsage, c.usage);
        EXPECT_EQ(parsed.rebuildAll, c.rebuildAll);
        EXPECT_EQ(parsed.token, c.token);
    }
}

TEST(ResforgeProgram, UsageAndNoToken) {
    RunResult run = RunProgram(Resforge(), {});
    EXPECT_EQ(run.exitCode, 0);
    EXPECT_EQ(run.output,
              "Usage:\nresforge.exe --token=<SHARD_MEM_TOKEN>\nExample:\n"
              "resforge.exe --token=resforgeRVB7180/ResFileList/Proc25724\n");

    run = RunProgram(Resforge(), {"-ba"});
    EXPECT_EQ(run.exitCode, 0);
    EXPECT_EQ(run.output, "");
    EXPECT_FALSE(std::filesystem::exists(NamedLockPath("Mx")));

    run = RunProgram(Resforge(), {"--shm_tok=" + UniqueToken("none")});
    EXPECT_EQ(run.exitCode, 0);
    EXPECT_EQ(run.output, "");
}

// The converter ends with 0 after a job it could not convert: the feed counts the jobs whose
// closing result names format 0 or an output that is no file, or whose converter said a failed
// Convert line before it (an events result closes no job).
TEST(ResforgeFeed, FailedJobsAreTheFailedConvertLinesAndTheMissingOutputs) {
    TempDir dir;
    const std::string made = dir.file("Audio_A.md4");
    testing_support::WriteFileText(made, "made");
    const std::string opf = "\"OpF\" : \"" + made + "\"";
    const std::string missing = "\"OpF\" : \"" + dir.file("Audio_B.bin") + "\"";
    const std::string fail = "Error: tempo 0; Convert b.mid to IMF format Fail!!!\n";
    struct Case {
        std::vector<std::pair<size_t, std::string>> groups;  // converter, group
        size_t failed;
    };
    const Case cases[] = {
        {{{0, "Result:{\"Fmt\" : 0, " + opf + "}\n"}}, 1},
        {{{0, "Result:{\"Fmt\" : 7, " + opf + "}\n"}}, 0},
        {{{0, "Result:{" + opf + "}\n"}}, 1},
        {{{0, "Result:{\"Fmt\" : 9, " + missing + "}\n"}}, 1},
        {{{0, "Result:{\"Evts\" : [], \"LocIdx\" : 0}\n"}}, 0},
        {{{0, "Result:[{\"Fmt\" : 0, " + opf + "}, {\"Fmt\" : 5, " + opf + "}, {\"Fmt\" : 0, " + opf + "}]\n"}}, 2},
        {{{0, fail}}, 0},
        {{{0, "Result:{\"Fmt\" : 0,\n"}}, 0},
        // The Convert line counts with its converter's next closing result only, once.
        {{{0, fail}, {1, "Result:{\"Fmt\" : 7, " + opf + "}\n"}, {0, "Result:{\"Fmt\" : 9, " + opf + "}\n"}}, 1},
        {{{0, "Error: a.wav: Convert a.wav to target format Fail!!! said later\n"},
          {0, "Result:{" + opf + ", \"Fmt\" : 5}\n"}},
         0},
    };
    for (const Case& c : cases) {
        C_FailedJobs failed;
        std::string shown;
        for (const auto& [converter, group] : c.groups) {
            failed.Take(converter, group);
            shown += std::to_string(converter) + ": " + group;
        }
        EXPECT_EQ(failed.Count(), c.failed) << shown;
    }
}

TEST_F(ResforgeRun, ResultLinesEchoTheEntryIndices) {
    Json::Value first = Entry(Resource("a.wav"), kFedFormat);
    first["LocIdx"] = 3;
    first["ResIdx"] = 7;
    const RunResult run = RunProgram(ResforgeFeed(), {JobFile(Job({first, Entry(Resource("b.wav"), kFedFormat)}))});
    EXPECT_EQ(run.exitCode, 1) << run.output;
    EXPECT_NE(run.output.find("resforge-feed: 2 jobs failed\n"), std::string::npos) << run.output;
    const std::string results[] = {"Result:{\n\t\"Fmt\" : 0,\n\t\"LocIdx\" : 3,\n\t\"OpF\" : \"" +
                                       dir_.file("Audio_A.md4") + "\",\n\t\"ResIdx\" : 7\n}\n",
                                   "Result:{\n\t\"Fmt\" : 0,\n\t\"LocIdx\" : 0,\n\t\"OpF\" : \"" +
                                       dir_.file("Audio_B.md4") +
                                       "\",\n\t\"ResIdx\" : 0\n}\n"
                                       "Converter 1 exit code: 0\n"};
    const size_t a = run.output.find(results[0]);
    EXPECT_NE(a, std::string::npos) << run.output;
    EXPECT_GT(run.output.find(results[1]), a) << run.output;
}

// The melody road keeps its format code when it refuses a melody: its failed Convert line, and
// the output it never wrote, fail the job all the same.
TEST_F(ResforgeRun, ARefusedMelodyIsAFailedJob) {
    const auto song = [](uint32_t tempo) {
        SmfTrack t;
        t.Delta(0).Tempo(tempo).Delta(0).Put({0x90, 0x3C, 0x64}).Delta(96).Put({0x80, 0x3C, 0x00});
        return Smf(0, 96, {t.Delta(0).EndOfTrack()});
    };
    testing_support::WriteFileBytes(dir_.file("song.mid"), song(500000));
    testing_support::WriteFileBytes(dir_.file("tempo0.mid"), song(0));
    const RunResult run = RunProgram(
        ResforgeFeed(),
        {JobFile(Job({Entry(dir_.file("song.mid"), kMelodyFormat), Entry(dir_.file("tempo0.mid"), kMelodyFormat)}))});
    EXPECT_EQ(run.exitCode, 1) << run.output;
    EXPECT_NE(run.output.find("Convert tempo0.mid to IMF format Fail!!!"), std::string::npos) << run.output;
    EXPECT_NE(run.output.find("resforge-feed: 1 jobs failed\n"), std::string::npos) << run.output;
    EXPECT_TRUE(std::filesystem::is_regular_file(dir_.file("Audio_SONG.bin"))) << run.output;
    EXPECT_FALSE(std::filesystem::exists(dir_.file("Audio_TEMPO0.bin"))) << run.output;
}

TEST_F(ResforgeRun, TwoConvertersTakeEachOfThreeEntriesOnce) {
    const RunResult run = RunProgram(
        ResforgeFeed(), {"-n", "2",
                         JobFile(Job({Entry(Resource("a.wav"), kFedFormat), Entry(Resource("b.wav"), kFedFormat),
                                      Entry(Resource("c.wav"), kFedFormat)}))});
    EXPECT_EQ(run.exitCode, 1) << run.output;
    for (const char* name : {"Audio_A.md4", "Audio_B.md4", "Audio_C.md4"})
        EXPECT_EQ(Count(run.output, "\"OpF\" : \"" + dir_.file(name) + "\""), 1u) << name << "\n" << run.output;
    EXPECT_EQ(Count(run.output, "Error: Convert b.wav to target format Fail!!!\n"), 1u) << run.output;
    EXPECT_NE(run.output.find("Converter 1 exit code: 0\n"), std::string::npos);
    EXPECT_NE(run.output.find("Converter 2 exit code: 0\n"), std::string::npos);

    // The written-back document carries the settings the converters looked up, as nulls.
    Json::Value expected;
    ASSERT_TRUE(ParseJobDocument(R"({"ResInfo": [], "Vexilon": null,
        "SynLib": {"SilConEn": null, "SilLen": null, "PcmRng": null}})",
                                 expected));
    expected["TwpProj"] = dir_.file("game.twp");
    EXPECT_EQ(Remaining(run), expected) << run.output;
}

// Later passes cut their entry out of the block in place: with many entries and three
// converters every entry is still taken exactly once and the document left is valid. The
// producer's text is rewritten by the first converter to read it (the others' copies of the old
// text go stale and are read again), or, when it is already the converters' own compact text,
// cut in place from the first pass on.
TEST_F(ResforgeRun, ThreeConvertersTakeEachOfFortyEntriesOnce) {
    std::vector<Json::Value> entries;
    for (int i = 0; i < 40; ++i) entries.push_back(Entry(Resource("r" + std::to_string(i) + ".wav"), kFedFormat));
    Json::Value own = Job(entries);
    ASSERT_TRUE(ParseJobDocument(R"({"SilConEn": null, "SilLen": null, "PcmRng": null})", own["SynLib"]));
    own["Vexilon"] = Json::Value();
    const std::string texts[] = {StyledDocumentText(Job(entries)), CompactDocumentText(own)};
    for (const std::string& text : texts) {
        SCOPED_TRACE(text.substr(0, 40));
        const std::string job = dir_.file("job.json");
        testing_support::WriteFileText(job, text);
        const RunResult run = RunProgram(ResforgeFeed(), {"-n", "3", job});
        EXPECT_EQ(run.exitCode, 1) << run.output;
        for (int i = 0; i < 40; ++i) {
            const std::string output = dir_.file("Audio_R" + std::to_string(i) + ".md4");
            EXPECT_EQ(Count(run.output, "\"OpF\" : \"" + output + "\""), 1u) << output << "\n" << run.output;
        }
        EXPECT_EQ(Remaining(run)["ResInfo"], Json::Value(Json::arrayValue)) << run.output;
    }
}

TEST_F(ResforgeRun, TokenWithBackslash) {
    const std::string token = UniqueToken("a\\b");
    const RunResult run =
        RunProgram(ResforgeFeed(), {"-t", token, JobFile(Job({Entry(Resource("a.wav"), kFedFormat)}))});
    EXPECT_EQ(run.exitCode, 1) << run.output;
    EXPECT_EQ(Count(run.output, "\"OpF\" : \"" + dir_.file("Audio_A.md4") + "\""), 1u) << run.output;
    // The producer removed block and lock again.
    std::string text;
    EXPECT_EQ(ReadSharedText(QueueBlockName(token), text), E_NamedObjectOpen::Missing);
    EXPECT_EQ(QueueBlockName(token), "Local\\" + UniqueToken("a/b"));
    EXPECT_FALSE(std::filesystem::exists(NamedLockPath(QueueMutexName(token))));
}

TEST_F(ResforgeRun, MissingResourceEndsTheRunAfterTakingIt) {
    const std::string missing = Resource("gone.wav", false);
    const RunResult run =
        RunProgram(ResforgeFeed(), {JobFile(Job({Entry(missing, 5), Entry(Resource("b.wav"), kFedFormat)}))});
    EXPECT_EQ(run.exitCode, 1);
    EXPECT_EQ(run.output.rfind("Cannot find resource file to convert:" + missing + "\nConverter 1 exit code: 255\n", 0),
              0u)
        << run.output;
    const Json::Value rest = Remaining(run);
    ASSERT_EQ(rest["ResInfo"].size(), 1u);
    EXPECT_EQ(rest["ResInfo"][0]["ResFile"].asString(), dir_.file("b.wav"));
}

TEST_F(ResforgeRun, MemberOfTheWrongTypeLeavesTheQueueAlone) {
    Json::Value bad = Entry(Resource("a.wav"), 3);
    bad["Fmt"] = "five";
    const RunResult run = RunProgram(ResforgeFeed(), {JobFile(Job({bad}))});
    EXPECT_EQ(run.exitCode, 1);
    EXPECT_EQ(run.output.rfind("Error: Job document: \"ResInfo[0].Fmt\" must be an integer.\n"
                               "Converter 1 exit code: 1\n",
                               0),
              0u)
        << run.output;
    EXPECT_EQ(Remaining(run), Job({bad}));
}

TEST_F(ResforgeRun, FeedRefusesWhatItCannotQueue) {
    struct Case {
        std::string content;
        std::vector<std::string> options;
        const char* message;
    };
    const Case cases[] = {
        {"{\"ResInfo\": [", {}, "is not a valid JSON document"},
        {std::string(5000, '['), {}, "is not a valid JSON document"},
        {"{}", {"-n", "0"}, "Usage: resforge-feed"},
        {"{}", {"-n", "x"}, "Usage: resforge-feed"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.message);
        const std::string file = dir_.file("job.json");
        testing_support::WriteFileText(file, c.content);
        std::vector<std::string> args = c.options;
        args.push_back(file);
        const RunResult run = RunProgram(ResforgeFeed(), args);
        EXPECT_EQ(run.exitCode, 2);
        EXPECT_NE(run.output.find(c.message), std::string::npos) << run.output;
        EXPECT_EQ(run.output.find("Converter 1"), std::string::npos);
    }
    const RunResult run = RunProgram(ResforgeFeed(), {dir_.file("no-such-job.json")});
    EXPECT_EQ(run.exitCode, 2);
    EXPECT_NE(run.output.find("cannot read"), std::string::npos) << run.output;
}

// The converter answers a format it does not convert with format 0 and an output name it never
// writes, without a word: the feed names every such entry (an absent "Fmt" reads as 0) and
// queues nothing.
TEST_F(ResforgeRun, FeedRefusesFormatsTheConverterDoesNotConvert) {
    const int formats[] = {27, 28, 29, 37, 46, 3, 0};
    std::vector<Json::Value> entries = {Entry(Resource("a.wav"), kFedFormat)};
    for (int format : formats) {
        entries.push_back(Entry(Resource("r" + std::to_string(format) + ".wav"), format));
        if (format == 0) entries.back().removeMember("Fmt");
    }
    const std::string token = UniqueToken("unconverted");
    const RunResult run = RunProgram(ResforgeFeed(), {"-t", token, JobFile(Job(entries))});
    EXPECT_EQ(run.exitCode, 2);
    for (size_t i = 0; i < std::size(formats); ++i) {
        const std::string name = "r" + std::to_string(formats[i]) + ".wav";
        EXPECT_NE(run.output.find("resforge-feed: ResInfo[" + std::to_string(i + 1) + "] (\"" + dir_.file(name) +
                                  "\"): format " + std::to_string(formats[i]) + " is not one the converter converts\n"),
                  std::string::npos)
            << run.output;
    }
    EXPECT_NE(run.output.find("resforge-feed: nothing was queued\n"), std::string::npos) << run.output;
    EXPECT_EQ(run.output.find("ResInfo[0]"), std::string::npos) << run.output;
    EXPECT_EQ(run.output.find("Result:"), std::string::npos) << run.output;
    EXPECT_FALSE(std::filesystem::exists(NamedLockPath(QueueMutexName(token))));
}

// Names from a job come out on one line each: a resource name holding line breaks cannot fake a
// "Result:" block, neither through the missing-file line nor through a message text.
TEST_F(ResforgeRun, LineBreaksInNamesCannotForgeLines) {
    const std::string forged = "x\nResult:{\n\t\"Fmt\" : 14\n}\r\n";
    const std::string missing = Resource(forged + "gone.wav", false);
    RunResult run = RunProgram(ResforgeFeed(), {JobFile(Job({Entry(missing, 5)}))});
    EXPECT_EQ(run.output.rfind("Cannot find resource file to convert:" +
                                   dir_.file("x\\nResult:{\\n\t\"Fmt\" : 14\\n}\\r\\n") + "gone.wav\n",
                               0),
              0u)
        << run.output;

    Json::Value entry = Entry(Resource(forged + "a.wav"), 62);
    entry["BitRate"] = 2.5;  // the range message names the resource
    run = RunProgram(ResforgeFeed(), {JobFile(Job({entry}))});
    EXPECT_EQ(Count(run.output, "\nResult:"), 1u) << run.output;
    EXPECT_NE(run.output.find("Error: x\\nResult:{\\n\t\"Fmt\" : 14\\n}\\r\\na:\tBit per sample of QXO is over range."),
              std::string::npos)
        << run.output;
}

// Without a project path, or with a relative one, the outputs land below the working folder:
// the run says which folder that is.
TEST_F(ResforgeRun, OutputFolderOfAMissingOrRelativeProjectIsNamed) {
    const std::string work = std::filesystem::canonical(dir_.path()).string();
    std::filesystem::create_directories(dir_.file("p"));
    const std::string resource = Resource("a.wav");
    struct Case {
        Json::Value project;
        std::string line;
    };
    const Case cases[] = {
        {Json::Value(), "Information: Job document: no project path \"TwpProj\"; the outputs go to the folder " + work},
        {"p/game.twp",
         "Information: Job document: the project path \"TwpProj\" is relative; the outputs go to the "
         "folder " +
             work + "/p"},
        {dir_.file("game.twp"), ""},
    };
    for (const Case& c : cases) {
        Json::Value job = Job({Entry(resource, kFedFormat)});
        if (c.project.isNull()) job.removeMember("TwpProj");
        else job["TwpProj"] = c.project;
        const RunResult run = RunProgram(ResforgeFeed(), {JobFile(job)}, work);
        EXPECT_EQ(run.exitCode, 1) << run.output;
        const std::string first = run.output.substr(0, run.output.find('\n'));
        if (c.line.empty()) EXPECT_EQ(run.output.find("Information: Job document"), std::string::npos) << run.output;
        else EXPECT_EQ(first, c.line) << run.output;
    }
}

// A feed stopped by SIGTERM or SIGINT removes its block and lock file and says so; a pair left
// behind by a producer that died anyway is reported with what to do.
TEST_F(ResforgeRun, InterruptedFeedRemovesItsQueue) {
    for (int signal : {SIGTERM, SIGINT}) {
        SCOPED_TRACE(signal);
        const std::string token = UniqueToken("interrupted" + std::to_string(signal));
        const std::string lockPath = NamedLockPath(QueueMutexName(token));
        int out[2];
        ASSERT_EQ(pipe(out), 0);
        const std::string feed = ResforgeFeed();
        const std::string jobFile = JobFile(Job({Entry(Resource("a.wav"), kFedFormat)}));
        const pid_t child = fork();
        ASSERT_GE(child, 0);
        if (child == 0) {
            dup2(out[1], 1);
            dup2(out[1], 2);
            execl(feed.c_str(), feed.c_str(), "-t", token.c_str(), jobFile.c_str(), static_cast<char*>(nullptr));
            _exit(127);
        }
        close(out[1]);
        // Hold the queue's lock once the feed has made its block: the feed (writing the document)
        // or its converter (taking a job) then waits. The signal comes once the feed catches it.
        std::string text;
        const bool made = testing_support::WaitForState(
            [&] { return ReadSharedText(QueueBlockName(token), text) != E_NamedObjectOpen::Missing; },
            kResforgeDeadlineMs);
        C_NamedLock lock;
        const bool held = made && lock.Open(QueueMutexName(token)) == E_NamedObjectOpen::Ok && lock.Lock();
        const bool catching =
            held && testing_support::WaitForState([&] { return testing_support::CatchesSignal(child, signal); },
                                                  kResforgeDeadlineMs);
        kill(child, catching ? signal : SIGKILL);
        int status = 0;
        waitpid(child, &status, 0);
        // Let go of the lock before reading to the end: a converter the feed did not stop would
        // wait for it while keeping the output open.
        lock.Unlock();
        std::string output;
        char buffer[4096];
        for (ssize_t n; (n = read(out[0], buffer, sizeof buffer)) > 0;) output.append(buffer, static_cast<size_t>(n));
        close(out[0]);
        ASSERT_TRUE(made) << "the feed made no queue block within " << kResforgeDeadlineMs << " ms: " << output;
        ASSERT_TRUE(held) << "the queue's lock could not be taken: " << output;
        ASSERT_TRUE(catching) << "the feed did not catch signal " << signal << " within " << kResforgeDeadlineMs
                              << " ms: " << output;
        EXPECT_TRUE(WIFSIGNALED(status) && WTERMSIG(status) == signal) << output;
        EXPECT_NE(output.find("resforge-feed: interrupted; the queue's shared-memory block and lock file were removed"),
                  std::string::npos)
            << output;
        EXPECT_FALSE(std::filesystem::exists(lockPath));
        EXPECT_EQ(ReadSharedText(QueueBlockName(token), text), E_NamedObjectOpen::Missing);
    }

    const std::string token = UniqueToken("stale");
    const pid_t producer = fork();
    ASSERT_GE(producer, 0);
    if (producer == 0) {
        // A producer that dies without cleaning up (as by SIGKILL).
        auto* left = new C_JobQueueProducer(token);
        _exit(left->Create(nullptr) ? 0 : 1);
    }
    int status = 0;
    waitpid(producer, &status, 0);
    ASSERT_EQ(WEXITSTATUS(status), 0);
    const RunResult run =
        RunProgram(ResforgeFeed(), {"-t", token, JobFile(Job({Entry(Resource("a.wav"), kFedFormat)}))});
    EXPECT_EQ(run.exitCode, 2);
    EXPECT_NE(run.output.find("left behind by process " + std::to_string(producer) + ", which is gone: remove " +
                              NamedLockPath(QueueMutexName(token))),
              std::string::npos)
        << run.output;
    C_NamedLock::RemoveLockFile(QueueMutexName(token));
    RemoveSharedBlock(QueueBlockName(token));
}

// Producer and converter driven by the test itself, for states the feed never produces.
class ResforgeQueue : public ResforgeRun {
protected:
    RunResult RunConverter() { return RunProgram(Resforge(), {"--shm_tok=" + queue_.Token()}); }
    std::string BlockText() {
        std::string text;
        EXPECT_TRUE(queue_.Read(text, nullptr));
        return text;
    }
    C_JobQueueProducer queue_{UniqueToken(::testing::UnitTest::GetInstance()->current_test_info()->name())};
};

TEST_F(ResforgeQueue, ConverterKilledWhileHoldingTheLockDoesNotBlock) {
    ASSERT_TRUE(queue_.Create(nullptr));
    ASSERT_TRUE(queue_.Write(StyledDocumentText(Job({Entry(Resource("a.wav"), 3)})), nullptr));
    int ready[2];
    ASSERT_EQ(pipe(ready), 0);
    const pid_t holder = fork();
    ASSERT_GE(holder, 0);
    if (holder == 0) {
        C_NamedLock lock;
        if (lock.Open(QueueMutexName(queue_.Token())) != E_NamedObjectOpen::Ok || !lock.Lock()) _exit(1);
        (void)!write(ready[1], "x", 1);
        for (;;) pause();
    }
    close(ready[1]);
    char c = 0;
    ASSERT_EQ(read(ready[0], &c, 1), 1);
    close(ready[0]);
    kill(holder, SIGKILL);
    waitpid(holder, nullptr, 0);

    const RunResult run = RunConverter();
    EXPECT_EQ(run.exitCode, 0);
    EXPECT_NE(run.output.find("\"OpF\" : \"" + dir_.file("Audio_A.bin") + "\""), std::string::npos) << run.output;
}

// What the build tool asks once its converters have ended: whether they took every entry (the
// rest of a long document may go in) or left some (a refill came after the last one looked).
TEST_F(ResforgeQueue, EntriesLeftAndARunDryQueueAreTold) {
    ASSERT_TRUE(queue_.Create(nullptr));
    EXPECT_FALSE(queue_.HoldsEntries()) << "no document yet";
    EXPECT_FALSE(queue_.RanDry());
    ASSERT_TRUE(
        queue_.Write(StyledDocumentText(Job({Entry(Resource("a.wav"), 3), Entry(Resource("b.wav"), 3)})), nullptr));
    EXPECT_TRUE(queue_.HoldsEntries());
    EXPECT_FALSE(queue_.RanDry());
    EXPECT_EQ(RunConverter().exitCode, 0);
    EXPECT_FALSE(queue_.HoldsEntries()) << BlockText();
    EXPECT_TRUE(queue_.RanDry()) << BlockText();
    ASSERT_TRUE(queue_.Write("ResInfo", nullptr));
    EXPECT_FALSE(queue_.HoldsEntries()) << "no job document";
    EXPECT_FALSE(queue_.RanDry());
}

TEST_F(ResforgeQueue, BlockOthersMayWriteIsNotTrusted) {
    ASSERT_TRUE(queue_.Create(nullptr));
    const std::string document = StyledDocumentText(Job({Entry(Resource("a.wav"), 3)}));
    ASSERT_TRUE(queue_.Write(document, nullptr));
    const int fd = shm_open(PosixShmName(QueueBlockName(queue_.Token())).c_str(), O_RDWR, 0);
    ASSERT_GE(fd, 0);
    ASSERT_EQ(fchmod(fd, 0666), 0);
    close(fd);

    const RunResult run = RunConverter();
    EXPECT_EQ(run.exitCode, 0);
    EXPECT_NE(run.output.find("resforge: the shared-memory block"), std::string::npos) << run.output;
    EXPECT_NE(run.output.find("cannot be trusted: group or others may write it"), std::string::npos) << run.output;
    EXPECT_EQ(run.output.find("Result:"), std::string::npos);
}

TEST_F(ResforgeQueue, UnreadableDocumentEndsWithOneErrorLine) {
    // Not terminated, not JSON, nested deeper than the reader goes: the run ends with 0 as the
    // queue's owner expects, but says why in one line, and the block stays as it was.
    const std::string cases[] = {"{\"ResInfo\": [", "ResInfo", std::string(5000, '[') + std::string(5000, ']')};
    for (const std::string& text : cases) {
        ASSERT_TRUE(queue_.Create(nullptr));
        ASSERT_TRUE(queue_.Write(text, nullptr));
        const RunResult run = RunConverter();
        EXPECT_EQ(run.exitCode, 0);
        EXPECT_EQ(run.output.rfind("Error: The job queue was not read: its document is not valid JSON (", 0), 0u)
            << run.output;
        EXPECT_EQ(std::count(run.output.begin(), run.output.end(), '\n'), 1) << run.output;
        EXPECT_EQ(BlockText(), text);
        queue_.Remove();
    }
}

// A document whose compact text is exactly `size` bytes; its first entry is `first`.
Json::Value DocumentOfSize(Json::Value root, size_t size) {
    root["Pad"] = "";
    const size_t base = CompactDocumentText(root).size();
    root["Pad"] = std::string(size - base, 'p');
    EXPECT_EQ(CompactDocumentText(root).size(), size);
    return root;
}

TEST_F(ResforgeQueue, WriteBackFallsBackToCompactTextAndNeverCuts) {
    ASSERT_TRUE(queue_.Create(nullptr));
    // Settings present, so the write-back adds nothing: the styled text no longer fits, the
    // compact one does.
    Json::Value job = Job({Entry(Resource("a.wav"), 3)});
    job["Vexilon"] = Json::Value(Json::objectValue);
    ASSERT_TRUE(ParseJobDocument(R"({"SilConEn": false, "SilLen": 0, "PcmRng": 0})", job["SynLib"]));
    Json::Value many(Json::arrayValue);
    for (int i = 0; i < 100000; ++i) many.append(0);
    job["Many"] = many;
    job = DocumentOfSize(job, kJobQueueBlockSize - 1);
    ASSERT_TRUE(queue_.Write(CompactDocumentText(job), nullptr));
    RunResult run = RunConverter();
    EXPECT_EQ(run.exitCode, 0) << run.output.substr(0, 300);
    job["ResInfo"] = Json::Value(Json::arrayValue);
    EXPECT_EQ(BlockText(), CompactDocumentText(job));

    // Without settings the looked-up nulls make even the compact text too long: the block keeps
    // the whole queue and the run ends with an error.
    Json::Value bare(Json::objectValue);
    bare["ResInfo"].append(Json::Value(Json::objectValue));
    bare = DocumentOfSize(bare, kJobQueueBlockSize - 1);
    const std::string original = CompactDocumentText(bare);
    ASSERT_TRUE(queue_.Write(original, nullptr));
    run = RunConverter();
    EXPECT_EQ(run.exitCode, 1);
    EXPECT_NE(run.output.find("\nError: The job queue does not fit into its shared-memory block any more"),
              std::string::npos)
        << run.output;
    EXPECT_EQ(BlockText(), original);
}

}  // namespace

// A producer may start its converters before the document is in, holding the queue's lock
// meanwhile: they wait for it, and when the producer gives the queue up instead, they end
// without a word.
TEST_F(ResforgeQueue, ConvertersStartedWhileTheQueueIsHeldWaitForIt) {
    for (const bool written : {true, false}) {
        SCOPED_TRACE(written ? "document written" : "queue given up");
        C_JobQueueProducer queue(UniqueToken(written ? "HeldWritten" : "HeldGivenUp"));
        ASSERT_TRUE(queue.Create(nullptr));
        ASSERT_TRUE(queue.Hold(nullptr));
        platform::PipedProcess converter;
        ASSERT_TRUE(converter.Start(Resforge(), {"--shm_tok=" + queue.Token()}, {}, nullptr));
        // The converter reaches the lock and waits there.
        EXPECT_TRUE(testing_support::WaitForState([&] { return testing_support::WaitsForFileLock(converter.Pid()); },
                                                  kResforgeDeadlineMs))
            << "the converter did not wait for the queue's lock within " << kResforgeDeadlineMs << " ms";
        platform::ProcessExit exit;
        EXPECT_FALSE(converter.WaitFor(0, &exit));
        if (written) ASSERT_TRUE(queue.Write(StyledDocumentText(Job({Entry(Resource("a.wav"), 3)})), nullptr));
        else queue.Remove();
        queue.Release();
        const std::string output = converter.ReadAll();
        ASSERT_TRUE(converter.WaitFor(10000, &exit));
        EXPECT_TRUE(exit.exited);
        EXPECT_EQ(exit.exitCode, 0);
        if (written)
            EXPECT_NE(output.find("\"OpF\" : \"" + dir_.file("Audio_A.bin") + "\""), std::string::npos) << output;
        else EXPECT_EQ(output, "");
    }
}
