// The ADPCM stream formats and the MPM containers end to end through the audiotool program: a
// speech WAV with events and silence regions converted to each format and decoded back to WAV
// keeps its length (plus the codec's closing codes or frame padding), its events and silence
// regions where the format carries them, and a signal-to-noise ratio above each codec's floor.
#include <gtest/gtest.h>

#include <algorithm>
#include <filesystem>
#include <cmath>
#include <memory>
#include <optional>
#include <string>
#include <vector>

#include "audio/formats/ApmFile.h"
#include "audio/formats/WamFile.h"
#include "audio/model/WavFile.h"
#include "audio/registry/WavFileFormat.h"
#include "audio/formats/WmdFile.h"
#include "OneProcessor.h"
#include "WavContents.h"
#include "test_support.h"

using testing_support::ReadFileBytes;
using testing_support::RunProgram;
using testing_support::RunResult;
using testing_support::SourceDir;
using testing_support::TempDir;

namespace {

using Wav = testing_support::WavContents;
using Event = testing_support::WavEvent;
using Region = testing_support::WavRegion;
std::string Tool() { return testing_support::AudioToolPath(); }
Wav ReadWav(const std::string& path) { return testing_support::ReadWavContents(path); }

double SnrDb(const std::vector<int16_t>& original, const std::vector<int16_t>& decoded) {
    double signal = 0, error = 0;
    for (size_t i = 0; i < original.size(); ++i) {
        signal += double(original[i]) * original[i];
        const double e = double(original[i]) - decoded[i];
        error += e * e;
    }
    return error == 0 ? 200.0 : 10.0 * std::log10(signal / error);
}

// The speech clip with a stretch of digital silence, two events, and as silence regions
// exactly the quiet runs the writers' standard detection (threshold 1, 64 samples) finds.
std::string MakeInput(const TempDir& dir) {
    C_WavFile file;
    if (!file.OpenWithData((SourceDir() + "/tests/data/speech/speech2_8k.wav").c_str(), 0)) return {};
    I_WavData* sound = file.GetWavData();
    const uint32_t count = sound->GetWavInfo()->GetSampleCount();
    for (uint32_t i = count / 2; i < count / 2 + 800 && i < count; ++i) sound->GetBuffer()->SetSample(i, 0, 0);
    I_ActionEventMgr* events = sound->GetActionEventMgr();
    events->AddEventBySamplePos(1, 1000, nullptr, 2);
    events->AddEventBySamplePos(7, count - 500, nullptr, 3);
    sound->SetSilenceRegionsFromSegments(sound->DetectSilence(1, 64));
    const std::string path = dir.file("input.wav");
    return file.Save(path.c_str()) ? path : std::string();
}

}  // namespace

TEST(StreamFileRoundTrip, ConvertThenDecodeKeepsLengthEventsSilenceAndQuality) {
    TempDir dir;
    const std::string input = MakeInput(dir);
    ASSERT_FALSE(input.empty());
    const Wav original = ReadWav(input);
    ASSERT_GT(original.samples.size(), 8000u);
    ASSERT_EQ(original.events.size(), 2u);
    ASSERT_FALSE(original.regions.empty());

    struct Case {
        int id;
        uint32_t extra;  // samples the format may add: end sequence or frame padding
        bool carriesTables;
        double snrFloor;  // dB over the original length
    } cases[] = {
        // Floors a few dB under the measured values (20.0, 27.2, 21.7, 14.6, 25.2 dB); "WMD5"
        // loses some to its raised upper half, NewADPCM to its noise weighting.
        {3, 135, false, 17.0},  // "WADM", 4-bit ADPCM
        {4, 62, false, 24.0},   // "WMDM", 5-bit MDPCM
        {7, 62, false, 19.0},   // "WMD5"
        {5, 135, true, 12.0},   // "WAPM", NewADPCM
        {14, 264, true, 22.0},  // "WAP6", 6-bit ADPCM
    };
    for (const Case& c : cases) {
        SCOPED_TRACE("format id " + std::to_string(c.id));
        const std::string coded = dir.file("coded" + std::to_string(c.id));
        const std::string back = dir.file("back" + std::to_string(c.id) + ".wav");
        RunResult r = RunProgram(Tool(), {"convert", input, std::to_string(c.id), coded});
        ASSERT_EQ(r.exitCode, 0) << r.output;
        r = RunProgram(Tool(), {"info", coded});
        ASSERT_EQ(r.exitCode, 0) << r.output;
        EXPECT_NE(r.output.find("format id: " + std::to_string(c.id) + " "), std::string::npos) << r.output;
        r = RunProgram(Tool(), {"decode", coded, back});
        ASSERT_EQ(r.exitCode, 0) << r.output;

        const Wav decoded = ReadWav(back);
        ASSERT_GE(decoded.samples.size(), original.samples.size());
        EXPECT_LE(decoded.samples.size(), original.samples.size() + c.extra);
        const std::vector<int16_t> head(decoded.samples.begin(), decoded.samples.begin() + original.samples.size());
        const double snr = SnrDb(original.samples, head);
        RecordProperty("snr_id" + std::to_string(c.id), std::to_string(snr));
        EXPECT_GT(snr, c.snrFloor);
        if (c.carriesTables) {
            EXPECT_EQ(decoded.events, original.events);
            EXPECT_EQ(decoded.regions, original.regions);
        } else {
            // These formats hold the codes only.
            EXPECT_TRUE(decoded.events.empty());
            EXPECT_TRUE(decoded.regions.empty());
        }
    }
}

