#include "common/Saturate.h"

#include <gtest/gtest.h>

#include <cmath>
#include <limits>

TEST(Saturate16, StopsAtTheEndsAndCutsFractionsTowardZero) {
    static_assert(Saturate16(40000) == 32767 && Saturate16(-40000) == -32768);
    EXPECT_EQ(Saturate16(32767), 32767);
    EXPECT_EQ(Saturate16(32768), 32767);
    EXPECT_EQ(Saturate16(-32768), -32768);
    EXPECT_EQ(Saturate16(-32769), -32768);
    EXPECT_EQ(Saturate16(int64_t{1} << 40), 32767);
    EXPECT_EQ(Saturate16(1234), 1234);
    EXPECT_EQ(Saturate16(2.9f), 2);
    EXPECT_EQ(Saturate16(-2.9), -2);
    EXPECT_EQ(Saturate16(32766.99), 32766);
    EXPECT_EQ(Saturate16(1e30), 32767);
    EXPECT_EQ(Saturate16(-std::numeric_limits<double>::infinity()), -32768);
    EXPECT_EQ(Saturate16(std::nan("")), 0);
}

// The kernels' 16-times domain and its two ways back: the coders divide (toward zero), the
// filters shift (down); the two differ on every negative value that is no multiple of 16, and the
// stored streams depend on which each uses.
TEST(Sample12Domain, SpansTheSixteenBitRangeAndComesBackBothWays) {
    static_assert(sample12::ToDomain(0) == -32768 && sample12::ToDomain(4095) == 32752);
    EXPECT_EQ(sample12::ToDomain(sample12::kMidpoint), 0);
    for (int w = 0; w <= sample12::kFullScale; ++w) {
        ASSERT_EQ(sample12::FromDomain(sample12::ToDomain(w)), w);
        ASSERT_EQ(sample12::FromDomainDown(sample12::ToDomain(w)), w);
    }
    struct Case {
        int value, toward, down;
    };
    const Case cases[] = {{-17, 2047, 2046}, {-1, 2048, 2047},    {-16, 2047, 2047},   {15, 2048, 2048},
                          {-32768, 0, 0},    {32767, 4095, 4095}, {-40001, -452, -453}};
    for (const Case& c : cases) {
        EXPECT_EQ(sample12::FromDomain(c.value), c.toward) << c.value;
        EXPECT_EQ(sample12::FromDomainDown(c.value), c.down) << c.value;
    }
    EXPECT_EQ(Saturate12(sample12::FromDomain(-40001)), 0);
}
