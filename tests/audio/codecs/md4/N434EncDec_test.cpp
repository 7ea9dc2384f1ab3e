// The N434 coders: header and tap words, the five-codes-in-two-words packing, frame word
// counts, the capacity check, the missing decoder, and speech through the coder.
#include <gtest/gtest.h>

#include <cmath>
#include <vector>

#include "audio/codecs/md4/N434EncDec.h"
#include "common/ProgressCallback.h"

namespace {

// It keeps every percent reported, so the test can check that even an empty Decode ends by
// reporting 100.
struct Percents : I_ProgressCallback {
    std::vector<int> seen;
    void Begin() override {}
    void SetPercent(int percent) override { seen.push_back(percent); }
    void End(int) override {}
};

// As the cases show, the first word is 0x200 plus (step + 1) mod 32, so step 31 wraps to 0x200.
// The second word puts tap1 in bits 6 to 9 and four times tap2 in the low 6 bits, and NM4's second
// word is one more than MD4's.
TEST(N434EncDec, HeaderWords) {
    struct Case {
        int step, tap1, tap2;
        uint16_t md4[2], nm4[2];
    } const cases[] = {
        {0, 0, 0, {0x201, 0x000}, {0x201, 0x001}},
        {30, 3, -2, {0x21F, (3 << 6) | ((-8) & 0x3F)}, {0x21F, (3 << 6) | ((-7) & 0x3F)}},
        {31, -4, 7, {0x200, ((-4 << 6) & 0x3FF) | 28}, {0x200, ((-4 << 6) & 0x3FF) | 29}},
    };
    C_N434MD4EncDec md4;
    C_N434NM4EncDec nm4;
    for (const Case& c : cases) {
        uint16_t words[2];
        EXPECT_EQ(md4.MakeFrameHeaderWords(words, c.step, c.tap1, c.tap2), 2);
        EXPECT_EQ(words[0], c.md4[0]);
        EXPECT_EQ(words[1], c.md4[1]);
        nm4.MakeFrameHeaderWords(words, c.step, c.tap1, c.tap2);
        EXPECT_EQ(words[0], c.nm4[0]);
        EXPECT_EQ(words[1], c.nm4[1]);
    }
}

TEST(N434EncDec, FramesWordsAndCapacity) {
    std::vector<uint16_t> s(65);
    for (size_t i = 0; i < s.size(); ++i) s[i] = static_cast<uint16_t>(2048 + std::lround(400 * std::sin(i * 0.2)));
    C_N434MD4EncDec codec;
    // The bound for 65 samples is 260 words, four per sample.
    EXPECT_EQ(codec.GetEncodedSizeBound(65, 15, 65, 0, 0), 260u);
    std::vector<uint16_t> words(260, 0xEEEE);
    const uint32_t count = codec.EncodeWithAnalysis(65, 15, 65, s.data(), words.data(), 260, 0, 2048, nullptr);
    ASSERT_TRUE(codec.LastError().empty()) << codec.LastError();
    EXPECT_EQ(codec.FramesWritten(), 1u);
    // The 13 is 65 / 5, since each group of five samples packs into two words.
    EXPECT_EQ(count, 28u) << "2 header words + 2 x 13 code words";
    EXPECT_EQ(words[0] & 0x3E0, 0x200u);
    // Each code word and the second header word fit in 10 bits.
    for (uint32_t i = 2; i < count; ++i) EXPECT_LE(words[i], 0x3FF) << i;
    // The word just past the returned count keeps its fill, so nothing is written beyond it.
    EXPECT_EQ(words[28], 0xEEEE);

    std::vector<uint16_t> small(259, 0xEEEE);
    // One word below the bound is refused outright.
    EXPECT_EQ(codec.EncodeWithAnalysis(65, 15, 65, s.data(), small.data(), 259, 0, 2048, nullptr), 0u);
    EXPECT_EQ(small[0], 0xEEEE) << "too small a capacity writes nothing";

    Percents progress;
    // With no data and no output, Decode returns 0 but still reports progress that ends at 100.
    EXPECT_EQ(codec.Decode(65, 15, nullptr, 0, nullptr, 0, 0, &progress), 0u);
    ASSERT_FALSE(progress.seen.empty());
    EXPECT_EQ(progress.seen.back(), 100);
}

TEST(N434EncDec, SpeechLikeSoundIsCodedWhole) {
    std::vector<uint16_t> s(3000);
    for (size_t i = 0; i < s.size(); ++i)
        s[i] = static_cast<uint16_t>(2048 + std::lround(800 * std::sin(i * 0.07) * (0.5 + 0.5 * std::sin(i * 0.003))));
    C_N434NM4EncDec codec;
    std::vector<uint16_t> words(codec.GetEncodedSizeBound(65, 15, 3000, 0, 0));
    const uint32_t count = codec.EncodeWithAnalysis(65, 15, 3000, s.data(), words.data(),
                                                    static_cast<uint32_t>(words.size()), 0, 2048, nullptr);
    ASSERT_GT(count, 0u) << codec.LastError();
    // Chunks of 65 and 15 samples (3000 is a multiple of 5): 2 header words a frame and two code
    // words for every 5 samples, so all 3000 samples are in the stream.
    const uint32_t frames = codec.FramesWritten();
    EXPECT_EQ(count, 2 * frames + 2 * (3000 / 5));
    EXPECT_EQ(words[0] & 0x3E0, 0x200u);
    // At least 3000 / 65 = 46 frames, since no chunk is longer than 65 samples.
    EXPECT_GE(frames, 3000u / 65);
}

}  // namespace
