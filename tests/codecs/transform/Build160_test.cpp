// The 160-sample build: its geometry, its transform, frames against the reference model, and the
// test decoder's reading of them.
#include "codecs/transform/Analysis.h"
#include "codecs/transform/Categorizer.h"
#include "CodecTestSupport.h"
#include "FloatDecoder.h"
#include "codecs/transform/TransformEncoder.h"
#include "test_support.h"

#include <gtest/gtest.h>

#include <cmath>
#include <numbers>
#include <string>
#include <vector>

using namespace transform;
using namespace codec_test;

namespace {

// These are the 160-sample build's fixed parameters; the 480-bit maximum is why EdgeCases refuses
// 496.
TEST(Build160, Geometry) {
    const S_FrameGeometry& g = Geometry160();
    EXPECT_EQ(g.frameSize, 160);
    EXPECT_EQ(g.regions, 8);
    EXPECT_EQ(g.regions * kRegionSize, g.frameSize) << "every coefficient is coded";
    EXPECT_EQ(g.sumShift, 6);
    EXPECT_EQ(g.compensationSize, 160);
    EXPECT_FALSE(g.scaleInput);
    EXPECT_EQ(g.analysisBias, nullptr);
    EXPECT_EQ(g.halving, Halving::kTowardMinusInfinity);
    EXPECT_EQ(g.splittingStages, 4);
    EXPECT_EQ(g.maxBitsPerFrame, 480);
    // The 320-sample build for contrast.
    EXPECT_EQ(Geometry320().halving, Halving::kTowardZero);
    EXPECT_TRUE(Geometry320().scaleInput);
}

// -3 / 2 = -1.5 floors to -2 but truncates to -1; for +3, both rules give 1.
TEST(Build160, ButterfliesHalveTowardMinusInfinity) {
    EXPECT_EQ(HalveButterfly(-3, Geometry160().halving), -2);
    EXPECT_EQ(HalveButterfly(-3, Geometry320().halving), -1);
    EXPECT_EQ(HalveButterfly(3, Geometry160().halving), 1);
    EXPECT_EQ(HalveButterfly(3, Geometry320().halving), 1);
    // Through the whole transform: pairs with odd negative sums give different coefficients.
    std::vector<int16_t> v(160);
    // Neighbouring values 2 and -1001 sum to -999, an odd negative sum, which is where the two
    // halving rules differ.
    for (int i = 0; i < 160; ++i) v[i] = static_cast<int16_t>(i % 2 ? -1001 : 2);
    std::vector<int16_t> floorOut = v, zeroOut = v;
    AnalysisDct(Geometry160(), Halving::kTowardMinusInfinity, floorOut.data());
    AnalysisDct(Geometry160(), Halving::kTowardZero, zeroOut.data());
    EXPECT_NE(floorOut, zeroOut);
}

// 159 * 500 + 1000 = 80500. With a shift of 6 that is 1257, above 1000, so the shift drops to 3.
// With a shift of 7 it is 628, below 1000, so the shift stays 4.
TEST(Build160, SumTestShiftedBySix) {
    // Largest 1000, the other 159 at 500: (80500 >> 6) = 1257 lies above 1000, (80500 >> 7) does not.
    std::vector<int16_t> v(160, 500);
    v[3] = 1000;
    EXPECT_EQ(BlockScalingShift(Geometry160(), v.data()), 3);
    S_FrameGeometry bySeven = Geometry160();
    bySeven.sumShift = 7;
    EXPECT_EQ(BlockScalingShift(bySeven, v.data()), 4);
}

TEST(Build160, CompensationAboveOneHundredSixty) {
    const int power[8] = {10, 8, 3, 0, -2, -6, -9, -12};
    // 300 available bits count as 160 + (140 * 5 >> 3) = 247 in the categorization.
    S_FrameGeometry plain = Geometry160();
    plain.compensationSize = 10000;
    const S_Categorization compensated = Categorize(Geometry160(), power, 300);
    const S_Categorization direct = Categorize(plain, power, 247);
    EXPECT_EQ(compensated.base, direct.base);
    EXPECT_EQ(compensated.balance, direct.balance);
    EXPECT_NE(Categorize(plain, power, 300).base, direct.base);
}

TEST(Build160, FramesMatchTheReferenceModel) {
    for (const char* name : {"speech1_8k_cut", "speech2_8k_cut", "tone1k_8k", "sweep_8k", "silence_8k"}) {
        const std::vector<int16_t> pcm = ReadPcm(name);
        ASSERT_FALSE(pcm.empty()) << name;
        for (int bits : {160, 240, 320}) {
            SCOPED_TRACE(std::string(name) + " " + std::to_string(bits));
            const std::vector<uint8_t> expected = ReadFrames(name, "part", bits);
            ASSERT_FALSE(expected.empty());
            // Every frame is compared byte for byte with the stored reference frames for that clip
            // and budget.
            EXPECT_EQ(EncodeAll(Geometry160(), {}, bits, pcm), expected);
        }
    }
}

TEST(Build160, EdgeCases) {
    C_TransformEncoder enc(Geometry160());
    // Init is refused for 0, negative values, 15 (not a multiple of 16) and budgets above 480.
    // After a refused Init, EncodeFrame returns false.
    for (int bits : {0, -16, 15, 496, 960}) EXPECT_FALSE(enc.Init(bits)) << bits;
    uint16_t words[30] = {};
    std::vector<int16_t> loud(160);
    for (int i = 0; i < 160; ++i) loud[i] = static_cast<int16_t>(20000 * std::sin(i * 0.3));
    EXPECT_FALSE(enc.EncodeFrame(loud.data(), words));

    ASSERT_TRUE(enc.Init(320));
    enc.EncodeFrame(loud.data(), words);
    // Only regions 0 to 7 are filled, so index 8 keeps 0.
    EXPECT_EQ(enc.LastFrame().powerIndex[8], 0) << "only 8 regions";
    const std::vector<int16_t> zero(160, 0);
    // Two silent frames leave the history all zero. The last 20 words, 40 bytes, must then equal
    // the final frame of the silence reference.
    enc.EncodeFrame(zero.data(), words);
    enc.EncodeFrame(zero.data(), words);
    for (int i = 0; i < 160; ++i) ASSERT_EQ(enc.History()[i], 0);
    const std::vector<uint8_t> silence = ReadFrames("silence_8k", "part", 320);
    ASSERT_GE(silence.size(), 40u);
    EXPECT_EQ(WordsToBytes(words, 20), std::vector<uint8_t>(silence.end() - 40, silence.end()));
    EXPECT_LE(enc.LastFrame().bitsUsed, 320);

    // After Init the first frame windows against silence, as in a fresh encoder.
    uint16_t again[20], fresh[20];
    // Init clears the history, so this frame must match a never-used encoder's first frame.
    ASSERT_TRUE(enc.Init(320));
    enc.EncodeFrame(loud.data(), again);
    C_TransformEncoder other(Geometry160());
    other.Init(320);
    other.EncodeFrame(loud.data(), fresh);
    EXPECT_EQ(std::vector<uint16_t>(again, again + 20), std::vector<uint16_t>(fresh, fresh + 20));
}

// The test decoder reads back exactly what the encoder chose, and the sound stays close to the
// input (one frame of delay, fitted gain; measured values in the comments).
TEST(Build160, TestDecoderRecoversTheFramesAndTheSound) {
    struct Case {
        int bits;
        double floorDb;
    };
    // Measured segmental SNR of the three clips: 160 bits 8.1, 10.1, 8.9 dB; 240 bits 12.0, 14.2,
    // 13.1 dB; 320 bits 14.9, 16.7, 16.2 dB. Fitted gain 0.88-0.90 at 160 bits, 0.95-0.99 above.
    const Case budgets[] = {{160, 6.0}, {240, 10.0}, {320, 12.5}};
    for (const char* clip : {"speech1_8k.wav", "speech2_8k.wav", "speech3_8k.wav"}) {
        const std::vector<int16_t> pcm = ReadWav(testing_support::SourceDir() + "/tests/data/speech/" + clip);
        ASSERT_GT(pcm.size(), 8000u) << clip;
        for (const Case& c : budgets) {
            SCOPED_TRACE(::testing::Message() << clip << " " << c.bits);
            C_TransformEncoder enc(Geometry160());
            transform_tool::C_FloatDecoder dec;
            ASSERT_TRUE(enc.Init(c.bits));
            ASSERT_TRUE(dec.Init(c.bits));
            std::vector<int16_t> out;
            uint16_t words[30];
            int16_t samples[160];
            // Only whole 160-sample frames are coded; a shorter tail of the clip is dropped.
            for (size_t at = 0; at + 160 <= pcm.size(); at += 160) {
                enc.EncodeFrame(pcm.data() + at, words);
                dec.DecodeFrame(words, samples);
                const S_EncoderInspection& sent = enc.LastFrame();
                const S_ParsedFrame& got = dec.LastFrame();
                ASSERT_FALSE(got.error) << "frame " << at / 160;
                ASSERT_EQ(got.control, sent.control) << "frame " << at / 160;
                for (int r = 0; r < 8; ++r) {
                    ASSERT_EQ(got.powerIndex[r], sent.powerIndex[r]) << "frame " << at / 160 << " region " << r;
                    // Categories are compared only when the decoder did not run out of bits.
                    if (!got.outOfBits) {
                        ASSERT_EQ(got.categories[r], sent.categories[r]) << "region " << r;
                    }
                }
                out.insert(out.end(), samples, samples + 160);
            }
            const std::vector<double> in(pcm.begin(), pcm.begin() + static_cast<long>(out.size()));
            // The delay is searched from 0 to 320 samples; exactly one frame, 160, is expected.
            const S_Alignment found = Align(in, ToDouble(out), 0, 320);
            EXPECT_EQ(found.delay, 160);
            const double snr = SegmentalSnrDb(in, ToDouble(out), found, 160);
            // The SNR and gain are recorded as test properties, so each run's values appear in the
            // test report.
            RecordProperty(std::string(clip) + "." + std::to_string(c.bits) + ".snr", std::to_string(snr));
            RecordProperty(std::string(clip) + "." + std::to_string(c.bits) + ".gain", std::to_string(found.gain));
            EXPECT_GT(found.gain, 0.8);
            EXPECT_LT(found.gain, 1.05);
            EXPECT_GT(snr, c.floorDb);
        }
    }
}

}  // namespace
