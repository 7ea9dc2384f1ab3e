#include "audio/codecs/adpcm/EnhancedADPCMCodec.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <memory>
#include <random>
#include <vector>

#include "GoldenHash.h"
#include "testkit/SpeechLikeSignal.h"

namespace {

struct Stream {
    std::vector<uint8_t> bytes;
    uint32_t size = 0;
};

Stream EnhancedADPCMCodecEncodeAll(C_EnhancedADPCMCodec& codec, const std::vector<uint16_t>& samples, int flags = 0) {
    Stream s;
    const auto n = static_cast<uint32_t>(samples.size());
    s.bytes.assign(codec.GetEncodedSize(n, flags), 0xEE);
    s.size = codec.EncodeFrom(samples.data(), 0, 0, n, s.bytes.data(), static_cast<uint32_t>(s.bytes.size()), flags,
                              nullptr);
    return s;
}

// The encoded bytes' hash: pins the encoder's choices (tables, weights, codes) exactly.
uint64_t Hash(const Stream& s) { return testing_support::Fnv1a(s.bytes.data(), s.size); }

std::vector<uint16_t> DecodeAll(C_EnhancedADPCMCodec& decoder, const Stream& s, size_t samples) {
    std::vector<uint16_t> out(samples);
    const uint32_t bytes =
        decoder.Decode(s.bytes.data(), s.size, out.data(), static_cast<uint32_t>(samples * 2), nullptr);
    out.resize(bytes / 2);
    return out;
}

}  // namespace

TEST(EnhancedADPCMCodec, EncodedSizes) {
    struct Case {
        uint32_t samples;
        int flags;
        uint32_t first, second;
    } cases[] = {
        {4097, 0, 4162, 4226},  // one full frame
        {4098, 0, 4165, 4230},  // a second frame of a single code
        {65, 0, 67, 68},        // one segment after the first code
        {64, 0, 66, 67},        // a short piece
        {59, 1, 67, 68},        // the lead-in adds six codes
        {1, 0, 3, 4},
        {8194, 0, 2 * 4162, 2 * 4226},
        {4097 + 130, 0, 4162 + 132 + 3, 4226 + 134 + 4},  // then 2 segments and a 1-code piece
    };
    C_EnhancedADPCMCodec first(12, 1, 1);
    C_EnhancedADPCM2Codec second(16, 1, 1, 1);
    for (const Case& c : cases) {
        EXPECT_EQ(first.GetEncodedSize(c.samples, c.flags), c.first) << c.samples;
        EXPECT_EQ(second.GetEncodedSize(c.samples, c.flags), c.second) << c.samples;
        EXPECT_EQ(first.GetDecodedSize(c.samples, c.flags), 2 * (c.samples + (c.flags & 1 ? 6 : 0)));
    }
}

TEST(EnhancedADPCMCodec, FrameAndPieceHeaders) {
    const auto samples = speech_like::Make(4098);
    C_EnhancedADPCMCodec codec(12, 1, 1);

    Stream full = EnhancedADPCMCodecEncodeAll(codec, std::vector<uint16_t>(samples.begin(), samples.begin() + 4097));
    ASSERT_EQ(full.size, 4162u);
    EXPECT_EQ(full.bytes[0], 255);

    Stream twoFrames = EnhancedADPCMCodecEncodeAll(codec, samples);
    ASSERT_EQ(twoFrames.size, 4165u);
    EXPECT_EQ(twoFrames.bytes[0], 255);
    EXPECT_EQ(twoFrames.bytes[4162], 1);  // a piece of one code (4 x 1 - 3)
    EXPECT_NE(twoFrames.bytes[4164], 0xEE) << "its segment header is written too";

    Stream one = EnhancedADPCMCodecEncodeAll(codec, std::vector<uint16_t>(samples.begin(), samples.begin() + 65));
    ASSERT_EQ(one.size, 67u);
    EXPECT_EQ(one.bytes[0], 3);  // one full segment follows

    Stream piece = EnhancedADPCMCodecEncodeAll(codec, std::vector<uint16_t>(samples.begin(), samples.begin() + 64));
    ASSERT_EQ(piece.size, 66u);
    EXPECT_EQ(piece.bytes[0], 253);  // 4 x 64 - 3
    for (uint32_t i = 3; i < piece.size; ++i) EXPECT_LT(piece.bytes[i], 16) << "one code per byte";
}

