// "WEAM": the enhanced ADPCM container's items, read back here by their documented layouts and
// decoded with the codec's reconstruction step, against the decoded-back words of the file.
#include <gtest/gtest.h>

#include <cmath>
#include <memory>
#include <type_traits>
#include <string>
#include <vector>

#include "testkit/SoundBuilder.h"
#include "audio/formats/E2aFile.h"
#include "audio/formats/EamFile.h"
#include "audio/codecs/adpcm/EnhancedADPCMCodec.h"
#include "audio/formats/PamFile.h"
#include "audio/formats/SamFile.h"
#include "audio/model/WavData.h"
#include "common/LeBytes.h"
#include "test_support.h"

using namespace sound_builder;
using testing_support::ReadFileBytes;
using testing_support::TempDir;

namespace {

// The pieces of one saved container: the whole file, its coded stream and its decoded-back words.
struct S_Container {
    std::vector<uint8_t> file;
    std::vector<uint8_t> stream;
    std::vector<uint16_t> decoded;
};

// The stream starts at byte 76 and its length is the 32-bit little-endian value at byte 72; the
// decoded-back words are 16-bit values at the offset held at byte 48, with their count at byte 52.
S_Container ReadContainer(const std::string& path) {
    S_Container c;
    c.file = ReadFileBytes(path);
    const uint32_t n = le::Get32(c.file.data() + 72), at = le::Get32(c.file.data() + 48);
    const uint32_t words = le::Get32(c.file.data() + 52);
    c.stream.assign(c.file.begin() + 76, c.file.begin() + 76 + n);
    for (uint32_t i = 0; i < words; ++i) c.decoded.push_back(le::Get16(c.file.data() + at + 2 * i));
    return c;
}

// A 12-bit tone around the midpoint 2048: a fast sine scaled by a slow one, so the level swells
// and fades and stays within 848 to 3248.
std::vector<uint16_t> Speech(size_t n) {
    std::vector<uint16_t> samples(n);
    for (size_t i = 0; i < n; ++i)
        samples[i] = static_cast<uint16_t>(2048 + std::lround(1200 * std::sin(i * 0.21) * std::sin(i * 0.013)));
    return samples;
}

}  // namespace

// A silence word keeps 0 in its low two bits, the samples mod 64 in bits 2-7 and the samples / 64
// in bits 10-15, so one word holds at most 63 x 64 + 63 = 4095 samples. For 100 samples that is 36
// << 2 | 1 << 10 = 0x0490, stored as 0x90, 0x04. The all-zero word closes every stream.
TEST(EamFile, SilenceWordsArePiecesOf4095) {
    const struct {
        uint32_t samples;
        std::vector<uint8_t> stream;
    } cases[] = {
        {8190, {0xFC, 0xFC, 0xFC, 0xFC, 0, 0}},
        {4096, {0xFC, 0xFC, 0x04, 0x00, 0, 0}},
        {100, {0x90, 0x04, 0, 0}},  // 100 = 1 x 64 + 36
    };
    for (const auto& c : cases) {
        TempDir dir;
        SoundRef sound(ChipSound(std::vector<uint16_t>(c.samples, 2048)));
        // The whole sound is marked silent, so the stream holds only silence words and the end
        // word.
        sound->GetActionEventMgr()->AddSilenceRegion(0, c.samples);
        const std::string path = dir.file("s.eam");
        ASSERT_TRUE(SaveWith<C_EamFile>(sound.get(), path));
        const S_Container f = ReadContainer(path);
        EXPECT_EQ(f.stream, c.stream) << c.samples;
        EXPECT_EQ(f.decoded.size(), c.samples);
        EXPECT_EQ(le::Get16(f.file.data() + 60), 3);
    }
    EXPECT_EQ(C_EamFile::SilenceWord(4095), 0xFCFC);
    EXPECT_EQ(C_EamFile::SilenceWord(1), 0x0004);
}

