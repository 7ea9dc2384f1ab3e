#include "audio/codecs/adpcm/ADPCMEncDec6Bit.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <vector>

#include "testkit/SpeechLikeSignal.h"

TEST(ADPCMEncDec6Bit, StepTable) {
    C_ADPCMEncDec6Bit codec;
    const int first[] = {16, 17, 18, 19, 20, 21, 22, 23, 24, 26, 28};
    for (int i = 0; i < 11; ++i) EXPECT_EQ(codec.StepAt(i), first[i]) << i;
    EXPECT_EQ(codec.StepAt(56), 1032);
    EXPECT_EQ(codec.StepAt(57), 1160);
    EXPECT_EQ(codec.StepAt(63), 1928);
    EXPECT_EQ(codec.Resolution(), 12);
}

TEST(ADPCMEncDec6Bit, SizesAndOneCodePerByte) {
    C_ADPCMEncDec6Bit codec;
    EXPECT_EQ(codec.GetEncodedSize(100, 0), 100u + 264);
    EXPECT_EQ(codec.GetEncodedSize(100, 1), 100u + 264 + 6);
    EXPECT_EQ(codec.GetEncodedSize(100, 2), 100u + 8);
    EXPECT_EQ(codec.GetDecodedSize(100, 2), 2 * (100u + 8));
    EXPECT_EQ(codec.CodeBits(), 6);

    uint8_t bytes[3] = {0, 0, 0};
    EXPECT_EQ(codec.PutCode(bytes, 3, 1, 0x2A), 1);
    EXPECT_EQ(bytes[1], 0x2A);
    EXPECT_EQ(codec.PutCode(bytes, 3, 3, 1), 0);
    int code = 0;
    EXPECT_EQ(codec.GetCode(bytes, 3, 1, code), 1);
    EXPECT_EQ(code, 0x2A);
    EXPECT_EQ(codec.GetCode(bytes, 3, 3, code), 0);
}

TEST(ADPCMEncDec6Bit, ConstantMidpointAndLeadIn) {
    // The smallest step is 16, so a zero magnitude (step / 32) adds nothing: midpoint samples
    // code as 0 throughout and the state never leaves (0, 0).
    C_ADPCMEncDec6Bit codec;
    const std::vector<uint16_t> samples(8, 2048);
    std::vector<uint8_t> out(codec.GetEncodedSize(8, 2));
    ASSERT_EQ(codec.Encode(8, samples.data(), out.data(), static_cast<uint32_t>(out.size()), 2, nullptr), 8u);
    for (int i = 0; i < 8; ++i) EXPECT_EQ(out[static_cast<size_t>(i)], 0) << i;

    // Lead-in: six codes toward full scale, each the largest magnitude that fits.
    std::vector<uint8_t> led(codec.GetEncodedSize(8, 3));
    ASSERT_GT(codec.Encode(8, samples.data(), led.data(), static_cast<uint32_t>(led.size()), 3, nullptr), 6u);
    for (int i = 0; i < 6; ++i) EXPECT_EQ(led[static_cast<size_t>(i)] & 32, 0) << "positive lead-in code " << i;
    EXPECT_EQ(led[0], 31);
}

TEST(ADPCMEncDec6Bit, RoundTripKeepsSpeech) {
    // 6-bit codes: at least 20 dB on the speech-like signal (21.6 measured; the sharp glottal
    // pulses overload the slope, so the finer codes gain less here than on smooth tones).
    const auto samples = speech_like::Make(16000);
    C_ADPCMEncDec6Bit codec;
    std::vector<uint8_t> out(codec.GetEncodedSize(16000, 0));
    const uint32_t size =
        codec.Encode(16000, samples.data(), out.data(), static_cast<uint32_t>(out.size()), 0, nullptr);
    ASSERT_GE(size, 16000u);
    C_ADPCMEncDec6Bit decoder;
    std::vector<uint16_t> back(size);
    EXPECT_EQ(decoder.Decode(out.data(), size, back.data(), size * 2, nullptr), size * 2);
    const double snr = speech_like::SnrDb(samples, back.data(), samples.size(), 2048);
    std::printf("ADPCM 6-bit SNR %.1f dB\n", snr);
    EXPECT_GT(snr, 20.0);
    for (uint32_t i = 0; i + 3 < size; ++i)
        EXPECT_FALSE(out[i] == 63 && out[i + 1] == 0 && out[i + 2] == 63 && out[i + 3] == 0) << i;
}

