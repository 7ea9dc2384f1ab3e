/*
 * Tests the little-endian byte writer and reader. The cases are a write then read-back round trip,
 * patching bytes already written, reads past the end that fail, and one templated field list that
 * drives either class so that writing and reading follow the same layout.
 */
#include "common/LeBytes.h"

#include <gtest/gtest.h>

TEST(LeBytes, WriteThenReadBack) {
    LeWriter w;
    w.Tag("RIFF");
    w.U32(0x12345678);
    w.U16(0xBEEF);
    w.I16(-2);
    w.U8(7);
    // Offset 4 holds the low half of the U32 that follows the 4-byte tag, so 0x12345678 becomes
    // 0x1234AAAA while byte 6 keeps 0x34.
    w.Patch16(4, 0xAAAA);
    const auto& b = w.Buffer();
    // 4 tag bytes + 4 + 2 + 2 + 1 = 13.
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
    // The failed read consumes nothing and leaves the reader not Ok.
    EXPECT_FALSE(r.U32(v));
    EXPECT_FALSE(r.Ok());
    EXPECT_EQ(r.Position(), 0u);
    LeReader r2(data, sizeof data);
    EXPECT_FALSE(r2.Skip(4));
    // Skipping to exactly the end succeeds.
    EXPECT_TRUE(LeReader(data, 3).Skip(3));
}

namespace {

struct S_Sample {
    std::string tag;
    uint16_t version = 0;
    int16_t level = 0;
    uint8_t flags[3] = {};
    uint32_t size = 0;
};

// One field list walked by the writer and by the reader.
template <class Io, class Header>
void Fields(Io& io, Header& h) {
    io.Tag(h.tag);
    io.U16(h.version);
    // Two zero bytes on writing, as expected shows after version.
    io.Pad(2);
    io.I16(h.level);
    io.Bytes(h.flags, sizeof h.flags);
    io.U32(h.size);
}

}  // namespace

TEST(LeBytes, OneFieldListReadsWhatItWrote) {
    const S_Sample in{"WAVE", 0x0110, -3, {1, 2, 3}, 0xA1B2C3D4};
    LeWriter w;
    Fields(w, in);
    EXPECT_TRUE(w.Ok());
    // level -3 as int16 is 0xFFFD, stored low byte first as FD FF.
    const std::vector<uint8_t> expected = {'W',  'A', 'V', 'E', 0x10, 0x01, 0,    0,   0xFD,
                                           0xFF, 1,   2,   3,   0xD4, 0xC3, 0xB2, 0xA1};
    ASSERT_EQ(w.Buffer(), expected);

    S_Sample out;
    LeReader r(expected.data(), expected.size());
    Fields(r, out);
    ASSERT_TRUE(r.Ok());
    EXPECT_EQ(r.Remaining(), 0u);
    EXPECT_EQ(out.tag, in.tag);
    EXPECT_EQ(out.version, in.version);
    EXPECT_EQ(out.level, in.level);
    EXPECT_EQ(out.flags[2], 3);
    EXPECT_EQ(out.size, in.size);

    // One byte short: the field list fails instead of reading on.
    LeReader shortReader(expected.data(), expected.size() - 1);
    S_Sample cut;
    Fields(shortReader, cut);
    EXPECT_FALSE(shortReader.Ok());
}
