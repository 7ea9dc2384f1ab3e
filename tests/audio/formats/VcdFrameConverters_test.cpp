// The frame converters: CLP frame files to chip frames with their mark words, kit frame files to
// the MCLP stream with mark blocks. Frame files are built word by word here.
#include <gtest/gtest.h>

#include <cstdio>
#include <vector>

#include "ByteFields.h"
#include "tests/audio/FrameFileRun.h"
#include "audio/formats/VcdFrameConverters.h"

namespace {

using Bytes = std::vector<uint8_t>;

using testing_support::Append16;

// One CLP frame record of a mode: w0-w3, then the stage words 0x1000 + k.
Bytes ClpRecord(int mode, uint16_t w0, uint16_t w1, uint16_t w2, uint16_t w3) {
    Bytes b;
    for (uint16_t w : {w0, w1, w2, w3}) Append16(b, w);
    for (int k = 0; k < 3 * mode; ++k) Append16(b, static_cast<uint16_t>(0x1000 + k));
    return b;
}

Bytes Repeat(const Bytes& record, int times) {
    Bytes b;
    for (int i = 0; i < times; ++i) b.insert(b.end(), record.begin(), record.end());
    return b;
}

// A converter's ConvertStream over the bytes: its result and what it wrote.
template <class Converter>
std::pair<int, Bytes> VcdFrameConvertersConvert(const Bytes& frames, int mode, uint32_t start,
                                                const std::vector<S_McmdEntry>& events) {
    return RunOverFrames(frames, [&](std::FILE* in, std::FILE* out) {
        return Converter().ConvertStream(in, out, mode, start, events.data(), static_cast<int>(events.size()));
    });
}

S_McmdEntry McmdEvent(uint32_t position, uint8_t main, uint8_t sub) { return {position, main, sub}; }

}  // namespace

TEST(VcdToClpFrame, HeaderWordsTakeTheFrameFileFields) {
    // w0: speech bit, subframe-0 lag code 0x1A5, subframe-1 delta 0x13; w2: LSF 3 = 0x42, subframe-2
    // delta 0x0C; w3: gains 0x5A5A (bit 15 is not a gain bit).
    const uint16_t w0 = 1 | 0x1A5 << 1 | 0x13 << 10, w1 = 0xBEEF, w2 = 0x42 | 0x0C << 8, w3 = 0xDA5A;
    for (int mode : {1, 2, 3}) {
        SCOPED_TRACE(mode);
        auto [result, out] = VcdFrameConvertersConvert<C_VcdToClpFrame>(ClpRecord(mode, w0, w1, w2, w3), mode, 0, {});
        ASSERT_EQ(result, 1);
        ASSERT_EQ(out.size(), 8u + 6u * mode);
        EXPECT_EQ(testing_support::U16At(out, 0), 0x0C | 0x13 << 5 | 0 << 10 | mode << 13);
        EXPECT_EQ(testing_support::U16At(out, 2), 0xBEEF);
        EXPECT_EQ(testing_support::U16At(out, 4), 0x42 | 0xA5 << 8);
        EXPECT_EQ(testing_support::U16At(out, 6), 1 | 0x5A5A << 1);
        for (int k = 0; k < 3 * mode; ++k) EXPECT_EQ(testing_support::U16At(out, 8 + 2 * k), 0x1000 + k);
    }
}

TEST(VcdToClpFrame, EventsGoToTheFrameWhoseWindowHoldsThem) {
    // Frames start at 1000, 1192 and 1384 (the last). Windows: [968, 1159], [1160, 1351],
    // [1352, 1575].
    const std::vector<S_McmdEntry> events = {
        McmdEvent(900, 9, 9),      // before the first window: not written
        McmdEvent(980, 1, 2),      // 20 before frame 0: slot (12 / 64) = 0
        McmdEvent(1150, 3, 4),     // 150 after frame 0: slot (182 / 64) = 2
        McmdEvent(1170, 5, 6),     // 170 after frame 0: frame 1, slot (10 / 64) = 0
        McmdEvent(1575, 7, 0x48),  // 191 after the last frame's start: slot min(223 / 64, 2) = 2, sub 6 bits
        McmdEvent(1576, 9, 9),     // past the last window: not written
    };
    auto [result, out] =
        VcdFrameConvertersConvert<C_VcdToClpFrame>(Repeat(ClpRecord(1, 1, 0, 0, 0), 3), 1, 1000, events);
    ASSERT_EQ(result, 1);
    // CLP1 frames are 14 bytes and 2 per mark word.
    ASSERT_EQ(out.size(), 3 * 14u + 4 * 2u);
    EXPECT_EQ(testing_support::U16At(out, 0) >> 10 & 7, 2);
    EXPECT_EQ(testing_support::U16At(out, 14), 1 | 2 << 8 | 0 << 14);
    EXPECT_EQ(testing_support::U16At(out, 16), 3 | 4 << 8 | 2 << 14);
    EXPECT_EQ(testing_support::U16At(out, 18) >> 10 & 7, 1);
    EXPECT_EQ(testing_support::U16At(out, 18 + 14), 5 | 6 << 8 | 0 << 14);
    EXPECT_EQ(testing_support::U16At(out, 34) >> 10 & 7, 1);
    EXPECT_EQ(testing_support::U16At(out, 34 + 14), 7 | 0x08 << 8 | 2 << 14);
}

