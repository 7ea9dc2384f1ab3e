// The CLP speech coder: the frame layout and lag codes, the edge cases of the coder's search
// (silence, clamped pitch gain, coinciding pulses), the file entry points' results and file
// handling, and speech quality per mode as a segmental SNR floor.
#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <cstdint>
#include <filesystem>
#include <string>
#include <vector>

#include "audio/codecs/clp/ClpCodec.h"
#include "audio/codecs/clp/ClpDecoder.h"
#include "audio/codecs/clp/ClpEncoder.h"
#include "audio/model/WavFile.h"
#include "ReplaceChecks.h"
#include "test_support.h"

using namespace clp;
using testing_support::TempDir;

namespace {

std::vector<int16_t> LoadSpeech(const std::string& name) {
    C_WavFile file;
    if (!file.OpenWithData((testing_support::SourceDir() + "/tests/data/speech/" + name).c_str(), 0)) return {};
    I_WavData* sound = file.GetWavData();
    std::vector<int16_t> samples(sound->GetWavInfo()->GetSampleCount());
    for (uint32_t i = 0; i < samples.size(); ++i)
        samples[i] = static_cast<int16_t>(sound->GetBuffer()->GetSample(i, 0));
    return samples;
}

std::vector<int16_t> Decode(const std::vector<uint8_t>& frames, int mode) {
    std::vector<int16_t> out(frames.size() / ClpFrameBytes(mode) * kClpFrameSamples);
    EXPECT_EQ(ClpDecode(frames.data(), frames.size(), mode, out.data(), out.size(), nullptr), 1);
    return out;
}

// Mean over 160-sample segments of 10 log10(signal / error), decoded output aligned for the
// coder's 30-sample lag, near-silent segments left out, each segment limited to -10 ... 60 dB.
double SegmentalSnr(const std::vector<int16_t>& input, const std::vector<int16_t>& decoded) {
    double sum = 0.0;
    int segments = 0;
    for (size_t at = 0; at + 160 + kClpCodedDelay <= decoded.size(); at += 160) {
        double signal = 0.0, noise = 0.0;
        for (size_t i = at; i < at + 160; ++i) {
            const double e = double(decoded[i + kClpCodedDelay]) - input[i];
            signal += double(input[i]) * input[i];
            noise += e * e;
        }
        if (signal < 160.0 * 256.0 * 256.0) continue;  // below about -42 dB of full scale
        sum += std::clamp(10.0 * std::log10(signal / std::max(noise, 1e-3)), -10.0, 60.0);
        ++segments;
    }
    return segments ? sum / segments : -100.0;
}

TEST(ClpCodec, SpeechThroughEachModeKeepsItsQualityFloor) {
    struct Case {
        int mode;
        double floorDb;  // segmental SNR each clip must reach
    };
    const Case cases[] = {{1, 3.5}, {2, 5.0}, {3, 6.0}};
    for (const char* clip : {"speech1_8k.wav", "speech2_8k.wav", "speech3_8k.wav"}) {
        const std::vector<int16_t> speech = LoadSpeech(clip);
        ASSERT_GT(speech.size(), 8000u) << clip;
        double previous = -100.0;
        for (const Case& c : cases) {
            std::vector<uint8_t> frames, again;
            testing::internal::CaptureStderr();
            ASSERT_TRUE(ClpEncode(speech.data(), speech.size(), c.mode, frames));
            EXPECT_EQ(testing::internal::GetCapturedStderr(), "") << "no arithmetic reports on speech";
            EXPECT_EQ(frames.size(), speech.size() / 192 * ClpFrameBytes(c.mode));
            const double snr = SegmentalSnr(speech, Decode(frames, c.mode));
            EXPECT_GE(snr, c.floorDb) << clip << " mode " << c.mode;
            EXPECT_GT(snr, previous) << clip << ": more stages code better";
            previous = snr;
            ASSERT_TRUE(ClpEncode(speech.data(), speech.size(), c.mode, again));
            EXPECT_EQ(again, frames) << "a second run gives the same bytes";
        }
    }
}

TEST(ClpCodec, AnalysisFindsTheResonanceOfAnAutoregressiveSignal) {
    // x(n) = 1.3 x(n-1) - 0.8 x(n-2) + white noise: A(z) = 1 - 1.3 z^-1 + 0.8 z^-2, so the LPC of
    // the analysed LSFs must come out near -1.3 and 0.8 (Q12: -5325, 3277) with small higher terms.
    std::vector<int16_t> x(192 * 40);
    uint32_t seed = 12345;
    double x1 = 0, x2 = 0;
    for (int16_t& v : x) {
        seed = seed * 1664525u + 1013904223u;
        const double noise = (static_cast<double>(seed >> 8) / (1 << 24) - 0.5) * 2000.0;
        const double y = 1.3 * x1 - 0.8 * x2 + noise;
        x2 = x1;
        x1 = y;
        v = static_cast<int16_t>(std::lround(std::clamp(y, -32768.0, 32767.0)));
    }
    const std::vector<std::vector<int16_t>> lsfs = ClpAnalyseLsfs(x.data(), x.size());
    ASSERT_EQ(lsfs.size(), 40u);
    // Single frames of so short a window scatter; their mean must hit the model.
    C_ClpCore core;
    double mean[kOrder + 1] = {};
    for (size_t f = 2; f < lsfs.size(); ++f) {
        int16_t a[kOrder + 1];
        core.LsfToLpc(lsfs[f].data(), a);
        EXPECT_EQ(a[0], 4096);
        for (int k = 1; k <= kOrder; ++k) mean[k] += a[k] / double(lsfs.size() - 2);
    }
    EXPECT_NEAR(mean[1], -5325, 300);
    EXPECT_NEAR(mean[2], 3277, 300);
    for (int k = 3; k <= kOrder; ++k) EXPECT_NEAR(mean[k], 0, 250) << "a" << k;
}

TEST(ClpCodec, EveryFrameHasItsFixedBits) {
    const std::vector<int16_t> speech = LoadSpeech("speech2_8k.wav");
    for (int mode = 1; mode <= 3; ++mode) {
        std::vector<uint8_t> frames;
        ASSERT_TRUE(ClpEncode(speech.data(), speech.size(), mode, frames));
        for (size_t at = 0; at < frames.size(); at += ClpFrameBytes(mode)) {
            S_ClpFrame frame;
            frame.Read(frames.data() + at, mode);
            EXPECT_EQ(frame.w[0] & 1, 1);
            EXPECT_EQ(frame.w[0] & 0x8000, 0);
            EXPECT_EQ(frame.w[2] & 0xE000, 0);
            EXPECT_EQ(frame.w[3] & 0x8000, 0);
        }
    }
}

TEST(ClpCodec, LagCodes) {
    struct Case {
        int code, wantDelta, wantFrac;
    };
    const Case cases[] = {{0, -5, -1}, {31, 5, 0}, {16, 0, 0}, {17, 0, 1}, {15, 0, -1}, {18, 1, -1}, {2, -5, 1}};
    for (const Case& c : cases) {
        int lag = 0, frac = 0;
        DecodeLagDelta(c.code, 60, lag, frac);
        EXPECT_EQ(lag, 60 + c.wantDelta) << c.code;
        EXPECT_EQ(frac, c.wantFrac) << c.code;
        EXPECT_EQ(LagDeltaCode(lag, frac, 60), c.code);
    }
    int lag = 0, frac = 0;
    DecodeLag0(Lag0Code(57, -1), lag, frac);
    EXPECT_EQ(Lag0Code(57, -1), (57 - 16) * 4 + 3);
    EXPECT_EQ(lag, 57);
    EXPECT_EQ(frac, -1);
    // Lags a frame cannot have stay inside the excitation history.
    DecodeLag0(511, lag, frac);
    EXPECT_EQ(lag, kMaxLag);
    DecodeLagDelta(0, kMinLag, lag, frac);
    EXPECT_EQ(lag, kMinLag);
}

TEST(ClpCodec, SilenceCodesWithoutDivisionFaults) {
    const std::vector<int16_t> silence(192 * 4, 0);
    for (int mode = 1; mode <= 3; ++mode) {
        std::vector<uint8_t> frames;
        testing::internal::CaptureStderr();
        ASSERT_TRUE(ClpEncode(silence.data(), silence.size(), mode, frames));
        EXPECT_EQ(testing::internal::GetCapturedStderr(), "");
        for (size_t at = 0; at < frames.size(); at += ClpFrameBytes(mode)) {
            S_ClpFrame frame;
            frame.Read(frames.data() + at, mode);
            for (int j = 0; j < 3; ++j) {
                EXPECT_EQ(frame.PitchGainIndex(j), 0);
                for (int s = 0; s < mode; ++s) {
                    EXPECT_EQ(frame.StageWord(j, s) & 63, 63) << "every set ties, the last wins";
                    EXPECT_EQ((frame.StageWord(j, s) >> 6) & 63, 0) << "the gain nearest 0";
                }
            }
        }
    }
}

TEST(ClpCodec, PitchGainQuantiser) {
    C_ClpEncoder encoder(1);
    int index = -1;
    EXPECT_EQ(encoder.QuantisePitchGain(-5, 1000, index), 0);
    EXPECT_EQ(index, 0);
    // a / b = 8: the exponent is above 1, so the gain is clamped to 22937 before quantisation.
    EXPECT_EQ(encoder.QuantisePitchGain(8 << 20, 1 << 20, index), 22887);
    EXPECT_EQ(index, 31);
    // a = 2b is a gain of 1.0 (the filtered vector is at half amplitude): 16320 is nearest.
    EXPECT_EQ(encoder.QuantisePitchGain(2 << 20, 1 << 20, index), 16320);
    EXPECT_EQ(index, 22);
}

TEST(ClpCodec, LsfsPastPiStayInsideTheCosineTable) {
    // Stabilisation has no upper limit, so a frame can carry LSFs past 16383 (pi): they read as pi.
    C_ClpCore core;
    int16_t lsf[kOrder] = {1000, 3000, 5000, 7000, 9000, 11000, 13000, 16383, 20000, 32767};
    int16_t a[kOrder + 1], clamped[kOrder + 1];
    core.LsfToLpc(lsf, a);
    lsf[8] = lsf[9] = 16383;
    core.LsfToLpc(lsf, clamped);
    EXPECT_TRUE(std::equal(a, a + kOrder + 1, clamped));
}

TEST(ClpCodec, CodebookStagesAddPulses) {
    C_ClpCore core;
    int16_t excitation[kSubframe] = {};
    // Set 13 is 6, 50, 63, 63: the two pulses at 63 add.
    const auto word = static_cast<uint16_t>(13 | (10 << 6) | (0b0001 << 12));
    core.AddStage(excitation, word, 64, 0);
    EXPECT_EQ(excitation[6], -kCodebookGain[10]);
    EXPECT_EQ(excitation[50], kCodebookGain[10]);
    EXPECT_EQ(excitation[63], 2 * kCodebookGain[10]);
    EXPECT_EQ(std::count(excitation, excitation + kSubframe, 0), kSubframe - 3);

    // Lags below 64 repeat the first period with the pitch gain itself, not its powers: set 3 is
    // 1, 2, 22, 60; with lag 20 and a pitch gain of 0.5 the pulses at 1 and 2 echo at half
    // amplitude in every later period.
    int16_t repeated[kSubframe] = {};
    core.AddStage(repeated, static_cast<uint16_t>(3 | (63 << 6)), 20, 8192);
    const int16_t pulse = kCodebookGain[63];
    for (int n : {21, 41, 42, 61, 62}) EXPECT_EQ(repeated[n], pulse / 2) << n;
    EXPECT_EQ(repeated[22], pulse + pulse / 2);
    EXPECT_EQ(repeated[60], pulse);
    EXPECT_EQ(repeated[40], 0);
}

TEST(ClpCodec, FrameFilesHoldWholeFramesOnly) {
    TempDir dir;
    const std::vector<int16_t> speech = LoadSpeech("speech3_8k.wav");
    ASSERT_GE(speech.size(), 384u);
    for (int mode = 1; mode <= 3; ++mode) {
        const std::string shortFile = dir.file("short" + std::to_string(mode));
        EXPECT_EQ(ClpEncodeFile(speech.data(), 191, mode, shortFile.c_str()), 1);
        EXPECT_EQ(std::filesystem::file_size(shortFile), 0u);
        const std::string two = dir.file("two" + std::to_string(mode));
        EXPECT_EQ(ClpEncodeFile(speech.data() + 4000, 384 + 100, mode, two.c_str()), 1);
        const std::vector<unsigned char> bytes = testing_support::ReadFileBytes(two);
        EXPECT_EQ(bytes.size(), 2 * (8 + 6 * size_t(mode)));
        std::vector<uint8_t> inMemory;
        ClpEncode(speech.data() + 4000, 384, mode, inMemory);
        EXPECT_EQ(std::vector<uint8_t>(bytes.begin(), bytes.end()), inMemory);
        std::vector<int16_t> decoded(384);
        EXPECT_EQ(ClpDecodeFile(two.c_str(), mode, decoded.data(), 384), 1);
        EXPECT_EQ(decoded, Decode(inMemory, mode));
    }
}

TEST(ClpCodec, ModeOneFramesCarryOneStagePerSubframe) {
    const std::vector<int16_t> speech = LoadSpeech("speech1_8k.wav");
    std::vector<uint8_t> one, three;
    ASSERT_TRUE(ClpEncode(speech.data(), speech.size(), 1, one));
    ASSERT_TRUE(ClpEncode(speech.data(), speech.size(), 3, three));
    ASSERT_EQ(one.size() / 14, three.size() / 26);
    // Up to subframe 0's first stage the two coders agree (later subframes see different
    // excitations); a mode-1 frame simply ends after its three stage-0 words.
    S_ClpFrame a, b;
    a.Read(one.data(), 1);
    b.Read(three.data(), 3);
    for (int book = 0; book < 3; ++book) EXPECT_EQ(a.LsfIndex(book), b.LsfIndex(book));
    EXPECT_EQ(a.Lag0Code(), b.Lag0Code());
    EXPECT_EQ(a.PitchGainIndex(0), b.PitchGainIndex(0));
    EXPECT_EQ(a.StageWord(0, 0), b.StageWord(0, 0));
    for (int i = 7; i < kMaxFrameWords; ++i) EXPECT_EQ(a.w[i], 0) << i;
    // Stage words 7-12 are not read in mode 1: the quality floor of mode 1 above shows the
    // decoder reads 14-byte frames with one stage per subframe.
}

TEST(ClpCodec, EntryPointFailures) {
    TempDir dir;
    const std::vector<int16_t> samples(384, 100);
    for (int mode : {0, 4, -1}) {
        const std::string path = dir.file("mode" + std::to_string(mode));
        EXPECT_EQ(ClpEncodeFile(samples.data(), 384, mode, path.c_str()), 0);
        EXPECT_FALSE(std::filesystem::exists(path));
        std::vector<uint8_t> frames;
        EXPECT_FALSE(ClpEncode(samples.data(), samples.size(), mode, frames));
    }
    EXPECT_EQ(ClpEncodeFile(samples.data(), 384, 2, dir.file("no/such/folder/x").c_str()), 0);
    int16_t out[192];
    EXPECT_EQ(ClpDecodeFile(dir.file("missing").c_str(), 2, out, 192), 0);
    const std::string path = dir.file("ok");
    ASSERT_EQ(ClpEncodeFile(samples.data(), 384, 2, path.c_str()), 1);
    EXPECT_EQ(ClpDecodeFile(path.c_str(), 0, out, 192), 0);
    EXPECT_EQ(ClpDecodeFile(path.c_str(), 4, out, 192), 0);
}

TEST(ClpCodec, EncodeFileReplacesTheFileSafely) {
    const std::vector<int16_t> samples(384, 100);
    testing_support::ExpectSafeReplace(
        [&](const std::string& path) { return ClpEncodeFile(samples.data(), 384, 2, path.c_str()) == 1; }, "x.clp");
}

TEST(ClpCodec, DecoderKeepsToItsCapacityAndWholeFrames) {
    const std::vector<int16_t> speech = LoadSpeech("speech2_8k.wav");
    std::vector<uint8_t> frames;
    ASSERT_TRUE(ClpEncode(speech.data(), 192 * 3, 2, frames));
    ASSERT_EQ(frames.size(), 60u);
    const std::vector<int16_t> whole = Decode(frames, 2);

    // Too small a destination: 0, and nothing written past the capacity.
    std::vector<int16_t> out(3 * 192, 0x5A5A);
    size_t produced = 0;
    EXPECT_EQ(ClpDecode(frames.data(), frames.size(), 2, out.data(), 200, &produced), 0);
    EXPECT_EQ(produced, 200u);
    EXPECT_TRUE(std::equal(out.begin(), out.begin() + 200, whole.begin()));
    EXPECT_TRUE(std::all_of(out.begin() + 200, out.end(), [](int16_t v) { return v == 0x5A5A; }));

    // A trailing part of a frame is not decoded.
    TempDir dir;
    const std::string path = dir.file("partial");
    std::vector<unsigned char> partial(frames.begin(), frames.end());
    partial.resize(partial.size() - 7);
    testing_support::WriteFileBytes(path, partial);
    std::vector<int16_t> two(3 * 192, 0x5A5A);
    EXPECT_EQ(ClpDecodeFile(path.c_str(), 2, two.data(), 3 * 192), 1);
    EXPECT_TRUE(std::equal(two.begin(), two.begin() + 384, whole.begin()));
    EXPECT_TRUE(std::all_of(two.begin() + 384, two.end(), [](int16_t v) { return v == 0x5A5A; }));
    EXPECT_EQ(ClpDecodeFile(path.c_str(), 2, two.data(), 300), 0);
}

TEST(ClpCodec, FramesWithoutTheSpeechBitRepeatTheLastOutput) {
    const std::vector<int16_t> speech = LoadSpeech("speech2_8k.wav");
    std::vector<uint8_t> frames;
    ASSERT_TRUE(ClpEncode(speech.data() + 2000, 192, 1, frames));
    frames.insert(frames.end(), 14, 0);  // a second frame with w0 bit 0 clear
    const std::vector<int16_t> out = Decode(frames, 1);
    EXPECT_TRUE(std::equal(out.begin(), out.begin() + 192, out.begin() + 192));
}

}  // namespace
