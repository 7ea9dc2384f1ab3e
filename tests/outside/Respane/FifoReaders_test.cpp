// A FIFO where a reader expects a file named from outside: the resource page's open and the build
// tool (the link list AudioResVLink/FileMapping.txt, the tool project's instrument table File1),
// the wave-table page's WAV reader (`wtable wavinfo`, which the preview reads through) and
// `audiotool decode` each refuse it at once, naming it, instead of waiting for a writer for ever.
// The programs run under `timeout`, so a reader that waits fails here with exit code 124.
#include "ResourceFixture.h"

#include <sys/stat.h>

#include <gtest/gtest.h>

namespace {

using namespace respane_test;

void FifoMake(const fs::path& path) {
    fs::create_directories(path.parent_path());
    ASSERT_EQ(::mkfifo(path.c_str(), 0600), 0) << path;
}

testing_support::RunResult FifoRunWithin(const std::string& program, std::vector<std::string> args,
                                         const std::string& folder = {}) {
    args.insert(args.begin(), {"30", program});
    return testing_support::RunProgram("/usr/bin/timeout", args, folder);
}

std::string FifoAudioTool() { return std::string(TEST_BUILD_DIR) + "/tools/bin/audiotool"; }

TEST(FifoReaders, EveryReaderRefusesAFifoAndNamesIt) {
    testing_support::TempDir dir;
    const std::string sbp = MakeProject(dir.path(), "Demo", kFive,
                                        "[Audio - Internal Instrument Definition Table File]\nFile1=./table.idt\n");
    const fs::path audioRes = dir.path() / "Demo/AudioRes";
    const fs::path mapping = audioRes / "AudioResVLink/FileMapping.txt";
    const fs::path table = audioRes / "table.idt";
    FifoMake(mapping);
    FifoMake(table);

    // The resource page opens the project and says why the links are not read.
    respane::ResourceTable rows;
    RecordingLog log;
    RecordingHooks hooks;
    respane::ResourceProject page(rows, &log, &hooks);
    ASSERT_EQ(page.Open(Q(sbp)), 1);
    EXPECT_EQ(rows.rowCount(), 5);
    EXPECT_NE(log.Joined().find("the link list " + mapping.string() + " cannot be read: not a regular file"),
              std::string::npos)
        << log.Joined();

    // The build tool names both and fails rather than hanging.
    const auto build = FifoRunWithin(testing_support::BinDir() + "/Tool/Tonewright_V3/Tonewright",
                                     {"-Hide", "-Build", "AudioRes.twp"}, audioRes.string());
    EXPECT_NE(build.exitCode, 124) << build.output;
    EXPECT_NE(build.exitCode, 0) << build.output;
    EXPECT_NE(build.output.find("the link list " + mapping.string() + " cannot be read: not a regular file"),
              std::string::npos)
        << build.output;
    EXPECT_NE(build.output.find("cannot read the instrument table " + table.string() + ": not a regular file"),
              std::string::npos)
        << build.output;

    // The wave-table page's WAV reader and the decoder.
    const fs::path sample = dir.path() / "Demo/sounds/kick.wav";
    FifoMake(sample);
    const auto info = FifoRunWithin(std::string(TEST_BUILD_DIR) + "/tools/bin/wtable", {"wavinfo", sample.string()});
    EXPECT_EQ(info.exitCode, 1) << info.output;
    EXPECT_NE(info.output.find("Can't open the file (read mode): " + sample.string()), std::string::npos)
        << info.output;
    EXPECT_NE(info.output.find(sample.string() + ": not a regular file"), std::string::npos) << info.output;

    const auto decode = FifoRunWithin(FifoAudioTool(), {"decode", sample.string(), (dir.path() / "out.wav").string()});
    EXPECT_EQ(decode.exitCode, 1) << decode.output;
    EXPECT_NE(decode.output.find(sample.string() + ": it is a FIFO"), std::string::npos) << decode.output;
    EXPECT_FALSE(fs::exists(dir.path() / "out.wav"));
}

// The page reads the build's results from the log the build leaves; a FIFO at the log's name
// gives no results at once instead of holding the page until a writer comes.
TEST(FifoReaders, AFifoAtTheBuildLogsNameGivesNoResults) {
    testing_support::TempDir dir;
    MakeProject(dir.path(), "Demo", kFive);
    const fs::path twp = dir.path() / "Demo/AudioRes/AudioRes.twp";
    FifoMake(dir.path() / "Demo/AudioRes/AudioRes.build.log");
    const respane::S_BuildEnd end = respane::ReadBuildEnd(S_ToolProject{}, QString::fromStdString(twp.string()),
                                                          QDateTime::currentDateTime().addDays(-1));
    EXPECT_FALSE(end.hasResults);
}

}  // namespace