TEST(StreamFileRoundTrip, ContainerFormatsKeepLengthEventsSilenceAndQuality) {
    TempDir dir;
    const std::string input = MakeInput(dir);
    ASSERT_FALSE(input.empty());
    const Wav original = ReadWav(input);
    ASSERT_EQ(original.events.size(), 2u);
    ASSERT_FALSE(original.regions.empty());
    struct Case {
        int id;
        double snrFloor;  // dB; the container keeps the exact length, events and silence regions
    } cases[] = {
        // Floors a few dB under the measured values (27.1, 28.6, 28.6, 39.8, 40.5 dB, lossless,
        // 23.8, 20.0, 20.0, 23.8, 33.2, 23.5, 35.2 for the 9-bit words, 25.2 and 5.0 for the MD4S and
        // N434 streams read back, 27.3).
        {6, 20.0},    // "WMPM": MDPCM frames, uncoded runs and pauses
        {8, 25.0},    // "WPC8": 8-bit linear
        {39, 25.0},   // "WS08": the same in two channels
        {21, 35.0},   // "WLP8": 8-bit logarithmic
        {12, 35.0},   // "WP10": 10-bit
        {30, 150.0},  // "WP16": lossless
        {40, 150.0},  // "WS16"
        {15, 20.0},   // "WMDM": the MDPCM family's items
        {47, 16.0},   // "WMD4"
        {50, 16.0},   // "WNM4"
        {48, 20.0},   // "NMDR": the "WMDM" codes in two-way items
        {17, 29.0},   // "WMD6": 6-bit MDPCM in the family's items
        {43, 20.0},   // "W74M": free-frame MDPCM code-pair words
        {44, 30.0},   // "W74P": 9-bit sample words
        {49, 30.0},   // "W74R"
        {57, 30.0},   // "N34P"
        {58, 30.0},   // "N34R"
        {51, 20.0},   // "MD4S": coded runs leave no decoded-back words, the stream is read back
        {52, 20.0},   // "NM4S"
        {53, 3.0},    // "W74D": N434 command words, likewise (a frame's first sample is guessed)
        {56, 3.0},    // "W74N"
        {19, 23.0},   // "WEMM": enhanced MDPCM in the family's items
        {18, 18.0},   // "WEAM": enhanced ADPCM items (21.4)
        {20, 22.0},   // "WE2A": 16 bits, the prediction carried from item to item (26.1)
        {41, 16.0},   // "WSAM": two channels of ADPCM (19.9)
        {24, 16.0},   // "WPAM": ADPCM period by period (20.0)
        {42, 23.0},   // "WSMM": two channels of MDPCM (27.0)
    };
    for (const Case& c : cases) {
        SCOPED_TRACE("format id " + std::to_string(c.id));
        const std::string coded = dir.file("container" + std::to_string(c.id));
        const std::string back = dir.file("container" + std::to_string(c.id) + ".wav");
        RunResult r = RunProgram(Tool(), {"convert", input, std::to_string(c.id), coded});
        ASSERT_EQ(r.exitCode, 0) << r.output;
        r = RunProgram(Tool(), {"info", coded});
        EXPECT_NE(r.output.find("format id: " + std::to_string(c.id) + " "), std::string::npos) << r.output;
        r = RunProgram(Tool(), {"decode", coded, back});
        ASSERT_EQ(r.exitCode, 0) << r.output;
        const Wav decoded = ReadWav(back);
        ASSERT_EQ(decoded.samples.size(), original.samples.size());
        // Pauses hold the last decoded value through a silence (a level step the chip plays
        // too), so quality is measured on the audio between the silence regions.
        std::vector<int16_t> heard, heardBack;
        for (size_t i = 0; i < original.samples.size(); ++i) {
            const bool silent = std::any_of(original.regions.begin(), original.regions.end(), [i](const Region& g) {
                return i >= g.start && i < size_t{g.start} + g.length;
            });
            if (silent) continue;
            heard.push_back(original.samples[i]);
            heardBack.push_back(decoded.samples[i]);
        }
        const double snr = SnrDb(heard, heardBack);
        RecordProperty("snr_id" + std::to_string(c.id), std::to_string(snr));
        EXPECT_GT(snr, c.snrFloor);
        EXPECT_EQ(decoded.events, original.events);
        EXPECT_EQ(decoded.regions, original.regions);
    }
}

