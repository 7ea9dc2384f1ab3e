// The integer MDPCM coders: frame planning, tables, headers, filler, rounding and bounded decoding.
#include "audio/codecs/mdpcm/MDPCMEncDec.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <memory>
#include <span>
#include <vector>

#include "audio/codecs/mdpcm/EnhancedMDPCMCodec.h"
#include "audio/dsp/ExactDivisor.h"
#include "audio/codecs/mdpcm/MDPCMEncDec6Bit.h"

namespace {

// The output is sized to the coder's bound and then cut to the bytes written, so a refused encode
// gives an empty vector.
std::vector<uint8_t> MDPCMEncDecEncodeAll(C_MDPCMEncDec& codec, const std::vector<uint16_t>& samples, int longLength,
                                          int shortLength, int fillMode, int initial) {
    std::vector<uint8_t> out(
        codec.GetEncodedSizeBound(longLength, shortLength, static_cast<uint32_t>(samples.size()), 0, fillMode));
    const uint32_t bytes = codec.Encode(longLength, shortLength, static_cast<uint32_t>(samples.size()), samples.data(),
                                        out.data(), static_cast<uint32_t>(out.size()), fillMode, initial, nullptr);
    out.resize(bytes);
    return out;
}

// CountSamples sizes the output from the stream itself, and the result is then cut to what Decode
// returns.
std::vector<uint16_t> MDPCMEncDecDecodeAll(C_MDPCMEncDec& codec, const std::vector<uint8_t>& data, int longLength,
                                           int shortLength, int initial) {
    std::vector<uint16_t> out(
        codec.CountSamples(longLength, shortLength, data.data(), static_cast<uint32_t>(data.size())));
    out.resize(codec.Decode(longLength, shortLength, data.data(), static_cast<uint32_t>(data.size()), out.data(),
                            static_cast<uint32_t>(out.size()), initial, nullptr));
    return out;
}

// For the last three rows: 130 samples fill two 65-sample long frames exactly. 131 needs a
// 17-sample short frame for its one extra sample, which leaves 16 filler. 0 samples still get one
// short frame, all 17 of it filler.
TEST(MDPCMPlanFrames, LongThenShortWithFiller) {
    struct Case {
        uint32_t n;
        int longLength, shortLength;
        uint32_t longFrames, shortFrames, filler;
    } cases[] = {
        {100, 64, 16, 1, 3, 12},  // 64 + 3 * 16 = 112
        {10, 64, 16, 0, 1, 6},    // fewer than a short frame: one short frame
        {16, 64, 16, 0, 1, 0},    // exactly a short frame is still "not more than short"
        {128, 64, 16, 2, 0, 0},  {130, 65, 17, 2, 0, 0}, {131, 65, 17, 2, 1, 16}, {0, 65, 17, 0, 1, 17},
    };
    for (const Case& c : cases) {
        C_MDPCMEncDec codec;
        codec.PlanFrames(c.n, 0, c.longLength, c.shortLength, 0);
        EXPECT_EQ(codec.LongFrames(), c.longFrames) << c.n;
        EXPECT_EQ(codec.ShortFrames(), c.shortFrames) << c.n;
        EXPECT_EQ(codec.FillerCount(), c.filler) << c.n;
    }
    C_MDPCMEncDec codec;
    // The 12 + 3 + 1 in the expression is the first case's filler count plus its short and long
    // frame counts.
    EXPECT_EQ(codec.GetEncodedSizeBound(64, 16, 100, 0, 0), 100u + 2 * (12 + 3 + 1) + 102);
}

TEST(MDPCMTables, PairsOfEachCoder) {
    C_MDPCMEncDec plain;
    ASSERT_EQ(plain.TableSize(), 16);
    // Each shown threshold of the plain table is one below 15.5 x step: 8 gives 123 and 128 gives
    // 1983.
    EXPECT_EQ(plain.StepPair(0).threshold, 123);
    EXPECT_EQ(plain.StepPair(0).step, 8);
    EXPECT_EQ(plain.StepPair(15).threshold, 1983);
    EXPECT_EQ(plain.StepPair(15).step, 128);

    C_MDPCMEncDec6Bit six;
    ASSERT_EQ(six.TableSize(), 32);
    // The 6-bit table's thresholds shown are one below 31 x step: 2 gives 61 and 64 gives 1983.
    EXPECT_EQ(six.StepPair(0).threshold, 61);
    EXPECT_EQ(six.StepPair(0).step, 2);
    EXPECT_EQ(six.StepPair(31).threshold, 1983);
    EXPECT_EQ(six.StepPair(31).step, 64);

    C_EnhancedMDPCMCodec enhanced;
    ASSERT_EQ(enhanced.TableSize(), 32);
    const int expected[][2] = {{31, 2}, {62, 4}, {123, 8}, {186, 12}, {248, 16}, {1922, 124}};
    const int at[] = {0, 1, 2, 3, 4, 31};
    for (int i = 0; i < 6; ++i) {
        EXPECT_EQ(enhanced.StepPair(at[i]).threshold, expected[i][0]) << at[i];
        EXPECT_EQ(enhanced.StepPair(at[i]).step, expected[i][1]) << at[i];
    }
}

// Bit 0 of a header flags a long frame: 29 = 14 x 2 + 1. The short frames below carry 28 and 30
// with bit 0 clear.
TEST(MDPCMEncode, GuardKeepsHeadersAboveOne) {
    for (int longLength : {4, 8}) {
        C_MDPCMEncDec codec(1, 12);
        codec.SetEndByte(255);
        // 8 samples: with long length 8 one long frame, with 4 two long frames... all silent.
        std::vector<uint16_t> silent(8, 2048);
        std::vector<uint8_t> out = MDPCMEncDecEncodeAll(codec, silent, longLength, 2, 0, 2048);
        ASSERT_FALSE(out.empty());
        EXPECT_EQ(out[0], 28 + 1) << "index 0 is written as step code 14";
        EXPECT_EQ(out.back(), 255);
        // Eight samples fill whole long frames of 4 or 8, so no filler is added and the decode
        // gives back exactly the eight.
        EXPECT_EQ(MDPCMEncDecDecodeAll(codec, out, longLength, 2, 2048), silent);
    }
    // A short silent frame gets 28; without the guard the header would be 0.
    C_MDPCMEncDec guarded(1, 12), open(0, 12);
    guarded.SetEndByte(255);
    open.SetEndByte(255);
    std::vector<uint16_t> three(3, 2048);
    EXPECT_EQ(MDPCMEncDecEncodeAll(guarded, three, 64, 16, 2, 2048)[0], 28);
    EXPECT_EQ(MDPCMEncDecEncodeAll(open, three, 64, 16, 2, 2048)[0], 0);
}

TEST(MDPCMEncode, GuardNeverChoosesIndex14) {
    C_MDPCMEncDec codec(1, 12);
    codec.SetEndByte(255);
    // Largest difference 1800: index 14 (threshold 1859) without the guard, 15 with it.
    std::vector<uint16_t> samples = {2048 + 1800};
    std::vector<uint8_t> out = MDPCMEncDecEncodeAll(codec, samples, 64, 16, 2, 2048);
    EXPECT_EQ(out[0], 15 << 1);
    C_MDPCMEncDec open(0, 12);
    // Without the guard, the same sample is coded with index 14.
    EXPECT_EQ(MDPCMEncDecEncodeAll(open, samples, 64, 16, 2, 2048)[0], 14 << 1);
}

TEST(MDPCMEncode, LargeJumpSaturatesAtLastPair) {
    C_MDPCMEncDec codec(0, 12);
    codec.SetEndByte(255);
    // From 2048 the first jump is -2048, beyond the 15 x 128 = 1920 that the last pair can reach.
    // The codes saturate at -15, and the decoded values run 128, 2048, 3968, 2048.
    std::vector<uint16_t> samples = {0, 4095, 4095, 0};
    std::vector<uint8_t> out = MDPCMEncDecEncodeAll(codec, samples, 64, 16, 2, 2048);
    // One short frame of 16 (4 samples + filler held in mode 2).
    ASSERT_EQ(out.size(), 1u + 16 + 1);
    EXPECT_EQ(out[0], 15 << 1) << "step 128";
    EXPECT_EQ(static_cast<int8_t>(out[1]), -15);
    EXPECT_EQ(static_cast<int8_t>(out[2]), 15);
    EXPECT_EQ(static_cast<int8_t>(out[3]), 15);
    EXPECT_EQ(static_cast<int8_t>(out[4]), -15);
    std::vector<uint16_t> back = MDPCMEncDecDecodeAll(codec, out, 64, 16, 2048);
    ASSERT_EQ(back.size(), 16u);
    EXPECT_EQ(back[0], 2048 - 15 * 128);
    EXPECT_EQ(back[1], 2048);
    EXPECT_EQ(back[2], 2048 + 15 * 128);
    EXPECT_EQ(back[3], 2048);
}

TEST(MDPCMEncode, KeepsValuesInsideTwelveBits) {
    // From 4000 a code of +15 * 8 would pass 4095: the code is lowered until it fits.
    C_MDPCMEncDec codec(0, 12);
    codec.SetEndByte(255);
    std::vector<uint16_t> samples = {4095, 4095, 4095, 4095};
    // A start value of 4000 with short frames of 4 means the one frame of four samples starts near
    // the top of the range.
    std::vector<uint8_t> out = MDPCMEncDecEncodeAll(codec, samples, 64, 4, 2, 4000);
    std::vector<uint16_t> back = MDPCMEncDecDecodeAll(codec, out, 64, 4, 4000);
    for (uint16_t v : back) EXPECT_LE(v, 4095);
    // The first value may fall short of 4095 by no more than one step of 8.
    EXPECT_GE(back[0], 4095 - 8);
}

TEST(MDPCMEncode, FillModesMoveTheTail) {
    struct Case {
        int fillMode, initial;
        uint16_t sample;
        std::vector<uint16_t> decoded;
    } cases[] = {
        {0, 2100, 2100, {2100, 2084, 2068, 2052}},  // toward the midpoint by 16
        {1, 20, 20, {20, 4, 4, 4}},                 // toward 0
        {2, 20, 20, {20, 20, 20, 20}},              // hold
    };
    for (const Case& c : cases) {
        C_MDPCMEncDec codec(0, 12);
        codec.SetEndByte(255);
        // One sample in a short frame of 4 leaves three filler samples, which become the last
        // three decoded values.
        std::vector<uint8_t> out = MDPCMEncDecEncodeAll(codec, {c.sample}, 64, 4, c.fillMode, c.initial);
        EXPECT_EQ(MDPCMEncDecDecodeAll(codec, out, 64, 4, c.initial), c.decoded) << "mode " << c.fillMode;
    }
}

// The first value is floored to the multiple of 8 from the midpoint at or below it: 2051 gives
// 2048, 2045 goes down to 2040, and 2056 stays.
TEST(MDPCMEncode, ResolutionFloorsFirstValueOfEachFrame) {
    struct Case {
        int initial;
        uint16_t expected;
    } cases[] = {{2051, 2048}, {2045, 2040}, {2056, 2056}};
    for (const Case& c : cases) {
        C_MDPCMEncDec codec(0, 9);
        codec.SetEndByte(255);
        std::vector<uint16_t> samples(4, static_cast<uint16_t>(c.initial));
        std::vector<uint8_t> out = MDPCMEncDecEncodeAll(codec, samples, 64, 4, 2, c.initial);
        std::vector<uint16_t> back = MDPCMEncDecDecodeAll(codec, out, 64, 4, c.initial);
        ASSERT_EQ(back.size(), 4u);
        EXPECT_EQ(back[0], c.expected) << c.initial;
        EXPECT_EQ((back[0] - 2048) % 8, 0);
    }
}

TEST(MDPCMEncode, RoundTripErrorWithinHalfStep) {
    std::vector<uint16_t> samples(400);
    for (size_t i = 0; i < samples.size(); ++i)
        samples[i] = static_cast<uint16_t>(2048 + std::lround(900 * std::sin(i * 0.07)));
    // The first argument is 1 here, as in the guarded coders above.
    C_MDPCMEncDec codec(1, 12);
    codec.SetEndByte(255);
    std::vector<uint8_t> out = MDPCMEncDecEncodeAll(codec, samples, 65, 17, 0, 2048);
    std::vector<uint16_t> back = MDPCMEncDecDecodeAll(codec, out, 65, 17, 2048);
    // The decoded stream can be longer than the input because the last frame carries filler.
    ASSERT_GE(back.size(), samples.size());
    // A 65-sample frame of this sine moves at most 63 per sample: step 8, error at most 4.
    for (size_t i = 0; i < samples.size(); ++i) EXPECT_LE(std::abs(back[i] - samples[i]), 4) << i;
}

TEST(MDPCMDecode, BoundedOnDamagedStreams) {
    C_MDPCMEncDec codec(0, 12);
    codec.SetEndByte(255);
    const uint8_t endOnly[] = {255};
    // A stream holding only the end byte has no samples but is complete.
    EXPECT_EQ(codec.CountSamples(64, 16, endOnly, 1), 0u);
    EXPECT_TRUE(codec.LastStreamComplete());

    // A short frame header (index 1) cut after 3 of its 16 codes, no end byte.
    const uint8_t cut[] = {2, 1, 1, 1};
    uint16_t out[64] = {};
    EXPECT_EQ(codec.CountSamples(64, 16, cut, sizeof cut), 0u);
    EXPECT_FALSE(codec.LastStreamComplete());
    // The cut short frame yields none of its three codes, because the frame is incomplete.
    EXPECT_EQ(codec.Decode(64, 16, cut, sizeof cut, out, 64, 2048, nullptr), 0u);
    EXPECT_FALSE(codec.LastStreamComplete());

    // A header naming index 40 of a 16-entry table.
    const uint8_t badIndex[] = {80, 0, 0, 255};
    // 80 is 40 shifted left by one with bit 0 clear, so the header names index 40, past the
    // 16-entry table, and nothing is decoded.
    EXPECT_EQ(codec.Decode(2, 2, badIndex, sizeof badIndex, out, 64, 2048, nullptr), 0u);
    EXPECT_FALSE(codec.LastStreamComplete());

    // The output budget is honoured.
    std::vector<uint16_t> samples(40, 3000);
    std::vector<uint8_t> data = MDPCMEncDecEncodeAll(codec, samples, 16, 8, 2, 2048);
    // 40 samples are coded, but a budget of 5 stops the decode at 5.
    EXPECT_EQ(codec.Decode(16, 8, data.data(), static_cast<uint32_t>(data.size()), out, 5, 2048, nullptr), 5u);
}

TEST(MDPCMEncode, RefusesSmallCapacityWithoutWriting) {
    C_MDPCMEncDec codec;
    std::vector<uint16_t> samples(100, 2048);
    std::vector<uint8_t> out(50, 0xAA);
    EXPECT_EQ(codec.Encode(64, 16, 100, samples.data(), out.data(), 50, 0, 2048, nullptr), 0u);
    // 50 bytes is below the bound, so the buffer keeps its 0xAA fill.
    EXPECT_EQ(out, std::vector<uint8_t>(50, 0xAA));
    // A long length of 0 is refused as well.
    EXPECT_EQ(codec.Encode(0, 16, 100, samples.data(), out.data(), 50, 0, 2048, nullptr), 0u);
}

TEST(MDPCM6Bit, SnapsNearMidpointAndTruncatesFirstValue) {
    C_MDPCMEncDec6Bit codec;
    codec.SetEndByte(255);
    std::vector<uint8_t> out = MDPCMEncDecEncodeAll(codec, {2050, 2050, 2050, 2050}, 64, 4, 2, 2048);
    // 2050 lies two above the midpoint and comes back as 2048.
    EXPECT_EQ(MDPCMEncDecDecodeAll(codec, out, 64, 4, 2048), (std::vector<uint16_t>{2048, 2048, 2048, 2048}));

    // From 2058 the first value truncates toward the midpoint to a multiple of 4.
    std::vector<uint8_t> out2 = MDPCMEncDecEncodeAll(codec, {2058, 2058, 2058, 2058}, 64, 4, 2, 2058);
    std::vector<uint16_t> back = MDPCMEncDecDecodeAll(codec, out2, 64, 4, 2058);
    ASSERT_EQ(back.size(), 4u);
    // Unlike the plain coder's floor, the 6-bit coder truncates toward the midpoint: 2058 becomes
    // 2056, not 2052.
    EXPECT_EQ(back[0], 2056);

    // Codes reach 31 steps.
    std::vector<uint8_t> out3 = MDPCMEncDecEncodeAll(codec, {4000}, 64, 4, 2, 2048);
    // The 6-bit coder's codes go up to 31 steps, twice the plain coder's limit of 15.
    EXPECT_EQ(static_cast<int8_t>(out3[1]), 31);
}

TEST(MDPCMEnhanced, FineStepsForQuietSound) {
    C_EnhancedMDPCMCodec codec(0, 12);
    codec.SetEndByte(255);
    std::vector<uint16_t> samples = {2050, 2052, 2050, 2048};
    std::vector<uint8_t> out = MDPCMEncDecEncodeAll(codec, samples, 64, 4, 2, 2048);
    // Index 0 with bit 0 clear: a short frame of step 2.
    EXPECT_EQ(out[0], 0) << "index 0: step 2";
    // The differences +2, +2, -2, -2 are whole steps of 2, so the quiet samples come back exactly.
    EXPECT_EQ(MDPCMEncDecDecodeAll(codec, out, 64, 4, 2048), samples);
}

}  // namespace

