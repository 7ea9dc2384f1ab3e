// ConvertResource in process: bit rates written back into the record, the event check's codec,
// the settings of "BuildInfo.bin", and the messages of the steps.
#include <gtest/gtest.h>

#include <filesystem>

#include <cmath>
#include <cstring>

#include "PipelineFixtures.h"
#include "converter/ConvertResource.h"
#include "jobformats/FormatTable.h"
#include "converter/MsgWnd.h"
#include "converter/PreEmphasis.h"
#include "converter/SpeechGain.h"
#include "outside/Ravelenc/RavelencStreams.h"

namespace {

using namespace pipeline_fixtures;
using testing_support::TempDir;

using Outcome = S_DirectConversion;

class PipelineConvert : public ::testing::Test {
protected:
    // Converts with the outside components of the build and the project in the test's folder.
    Outcome Convert(C_PrjStatResInfo& record, const std::string& components = testing_support::BinDir() + "/") {
        C_MergeROMLocator context;
        context.SetRunSettings(nullptr, dir_.file("game.twp"), 0);
        return ConvertDirectly(record, dir_.path().string() + "/", &context, components);
    }
    // "BuildInfo.bin" with the given words set (all others 0).
    void WriteBuildInfo(std::initializer_list<std::pair<int, int32_t>> words) {
        std::vector<unsigned char> bytes(64, 0);
        for (const auto& [index, value] : words) le::Put32(&bytes[4 * index], static_cast<uint32_t>(value));
        testing_support::WriteFileBytes(dir_.file("BuildInfo.bin"), bytes);
    }

