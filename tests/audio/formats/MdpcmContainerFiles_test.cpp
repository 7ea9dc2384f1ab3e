// The MDPCM family of containers: item codes, end bytes, uncoded runs of at most 256 samples,
// and the frames read back independently: "WMDM" frames from their start value and code groups,
// "WMD4" frames through the MD4 codec's own decoder, "WMD6" frames from their start value and
// 6-bit codes, and one "WMD6" frame worked by hand; a long "WMD4" run coded in parts.
#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <string>
#include <vector>

#include "OneProcessor.h"
#include "Samples.h"
#include "testkit/SoundBuilder.h"
#include "testkit/SpeechLikeSignal.h"
#include "audio/codecs/md4/MD4EncDec.h"
#include "audio/codecs/mdpcm/MDPCMEncDec6Bit.h"
#include "audio/formats/MdpcmContainerFiles.h"
#include "audio/codecs/mdpcm/WNMDPCMEncDec.h"
#include "common/LeBytes.h"
#include "test_support.h"

using namespace sound_builder;
using testing_support::ReadFileBytes;
using testing_support::TempDir;

namespace {

std::vector<uint16_t> MdpcmContainerFilesTone(uint32_t n) { return testing_support::Tone12(n, 700, 0.17); }

struct MdpcmContainerFilesSaved {
    std::vector<uint8_t> stream;
    std::vector<uint16_t> decoded;
};

template <class File>
MdpcmContainerFilesSaved MdpcmContainerFilesSave(I_WavData* sound, const std::string& path) {
    MdpcmContainerFilesSaved out;
    EXPECT_TRUE(SaveWith<File>(sound, path));
    const std::vector<uint8_t> f = ReadFileBytes(path);
    const uint32_t n = le::Get32(f.data() + 72), at = le::Get32(f.data() + 48), words = le::Get32(f.data() + 52);
    out.stream.assign(f.begin() + 76, f.begin() + 76 + n);
    for (uint32_t i = 0; i < words; ++i) out.decoded.push_back(le::Get16(f.data() + at + 2 * i));
    return out;
}

TEST(MdpcmContainerFiles, ItemCodesAndEndBytes) {
    const uint8_t mdm[9] = {255, 4, 5, 6, 7, 2, 3, 0, 1};
    for (int type = 0; type < 9; ++type) {
        EXPECT_EQ(C_MdmFile::kItemCodes[type], mdm[type]) << type;
        EXPECT_EQ(C_Md4File::kItemCodes[type], type) << type;
    }
    TempDir dir;
    SoundRef sound(ChipSound(MdpcmContainerFilesTone(400)));
    EXPECT_EQ(MdpcmContainerFilesSave<C_MdmFile>(sound.get(), dir.file("a.mdm")).stream.back(), 255);
    EXPECT_EQ(MdpcmContainerFilesSave<C_Md4File>(sound.get(), dir.file("a.md4")).stream.back(), 0);
}

TEST(MdpcmContainerFiles, UncodedRunsHoldAtMost256Samples) {
    TempDir dir;
    SoundRef sound(ChipSound(MdpcmContainerFilesTone(600)));
    sound->GetWriteParam()->SetWriteMode(1);
    const MdpcmContainerFilesSaved s = MdpcmContainerFilesSave<C_MdmFile>(sound.get(), dir.file("raw.mdm"));
    // 256 + 256 + 88 samples (the last with the two closing samples): code 6, first, count - 1.
    std::vector<int> counts;
    size_t at = 0;
    while (at < s.stream.size() && s.stream[at] == 6) {
        counts.push_back(s.stream[at + 2] + 1);
        at += 3 + s.stream[at + 2];
    }
    EXPECT_EQ(counts, (std::vector<int>{256, 256, 90}));
    ASSERT_EQ(at + 1, s.stream.size());
    EXPECT_EQ(s.stream[at], 255);
}

TEST(MdpcmContainerFiles, MdmFramesReadBackFromTheirStartValueAndCodes) {
    TempDir dir;
    SoundRef sound(ChipSound(MdpcmContainerFilesTone(65 * 3)));
    sound->GetActionEventMgr()->AddEventBySamplePos(7, 70, nullptr, 1);  // 71 samples: one long frame
    const MdpcmContainerFilesSaved s = MdpcmContainerFilesSave<C_MdmFile>(sound.get(), dir.file("f.mdm"));
    C_WNMDPCMEncDec codec(9);
    size_t at = 0, sample = 0;
    int frames = 0;
    while (at < s.stream.size() && s.stream[at] != 255) {
        const uint8_t b0 = s.stream[at];
        const int code = b0 & 7;
        ASSERT_TRUE(code <= 3) << "frames only: " << code;
        const bool isLong = code <= 1, withEvent = code == 1 || code == 3;
        const int n = isLong ? 65 : 17;
        const int step = codec.StepPair((b0 >> 3) & 15).step;
        int value = (s.stream[at + 1] << 4) | (((b0 >> 7) & 1) << 3);
        at += 2;
        if (withEvent) {
            EXPECT_EQ(frames, 0) << "the event rides the run's first frame";
            EXPECT_EQ(le::Get16(s.stream.data() + at), (7 << 8) | (1 << 2));
            at += 2;
        }
        EXPECT_NEAR(s.decoded[sample], value, 7) << "9-bit start value";
        value = s.decoded[sample];
        for (int g = 0; g < (n - 1) / 8; ++g, at += 5)
            for (int i = 0; i < 8; ++i) {
                const int magnitude = (s.stream[at + 1 + i / 2] >> (i % 2 ? 4 : 0)) & 15;
                value += ((s.stream[at] >> i) & 1 ? -magnitude : magnitude) * step;
                value = std::clamp(value, 0, 4095);
                ASSERT_EQ(s.decoded[sample + 1 + g * 8 + i], value) << "frame " << frames << " code " << g * 8 + i;
            }
        sample += n;
        ++frames;
    }
    EXPECT_GE(frames, 3);
}

TEST(MdpcmContainerFiles, Md4FramesDecodeWithTheCodecsOwnDecoder) {
    TempDir dir;
    SoundRef sound(ChipSound(MdpcmContainerFilesTone(65 * 4)));
    const MdpcmContainerFilesSaved s = MdpcmContainerFilesSave<C_Md4File>(sound.get(), dir.file("f.md4"));
    // Rebuild the codec's frames from the container's and decode them with C_MD4EncDec.
    std::vector<uint8_t> codecStream;
    size_t at = 0;
    while (at < s.stream.size() && (s.stream[at] & 15) >= 5) {
        const uint8_t b0 = s.stream[at];
        const bool isLong = (b0 & 15) >= 7;
        const int n = isLong ? 65 : 17;
        codecStream.push_back(static_cast<uint8_t>((isLong ? 1 : 0) | ((b0 >> 4) << 1)));
        codecStream.push_back(s.stream[at + 1]);
        codecStream.push_back(s.stream[at + 2]);
        at += 3;
        for (int k = 0; k < n - 1; k += 2, ++at) {
            codecStream.push_back(s.stream[at] & 15);
            if (k + 1 < n - 1) codecStream.push_back(s.stream[at] >> 4);
        }
    }
    codecStream.push_back(255);
    ASSERT_GT(codecStream.size(), 100u);
    C_MD4EncDec codec(8);
    codec.SetEndByte(255);
    std::vector<uint16_t> back(s.decoded.size());
    const uint32_t got = codec.Decode(65, 17, codecStream.data(), static_cast<uint32_t>(codecStream.size()),
                                      back.data(), static_cast<uint32_t>(back.size()), 2047, nullptr);
    ASSERT_GE(got, 65u * 4 - 17);
    for (uint32_t i = 0; i < got; ++i) ASSERT_EQ(back[i], s.decoded[i]) << i;
}

TEST(MdpcmContainerFiles, Md4OnSeveralProcessorsGivesTheOneProcessorFile) {
    // A run of two parts' length, coded in parts and decoded back in pieces side by side, then
    // three short runs between pauses, coded side by side: the file is that of one processor,
    // every run coded and decoded in turn.
    std::vector<uint16_t> words = speech_like::Make(140000, 8000);
    std::vector<uint32_t> pauses;
    for (uint32_t k = 1; k <= 3; ++k) {
        pauses.push_back(static_cast<uint32_t>(words.size()));
        words.insert(words.end(), 3000, 2048);
        const std::vector<uint16_t> more = speech_like::Make(20000 + 1000 * k, 8000);
        words.insert(words.end(), more.begin(), more.end());
    }
    auto sound = [&] {
        C_WavData* s = ChipSound(words);
        for (uint32_t at : pauses) s->GetActionEventMgr()->AddSilenceRegion(at, 3000);
        return SoundRef(s);
    };
    TempDir dir;
    SoundRef threaded = sound(), alone = sound();
    ASSERT_TRUE(SaveWith<C_Md4File>(threaded.get(), dir.file("threads.md4")));
    {
        testing_support::OneProcessor pin;
        ASSERT_TRUE(pin.Pinned());
        ASSERT_TRUE(SaveWith<C_Md4File>(alone.get(), dir.file("one.md4")));
    }
    const std::vector<uint8_t> a = ReadFileBytes(dir.file("threads.md4")), b = ReadFileBytes(dir.file("one.md4"));
    EXPECT_GT(a.size(), 100000u);
    EXPECT_TRUE(a == b);
}

TEST(MdpcmContainerFiles, TwoWayStreamReadsBackwards) {
    TempDir dir;
    std::vector<uint16_t> samples = MdpcmContainerFilesTone(900);
    for (uint32_t i = 400; i < 500; ++i) samples[i] = 2048;  // a silence: a pause
    SoundRef sound(ChipSound(samples));
    sound->DetectSilence(1, 64);
    sound->GetActionEventMgr()->AddEventBySamplePos(7, 69, nullptr, 1);   // on a frame
    sound->GetActionEventMgr()->AddEventBySamplePos(9, 430, nullptr, 2);  // on a pause
    const MdpcmContainerFilesSaved s = MdpcmContainerFilesSave<C_MdrFile>(sound.get(), dir.file("two.nmdr"));
    ASSERT_EQ(s.stream.back(), 255);

    // Forward: each item's code and size (frames: 2 + event + groups + 2 trailer bytes).
    auto frameSize = [](int code) { return 2 + ((code & 1) ? 2 : 0) + (code <= 1 ? 40 : 10) + 2; };
    std::vector<int> forward;
    for (size_t at = 0; s.stream[at] != 255;) {
        const int code = s.stream[at] & 7;
        forward.push_back(code);
        if (code <= 3) at += frameSize(code);
        else if (code <= 5) at += 1 + (code == 5 ? 2 : 0) + 2 + 1;
        else {
            const size_t countAt = at + 2 + (code == 7 ? 2 : 0);
            at = countAt + 1 + s.stream[countAt] + 2;
        }
        ASSERT_LT(at, s.stream.size());
    }
    // Backward from the last item: its code is the last byte, and the code tells its size.
    std::vector<int> backward;
    for (size_t end = s.stream.size() - 1; end > 0;) {
        const int code = s.stream[end - 1] & 7;
        backward.push_back(code);
        if (code <= 3) end -= frameSize(code);
        else if (code <= 5) end -= 1 + (code == 5 ? 2 : 0) + 2 + 1;
        else end -= 2 + (code == 7 ? 2 : 0) + 1 + s.stream[end - 2] + 2;
    }
    EXPECT_EQ(std::vector<int>(backward.rbegin(), backward.rend()), forward);
    EXPECT_NE(std::find(forward.begin(), forward.end(), 5), forward.end()) << "a pause with its event";
}

// A "WMD6" frame read as the chip reads it: the start value from bytes 1-2, then codes 1 ...
// n - 1 (byte 2's low six bits, then the 3-byte groups) continuing from it.
TEST(MdpcmContainerFiles, Mdm6FramesDecodeFromTheirStartValueAndCodes) {
    TempDir dir;
    SoundRef sound(ChipSound(MdpcmContainerFilesTone(66 * 3 + 18 * 2)));
    sound->GetActionEventMgr()->AddEventBySamplePos(7, 70, nullptr, 1);  // 71 samples: one long frame
    const MdpcmContainerFilesSaved s = MdpcmContainerFilesSave<C_Mdm6BitFile>(sound.get(), dir.file("f.wmd6"));
    ASSERT_EQ(s.stream.back(), 255);
    C_MDPCMEncDec6Bit codec;
    auto code6 = [](int v) { return (v & 32) ? -(v & 31) : (v & 31); };
    size_t at = 0, sample = 0;
    std::vector<size_t> sizes;
    while (s.stream[at] != 255) {
        const size_t begin = at;
        const uint8_t b0 = s.stream[at];
        const int code = b0 & 7;
        ASSERT_LE(code, 3) << "frames only";
        const bool isLong = code <= 1, withEvent = code == 1 || code == 3;
        const int n = isLong ? 66 : 18;
        const int step = codec.StepPair(b0 >> 3).step;
        int value = s.stream[at + 1] << 4 | (s.stream[at + 2] >> 6) << 2;
        std::vector<int> codes = {code6(s.stream[at + 2])};
        at += 3;
        if (withEvent) {
            EXPECT_TRUE(sizes.empty()) << "the event rides the run's first frame";
            EXPECT_EQ(le::Get16(s.stream.data() + at), (7 << 8) | (1 << 2));
            at += 2;
        }
        for (int g = 0; g < (n - 2) / 4; ++g, at += 3) {
            const uint8_t* b = s.stream.data() + at;
            for (int i = 0; i < 3; ++i) codes.push_back(code6(b[i] >> 2));
            codes.push_back(code6((b[0] & 3) << 4 | (b[1] & 3) << 2 | (b[2] & 3)));
        }
        sizes.push_back(at - begin);
        ASSERT_EQ(s.decoded[sample], value) << "frame " << sizes.size();
        for (int k = 0; k < n - 1; ++k) {
            value = std::clamp(value + codes[static_cast<size_t>(k)] * step, 0, 4095);
            ASSERT_EQ(s.decoded[sample + 1 + static_cast<size_t>(k)], value)
                << "frame " << sizes.size() << " code " << k + 1;
        }
        sample += static_cast<size_t>(n);
        ASSERT_LT(at, s.stream.size());
    }
    // Long frames 3 + 48 bytes (+ 2 with the event), short ones 3 + 12; the last is the closing short frame.
    EXPECT_EQ(sizes, (std::vector<size_t>{53, 51, 51, 15, 15, 15}));
    EXPECT_EQ(sample, s.decoded.size());
}

// Worked by hand: from the fill value 2047, samples whose largest step is 240 choose index 3
// (threshold 247, step 8); the first sample 2063 takes code 2 (2063) and is cut to 2060, a
// multiple of 4 from the midpoint; the later samples are 2060 plus multiples of 8.
TEST(MdpcmContainerFiles, Mdm6ShortFrameBytes) {
    const int codes[18] = {2, -5, 25, -25, 5, -22, 0, 1, -1, 17, -17, 9, -9, 30, -30, 14, -2, 6};
    std::vector<uint16_t> samples = {2063};
    int value = 2060;
    for (int k = 1; k < 18; ++k) samples.push_back(static_cast<uint16_t>(value += codes[k] * 8));
    TempDir dir;
    SoundRef sound(ChipSound(samples));
    const MdpcmContainerFilesSaved s = MdpcmContainerFilesSave<C_Mdm6BitFile>(sound.get(), dir.file("hand.wmd6"));
    // byte 0: short frame (2) | index 3 << 3; 2060 = 0x80C: 0x80, bits 2-3 (3) over code 1 (-5: 0x25);
    // the group (25, -25, 5, -22): 25 << 2 | 0b11, 57 << 2 | 0b01, 5 << 2 | 0b10 (-22 is 0b110110).
    const std::vector<uint8_t> golden = {0x1A, 0x80, 0xE5, 0x67, 0xE5, 0x16, 0x01, 0x04,
                                         0x85, 0xC5, 0x27, 0xA6, 0xF8, 0x39, 0x8A};
    ASSERT_GE(s.stream.size(), golden.size());
    EXPECT_EQ(std::vector<uint8_t>(s.stream.begin(), s.stream.begin() + 15), golden);
    ASSERT_GE(s.decoded.size(), 18u);
    EXPECT_EQ(s.decoded[0], 2060);
    for (int k = 1; k < 18; ++k) EXPECT_EQ(s.decoded[static_cast<size_t>(k)], samples[static_cast<size_t>(k)]) << k;
}

}  // namespace