// The pieces of 63 and 126 are one and two whole long frames. The counts cover no long frame,
// exactly one, and several with a rest.
TEST(MDPCMEncode, PiecesWriteWhatOneEncodeWrites) {
    // Counts around the frame lengths: no long frame, one, several with and without a rest.
    std::vector<uint16_t> speech;
    for (int i = 0; i < 4000; ++i)
        speech.push_back(static_cast<uint16_t>(2048 + 1500 * std::sin(i * 0.05) + (i * 37) % 200));
    for (uint32_t count : {0u, 5u, 15u, 63u, 64u, 3u * 63 + 7, 4000u}) {
        for (uint32_t piece : {63u, 2u * 63}) {
            SCOPED_TRACE(testing::Message() << count << " samples in pieces of " << piece);
            const std::vector<uint16_t> samples(speech.begin(), speech.begin() + count);
            C_MDPCMEncDec whole(1, 16);
            const std::vector<uint8_t> expected = MDPCMEncDecEncodeAll(whole, samples, 63, 15, 0, 2047);

            C_MDPCMEncDec coder(1, 16);
            std::vector<uint8_t> out(coder.GetEncodedSizeBound(63, 15, count, 0, 0));
            ASSERT_TRUE(coder.BeginEncode(63, 15, count, out.data(), static_cast<uint32_t>(out.size()), 0, 2047));
            for (uint32_t at = 0; at < count; at += piece)
                ASSERT_TRUE(coder.EncodeMore(samples.data() + at, std::min(piece, count - at)));
            out.resize(coder.FinishEncode());
            EXPECT_EQ(out, expected);
        }
    }
}

