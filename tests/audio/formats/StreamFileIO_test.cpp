// The stream files' shared access: the 12-bit mono words a save encodes, whole and block by block.
#include "audio/formats/StreamFileIO.h"

#include <gtest/gtest.h>

#include <vector>

#include "testkit/SoundBuilder.h"
#include "audio/model/WavData.h"

using namespace sound_builder;

namespace {

// Drains a C_Mono12Blocks through Next(most) until it returns an empty block, checking that no
// block exceeds `most` words. Count and Rate are read before the first Next.
std::vector<uint16_t> AllBlocks(I_WavData* sound, uint32_t most, uint32_t& count, uint32_t& rate) {
    stream_io::C_Mono12Blocks blocks(sound);
    EXPECT_TRUE(blocks.Ok());
    count = blocks.Count();
    rate = blocks.Rate();
    std::vector<uint16_t> words;
    for (auto block = blocks.Next(most); !block.empty(); block = blocks.Next(most)) {
        EXPECT_LE(block.size(), most);
        words.insert(words.end(), block.begin(), block.end());
    }
    return words;
}

TEST(Mono12Blocks, HandOutTheWordsMono12SamplesGives) {
    std::vector<int32_t> speech;
    for (int i = 0; i < 40000; ++i) speech.push_back((i * 7919) % 65536 - 32768);
    struct Case {
        const char* name;
        C_WavData* sound;
    } cases[] = {
        {"16-bit mono, converted", FromValues(Mono16(), speech)},
        {"12-bit mono words as they are, also out of range", FromRaw(Chip12(), {0, 4095, 0xFFFF, 0x8000, 2048})},
        {"two channels, mixed", FromValues(Stereo16(), speech)},
        {"8-bit mono", FromValues(Unsigned8(), {-128, 0, 127, 5})},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        SoundRef sound(c.sound);
        std::vector<uint16_t> expected;
        uint32_t expectedRate = 0;
        ASSERT_TRUE(stream_io::Mono12Samples(sound.get(), expected, expectedRate));
        // Blocks of 1000 words and of kBlockWords must both join into exactly what Mono12Samples
        // gives for the whole sound.
        for (uint32_t most : {1000u, stream_io::C_Mono12Blocks::kBlockWords}) {
            uint32_t count = 0, rate = 0;
            EXPECT_EQ(AllBlocks(sound.get(), most, count, rate), expected);
            EXPECT_EQ(count, expected.size());
            EXPECT_EQ(rate, expectedRate);
        }
    }
}

TEST(Mono12Blocks, SamplesTheRecordClaimsBeyondTheBlockAreSilence) {
    SoundRef sound(FromValues(Mono16(), {100, -100, 32767}));
    // The format claims five samples although only three are held. Blocks of 2 must still match
    // Mono12Samples for all five, and Count must report five.
    sound->SetFormat(16000, 10, 1, 16, 16, 1);  // five samples claimed, three held
    std::vector<uint16_t> expected;
    uint32_t rate = 0, count = 0;
    ASSERT_TRUE(stream_io::Mono12Samples(sound.get(), expected, rate));
    EXPECT_EQ(AllBlocks(sound.get(), 2, count, rate), expected);
    EXPECT_EQ(count, 5u);
}

TEST(Mono12Blocks, UnreadableFormatsHandOutNothing) {
    // 12-bit samples in 12-bit containers are a layout the blocks cannot read, so Ok is false and
    // Next hands out nothing.
    SoundRef sound(FromRaw({12, 12, 1, 1, 8000}, {}));
    uint8_t bytes[4] = {};
    sound->AttachData(bytes, sizeof bytes);
    stream_io::C_Mono12Blocks blocks(sound.get());
    EXPECT_FALSE(blocks.Ok());
    EXPECT_TRUE(blocks.Next().empty());
    // Detaching before `bytes` goes out of scope keeps the sound from holding the stack buffer.
    sound->DetachData();
}

}  // namespace
