// The statistics' name comparison: ASCII letters without regard to case, other bytes by value.
#include <gtest/gtest.h>

#include "common/NameCompare.h"

namespace {

int Sign(int v) { return (v > 0) - (v < 0); }

TEST(NameCompare, OrdersNames) {
    struct Case {
        const char* a;
        const char* b;
        int sign;
    } cases[] = {
        {"Main.ASM", "main.asm", 0},
        {"a.c", "B.c", -1},
        {"b", "A", 1},
        {"abc", "ab", 1},
        {nullptr, "", 0},
        {nullptr, "a", -1},
        {"_x", "ax", -1},              // '_' (0x5F) before 'a' (0x61), as lower case compares
        {"Z", "_", 1},                 // 'z' after '_'
        {"\xc3\x84", "\xc3\xa4", -1},  // non-ASCII letters keep their byte order: Ä before ä
        {"\xc3\xa4", "z", 1},
    };
    for (const Case& c : cases) {
        EXPECT_EQ(Sign(CompareNames(c.a, c.b)), c.sign) << (c.a ? c.a : "null") << " / " << c.b;
        EXPECT_EQ(Sign(CompareNames(c.b, c.a)), -c.sign) << c.b;
        EXPECT_EQ(NamesEqual(c.a, c.b), c.sign == 0);
    }
}

}  // namespace