TEST(StreamFileRoundTrip, RegistrySavesDetectsAndOpensThroughTheStreamClasses) {
    TempDir dir;
    C_WavFileFormat registry;
    C_WavFile input;
    ASSERT_TRUE(input.OpenWithData((SourceDir() + "/tests/data/speech/speech3_8k.wav").c_str(), 0));
    I_WavData* sound = input.GetWavData();
    struct Case {
        E_ResType id;
        C_WavFile* (*make)();
        const char* tag;
    } cases[] = {
        {RT_WAM, [] { return static_cast<C_WavFile*>(new C_WamFile); }, "WADM"},
        {RT_WMD, [] { return static_cast<C_WavFile*>(new C_WmdFile); }, "WMDM"},
        {RT_W326WMD, [] { return static_cast<C_WavFile*>(new C_W326WmdFile); }, "WMD5"},
        {RT_APM, [] { return static_cast<C_WavFile*>(new C_NewApmFile); }, "WAPM"},
        {RT_APM6BIT, [] { return static_cast<C_WavFile*>(new C_Apm6BitFile); }, "WAP6"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.tag);
        const std::string viaRegistry = dir.file(std::string(c.tag) + ".reg");
        const std::string direct = dir.file(std::string(c.tag) + ".cls");
        ASSERT_TRUE(sound->SaveAs(c.id, viaRegistry.c_str()));
        std::unique_ptr<C_WavFile> file(c.make());
        file->AttachWavData(sound);
        ASSERT_TRUE(file->Save(direct.c_str()));
        file->DetachWavData();
        const auto bytes = ReadFileBytes(viaRegistry);
        EXPECT_EQ(bytes, ReadFileBytes(direct));
        ASSERT_GE(bytes.size(), 4u);
        EXPECT_EQ(std::string(bytes.begin(), bytes.begin() + 4), c.tag);
        EXPECT_EQ(registry.DetectFormat(viaRegistry.c_str()), c.id);
        EXPECT_EQ(registry.IsFormat(c.id, viaRegistry.c_str()), 1);
        I_WavFile* opened = registry.Open(viaRegistry.c_str(), 0, 0);
        ASSERT_NE(opened, nullptr);
        EXPECT_EQ(opened->GetFormatId(), c.id);
        opened->Release();
    }
}

