// The run encoder against the sample-by-sample IMA ADPCM encoder: the same codes and the same
// state afterwards, for signals that drive the predictor into both clamps, sit on the edges of
// the range where no clamp is possible, or start from any state.
#include "codecs/pcmpack/ImaRunEncoder.h"
#include "test_support.h"

#include <gtest/gtest.h>

#include <cmath>
#include <cstdint>
#include <cstring>
#include <numbers>
#include <string>
#include <vector>

namespace {

struct S_Result {
    std::vector<uint8_t> codes;
    int predictor;
    int stepIndex;
};

S_Result SampleBySample(S_ImaAdpcmChannel ch, const std::vector<int16_t>& pcm) {
    S_Result r{std::vector<uint8_t>((pcm.size() + 1) / 2), 0, 0};
    for (size_t i = 0; i < pcm.size(); ++i) {
        const uint8_t code = ImaAdpcmEncodeSample(ch, pcm[i]);
        r.codes[i / 2] |= static_cast<uint8_t>(i % 2 ? code << 4 : code);
    }
    r.predictor = ch.predictor;
    r.stepIndex = ch.stepIndex;
    return r;
}

// Runs the encoder on samples placed one byte off an even address, with a guard byte after the codes.
S_Result EncodeAsRun(S_ImaAdpcmChannel ch, const std::vector<int16_t>& pcm, int threads = 1) {
    std::vector<unsigned char> shifted(pcm.size() * 2 + 1);
    if (!pcm.empty()) std::memcpy(shifted.data() + 1, pcm.data(), pcm.size() * 2);
    std::vector<uint8_t> codes((pcm.size() + 1) / 2 + 1, 0xEE);
    ImaEncodeRun(ch, shifted.data() + 1, static_cast<int>(pcm.size()), codes.data(), threads);
    EXPECT_EQ(codes.back(), 0xEE) << "wrote past the codes";
    codes.pop_back();
    return {codes, ch.predictor, ch.stepIndex};
}

std::vector<int16_t> Signal(const std::string& kind, size_t count) {
    std::vector<int16_t> s(count);
    uint32_t noise = 7;
    for (size_t i = 0; i < count; ++i) {
        noise = noise * 1664525u + 1013904223u;
        const double t = static_cast<double>(i);
        double v = 0;
        if (kind == "full-scale square") v = (i / 9) % 2 ? 32767 : -32768;
        else if (kind == "full-scale noise") v = static_cast<int16_t>(noise >> 16);
        else if (kind == "noise") v = static_cast<int16_t>(noise >> 16) / 4;
        else if (kind == "loud sine with steps to the ends")
            v = (i % 300 < 20) ? ((i / 300) % 2 ? 32767 : -32768) : 30000 * std::sin(2 * std::numbers::pi * t / 37);
        // Just inside and just outside the range where the predictor cannot leave 16 bits.
        else if (kind == "edges of the clamp-free range")
            v = (i / 32) % 2 ? ((i % 2) ? 28672 : -28673) : ((i % 2) ? 28673 : -28674);
        else if (kind == "quiet sine") v = 40 * std::sin(2 * std::numbers::pi * t / 50);
        else if (kind == "silence") v = 0;
        s[i] = static_cast<int16_t>(v);
    }
    return s;
}

}  // namespace

TEST(ImaRunEncoder, GivesTheSampleBySampleCodesAndState) {
    const char* kinds[] = {
        "full-scale square", "full-scale noise", "loud sine with steps to the ends", "edges of the clamp-free range",
        "quiet sine",        "silence"};
    const S_ImaAdpcmChannel starts[] = {{0, 0}, {32767, 88}, {-32768, 88}, {-20000, 40}, {123, 1}};
    for (const char* kind : kinds)
        for (const S_ImaAdpcmChannel& start : starts)
            for (size_t count : {size_t{0}, size_t{1}, size_t{31}, size_t{33}, size_t{4001}}) {
                SCOPED_TRACE(std::string(kind) + ", start " + std::to_string(start.predictor) + "/" +
                             std::to_string(start.stepIndex) + ", " + std::to_string(count) + " samples");
                const std::vector<int16_t> pcm = Signal(kind, count);
                const S_Result want = SampleBySample(start, pcm);
                const S_Result got = EncodeAsRun(start, pcm);
                EXPECT_EQ(got.codes, want.codes);
                EXPECT_EQ(got.predictor, want.predictor);
                EXPECT_EQ(got.stepIndex, want.stepIndex);
            }
}

