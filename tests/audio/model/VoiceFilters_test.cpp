// The voice-effect and noise-filter processors, alone and as the wave file runs them.
#include "audio/model/VoiceFilters.h"

#include <gtest/gtest.h>

#include <cmath>
#include <vector>

#include "audio/model/WavFile.h"

namespace {

// Builds a square wave that holds +level for period/2 samples and then alternates sign; with the
// default period 16, samples 0 to 7 are level and 8 to 15 are -level.
std::vector<int16_t> Square(size_t n, int16_t level, size_t period = 16) {
    std::vector<int16_t> out(n);
    for (size_t i = 0; i < n; ++i) out[i] = (i / (period / 2)) % 2 ? static_cast<int16_t>(-level) : level;
    return out;
}

// Each value is amplitude times sin(2π·cyclesPerSample·i), truncated toward zero by the cast; at
// 1/16 one cycle spans 16 samples.
std::vector<int16_t> Sine(size_t n, double amplitude, double cyclesPerSample) {
    std::vector<int16_t> out(n);
    for (size_t i = 0; i < n; ++i)
        out[i] = static_cast<int16_t>(amplitude * std::sin(2 * M_PI * cyclesPerSample * static_cast<double>(i)));
    return out;
}

}  // namespace

TEST(VoiceEffect, RateClassIsTheNearestWithTiesGoingDown) {
    // 3200 is still refused with -1 while 3201 already falls in class 0, and 48000 stays in the
    // top class 4 like 16000.
    const std::pair<uint32_t, int> cases[] = {{10900, 2}, {11100, 3}, {3000, -1}, {3200, -1}, {3201, 0}, {7200, 0},
                                              {8000, 1},  {14000, 3}, {16000, 4}, {48000, 4}, {0, -1}};
    for (auto [rate, cls] : cases) EXPECT_EQ(C_NVEMgr::GetRateClass(rate), cls) << rate;
}

TEST(VoiceEffect, SoftLimiter) {
    struct Case {
        float in;
        int mode;
        float out;
    };
    // Modes 1 and 3 pull 20000 to 18191.5 with the sign kept, mode 2 leaves 16383 and 16382 as
    // they are, and mode 0 passes 20000 through.
    const Case cases[] = {
        {20000, 1, 18191.5f}, {-20000, 3, -18191.5f}, {16383, 2, 16383}, {16382, 2, 16382}, {20000, 0, 20000}};
    for (const Case& c : cases) EXPECT_FLOAT_EQ(NveLimitSample(c.in, c.mode), c.out) << c.in << " mode " << c.mode;
}

TEST(VoiceEffect, SetupRefusesUnknownClassesAndModes) {
    S_NveFilterBank bank;
    EXPECT_FALSE(NveSetupFilter(5, 1, bank));
    EXPECT_FALSE(NveSetupFilter(-1, 1, bank));
    EXPECT_FALSE(NveSetupFilter(2, 4, bank));
    ASSERT_TRUE(NveSetupFilter(4, 2, bank));
    // The shaping section: numerator p_i / p0 x gamma^i, denominator q_i x gamma^i.
    EXPECT_FLOAT_EQ(bank.shaping.b[0], 1.0f);
    // With gamma at 0.85, b[1] is p1 over p0 scaled once by gamma and a[2] is q2 scaled by gamma
    // squared.
    EXPECT_FLOAT_EQ(bank.shaping.b[1], -0.844590008f / 0.422295898f * 0.85f);
    EXPECT_FLOAT_EQ(bank.shaping.a[2], 2.21972895f * 0.85f * 0.85f);
    EXPECT_FLOAT_EQ(bank.outputMeter.b[6], 0.422295988f);
}

TEST(VoiceEffect, SilenceKeepsFullGainsAndSamples) {
    C_NVEMgr nve;
    std::vector<int16_t> samples(3000, 0);
    int g1 = 0, g2 = 0, g3 = 0;
    // The gains come back through the three pointers; they start at 0 so that 100 can only come
    // from Process.
    nve.Process(samples.data(), 3000, 16000, 3, &g1, &g2, &g3, 0);
    EXPECT_EQ(g1, 100);
    EXPECT_EQ(g2, 100);
    EXPECT_EQ(g3, 100);
    EXPECT_EQ(samples, std::vector<int16_t>(3000, 0));
}

TEST(VoiceEffect, NoProcessingBelowTheLowestRateOrWithoutSamples) {
    C_NVEMgr nve;
    std::vector<int16_t> samples = Square(2048, 30000);
    const std::vector<int16_t> before = samples;
    int g1 = 0, g2 = 0, g3 = 0;
    // 3000 maps to class -1 (see the rate-class cases), so the samples stay as they were and the
    // three gains still add up to 300.
    nve.Process(samples.data(), 2048, 3000, 3, &g1, &g2, &g3, 0);
    EXPECT_EQ(samples, before);
    EXPECT_EQ(g1 + g2 + g3, 300);
    g1 = g2 = g3 = 0;
    nve.Process(nullptr, 10, 16000, 3, &g1, &g2, &g3, 0);
    EXPECT_EQ(g1 + g2 + g3, 300);
}

