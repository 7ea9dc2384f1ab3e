// The free-frame MDPCM coders: frames of even length with the step index in every unit, the
// fade-out of the last frame, the tail back to the midpoint (also from values the tables never
// reach), the size bounds, and speech through both coders.
#include <gtest/gtest.h>

#include <cmath>
#include <cstdlib>
#include <vector>

#include "audio/codecs/mdpcm/FreeFrameMdpcm.h"

namespace {

// The subclass reaches the coder's m_value, m_units and WriteTail, so the tail can be started from
// any value and unit count.
struct FreeFrameMdpcmProbe : C_MdpcmCodecFreeFrameSize {
    // unitsBefore counts the units already written, because the tail pads the total to a multiple
    // of 4.
    std::vector<uint8_t> Tail(int from, uint32_t unitsBefore) {
        std::vector<uint8_t> out;
        m_value = from;
        m_units = unitsBefore;
        WriteTail(out);
        return out;
    }
};

// Each sample takes one two-byte unit, an index byte and then a code byte, so units.size() / 2
// samples is room enough.
std::vector<uint16_t> FreeFrameMdpcmDecode(const C_MdpcmCodecFreeFrameSize& codec, const std::vector<uint8_t>& units,
                                           int initial) {
    std::vector<uint16_t> out(units.size() / 2);
    out.resize(codec.Decode(units.data(), static_cast<uint32_t>(units.size()), out.data(),
                            static_cast<uint32_t>(out.size()), initial, nullptr));
    return out;
}

TEST(FreeFrameMdpcm, TableAndBounds) {
    C_MdpcmCodecFreeFrameSize codec;
    EXPECT_EQ(codec.Threshold(0), 247);
    EXPECT_EQ(codec.Step(0), 16);
    EXPECT_EQ(codec.Step(1), 24);
    EXPECT_EQ(codec.Threshold(14), 1983);
    EXPECT_EQ(codec.Step(14), 128);
    EXPECT_EQ(codec.Threshold(15), 3967);
    EXPECT_EQ(codec.Step(15), 256);
    // GetEncodedSize is 64 plus 2 bytes for each sample after rounding up to even (5 gives 64 + 2
    // x 6 = 76), and GetUnitBound is half of that.
    const uint32_t sizes[][3] = {{0, 64, 32}, {5, 76, 38}, {64, 192, 96}, {65, 196, 98}};
    for (const auto& s : sizes) {
        EXPECT_EQ(C_MdpcmCodecFreeFrameSize::GetEncodedSize(s[0]), s[1]) << s[0];
        EXPECT_EQ(C_MdpcmCodecFreeFrameSize::GetUnitBound(s[0]), s[2]) << s[0];
    }
}

TEST(FreeFrameMdpcm, OddFramesGetOneMoreUnit) {
    const std::vector<uint16_t> five = {2100, 2200, 2300, 2400, 2500};
    C_MdpcmCodecFreeFrameSize plain;
    std::vector<uint8_t> units;
    // Five samples are padded to six units, which is 12 bytes.
    EXPECT_EQ(plain.Encode(5, five.data(), units, 2048, false, nullptr), 12u);
    const std::vector<uint16_t> back = FreeFrameMdpcmDecode(plain, units, 2048);
    ASSERT_EQ(back.size(), 6u);
    // The error stays within half the step of the frame's one index.
    for (int i = 0; i < 5; ++i) EXPECT_NEAR(back[i], five[i], plain.Step(units[0]) / 2) << i;
    // units[10] is the index byte of the sixth unit, the added sample.
    EXPECT_NEAR(back[5], 2048, plain.Step(units[10]) / 2) << "the added sample is the midpoint";
    for (size_t i = 0; i < units.size(); i += 2) EXPECT_EQ(units[i], units[0]) << "one frame, one index";

    C_WNMdpcmCodecFreeFrameSize wn;
    std::vector<uint8_t> wnUnits;
    EXPECT_EQ(wn.Encode(5, five.data(), wnUnits, 2048, false, nullptr), 12u);
    const std::vector<uint16_t> wnBack = FreeFrameMdpcmDecode(wn, wnUnits, 2048);
    ASSERT_EQ(wnBack.size(), 6u);
    // The WN coder's added sample repeats 2500 rather than returning to the midpoint.
    EXPECT_NEAR(wnBack[5], 2500, 130) << "the added sample repeats the last";
}

TEST(FreeFrameMdpcm, LastFrameFadesOut) {
    // Gains 1, 2/3, 1/3, 0 over a 4-sample last frame: 2352 + 304 x gain, truncated.
    const std::vector<uint16_t> flat(4, 2352);
    C_MdpcmCodecFreeFrameSize codec;
    std::vector<uint8_t> units;
    codec.Encode(4, flat.data(), units, 2352, true, nullptr);
    const std::vector<uint16_t> back = FreeFrameMdpcmDecode(codec, units, 2352);
    ASSERT_GE(back.size(), 4u);
    // For example, 2048 + 304 x 2/3 = 2250.67 truncates to 2250, and 2048 + 304 x 1/3 gives 2149.
    const int faded[4] = {2352, 2250, 2149, 2048};
    for (int i = 0; i < 4; ++i) EXPECT_NEAR(back[i], faded[i], codec.Step(units[0]) / 2) << i;
    EXPECT_EQ(back.back(), 2048) << "the tail ends on the midpoint";
    EXPECT_EQ(units.size() % 8, 0u) << "the units come in fours";
}

TEST(FreeFrameMdpcm, TailToTheMidpoint) {
    FreeFrameMdpcmProbe probe;
    // From 2056: [1][-1] to 2032, [1][0] (odd unit count), [0][1] to 2048, [0][0] to a multiple
    // of 4 units, then four zero units.
    const std::vector<uint8_t> want = {1, 0xFF, 1, 0, 0, 1, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0};
    // The start value of 2056 comes from the comment above, and LastValue reports where the tail
    // stopped.
    EXPECT_EQ(probe.Tail(2056, 4), want);
    EXPECT_EQ(probe.LastValue(), 2048);

    struct Case {
        int from;
        int within;  // how near 2048 the tail gets
    } const cases[] = {{2040, 0}, {1000, 0}, {4088, 0}, {2052, 8}, {2047, 8}, {1, 8}};
    for (const Case& c : cases) {
        std::vector<uint8_t> tail = probe.Tail(c.from, 0);
        EXPECT_EQ(tail.size() % 8, 0u) << c.from;
        EXPECT_LE(std::abs(probe.LastValue() - 2048), c.within) << c.from;
        int value = c.from;
        // The loop replays each unit as code x Step(index) from the start value; the sum must come
        // out at LastValue.
        for (size_t i = 0; i < tail.size(); i += 2) value += static_cast<int8_t>(tail[i + 1]) * probe.Step(tail[i]);
        EXPECT_EQ(value, probe.LastValue()) << "the units say where the tail stopped";
    }
    // A whole encode from a value off the 8-grid ends too.
    const std::vector<uint16_t> s = {2300, 2301, 2302};
    C_MdpcmCodecFreeFrameSize codec;
    std::vector<uint8_t> units;
    // The start 2047 lies one below the midpoint, off the 8-grid, and the fading last frame still
    // has to end near 2048.
    codec.Encode(3, s.data(), units, 2047, true, nullptr);
    EXPECT_LE(std::abs(codec.LastValue() - 2048), 8);
}

TEST(FreeFrameMdpcm, DecodeStopsAtAnIndexOutsideTheTable) {
    C_MdpcmCodecFreeFrameSize codec;
    const std::vector<uint8_t> units = {0, 1, 15, 0xFF, 16, 1, 0, 1};
    // {0, 1} gives 2048 + 16 and {15, 0xFF} adds -256. Index 16 lies past the 16-entry table, so
    // decoding stops there and the final {0, 1} is never read.
    EXPECT_EQ(FreeFrameMdpcmDecode(codec, units, 2048), (std::vector<uint16_t>{2064, 2048 + 16 - 256}));
}

TEST(FreeFrameMdpcm, SpeechLikeSignalThroughBothCoders) {
    std::vector<uint16_t> s(4000);
    for (size_t i = 0; i < s.size(); ++i)
        s[i] = static_cast<uint16_t>(2048 + std::lround(700 * std::sin(i * 0.09) + 300 * std::sin(i * 0.31)));
    for (int which = 0; which < 2; ++which) {
        C_MdpcmCodecFreeFrameSize plain;
        C_WNMdpcmCodecFreeFrameSize wn;
        // which = 1 runs the WN coder through a reference to the base class.
        C_MdpcmCodecFreeFrameSize& codec = which ? static_cast<C_MdpcmCodecFreeFrameSize&>(wn) : plain;
        std::vector<uint8_t> units;
        const uint32_t bytes = codec.Encode(static_cast<uint32_t>(s.size()), s.data(), units, 2048, false, nullptr);
        // The encoded size must stay within the bound that callers use for buffers.
        EXPECT_LE(bytes, C_MdpcmCodecFreeFrameSize::GetEncodedSize(static_cast<uint32_t>(s.size())));
        const std::vector<uint16_t> back = FreeFrameMdpcmDecode(codec, units, 2048);
        ASSERT_EQ(back.size(), s.size()) << which;
        double signal = 0, noise = 0;
        for (size_t i = 0; i < s.size(); ++i) {
            signal += (s[i] - 2048.0) * (s[i] - 2048.0);
            noise += (double(back[i]) - s[i]) * (double(back[i]) - s[i]);
        }
        EXPECT_GT(10 * std::log10(signal / noise), 20.0) << which;
    }
}

}  // namespace