TEST(EnhancedADPCMCodec, SegmentHeaders) {
    const auto samples = speech_like::Make(4097);
    // Without the adaptive cap every header caps at 63.
    C_EnhancedADPCMCodec fixedCap(12, 0, 1);
    const Stream s = EnhancedADPCMCodecEncodeAll(fixedCap, samples);
    ASSERT_EQ(s.size, 4162u);
    for (int segment = 0; segment < 64; ++segment) EXPECT_EQ(s.bytes[2 + 65 * segment] >> 2, 63) << segment;

    // Without the table search every header chooses table 0.
    C_EnhancedADPCMCodec noSearch(12, 1, 0);
    const Stream t = EnhancedADPCMCodecEncodeAll(noSearch, samples);
    for (int segment = 0; segment < 64; ++segment) EXPECT_EQ(t.bytes[2 + 65 * segment] & 3, 0) << segment;
}

TEST(EnhancedADPCMCodec, AdaptiveCapFollowsTheLargestJump) {
    C_EnhancedADPCMCodec codec(12, 1, 1);
    std::vector<uint16_t> flat(64, 2100);
    codec.AnalyseBlock(flat.data(), 64, 2100);
    EXPECT_EQ(codec.StepCap(), 1);

    // Largest jump 100: the largest step with 2 x step < 100 is 48 (index 20), so the cap is 22.
    std::vector<uint16_t> jump = {2000, 2050, 2150, 2140};
    codec.AnalyseBlock(jump.data(), 4, 2000);
    EXPECT_EQ(codec.StepCap(), 22);

    // A full-range jump reaches the top.
    std::vector<uint16_t> swing = {4095};
    codec.AnalyseBlock(swing.data(), 1, 0);
    EXPECT_EQ(codec.StepCap(), 63);
}

TEST(EnhancedADPCMCodec, FirstCodeOfEachFrameIsCoarse) {
    const auto samples = speech_like::Make(3 * 4097 + 20);
    C_EnhancedADPCMCodec codec(12, 1, 1);
    const Stream s = EnhancedADPCMCodecEncodeAll(codec, samples);
    C_EnhancedADPCMCodec decoder(12, 1, 1);
    const auto out = DecodeAll(decoder, s, samples.size());
    ASSERT_EQ(out.size(), samples.size());
    for (size_t frame = 0; frame < 4; ++frame) EXPECT_EQ((out[frame * 4097] - 2048) % 4, 0) << frame;

    const auto wide = speech_like::Make(4097 + 10, 16000, 16);
    C_EnhancedADPCM2Codec codec2(16, 1, 1, 0);
    const Stream w = EnhancedADPCMCodecEncodeAll(codec2, wide);
    C_EnhancedADPCM2Codec decoder2(16, 1, 1, 0);
    const auto out2 = DecodeAll(decoder2, w, wide.size());
    ASSERT_EQ(out2.size(), wide.size());
    EXPECT_EQ((out2[0] - 32768) % 64, 0);
    EXPECT_EQ((out2[4097] - 32768) % 64, 0);
}

TEST(EnhancedADPCMCodec, RoundTripKeepsSpeech) {
    // Per-segment caps and tables: at least 19 dB on the speech-like signal, lead-in or not.
    const auto samples = speech_like::Make(16000);
    for (int flags : {0, 1}) {
        C_EnhancedADPCMCodec codec(12, 1, 1);
        const Stream s = EnhancedADPCMCodecEncodeAll(codec, samples, flags);
        ASSERT_EQ(s.size, codec.GetEncodedSize(16000, flags));
        C_EnhancedADPCMCodec decoder(12, 1, 1);
        const auto out = DecodeAll(decoder, s, samples.size() + 6);
        ASSERT_EQ(out.size(), samples.size() + (flags ? 6 : 0));
        const double snr = speech_like::SnrDb(samples, out.data() + (flags ? 6 : 0), samples.size(), 2048);
        std::printf("enhanced ADPCM (flags %d) SNR %.1f dB\n", flags, snr);
        EXPECT_GT(snr, 19.0);
    }
}