TEST(StreamFileRoundTrip, ClpFamilyThroughTheCodecKits) {
    TempDir dir, temp;
    const std::string input = MakeInput(dir);
    ASSERT_FALSE(input.empty());
    const Wav original = ReadWav(input);
    struct Case {
        int id;
        size_t lag;       // the decoded-back samples lag the source (the CLP coder's 30)
        double snrFloor;  // dB outside the silence regions
    } cases[] = {
        // Floors a few dB under the measured values (9.5, 6.0, 8.5, 6.0, 8.5, 9.5, 8.0, 10.1 dB).
        {16, 30, 7.0},  // "WCP3"
        {22, 30, 4.0},  // "WCP1"
        {23, 30, 6.0},  // "WCP2"
        {27, 30, 4.0},  // "WMCP": Mcpkit, codec mode 0 (CLP mode 1 frames)
        {46, 30, 6.0},  // "WMVP": Mvpkit, codec mode 0 (CLP mode 2 frames)
        {29, 30, 7.0},  // "WLPC": Wlpckit, CLP mode 3 frames
        {28, 0, 5.5},   // "WSBD": Sbkit's block coder at 16 kbit/s
        {37, 0, 7.5},   // "WESB": Esbkit's block coder at 16 kbit/s
    };
    C_WavFileFormat registry;
    for (const Case& c : cases) {
        SCOPED_TRACE("format id " + std::to_string(c.id));
        const std::string coded = dir.file("kit" + std::to_string(c.id));
        const std::string back = dir.file("kit" + std::to_string(c.id) + ".wav");
        const std::vector<std::string> env = {"TMPDIR=" + temp.path().string()};
        RunResult r = RunProgram(Tool(), {"convert", input, std::to_string(c.id), coded}, {}, env);
        ASSERT_EQ(r.exitCode, 0) << r.output;
        r = RunProgram(Tool(), {"decode", coded, back}, {}, env);
        ASSERT_EQ(r.exitCode, 0) << r.output;
        // Every "vcd", "clp", "raw" and ".fpt" file is gone.
        EXPECT_TRUE(std::filesystem::is_empty(temp.path()));

        const Wav decoded = ReadWav(back);
        ASSERT_EQ(decoded.samples.size(), original.samples.size());
        EXPECT_EQ(decoded.events, original.events);
        EXPECT_EQ(decoded.regions, original.regions);
        std::vector<int16_t> heard, heardBack;
        for (size_t i = 0; i + c.lag < original.samples.size(); ++i) {
            const bool silent = std::any_of(original.regions.begin(), original.regions.end(), [i](const Region& g) {
                return i + 64 >= g.start && i < size_t{g.start} + g.length + 64;
            });
            if (silent) continue;
            heard.push_back(original.samples[i]);
            heardBack.push_back(decoded.samples[i + c.lag]);
        }
        const double snr = SnrDb(heard, heardBack);
        RecordProperty("snr_id" + std::to_string(c.id), std::to_string(snr));
        EXPECT_GT(snr, c.snrFloor);

        // Loading needs no kit: this program's folder holds none.
        I_WavFile* opened = registry.Open(coded.c_str(), 1, 0);
        ASSERT_NE(opened, nullptr);
        EXPECT_EQ(opened->GetFormatId(), c.id);
        EXPECT_EQ(opened->GetWavInfo()->GetSampleCount(), original.samples.size());
        opened->Release();
    }
}

// The writers cut a long sound into parts coded side by side, one a usable processor: the file
// is the same whether one processor codes it or several do. (On a one-processor machine both
// saves run one coder.)
TEST(StreamFileRoundTrip, LongSoundsCodedInPartsGiveTheBytesOfOneCoder) {
    std::vector<uint8_t> bytes;
    uint32_t noise = 11;
    for (int i = 0; i < 2'300'000; ++i) {
        noise = noise * 1664525u + 1013904223u;
        const double tone = 9000 * std::sin(i * 0.013) * std::sin(i * 0.00011);
        const auto v = static_cast<int16_t>(tone + static_cast<int>(noise >> 24) - 128);
        bytes.push_back(static_cast<uint8_t>(v));
        bytes.push_back(static_cast<uint8_t>(static_cast<uint16_t>(v) >> 8));
    }
    C_WavData sound;
    sound.SetData(bytes.data(), static_cast<uint32_t>(bytes.size()));
    sound.SetFormat(16000, static_cast<uint32_t>(bytes.size()), 1, 16, 16, 1);

    TempDir dir;
    auto save = [&](C_WavFile& file, bool pinned, const std::string& name) {
        std::optional<testing_support::OneProcessor> pin;
        if (pinned) {
            EXPECT_TRUE(pin.emplace().Pinned());
        }
        file.AttachWavData(&sound);
        EXPECT_EQ(file.Save(dir.file(name).c_str()), 1) << name;
        file.DetachWavData();
        return ReadFileBytes(dir.file(name));
    };
    C_WamFile wam;
    C_WmdFile wmd;
    C_W326WmdFile wmd5;
    for (C_WavFile* file :
         {static_cast<C_WavFile*>(&wam), static_cast<C_WavFile*>(&wmd), static_cast<C_WavFile*>(&wmd5)}) {
        const std::vector<uint8_t> single = save(*file, true, "single");
        EXPECT_EQ(save(*file, false, "parts"), single) << file->GetFormatId();
    }
}