// Walks the stream item by item, with the low two bits of the first byte as the kind: 0 is a
// silence word or the end, 2 an event block, 1 a single frame and 3 a group of frames.
TEST(EamFile, ItemsDecodeToTheDecodedBackWordsAndEventsCarryTheirSample) {
    const std::vector<uint16_t> samples = Speech(64 * 70 + 37);
    TempDir dir;
    SoundRef sound(ChipSound(samples));
    sound->GetActionEventMgr()->AddEventBySamplePos(3, 99, nullptr, 5);
    const std::string path = dir.file("a.eam");
    ASSERT_TRUE(SaveWith<C_EamFile>(sound.get(), path));
    const S_Container f = ReadContainer(path);
    ASSERT_EQ(std::string(f.file.begin(), f.file.begin() + 4), "WEAM");
    ASSERT_EQ(f.decoded.size(), samples.size());

    // One codec and one running value serve every item in turn, so the prediction state goes from
    // frame to frame; Reset clears it before the first item.
    C_EnhancedADPCMCodec codec(12, 1, 1);
    codec.Reset();
    std::vector<uint16_t> out;
    int groups = 0, singles = 0, blocks = 0;
    size_t at = 0;
    for (;;) {
        ASSERT_LT(at + 1, f.stream.size());
        const uint8_t kind = f.stream[at] & 3;
        if (kind == 0) {
            ASSERT_EQ(le::Get16(f.stream.data() + at), 0) << "no silence in this sound";
            at += 2;
            break;
        }
        // An event block takes one sample of its own: the sample is stored 16-bit, as the 12-bit
        // source sample << 4, and it is not coded.
        if (kind == 2) {
            // The event value (3 << 8) | (5 << 2), then the sample at the event, left-justified.
            EXPECT_EQ(f.stream[at], (5 << 2) | 2);
            EXPECT_EQ(f.stream[at + 1], 3);
            EXPECT_EQ(le::Get16(f.stream.data() + at + 2), samples[out.size()] << 4);
            EXPECT_EQ(out.size(), 99u);
            out.push_back(samples[out.size()]);
            at += 4;
            ++blocks;
            continue;
        }
        const bool group = kind == 3;
        (group ? groups : singles)++;
        // Byte 0 bits 2-7 give the step and byte 1 bits 0-5 the count. The start sample is byte 2
        // << 4 plus byte 1's top two bits << 2, so its low two bits are lost. For example, 0x80
        // with top bits 01 gives 2052. The start sample is the item's first output sample.
        int step = f.stream[at] >> 2;
        const uint32_t count = f.stream[at + 1] & 63;
        const int previous = (f.stream[at + 2] << 4) | ((f.stream[at + 1] >> 6) << 2);
        out.push_back(static_cast<uint16_t>(previous));
        int value = previous - 2048;
        at += 3;
        // A group has count + 1 frames of 64 codes each; a single has one frame of count codes.
        // Each frame starts with a one-byte header. Its 4-bit codes run high nibble first, and an
        // odd count rounds up to a whole byte, so 37 codes take 19 bytes.
        const uint32_t frames = group ? count + 1 : 1;
        for (uint32_t fr = 0; fr < frames; ++fr) {
            codec.ReadBlockHeader(&f.stream[at++]);
            const uint32_t codes = group ? 64 : count;
            for (uint32_t i = 0; i < codes; ++i) {
                const int code = (f.stream[at + i / 2] >> (i % 2 ? 0 : 4)) & 15;
                value = codec.Reconstruct(value, code, step);
                out.push_back(static_cast<uint16_t>(value + 2048));
            }
            at += (codes + 1) / 2;
        }
    }
    // Every byte must be used up, and the samples must total 64 x 70 + 37 = 4517.
    EXPECT_EQ(at, f.stream.size());
    EXPECT_EQ(blocks, 1);
    EXPECT_GE(groups, 2);  // before and after the event
    EXPECT_GE(singles, 1);
    EXPECT_EQ(out, f.decoded);

    // Loading reports the class's id, 12-bit samples, the decoded-back words and the event.
    C_EamFile file;
    // Load with 1 returns 1 on success; LoadData(0) must follow before the words can be read.
    ASSERT_EQ(file.Load(path.c_str(), 1, nullptr), 1);
    EXPECT_EQ(file.GetFormatId(), 18);
    ASSERT_EQ(file.LoadData(0), 1);
    EXPECT_EQ(file.GetWavData()->GetWavInfo()->GetBitsPerSample(), 12);
    EXPECT_EQ(Words(file.GetWavData()), f.decoded);
    // The decoded words must stay over 20 dB of signal to error against the source.
    double signal = 0, noise = 0;
    for (size_t i = 0; i < samples.size(); ++i) {
        signal += std::pow(samples[i] - 2048.0, 2);
        noise += std::pow(double(samples[i]) - f.decoded[i], 2);
    }
    EXPECT_GT(10 * std::log10(signal / noise), 20.0);
}