TEST(EnhancedADPCM2Codec, RoundTripKeepsSpeech) {
    // With the two-value prediction at 16 bits: at least 22 dB.
    const auto samples = speech_like::Make(8000, 16000, 16);
    C_EnhancedADPCM2Codec codec(16, 1, 1, 1);
    const Stream s = EnhancedADPCMCodecEncodeAll(codec, samples);
    ASSERT_EQ(s.size, codec.GetEncodedSize(8000, 0));
    C_EnhancedADPCM2Codec decoder(16, 1, 1, 1);
    const auto out = DecodeAll(decoder, s, samples.size());
    ASSERT_EQ(out.size(), samples.size());
    const double snr = speech_like::SnrDb(samples, out.data(), samples.size(), 32768);
    std::printf("enhanced ADPCM 2 SNR %.1f dB\n", snr);
    EXPECT_GT(snr, 22.0);
    // Every segment header's second byte holds w2 x 8 + w1.
    for (int segment = 0; segment < 8; ++segment) EXPECT_LT(s.bytes[2 + 66 * segment + 1], 64) << segment;
}

TEST(EnhancedADPCMCodec, DecoderFollowsTheEncoderStepByStep) {
    // After every code the decoder's step index is the one the encoder logged: headers, tables,
    // caps and weights are read back exactly as they were chosen. 200 samples plus the lead-in
    // cross a segment boundary and end in a short piece.
    const auto samples12 = speech_like::Make(200);
    const auto samples16 = speech_like::Make(200, 16000, 16);
    C_EnhancedADPCMCodec first(12, 1, 1), firstDecoder(12, 1, 1);
    C_EnhancedADPCM2Codec second(16, 1, 1, 0), secondDecoder(16, 1, 1, 0);
    struct Case {
        C_EnhancedADPCMCodec* encoder;
        C_EnhancedADPCMCodec* decoder;
        const std::vector<uint16_t>* samples;
    } cases[] = {{&first, &firstDecoder, &samples12}, {&second, &secondDecoder, &samples16}};
    for (const Case& c : cases) {
        const Stream s = EnhancedADPCMCodecEncodeAll(*c.encoder, *c.samples, 1);
        ASSERT_EQ(s.size, c.encoder->GetEncodedSize(200, 1));
        const uint8_t* log = c.encoder->GetCodeLog();
        ASSERT_NE(log, nullptr);
        std::vector<uint16_t> out(206);
        for (uint32_t k = 1; k <= 206; ++k) {
            ASSERT_EQ(c.decoder->Decode(s.bytes.data(), s.size, out.data(), 2 * k, nullptr), 2 * k);
            ASSERT_EQ(c.decoder->StepIndex(), log[k - 1]) << "code " << k - 1;
        }
    }
}

TEST(EnhancedADPCMCodec, NoiseIsCodedToTheEnd) {
    // In this noise one segment trial meets a sample whose only codes are the forbidden 0 and
    // one below the range; the encoder must still code every sample, and the decoder follow it.
    std::mt19937 rng(156);
    std::vector<uint16_t> samples(4500);
    for (auto& v : samples) v = static_cast<uint16_t>(rng() % 4096);
    C_EnhancedADPCMCodec codec(12, 1, 1);
    const Stream s = EnhancedADPCMCodecEncodeAll(codec, samples);
    ASSERT_EQ(s.size, codec.GetEncodedSize(4500, 0));
    C_EnhancedADPCMCodec decoder(12, 1, 1);
    EXPECT_EQ(DecodeAll(decoder, s, 4500).size(), 4500u);
    EXPECT_EQ(decoder.StepIndex(), codec.GetCodeLog()[4499]);
}

