// "WEMM": the frames of the enhanced MDPCM container, rebuilt into the codec's own stream, decode
// with the codec to the decoded-back words; each frame carries the sample before it (>> 4).
#include <gtest/gtest.h>

#include <cmath>
#include <string>
#include <vector>

#include "testkit/SoundBuilder.h"
#include "audio/formats/EmmFile.h"
#include "audio/codecs/mdpcm/EnhancedMDPCMCodec.h"
#include "common/LeBytes.h"
#include "test_support.h"

using namespace sound_builder;
using testing_support::ReadFileBytes;
using testing_support::TempDir;

TEST(EmmFile, FramesDecodeWithTheEnhancedCodec) {
    std::vector<uint16_t> samples(65 * 5);
    for (size_t i = 0; i < samples.size(); ++i)
        samples[i] = static_cast<uint16_t>(2048 + std::lround(900 * std::sin(i * 0.13) * std::sin(i * 0.011)));
    TempDir dir;
    SoundRef sound(ChipSound(samples));
    sound->GetActionEventMgr()->AddEventBySamplePos(3, 100, nullptr, 1);
    const std::string path = dir.file("f.emm");
    ASSERT_TRUE(SaveWith<C_EmmFile>(sound.get(), path));
    const std::vector<uint8_t> f = ReadFileBytes(path);
    ASSERT_EQ(std::string(f.begin(), f.begin() + 4), "WEMM");
    const uint32_t n = le::Get32(f.data() + 72), at0 = le::Get32(f.data() + 48), words = le::Get32(f.data() + 52);
    const std::vector<uint8_t> s(f.begin() + 76, f.begin() + 76 + n);
    std::vector<uint16_t> decoded;
    for (uint32_t i = 0; i < words; ++i) decoded.push_back(le::Get16(f.data() + at0 + 2 * i));

    // Frame items: codes 0/1 long (with event), 2/3 short; byte 0 bits 3-6 the scale index.
    std::vector<uint8_t> codec;
    std::vector<uint8_t> previous;
    int events = 0;
    size_t at = 0;
    while (at < s.size() && (s[at] & 7) <= 3) {
        const uint8_t code = s[at] & 7;
        const bool isLong = code <= 1, withEvent = code % 2 == 1;
        const int count = isLong ? 65 : 17;
        codec.push_back(static_cast<uint8_t>((isLong ? 1 : 0) | ((s[at] >> 3) & 15) << 1));
        previous.push_back(s[at + 1]);
        at += 2;
        if (withEvent) {
            EXPECT_EQ(le::Get16(s.data() + at), (3 << 8) | (1 << 2));
            at += 2;
            ++events;
        }
        for (int g = 0; g < count; g += 8, at += 5)
            for (int i = 0; i < 8 && g + i < count; ++i) {
                const int magnitude = (s[at + 1 + i / 2] >> (i % 2 ? 4 : 0)) & 15;
                codec.push_back(static_cast<uint8_t>((s[at] >> i) & 1 ? -magnitude : magnitude));
            }
    }
    codec.push_back(255);
    EXPECT_EQ(events, 1);
    ASSERT_GE(previous.size(), 5u);
    C_EnhancedMDPCMCodec reference(0, 8);
    reference.SetEndByte(255);
    std::vector<uint16_t> back(decoded.size());
    const uint32_t got = reference.Decode(65, 17, codec.data(), static_cast<uint32_t>(codec.size()), back.data(),
                                          static_cast<uint32_t>(back.size()), 2047, nullptr);
    ASSERT_GE(got, 65u * 5);
    for (uint32_t i = 0; i < got; ++i) ASSERT_EQ(back[i], decoded[i]) << i;
    // Byte 1 of a frame is the sample before it; the first frame follows the fill value 2047.
    EXPECT_EQ(previous[0], 2047 >> 4);
    EXPECT_EQ(previous[1], decoded[64] >> 4);
}
