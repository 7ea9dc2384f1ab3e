// The converter never writes an output over a job's source or the tool project: the feed checks the
// whole batch before it queues (a converter sees only the jobs it takes), and each converter checks
// the job it takes against the sources of the document it read before any step runs. The refused
// job fails with the reason; the user's file keeps its bytes.
#include <gtest/gtest.h>

#include <filesystem>
#include <string>
#include <vector>

#include "PipelineFixtures.h"
#include "buildoutput/OutputRules.h"
#include "converter/ConvertResource.h"
#include "converter/MergeROMLocator.h"
#include "converter/MsgWnd.h"
#include "converter/PrjStatResInfo.h"
#include "testkit/SmfBuilder.h"

namespace {

using pipeline_fixtures::JobDocument;
using pipeline_fixtures::S_Job;
using testing_support::ReadFileBytes;

std::vector<unsigned char> OwnersSong(uint8_t key) {
    SmfTrack t;
    t.Delta(0).Put({0x90, key, 0x64}).Delta(96).Put({0x80, key, 0x40}).Delta(0).EndOfTrack();
    return Smf(0, 96, {t});
}

const std::string& OwnersSpeech() {
    static const std::string path = testing_support::SourceDir() + "/tests/data/speech/speech1_8k.wav";
    return path;
}

// Jobs whose output is another job's source, a MIDI file and a WAV file, before and after it.
TEST(OutputOwners, TheFeedFailsAJobWhoseOutputIsAnotherJobsSource) {
    testing_support::TempDir dir;
    testing_support::WriteFileBytes(dir.file("Audio_B.bin"), OwnersSong(60));
    testing_support::WriteFileBytes(dir.file("b.mid"), OwnersSong(62));
    std::filesystem::copy_file(OwnersSpeech(), dir.file("Audio_V.p16"));
    std::filesystem::copy_file(OwnersSpeech(), dir.file("v.wav"));
    const std::vector<unsigned char> song = ReadFileBytes(dir.file("Audio_B.bin"));
    const std::vector<unsigned char> speech = ReadFileBytes(dir.file("Audio_V.p16"));
    const std::string job = dir.file("job.json");
    testing_support::WriteFileText(
        job, StyledDocumentText(JobDocument(dir.file("game.twp"), {{dir.file("Audio_B.bin"), 9},
                                                                   {dir.file("b.mid"), 9},
                                                                   {dir.file("v.wav"), 30},
                                                                   {dir.file("Audio_V.p16"), 30}})));
    const testing_support::RunResult run =
        testing_support::RunProgram(testing_support::BinDir() + "/resforge-feed", {job});
    EXPECT_EQ(run.exitCode, 1) << run.output;
    for (const std::string& line : {"resforge-feed: ResInfo[1] (\"" + dir.file("b.mid") +
                                        "\"): its output Audio_B.bin is the source of ResInfo[0] (\"" +
                                        dir.file("Audio_B.bin") + "\"); not converted, so that source is not replaced",
                                    "resforge-feed: ResInfo[2] (\"" + dir.file("v.wav") +
                                        "\"): its output Audio_V.p16 is the source of ResInfo[3] (\"" +
                                        dir.file("Audio_V.p16") + "\"); not converted, so that source is not replaced",
                                    std::string("resforge-feed: 2 jobs failed")})
        EXPECT_NE(run.output.find(line), std::string::npos) << line << "\n" << run.output;
    EXPECT_EQ(ReadFileBytes(dir.file("Audio_B.bin")), song);
    EXPECT_EQ(ReadFileBytes(dir.file("Audio_V.p16")), speech);
    // The other jobs convert.
    EXPECT_TRUE(std::filesystem::is_regular_file(dir.file("Audio_AUDIO_B.bin"))) << run.output;
    EXPECT_TRUE(std::filesystem::is_regular_file(dir.file("Audio_AUDIO_V.p16"))) << run.output;
}

// The one-job check of a converter: a job whose output is the source of a job of the document, or
// the tool project, fails with the road's line and the reason before any step runs.
TEST(OutputOwners, AConverterRefusesAJobWhoseOutputIsAUsersFile) {
    const struct {
        const char* what;
        const char* twp;
        const char* source;  // a job's source in the document
        const char* reason;
    } cases[] = {
        {"a job's source", "game.twp", "Audio_V.p16",
         "its output Audio_V.p16 is the source of the job of \"<dir>/Audio_V.p16\"; not converted, so that source is "
         "not "
         "replaced"},
        {"the tool project", "Audio_V.p16", nullptr,
         "its output Audio_V.p16 is the tool project Audio_V.p16; not converted, so it is not replaced"},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.what);
        testing_support::TempDir dir;
        std::filesystem::copy_file(OwnersSpeech(), dir.file("v.wav"));
        testing_support::WriteFileText(dir.file("Audio_V.p16"), "the user's");
        C_MergeROMLocator context;
        context.SetRunSettings(nullptr, dir.file(c.twp), 0);
        buildoutput::C_OutputRules rules;
        rules.AddProjectFiles(dir.file(c.twp));
        if (c.source) rules.AddSource(dir.file(c.source), "the job of \"" + dir.file(c.source) + "\"");
        context.SetOutputRules(&rules);
        C_PrjStatResInfo record(dir.file("v.wav").c_str());
        record.SetFormat(30);
        const pipeline_fixtures::S_DirectConversion out =
            pipeline_fixtures::ConvertDirectly(record, dir.path().string() + "/", &context);
        EXPECT_EQ(out.result, 0) << out.output;
        std::string reason = c.reason;
        if (const size_t at = reason.find("<dir>"); at != std::string::npos) reason.replace(at, 5, dir.path().string());
        EXPECT_EQ(out.output, "Error: Convert v.wav to target format Fail!!!\nError: v.wav: Cannot write " +
                                  dir.file("Audio_V.p16") + ": " + reason + "\n");
        EXPECT_EQ(testing_support::ReadFileText(dir.file("Audio_V.p16")), "the user's");
    }
}

}  // namespace