TEST(EnhancedADPCM2Codec, WeightsInSixteenths) {
    struct Case {
        int value, weightByte, expected;
    } cases[] = {
        {160, 8, 80}, {160, 16, 160},   {160, 22, 220}, {160, 136, -80}, {160, 130, -20},
        {160, 0, 0},  {-160, 12, -120}, {-17, 8, -9},   {1, 2, 0},
    };
    for (const Case& c : cases)
        EXPECT_EQ(C_EnhancedADPCM2Codec::ApplyWeight(c.value, c.weightByte), c.expected)
            << c.value << " " << c.weightByte;
}

TEST(EnhancedADPCMCodec, DecoderStopsAtBadOrShortData) {
    const auto samples = speech_like::Make(300);
    C_EnhancedADPCMCodec codec(12, 1, 1);
    Stream s = EnhancedADPCMCodecEncodeAll(codec, samples);

    C_EnhancedADPCMCodec decoder(12, 1, 1);
    // Cut inside the second segment: only whole codes before the cut come out.
    Stream cut = s;
    cut.size = 100;
    EXPECT_EQ(DecodeAll(decoder, cut, 300).size(), 100u - 3);

    // A header of an unknown kind stops the walk there.
    Stream bad = s;
    bad.bytes[0] = 0;
    EXPECT_TRUE(DecodeAll(decoder, bad, 300).empty());

    // Random bytes never read outside the data.
    std::mt19937 rng(3);
    std::vector<uint8_t> noise(500);
    for (int round = 0; round < 200; ++round) {
        for (auto& b : noise) b = static_cast<uint8_t>(rng());
        std::vector<uint16_t> out(2000);
        decoder.Decode(noise.data(), static_cast<uint32_t>(noise.size()), out.data(), 4000, nullptr);
    }
}

TEST(EnhancedADPCMCodec, EncoderStopsAtCapacity) {
    const auto samples = speech_like::Make(300);
    C_EnhancedADPCMCodec codec(12, 1, 1);
    std::vector<uint8_t> small(50);
    const uint32_t got = codec.EncodeFrom(samples.data(), 0, 0, 300, small.data(), 50, 0, nullptr);
    EXPECT_LE(got, 50u);
    EXPECT_LT(got, codec.GetEncodedSize(300, 0));
}

TEST(EnhancedADPCMCodec, EncodedBytesAreGolden) {
    // The search keeps its choices when its code is reshaped or made faster.
    const auto samples12 = speech_like::Make(6000);
    const auto samples16 = speech_like::Make(6000, 16000, 16);
    C_EnhancedADPCMCodec firstSearch(12, 1, 1), firstFixed(12, 1, 0);
    C_EnhancedADPCM2Codec secondSearch(16, 1, 1, 1), secondFixed(16, 1, 0, 1);
    struct Case {
        const char* name;
        C_EnhancedADPCMCodec* codec;
        const std::vector<uint16_t>* samples;
        int flags;
        uint64_t hash;
    } cases[] = {
        {"first, table search", &firstSearch, &samples12, 0, 0x037f0aa6df3cc033},
        {"first, table search, lead-in", &firstSearch, &samples12, 1, 0x733adb3b019171ad},
        {"first, one table", &firstFixed, &samples12, 0, 0xc9a1919f022c1dd7},
        {"second, table search", &secondSearch, &samples16, 0, 0x667c7e74284f28a5},
        {"second, one table", &secondFixed, &samples16, 0, 0x7d925af40507e2ae},
    };
    for (const Case& c : cases) {
        const Stream s = EnhancedADPCMCodecEncodeAll(*c.codec, *c.samples, c.flags);
        ASSERT_GT(s.size, 0u) << c.name;
        EXPECT_EQ(Hash(s), c.hash) << c.name << std::hex << " 0x" << Hash(s);
    }
}