TEST(EamFile, EventInsideASilenceIsABlockHeaderTakingASilentSample) {
    std::vector<uint16_t> samples(300, 2048);
    TempDir dir;
    SoundRef sound(ChipSound(samples));
    sound->GetActionEventMgr()->AddSilenceRegion(0, 300);
    sound->GetActionEventMgr()->AddEventBySamplePos(1, 100, nullptr, 2);
    const std::string path = dir.file("e.eam");
    ASSERT_TRUE(SaveWith<C_EamFile>(sound.get(), path));
    const S_Container f = ReadContainer(path);
    // The event splits the silence into 100 silent samples and the event block's one sample
    // (0x8000, the midpoint as 16 bits). The remaining 199 samples give 7 << 2 = 0x1C and 3 << 10
    // = 0x0C00, so 100 + 1 + 199 = 300.
    const std::vector<uint8_t> expected = {0x90,
                                           0x04,  // 100 samples
                                           (2 << 2) | 2,
                                           1,
                                           0x00,
                                           0x80,  // event 1/2, sample 0x8000
                                           0x1C,
                                           0x0C,  // 199 = 3 x 64 + 7
                                           0,
                                           0};
    EXPECT_EQ(f.stream, expected);
    ASSERT_EQ(f.decoded.size(), 300u);
    EXPECT_EQ(f.decoded[100], 2048);  // the block's sample 0x8000, as 12 bits
}

TEST(EamFile, EveryEnhancedContainerSavesAndReopensShortSounds) {
    // Short sounds, an event on the first or last sample: each class saves a file that opens
    // again with every sample.
    const uint32_t lengths[] = {1, 2, 3, 64, 65, 66, 1025};
    // The lengths sit around the 64-sample frame size. For n = 1 both event positions are sample
    // 0, so that sound runs twice.
    for (uint32_t n : lengths) {
        std::vector<uint16_t> samples(n);
        for (uint32_t i = 0; i < n; ++i) samples[i] = static_cast<uint16_t>(2048 + 700 * std::sin(i * 0.3));
        for (uint32_t eventAt : {0u, n - 1}) {
            SCOPED_TRACE(std::to_string(n) + " samples, event at " + std::to_string(eventAt));
            SoundRef sound(ChipSound(samples));
            sound->GetActionEventMgr()->AddEventBySamplePos(1, eventAt, nullptr, 1);
            TempDir dir;
            // The lambda owns each new'd writer and its fresh reader through unique_ptr. The sound
            // is detached after saving, so the reader loads only from the file. The container
            // stores two channels for C_SamFile.
            auto check = [&](auto* file, uint16_t channels) {
                std::unique_ptr<std::remove_pointer_t<decltype(file)>> owned(file);
                const std::string path = dir.file("x");
                file->AttachWavData(sound.get());
                ASSERT_EQ(file->Save(path.c_str()), 1) << file->GetLastError();
                file->DetachWavData();
                decltype(file) reader = new std::remove_pointer_t<decltype(file)>;
                std::unique_ptr<std::remove_pointer_t<decltype(file)>> ownedReader(reader);
                ASSERT_EQ(reader->Load(path.c_str(), 1, nullptr), 1);
                ASSERT_EQ(reader->LoadData(0), 1);
                EXPECT_EQ(reader->GetWavData()->GetWavInfo()->GetSampleCount(), n);
                EXPECT_EQ(reader->GetWavData()->GetWavInfo()->GetChannels(), channels);
            };
            check(new C_EamFile, 1);
            check(new C_E2aFile, 1);
            check(new C_SamFile, 2);
            check(new C_PamFile, 1);
        }
    }
}

// The 300 audio samples after the silence get no item at all, yet event 6 at sample 250 still
// comes out as a block. The block carries the midpoint 0x8000, not the audio sample, and the end
// word follows it directly.
TEST(EamFile, EventsInUncodedAudioAreKeptAsSilenceBlockHeaders) {
    // Write mode 1 makes every audio segment uncoded: this stream has no item for those, but
    // the events in them still reach the stream, before the end word.
    std::vector<uint16_t> samples = Speech(400);
    TempDir dir;
    SoundRef sound(ChipSound(samples));
    sound->GetWriteParam()->SetWriteMode(1);
    sound->GetActionEventMgr()->AddSilenceRegion(0, 100);
    sound->GetActionEventMgr()->AddEventBySamplePos(6, 250, nullptr, 1);
    const std::string path = dir.file("u.eam");
    ASSERT_TRUE(SaveWith<C_EamFile>(sound.get(), path));
    const S_Container f = ReadContainer(path);
    const std::vector<uint8_t> expected = {0x90,
                                           0x04,  // 100 samples of silence
                                           (1 << 2) | 2,
                                           6,
                                           0x00,
                                           0x80,  // event 6/1
                                           0,
                                           0};
    EXPECT_EQ(f.stream, expected);
}