    TempDir dir_;
};

std::vector<int16_t> WavSamples(const std::string& path) {
    auto* file = new C_WavFile;
    EXPECT_EQ(file->OpenWithData(path.c_str(), 0), 1);
    const uint32_t count = file->GetWavInfo()->GetSampleCount();
    std::vector<int16_t> pcm(count);
    for (uint32_t i = 0; i < count; ++i) pcm[i] = static_cast<int16_t>(le::Get16(file->GetSampleData() + 2 * i));
    file->Release();
    return pcm;
}

std::vector<int16_t> DecodedOutput(const std::string& path) {
    const std::vector<unsigned char> bytes = testing_support::ReadFileBytes(path);
    std::vector<int16_t> pcm;
    uint32_t rate = 0;
    std::string error;
    EXPECT_TRUE(DecodeEncodedResource(std::vector<uint8_t>(bytes.begin(), bytes.end()), pcm, &rate, &error)) << error;
    return pcm;
}

TEST(PipelineFormatTable, RowsAndRanges) {
    struct Row {
        int format;
        int codec;
        double low, high;
    };
    const Row rows[] = {
        {61, 47, 1.2, 3.0}, {62, 64, 0.5, 2.0}, {67, 64, 0.5, 2.0}, {63, 80, 0.5, 3.0}, {66, 144, 1.0, 3.0}};
    for (const Row& r : rows) {
        const S_FormatEntry* e = FindFormatEntry(r.format);
        ASSERT_NE(e, nullptr);
        EXPECT_EQ(e->codec, r.codec);
        EXPECT_EQ(e->low, r.low);
        EXPECT_EQ(e->high, r.high);
    }
    EXPECT_EQ(BitRateRangeMessage(*FindFormatEntry(61), "x"),
              "x:\tBit per sample of QXS is over range. (Range:1.2 ~ 3.0)");
    EXPECT_EQ(FindFormatEntry(3), nullptr);
    EXPECT_EQ(FindFormatEntry(9)->codec, kMelodyCodec);
    EXPECT_EQ(QxvExtension(0.299), ".qxv");
    EXPECT_EQ(QxvExtension(0.7), ".qxv53");
    EXPECT_EQ(QxvExtension(0.801), ".qxv63");
    EXPECT_EQ(QxvExtension(0.5), "");
}

// The data of the WAV files the steps write for a sound, at the job's rate, as its own frames or as
// 16-bit mono, against the largest plain WAV: 36 header bytes short of the 32-bit RIFF size.
TEST(PipelineFormatTable, PreparedDataSizeRange) {
    EXPECT_EQ(kMaxWaveDataBytes, 4294967259);
    const struct {
        const char* name;
        int64_t frames;
        uint32_t frameBytes, sourceRate;
        int targetRate;
        int64_t bytes;
    } cases[] = {
        {"16-bit mono, the most", 2147483629, 2, 16000, 0, 4294967258},
        {"16-bit mono, one more", 2147483630, 2, 16000, 0, 4294967260},
        {"16-bit mono at its own rate", 2147483630, 2, 16000, 16000, 4294967260},
        {"8-bit mono: its 16-bit copy", 2147483630, 1, 16000, 0, 4294967260},
        {"16-bit stereo, the most", 1073741814, 4, 16000, 0, 4294967256},
        {"16-bit stereo, one more", 1073741815, 4, 16000, 0, 4294967260},
        {"4 GB halved by the rate", 2147483647, 2, 16000, 8000, 2147483648},
        {"3 GB of stereo doubled by the rate", 805306368, 4, 16000, 32000, 6442450944},
        {"a short sound resampled up", 32769, 2, 1, 65535, 4295032830},
        {"empty", 0, 2, 0, 8000, 0},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        EXPECT_EQ(PreparedDataBytes(c.frames, c.frameBytes, c.sourceRate, c.targetRate), c.bytes);
        EXPECT_EQ(DataSizeRangeMessage("x", c.bytes).empty(), c.bytes <= 4294967259);
    }
    EXPECT_EQ(
        DataSizeRangeMessage("x", 4294967260),
        "x:\tSound data of 4294967260 bytes is over range. (Range: at most 4294967259 bytes, what a wave file holds)");
}

TEST_F(PipelineConvert, FormatOutsideTheTableWritesNothing) {
    C_PrjStatResInfo record(dir_.file("x.wav").c_str());
    record.SetFormat(3);
    const Outcome out = Convert(record);
    EXPECT_EQ(out.result, 1);
    EXPECT_EQ(out.path, dir_.file("Audio_X.bin"));
    EXPECT_EQ(out.code, 0);
    EXPECT_EQ(out.output, "");
}

TEST_F(PipelineConvert, DefaultBitRateIsWrittenIntoTheRecord) {
    const std::string wav = dir_.file("x.wav");
    WriteEventWav(wav, 8000, 800);
    C_PrjStatResInfo record(wav.c_str());
    record.SetFormat(64);
    record.GetConvertParams()->bitRate = 0.0f;
    const Outcome out = Convert(record);
    const float bitRate = record.GetConvertParams()->bitRate;
    const int32_t rate = record.GetConvertParams()->currentSampleRate;
    EXPECT_FLOAT_EQ(bitRate, 0.8f);
    EXPECT_EQ(out.path, dir_.file("Audio_X.qxv63"));
    EXPECT_EQ(rate, 8000);
    // Coded at 0.8 bits per sample (256 bits a frame); 0.8 makes the code 112.
    EXPECT_EQ(out.output, "");
    EXPECT_EQ(out.result, 1);
    EXPECT_EQ(out.code, 112);
    const std::vector<unsigned char> file = testing_support::ReadFileBytes(out.path);
    ASSERT_GE(file.size(), 14u);
    EXPECT_EQ(le::Get16(file.data() + 12), 256);
}

// A bit rate that "BuildInfo.bin" sets to a NaN pattern is over range, not handed to the encoder.
TEST_F(PipelineConvert, NanBitRateFromBuildInfoIsOverRange) {
    const std::string wav = dir_.file("x.wav");
    WriteEventWav(wav, 8000, 800);
    WriteBuildInfo({{5, 0x7FC00000}});
    C_PrjStatResInfo record(wav.c_str());
    record.SetFormat(62);
    record.GetConvertParams()->bitRate = 0.0f;
    const Outcome out = Convert(record);
    EXPECT_EQ(out.output, "Error: x:\tBit per sample of QXO is over range. (Range:0.5 ~ 2.0)\n");
    EXPECT_EQ(out.result, 0);
    EXPECT_EQ(out.code, 0);
}

// A QXS job's bit rate is taken (and range-checked) when the format-information service gives
// the format a bit-rate text; without the service the library's failure box says so on standard
// error and the encoder's own rate stands (the job's value is neither taken nor checked).
TEST_F(PipelineConvert, QxsBitRateIsTakenOnlyWhenTheFormatInfoServiceSaysSo) {
    const std::string wav = dir_.file("x.wav");
    WriteEventWav(wav, 8000, 800);
    {
        C_PrjStatResInfo record(wav.c_str());
        record.SetFormat(61);
        record.GetConvertParams()->bitRate = 9.0f;
        const Outcome out = Convert(record);
        EXPECT_EQ(out.output, "Error: x:\tBit per sample of QXS is over range. (Range:1.2 ~ 3.0)\n");
        EXPECT_EQ(out.result, 0);
        EXPECT_EQ(out.errors, "");
    }
    testing_support::TempDir components;
    for (const char* name : {"Ravelenc.so", "Sonalib.so"})
        std::filesystem::copy_file(testing_support::BinDir() + "/" + name, components.file(name));
    C_PrjStatResInfo record(wav.c_str());
    record.SetFormat(61);
    record.GetConvertParams()->bitRate = 9.0f;
    const Outcome out = Convert(record, components.path().string() + "/");
    EXPECT_NE(out.errors.find("Load '" + components.file("Fmtquery.so") + "' failed"), std::string::npos) << out.errors;
    EXPECT_EQ(out.output.find("over range"), std::string::npos) << out.output;
    EXPECT_FLOAT_EQ(record.GetConvertParams()->bitRate, 9.0f);
    EXPECT_EQ(out.path, dir_.file("Audio_X.qxs"));
    // The encoder codes at the field's own 2.0 bits per sample (640 bits a frame).
    EXPECT_EQ(out.result, 1);
    EXPECT_EQ(out.code, 32);
    const std::vector<unsigned char> file = testing_support::ReadFileBytes(out.path);
    ASSERT_GE(file.size(), 14u);
    EXPECT_EQ(le::Get16(file.data() + 12), 640);
}

TEST_F(PipelineConvert, EventCheckCodecFollowsTheAlternateCodes) {
    const std::string wav = dir_.file("a.wav");
    WriteEventWav(wav, 8000, 800, {{10, 1, 100}});
    C_PrjStatResInfo record(wav.c_str());
    record.SetFormat(62);
    // Without "BuildInfo.bin" the alternate codes are on: the check runs as codec 160 (0-255).
    Outcome out = Convert(record);
    EXPECT_EQ(out.output.find("User event"), std::string::npos) << out.output;
    // With them off the codec is 64 and the sub index 100 is over its 0-63.
    WriteBuildInfo({{13, 0}});
    out = Convert(record);
    EXPECT_NE(out.output.find("Error: User event sub-index out of range in a.wav !!!(range:0-63)"), std::string::npos)
        << out.output;
    EXPECT_EQ(out.result, 0);
}

TEST_F(PipelineConvert, EncodingTimeEstimateForMdpcm) {
    const std::string wav = dir_.file("a.wav");
    WriteEventWav(wav, 8000, 12000);  // 24000 bytes of samples
    WriteBuildInfo({{2, 10}, {3, 1}, {13, 1}});
    C_PrjStatResInfo record(wav.c_str());
    record.SetFormat(5);
    const Outcome out = Convert(record);
    EXPECT_EQ(out.result, 1) << out.output;
    EXPECT_NE(out.output.find("Information: MD4 format: Estimate encoding time is 5.0 sec. !"), std::string::npos)
        << out.output;
    EXPECT_EQ(out.code, 7);
}

// Formats 30 and 40 both give 16-bit PCM, so the samples show which steps ran: 30 never gets
// pre-emphasis, 40 does unless the sound loops; the gain comes last.
TEST_F(PipelineConvert, PreparationStepsShapeTheSamples) {
    const std::string wav = dir_.file("a.wav");
    WriteEventWav(wav, 8000, 3000);
    const std::vector<int16_t> source = WavSamples(wav);
    std::vector<int16_t> emphasised = source;
    ApplyPreEmphasis(emphasised.data(), emphasised.size());
    std::vector<int16_t> louder = source;
    ApplyGain(louder.data(), std::pow(10.0, 6.0 / 20.0), louder.size());
    std::vector<int16_t> both = emphasised;
    ApplyGain(both.data(), std::pow(10.0, 6.0 / 20.0), both.size());
    struct Case {
        int format;
        bool loop;
        float bstVol;
        const std::vector<int16_t>* expected;
    };
    const Case cases[] = {{30, false, 0.0f, &source},
                          {40, false, 0.0f, &emphasised},
                          {40, true, 0.0f, &source},
                          {30, false, 6.0f, &louder},
                          {40, false, 6.0f, &both}};
    for (const Case& c : cases) {
        SCOPED_TRACE(std::to_string(c.format) + (c.loop ? " loop" : "") + " gain " + std::to_string(c.bstVol));
        C_PrjStatResInfo record(wav.c_str());
        record.SetFormat(c.format);
        record.GetConvertParams()->loop = c.loop ? 1 : 0;
        record.GetConvertParams()->bstVol = c.bstVol;
        const Outcome out = Convert(record);
        ASSERT_EQ(out.result, 1) << out.output;
        EXPECT_EQ(out.code, 5);
        EXPECT_EQ(DecodedOutput(out.path), *c.expected);
    }
}

// A plain 16-bit PCM source is not copied into the job's folder unless a step needs the copy as
// a file; the resource must come out as from a source that does get copied (one with another
// chunk), whichever steps run.
TEST_F(PipelineConvert, PlainSourcesGiveWhatCopiedSourcesGive) {
    const std::string plain = dir_.file("plain.wav");
    WriteEventWav(plain, 8000, 3000);
    const std::vector<unsigned char> plainBytes = testing_support::ReadFileBytes(plain);
    const std::string other = dir_.file("other.wav");
    riff_test::Bytes otherBytes(plainBytes.begin(), plainBytes.end());
    const riff_test::Bytes note = riff_test::RiffBuilder().Chunk("note", riff_test::Text("kept")).Build();
    otherBytes.insert(otherBytes.end(), note.begin() + 12, note.end());
    le::Put32(&otherBytes[4], static_cast<uint32_t>(otherBytes.size() - 8));
    testing_support::WriteFileBytes(other, otherBytes);
    ASSERT_EQ(WavSamples(plain), WavSamples(other));
    struct Case {
        int format;
        bool loop;
        float bstVol;
    };
    for (const Case c : {Case{40, false, 0.0f}, Case{40, true, 0.0f}, Case{30, false, 0.0f}, Case{30, false, 6.0f}}) {
        SCOPED_TRACE(std::to_string(c.format) + (c.loop ? " loop" : "") + " gain " + std::to_string(c.bstVol));
        std::vector<unsigned char> outputs[2];
        for (int i = 0; i < 2; ++i) {
            C_PrjStatResInfo record((i ? other : plain).c_str());
            record.SetFormat(c.format);
            record.GetConvertParams()->loop = c.loop ? 1 : 0;
            record.GetConvertParams()->bstVol = c.bstVol;
            const Outcome out = Convert(record);
            ASSERT_EQ(out.result, 1) << out.output;
            const int32_t rate = record.GetConvertParams()->currentSampleRate;  // a packed field
            EXPECT_EQ(rate, 8000);
            outputs[i] = testing_support::ReadFileBytes(out.path);
        }
        EXPECT_FALSE(outputs[0].empty());
        EXPECT_EQ(outputs[0], outputs[1]);
    }
}

TEST_F(PipelineConvert, WioSourceWithoutTheCurveEngineIsAnError) {
    const std::string wio = dir_.file("light.wio");
    WriteEventWav(wio, 8000, 800);
    C_PrjStatResInfo record(wio.c_str());
    record.SetFormat(30);
    const Outcome out = Convert(record);
    EXPECT_EQ(out.result, 0);
    EXPECT_EQ(out.output.rfind("Error: ", 0), 0u) << out.output;
    EXPECT_FALSE(std::filesystem::exists(dir_.file("light@_.WAV")));
}

}  // namespace