TEST(MDPCMEncode, PiecesOffTheFramesAreRefused) {
    std::vector<uint16_t> samples(200, 2048);
    C_MDPCMEncDec coder(1, 16);
    std::vector<uint8_t> out(coder.GetEncodedSizeBound(63, 15, 200, 0, 0));
    const auto size = static_cast<uint32_t>(out.size());
    // Not a whole long frame, then a piece past the samples, then one missing at the end.
    ASSERT_TRUE(coder.BeginEncode(63, 15, 200, out.data(), size, 0, 2047));
    // 50 samples is not a whole long frame. After that refusal, even a proper 63-sample piece is
    // refused and FinishEncode returns 0.
    EXPECT_FALSE(coder.EncodeMore(samples.data(), 50));
    EXPECT_FALSE(coder.EncodeMore(samples.data(), 63));
    EXPECT_EQ(coder.FinishEncode(), 0u);
    ASSERT_TRUE(coder.BeginEncode(63, 15, 200, out.data(), size, 0, 2047));
    // 201 asks for one sample more than BeginEncode announced.
    EXPECT_FALSE(coder.EncodeMore(samples.data(), 201));
    ASSERT_TRUE(coder.BeginEncode(63, 15, 200, out.data(), size, 0, 2047));
    // 126 samples are accepted, but finishing with 74 of the 200 still missing returns 0.
    EXPECT_TRUE(coder.EncodeMore(samples.data(), 126));
    EXPECT_EQ(coder.FinishEncode(), 0u);
    // Too little room is refused before anything is written, as Encode refuses it.
    EXPECT_FALSE(coder.BeginEncode(63, 15, 200, out.data(), size - 1, 0, 2047));
}

