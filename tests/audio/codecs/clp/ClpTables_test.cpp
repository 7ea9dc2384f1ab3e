// The CLP coder's tables against their formulas and printed values, and the frozen LSF codebooks
// against their checksum (a chip decoder holds the same values, so they must never drift).
#include <gtest/gtest.h>

#include <cmath>
#include <cstdint>

#include "audio/codecs/clp/ClpTables.h"

using namespace clp;

namespace {

TEST(ClpTables, LpcWindowFollowsItsFormula) {
    for (int n = 0; n < kAnalysis; ++n) {
        // A rising raised-cosine half over the first 200 samples, then a falling quarter cosine
        // over the rest, in Q15 with a tolerance of 2.
        const double w =
            n < 200 ? 0.54 - 0.46 * std::cos(2 * M_PI * n / 399.0) : std::cos(2 * M_PI * (n - 200) / 159.0);
        EXPECT_NEAR(kLpcWindow[n], w * 32768.0, 2.0) << n;
    }
    // 0.08 x 32768 = 2621.44, stored as 2621.
    EXPECT_EQ(kLpcWindow[0], 2621);
    EXPECT_EQ(kLpcWindow[199], 32767);
    EXPECT_EQ(kLpcWindow[239], 970);
}

TEST(ClpTables, LagWindow) {
    for (int k = 1; k <= kOrder; ++k) {
        const double f = 2 * M_PI * 60.0 * k / 8000.0;
        // A Gaussian lag window for 60 Hz at 8000 Hz. For k = 1, f = 0.0471 and 0.9999 x
        // exp(-0.00111) x 32768 rounds to 32728.
        EXPECT_EQ(kLagWindow[k - 1], std::lround(32768.0 * 0.9999 * std::exp(-0.5 * f * f))) << k;
    }
    EXPECT_EQ(kLagWindow[0], 32728);
    EXPECT_EQ(kLagWindow[9], 29321);
}

TEST(ClpTables, CosineSlopeAndRootGrid) {
    // cos 0 would be 32768, which does not fit in 16 bits.
    EXPECT_EQ(kCosine[0], 32767);  // clamped
    EXPECT_EQ(kCosine[32], 0);
    EXPECT_EQ(kCosine[64], -32768);  // clamped
    for (int i = 1; i < 64; ++i) EXPECT_EQ(kCosine[i], std::lround(32768.0 * std::cos(M_PI * i / 64))) << i;
    EXPECT_EQ(kSlope[0], -26887);
    EXPECT_EQ(kSlope[32], -652);
    for (int i = 0; i < 64; ++i) {
        // The slope at 0 uses the unclamped 32768: -1048576 / (32768 - 32729) = -26886.6, which
        // rounds to -26887.
        const int upper = i == 0 ? 32768 : kCosine[i];
        EXPECT_EQ(kSlope[i], std::lround(-1048576.0 / (upper - kCosine[i + 1]))) << i;
    }
    EXPECT_EQ(kRootGrid[0], 32760);
    EXPECT_EQ(kRootGrid[20], 16384);
    EXPECT_EQ(kRootGrid[30], 0);
    EXPECT_EQ(kRootGrid[40], -16384);
    EXPECT_EQ(kRootGrid[60], -32760);
    for (int i = 1; i < 60; ++i) {
        EXPECT_LT(kRootGrid[i], kRootGrid[i - 1]);
        EXPECT_NEAR(kRootGrid[i], 32768.0 * std::cos(M_PI * i / 60), 1.0) << i;
    }
}

TEST(ClpTables, GainTablesAndPulseSets) {
    EXPECT_EQ(kPitchGain[0], 0);
    EXPECT_EQ(kPitchGain[31], 22887);
    EXPECT_EQ(kCodebookGain[0], 1);
    EXPECT_EQ(kCodebookGain[63], 8192);
    for (int i = 1; i < 32; ++i) EXPECT_GT(kPitchGain[i], kPitchGain[i - 1]);
    for (int i = 1; i < 64; ++i) EXPECT_GT(kCodebookGain[i], kCodebookGain[i - 1]);
    for (int s = 0; s < 64; ++s) {
        // Pulse positions lie below 64 and do not decrease, and repeats are allowed, as in set 13.
        for (int i = 0; i < 4; ++i) EXPECT_LT(kPulseSets[s][i], 64);
        for (int i = 1; i < 4; ++i) EXPECT_LE(kPulseSets[s][i - 1], kPulseSets[s][i]) << s;
    }
    EXPECT_EQ(kPulseSets[13][2], 63);
    EXPECT_EQ(kPulseSets[13][3], 63);
    EXPECT_EQ(kPulseSets[63][0], 9);
}

TEST(ClpTables, FrozenLsfCodebooks) {
    // FNV-1a over the little-endian bytes of the three codebooks in order.
    uint64_t hash = 0xcbf29ce484222325ull;
    int values = 0;
    for (const S_LsfSplit& split : kLsfSplits)
        for (int i = 0; i < split.width * kCodebookSize; ++i, ++values) {
            // The cast makes negative entries hash as their two's-complement bytes, low byte
            // first.
            const auto u = static_cast<uint16_t>(split.values[i]);
            for (const uint8_t byte : {static_cast<uint8_t>(u), static_cast<uint8_t>(u >> 8)}) {
                hash ^= byte;
                hash *= 0x100000001b3ull;
            }
            // For a negative entry, % 8 is 0 only when it is an exact multiple of 8, so the check
            // holds for either sign.
            EXPECT_EQ(split.values[i] % 8, 0) << "entries are whole LSF units x 8";
        }
    // The three splits together hold 2560 entries, and every one of them is hashed.
    EXPECT_EQ(values, 2560);
    EXPECT_EQ(hash, 0x3a063f6adf5c3c8aull);
}

}  // namespace
