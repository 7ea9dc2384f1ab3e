// "WPAM": period and plain items read back by their layouts; every item decodes from its first
// sample and step index with the 63-step codec to the decoded-back words.
#include <gtest/gtest.h>

#include <cmath>
#include <string>
#include <vector>

#include "SoundBuilder.h"
#include "audio/ADPCMEncDec.h"
#include "audio/PamFile.h"
#include "common/LeBytes.h"
#include "test_support.h"

using namespace sound_builder;
using testing_support::ReadFileBytes;
using testing_support::TempDir;

// Per the cases, 0 to 3 pass through, 4 to 127 clip to 3, and bytes with the top bit set (128 and
// 255 here) give 0.
TEST(PamFile, MarkBytesBecomeTwoBitFields) {
    // Copy counts: a dropped period (-1 stored as 255) and 0 are 0, more than 3 copies are 3.
    const struct {
        uint8_t mark, field;
    } cases[] = {{0, 0}, {1, 1}, {2, 2}, {3, 3}, {4, 3}, {127, 3}, {255, 0}, {128, 0}};
    for (const auto& c : cases) EXPECT_EQ(C_PamFile::MarkField(c.mark), c.field) << int(c.mark);
}

// Saves a sound, then walks the item stream by hand, decoding each item with the codec and
// comparing the result with the words the file stores as decoded back.
TEST(PamFile, ItemsDecodeFromTheirFirstSampleAndStep) {
    // A voiced stretch of 100-sample periods between two quiet stretches.
    std::vector<uint16_t> samples(3000, 2048);
    // The two sines together stay within 1300 of 2048, so the voiced part fits in 12 bits.
    for (size_t i = 600; i < 2400; ++i)
        samples[i] = static_cast<uint16_t>(2048 + std::lround(900 * std::sin(2 * M_PI * i / 100.0) +
                                                              400 * std::sin(2 * M_PI * i / 50.0)));
    SoundRef sound(ChipSound(samples));
    sound->GetActionEventMgr()->AddEventBySamplePos(7, 1000, nullptr, 3);
    TempDir dir;
    const std::string path = dir.file("p.pam");
    ASSERT_TRUE(SaveWith<C_PamFile>(sound.get(), path));
    const std::vector<uint8_t> f = ReadFileBytes(path);
    ASSERT_EQ(std::string(f.begin(), f.begin() + 4), "WPAM");
    // The stream's byte count sits at 72 and the stream starts at 76; the decoded words' offset
    // sits at 48 and their count at 52.
    const uint32_t n = le::Get32(f.data() + 72), at0 = le::Get32(f.data() + 48);
    const std::vector<uint8_t> s(f.begin() + 76, f.begin() + 76 + n);
    std::vector<uint16_t> decoded;
    for (uint32_t i = 0; i < le::Get32(f.data() + 52); ++i) decoded.push_back(le::Get16(f.data() + at0 + 2 * i));
    ASSERT_EQ(decoded.size(), samples.size());

    C_ADPCMEncDec codec(12, 63);
    codec.Reset();
    size_t at = 0, position = 0;
    int periods = 0, plains = 0, events = 0;
    // A zero header byte ends the stream.
    while (at < s.size() && s[at] != 0) {
        const uint8_t b0 = s[at];
        const bool period = b0 & 2, withEvent = b0 & 1;
        int first = 0, step = 0;
        bool silent = false;
        // A period item's header is 4 bytes, plus a fifth with the first sample's high eight bits
        // unless step index 63 marks it silent; the first sample's low nibble comes from byte 3's
        // high nibble.
        if (period) {
            ++periods;
            step = b0 >> 2;
            silent = step == 63;
            first = s[at + 3] >> 4;
            at += 4;
            if (!silent) first |= s[at++] << 4;
        } else {
            ASSERT_TRUE(b0 & 4);
            ++plains;
            first = (b0 >> 4) | (s[at + 1] << 4);
            step = s[at + 2];
            at += 3;
        }
        // The two event bytes are 3 then 7, the last and first values given to
        // AddEventBySamplePos, and the item carrying them must span sample 1000.
        if (withEvent) {
            EXPECT_EQ(s[at], 3);
            EXPECT_EQ(s[at + 1], 7);
            at += 2;
            ++events;
            EXPECT_LE(position, 1000u);
        }
        // The stored byte is the length less one, so an item holds 1 to 256 samples.
        const size_t length = s[at++] + 1u;
        ASSERT_LE(position + length, decoded.size());
        if (silent) {
            for (size_t k = 0; k < length; ++k) {
                ASSERT_EQ(decoded[position + k], 2048);
            }
        } else {
            ASSERT_EQ(decoded[position], first) << position;
            int value = first - 2048;
            for (size_t k = 1; k < length; ++k) {
                // Codes for samples 1 onward, two per byte with the high nibble first: a
                // 100-sample item has 99 codes in 50 bytes, the length / 2 the cursor then moves.
                const int code = (s[at + (k - 1) / 2] >> ((k - 1) % 2 ? 0 : 4)) & 15;
                value = codec.Reconstruct(value, code, step);
                ASSERT_EQ(decoded[position + k], value + 2048) << position + k;
            }
            at += length / 2;
        }
        if (withEvent) {
            EXPECT_GE(position + length, 1001u);
        }
        position += length;
    }
    // Exactly one byte, the zero end byte, follows the last item.
    ASSERT_EQ(at + 1, s.size());  // the end byte
    EXPECT_EQ(position, samples.size());
    EXPECT_GT(periods, 10);
    EXPECT_GT(plains, 0);
    EXPECT_EQ(events, 1);

    C_PamFile file;
    ASSERT_EQ(file.Load(path.c_str(), 1, nullptr), 1);
    EXPECT_EQ(file.GetFormatId(), 24);
}
