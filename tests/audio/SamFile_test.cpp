// "WSAM": blocks of 1024 pairs and a partial block, the channels' codes interleaved in nibbles;
// each channel's codes decode from the block's first sample and step to the decoded-back pairs.
#include <gtest/gtest.h>

#include <cmath>
#include <string>
#include <vector>

#include "SoundBuilder.h"
#include "audio/ADPCMEncDec.h"
#include "audio/SamFile.h"
#include "audio/WavData.h"
#include "common/LeBytes.h"
#include "test_support.h"

using namespace sound_builder;
using testing_support::ReadFileBytes;
using testing_support::TempDir;

namespace {

// The whole saved file, its item stream, and the words the file stores as decoded back (two per
// pair).
struct S_Saved {
    std::vector<uint8_t> file, stream;
    std::vector<uint16_t> decoded;
};

// Reads the same offsets as the "WPAM" test: stream length at 72 with the stream from 76, decoded
// offset at 48 and word count at 52, so 1500 pairs give 3000 words.
S_Saved Save(I_WavData* sound, const std::string& path) {
    S_Saved s;
    EXPECT_TRUE(SaveWith<C_SamFile>(sound, path));
    s.file = ReadFileBytes(path);
    const uint32_t n = le::Get32(s.file.data() + 72), at = le::Get32(s.file.data() + 48);
    s.stream.assign(s.file.begin() + 76, s.file.begin() + 76 + n);
    for (uint32_t i = 0; i < le::Get32(s.file.data() + 52); ++i) s.decoded.push_back(le::Get16(s.file.data() + at + 2 * i));
    return s;
}

// A 12-bit sine of amplitude 1000 around 2048, f radians per sample.
uint16_t Wave(size_t i, double f) { return static_cast<uint16_t>(2048 + std::lround(1000 * std::sin(i * f))); }

}  // namespace

TEST(SamFile, A1500PairRunIsAFullAndAPartialBlockThatDecodePerChannel) {
    std::vector<uint32_t> raw;
    for (size_t i = 0; i < 1500; ++i) raw.insert(raw.end(), {Wave(i, 0.05), Wave(i, 0.11)});
    Format stereo = Chip12();
    stereo.channels = 2;
    SoundRef sound(FromRaw(stereo, raw));
    TempDir dir;
    const S_Saved s = Save(sound.get(), dir.file("a.sam"));
    ASSERT_EQ(std::string(s.file.begin(), s.file.begin() + 4), "WSAM");
    EXPECT_EQ(le::Get16(s.file.data() + 8), 2);
    // A full block is a 5-byte header plus one code byte per pair after the first (5 + 1023 =
    // 1028); the partial block has a 6-byte header (6 + 475 = 481); two zero bytes end the stream.
    ASSERT_EQ(s.stream.size(), 1028u + 481u + 2u);
    // The low two bits of a block's first byte give its kind: 3 for a full 1024-pair block, 1 for
    // a partial one, whose pair count less one sits in the next byte's low two bits and the byte
    // after (1 << 8 | 219 = 475 would read as 476 pairs).
    EXPECT_EQ(s.stream[0] & 3, 3);
    EXPECT_EQ(s.stream[1028] & 3, 1);
    EXPECT_EQ(((s.stream[1029] & 3) << 8) | s.stream[1030], 475);
    EXPECT_EQ(le::Get16(s.stream.data() + 1509), 0);
    ASSERT_EQ(s.decoded.size(), 3000u);

    // Each channel of each block, decoded from its first sample and step index.
    struct Block {
        size_t at, header, pairs, first;
    } blocks[] = {{0, 5, 1024, 0}, {1028, 6, 476, 1024}};
    C_ADPCMEncDec codec(12, 64);
    codec.Reset();
    double signal = 0, noise = 0;
    for (const Block& b : blocks) {
        const uint8_t* h = s.stream.data() + b.at;
        const uint8_t* first = h + b.header - 3;
        // The three bytes before the codes hold both first samples: byte 0 their low nibbles (left
        // high, right low), bytes 1 and 2 the left and right high eight bits.
        const int l0 = (first[0] >> 4) | (first[1] << 4), r0 = (first[0] & 15) | (first[2] << 4);
        int value[2] = {l0 - 2048, r0 - 2048}, step[2] = {h[0] >> 2, h[1] >> 2};
        EXPECT_EQ(s.decoded[2 * b.first], l0);
        EXPECT_EQ(s.decoded[2 * b.first + 1], r0);
        for (size_t k = 1; k < b.pairs; ++k) {
            // One byte per pair after the first: the left code in the high nibble, the right in
            // the low.
            const uint8_t codes = h[b.header + k - 1];
            for (int c = 0; c < 2; ++c) {
                value[c] = codec.Reconstruct(value[c], c == 0 ? codes >> 4 : codes & 15, step[c]);
                ASSERT_EQ(s.decoded[2 * (b.first + k) + c], value[c] + 2048) << k << " " << c;
            }
        }
    }
    for (size_t i = 0; i < raw.size(); ++i) {
        signal += std::pow(raw[i] - 2048.0, 2);
        noise += std::pow(double(raw[i]) - s.decoded[i], 2);
    }
    // The ratio over all 3000 words, with signal measured from the midpoint, must beat 20 dB.
    EXPECT_GT(10 * std::log10(signal / noise), 20.0);

    C_SamFile file;
    ASSERT_EQ(file.Load(dir.file("a.sam").c_str(), 1, nullptr), 1);
    EXPECT_EQ(file.GetFormatId(), 41);
    EXPECT_EQ(file.GetWavData()->GetWavInfo()->GetChannels(), 2);
}

