// The gain step: block gains, ceilings, ramps between blocks and pieces.
#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <vector>

#include "converter/SpeechGain.h"

namespace {

TEST(SpeechGain, EmptySoundIsUnchanged) {
    int16_t sample = 5;
    ApplyGain(&sample, 2.0, 0);
    EXPECT_EQ(sample, 5);
}

TEST(SpeechGain, ConstantBelowTheCeilingIsScaledExactly) {
    for (size_t count : {1u, 127u, 128u, 1000u, 70000u}) {
        std::vector<int16_t> pcm(count, 1000);
        ApplyGain(pcm.data(), 2.0, count);
        for (size_t i = 0; i < count; ++i) ASSERT_EQ(pcm[i], 2000) << count << " " << i;
    }
}

TEST(SpeechGain, LoudSoundIsLimitedByTheCeilingAndSaturates) {
    std::vector<int16_t> pcm(512);
    for (size_t i = 0; i < pcm.size(); ++i) pcm[i] = (i % 2) ? 20000 : -20000;
    ApplyGain(pcm.data(), 2.0, pcm.size());
    for (size_t i = 0; i < pcm.size(); ++i) ASSERT_EQ(pcm[i], (i % 2) ? 32767 : -32768) << i;

    // Below 1.5 the ceiling is 32768 + (F - 1) x 8192: 34406.4 for F = 1.2.
    std::vector<int16_t> quiet(128, 30000);
    ApplyGain(quiet.data(), 1.2, quiet.size());
    EXPECT_EQ(quiet[0], 32767);
    std::vector<int16_t> small(128, 10000);
    small[0] = 30000;
    ApplyGain(small.data(), 1.2, small.size());
    EXPECT_EQ(small[1], static_cast<int16_t>(10000 * (34406.4f / 30000.0f)));
}

TEST(SpeechGain, GainRampsBetweenBlocksOfDifferentPeaks) {
    // Three blocks with peaks 10000, 24576 and 10000 and factor 2: own gains 2.0, 1.5, 2.0.
    std::vector<int16_t> pcm(3 * 128, 8000);
    pcm[0] = 10000;
    pcm[128] = 24576;
    pcm[256] = 10000;
    const std::vector<int16_t> in = pcm;
    std::vector<int16_t> out(pcm.size());
    S_GainState state;
    ApplyGainBlock(out.data(), 2.0, kGainFirstPiece, in.data(), in.size(), state);
    auto scaled = [&](size_t i, float a, float b) {
        const size_t k = i % 128;
        const float v = static_cast<float>(in[i]) * ((a * (128 - k) + b * k) / 128);
        return static_cast<int16_t>(std::clamp(v, -32768.0f, 32767.0f));
    };
    for (size_t k = 0; k < 128; ++k) {
        ASSERT_EQ(out[k], scaled(k, 2.0f, 1.5f)) << k;              // ramps down to the loud block
        ASSERT_EQ(out[128 + k], scaled(128 + k, 1.5f, 1.5f)) << k;  // stays at its own gain
        ASSERT_EQ(out[256 + k], scaled(256 + k, 1.5f, 2.0f)) << k;  // ramps back up
    }
    EXPECT_EQ(out[0], 20000);
    EXPECT_EQ(out[128], 32767);  // 24576 x 1.5 saturates
    EXPECT_EQ(out[129], 12000);
    EXPECT_FLOAT_EQ(state.lastGain, 2.0f);
}

TEST(SpeechGain, PiecesContinueTheRampOfThePreviousPiece) {
    // A quiet sound with one loud block at the start of the second piece: the last block of the
    // first piece ramps down towards it only within its own piece, and the loud block starts
    // from the gain kept from the first piece.
    std::vector<int16_t> pcm(2 * kGainPiece, 1000);
    pcm[kGainPiece] = 30000;
    ApplyGain(pcm.data(), 2.0, pcm.size());
    const float loud = 36864.0f / 30000.0f;
    EXPECT_EQ(pcm[kGainPiece - 1], 2000);
    EXPECT_EQ(pcm[kGainPiece], 32767);
    EXPECT_EQ(pcm[kGainPiece + 1], static_cast<int16_t>(1000.0f * loud));
    EXPECT_EQ(pcm[kGainPiece + 128], static_cast<int16_t>(1000.0f * loud));  // ramps up from the loud block
    EXPECT_EQ(pcm[kGainPiece + 256], 2000);
}

}  // namespace
