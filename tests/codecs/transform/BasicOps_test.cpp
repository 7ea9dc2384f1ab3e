// The fixed-point operators on their edge values, where saturation and rounding decide.
#include "codecs/transform/BasicOps.h"

#include <gtest/gtest.h>

using namespace transform::ops;

namespace {

TEST(BasicOps, SixteenBitEdges) {
    struct Case {
        const char* what;
        int32_t got, want;
    };
    // Worked values: mult(16384, 16384) is (16384 * 16384) >> 15 = 8192. mult(-1, 1) floors -1 >>
    // 15 to -1. norm_s(1) is 14, the left shift that brings 1 up to 16384. low16 keeps the low 16
    // bits as signed, so 0x18000 gives 0x8000, which is -32768.
    const Case cases[] = {
        {"sat16 high", sat16(40000), 32767},
        {"sat16 low", sat16(-40000), -32768},
        {"add saturates", add(32767, 1), 32767},
        {"sub saturates", sub(-32768, 1), -32768},
        {"negate -32768", negate(-32768), 32767},
        {"negate 5", negate(5), -5},
        {"abs16 -32768", abs16(-32768), 32767},
        {"abs16 -7", abs16(-7), 7},
        {"shl saturates up", shl(20000, 1), 32767},
        {"shl saturates down", shl(-20000, 2), -32768},
        {"shl exact", shl(-3, 4), -48},
        {"shr floors", shr(-3, 1), -2},
        {"mult", mult(16384, 16384), 8192},
        {"mult -1 x -1", mult(-32768, -32768), 32767},
        {"mult floors", mult(-1, 1), -1},
        {"norm_s 0", norm_s(0), 0},
        {"norm_s 1", norm_s(1), 14},
        {"norm_s 16384", norm_s(16384), 0},
        {"norm_s 16383", norm_s(16383), 1},
        {"norm_s -1", norm_s(-1), 15},
        {"low16 wraps", low16(0x18000), -32768},
        {"low16 negative", low16(-65537), -1},
    };
    // EXPECT is used so that every failing case is reported with its label, not only the first
    // one.
    for (const Case& c : cases) EXPECT_EQ(c.got, c.want) << c.what;
}

// The values are held as int64 so that INT32_MAX and INT32_MIN results compare without overflow.
TEST(BasicOps, ThirtyTwoBitEdges) {
    struct Case {
        const char* what;
        int64_t got, want;
    };
    // L_mult(-32768, 32767) is 2 * -1073709056 = -2147418112. rnd adds 0x8000 and keeps the upper
    // 16 bits, so -0x8000 becomes 0 and -0x8001 becomes -1 >> 16, which is -1.
    const Case cases[] = {
        {"L_mult doubles", L_mult(3, -4), -24},
        {"L_mult saturates", L_mult(-32768, -32768), INT32_MAX},
        {"L_mult -32768 x 32767", L_mult(-32768, 32767), -2147418112},
        {"L_mac saturates the product", L_mac(0, -32768, -32768), INT32_MAX},
        {"L_mac saturates the sum", L_mac(INT32_MAX - 1, 1, 1), INT32_MAX},
        {"L_mac saturates down", L_mac(INT32_MIN, -1, 1), INT32_MIN},
        // The product saturates first, so the negative term cannot bring it back to exact.
        {"L_mac step by step", L_mac(L_mac(0, -32768, -32768), -32768, 32767), INT32_MAX - 2147418112},
        {"L_mac0", L_mac0(10, -3, 4), -2},
        {"L_shl saturates", L_shl(0x40000000, 1), INT32_MAX},
        {"L_shl saturates down", L_shl(-0x40000001, 1), INT32_MIN},
        {"rnd half up", rnd(0x8000), 1},
        {"rnd below half", rnd(0x7FFF), 0},
        {"rnd negative", rnd(-0x8000), 0},
        {"rnd negative below half", rnd(-0x8001), -1},
        {"rnd saturates", rnd(INT32_MAX), 32767},
    };
    for (const Case& c : cases) EXPECT_EQ(c.got, c.want) << c.what;
}

}  // namespace
