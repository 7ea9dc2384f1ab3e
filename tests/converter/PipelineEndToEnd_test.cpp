// Event chains laid out one event a line: the formatter leaves this file as it is.
// clang-format off
// The conversion pipeline end to end: real resforge under resforge-feed, with the encoder and
// audio-service stand-ins beside it, on WAV resources built by the test.
#include <gtest/gtest.h>

#include <fcntl.h>
#include <poll.h>
#include <sys/inotify.h>
#include <signal.h>
#include <sys/stat.h>
#include <sys/wait.h>
#include <unistd.h>

#include <algorithm>
#include <filesystem>
#include <map>
#include <set>

#include "outside/resforge-feed/ConverterRunner.h"
#include "outside/resforge-feed/JobQueueProducer.h"
#include "PipelineFixtures.h"
#include "common/LeBytes.h"
#include "jobformats/FormatTable.h"
#include "outside/Ravelenc/RavelencStreams.h"
#include "testkit/SmfBuilder.h"

namespace {

using namespace pipeline_fixtures;
using testing_support::ReadFileBytes;
using testing_support::RunProgram;
using testing_support::RunResult;
using testing_support::TempDir;

std::string Feed() { return testing_support::BinDir() + "/resforge-feed"; }

// A converter on the queue of the token, its intermediate files below tempFolder, its output dropped.
// `program` is the converter to start; the descriptors of `inherited` stay open in it.
pid_t StartConverter(const std::string& token, const std::string& tempFolder,
                     const std::string& program = testing_support::BinDir() + "/resforge",
                     const std::vector<int>& inherited = {}) {
    const std::string argument = "--shm_tok=" + token;
    const pid_t child = fork();
    if (child == 0) {
        setenv("TMPDIR", tempFolder.c_str(), 1);
        for (const int fd : inherited) fcntl(fd, F_SETFD, 0);
        const int null = open("/dev/null", O_WRONLY);
        dup2(null, 1);
        execl(program.c_str(), program.c_str(), argument.c_str(), static_cast<char*>(nullptr));
        _exit(127);
    }
    return child;
}

// The converter's program folder laid out in `folder` with the gated encoder stand-in
// (GatedEncoderFake.cpp) as its encoder: the converter finds its components beside its own path,
// so the program is linked there (copied where no link can be made) and the rest linked to. The
// converter's path.
std::string GatedConverter(const TempDir& folder) {
    namespace fs = std::filesystem;
    for (const auto& entry : fs::directory_iterator(testing_support::BinDir())) {
        const std::string name = entry.path().filename().string();
        if (name == "resforge") {
            std::error_code linked;
            fs::create_hard_link(entry.path(), folder.file(name), linked);
            if (linked) fs::copy_file(entry.path(), folder.file(name));
        } else if (name != "Ravelenc.so") {
            fs::create_symlink(entry.path(), folder.file(name));
        }
    }
    fs::create_symlink(std::string(TEST_BUILD_DIR) + "/tests/fakes/converter_gated/Ravelenc.so",
                       folder.file("Ravelenc.so"));
    return folder.file("resforge");
}

std::set<std::string> FolderListing(const std::string& folder) {
    std::set<std::string> names;
    for (const auto& e : std::filesystem::directory_iterator(folder)) names.insert(e.path().filename().string());
    return names;
}

class PipelineRun : public ::testing::Test {
protected:
    RunResult Convert(const std::vector<S_Job>& jobs, const std::string& feed = Feed()) {
        const std::string jobFile = dir_.file("job.json");
        testing_support::WriteFileText(jobFile, StyledDocumentText(JobDocument(dir_.file("game.twp"), jobs)));
        return RunProgram(feed, {jobFile});
    }
    std::string Wav(const std::string& name, uint32_t rate = 16000, uint32_t count = 8000,
                    const std::vector<S_Event>& events = {}) {
        const std::string path = dir_.file(name);
        WriteEventWav(path, rate, count, events);
        return path;
    }

