// "WSAM": blocks of 1024 pairs and a partial block, the channels' codes interleaved in nibbles;
// each channel's codes decode from the block's first sample and step to the decoded-back pairs.
#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <string>
#include <vector>

#include "testkit/SoundBuilder.h"
#include "testkit/SpeechLikeSignal.h"
#include "audio/codecs/adpcm/ADPCMEncDec.h"
#include "audio/formats/SamFile.h"
#include "audio/model/WavData.h"
#include "common/LeBytes.h"
#include "test_support.h"

using namespace sound_builder;
using testing_support::ReadFileBytes;
using testing_support::TempDir;

namespace {

struct S_Saved {
    std::vector<uint8_t> file, stream;
    std::vector<uint16_t> decoded;
};

S_Saved SamFileSave(I_WavData* sound, const std::string& path) {
    S_Saved s;
    EXPECT_TRUE(SaveWith<C_SamFile>(sound, path));
    s.file = ReadFileBytes(path);
    const uint32_t n = le::Get32(s.file.data() + 72), at = le::Get32(s.file.data() + 48);
    s.stream.assign(s.file.begin() + 76, s.file.begin() + 76 + n);
    for (uint32_t i = 0; i < le::Get32(s.file.data() + 52); ++i)
        s.decoded.push_back(le::Get16(s.file.data() + at + 2 * i));
    return s;
}

uint16_t Wave(size_t i, double f) { return static_cast<uint16_t>(2048 + std::lround(1000 * std::sin(i * f))); }

}  // namespace

TEST(SamFile, A1500PairRunIsAFullAndAPartialBlockThatDecodePerChannel) {
    std::vector<uint32_t> raw;
    for (size_t i = 0; i < 1500; ++i) raw.insert(raw.end(), {Wave(i, 0.05), Wave(i, 0.11)});
    Format stereo = Chip12();
    stereo.channels = 2;
    SoundRef sound(FromRaw(stereo, raw));
    TempDir dir;
    const S_Saved s = SamFileSave(sound.get(), dir.file("a.sam"));
    ASSERT_EQ(std::string(s.file.begin(), s.file.begin() + 4), "WSAM");
    EXPECT_EQ(le::Get16(s.file.data() + 8), 2);
    ASSERT_EQ(s.stream.size(), 1028u + 481u + 2u);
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
        const int l0 = (first[0] >> 4) | (first[1] << 4), r0 = (first[0] & 15) | (first[2] << 4);
        int value[2] = {l0 - 2048, r0 - 2048}, step[2] = {h[0] >> 2, h[1] >> 2};
        EXPECT_EQ(s.decoded[2 * b.first], l0);
        EXPECT_EQ(s.decoded[2 * b.first + 1], r0);
        for (size_t k = 1; k < b.pairs; ++k) {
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
    const S_Saved s = SamFileSave(sound.get(), dir.file("m.sam"));
    // A partial block of 199 pairs, the block header, a partial block of 100 pairs, the end.
    ASSERT_EQ(s.stream.size(), (199u + 5) + 5 + (100 + 5) + 2);
    for (size_t at : {size_t{0}, size_t{209}}) {
        const uint8_t* h = s.stream.data() + at;
        EXPECT_EQ(h[0] >> 2, h[1] >> 2);
        EXPECT_EQ(h[3] >> 4, h[3] & 15);
        EXPECT_EQ(h[4], h[5]);
        const size_t pairs = ((h[1] & 3) << 8 | h[2]) + 1;
        for (size_t k = 0; k + 1 < pairs; ++k) ASSERT_EQ(h[6 + k] >> 4, h[6 + k] & 15) << k;
    }
    const uint8_t* e = s.stream.data() + 204;
    EXPECT_EQ(e[0], (3 << 2) | 2);
    EXPECT_EQ(e[1], 2);
    EXPECT_EQ((e[2] >> 4) | (e[3] << 4), samples[199]);
    EXPECT_EQ((e[2] & 15) | (e[4] << 4), samples[199]);
    ASSERT_EQ(s.decoded.size(), 600u);
    EXPECT_EQ(s.decoded[398], samples[199]);
    EXPECT_EQ(s.decoded[399], samples[199]);
}

TEST(SamFile, AMonoSoundReadInPiecesGivesTheFileOfItsStereoCopy) {
    // A long mono sound is read in pieces and coded a few blocks at a time; the same sound as two
    // equal channels is copied whole. Runs of many pieces, cut by events, give the same file,
    // with a source past the spill of the decoded words.
    const std::vector<uint16_t> speech = speech_like::Make(600000, 16000, 16);
    std::vector<int32_t> mono(speech.size()), stereo(2 * speech.size());
    for (size_t i = 0; i < speech.size(); ++i) mono[i] = stereo[2 * i] = stereo[2 * i + 1] = speech[i] - 32768;
    SoundRef one(FromValues(Mono16(), mono)), two(FromValues(Stereo16(), stereo));
    for (SoundRef* s : {&one, &two}) {
        (*s)->GetActionEventMgr()->AddEventBySamplePos(1, 70001, nullptr, 1);
        (*s)->GetActionEventMgr()->AddEventBySamplePos(2, 500000, nullptr, 1);
    }
    TempDir dir;
    const S_Saved a = SamFileSave(one.get(), dir.file("mono.sam")), b = SamFileSave(two.get(), dir.file("stereo.sam"));
    EXPECT_EQ(a.decoded.size(), 2 * speech.size());
    EXPECT_TRUE(a.file == b.file) << "first difference at "
                                  << (std::mismatch(a.file.begin(), a.file.end(), b.file.begin(), b.file.end()).first -
                                      a.file.begin())
                                  << " of " << a.file.size() << ", " << b.file.size() << " bytes";
    // The first blocks, past the first piece of 64, hold the codes and step indexes one coder of
    // the whole channel gives: the coder's state runs on from piece to piece.
    constexpr uint32_t kBlocks = 66, kPairs = kBlocks * 1024;
    std::vector<uint16_t> words(kPairs);
    const uint32_t from = le::Get32(a.file.data() + 38);
    for (uint32_t i = 0; i < kPairs; ++i) words[i] = le::Get16(a.file.data() + from + 4 * i);
    C_ADPCMEncDec whole(12, 64);
    std::vector<uint8_t> out(whole.GetEncodedSize(kPairs, 2));
    ASSERT_EQ(whole.Encode(kPairs, words.data(), out.data(), static_cast<uint32_t>(out.size()), 2, nullptr),
              kPairs / 2);
    for (uint32_t k = 0; k < kBlocks; ++k) {
        const uint8_t* block = a.stream.data() + 1028 * k;
        ASSERT_EQ(block[0], (whole.GetCodeLog()[1024 * k] << 2) | 3) << k;
        for (uint32_t i = 1; i < 1024; ++i) {
            const uint32_t at = 1024 * k + i;
            const int code = (out[at / 2] >> (at % 2 ? 0 : 4)) & 15;
            ASSERT_EQ(block[4 + i], code << 4 | code) << k << " " << i;
        }
    }
    // The source words: each mono word in both channels, rising and falling with the sound.
    const uint32_t source = le::Get32(a.file.data() + 38);
    for (size_t i = 0; i + 1 < speech.size(); i += 4999) {
        ASSERT_EQ(le::Get16(a.file.data() + source + 4 * i), le::Get16(a.file.data() + source + 4 * i + 2)) << i;
        ASSERT_LE(std::abs(le::Get16(a.file.data() + source + 4 * i) - (speech[i] >> 4)), 1) << i;
    }
}