// The largest step (32767, an eighth of 4095) and a difference that its three magnitude bits take
// exactly: the new predictor is x + 4095 or x - 4095 before the clamp, one past the end for the
// first sample beyond the clamp-free range.
TEST(ImaRunEncoder, ClampsOnePastTheEnd) {
    struct Case {
        S_ImaAdpcmChannel start;
        int16_t sample;
        int16_t predictor;
        uint8_t code;
    };
    const Case cases[] = {
        {{-28668, 88}, 28673, 32767, 0x07},   // 28673 + 4095 = 32768
        {{28667, 88}, -28674, -32768, 0x0F},  // -28674 - 4095 = -32769
        {{-28669, 88}, 28672, 32767, 0x07},   // the last sample inside: 28672 + 4095, no clamp needed
        {{28668, 88}, -28673, -32768, 0x0F},  // -28673 - 4095, no clamp needed
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.sample);
        const std::vector<int16_t> pcm = {c.sample};
        const S_Result got = EncodeAsRun(c.start, pcm);
        EXPECT_EQ(got.predictor, c.predictor);
        EXPECT_EQ(got.codes, SampleBySample(c.start, pcm).codes);
        EXPECT_EQ(got.codes, std::vector<uint8_t>{c.code});
    }
}

// Long runs are coded in parts, two at a time and on several threads, each part from a guessed
// start that is mended afterwards: the codes must not depend on that. Speech at changing gains
// lets the guessed and the true course meet at different places; noise away from the clamps keeps
// them apart, so whole parts are coded again. The shorter run has two parts of unequal length, the
// longer one a pair and a part on its own.
TEST(ImaRunEncoder, PartsGiveTheSameCodesOnAnyNumberOfThreads) {
    const auto clip = [] {
        const std::vector<unsigned char> wav =
            testing_support::ReadFileBytes(testing_support::SourceDir() + "/tests/codecs/pcmpack/data/speech2_8k.wav");
        std::vector<int16_t> pcm((wav.size() - 44) / 2);
        std::memcpy(pcm.data(), wav.data() + 44, pcm.size() * 2);
        return pcm;
    }();
    ASSERT_GT(clip.size(), 10000u);
    for (size_t count : {(size_t{1} << 17) + 77, (size_t{1} << 21) + 12345}) {
        std::vector<int16_t> speech(count), noise = Signal("noise", count);
        for (size_t i = 0; i < count; ++i) {
            const size_t pass = i / clip.size();
            const double gain = 0.2 + 0.15 * static_cast<double>(pass % 6);
            speech[i] = static_cast<int16_t>(gain * clip[i % clip.size()]);
            if (pass % 17 == 3) speech[i] = noise[i];
        }
        struct Case {
            const char* what;
            const std::vector<int16_t>& pcm;
            S_ImaAdpcmChannel start;
        };
        const Case cases[] = {{"speech", speech, {0, 0}}, {"noise", noise, {-5000, 60}}};
        for (const Case& c : cases) {
            SCOPED_TRACE(std::string(c.what) + ", " + std::to_string(count) + " samples");
            const S_Result want = SampleBySample(c.start, c.pcm);
            for (int threads = 1; threads <= kMaxEncodeThreads; ++threads) {
                SCOPED_TRACE(threads);
                const S_Result got = EncodeAsRun(c.start, c.pcm, threads);
                EXPECT_TRUE(got.codes == want.codes);
                EXPECT_EQ(got.predictor, want.predictor);
                EXPECT_EQ(got.stepIndex, want.stepIndex);
            }
        }
    }
}