// The encoder's own loop (table-read first candidate, the search only when that is refused)
// against the shared search loop of the base codec, and its pieces of decoding against Decode:
// the same bytes, the same samples, on signals that reach every step index, leave the value
// range, hold words above 12 bits and meet the refused code run.
TEST(ADPCMEncDec6Bit, OwnEncodeAndPiecewiseDecodeMatchTheSharedLoops) {
    std::vector<uint16_t> swings;  // full-scale square waves of rising period, then beyond 12 bits
    for (int period = 2; period < 200; period += 7)
        for (int i = 0; i < 4 * period; ++i) swings.push_back((i / period) % 2 ? 4095 : 0);
    for (int i = 0; i < 300; ++i) swings.push_back(i % 3 ? 65535 : 0);
    // Samples that ask for the largest negative code and then for 0, over and over: the code run
    // 63, 0, 63 leaves 0 refused next.
    std::vector<uint16_t> runs;
    C_ADPCMEncDec6Bit shadow;
    shadow.Init(3000, 2);
    for (int i = 0, code = 0; i < 3000; ++i) {
        runs.push_back(static_cast<uint16_t>(i % 2 ? 2048 + shadow.Predicted() : 0));
        ASSERT_TRUE(shadow.SearchEncode(runs.back(), code));
    }
    // Long enough to be coded in stretches side by side where there are cores for it: noise the
    // stretch coders never fall in step with, and a loud tone.
    std::vector<uint16_t> noise(200000), tone(200000);
    uint32_t seed = 99;
    for (size_t i = 0; i < noise.size(); ++i) {
        seed = seed * 1664525u + 1013904223u;
        noise[i] = static_cast<uint16_t>(seed >> 20);
        tone[i] = static_cast<uint16_t>(2048 + std::lround(2047 * std::sin(static_cast<double>(i) * 0.31)));
    }
    const std::vector<std::vector<uint16_t>> signals = {speech_like::Make(20000, 8000), swings, runs, noise, tone};

    for (size_t s = 0; s < signals.size(); ++s)
        for (int flags : {0, 1, 2}) {
            const std::vector<uint16_t>& in = signals[s];
            const auto n = static_cast<uint32_t>(in.size());
            C_ADPCMEncDec6Bit own, shared;
            std::vector<uint8_t> a(own.GetEncodedSize(n, flags)), b(a.size());
            const uint32_t bytes = own.Encode(n, in.data(), a.data(), static_cast<uint32_t>(a.size()), flags, nullptr);
            ASSERT_EQ(
                shared.C_ADPCMEncDec::Encode(n, in.data(), b.data(), static_cast<uint32_t>(b.size()), flags, nullptr),
                bytes)
                << "signal " << s << ", flags " << flags;
            ASSERT_GT(bytes, 0u);
            EXPECT_EQ(a, b) << "signal " << s << ", flags " << flags;
            for (uint32_t k = 0; k < bytes; ++k) ASSERT_EQ(own.GetCodeLog()[k], shared.GetCodeLog()[k]) << k;

            C_ADPCMEncDec6Bit whole, pieces;
            std::vector<uint16_t> expected(bytes), got(bytes);
            std::vector<uint8_t> steps(bytes);
            ASSERT_EQ(whole.Decode(a.data(), bytes, expected.data(), 2 * bytes, nullptr), 2 * bytes);
            pieces.Reset();
            for (uint32_t first = 0; first < bytes; first += 1000)
                pieces.DecodeFrom(a.data(), first, std::min(1000u, bytes - first), got.data() + first,
                                  steps.data() + first);
            EXPECT_EQ(got, expected) << "signal " << s << ", flags " << flags;
            for (uint32_t k = 0; k < bytes; ++k) ASSERT_EQ(steps[k], own.GetCodeLog()[k]) << k;
        }
}
