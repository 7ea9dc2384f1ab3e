// Sounds longer than 32,760 long frames through the MD4S and N434 coders: every sample reaches the
// stream, so neither coder stops after a fixed number of kernel rounds. A long sound through the
// MD4 coder in parts side by side: the bytes of one run.
#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <cstdint>
#include <memory>
#include <span>
#include <vector>

#include "testkit/SpeechLikeSignal.h"
#include "audio/codecs/md4/MD4EncDec.h"
#include "audio/codecs/md4/MD4SEncDec.h"
#include "audio/codecs/md4/N434EncDec.h"

namespace {

constexpr uint32_t kRounds = 32760;
// More samples than kRounds long frames hold, and a multiple of 5 (N434 codes five samples in two
// words).
constexpr uint32_t kCount = kRounds * 65 + 1000;
static_assert(kCount % 5 == 0);

// A tone whose level swells and fades every few thousand samples. The coders' tap search settles
// quickly on it (silence and noisy speech take it three to six times longer), which keeps this
// test to seconds.
const std::vector<uint16_t>& LongSound() {
    static const std::vector<uint16_t> sound = [] {
        std::vector<uint16_t> s(kCount);
        for (uint32_t i = 0; i < kCount; ++i)
            s[i] = static_cast<uint16_t>(2048 + std::lround((350 + 250 * std::sin(i * 0.001)) * std::sin(i * 0.05)));
        return s;
    }();
    return sound;
}

TEST(LongSoundCoders, Md4sCodesEverySample) {
    const std::vector<uint16_t>& s = LongSound();
    C_MD4SEncDec codec;
    std::vector<uint8_t> bytes(codec.GetEncodedSizeBound(65, 17, kCount, 0, 0));
    const uint32_t size =
        codec.Encode(65, 17, kCount, s.data(), bytes.data(), static_cast<uint32_t>(bytes.size()), 0, 2048, nullptr);
    ASSERT_GT(size, 0u);
    EXPECT_GT(codec.LongFramesWritten() + codec.ShortFramesWritten(), kRounds);
    std::vector<uint16_t> back(kCount + 100);
    EXPECT_EQ(codec.Decode(65, 17, bytes.data(), size, back.data(), static_cast<uint32_t>(back.size()), 2048, nullptr),
              kCount);
    const double snr = speech_like::SnrDb(s, back.data(), kCount, 2048);
    RecordProperty("snr", std::to_string(snr));
    EXPECT_GT(snr, 10.0) << "the end of the sound is coded as well as the start";
}

TEST(LongSoundCoders, N434CodesEverySample) {
    const std::vector<uint16_t>& s = LongSound();
    C_N434MD4EncDec codec;
    std::vector<uint16_t> words(codec.GetEncodedSizeBound(65, 15, kCount, 0, 0));
    const uint32_t count = codec.EncodeWithAnalysis(65, 15, kCount, s.data(), words.data(),
                                                    static_cast<uint32_t>(words.size()), 0, 2048, nullptr);
    ASSERT_GT(count, 0u) << codec.LastError();
    const uint32_t frames = codec.FramesWritten();
    EXPECT_GT(frames, kRounds);
    // Two header words a frame and two code words for every five samples: all samples are in.
    EXPECT_EQ(count, 2 * frames + 2 * (kCount / 5));
}

TEST(LongSoundCoders, Md4InPartsGivesTheBytesOfOneRun) {
    // Speech, then silence, then speech again: parts that meet the one run within a few frames,
    // and (with a window of one frame) parts that never do and are coded again by the part
    // before, the last part's kernel flushing the stream or the first one's.
    std::vector<uint16_t> s = speech_like::Make(400000);
    std::fill(s.begin() + 150000, s.begin() + 220000, uint16_t{2048});
    const uint32_t n = static_cast<uint32_t>(s.size());
    auto encoder = [] {
        auto codec = std::make_unique<C_MD4EncDec>(8);
        codec->SetEndByte(255);
        return codec;
    };
    const auto one = encoder();
    std::vector<uint8_t> whole(one->GetEncodedSizeBound(65, 17, n, 0, 0));
    whole.resize(one->Encode(65, 17, n, s.data(), whole.data(), static_cast<uint32_t>(whole.size()), 0, 2048, nullptr));
    ASSERT_GT(whole.size(), n);

    const C_MDPCMEncDec::SampleReader read = [&](uint32_t first, uint32_t count, uint16_t*) {
        return std::span<const uint16_t>(s.data() + first, std::min(count, n - first));
    };
    for (const uint32_t window : {1024u, 1u}) {
        const auto coder = encoder();
        std::vector<uint8_t> parts(coder->GetEncodedSizeBound(65, 17, n, 0, 0), 0xEE);
        ASSERT_TRUE(coder->BeginEncode(65, 17, n, parts.data(), static_cast<uint32_t>(parts.size()), 0, 2048));
        const C_MDPCMEncDec::S_Parallel plan{.threads = 6, .minPart = 1u << 16, .windowFrames = window};
        ASSERT_TRUE(coder->EncodeMoreInParallel(read, plan, encoder));
        parts.resize(coder->FinishEncode());
        EXPECT_TRUE(parts == whole) << "window of " << window << " frames";
    }
}

}  // namespace