TEST(VoiceEffect, LoudTwelveBitInputIsRewrittenAsTwelveBit) {
    C_NVEMgr nve;
    // Full-scale unsigned 12-bit square wave: the limiter pulls the shaped level down.
    std::vector<int16_t> samples(5000);
    // Groups of four samples alternate between 4095 and 0, an unsigned 12-bit square wave; the
    // last argument 1 of Process selects that form.
    for (size_t i = 0; i < samples.size(); ++i) samples[i] = (i / 4) % 2 ? 0 : 4095;
    const std::vector<int16_t> before = samples;
    int g1 = 0, g2 = 0, g3 = 0;
    nve.Process(samples.data(), static_cast<int>(samples.size()), 8000, 3, &g1, &g2, &g3, 1);
    ASSERT_LT(g2, 100);
    EXPECT_NE(samples, before);
    for (int16_t s : samples) {
        EXPECT_GE(s, 0);
        EXPECT_LE(s, 4095);
    }
    EXPECT_GT(g1, 0);
}

TEST(NoiseFilter, WithoutFilterTypeTheValuesAreScaledThenFrameLimited) {
    C_NSCMgr nsc;
    // Type 0: f = 0.4 x, so 2500 filters to 1000 and every frame gets the gain 2.35.
    std::vector<int16_t> samples(200, 2500);
    nsc.Process(2, samples.data(), 200, 0, 0);
    // The expectation repeats the float product 2.35f × 1000 and its truncation to int, so it
    // matches whatever rounding that product has.
    const int16_t expected = static_cast<int16_t>(static_cast<int>(2.35f * 1000.0f));
    for (int16_t s : samples) EXPECT_EQ(s, expected);
}

TEST(NoiseFilter, LongSoundsTakeTheOverallGainFromThePeakOfAllBlocks) {
    C_NSCMgr nsc;
    std::vector<int16_t> samples(100000, 2500);
    nsc.Process(2, samples.data(), 100000, 0, 0);
    // Peak 1000: overall gain min(32.767, 2.5) = 2.5, above the frame limit, applied to all.
    EXPECT_EQ(samples.front(), 2500);
    EXPECT_EQ(samples[70000], 2500);
    EXPECT_EQ(samples.back(), 2500);
}

TEST(NoiseFilter, LoudFramesAreNotRaisedAndQuietOnesGlideUp) {
    C_NSCMgr nsc;
    // A loud first frame, then quiet ones: no value may pass 32767 and the quiet part rises.
    std::vector<int16_t> samples = Sine(64 * 6, 32000, 1.0 / 16);
    // Only the first 64-sample frame keeps the 32000 amplitude; after it the peak is 1600.
    for (size_t i = 64; i < samples.size(); ++i) samples[i] /= 20;
    nsc.Process(2, samples.data(), static_cast<int>(samples.size()), 0, 0);
    int quietPeak = 0;
    for (size_t i = 0; i < samples.size(); ++i) {
        // Only samples from 256 on count, the last two frames, where the gain has settled.
        if (i >= 256) quietPeak = std::max(quietPeak, std::abs(static_cast<int>(samples[i])));
    }
    // 0.4 x 1600 = 640 at most, raised by 2.35 in the settled frames.
    EXPECT_GT(quietPeak, 1400);
    // The bounds bracket 2.35 × 640, about 1504: above 1400 shows the quiet part was raised, the
    // upper bound that it went no higher than the frame gain allows.
    EXPECT_LE(quietPeak, static_cast<int>(2.35f * 640));
}

TEST(NoiseFilter, TwelveBitRoundTripAndUnknownModes) {
    C_NSCMgr nsc;
    std::vector<int16_t> samples(300);
    for (size_t i = 0; i < samples.size(); ++i) samples[i] = static_cast<int16_t>(2048 + (i % 7) * 100 - 300);
    nsc.Process(1, samples.data(), 300, 3, 2);
    for (int16_t s : samples) {
        EXPECT_GE(s, 0);
        EXPECT_LE(s, 4095);
    }
    std::vector<int16_t> untouched = Square(300, 1234);
    const std::vector<int16_t> before = untouched;
    nsc.Process(0, untouched.data(), 300, 3, 2);
    EXPECT_EQ(untouched, before);
}

TEST(WavFileFilterSteps, RunOnlyWhenTheWriteParametersAskForThem) {
    C_WavFile* file = new C_WavFile;
    I_WavData* sound = file->GetWavData();
    sound->SetFormat(16000, 0, 1, 16, 16, 1);
    I_WriteWavParam* param = file->GetWriteParam();
    std::vector<int16_t> samples = Square(4096, 32000);
    const std::vector<int16_t> before = samples;

    // Voice-effect mode 0: the gains are reset and nothing else happens.
    param->SetGain1(7);
    // Gain1 was set to 7 first, so reading 100 afterwards shows mode 0 reset it.
    file->RunNveStep(samples.data(), 4096, 0);
    EXPECT_EQ(param->GetGain1(), 100);
    EXPECT_EQ(samples, before);
    param->SetNveMode(3);
    file->RunNveStep(samples.data(), 4096, 0);
    EXPECT_LT(param->GetGain2(), 100);
    EXPECT_NE(samples, before);

    // The noise step follows its switch; a 16-bit signed format runs in mode 2.
    std::vector<int16_t> quiet(256, 2500);
    C_WavInfo info(16000, 512, 1, 16, 16, 1);
    // The noise switch is off by default, so this first call leaves 2500 alone; the same buffer is
    // run again once it is enabled.
    file->RunNscStep(quiet.data(), &info);
    EXPECT_EQ(quiet[0], 2500);
    param->SetNscEnable(1);
    file->RunNscStep(quiet.data(), &info);
    EXPECT_EQ(quiet[0], static_cast<int16_t>(static_cast<int>(2.35f * 1000.0f)));
    // The file was made with new and is given back through Release.
    file->Release();
}