TEST(EnhancedADPCM2Codec, SearchIsGoldenOnHardInput) {
    // Inputs that drive the weight and table search to its corners: codes refused at the rails
    // and in the forbidden run, the coarse first code of every frame, a continued stream, the
    // lead-in, a sound without any change, and 12-bit words with values beyond their range
    // (where a trial may meet a sample without a code). Hashes taken before the search was
    // made faster.
    std::mt19937 rng(22);
    std::vector<uint16_t> rails(9000);
    for (auto& v : rails) {
        const uint32_t r = rng() % 8;
        v = r < 3 ? 0 : (r < 6 ? 65535 : static_cast<uint16_t>(rng()));
    }
    std::vector<uint16_t> noise(9000);
    for (auto& v : noise) v = static_cast<uint16_t>(rng());
    // A square wave whose high level crawls up to the top: run after run of equal codes.
    std::vector<uint16_t> square(9000);
    for (size_t i = 0; i < square.size(); ++i)
        square[i] = static_cast<uint16_t>((i / 37) % 2 ? 32768 + 7 * i % 32768 : 32768 - 5000);
    // Falling in steep steps with small rises between: code runs of mask, 0, mask, 0.
    std::vector<uint16_t> stairs(9000);
    for (size_t i = 0, y = 60000; i < stairs.size(); ++i) {
        y = i % 2 ? y + 20 : (y < 2500 ? 60000 : y - 500);
        stairs[i] = static_cast<uint16_t>(y);
    }
    const std::vector<uint16_t> flat(5000, 40000);
    // A random walk over the 12-bit range with words a little beyond it, each after a high one:
    // at such a word a trial may find no code, which fails the encode if the search meets it.
    std::mt19937 walkRng(315);
    std::vector<uint16_t> beyond12(2000);
    for (int i = 0, y = 2048; i < 2000; ++i) {
        y = std::clamp(y + static_cast<int>(walkRng() % 801) - 400, 0, 4095);
        beyond12[i] = static_cast<uint16_t>(y);
    }
    for (uint32_t k = 0, spikes = 1 + walkRng() % 20; k < spikes; ++k) {
        const uint32_t at = walkRng() % 2000;
        if (at > 0) beyond12[at - 1] = walkRng() % 2 ? 4095 : 3800;
        beyond12[at] = static_cast<uint16_t>(4096 + walkRng() % 400);
    }
    const auto speech16 = speech_like::Make(9000, 16000, 16);
    const auto speech12 = speech_like::Make(9000);
    std::vector<uint16_t> spiky12 = speech12;
    for (size_t i = 300; i < spiky12.size(); i += 1013) spiky12[i] = static_cast<uint16_t>(4096 + 977 * i % 60000);

    struct Case {
        const char* name;
        int resolution, adaptiveCap, tableSearch, keepState;
        const std::vector<uint16_t>* samples;
        int flags;
        bool history;  // start from SetHistory(-20000, 31000, 40)
        uint64_t hash;
    } cases[] = {
        {"rails", 16, 1, 1, 0, &rails, 0, false, 0x16e88c37afd20888},
        {"noise", 16, 1, 1, 0, &noise, 0, false, 0xb550ca3048afe783},
        {"noise, one table, fixed cap", 16, 0, 0, 0, &noise, 0, false, 0x85ec1adf9b23e70d},
        {"square", 16, 1, 1, 0, &square, 0, false, 0xc7a3cb5289eb3a7f},
        {"stairs", 16, 1, 1, 0, &stairs, 0, false, 0xefbe5e3fc8d71c0f},
        {"flat", 16, 1, 1, 0, &flat, 0, false, 0xeeb4ac6802f094ab},
        {"speech, lead-in", 16, 1, 1, 0, &speech16, 1, false, 0x5a517b8dcede404a},
        {"speech, continued", 16, 1, 1, 1, &speech16, 0, true, 0x158c9911b041f1d7},
        {"speech, fixed cap", 16, 0, 1, 0, &speech16, 0, false, 0xba472d5352e41550},
        {"12-bit speech", 12, 1, 1, 0, &speech12, 0, false, 0x7fa5270f81490771},
        {"12-bit speech with spikes beyond the range", 12, 1, 1, 0, &spiky12, 0, false, 0x8b9b95932152cb3d},
        {"12-bit rails as 16-bit words", 12, 1, 1, 0, &rails, 0, false, 0xcbf29ce484222325},
        {"12-bit walk with words just beyond the range", 12, 1, 1, 0, &beyond12, 0, false, 0x75124922aa6436fa},
    };
    for (const Case& c : cases) {
        C_EnhancedADPCM2Codec codec(c.resolution, c.adaptiveCap, c.tableSearch, c.keepState);
        if (c.history) {
            codec.GetEncodedSize(0, c.flags);
            codec.SetHistory(-20000, 31000, 40);
        }
        const Stream s = EnhancedADPCMCodecEncodeAll(codec, *c.samples, c.flags);
        EXPECT_EQ(Hash(s) ^ s.size, c.hash) << c.name << std::hex << " 0x" << (Hash(s) ^ s.size);
    }
}