    TempDir dir_;
};

// One resource for every job format of the format table: each converts (a non-zero code), its
// file ends with the code the fix-up writes, and `audiotool decode` plays it back at the length
// of its source (the melody road's output is no sound: it only has to convert). The transform
// coders run with the defaults of a job without "BuildInfo.bin" (offsets 28 and 32 both 1):
// 47 becomes 32, 64 becomes 160 and then 162 by its "EQXO" tag (66 in the file), "EQXL" gives
// 81, "EQOS" 146 (178 in the file), QXV at 0.7 or 0.8 is 112; the ".evo" and ".seg" companions
// of 162 and 146, and the ".seg" of 9, end up appended to the output.
TEST_F(PipelineRun, EveryFormatOfTheTableConvertsAndPlaysBack) {
    constexpr uint32_t kCount = 4001;
    struct Row {
        int format;
        double bitRate;
        int code;       // the "Result:" line's
        int stored;     // the file's first word
        const char* extension;
        uint8_t companions;  // 1 ".evo", 2 ".seg" appended
    };
    const Row rows[] = {
        {2, 0, 14, 14, ".lp8", 0},      {5, 0, 7, 7, ".md4", 0},        {6, 0, 7, 7, ".md4", 0},
        {8, 0, 14, 14, ".lp8", 0},      {9, 0, 2048, 2048, ".bin", 0},  {15, 0, 7, 7, ".md4", 0},
        {17, 0, 7, 7, ".md4", 0},       {19, 0, 7, 7, ".md4", 0},       {20, 0, 7, 7, ".md4", 0},
        {21, 0, 14, 14, ".lp8", 0},     {24, 0, 7, 7, ".md4", 0},       {30, 0, 5, 5, ".p16", 0},
        {39, 0, 14, 14, ".lp8", 0},     {40, 0, 5, 5, ".p16", 0},       {41, 0, 7, 7, ".md4", 0},
        {42, 0, 7, 7, ".md4", 0},       {45, 0, 9, 9, ".evo", 2},       {47, 0, 7, 7, ".md4", 0},
        {61, 0, 32, 32, ".qxs", 0},     {62, 0, 162, 66, ".qxo", 3},    {63, 0, 81, 81, ".qxl", 0},
        {64, 0, 112, 112, ".qxv63", 0}, {64, 0.3, 96, 96, ".qxv", 0},   {64, 0.7, 112, 112, ".qxv53", 0},
        {65, 0, 128, 128, ".ima", 0},   {66, 0, 146, 178, ".qxos", 3},  {67, 0, 162, 66, ".qxo", 3},
        {68, 0, 224, 224, ".qxa", 0},   {63, 0.5, 81, 81, ".qxl", 0},   {63, 3.0, 81, 81, ".qxl", 0},
    };
    const std::vector<S_Event> events = {{800, 3, 7}, {2400, 12, 0}};
    std::vector<S_Job> jobs;
    std::vector<std::string> names;
    for (size_t i = 0; i < std::size(rows); ++i) {
        const std::string name = "f" + std::to_string(i);
        names.push_back("Audio_F" + std::to_string(i) + rows[i].extension);
        if (rows[i].format == 9) {
            const std::string tune = dir_.file(name + ".mid");
            SmfTrack t;
            t.Delta(0).Put({0x90, 0x3C, 0x64}).Delta(96).Put({0x80, 0x3C, 0x00}).Delta(0).EndOfTrack();
            testing_support::WriteFileBytes(tune, Smf(0, 96, {t}));
            jobs.push_back({tune, 9});
        } else {
            jobs.push_back({Wav(name + ".wav", 8000, kCount, events), rows[i].format, rows[i].bitRate});
        }
    }
    const std::string jobFile = dir_.file("job.json");
    testing_support::WriteFileText(jobFile, StyledDocumentText(JobDocument(dir_.file("game.twp"), jobs)));
    const RunResult run = RunProgram(Feed(), {"-n", "4", jobFile});
    ASSERT_EQ(run.exitCode, 0) << run.output;
    EXPECT_TRUE(LinesStartingWith(run.output, "Error:").empty()) << run.output;
    std::map<std::string, Json::Value> results;  // by output path: four converters answer in any order
    for (const Json::Value& r : ResultDocuments(run.output)) {
        if (r.isMember("Fmt")) results[r["OpF"].asString()] = r;
    }
    ASSERT_EQ(results.size(), std::size(rows)) << run.output;
    const std::string audiotool = testing_support::BinDir() + "/audiotool";
    std::vector<size_t> qxlSizes;
    for (size_t i = 0; i < std::size(rows); ++i) {
        const Row& r = rows[i];
        SCOPED_TRACE(::testing::Message() << "format " << r.format << " at " << r.bitRate);
        const std::string path = dir_.file(names[i]);
        EXPECT_EQ(results[path]["Fmt"].asInt(), r.code);
        const std::vector<unsigned char> file = ReadFileBytes(path);
        ASSERT_GE(file.size(), 12u);
        EXPECT_EQ(le::Get16(file.data()), r.stored);
        if (r.format == 9) continue;
        if (r.format == 63 && r.bitRate != 0) qxlSizes.push_back(file.size());
        if (r.format != 68) {
            // What follows the data: the end record the fix-up left out, then the companions.
            const size_t dataEnd = 12 + le::Get32(file.data() + 4) + (r.companions & 1 ? 6 : 0);
            size_t tail = 0;
            if (r.companions & 1) tail += 2 + 6 * events.size();
            if (r.companions & 2) {
                ASSERT_GE(file.size(), dataEnd + tail + 2);
                tail += 2 + 8 * le::Get16(file.data() + dataEnd + tail);
            }
            if (r.companions & 1) {
                EXPECT_EQ(le::Get16(file.data() + dataEnd), events.size());
                EXPECT_EQ(le::Get32(file.data() + dataEnd + 2), 800u);
                EXPECT_EQ(file[dataEnd + 6], 3);
                EXPECT_EQ(file[dataEnd + 7], 7);
            }
            if (r.companions) {
                EXPECT_EQ(file.size(), dataEnd + tail);
            }
        }
        const std::string back = dir_.file("back" + std::to_string(i) + ".wav");
        const RunResult decoded = RunProgram(audiotool, {"decode", path, back});
        ASSERT_EQ(decoded.exitCode, 0) << decoded.output;
        EXPECT_NE(decoded.output.find("(" + std::to_string(kCount) + " samples at 8000 Hz)"), std::string::npos)
            << decoded.output;
    }
    // The coded size follows the job's bits per sample.
    ASSERT_EQ(qxlSizes.size(), 2u);
    EXPECT_GT(qxlSizes[1], 4 * qxlSizes[0]);
    // No companion is left beside the outputs (the ".evo" there is format 45's output).
    for (const auto& e : std::filesystem::directory_iterator(dir_.path())) {
        const std::string extension = e.path().extension().string();
        if (extension == ".seg" || extension == ".evo") {
            EXPECT_EQ(e.path().filename().string(), "Audio_F16.evo");
        }
    }
}

TEST_F(PipelineRun, BitRateRangeErrors) {
    const std::string a = Wav("a.wav");
    const RunResult run = Convert({{a, 62, 2.5}, {a, 63, 0.4}, {a, 66, 3.5}, {a, 64, 0.5}});
    EXPECT_EQ(LinesStartingWith(run.output, "Error:"),
              (std::vector<std::string>{
                  "Error: a:\tBit per sample of QXO is over range. (Range:0.5 ~ 2.0)",
                  "Error: a:\tBit per sample of QXL is over range. (Range:0.5 ~ 3.0)",
                  "Error: a:\tBit per sample of QXOS is over range. (Range:1.0 ~ 3.0)",
                  "Error: a:\tBit per sample of QXV is over range. (Fixed: 0.3, 0.7, and 0.8)",
              }))
        << run.output;
    const std::vector<Json::Value> results = ResultDocuments(run.output);
    ASSERT_EQ(results.size(), 4u);
    for (const Json::Value& r : results) EXPECT_EQ(r["Fmt"].asInt(), 0);
    EXPECT_EQ(results[3]["OpF"].asString(), dir_.file("Audio_A"));
}

TEST_F(PipelineRun, SourceOfMoreThan16BitsIsRefusedWithTwoLinesAndTheReason) {
    const std::string wide = dir_.file("deep.wav");
    WriteWidePcmWav(wide, 16000, 24, 1600);
    const RunResult run = Convert({{wide, 30}});
    EXPECT_EQ(LinesStartingWith(run.output, "Error:"),
              (std::vector<std::string>{"Error: Sample resolution not support: " + wide,
                                        "Error: Convert deep.wav to target format Fail!!!",
                                        "Error: deep.wav: 24 bits per sample; the chip formats take at most 16"}))
        << run.output;
    const std::vector<Json::Value> results = ResultDocuments(run.output);
    ASSERT_EQ(results.size(), 1u);
    EXPECT_EQ(results[0]["Fmt"].asInt(), 0);
    EXPECT_FALSE(std::filesystem::exists(dir_.file("Audio_DEEP.p16")));
}

// A WAV of no samples (an empty "data" chunk, or none) reads, but no step writes a file of it:
// the job names the resource and why, not the missing intermediate file.
TEST_F(PipelineRun, SourceWithoutSamplesIsRefusedWithTheReason) {
    const riff_test::Bytes fmt = wav_test::FmtRecord(1, 1, 16000, 16);
    const std::string empty = dir_.file("empty.wav"), bare = dir_.file("bare.wav");
    testing_support::WriteFileBytes(empty, riff_test::RiffBuilder().Chunk("fmt ", fmt).Chunk("data", {}).Build());
    testing_support::WriteFileBytes(bare, riff_test::RiffBuilder().Chunk("fmt ", fmt).Build());
    const std::string a = Wav("a.wav");
    // As recorded, resampled, and through an encoder; the sound after them still converts.
    const RunResult run = Convert({{empty, 30}, {empty, 65, 0.0, 0.0, 8000}, {bare, 5}, {a, 30}});
    const std::string reason = ": the sound holds no samples: there is nothing to convert";
    EXPECT_EQ(LinesStartingWith(run.output, "Error:"),
              (std::vector<std::string>{"Error: Convert empty.wav to target format Fail!!!", "Error: empty.wav" + reason,
                                        "Error: Convert empty.wav to target format Fail!!!", "Error: empty.wav" + reason,
                                        "Error: Convert bare.wav to target format Fail!!!", "Error: bare.wav" + reason}))
        << run.output;
    const std::vector<Json::Value> results = ResultDocuments(run.output);
    ASSERT_EQ(results.size(), 4u) << run.output;
    for (int i = 0; i < 3; ++i) EXPECT_EQ(results[i]["Fmt"].asInt(), 0) << i;
    EXPECT_EQ(results[3]["Fmt"].asInt(), 5);
}

// A file named in another encoding than UTF-8 (Latin-1 here, as a project copied from another
// system may bring): the result names its output with the same bytes as the file on disk.
TEST_F(PipelineRun, ResultNamesAnOutputOfAnotherEncodingByItsBytes) {
    const std::string latin1 = Wav("caf\xE9.wav");
    const RunResult run = Convert({{latin1, 30}});
    const std::vector<Json::Value> results = ResultDocuments(run.output);
    ASSERT_EQ(results.size(), 1u) << run.output;
    EXPECT_EQ(results[0]["Fmt"].asInt(), 5);
    const std::string output = results[0]["OpF"].asString();
    EXPECT_EQ(output, dir_.file("Audio_CAF\xE9.p16"));
    EXPECT_TRUE(std::filesystem::exists(output));
}

// Format 30 encodes the source as it is; 40 encodes the pre-emphasised copy, which carries the
// events on.
TEST_F(PipelineRun, UserEventsAreReportedBeforeTheResult) {
    const std::string a = Wav("a.wav", 8000, 8000, {{800, 3, 7}, {4000, 12, 0}});
    for (const int format : {30, 40}) {
        SCOPED_TRACE(format);
        const RunResult run = Convert({{a, format}});
        const std::vector<Json::Value> results = ResultDocuments(run.output);
        ASSERT_EQ(results.size(), 2u) << run.output;
        const Json::Value& evts = results[0]["Evts"];
        ASSERT_EQ(evts.size(), 2u) << run.output;
        EXPECT_EQ(evts[0]["Pos"].asUInt(), 800u);
        EXPECT_EQ(evts[0]["Time"].asUInt(), 100u);
        EXPECT_EQ(evts[0]["MIx"].asUInt(), 3u);
        EXPECT_EQ(evts[0]["SIx"].asUInt(), 7u);
        EXPECT_EQ(evts[0]["Splr"].asUInt(), 8000u);
        EXPECT_TRUE(evts[0]["Desc"].isString());
        EXPECT_EQ(evts[1]["Pos"].asUInt(), 4000u);
        EXPECT_EQ(evts[1]["MIx"].asUInt(), 12u);
        EXPECT_EQ(results[1]["Fmt"].asInt(), 5);
    }
}

TEST_F(PipelineRun, EventIndicesOutOfRangeForTheCodec) {
    const std::string sub100 = Wav("a.wav", 8000, 8000, {{100, 1, 2}, {2000, 5, 100}});
    const std::string main300 = Wav("m.wav", 8000, 8000, {{100, 300, 0}});
    // Sub index 100: over the 0-63 limit of the log-PCM codec, inside the 0-255 limit of MDPCM.
    const RunResult run = Convert({{sub100, 2}, {sub100, 5}, {main300, 5}});
    EXPECT_EQ(LinesStartingWith(run.output, "Error:"),
              (std::vector<std::string>{"Error: User event sub-index out of range in a.wav !!!(range:0-63)",
                                        "Error: User event index out of range in m.wav !!!(range:0-255)"}))
        << run.output;
    const std::vector<Json::Value> results = ResultDocuments(run.output);
    std::vector<int> codes;
    for (const Json::Value& r : results) {
        if (r.isMember("Fmt")) codes.push_back(r["Fmt"].asInt());
    }
    EXPECT_EQ(codes, (std::vector<int>{0, 7, 0}));
}

TEST_F(PipelineRun, ResamplingTo8kGivesAn8kEncoding) {
    const std::string a = Wav("a.wav", 16000, 16000, {{8000, 1, 1}});
    const RunResult run = Convert({{a, 30, 0.0, 0.0, 8000}});
    const std::vector<Json::Value> results = ResultDocuments(run.output);
    ASSERT_EQ(results.size(), 2u) << run.output;
    EXPECT_EQ(results[0]["Evts"][0]["Pos"].asUInt(), 4000u);  // the event moves with the rate
    EXPECT_EQ(results[0]["Evts"][0]["Splr"].asUInt(), 8000u);
    const std::vector<unsigned char> file = ReadFileBytes(dir_.file("Audio_A.p16"));
    ASSERT_GE(file.size(), 12u);
    EXPECT_EQ(le::Get16(file.data() + 2), 8000);
    EXPECT_EQ(le::Get32(file.data() + 8), 8000u);
    EXPECT_EQ(le::Get32(file.data() + 4), 16000u);
}

// A target rate no chip format can hold ends its job with an error line before the resampler
// runs (a huge one made it build gigabytes of samples); the next job still converts.
TEST_F(PipelineRun, ResampleRateOutOfRangeEndsTheJob) {
    const std::string a = Wav("a.wav", 16000, 8000);
    const std::set<std::string> before = FolderListing(dir_.path().string());
    const RunResult run = Convert({{a, 30, 0.0, 0.0, 2147483647}, {a, 30, 0.0, 0.0, -8000}, {a, 30, 0.0, 0.0, 65536},
                                   {a, 2, 0.0, 0.0, 8000}});
    EXPECT_EQ(run.exitCode, 1) << run.output;
    EXPECT_EQ(LinesStartingWith(run.output, "Error:"),
              (std::vector<std::string>{
                  "Error: a:\tResample rate 2147483647 Hz is over range. (Range:1 ~ 65535, 0 keeps the rate)",
                  "Error: a:\tResample rate -8000 Hz is over range. (Range:1 ~ 65535, 0 keeps the rate)",
                  "Error: a:\tResample rate 65536 Hz is over range. (Range:1 ~ 65535, 0 keeps the rate)"}))
        << run.output;
    const std::vector<Json::Value> results = ResultDocuments(run.output);
    ASSERT_EQ(results.size(), 4u) << run.output;
    for (int i = 0; i < 3; ++i) EXPECT_EQ(results[i]["Fmt"].asInt(), 0) << i;
    EXPECT_EQ(results[3]["Fmt"].asInt(), 14);
    std::set<std::string> expected = before;
    expected.insert({"job.json", "Audio_A.lp8"});
    EXPECT_EQ(FolderListing(dir_.path().string()), expected) << run.output;
}

// A header that claims more channels than a job takes ends the job with the count and the range
// before a sample is read (65,535 channels made the resampler build a gigabyte of state and the
// job fail without a word), resampled or not; a sound of the most channels a job takes converts.
TEST_F(PipelineRun, ChannelCountOverRangeEndsTheJobAtTheHeader) {
    const auto channelWav = [&](const std::string& name, uint16_t channels, size_t dataBytes) {
        riff_test::Bytes data(dataBytes);
        for (size_t i = 0; i < data.size(); ++i) data[i] = static_cast<uint8_t>(i * 37);
        return wav_test::Write(dir_, name, riff_test::RiffBuilder()
                                               .Chunk("fmt ", wav_test::FmtRecord(1, channels, 16000, 16))
                                               .Chunk("data", data)
                                               .Build());
    };
    const std::string claimed = channelWav("many.wav", 65535, 2048);
    const std::string most = channelWav("most.wav", kMaxSourceChannels, size_t{kMaxSourceChannels} * 2 * 400);
    const RunResult run = Convert({{claimed, 30, 0.0, 0.0, 8000}, {claimed, 30}, {most, 30, 0.0, 0.0, 8000}});
    EXPECT_EQ(run.exitCode, 1) << run.output;
    const std::string refusal = "Error: many:\tChannel count 65535 is over range. (Range:1 ~ " +
                                std::to_string(kMaxSourceChannels) + ")";
    EXPECT_EQ(LinesStartingWith(run.output, "Error:"), (std::vector<std::string>{refusal, refusal})) << run.output;
    const std::vector<Json::Value> results = ResultDocuments(run.output);
    ASSERT_EQ(results.size(), 3u) << run.output;
    EXPECT_EQ(results[0]["Fmt"].asInt(), 0);
    EXPECT_EQ(results[1]["Fmt"].asInt(), 0);
    EXPECT_EQ(results[2]["Fmt"].asInt(), 5);
    const std::vector<unsigned char> file = ReadFileBytes(dir_.file("Audio_MOST.p16"));
    ASSERT_GE(file.size(), 12u);
    EXPECT_EQ(le::Get16(file.data() + 2), 8000);
}

// A sound longer than the WAV files the steps before the encoder hand on can hold ends its job at
// the header with its length and the range (a 4 GB source failed without a reason): here one whose
// data is over 4 GB (the header's size saturated, a sparse file), looped so that without the check
// the job fails fast rather than filtering 4 GB. A header that claims more data than the file holds
// is refused for that, as before; the next job converts. (A short sound resampled up is counted at
// the job's rate: PipelineFormatTable.PreparedDataSizeRange.)
TEST_F(PipelineRun, SoundLongerThanAWaveFileHoldsEndsTheJobAtTheHeader) {
    const auto sized = [&](const std::string& name, uint32_t rate, uint32_t dataSize, uint64_t fileSize) {
        const std::string path = dir_.file(name);
        testing_support::WriteFileBytes(path, riff_test::RiffBuilder()
                                                  .Chunk("fmt ", wav_test::FmtRecord(1, 1, rate, 16))
                                                  .RawChunk("data", dataSize, {})
                                                  .Build());
        std::filesystem::resize_file(path, fileSize);
        return path;
    };
    const std::string big = sized("big.wav", 16000, UINT32_MAX, (uint64_t{1} << 32) + 1000);
    struct stat st {};
    ASSERT_EQ(::stat(big.c_str(), &st), 0);
    if (uint64_t(st.st_blocks) * 512 > (uint64_t{1} << 20)) GTEST_SKIP() << "this file system keeps no sparse files";
    const std::string claims = sized("claims.wav", 16000, UINT32_MAX, 44 + 8000);
    const std::string a = Wav("a.wav", 16000, 8000);
    const RunResult run = Convert({{big, 2, 0.0, 0.0, 0, true}, {claims, 2}, {a, 2}});
    EXPECT_EQ(run.exitCode, 1) << run.output;
    EXPECT_EQ(LinesStartingWith(run.output, "Error:"),
              (std::vector<std::string>{"Error: big:\tSound data of 4294967294 bytes is over range. (Range: at most "
                                        "4294967259 bytes, what a wave file holds)",
                                        "Error: Convert claims.wav to target format Fail!!!",
                                        "Error: claims.wav: The data chunk runs past the end of the file!(" + claims +
                                            ") It is a streamed WAV (written to a pipe) whose data size was never "
                                            "filled in (0xFFFFFFFF): rewrite it as a whole file, e.g. with "
                                            "`sox in.wav out.wav`."}))
        << run.output;
    const std::vector<Json::Value> results = ResultDocuments(run.output);
    ASSERT_EQ(results.size(), 3u) << run.output;
    EXPECT_EQ(results[0]["Fmt"].asInt(), 0);
    EXPECT_EQ(results[1]["Fmt"].asInt(), 0);
    EXPECT_EQ(results[2]["Fmt"].asInt(), 14);
    std::filesystem::remove(big);
}

// A failed job names the resource and the true reason on the line after its failure line: a
// sound of one sample that resampling leaves with none (not the intermediate file it could not
// open), and a WAV written to a pipe, whose placeholder data size runs past its end (with how
// to rewrite it); a sound of one sample that keeps one converts, and so does the next job.
TEST_F(PipelineRun, RefusalsNameTheResourceAndTheTrueReason) {
    const auto streamed = [&](const std::string& name, uint32_t placeholder) {
        riff_test::Bytes data(3200);
        for (size_t i = 0; i < data.size(); ++i) data[i] = static_cast<uint8_t>(i * 7);
        return wav_test::Write(dir_, name, riff_test::RiffBuilder()
                                               .Chunk("fmt ", wav_test::FmtRecord(1, 1, 16000, 16))
                                               .RawChunk("data", placeholder, data)
                                               .Build());
    };
    const std::string one = Wav("one.wav", 16000, 1);
    const std::string piped = streamed("piped.wav", 0x7FFFF000);
    const std::string cut = streamed("cut.wav", 0x00010000);
    const std::string a = Wav("a.wav", 16000, 8000);
    const RunResult run = Convert({{one, 30, 0.0, 0.0, 4000}, {piped, 30, 0.0, 0.0, 8000}, {piped, 30}, {cut, 30},
                                   {one, 30, 0.0, 0.0, 8000}, {a, 30, 0.0, 0.0, 8000}});
    EXPECT_EQ(run.exitCode, 1) << run.output;
    const std::string pipedReason = "Error: piped.wav: The data chunk runs past the end of the file!(" + piped +
                                    ") It is a streamed WAV (written to a pipe) whose data size was never filled in "
                                    "(0x7FFFF000): rewrite it as a whole file, e.g. with `sox in.wav out.wav`.";
    EXPECT_EQ(LinesStartingWith(run.output, "Error:"),
              (std::vector<std::string>{
                  "Error: Convert one.wav to target format Fail!!!",
                  "Error: one.wav: resampling its 1 sample from 16000 Hz to 4000 Hz leaves no sample: the sound "
                  "is too short for that rate",
                  "Error: Convert piped.wav to target format Fail!!!", pipedReason,
                  "Error: Convert piped.wav to target format Fail!!!", pipedReason,
                  "Error: Convert cut.wav to target format Fail!!!",
                  "Error: cut.wav: The data chunk runs past the end of the file!(" + cut + ")"}))
        << run.output;
    const std::vector<Json::Value> results = ResultDocuments(run.output);
    ASSERT_EQ(results.size(), 6u) << run.output;
    for (int i = 0; i < 4; ++i) EXPECT_EQ(results[i]["Fmt"].asInt(), 0) << i;
    EXPECT_EQ(results[4]["Fmt"].asInt(), 5);
    EXPECT_EQ(results[5]["Fmt"].asInt(), 5);
}

// A volume boost beyond the 16-bit sample's dynamic range ends its job with the range; the
// bounds themselves convert.
TEST_F(PipelineRun, BoostOutOfRangeEndsTheJob) {
    const std::string a = Wav("a.wav", 16000, 8000);
    const RunResult run = Convert({{a, 2, 0.0, 120.0, 0}, {a, 2, 0.0, -96.5, 0}, {a, 2, 0.0, 96.0, 0}});
    EXPECT_EQ(run.exitCode, 1) << run.output;
    EXPECT_EQ(LinesStartingWith(run.output, "Error:"),
              (std::vector<std::string>{"Error: a:\tVolume boost 120 dB is over range. (Range:-96 ~ 96 dB)",
                                        "Error: a:\tVolume boost -96.5 dB is over range. (Range:-96 ~ 96 dB)"}))
        << run.output;
    const std::vector<Json::Value> results = ResultDocuments(run.output);
    ASSERT_EQ(results.size(), 3u) << run.output;
    EXPECT_EQ(results[0]["Fmt"].asInt(), 0);
    EXPECT_EQ(results[1]["Fmt"].asInt(), 0);
    EXPECT_EQ(results[2]["Fmt"].asInt(), 14);
}

// After success and after each way a job can fail, only the resources, the job file and the
// outputs of successful jobs are left in the folder.
TEST_F(PipelineRun, NoIntermediateFileIsLeftOnAnyPath) {
    const std::string a = Wav("a.wav", 16000, 8000, {{100, 1, 2}});
    const std::string bad = Wav("bad.wav", 16000, 8000, {{100, 1, 100}});
    const std::string wide = dir_.file("deep.wav");
    WriteWidePcmWav(wide, 16000, 24, 1600);
    const std::string fast = Wav("fast.wav", 96000, 2000, {{100, 1, 2}});
    const std::set<std::string> before = FolderListing(dir_.path().string());
    const RunResult run = Convert({
        {a, 30, 0.0, 6.0, 8000},  // every step: resampling, pre-emphasis, gain
        {a, 2, 0.0, -3.0, 0, false, true},  // equalizer warning on the way
        {bad, 2, 0.0, 6.0, 8000},  // event error after every step ran
        {wide, 30, 0.0, 6.0},      // refused source
        {a, 62, 2.5},              // bit-rate error
        {fast, 66, 1.0, 6.0},      // encoder refuses a rate its header cannot hold
    });
    std::set<std::string> expected = before;
    expected.insert({"job.json", "Audio_A.p16", "Audio_A.lp8"});
    EXPECT_EQ(FolderListing(dir_.path().string()), expected) << run.output;
    EXPECT_EQ(LinesStartingWith(run.output, "Warning:"),
              std::vector<std::string>{"Warning: Can't find user setting file to apply EQ parameter.()"});
}

// The jobs of one converter share the encoder's draft: a job whose encoder refuses its source
// after a job of the same format converted publishes nothing, not the draft the job before left.
TEST_F(PipelineRun, RefusedEncodingAfterAConvertedOneWritesNoOutput) {
    const std::string a = Wav("a.wav", 16000, 8000);
    const std::string fast = Wav("fast.wav", 96000, 2000);
    const std::set<std::string> before = FolderListing(dir_.path().string());
    const RunResult run = Convert({{a, 66, 1.0}, {fast, 66, 1.0, 6.0}, {a, 66, 1.0}});
    std::set<std::string> expected = before;
    expected.insert({"job.json", "Audio_A.qxos"});
    EXPECT_EQ(FolderListing(dir_.path().string()), expected) << run.output;
    // The encoder's refusal, the failure line and its reason, which says the way out.
    EXPECT_EQ(LinesStartingWith(run.output, "Error:").size(), 3u) << run.output;
    EXPECT_NE(run.output.find("Sample rate 96000 Hz does not fit the resource header (1 to 65535 Hz): a Resample "
                              "rate of at most 65535 Hz converts it"),
              std::string::npos)
        << run.output;
}

TEST_F(PipelineRun, MissingEncoderAndAudioServiceAreNamed) {
    // A program folder with the converter and its feeder but without the outside components.
    TempDir programs;
    for (const char* name : {"resforge", "resforge-feed"})
        std::filesystem::copy_file(testing_support::BinDir() + "/" + name, programs.file(name));
    const std::string a = Wav("a.wav");
    const RunResult run = Convert({{a, 30}}, programs.file("resforge-feed"));
    EXPECT_EQ(LinesStartingWith(run.output, "Error:"),
              (std::vector<std::string>{"Error: Cannot load " + programs.file("Sonalib.so"),
                                        "Error: Cannot load " + programs.file("Ravelenc.so")}))
        << run.output;
    const std::vector<Json::Value> results = ResultDocuments(run.output);
    ASSERT_EQ(results.size(), 1u);
    EXPECT_EQ(results[0]["Fmt"].asInt(), 0);
}

// Many jobs on one resource at once: each WAV queued twice, resampled to two rates for two
// formats, converted by eight converters. Every job works in its own folder, so every output has
// its own job's rate and no job fails; nothing is left beside the WAVs.
TEST_F(PipelineRun, ParallelJobsOnOneResourceKeepTheirOwnIntermediates) {
    constexpr int kWavs = 20;
    std::vector<S_Job> jobs;
    for (int i = 0; i < kWavs; ++i) {
        const std::string wav = Wav("s" + std::to_string(i) + ".wav", 16000, 4000);
        jobs.push_back({wav, 30, 0.0, 0.0, 8000});
        jobs.push_back({wav, 2, 0.0, 0.0, 12000});
    }
    const std::set<std::string> before = FolderListing(dir_.path().string());
    for (int run = 0; run < 3; ++run) {
        SCOPED_TRACE(run);
        const std::string jobFile = dir_.file("job.json");
        testing_support::WriteFileText(jobFile, StyledDocumentText(JobDocument(dir_.file("game.twp"), jobs)));
        const RunResult result = RunProgram(Feed(), {"-n", "8", jobFile});
        ASSERT_EQ(result.exitCode, 0) << result.output;
        EXPECT_TRUE(LinesStartingWith(result.output, "Error:").empty()) << result.output;
        EXPECT_EQ(ResultDocuments(result.output).size(), jobs.size());
        for (int i = 0; i < kWavs; ++i) {
            for (const auto& [extension, rate] : {std::pair{".p16", 8000}, std::pair{".lp8", 12000}}) {
                const std::vector<unsigned char> file =
                    ReadFileBytes(dir_.file("Audio_S" + std::to_string(i) + extension));
                ASSERT_GE(file.size(), 12u) << i << extension;
                EXPECT_EQ(le::Get16(file.data() + 2), rate) << i << extension;
            }
        }
    }
    std::set<std::string> expected = before;
    expected.insert("job.json");
    for (int i = 0; i < kWavs; ++i) {
        expected.insert("Audio_S" + std::to_string(i) + ".p16");
        expected.insert("Audio_S" + std::to_string(i) + ".lp8");
    }
    EXPECT_EQ(FolderListing(dir_.path().string()), expected);
}

// One converter's jobs write the pre-emphasis step's file over the one the job before left: a
// short sound after a long one, and after a job without the step, converts to the bytes it
// converts to alone.
TEST_F(PipelineRun, JobAfterALongerOneConvertsAsItDoesAlone) {
    const std::string longer = Wav("long.wav", 8000, 24000, {{100, 1, 2}});
    const std::string shorter = Wav("short.wav", 8000, 3001);
    const std::string other = Wav("other.wav", 8000, 5000);
    const RunResult together = Convert({{longer, 2}, {other, 30}, {shorter, 2}, {other, 5}, {longer, 5}});
    ASSERT_EQ(together.exitCode, 0) << together.output;
    EXPECT_TRUE(LinesStartingWith(together.output, "Error:").empty()) << together.output;
    const std::map<std::string, std::vector<unsigned char>> outputs = {
        {"Audio_SHORT.lp8", ReadFileBytes(dir_.file("Audio_SHORT.lp8"))},
        {"Audio_OTHER.md4", ReadFileBytes(dir_.file("Audio_OTHER.md4"))},
        {"Audio_LONG.md4", ReadFileBytes(dir_.file("Audio_LONG.md4"))},
    };
    for (const auto& [name, bytes] : outputs) {
        SCOPED_TRACE(name);
        ASSERT_GE(bytes.size(), 12u);
        std::filesystem::remove(dir_.file(name));
    }
    for (const S_Job& job : std::vector<S_Job>{{shorter, 2}, {other, 5}, {longer, 5}}) {
        const RunResult alone = Convert({job});
        ASSERT_EQ(alone.exitCode, 0) << alone.output;
    }
    for (const auto& [name, bytes] : outputs) EXPECT_EQ(ReadFileBytes(dir_.file(name)), bytes) << name;
}

// The converters commit their outputs several at a time, but a job's result line comes only
// once its output is in place: whenever a result is read, the file it names is there, whole.
// Each result's lines come with it (the warning of a replaced output stays with its own job).
TEST_F(PipelineRun, EveryResultLineComesAfterItsOutputIsInPlace) {
    std::vector<S_Job> jobs;
    for (int i = 0; i < 40; ++i) jobs.push_back({Wav("g" + std::to_string(i) + ".wav", 8000, 800), i % 2 ? 2 : 5});
    // The last job writes the output of the first again, from a resource of the same name.
    std::filesystem::create_directories(dir_.file("other"));
    jobs.push_back({Wav("other/g0.wav", 8000, 800), 5});
    C_JobQueueProducer queue("pipetest" + std::to_string(getpid()) + "/commits");
    ASSERT_TRUE(queue.Create(nullptr));
    ASSERT_TRUE(queue.Write(StyledDocumentText(JobDocument(dir_.file("game.twp"), jobs)), nullptr));
    C_ConverterRunner runner;
    std::string error;
    ASSERT_TRUE(runner.Start(testing_support::BinDir() + "/resforge", {"--shm_tok=" + queue.Token()}, 2, &error)) << error;
    std::set<std::string> outputs;
    std::map<size_t, std::vector<std::string>> held;  // each converter's lines since its last result
    int results = 0;
    runner.RelayFrom([&](size_t converter, const std::string& group) {
        if (group.rfind("Result:", 0) != 0) {
            held[converter].push_back(group);
            return;
        }
        const std::vector<Json::Value> documents = ResultDocuments(group);
        ASSERT_EQ(documents.size(), 1u) << group;
        const Json::Value& result = documents.front();
        if (!result.isMember("OpF")) return;
        ++results;
        const std::string output = result["OpF"].asString();
        EXPECT_NE(result["Fmt"].asInt(), 0) << group;
        std::vector<int16_t> pcm;
        uint32_t rate = 0;
        EXPECT_TRUE(DecodeEncodedResource(ReadFileBytes(output), pcm, &rate, nullptr)) << output;
        const bool again = !outputs.insert(output).second;
        bool warned = false;
        for (const std::string& line : held[converter]) warned = warned || line.find("replaces the one of") != std::string::npos;
        EXPECT_EQ(warned, again) << output;
        held[converter].clear();
    });
    for (const S_ChildExit& exit : runner.Wait()) EXPECT_EQ(exit.exitCode, 0);
    EXPECT_EQ(results, static_cast<int>(jobs.size()));
    EXPECT_EQ(outputs.size(), jobs.size() - 1);
}

// A converter killed in the middle of a job leaves its intermediates in its private folder below
// the temporary folder (mode 0700), never beside the user's WAV. The job is held inside the
// encoder (a stand-in with a gate the test holds), after every step before it has written its
// file, when the converter is killed.
TEST_F(PipelineRun, KilledConverterLeavesNothingBesideTheResource) {
    const std::string a = Wav("a.wav", 16000, 16000 * 2);
    const std::set<std::string> before = FolderListing(dir_.path().string());
    C_JobQueueProducer queue("pipetest" + std::to_string(getpid()) + "/killed");
    ASSERT_TRUE(queue.Create(nullptr));
    ASSERT_TRUE(queue.Write(StyledDocumentText(JobDocument(dir_.file("game.twp"), {{a, 30, 0.0, 6.0, 8000}})),
                            nullptr));
    TempDir temp, programs;
    const std::string converter = GatedConverter(programs);
    // The encoder says on `said` that it holds the job, and holds it while `held` stays open.
    int said[2], held[2];
    ASSERT_EQ(pipe2(said, O_CLOEXEC), 0);
    ASSERT_EQ(pipe2(held, O_CLOEXEC), 0);
    setenv("ENCODER_GATE", (std::to_string(said[1]) + "," + std::to_string(held[0])).c_str(), 1);
    const pid_t child = StartConverter(queue.Token(), temp.path().string(), converter, {said[1], held[0]});
    unsetenv("ENCODER_GATE");
    close(said[1]);
    close(held[0]);
    ASSERT_GE(child, 0);
    constexpr int kDeadlineMs = 120000;
    pollfd in{said[0], POLLIN, 0};
    char line[3] = {};
    const bool holding = poll(&in, 1, kDeadlineMs) == 1 && read(said[0], line, sizeof line) == 3;
    std::string work;
    if (holding) {
        for (const auto& e : std::filesystem::recursive_directory_iterator(temp.path()))
            if (e.is_regular_file()) work = e.path().parent_path().string();
    }
    kill(child, SIGKILL);
    waitpid(child, nullptr, 0);
    close(said[0]);
    close(held[1]);
    ASSERT_TRUE(holding) << "the converter's job did not reach the encoder within " << kDeadlineMs << " ms";
    ASSERT_FALSE(work.empty()) << "the converter wrote no intermediate file";
    struct stat st{};
    ASSERT_EQ(stat(work.c_str(), &st), 0);
    EXPECT_EQ(st.st_mode & 0777, 0700u);
    EXPECT_EQ(std::filesystem::path(work).filename().string().rfind("resforge-", 0), 0u) << work;
    EXPECT_TRUE(std::filesystem::is_regular_file(work + "/encoded.p16")) << "the encoder's draft is not in " << work;
    EXPECT_EQ(FolderListing(dir_.path().string()), before);
}

// kill -9 at many points of a batch: each output name holds the complete old output or the
// complete new one, never the encoder's own form or a part of a file. The converter is killed at
// the k-th change the output folder sees (a file made, written, closed or renamed), so the kills
// fall on the writes themselves. The old outputs are 8 kHz encodings, the new ones 16 kHz, so the
// two never agree byte for byte.
TEST_F(PipelineRun, KilledBatchLeavesOldOrNewOutputsOnly) {
    constexpr int kWavs = 2;
    std::vector<S_Job> oldJobs, newJobs;
    std::vector<std::string> names;
    for (int i = 0; i < kWavs; ++i) {
        const std::string wav = Wav("k" + std::to_string(i) + ".wav", 16000, 8000);
        for (const auto& [format, extension] : {std::pair{5, ".md4"}, std::pair{2, ".lp8"}}) {
            oldJobs.push_back({wav, format, 0.0, 0.0, 8000});
            newJobs.push_back({wav, format});
            names.push_back(dir_.file("Audio_K" + std::to_string(i) + extension));
        }
    }
    ASSERT_EQ(Convert(oldJobs).exitCode, 0);
    std::vector<std::vector<unsigned char>> olds, news;
    for (const std::string& name : names) olds.push_back(ReadFileBytes(name));

    TempDir temp;
    const std::string document = StyledDocumentText(JobDocument(dir_.file("game.twp"), newJobs));
    int attempt = 0;
    // One converter on the whole batch, killed at the killAt-th change of the output folder
    // (0: never); the number of changes it made.
    const auto run = [&](int killAt) {
        C_JobQueueProducer queue("pipetest" + std::to_string(getpid()) + "/kill" + std::to_string(attempt++));
        EXPECT_TRUE(queue.Create(nullptr));
        EXPECT_TRUE(queue.Write(document, nullptr));
        const int watch = inotify_init1(IN_NONBLOCK | IN_CLOEXEC);
        inotify_add_watch(watch, dir_.path().c_str(), IN_CREATE | IN_MODIFY | IN_CLOSE_WRITE | IN_MOVED_TO);
        const pid_t child = StartConverter(queue.Token(), temp.path().string());
        int changes = 0;
        int status = 0;
        while (waitpid(child, &status, WNOHANG) == 0) {
            pollfd ready{watch, POLLIN, 0};
            if (poll(&ready, 1, 10) <= 0) continue;
            alignas(inotify_event) char events[4096];
            const ssize_t got = read(watch, events, sizeof events);
            for (ssize_t at = 0; at < got; ++changes) at += sizeof(inotify_event) + reinterpret_cast<inotify_event*>(events + at)->len;
            if (killAt && changes >= killAt) {
                kill(child, SIGKILL);
                waitpid(child, &status, 0);
                break;
            }
        }
        close(watch);
        return changes;
    };
    const int changes = run(0);
    ASSERT_GT(changes, 0);
    for (size_t n = 0; n < names.size(); ++n) {
        news.push_back(ReadFileBytes(names[n]));
        std::vector<int16_t> pcm;
        uint32_t rate = 0;
        ASSERT_TRUE(DecodeEncodedResource(news[n], pcm, &rate, nullptr)) << names[n];
        ASSERT_EQ(rate, 16000u) << names[n];
        ASSERT_NE(news[n], olds[n]) << names[n];
    }

    for (int k = 1; k <= changes; ++k) {
        SCOPED_TRACE(k);
        for (size_t n = 0; n < names.size(); ++n) testing_support::WriteFileBytes(names[n], olds[n]);
        run(k);
        for (size_t n = 0; n < names.size(); ++n) {
            const std::vector<unsigned char> now = ReadFileBytes(names[n]);
            EXPECT_TRUE(now == olds[n] || now == news[n]) << names[n] << " holds " << now.size() << " other bytes";
        }
    }
}

// Resources of one name in different folders (or differing in case) share one output name:
// the output keeps its usual name, and each replacement is reported with both resources.
TEST_F(PipelineRun, OutputReplacedByAnotherResourceIsReported) {
    std::filesystem::create_directories(dir_.file("sounds"));
    std::filesystem::create_directories(dir_.file("other"));
    const std::string first = Wav("sounds/a.wav", 8000, 2000);
    const std::string second = Wav("other/a.wav", 8000, 2000);
    const std::string third = Wav("sounds/A.wav", 8000, 2000);
    for (const char* converters : {"1", "3"}) {
        SCOPED_TRACE(converters);
        const std::string jobFile = dir_.file("job.json");
        testing_support::WriteFileText(
            jobFile, StyledDocumentText(JobDocument(dir_.file("game.twp"), {{first, 2}, {second, 2}, {third, 2},
                                                                            {first, 2}})));
        const RunResult run = RunProgram(Feed(), {"-n", converters, jobFile});
        ASSERT_EQ(run.exitCode, 0) << run.output;
        const std::vector<std::string> warnings = LinesStartingWith(run.output, "Warning:");
        // In queue order three of the four jobs follow another resource's output; with several
        // converters the two jobs of one resource may also finish one after the other.
        EXPECT_GE(warnings.size(), 2u) << run.output;
        EXPECT_LE(warnings.size(), 3u) << run.output;
        for (const std::string& w : warnings) {
            EXPECT_EQ(w.rfind("Warning: Audio_A.lp8 of ", 0), 0u) << w;
            EXPECT_NE(w.find(" replaces the one of "), std::string::npos) << w;
        }
        if (std::string(converters) == "1") {
            ASSERT_EQ(warnings.size(), 3u);
            EXPECT_EQ(warnings[0], "Warning: Audio_A.lp8 of " + second + " replaces the one of " + first +
                                       " written earlier in this batch");
            EXPECT_EQ(warnings[1], "Warning: Audio_A.lp8 of " + third + " replaces the one of " + second +
                                       " written earlier in this batch");
        }
    }
}

// A FIFO given as a resource is refused at once with an error line; the batch goes on.
TEST_F(PipelineRun, FifoResourceIsRefusedWithoutBlocking) {
    const std::string fifo = dir_.file("pipe.wav");
    ASSERT_EQ(mkfifo(fifo.c_str(), 0600), 0);
    const std::string a = Wav("a.wav", 8000, 2000);
    const RunResult run = Convert({{fifo, 2}, {a, 2}});
    EXPECT_EQ(run.exitCode, 1) << run.output;
    EXPECT_EQ(LinesStartingWith(run.output, "Error:"),
              std::vector<std::string>{"Error: The resource file to convert is not a regular file:" + fifo})
        << run.output;
    const std::vector<Json::Value> results = ResultDocuments(run.output);
    ASSERT_EQ(results.size(), 2u) << run.output;
    EXPECT_EQ(results[0]["Fmt"].asInt(), 0);
    EXPECT_EQ(results[1]["Fmt"].asInt(), 14);
}

}  // namespace
