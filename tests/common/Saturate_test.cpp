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