TEST(VcdToClpFrame, AWindowCarriesAtMostSevenMarks) {
    std::vector<S_McmdEntry> events;
    for (uint8_t i = 0; i < 8; ++i) events.push_back(McmdEvent(10u * i, i, 0));
    auto [result, out] = VcdFrameConvertersConvert<C_VcdToClpFrame>(ClpRecord(3, 1, 0, 0, 0), 3, 0, events);
    ASSERT_EQ(result, 1);
    // CLP3 frames are 26 bytes and 2 per mark word; the eighth event is not written.
    ASSERT_EQ(out.size(), 26u + 7 * 2u);
    EXPECT_EQ(testing_support::U16At(out, 0) >> 10 & 7, 7);
    EXPECT_EQ(testing_support::U16At(out, 26 + 12) & 0xFF, 6);
}

TEST(VcdToClpFrame, EndsAndFailures) {
    EXPECT_EQ(VcdFrameConvertersConvert<C_VcdToClpFrame>({}, 2, 0, {}), std::make_pair(1, Bytes{}));
    // A record cut short is a read error, not the end.
    Bytes cut = ClpRecord(2, 1, 0, 0, 0);
    cut.resize(cut.size() + 7, 0);
    EXPECT_EQ(VcdFrameConvertersConvert<C_VcdToClpFrame>(cut, 2, 0, {}).first, 0);
    C_VcdToClpFrame converter;
    EXPECT_EQ(converter.ConvertFile("/nonexistent/frames", "/nonexistent/out", 1, 0, nullptr, 0), 0);
}

TEST(VcdToMclpFrame, CopiesFramesWithMarkBlocks) {
    Bytes frames;
    Append16(frames, 6);                                  // frame size
    Append16(frames, 192);                                // samples per frame
    const Bytes longFrame = {0x15, 1, 2, 3, 4, 5, 6, 7};  // low nibble 5: two bytes more
    const Bytes plainFrame = {0x01, 9, 9, 9, 9, 9};
    for (const Bytes* f : {&longFrame, &plainFrame}) frames.insert(frames.end(), f->begin(), f->end());
    const std::vector<S_McmdEntry> events = {McmdEvent(499, 9, 9), McmdEvent(500, 1, 2), McmdEvent(600, 3, 4),
                                             McmdEvent(692, 5, 6), McmdEvent(700, 7, 8), McmdEvent(883, 9, 10)};
    auto [result, out] = VcdFrameConvertersConvert<C_VcdToMclpFrame>(frames, 0, 500, events);
    ASSERT_EQ(result, 1);
    Bytes expected = {0x23, 0, 1, 2, 100, 3, 4, 0};  // two events: padded to an even length
    expected.insert(expected.end(), longFrame.begin(), longFrame.end());
    expected.insert(expected.end(), {0x33, 0, 5, 6, 8, 7, 8, 191, 9, 10});  // three: not padded
    expected.insert(expected.end(), plainFrame.begin(), plainFrame.end());
    EXPECT_EQ(out, expected);
}

TEST(VcdToMclpFrame, FifteenMarksAtMostAndBrokenFiles) {
    Bytes frames;
    Append16(frames, 2);
    Append16(frames, 192);
    frames.insert(frames.end(), {0x01, 0});
    std::vector<S_McmdEntry> events;
    for (uint8_t i = 0; i < 16; ++i) events.push_back(McmdEvent(i, i, 0));
    auto [result, out] = VcdFrameConvertersConvert<C_VcdToMclpFrame>(frames, 0, 0, events);
    ASSERT_EQ(result, 1);
    ASSERT_EQ(out.size(), 1 + 15 * 3 + 2u);  // 46 bytes: even without a pad byte
    EXPECT_EQ(out[0], 0xF3);

    EXPECT_EQ(VcdFrameConvertersConvert<C_VcdToMclpFrame>({6, 0}, 0, 0, {}).first, 0);  // no samples-per-frame word
    frames.push_back(0x05);                                                             // a frame cut short
    EXPECT_EQ(VcdFrameConvertersConvert<C_VcdToMclpFrame>(frames, 0, 0, {}).first, 0);
}

TEST(MarkPositionByte, ScalesLongFramesIntoAByte) {
    EXPECT_EQ(MarkPositionByte(191, 0, 191), 191);
    EXPECT_EQ(MarkPositionByte(1023, 0, 1023), 255);  // 1023 / ((1023 >> 8) + 1)
    EXPECT_EQ(MarkPositionByte(1100, 1024, 2047), 19);
}