// Quotient must match C++ integer division, which truncates toward zero: -7 / 2 is -3. This is
// checked for every dividend from -70000 to 70000.
TEST(ExactDivisor, QuotientsEqualIntegerDivision) {
    std::vector<int> divisors;
    for (int d = 1; d <= 256; ++d) divisors.push_back(d);
    for (int d : {1000, 4095, 32767, 65535, 65536, 100000}) divisors.push_back(d);
    for (int d : divisors) {
        const C_ExactDivisor divide(d);
        for (int r = -70000; r <= 70000; ++r)
            if (divide.Quotient(r) != r / d) FAIL() << r << " / " << d;
    }
}

TEST(MDPCMEncode, PartsCodedSideBySideWriteWhatOneCoderWrites) {
    // Speech-like tones with a stretch of noise; parts that meet, parts that never meet inside
    // their window (coded again whole), counts with and without short frames at the end.
    std::vector<uint16_t> signal;
    uint32_t noise = 9;
    for (int i = 0; i < 90000; ++i) {
        // The 32-bit linear congruential step wraps modulo 2^32, and the top 12 bits (noise >> 20)
        // give values 0 to 4095 for the loud stretch.
        noise = noise * 1664525u + 1013904223u;
        const bool loud = i > 30000 && i < 45000;
        signal.push_back(
            static_cast<uint16_t>(loud ? noise >> 20 : 2048 + 1500 * std::sin(i * 0.031) * std::sin(i * 0.0007)));
    }
    struct Case {
        const char* name;
        uint32_t count;
        int threads;
        uint32_t windowFrames;
    } cases[] = {
        {"four parts that meet", 90000, 4, 1024},
        {"parts that never meet", 90000, 3, 0},
        {"windows too short to meet in the noise", 63 * 1400 + 20, 6, 2},
        {"whole long frames only", 63 * 1400, 4, 1024},
        {"one thread", 90000, 1, 1024},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        const std::vector<uint16_t> samples(signal.begin(), signal.begin() + c.count);
        C_MDPCMEncDec one(1, 16);
        const std::vector<uint8_t> expected = MDPCMEncDecEncodeAll(one, samples, 63, 15, 0, 2047);

        C_MDPCMEncDec coder(1, 16);
        std::vector<uint8_t> out(coder.GetEncodedSizeBound(63, 15, c.count, 0, 0), 0xAA);
        ASSERT_TRUE(coder.BeginEncode(63, 15, c.count, out.data(), static_cast<uint32_t>(out.size()), 0, 2047));
        C_MDPCMEncDec::S_Parallel plan;
        plan.threads = c.threads;
        // Parts hold at least 10000 samples, so the 90000-sample cases allow up to nine parts.
        plan.minPart = 10000;
        plan.windowFrames = c.windowFrames;
        // The reader ignores its scratch pointer and returns a view into samples, cut short at the
        // end of the sound.
        const C_MDPCMEncDec::SampleReader read = [&](uint32_t first, uint32_t n, uint16_t*) {
            return std::span<const uint16_t>(samples.data() + first, std::min<size_t>(n, samples.size() - first));
        };
        // The factory builds part coders with the same settings as the single coder, so their
        // bytes can match its bytes.
        ASSERT_TRUE(coder.EncodeMoreInParallel(read, plan, [] { return std::make_unique<C_MDPCMEncDec>(1, 16); }));
        out.resize(coder.FinishEncode());
        // The bytes written must equal the single coder's bytes exactly, with no leftover 0xAA
        // fill.
        EXPECT_EQ(out, expected);
    }
}