TEST(EnhancedADPCMCodec, PiecesGiveTheBytesOfOneEncode) {
    // Three full frames and a last one of 1000 codes, coded and decoded back a frame or two at a
    // time: the same bytes, step indexes and decoded samples as one EncodeFrom and one Decode,
    // for both codecs, lead-in or not (the state runs on across every piece boundary).
    constexpr uint32_t kCount = 3 * 4097 + 1000;
    const auto samples12 = speech_like::Make(kCount);
    const auto samples16 = speech_like::Make(kCount, 16000, 16);
    using Make = std::unique_ptr<C_EnhancedADPCMCodec> (*)();
    const struct {
        Make make;
        const std::vector<uint16_t>* samples;
    } codecs[] = {
        {[] { return std::unique_ptr<C_EnhancedADPCMCodec>(new C_EnhancedADPCMCodec(12, 1, 1)); }, &samples12},
        {[] { return std::unique_ptr<C_EnhancedADPCMCodec>(new C_EnhancedADPCM2Codec(16, 1, 1, 1)); }, &samples16},
    };
    for (const auto& c : codecs) {
        for (int flags : {0, 1}) {
            for (uint32_t frames : {1u, 2u}) {
                SCOPED_TRACE(testing::Message() << "flags " << flags << ", frames " << frames);
                auto whole = c.make();
                const Stream s = EnhancedADPCMCodecEncodeAll(*whole, *c.samples, flags);
                const std::vector<uint8_t> log(whole->GetCodeLog(), whole->GetCodeLog() + whole->TotalCodes());
                const auto back = DecodeAll(*c.make(), s, kCount + 6);

                auto coder = c.make();
                auto decoder = c.make();
                decoder->Reset();
                coder->BeginPieces(kCount, flags);
                const uint32_t lead = flags ? 6 : 0;
                std::vector<uint8_t> bytes, steps;
                std::vector<uint16_t> decoded;
                for (uint32_t code = 0; code < coder->TotalCodes();) {
                    const uint32_t codes = coder->PieceCodes(frames);
                    std::vector<uint8_t> out(coder->PieceBytes(frames), 0xEE), pieceSteps(codes);
                    const uint16_t* first = c.samples->data() + (code > lead ? code - lead : 0);
                    ASSERT_TRUE(coder->EncodePiece(first, frames, out.data(), static_cast<uint32_t>(out.size()),
                                                   pieceSteps.data()));
                    std::vector<uint16_t> words(codes);
                    ASSERT_EQ(decoder->DecodePiece(out.data(), static_cast<uint32_t>(out.size()), words.data(), codes),
                              codes);
                    bytes.insert(bytes.end(), out.begin(), out.end());
                    steps.insert(steps.end(), pieceSteps.begin(), pieceSteps.end());
                    decoded.insert(decoded.end(), words.begin(), words.end());
                    code += codes;
                }
                EXPECT_EQ(bytes, std::vector<uint8_t>(s.bytes.begin(), s.bytes.begin() + s.size));
                EXPECT_EQ(steps, log);
                EXPECT_EQ(decoded, back);
            }
        }
    }
}