TEST(SamFile, AMonoSourceHasEqualChannelsAndAnEventCarriesItsPair) {
    std::vector<uint16_t> samples;
    for (size_t i = 0; i < 300; ++i) samples.push_back(Wave(i, 0.07));
    SoundRef sound(ChipSound(samples));
    sound->GetActionEventMgr()->AddEventBySamplePos(2, 199, nullptr, 3);
    TempDir dir;
    const S_Saved s = Save(sound.get(), dir.file("m.sam"));
    // A partial block of 199 pairs, the block header, a partial block of 100 pairs, the end.
    ASSERT_EQ(s.stream.size(), (199u + 5) + 5 + (100 + 5) + 2);
    for (size_t at : {size_t{0}, size_t{209}}) {
        const uint8_t* h = s.stream.data() + at;
        // With both channels equal, the two step indices, the two first-sample nibbles, the two
        // high bytes and both nibbles of every code byte must match.
        EXPECT_EQ(h[0] >> 2, h[1] >> 2);
        EXPECT_EQ(h[3] >> 4, h[3] & 15);
        EXPECT_EQ(h[4], h[5]);
        // Pair count less one, from the low two bits of the second byte and the third byte.
        const size_t pairs = ((h[1] & 3) << 8 | h[2]) + 1;
        for (size_t k = 0; k + 1 < pairs; ++k) ASSERT_EQ(h[6 + k] >> 4, h[6 + k] & 15) << k;
    }
    // The event item: low bits 2 mark it with 3 above them, then the byte 2, then pair 199 in the
    // same three-byte first-sample layout.
    const uint8_t* e = s.stream.data() + 204;
    EXPECT_EQ(e[0], (3 << 2) | 2);
    EXPECT_EQ(e[1], 2);
    EXPECT_EQ((e[2] >> 4) | (e[3] << 4), samples[199]);
    EXPECT_EQ((e[2] & 15) | (e[4] << 4), samples[199]);
    ASSERT_EQ(s.decoded.size(), 600u);
    EXPECT_EQ(s.decoded[398], samples[199]);
    EXPECT_EQ(s.decoded[399], samples[199]);
}
