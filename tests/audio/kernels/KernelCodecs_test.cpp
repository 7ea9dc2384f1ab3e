// The coders driven by the analysis kernels (weighted MDPCM, MD4, NewADPCM): exact decoders,
// stream layout, determinism and speech quality as a segmental SNR floor per codec.
#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <cstdlib>
#include <optional>
#include <string>
#include <thread>
#include <utility>
#include <vector>

#include "audio/codecs/md4/MD4EncDec.h"
#include "audio/codecs/md4/MD4SEncDec.h"
#include "audio/codecs/mdpcm/MDPCMEncDec.h"
#include "audio/codecs/md4/N434EncDec.h"
#include "audio/codecs/adpcm/NewADPCMEncDec.h"
#include "audio/kernels/SpeechKernels.h"
#include "audio/codecs/mdpcm/WNMDPCMEncDec.h"
#include "common/LeBytes.h"
#include "platform/Processors.h"
#include "GoldenHash.h"
#include "OneProcessor.h"
#include "test_support.h"

namespace {

// 12-bit unsigned samples of a 16-bit mono speech clip from the test data.
std::vector<uint16_t> LoadSpeech12(const std::string& name) {
    const std::vector<unsigned char> bytes =
        testing_support::ReadFileBytes(testing_support::SourceDir() + "/tests/data/speech/" + name);
    LeReader r(bytes.data(), bytes.size());
    std::string tag;
    uint32_t size = 0;
    if (!r.Tag(tag) || tag != "RIFF" || !r.U32(size) || !r.Tag(tag) || tag != "WAVE") return {};
    while (r.Tag(tag) && r.U32(size)) {
        if (tag == "data") {
            std::vector<uint16_t> out;
            int16_t v = 0;
            for (uint32_t i = 0; i + 1 < size && r.I16(v); i += 2)
                out.push_back(static_cast<uint16_t>((v >> 4) + 2048));
            return out;
        }
        if (!r.Skip(size + (size & 1))) break;
    }
    return {};
}

// Mean over 160-sample segments of 10 log10(signal / error), leaving out near-silent segments
// and limiting each segment to -10 ... 60 dB, as speech coders are usually judged.
double KernelCodecsSegmentalSnr(const std::vector<uint16_t>& ref, const std::vector<uint16_t>& got) {
    double sum = 0.0;
    int segments = 0;
    for (size_t at = 0; at + 160 <= ref.size() && at + 160 <= got.size(); at += 160) {
        double signal = 0.0, noise = 0.0;
        for (size_t i = at; i < at + 160; ++i) {
            const double s = ref[i] - 2048.0, e = static_cast<double>(got[i]) - ref[i];
            signal += s * s;
            noise += e * e;
        }
        if (signal < 160.0 * 16.0 * 16.0) continue;  // below about -42 dB of full scale
        const double snr = 10.0 * std::log10(signal / std::max(noise, 1e-3));
        sum += std::clamp(snr, -10.0, 60.0);
        ++segments;
    }
    return segments ? sum / segments : 0.0;
}

struct SpeechFixture : ::testing::Test {
    static void SetUpTestSuite() {
        std::vector<uint16_t> all = LoadSpeech12("speech1_16k.wav");
        ASSERT_GT(all.size(), 30000u);
        // 1.5 s of the sentence keeps the sanitised build quick.
        speech = std::vector<uint16_t>(all.begin() + 4000, all.begin() + 28000);
    }
    static std::vector<uint16_t> speech;
};
std::vector<uint16_t> SpeechFixture::speech;

std::vector<uint8_t> EncodeMdpcm(C_MDPCMEncDec& codec, const std::vector<uint16_t>& samples) {
    const uint32_t n = static_cast<uint32_t>(samples.size());
    std::vector<uint8_t> out(codec.GetEncodedSizeBound(65, 17, n, 0, 0));
    out.resize(
        codec.Encode(65, 17, n, samples.data(), out.data(), static_cast<uint32_t>(out.size()), 0, 2048, nullptr));
    return out;
}

std::vector<uint16_t> DecodeMdpcm(C_MDPCMEncDec& codec, const std::vector<uint8_t>& data) {
    std::vector<uint16_t> out(codec.CountSamples(65, 17, data.data(), static_cast<uint32_t>(data.size())));
    out.resize(codec.Decode(65, 17, data.data(), static_cast<uint32_t>(data.size()), out.data(),
                            static_cast<uint32_t>(out.size()), 2048, nullptr));
    return out;
}

TEST(KernelDecoders, WeightedMdpcmFrames) {
    C_WNMDPCMEncDec codec(9);
    codec.SetEndByte(255);
    // Long frame (3 samples), index 1 (step 16): first value 1600 / 16 = 100, codes +2, -1;
    // short frame (2 samples), index 0: first value -17 truncates to -1, code +1.
    const uint8_t stream[] = {0x03, 0x40, 0x06, 2, 0xFF, 0x00, 0xEF, 0xFF, 1, 255};
    uint16_t out[8] = {};
    ASSERT_EQ(codec.CountSamples(3, 2, stream, sizeof stream), 5u);
    ASSERT_EQ(codec.Decode(3, 2, stream, sizeof stream, out, 8, 2048, nullptr), 5u);
    EXPECT_TRUE(codec.LastStreamComplete());
    const uint16_t expected[] = {2148, 2180, 2164, 2047, 2055};
    for (int i = 0; i < 5; ++i) EXPECT_EQ(out[i], expected[i]) << i;
}

TEST(KernelDecoders, Md4Frames) {
    C_MD4EncDec codec(8);
    codec.SetEndByte(255);
    // Long frame of 3, step 128, taps (+1, 0) halves, first byte -5: 1968; code +3 predicts
    // round(-5/2) = -3 high bytes: u = 384 - 768 = -384 -> 2024; code -1 with s1 = -2: -384 -> 2024.
    const uint8_t stream[] = {0x03, 0x04, 0x85, 0x06, 0x03, 255};
    uint16_t out[4] = {};
    ASSERT_EQ(codec.Decode(3, 2, stream, sizeof stream, out, 4, 2048, nullptr), 3u);
    EXPECT_EQ(out[0], 1968);
    EXPECT_EQ(out[1], 2024);
    EXPECT_EQ(out[2], 2024);
    // Tap codes: 0, 4, 5, 2, 3, 6, 7 are 0, +1, -1, +2, -2, +3, -3; 1 and 8-15 read as -3.
    const int taps[16] = {0, -3, 2, -2, 1, -1, 3, -3, -3, -3, -3, -3, -3, -3, -3, -3};
    for (int c = 0; c < 16; ++c) EXPECT_EQ(Md4TapFromCode(c), taps[c]) << c;
    for (int t = -3; t <= 3; ++t) EXPECT_EQ(Md4TapFromCode(Md4TapCode(t)), t);
    // A header naming step index 20 of the 16-entry table ends decoding.
    const uint8_t bad[] = {40, 0, 0, 0, 0, 255};
    EXPECT_EQ(codec.Decode(3, 2, bad, sizeof bad, out, 4, 2048, nullptr), 0u);
    EXPECT_FALSE(codec.LastStreamComplete());
}

// A hostile frame whose taps (+3, +3) and largest codes make the predictor grow without bound:
// the sum leaves the int range at the 15th value. Decoding saturates instead of overflowing,
// and every value stays a 12-bit sample. (The fuzzer's reproducer, behind its three selector bytes.)
TEST(KernelDecoders, Md4RunawayPredictorSaturates) {
    C_MD4EncDec codec(8);
    codec.SetEndByte(255);
    std::vector<uint8_t> stream = {0x00, 0x66, 0x7F};
    stream.insert(stream.end(), 20, 0xFE);
    stream.push_back(255);
    uint16_t out[24] = {};
    ASSERT_EQ(codec.Decode(77, 21, stream.data(), static_cast<uint32_t>(stream.size()), out, 24, 2048, nullptr), 21u);
    EXPECT_TRUE(codec.LastStreamComplete());
    EXPECT_EQ(out[0], 127 * 16 + 2048);
    for (int i = 0; i < 21; ++i) EXPECT_LE(out[i], 4095) << i;
    for (int i = 14; i < 21; ++i) EXPECT_TRUE(out[i] == 0 || out[i] == 4095) << i << ": " << out[i];
}

TEST(KernelDecoders, NewAdpcmNibbles) {
    C_NewADPCMEncDec codec;
    // Code 0 at step index 0 gives +1 (the step / 8 term), code 8 gives -1; code 7 adds
    // 1 + 2 + 4 + 8 and moves the step index to 8 (step 16), where code 0 adds 2.
    const uint8_t stream[] = {0x08, 0x70};
    uint16_t out[4] = {};
    ASSERT_EQ(codec.Decode(stream, 2, out, sizeof out, nullptr), 8u);
    const uint16_t expected[] = {2049, 2048, 2063, 2065};
    for (int i = 0; i < 4; ++i) EXPECT_EQ(out[i], expected[i]) << i;
    EXPECT_EQ(codec.GetDecodedSize(100, 0), 400u);
}

TEST_F(SpeechFixture, WeightedMdpcmQualityLayoutAndDeterminism) {
    C_WNMDPCMEncDec codec(9);
    codec.SetEndByte(255);
    const std::vector<uint8_t> a = EncodeMdpcm(codec, speech);
    const std::vector<uint8_t> b = EncodeMdpcm(codec, speech);
    ASSERT_FALSE(a.empty());
    EXPECT_EQ(a, b) << "the kernel state is reset for every encode";
    EXPECT_EQ(a.back(), 255);
    // Every planned frame is there: long frames then short frames, length + 2 bytes each.
    codec.PlanFrames(static_cast<uint32_t>(speech.size()), 0, 65, 17, 0);
    EXPECT_EQ(a.size(), speech.size() + codec.FillerCount() + 2 * (codec.LongFrames() + codec.ShortFrames()) + 1);
    const std::vector<uint16_t> back = DecodeMdpcm(codec, a);
    ASSERT_EQ(back.size(), speech.size() + codec.FillerCount());
    // Each frame's first value is a multiple of 8 from the midpoint (resolution 9).
    for (size_t f = 0; f * 65 < speech.size() - 65; ++f) EXPECT_EQ((back[f * 65] - 2048) % 8, 0) << f;
    const double snr = KernelCodecsSegmentalSnr(speech, back);
    RecordProperty("segsnr_wnmdpcm", std::to_string(snr));
    EXPECT_GE(snr, 20.0) << "weighted MDPCM floor: 20 dB segmental SNR";
}

TEST_F(SpeechFixture, Md4QualityLayoutAndDeterminism) {
    C_MD4EncDec codec(8);
    codec.SetEndByte(255);
    const std::vector<uint8_t> a = EncodeMdpcm(codec, speech);
    EXPECT_EQ(a, EncodeMdpcm(codec, speech));
    ASSERT_FALSE(a.empty());
    // Walk the frames: tap codes in use are the seven defined ones, code bytes hold 4 bits.
    size_t pos = 0;
    while (pos < a.size() && a[pos] != 255) {
        const int n = (a[pos] & 1) ? 65 : 17;
        ASSERT_LT(a[pos] >> 1, 16);
        for (int nib : {a[pos + 1] & 15, a[pos + 1] >> 4}) EXPECT_TRUE(nib != 1 && nib < 8) << nib;
        for (int k = 1; k < n; ++k) EXPECT_LT(a[pos + 2 + static_cast<size_t>(k)], 16);
        pos += static_cast<size_t>(n) + 2;
    }
    EXPECT_EQ(pos, a.size() - 1);
    const std::vector<uint16_t> back = DecodeMdpcm(codec, a);
    const double snr = KernelCodecsSegmentalSnr(speech, back);
    RecordProperty("segsnr_md4", std::to_string(snr));
    EXPECT_GE(snr, 19.0) << "MD4 floor: 19 dB segmental SNR";
}

TEST_F(SpeechFixture, NewAdpcmQualityLayoutAndDeterminism) {
    for (int flags : {0, 1, 2}) {
        C_NewADPCMEncDec codec;
        const uint32_t n = static_cast<uint32_t>(speech.size());
        std::vector<uint8_t> out(codec.GetEncodedSize(n, flags));
        const uint32_t bytes =
            codec.Encode(n, speech.data(), out.data(), static_cast<uint32_t>(out.size()), flags, nullptr);
        ASSERT_GE(bytes, n / 2) << flags;
        std::vector<uint8_t> again(out.size());
        EXPECT_EQ(codec.Encode(n, speech.data(), again.data(), static_cast<uint32_t>(again.size()), flags, nullptr),
                  bytes);
        EXPECT_TRUE(std::equal(out.begin(), out.begin() + bytes, again.begin())) << flags;
        if (flags == 2) {
            EXPECT_EQ(bytes % 2, 0u) << "padded to a 2-byte boundary";
        }

        // Decode with a fresh object (no code log to lean on).
        C_NewADPCMEncDec decoder;
        std::vector<uint16_t> back(2 * bytes);
        back.resize(decoder.Decode(out.data(), bytes, back.data(), static_cast<uint32_t>(back.size() * 2), nullptr) /
                    2);
        const size_t lead = (flags & 1) ? 6 : 0;
        ASSERT_GE(back.size(), lead + n);
        if (flags == 0) {
            // The end sequence brings the decoder back to the midpoint.
            EXPECT_EQ(back.back(), 2048);
        }
        std::vector<uint16_t> body(back.begin() + static_cast<std::ptrdiff_t>(lead),
                                   back.begin() + static_cast<std::ptrdiff_t>(lead + n));
        const double snr = KernelCodecsSegmentalSnr(speech, body);
        RecordProperty("segsnr_newadpcm", std::to_string(snr));
        EXPECT_GE(snr, 17.0) << "NewADPCM floor: 17 dB segmental SNR, flags " << flags;
    }
}

TEST_F(SpeechFixture, PlainMdpcmQuality) {
    C_MDPCMEncDec plain(0, 9);
    plain.SetEndByte(255);
    const double plainSnr = KernelCodecsSegmentalSnr(speech, DecodeMdpcm(plain, EncodeMdpcm(plain, speech)));
    RecordProperty("segsnr_plain", std::to_string(plainSnr));
    EXPECT_GE(plainSnr, 25.0) << "plain MDPCM floor: 25 dB segmental SNR";
}

TEST_F(SpeechFixture, EncodedBytesAreGolden) {
    // The search coders may get faster; their choices and so every byte stay. Hashes taken
    // before any speed work.
    C_WNMDPCMEncDec weighted(9);
    C_MD4EncDec md4(8);
    C_MDPCMEncDec plain(0, 9);
    struct Case {
        const char* name;
        C_MDPCMEncDec* codec;
        uint64_t hash;
    } cases[] = {{"weighted MDPCM", &weighted, 0x585bc61723439048u},
                 {"MD4", &md4, 0x1f395315a12af2ebu},
                 {"plain MDPCM", &plain, 0xf32d479d341a0799u}};
    for (const Case& c : cases) {
        c.codec->SetEndByte(255);
        const uint64_t hash = testing_support::Fnv1a(EncodeMdpcm(*c.codec, speech));
        EXPECT_EQ(hash, c.hash) << c.name << std::hex << " 0x" << hash;
    }
    for (int flags : {0, 1, 2}) {
        C_NewADPCMEncDec codec;
        const uint32_t n = static_cast<uint32_t>(speech.size());
        std::vector<uint8_t> out(codec.GetEncodedSize(n, flags));
        out.resize(codec.Encode(n, speech.data(), out.data(), static_cast<uint32_t>(out.size()), flags, nullptr));
        const uint64_t hash = testing_support::Fnv1a(out);
        const uint64_t golden[] = {0x879393d458563abfu, 0x77910d74ed63d9e5u, 0xbd9996785fba1d13u};
        EXPECT_EQ(hash, golden[flags]) << "NewADPCM flags " << flags << std::hex << " 0x" << hash;
    }
}

// Full-scale noise from `seed` and a steep sawtooth, n samples each.
std::pair<std::vector<uint16_t>, std::vector<uint16_t>> NoiseAndSawtooth(size_t n, uint32_t seed) {
    std::vector<uint16_t> noise(n), saw(n);
    for (uint16_t& v : noise) {
        seed = seed * 1664525u + 1013904223u;
        v = static_cast<uint16_t>(seed >> 20);
    }
    for (size_t i = 0; i < n; ++i) saw[i] = static_cast<uint16_t>((i * 97) % 4096);
    return {noise, saw};
}

TEST(KernelCoders, Md4BytesAreGoldenOnHarshSound) {
    // Full-scale noise and a steep sawtooth send many of the search's trials past the value range
    // (codes walked back from the limit) and their predictions past the history limit; frame
    // lengths 192, 2 and 1 reach the kernel buffer's end and frames of one or no coded sample.
    // Hashes taken from the coder before its search ran trials side by side.
    const auto [noise, saw] = NoiseAndSawtooth(16000, 12345);
    const struct {
        const char* name;
        const std::vector<uint16_t>& samples;
        int longLength, shortLength;
        uint64_t hash;
    } cases[] = {{"noise", noise, 65, 17, 0x2222c1589854e77au},
                 {"sawtooth", saw, 65, 17, 0xab35917455a69326u},
                 {"noise, long frames", noise, 192, 100, 0x78de792622e70e97u},
                 {"sawtooth, frames of 2", saw, 2, 1, 0x40b3e9f2e05c0306u},
                 {"sawtooth, frames of 1", saw, 1, 1, 0x700a2869d68890b9u}};
    for (const auto& c : cases) {
        C_MD4EncDec codec(8);
        codec.SetEndByte(255);
        const uint32_t n = static_cast<uint32_t>(c.samples.size());
        std::vector<uint8_t> out(codec.GetEncodedSizeBound(c.longLength, c.shortLength, n, 0, 0));
        out.resize(codec.Encode(c.longLength, c.shortLength, n, c.samples.data(), out.data(),
                                static_cast<uint32_t>(out.size()), 0, 2048, nullptr));
        const uint64_t hash = testing_support::Fnv1a(out);
        EXPECT_EQ(hash, c.hash) << c.name << std::hex << " 0x" << hash;
    }
}

// The MD4S and N434 searches on harsh sound, in 128-bit and (where the processor has them)
// 256-bit vectors: values walked back from the limit, predictions the chips refuse, short frames
// on the previous frame's last value; and a second of speech. Hashes taken from the coders
// before their searches ran trials side by side.
TEST(KernelCoders, Md4sAndN434BytesAreGoldenInBothVectorWidths) {
    const auto [noise, saw] = NoiseAndSawtooth(6000, 54321);
    std::vector<uint16_t> speech = LoadSpeech12("speech2_16k.wav");
    ASSERT_GE(speech.size(), 16000u);
    speech.resize(16000);
    const struct {
        const char* name;
        bool n434;
        const std::vector<uint16_t>& samples;
        uint64_t hash;
    } cases[] = {
        {"MD4S noise", false, noise, 0x03c55a5c9108a198u},   {"MD4S sawtooth", false, saw, 0xc6358ecfd4ceed74u},
        {"N434 noise", true, noise, 0x2755e5d215dea443u},    {"N434 sawtooth", true, saw, 0xf675c99871bdf23eu},
        {"MD4S speech", false, speech, 0xf3090eb879c4c5e2u}, {"N434 speech", true, speech, 0xa4ac6501ebdb100cu}};
    for (const auto& c : cases)
        for (bool wide : {false, true}) {
            if (Md4sN434WideLanes(wide) != wide) continue;  // no 256-bit vectors here
            const uint32_t n = static_cast<uint32_t>(c.samples.size());
            uint64_t hash = 0;
            if (c.n434) {
                C_N434MD4EncDec codec;
                std::vector<uint16_t> out(codec.GetEncodedSizeBound(65, 15, n, 0, 0));
                out.resize(codec.EncodeWithAnalysis(65, 15, n, c.samples.data(), out.data(),
                                                    static_cast<uint32_t>(out.size()), 0, 2048, nullptr));
                hash = testing_support::Fnv1a(out);
            } else {
                C_MD4SEncDec codec;
                std::vector<uint8_t> out(codec.GetEncodedSizeBound(65, 17, n, 0, 0));
                out.resize(codec.Encode(65, 17, n, c.samples.data(), out.data(), static_cast<uint32_t>(out.size()), 0,
                                        2048, nullptr));
                hash = testing_support::Fnv1a(out);
            }
            EXPECT_EQ(hash, c.hash) << c.name << ", wide " << wide << std::hex << " 0x" << hash;
        }
    Md4sN434WideLanes(true);
}

// The MD4S coder reads its samples a window of 65536 at a time: a sound longer than that (the
// speech looped, ending inside a window and on a raw tail) codes as it did when held whole, read
// through the pointer or in pieces of odd sizes.
TEST(KernelCoders, Md4sSoundsLongerThanAReadWindowAreGolden) {
    const std::vector<uint16_t> speech = LoadSpeech12("speech2_16k.wav");
    ASSERT_FALSE(speech.empty());
    std::vector<uint16_t> samples(140007);
    for (size_t i = 0; i < samples.size(); ++i) samples[i] = speech[i % speech.size()];
    const uint32_t n = static_cast<uint32_t>(samples.size());
    C_MD4SEncDec codec;
    std::vector<uint8_t> held(codec.GetEncodedSizeBound(65, 17, n, 0, 0));
    held.resize(
        codec.Encode(65, 17, n, samples.data(), held.data(), static_cast<uint32_t>(held.size()), 0, 2048, nullptr));
    EXPECT_EQ(testing_support::Fnv1a(held), 0xd93c68c7dbecb6b1ull) << std::hex << testing_support::Fnv1a(held);
    const C_MDPCMEncDec::SampleReader pieces = [&](uint32_t first, uint32_t count, uint16_t* buffer) {
        count = std::min(count, n - first);
        std::copy_n(samples.data() + first, count, buffer);
        return std::span<const uint16_t>(buffer, count);
    };
    std::vector<uint8_t> read(codec.GetEncodedSizeBound(65, 17, n, 0, 0));
    read.resize(codec.EncodeFrom(65, 17, n, pieces, read.data(), static_cast<uint32_t>(read.size()), nullptr));
    EXPECT_EQ(read, held);
}

// Long MD4S and N434 encodes run in stretches side by side where there are processors for them:
// the bytes, frame counts and frame starts are those of one run. Speech with a long pure tone in
// it (the second of two stretches, at least 65536 samples each, starts there), digital silence
// (the analysis keeps its last good predictor) and full-scale noise; the MD4S frames leave a raw
// tail (three short frames and five samples after the last long frame).
TEST(KernelCoders, Md4sAndN434StretchesGiveTheBytesOfOneRun) {
    const std::vector<uint16_t> speech = LoadSpeech12("speech1_16k.wav");
    ASSERT_FALSE(speech.empty());
    std::vector<uint16_t> samples(140'066);
    uint32_t noise = 5;
    for (size_t i = 0; i < samples.size(); ++i) {
        noise = noise * 1664525u + 1013904223u;
        samples[i] = speech[i % speech.size()];
        if (i >= 30'000 && i < 80'000)
            samples[i] = static_cast<uint16_t>(2048 + std::lround(1500 * std::sin(i * 0.13)));
        if (i >= 85'000 && i < 95'000) samples[i] = 2048;
        if (i >= 100'000 && i < 107'500) samples[i] = static_cast<uint16_t>(noise >> 20);
    }
    const uint32_t n = static_cast<uint32_t>(samples.size());
    struct S_Coded {
        std::vector<uint8_t> md4s;
        uint32_t longFrames = 0, shortFrames = 0;
        std::vector<uint16_t> n434;
        std::vector<uint32_t> n434Starts;
    };
    const auto codeMd4s = [&](S_Coded& c) {
        C_MD4SEncDec md4s;
        c.md4s.resize(md4s.GetEncodedSizeBound(65, 17, n, 0, 0));
        c.md4s.resize(md4s.Encode(65, 17, n, samples.data(), c.md4s.data(), static_cast<uint32_t>(c.md4s.size()), 0,
                                  2048, nullptr));
        c.longFrames = md4s.LongFramesWritten();
        c.shortFrames = md4s.ShortFramesWritten();
    };
    const auto codeN434 = [&](S_Coded& c) {
        C_N434MD4EncDec n434;
        c.n434.resize(n434.GetEncodedSizeBound(65, 15, n, 0, 0));
        c.n434.resize(n434.EncodeWithAnalysis(65, 15, n, samples.data(), c.n434.data(),
                                              static_cast<uint32_t>(c.n434.size()), 0, 2048, nullptr));
        c.n434Starts = n434.FrameStarts();
    };
    // The four codings are independent, so they go side by side: the one-run codings each on a
    // thread pinned to a processor of its own, the others on threads that may use them all (the
    // bytes of stretches must not depend on the timing, so the company does no harm).
    S_Coded one, all;
    bool pinned[2] = {false, false};
    {
        std::vector<std::thread> codings;
        codings.emplace_back([&] {
            testing_support::OneProcessor pin(0);
            pinned[0] = pin.Pinned();
            codeMd4s(one);
        });
        codings.emplace_back([&] {
            testing_support::OneProcessor pin(1);
            pinned[1] = pin.Pinned();
            codeN434(one);
        });
        codings.emplace_back([&] { codeMd4s(all); });
        codings.emplace_back([&] { codeN434(all); });
        for (std::thread& coding : codings) coding.join();
    }
    ASSERT_TRUE(pinned[0]);
    ASSERT_TRUE(pinned[1]);
    ASSERT_GT(one.md4s.size(), 0u);
    ASSERT_GT(one.n434.size(), 0u);
    EXPECT_GT(one.longFrames * 65 + one.shortFrames * 17, n - 17);
    EXPECT_EQ(all.md4s, one.md4s);
    EXPECT_EQ(all.longFrames, one.longFrames);
    EXPECT_EQ(all.shortFrames, one.shortFrames);
    EXPECT_EQ(all.n434, one.n434);
    EXPECT_EQ(all.n434Starts, one.n434Starts);
}

TEST(KernelCoders, RefuseFramesBeyondTheKernelBuffer) {
    C_WNMDPCMEncDec codec(9);
    std::vector<uint16_t> samples(1000, 2048);
    std::vector<uint8_t> out(10000);
    EXPECT_EQ(codec.Encode(200, 17, 1000, samples.data(), out.data(), 10000, 0, 2048, nullptr), 0u);
    EXPECT_GT(codec.Encode(192, 100, 1000, samples.data(), out.data(), 10000, 0, 2048, nullptr), 0u);
}

}  // namespace

// A long NewADPCM encode runs in stretches side by side where the machine has the cores; its
// codes and step log must be those of one kernel run over the whole sound, for sounds whose
// stretch coders meet the one-run state at once (speech), later, or never (noise, a loud tone),
// and its end sequence must bring a fresh decoder back to the start state.
struct S_TestSounds {
    std::vector<uint16_t> noise, tone, speechLike;
};

// Full-scale noise, a loud tone (codes past the value range) and a speech-like sound.
S_TestSounds MakeTestSounds(uint32_t n) {
    S_TestSounds s{std::vector<uint16_t>(n), std::vector<uint16_t>(n), std::vector<uint16_t>(n)};
    uint32_t seed = 12345;
    for (uint32_t i = 0; i < n; ++i) {
        seed = seed * 1664525u + 1013904223u;
        s.noise[i] = static_cast<uint16_t>(seed >> 20);
        s.tone[i] = static_cast<uint16_t>(2048 + std::lround(2040 * std::sin(i * 0.172)));
        const double t = i / 16000.0;
        s.speechLike[i] = static_cast<uint16_t>(
            2048 + std::lround(900 * std::sin(i * 0.05 + 3 * std::sin(t)) * (0.5 + 0.5 * std::sin(2 * M_PI * 3 * t))));
    }
    return s;
}

TEST(KernelDecoders, NewAdpcmLongSoundsGiveTheOneRunCodes) {
    constexpr uint32_t n = 140000;  // two stretches of at least 65536 samples, three value marks
    const auto [noise, tone, speechLike] = MakeTestSounds(n);
    // On one processor the two stretches go side by side on one thread.
    for (bool pinned : {false, true})
        for (const std::vector<uint16_t>* sound : {&noise, &tone, &speechLike})
            for (int flags : {0, 1}) {
                std::optional<testing_support::OneProcessor> pin;
                if (pinned) pin.emplace();
                C_NewADPCMEncDec codec;
                std::vector<uint8_t> out(codec.GetEncodedSize(n, flags));
                const uint32_t bytes =
                    codec.Encode(n, sound->data(), out.data(), static_cast<uint32_t>(out.size()), flags, nullptr);
                ASSERT_GT(bytes, n / 2);

                // One run of the process-wide kernel, the lead-in first.
                C_NewADPCMEncDec oneRun;
                oneRun.Reset();
                const uint32_t lead = (flags & 1) ? 6 : 0;
                const uint16_t fullScale[6] = {4095, 4095, 4095, 4095, 4095, 4095};
                if (lead) oneRun.Analyse(fullScale, lead);
                oneRun.Analyse(sound->data(), n);
                for (uint32_t k = 0; k < n; ++k) {
                    const uint32_t at = lead + k;
                    const int nibble = (at & 1) ? out[at / 2] & 15 : out[at / 2] >> 4;
                    ASSERT_EQ(nibble, oneRun.Codes()[k] & 15) << "sample " << k << ", flags " << flags;
                    ASSERT_EQ(codec.GetCodeLog()[at], oneRun.StepIndexes()[k]) << "sample " << k << ", flags " << flags;
                }
                // The values and step indexes the walk marked are the block decoder's before those codes.
                EXPECT_FALSE(codec.ValueMarks().empty());
                ASSERT_EQ(codec.StepMarks().size(), codec.ValueMarks().size());
                int32_t step = 0, value = 0;
                uint32_t at = 0;
                for (size_t m = 0; m < codec.ValueMarks().size(); ++m) {
                    const auto k = static_cast<uint32_t>(m * C_NewADPCMEncDec::kValueMarkEvery);
                    codec.DecodeFromState(out.data(), at, k - at, nullptr, nullptr, step, value);
                    at = k;
                    ASSERT_EQ(codec.ValueMarks()[m], value) << "code " << k << ", flags " << flags;
                    ASSERT_EQ(codec.StepMarks()[m], step) << "code " << k << ", flags " << flags;
                }
                C_NewADPCMEncDec decoder;
                std::vector<uint16_t> back(2 * bytes);
                ASSERT_EQ(decoder.Decode(out.data(), bytes, back.data(), 4 * bytes, nullptr), 4 * bytes);
                EXPECT_EQ(back.back(), 2048) << "flags " << flags;
            }
}

// The search in 512-bit vectors, where the processor has them, must pick the codes of the one in
// 128-bit vectors, also where candidates leave the value range or tie.
TEST(KernelDecoders, NewAdpcmCodesDoNotDependOnTheVectorWidth) {
    if (!NewAdpcmWideLanes(true)) GTEST_SKIP() << "no 512-bit vectors here";
    const auto [noise, tone, speechLike] = MakeTestSounds(40000);
    const std::vector<uint16_t> square = [] {
        std::vector<uint16_t> s(40000);
        for (size_t i = 0; i < s.size(); ++i) s[i] = (i / 700) % 2 ? 4095 : 0;
        return s;
    }();
    for (const std::vector<uint16_t>* sound : {&noise, &tone, &speechLike, &square}) {
        std::vector<int16_t> codes[2];
        for (bool wide : {false, true}) {
            NewAdpcmWideLanes(wide);
            C_NewADPCMEncDec codec;
            codec.Reset();
            codec.Analyse(sound->data(), static_cast<uint32_t>(sound->size()));
            codes[wide] = codec.Codes();
        }
        NewAdpcmWideLanes(true);
        EXPECT_EQ(codes[0], codes[1]);
    }
}

// Two kernels coding their due chunks side by side give each the codes it gets alone, whatever
// the two chunks' lengths (sub-blocks that end apart, one chunk done before the other).
TEST(KernelDecoders, NewAdpcmKernelsSideBySideCodeAsAlone) {
    const auto [noise, tone, speechLike] = MakeTestSounds(6000);
    struct S_Run {
        const std::vector<uint16_t>* sound;
        int chunk;  // samples per call
    };
    // Codes the runs' sounds, a chunk a call, the due frames of both side by side when `together`.
    auto code = [](const S_Run(&runs)[2], bool together) {
        NewAdpcmKernel kernels[2];
        std::vector<int16_t> codes[2];
        size_t fed[2] = {};
        int flushes[2] = {};
        for (NewAdpcmKernel& k : kernels) k.Init();
        while (flushes[0] < 3 || flushes[1] < 3) {
            bool due[2] = {};
            for (int r = 0; r < 2; ++r) {
                const std::vector<uint16_t>& x = *runs[r].sound;
                const int n = static_cast<int>(std::min<size_t>(runs[r].chunk, x.size() - fed[r]));
                std::vector<int32_t> chunk(static_cast<size_t>(n));
                for (int i = 0; i < n; ++i) chunk[static_cast<size_t>(i)] = x[fed[r] + static_cast<size_t>(i)] - 2048;
                if (n == 0) ++flushes[r];
                const int flags = n > 0 ? kernels[r].Take(n, chunk.data()) : kernels[r].Take(0, nullptr);
                if (flags & kKernelAccepted) fed[r] += static_cast<size_t>(n);
                due[r] = (flags & kKernelFrame) != 0;
            }
            int16_t frame[2][kNewAdpcmMaxChunk];
            int step[2] = {}, length[2] = {};
            if (together && due[0] && due[1])
                NewAdpcmKernel::CodeSideBySide(kernels[0], &step[0], &length[0], frame[0], kernels[1], &step[1],
                                               &length[1], frame[1]);
            else
                for (int r = 0; r < 2; ++r)
                    if (due[r]) kernels[r].Code(&step[r], &length[r], frame[r]);
            for (int r = 0; r < 2; ++r) codes[r].insert(codes[r].end(), frame[r], frame[r] + (due[r] ? length[r] : 0));
        }
        return std::vector<std::vector<int16_t>>{codes[0], codes[1]};
    };
    const S_Run cases[][2] = {
        {{&speechLike, 512}, {&noise, 300}}, {{&tone, 100}, {&speechLike, 512}}, {{&noise, 512}, {&tone, 512}}};
    for (bool wide : {false, true}) {
        if (wide && !NewAdpcmWideLanes(true)) continue;
        NewAdpcmWideLanes(wide);
        for (const auto& runs : cases) {
            const auto alone = code(runs, false);
            ASSERT_EQ(alone[0].size(), runs[0].sound->size());
            EXPECT_EQ(code(runs, true), alone) << "chunks of " << runs[0].chunk << " and " << runs[1].chunk;
        }
    }
    NewAdpcmWideLanes(true);
}
