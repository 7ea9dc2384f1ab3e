// The analysis kernels' shared functions and skeleton: window, LPC, companding, choosers, the
// call protocol of the kernel entries.
#include "audio/kernels/SpeechKernels.h"

#include "audio/kernels/KernelCommon.h"

#include <gtest/gtest.h>

#include <cmath>
#include <cstdlib>
#include <vector>

namespace {

TEST(KernelAnalysis, HammingWindowShape) {
    float w[kAnalysisWindow];
    HammingWindow160(w);
    EXPECT_NEAR(w[0], 0.08f, 1e-6f);
    EXPECT_NEAR(w[159], 0.08f, 1e-6f);
    EXPECT_NEAR(w[79], w[80], 1e-6f);
    EXPECT_GT(w[79], 0.999f);
}

TEST(KernelAnalysis, SilenceFailsAutocorrelation) {
    std::vector<float> x(kAnalysisWindow, 0.0f);
    float r[11];
    EXPECT_FALSE(Autocorrelation(x.data(), 10, r));
    for (int k = 1; k <= 10; ++k) EXPECT_EQ(r[k], 0.0f);
    x[10] = 1.0f;  // energy 1: above the 0.1 floor, normalised
    EXPECT_TRUE(Autocorrelation(x.data(), 10, r));
    EXPECT_EQ(r[0], 1.0f);
}

TEST(KernelAnalysis, LevinsonFindsFirstOrderPredictor) {
    // r[k] = 0.9^k is the autocorrelation of x[n] = 0.9 x[n-1] + noise: A(z) = 1 - 0.9 z^-1.
    float r[11], a[11];
    // Powers of 0.9 are exactly the autocorrelation of a first-order process, so nothing is left
    // to predict past order 1: a[1] carries the pole and every higher coefficient stays near zero.
    for (int k = 0; k <= 10; ++k) r[k] = std::pow(0.9f, static_cast<float>(k));
    ASSERT_TRUE(LevinsonDurbin(r, 10, a));
    // a[0] is fixed at 1, and the predictor is stored with the signs of A(z), so 0.9 appears as
    // -0.9.
    EXPECT_EQ(a[0], 1.0f);
    EXPECT_NEAR(a[1], -0.9f, 1e-4f);
    for (int k = 2; k <= 10; ++k) EXPECT_NEAR(a[k], 0.0f, 1e-4f);
    // A fully predictable sequence is refused: the filter would be unstable.
    for (int k = 0; k <= 10; ++k) r[k] = 1.0f;
    // With every lag equal, the first step leaves a prediction error of 1 - 1^2 = 0, and the call
    // must report false.
    EXPECT_FALSE(LevinsonDurbin(r, 10, a));
}

TEST(KernelAnalysis, WeightingFilterImpulseResponse) {
    using kernel_detail::WeightingFilter;
    // A(z) = 1 - 0.9 z^-1 with g1 = 0.9, g2 = 0.5: W(z) = (1 - 0.81 z^-1) / (1 - 0.45 z^-1).
    WeightingFilter w;
    // Order 10, then g1 = 0.9 and g2 = 0.5, which scale coefficient k by g1^k in the numerator and
    // by g2^k in the denominator, as the W(z) above shows.
    w.SetPowers(10, 0.9f, 0.5f);
    EXPECT_FLOAT_EQ(w.Step(3.0f), 3.0f) << "no coefficients yet: no weighting";
    w.Clear();
    float a[11] = {1.0f, -0.9f};
    w.SetCoefficients(a);
    // Impulse response traced: y0 = 1; y1 = -0.81 + 0.45 * 1 = -0.36; y2 = 0.45 * (-0.36) =
    // -0.162, because the numerator has no term past z^-1.
    EXPECT_FLOAT_EQ(w.Step(1.0f), 1.0f);
    EXPECT_NEAR(w.Step(0.0f), -0.36f, 1e-6f);
    // StateTerm reports the next output for zero input without advancing the filter, since the
    // following Step returns the same -0.162; the saved copy then checks that assignment rolls the
    // state back.
    const WeightingFilter saved = w;
    EXPECT_NEAR(w.StateTerm(), -0.162f, 1e-6f);
    EXPECT_NEAR(w.Step(0.0f), -0.162f, 1e-6f);
    w = saved;  // copies restore the state for the next candidate
    EXPECT_NEAR(w.Step(0.0f), -0.162f, 1e-6f);
}

TEST(KernelAnalysis, SilentWindowKeepsPreviousCoefficients) {
    kernel_detail::KernelSkeleton sk;
    sk.Init(240, 10, 10, 0.9f, 0.5f);
    // The first window is a loud sine, so the analysis learns nonzero coefficients to compare
    // against later.
    std::vector<int32_t> voiced(65), silent(65, 0);
    for (int i = 0; i < 65; ++i) voiced[static_cast<size_t>(i)] = static_cast<int32_t>(9000 * std::sin(i * 0.2));
    // Two 65-sample chunks are appended before Ready is asked.
    ASSERT_EQ(sk.Append(65, voiced.data()), kKernelAccepted);
    ASSERT_EQ(sk.Append(65, voiced.data()), kKernelAccepted);
    ASSERT_TRUE(sk.Ready(true, false));
    sk.Analyse(0);
    std::vector<float> learned(sk.Coefficients(), sk.Coefficients() + 11);
    EXPECT_NE(learned[1], 0.0f);
    // Two Drops discard the analysed chunks; the comment below gives the history that survives.
    sk.Drop();
    sk.Drop();
    // 48 voiced samples of history stay; the window behind them is silent.
    for (int i = 0; i < 2; ++i) ASSERT_EQ(sk.Append(65, silent.data()), kKernelAccepted);
    // The silent window makes the autocorrelation fail, and the skeleton must then keep the
    // coefficients learned from the voiced window rather than reset them; the exact comparison
    // covers all 11 values.
    sk.Analyse(kKernelHistory);
    EXPECT_EQ(std::vector<float>(sk.Coefficients(), sk.Coefficients() + 11), learned);
}

// Codes hold a sign bit 0x80 over a 7-bit magnitude. Worked: 20000 lies in the segment starting at
// 14336 with step 512, and (20000 - 14336) / 512 = 11, so the code is 96 + 11 = 107, expanded to
// 14336 + 11 * 512 + 256 = 20224, the middle of its step. In the first segment 1000 / 64 = 15
// expands to 15 * 64 = 960, the lower edge of the step.
TEST(Companding, GoldenValues) {
    struct Case {
        int value;
        uint8_t code;
        int expanded;
    } cases[] = {
        {0, 0, 0},           {1000, 15, 960},     {20000, 107, 20224},    {-1000, 0x80 | 15, -960},
        {2047, 31, 1984},    {2048, 32, 2112},    {6144, 64, 6272},       {14336, 96, 14592},
        {26624, 120, 27008}, {32767, 127, 32384}, {-32768, 0xFF, -32384},
    };
    for (const Case& c : cases) {
        EXPECT_EQ(Compand8(c.value), c.code) << c.value;
        EXPECT_EQ(Expand8(Compand8(c.value)), c.expanded) << c.value;
    }
}

TEST(Companding, ErrorStaysInsideSegment) {
    // Stepping by 7 visits every segment and both signs without testing all 65536 values.
    for (int v = -32768; v <= 32767; v += 7) {
        const int m = std::abs(v);
        // The step of each segment: 32 codes of 64 reach 2048, 32 of 128 reach 6144, 32 of 256
        // reach 14336, 24 of 512 reach 26624, and 8 of 768 cover the rest, which matches codes 32,
        // 64, 96 and 120 in the golden table.
        const int width = m < 2048 ? 64 : m < 6144 ? 128 : m < 14336 ? 256 : m < 26624 ? 512 : 768;
        // -32768 has no positive 16-bit counterpart, so its error is measured from -32767; every
        // round trip must land within one step of its segment.
        EXPECT_LT(std::abs(Expand8(Compand8(v)) - (v == -32768 ? -32767 : v)), width) << v;
    }
}

// The fourth argument is returned when the short length is chosen and 65 otherwise; the last case
// differs from the first only in its first two arguments, and those alone keep 65.
TEST(FrameLengthChooser, DecisionRule) {
    EXPECT_EQ(ChooseFrameLengthFromIndexes(20, 12, 4, 17), 17);  // 4 + 1 < 8
    EXPECT_EQ(ChooseFrameLengthFromIndexes(20, 12, 7, 15), 65);  // 7 + 1 < 8 fails
    EXPECT_EQ(ChooseFrameLengthFromIndexes(5, 5, 4, 17), 65);
}

TEST(FrameLengthChooser, SteadySoundStaysLongAnOnsetGoesShort) {
    std::vector<int32_t> steady(65), onset(65, 0);
    for (int i = 0; i < 65; ++i) steady[static_cast<size_t>(i)] = static_cast<int32_t>(8000 * std::sin(i * 0.3));
    // A steady sine changes little from group to group, so both choosers keep the long 65-sample
    // frame.
    EXPECT_EQ(Md4sChooseFrameLength(steady.data(), 65), 65);
    EXPECT_EQ(N434ChooseFrameLength(steady.data(), 65), 65);
    // Silence, then a loud burst of noise in the last group.
    unsigned seed = 1;
    // A fixed seed and the common linear congruential constants make the burst identical on every
    // run, with values from -25000 to 24999.
    for (int i = 45; i < 65; ++i) {
        seed = seed * 1103515245u + 12345u;
        onset[static_cast<size_t>(i)] = static_cast<int32_t>((seed >> 16) % 50000) - 25000;
    }
    // The two choosers answer the same onset with their own short lengths, 17 and 15.
    EXPECT_EQ(Md4sChooseFrameLength(onset.data(), 65), 17);
    EXPECT_EQ(N434ChooseFrameLength(onset.data(), 65), 15);
}

TEST(KernelProtocol, FramesComeOneChunkLateAndFlushOnEmptyCalls) {
    std::vector<int32_t> thresholds, steps;
    for (int k = 0; k < 16; ++k) {
        // Sixteen rising thresholds and steps, each scaled by 16.
        thresholds.push_back((124 * (k + 1) - 1) * 16);
        steps.push_back(8 * (k + 1) * 16);
    }
    WnmdpcmInit();
    int step = -1, length = -1;
    int16_t codes[kWnmdpcmMaxChunk];
    // Nothing buffered: nothing accepted, nothing produced.
    EXPECT_EQ(WnmdpcmProcess(&step, &length, codes, 0, nullptr, thresholds.data(), steps.data(), 2, 9), 0);
    std::vector<int32_t> chunk(65, 0);
    // The first chunk is only buffered: the result carries kKernelAccepted without kKernelFrame.
    EXPECT_EQ(WnmdpcmProcess(&step, &length, codes, 65, chunk.data(), thresholds.data(), steps.data(), 2, 9),
              kKernelAccepted);
    // The second chunk releases the frame of the first, one chunk late, and for all-zero input the
    // chosen step index is 0.
    EXPECT_EQ(WnmdpcmProcess(&step, &length, codes, 65, chunk.data(), thresholds.data(), steps.data(), 2, 9),
              kKernelAccepted | kKernelFrame);
    EXPECT_EQ(length, 65);
    EXPECT_EQ(step, 0);
    for (int i = 0; i < 65; ++i) EXPECT_EQ(codes[i], 0) << "silence codes as zeros";
    // An empty call flushes the frame still buffered from the second chunk; once drained, empty
    // calls return 0.
    EXPECT_EQ(WnmdpcmProcess(&step, &length, codes, 0, nullptr, thresholds.data(), steps.data(), 2, 9), kKernelFrame);
    EXPECT_EQ(WnmdpcmProcess(&step, &length, codes, 0, nullptr, thresholds.data(), steps.data(), 2, 9), 0);
}

TEST(KernelProtocol, WnmdpcmRoundsTheFirstValueByType) {
    std::vector<int32_t> thresholds, steps;
    for (int k = 0; k < 16; ++k) {
        thresholds.push_back((124 * (k + 1) - 1) * 16);
        steps.push_back(8 * (k + 1) * 16);
    }
    for (int type : {9, 12}) {
        WnmdpcmInit();
        // Every sample is 16040, which is not a multiple of either rounding unit, so the first
        // code must be rounded.
        std::vector<int32_t> chunk(17, 1000 * 16 + 40);
        int step = 0, length = 0;
        int16_t codes[kWnmdpcmMaxChunk];
        // This call only buffers; the empty call below flushes the single 17-sample frame.
        WnmdpcmProcess(&step, &length, codes, 17, chunk.data(), thresholds.data(), steps.data(), 2, type);
        ASSERT_EQ(WnmdpcmProcess(&step, &length, codes, 0, nullptr, thresholds.data(), steps.data(), 2, type),
                  kKernelFrame);
        // Type 9 leaves codes[0] a multiple of 2^7 = 128 and type 12 a multiple of 2^4 = 16, and
        // in both cases it stays within one step of the input.
        EXPECT_EQ(codes[0] % (1 << (16 - type)), 0) << type;
        EXPECT_LE(std::abs(codes[0] - chunk[0]), steps[static_cast<size_t>(step)]) << type;
    }
}

TEST(KernelProtocol, QuarterTapKernelsCodeWithinTheirRanges) {
    std::vector<int32_t> samples(65 * 4);
    for (size_t i = 0; i < samples.size(); ++i)
        samples[i] = static_cast<int32_t>(12000 * std::sin(i * 0.11) + 4000 * std::sin(i * 0.57));
    int16_t codes[kWnmdpcmMaxChunk];
    // Both kernels write to the same output variables on each call, so each frame is checked right
    // after the call that produced it.
    int step = 0, length = 0, a = 0, b = 0, zero = 0;
    Md4sInit();
    N434Md4InitAnalysis();
    int md4sFrames = 0, n434Frames = 0;
    // 260 samples make four chunks. The loop runs a fifth time with no input to flush the last
    // buffered frame, which gives the four frames counted at the end.
    for (size_t at = 0; at <= samples.size(); at += 65) {
        const bool input = at < samples.size();
        int flags = Md4sAnalyseFrame(&step, &length, codes, input ? 65 : 0, input ? &samples[at] : nullptr,
                                     kMd4sThresholds, kMd4sSteps, &a, &b, &zero);
        if (flags & kKernelFrame) {
            ++md4sFrames;
            EXPECT_EQ(length, 65);
            EXPECT_GE(step, 0);
            EXPECT_LE(step, 30);
            EXPECT_GE(a, -7);
            EXPECT_LE(a, 7);
            for (int i = 1; i < length; ++i) {
                // Codes after the first fit a signed 4-bit range, shifted up by one when zero is
                // set: -8..7, or -7..8.
                EXPECT_GE(codes[i], zero ? -7 : -8);
                EXPECT_LE(codes[i], zero ? 8 : 7);
            }
        }
        flags = N434Md4AnalyseFrame(&step, &length, codes, input ? 65 : 0, input ? &samples[at] : nullptr,
                                    kN434Thresholds, kN434Steps, &a, &b);
        if (flags & kKernelFrame) {
            ++n434Frames;
            for (int i = 1; i < length; ++i) EXPECT_LE(std::abs(codes[i]), 7);
            // N434CheckFrame gets the codes, a, b, the table step, and the first code expanded and
            // shifted right by 8, and it must accept the frame.
            EXPECT_TRUE(
                N434CheckFrame(codes, length, a, b, kN434Steps[step], Expand8(static_cast<uint8_t>(codes[0])) >> 8));
        }
    }
    EXPECT_EQ(md4sFrames, 4);
    EXPECT_EQ(n434Frames, 4);
}

}  // namespace
