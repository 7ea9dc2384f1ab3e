#include "common/LeBytes.h"

#include <gtest/gtest.h>

TEST(LeBytes, WriteThenReadBack) {
    LeWriter w;
    w.Tag("RIFF");
    w.U32(0x12345678);
    w.U16(0xBEEF);
    w.I16(-2);
    w.U8(7);
    w.Patch16(4, 0xAAAA);
    const auto& b = w.Buffer();
    ASSERT_EQ(b.size(), 13u);
    EXPECT_EQ(b[4], 0xAA);
    EXPECT_EQ(b[6], 0x34);
    LeReader r(b.data(), b.size());
    std::string tag;
    uint32_t v32;
    uint16_t v16;
    int16_t i16;
    uint8_t v8;
    ASSERT_TRUE(r.Tag(tag) && r.U32(v32) && r.U16(v16) && r.I16(i16) && r.U8(v8));
    EXPECT_EQ(tag, "RIFF");
    EXPECT_EQ(v32, 0x1234AAAAu);
    EXPECT_EQ(v16, 0xBEEF);
    EXPECT_EQ(i16, -2);
    EXPECT_EQ(v8, 7);
    EXPECT_TRUE(r.Ok());
}

TEST(LeBytes, ReadPastEndFailsAndMarksBad) {
    const uint8_t data[3] = {1, 2, 3};
    LeReader r(data, sizeof data);
    uint32_t v;
    EXPECT_FALSE(r.U32(v));
    EXPECT_FALSE(r.Ok());
    EXPECT_EQ(r.Position(), 0u);
    LeReader r2(data, sizeof data);
    EXPECT_FALSE(r2.Skip(4));
    EXPECT_TRUE(LeReader(data, 3).Skip(3));
}
