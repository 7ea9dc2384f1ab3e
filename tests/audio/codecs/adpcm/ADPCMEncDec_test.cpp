/*
 * Checks the 4-bit codec and, beside it, the 6-bit one and the piece-by-piece coder: step tables,
 * how much room each option set asks for, the end sequence that returns the predicted value and
 * step index to 0 on a 4-code boundary, the six-code lead-in, and the ban on the code run mask, 0,
 * mask, 0 tracked by a run state. Encoding refuses codes that would leave the value range and
 * clamps when no allowed code fits. Coding in pieces, or in parts on several threads, must write
 * the same bytes as one Encode call, even when the buffer fills part way. The helpers unpack
 * nibbles, encode a whole vector into a buffer of the advertised size, and scan a code list for
 * the banned run.
 */
#include "audio/codecs/adpcm/ADPCMEncDec.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <random>
#include <span>
#include <vector>

#include "testkit/SpeechLikeSignal.h"
#include "audio/codecs/adpcm/ADPCMEncDec6Bit.h"

namespace {

// All codes of a 4-bit stream, high nibble first.
std::vector<int> Nibbles(const std::vector<uint8_t>& bytes, size_t count) {
    // count is in bytes, so 2 * count codes come back.
    std::vector<int> codes;
    for (size_t i = 0; i < count; ++i) {
        codes.push_back(bytes[i] >> 4);
        codes.push_back(bytes[i] & 15);
    }
    return codes;
}

struct Encoded {
    std::vector<uint8_t> bytes;
    uint32_t size = 0;
};

// The buffer is sized by GetEncodedSize; size says how much of it Encode used.
Encoded EncodeAll(C_ADPCMEncDec& codec, const std::vector<uint16_t>& samples, int flags) {
    Encoded e;
    e.bytes.resize(codec.GetEncodedSize(static_cast<uint32_t>(samples.size()), flags));
    e.size = codec.Encode(static_cast<uint32_t>(samples.size()), samples.data(), e.bytes.data(),
                          static_cast<uint32_t>(e.bytes.size()), flags, nullptr);
    return e;
}

// Scans every position for mask, 0, mask, 0; the tests pass 15, the negative code of largest
// magnitude.
bool HasForbiddenRun(const std::vector<int>& codes, int mask) {
    for (size_t i = 0; i + 3 < codes.size(); ++i)
        if (codes[i] == mask && codes[i + 1] == 0 && codes[i + 2] == mask && codes[i + 3] == 0) return true;
    return false;
}

}  // namespace

// The 12-bit table starts 8 to 16 then 18 and ends 1664, 1792, 1920; the 63-step table is the same
// less its last entry, and the 16- and 10-bit tables scale it by 16 and by a quarter.
TEST(ADPCMEncDec, StepTables) {
    C_ADPCMEncDec full(12, 64);
    const int first[] = {8, 9, 10, 11, 12, 13, 14, 15, 16, 18};
    for (int i = 0; i < 10; ++i) EXPECT_EQ(full.StepAt(i), first[i]) << i;
    EXPECT_EQ(full.StepAt(61), 1664);
    EXPECT_EQ(full.StepAt(62), 1792);
    EXPECT_EQ(full.StepAt(63), 1920);

    C_ADPCMEncDec pam(12, 63);
    EXPECT_EQ(pam.StepCount(), 63);
    EXPECT_EQ(pam.StepAt(62), 1792);

    C_ADPCMEncDec wide(16, 64);
    C_ADPCMEncDec narrow(10, 64);
    for (int i = 0; i < 64; ++i) {
        EXPECT_EQ(wide.StepAt(i), 16 * full.StepAt(i)) << i;
        EXPECT_EQ(narrow.StepAt(i), full.StepAt(i) >> 2) << i;
    }
}

// Two codes per byte, so 100 samples take 50 bytes; the extra room is 264 codes (132 bytes)
// without option 2 and 8 codes (4 bytes) with it, option 1 adds six codes (3 bytes), and under
// option 4 101 samples ask for what 100 do under 0. GetDecodedSize counts 16-bit output bytes, two
// samples per encoded byte.
TEST(ADPCMEncDec, EncodedSizeFollowsTheOptions) {
    struct Case {
        uint32_t samples;
        int flags;
        uint32_t size;
    } cases[] = {
        {100, 0, 50 + 132},   {100, 1, 50 + 132 + 3}, {100, 2, 50 + 4},
        {100, 3, 50 + 4 + 3}, {101, 4, 50 + 132},     {0, 2, 4},
    };
    C_ADPCMEncDec codec;
    for (const Case& c : cases) {
        EXPECT_EQ(codec.GetEncodedSize(c.samples, c.flags), c.size) << c.samples << " flags " << c.flags;
        EXPECT_EQ(codec.GetDecodedSize(c.samples, c.flags), 4 * c.size);
    }
    codec.Init(0, 4);
    EXPECT_TRUE(codec.EndSequence());
    EXPECT_FALSE(codec.LeadIn());
}

// With step 8, code 0 adds 1 and code 8 takes 1 away, so the state swings 1, 0 and each byte is
// 0x08; eight codes end at 0 with step index 0 on a boundary.
TEST(ADPCMEncDec, ConstantMidpointAlternatesZeroAndEight) {
    C_ADPCMEncDec codec;
    const std::vector<uint16_t> samples(8, 2048);
    const Encoded e = EncodeAll(codec, samples, 0);
    // Ends at predicted 0, step index 0 on a 4-code boundary: no end sequence.
    ASSERT_EQ(e.size, 4u);
    for (uint32_t i = 0; i < e.size; ++i) EXPECT_EQ(e.bytes[i], 0x08) << i;
    const uint8_t* log = codec.GetCodeLog();
    ASSERT_NE(log, nullptr);
    for (int i = 0; i < 8; ++i) EXPECT_EQ(log[i], 0) << i;
}

// Code 0 from (0, 0) leaves predicted 1, the state the end sequence must undo; its eight codes
// bring both back to 0.
TEST(ADPCMEncDec, EndSequenceFromPlusOne) {
    C_ADPCMEncDec codec;
    codec.Init(0, 0);
    EXPECT_EQ(codec.DecodeSample(0), 2049);  // code 0 still moves by step / 8
    ASSERT_EQ(codec.Predicted(), 1);
    ASSERT_EQ(codec.StepIndex(), 0);

    // kEndSequenceMax bounds the codes one call can write.
    uint8_t buffer[C_ADPCMEncDec::kEndSequenceMax];
    const int n = codec.WriteEndSequence(buffer, 4);
    const std::vector<int> expected = {8, 0, 8, 0, 4, 10, 9, 8};
    ASSERT_EQ(n, 8);
    EXPECT_EQ(std::vector<int>(buffer, buffer + n), expected);
    EXPECT_EQ(codec.Predicted(), 0);
    EXPECT_EQ(codec.StepIndex(), 0);

    // Already home on a boundary: nothing to add.
    EXPECT_EQ(codec.WriteEndSequence(buffer, 8), 0);
}

// Forty random runs of 1 to 300 samples at random amplitudes, each coded under options 0 and 2.
TEST(ADPCMEncDec, EveryStreamEndsHomeOnABoundary) {
    std::mt19937 rng(7);
    for (int round = 0; round < 40; ++round) {
        std::uniform_int_distribution<int> len(1, 300), amp(0, 2047);
        const int a = amp(rng);
        std::uniform_int_distribution<int> value(2048 - a, 2047 + a);
        std::vector<uint16_t> samples(static_cast<size_t>(len(rng)));
        for (auto& s : samples) s = static_cast<uint16_t>(value(rng));

        for (int flags : {0, 2}) {
            C_ADPCMEncDec codec;
            const Encoded e = EncodeAll(codec, samples, flags);
            ASSERT_GT(e.size, 0u);
            // size is in bytes, so an even size is a whole number of 4-code groups.
            EXPECT_EQ(e.size % 2, 0u) << "codes end on a 4-code boundary";
            EXPECT_GE(e.size * 2, samples.size());
            if (flags == 2) {
                // Under option 2 the codes exceed the samples by at most four.
                EXPECT_LE(e.size * 2, samples.size() + 4);
            }

            C_ADPCMEncDec decoder;
            std::vector<uint16_t> out(e.size * 2);
            ASSERT_EQ(
                decoder.Decode(e.bytes.data(), e.size, out.data(), static_cast<uint32_t>(out.size() * 2), nullptr),
                e.size * 4);
            // Only option 0 is held to end the decoder at predicted 0 and step index 0.
            if (flags == 0) {
                EXPECT_EQ(decoder.Predicted(), 0) << "round " << round;
                EXPECT_EQ(decoder.StepIndex(), 0) << "round " << round;
            }
            EXPECT_FALSE(HasForbiddenRun(Nibbles(e.bytes, e.size), 15)) << "round " << round;
        }
    }
}

// Option 1, so the log covers the lead-in too; Decode runs on prefixes of k codes (2 * k output
// bytes), and each time its step index must equal log entry k - 1.
TEST(ADPCMEncDec, CodeLogMatchesTheDecoder) {
    const auto samples = speech_like::Make(150);
    C_ADPCMEncDec codec;
    const Encoded e = EncodeAll(codec, samples, 1);
    const uint8_t* log = codec.GetCodeLog();
    ASSERT_NE(log, nullptr);
    C_ADPCMEncDec decoder;
    std::vector<uint16_t> out(e.size * 2);
    for (uint32_t k = 1; k <= e.size * 2; ++k) {
        ASSERT_EQ(decoder.Decode(e.bytes.data(), e.size, out.data(), 2 * k, nullptr), 2 * k);
        ASSERT_EQ(decoder.StepIndex(), log[k - 1]) << "code " << k - 1;
    }
}

// Each 0x77 packs two 7s, the positive code of largest magnitude; the decoded lead-in rises by 15,
// 30, 60, 120, 240 and 480, each step double the one before.
TEST(ADPCMEncDec, LeadInIsSixFullScaleCodes) {
    C_ADPCMEncDec codec;
    const std::vector<uint16_t> samples(4, 2048);
    const Encoded e = EncodeAll(codec, samples, 1);
    ASSERT_GE(e.size, 3u);
    EXPECT_EQ(e.bytes[0], 0x77);
    EXPECT_EQ(e.bytes[1], 0x77);
    EXPECT_EQ(e.bytes[2], 0x77);

    C_ADPCMEncDec decoder;
    std::vector<uint16_t> out(6);
    ASSERT_EQ(decoder.Decode(e.bytes.data(), e.size, out.data(), 12, nullptr), 12u);
    const std::vector<uint16_t> rising = {2048 + 15, 2048 + 45, 2048 + 105, 2048 + 225, 2048 + 465, 2048 + 945};
    EXPECT_EQ(out, rising);
}

// States: 0 after any other code, 1 after a mask, 2 after mask, 0, and 3 after mask, 0, mask; a
// mask in state 1 or 3 goes to 1, so a repeated mask starts a new run.
TEST(ADPCMEncDec, RunStateCatchesEveryForbiddenRun) {
    // Feeding code sequences through the run state: state 3 means the next 0 would complete
    // mask, 0, mask, 0.
    struct Case {
        std::vector<int> codes;
        int state;
    } cases[] = {
        {{15}, 1},          {{15, 0}, 2},         {{15, 0, 15}, 3},     {{15, 0, 15, 8}, 0},
        {{15, 15}, 1},      {{15, 15, 0, 15}, 3}, {{15, 0, 15, 15}, 1}, {{15, 0, 15, 15, 0, 15}, 3},
        {{0, 15, 0, 7}, 0}, {{15, 1}, 0},
    };
    for (const Case& c : cases) {
        int state = 0;
        for (int code : c.codes) state = C_ADPCMEncDec::NextRunState(state, code, 15);
        EXPECT_EQ(state, c.state) << ::testing::PrintToString(c.codes);
    }
}

TEST(ADPCMEncDec, NoiseThatEndsARunWithARepeatedMaskCode) {
    // Coded greedily, this noise meets 15, 15, 0, 15 and would follow it with 0; a run state
    // that forgets the second 15 lets the forbidden run through.
    const std::vector<uint16_t> samples = {
        2186, 2398, 2302, 1780, 1525, 1815, 1264, 1422, 2687, 1287, 1516, 1565, 2377, 1625, 2656, 2330,
        2137, 1741, 2613, 2504, 1676, 1195, 2896, 2763, 1379, 2327, 2882, 2345, 1375, 2104, 2492, 1276,
        1883, 1920, 1835, 2373, 1527, 2521, 2466, 2247, 1693, 1782, 2216, 1493, 2712, 1862, 1629, 2747,
        1569, 2044, 2936, 1644, 1822, 1844, 2658, 1253, 1397, 2369, 2794, 1488, 2658, 1920, 2873, 2738,
    };
    // 64 samples fill exactly 32 bytes under option 2, so nothing is added past them.
    C_ADPCMEncDec codec;
    const Encoded e = EncodeAll(codec, samples, 2);
    ASSERT_EQ(e.size, 32u);
    EXPECT_FALSE(HasForbiddenRun(Nibbles(e.bytes, e.size), 15));
}

// Forty 7s from (0, 0) pin predicted at 2047 and the step index at the last entry, 63.
TEST(ADPCMEncDec, SearchEncodeRefusesOvershoot) {
    C_ADPCMEncDec codec;
    codec.Init(0, 0);
    // Drive the state to the top with the largest step.
    for (int i = 0; i < 40; ++i) codec.DecodeSample(7);
    ASSERT_EQ(codec.Predicted(), 2047);
    ASSERT_EQ(codec.StepIndex(), 63);
    int code = -1;
    // Code 0 would add 1920 / 8 and leave the range: the sign flips instead.
    ASSERT_EQ(codec.SearchEncode(4095, code), 1);
    EXPECT_EQ(code, 8);
    // 1920 / 8 = 240 down: 2047 becomes 1807.
    EXPECT_EQ(codec.Predicted(), 2047 - 240);
}

// A codec whose running state a test can place directly.
template <class Codec>
struct PlacedCodec : Codec {
    // Init runs first and the protected state is overwritten after it, so a run state of 3 needs
    // no codes fed in.
    void Place(int predicted, int stepIndex, int runState) {
        this->Init(0, 0);
        this->m_predicted = predicted;
        this->m_stepIndex = static_cast<uint16_t>(stepIndex);
        this->m_runState = static_cast<int16_t>(runState);
    }
};

TEST(ADPCMEncDec, ZeroMagnitudeAtTheLimitTakesTheClampedNegativeCode) {
    // Near the bottom of the range in run state 3 one zero-magnitude code is the forbidden 0 and
    // the other leaves the range. The encoder must not end the stream there: it takes the
    // negative code at its clamped value, and the decoder lands on the same value.
    struct Case {
        int predicted, sample;
    } cases[] = {
        {-1996, 413},  // quantizes to 0 (forbidden), 8 would go below -2048
        {-2000, 40},   // quantizes to 8 (out of range), 0 is forbidden
    };
    for (const Case& c : cases) {
        PlacedCodec<C_ADPCMEncDec> codec;
        // Step index 63 gives step 1920, so a zero magnitude moves by 240: from -1996, code 8
        // would reach -2236 and is clamped to -2048.
        codec.Place(c.predicted, 63, 3);
        int code = -1;
        ASSERT_EQ(codec.SearchEncode(c.sample, code), 1) << c.predicted;
        EXPECT_EQ(code, 8);
        EXPECT_EQ(codec.Predicted(), -2048);

        PlacedCodec<C_ADPCMEncDec> decoder;
        // The decoder starts in run state 0 and must land on the same clamped value, -2048,
        // returned biased as 0.
        decoder.Place(c.predicted, 63, 0);
        EXPECT_EQ(decoder.DecodeSample(code), 0);
    }
    PlacedCodec<C_ADPCMEncDec6Bit> six;
    six.Place(-2040, 63, 3);  // step 1928: a zero magnitude moves by 60
    int code = -1;
    ASSERT_EQ(six.SearchEncode(13, code), 1);
    // 32 is the 6-bit negative zero-magnitude code; -2040 - 60 = -2100 clamps to -2048.
    EXPECT_EQ(code, 32);
    EXPECT_EQ(six.Predicted(), -2048);
}

// Even code indexes fill the high nibble and odd ones the low; index 4 is past two bytes, so
// PutCode and GetCode answer 0 and the byte keeps 0xFF.
TEST(ADPCMEncDec, CodePackingAndBounds) {
    C_ADPCMEncDec codec;
    uint8_t bytes[2] = {0xFF, 0xFF};
    EXPECT_EQ(codec.PutCode(bytes, 2, 0, 5), 1);
    EXPECT_EQ(bytes[0], 0x50);  // an even code clears the low nibble
    EXPECT_EQ(codec.PutCode(bytes, 2, 1, 3), 1);
    EXPECT_EQ(bytes[0], 0x53);
    EXPECT_EQ(codec.PutCode(bytes, 2, 4, 1), 0);
    EXPECT_EQ(bytes[1], 0xFF);

    int code = -1;
    EXPECT_EQ(codec.GetCode(bytes, 2, 0, code), 1);
    EXPECT_EQ(code, 5);
    EXPECT_EQ(codec.GetCode(bytes, 2, 1, code), 1);
    EXPECT_EQ(code, 3);
    EXPECT_EQ(codec.GetCode(bytes, 2, 4, code), 0);
}

TEST(ADPCMEncDec, EncodeAndDecodeStopAtTheirBuffers) {
    const auto samples = speech_like::Make(1000);
    C_ADPCMEncDec codec;
    // Room for only 100 bytes: the encoder stops there and says how far it got.
    std::vector<uint8_t> small(100);
    EXPECT_EQ(codec.Encode(1000, samples.data(), small.data(), 100, 0, nullptr), 100u);

    const Encoded e = EncodeAll(codec, samples, 0);
    C_ADPCMEncDec decoder;
    std::vector<uint16_t> out(4000, 0xABCD);
    // The data ends first: 2 samples per byte.
    EXPECT_EQ(decoder.Decode(e.bytes.data(), 10, out.data(), 8000, nullptr), 40u);
    // The output budget ends first; nothing past it is touched.
    out.assign(4000, 0xABCD);
    // A 7-byte budget fits three 16-bit samples, 6 bytes, so out[3] keeps its fill.
    EXPECT_EQ(decoder.Decode(e.bytes.data(), e.size, out.data(), 7, nullptr), 6u);
    EXPECT_EQ(out[3], 0xABCD);
    // No data bytes, no output.
    EXPECT_EQ(decoder.Decode(e.bytes.data(), 0, out.data(), 8000, nullptr), 0u);

    // Nothing to code: nothing written.
    EXPECT_EQ(codec.Encode(0, samples.data(), small.data(), 100, 2, nullptr), 0u);
}

TEST(ADPCMEncDec, RoundTripKeepsSpeech) {
    // 4-bit ADPCM of a speech-like signal at 12 bits: at least 17 dB signal to noise (19 measured).
    const auto samples = speech_like::Make(16000);
    // The 64- and 63-step tables are held to the same floor.
    for (int steps : {64, 63}) {
        C_ADPCMEncDec codec(12, steps);
        const Encoded e = EncodeAll(codec, samples, 0);
        ASSERT_GE(e.size, samples.size() / 2);
        C_ADPCMEncDec decoder(12, steps);
        std::vector<uint16_t> out(e.size * 2);
        // Decode's budget is in bytes, two per sample.
        decoder.Decode(e.bytes.data(), e.size, out.data(), static_cast<uint32_t>(out.size() * 2), nullptr);
        const double snr = speech_like::SnrDb(samples, out.data(), samples.size(), 2048);
        std::printf("ADPCM 4-bit (%d steps) SNR %.1f dB\n", steps, snr);
        EXPECT_GT(snr, 17.0) << steps;
    }
}

// Encode in pieces of the given sizes (the last piece takes the rest).
template <class Codec>
Encoded EncodeInPieces(Codec& codec, const std::vector<uint16_t>& samples, int flags, uint32_t capacity,
                       const std::vector<uint32_t>& sizes) {
    // The buffer is prefilled with 0xAA so bytes past the coded length can be compared too; an
    // empty size list codes everything in one piece, and pieces stop where the samples do.
    Encoded e;
    e.bytes.assign(capacity, 0xAA);
    codec.BeginEncode(e.bytes.data(), capacity, flags);
    uint32_t at = 0;
    for (size_t i = 0; at < samples.size(); ++i) {
        const uint32_t left = static_cast<uint32_t>(samples.size()) - at;
        const uint32_t n = i < sizes.size() ? std::min(sizes[i], left) : left;
        codec.EncodeMore(samples.data() + at, n);
        at += n;
    }
    e.size = codec.FinishEncode();
    return e;
}

TEST(ADPCMEncDec, PiecesWriteWhatOneEncodeWrites) {
    // Speech, then noise that swings between the range limits (refusals, forbidden runs).
    std::vector<uint16_t> samples = speech_like::Make(6000);
    std::mt19937 random(3);
    // About one sample in three is 4095 and the rest lie in 0 to 63, swinging between the range
    // ends.
    for (int i = 0; i < 3000; ++i) samples.push_back(static_cast<uint16_t>(random() % 3 == 0 ? 4095 : random() % 64));
    // No split, small first pieces, and pieces whose edges fall inside the speech and across its
    // end at 6000.
    const std::vector<std::vector<uint32_t>> splits = {{}, {1, 7, 1000}, {2999, 1, 1, 4000}};
    for (int flags : {0, 1, 2, 4}) {
        C_ADPCMEncDec whole;
        const uint32_t capacity = whole.GetEncodedSize(static_cast<uint32_t>(samples.size()), flags);
        // A buffer that fills up part way stops both the same way.
        for (uint32_t room : {capacity, 1000u}) {
            std::vector<uint8_t> out(room, 0xAA);
            const uint32_t size =
                whole.Encode(static_cast<uint32_t>(samples.size()), samples.data(), out.data(), room, flags, nullptr);
            for (const auto& sizes : splits) {
                SCOPED_TRACE(testing::Message()
                             << "flags " << flags << ", room " << room << ", pieces " << testing::PrintToString(sizes));
                C_PlainADPCMEncDec plain;
                const Encoded pieces = EncodeInPieces(plain, samples, flags, room, sizes);
                ASSERT_EQ(pieces.size, size);
                // The plain pieces must match one Encode up to size; the base class coded in the
                // same pieces must match the plain ones across the whole buffer, 0xAA tail
                // included.
                EXPECT_TRUE(std::equal(out.begin(), out.begin() + size, pieces.bytes.begin()));
                C_ADPCMEncDec base;
                EXPECT_EQ(EncodeInPieces(base, samples, flags, room, sizes).bytes, pieces.bytes);
            }
        }
    }
}

// Empty input under options 0 and 1 must give the same bytes and size in pieces as in one call.
TEST(ADPCMEncDec, PiecesWithoutSamplesWriteTheLeadInAlone) {
    for (int flags : {0, 1}) {
        C_ADPCMEncDec whole;
        const Encoded one = EncodeAll(whole, {}, flags);
        C_PlainADPCMEncDec plain;
        const Encoded pieces = EncodeInPieces(plain, {}, flags, static_cast<uint32_t>(one.bytes.size()), {});
        EXPECT_EQ(pieces.size, one.size) << flags;
        EXPECT_TRUE(std::equal(one.bytes.begin(), one.bytes.begin() + one.size, pieces.bytes.begin()));
    }
}

TEST(ADPCMEncDec, PartsCodedSideBySideWriteWhatOneCoderWrites) {
    // Speech with a stretch of full-scale noise; parts that meet early, parts that never meet
    // inside their window (coded again whole), a buffer that fills up, and an odd start.
    std::vector<uint16_t> samples = speech_like::Make(120000);
    std::mt19937 random(5);
    // Full-scale noise replaces samples 40000 to 69999.
    for (int i = 0; i < 30000; ++i) samples[40000 + i] = static_cast<uint16_t>(random() % 4096);
    const auto count = static_cast<uint32_t>(samples.size());
    // Hands back a view of up to n samples from first; the buffer argument goes unused.
    const C_PlainADPCMEncDec::SampleReader read = [&](uint32_t first, uint32_t n, uint16_t*) {
        return std::span<const uint16_t>(samples.data() + first, std::min<size_t>(n, samples.size() - first));
    };
    struct Case {
        const char* name;
        int threads;
        uint32_t window;
        uint32_t room;  // 0: all the codes need
        uint32_t lead;  // samples coded alone first
    } cases[] = {
        {"four parts that meet", 4, 1u << 16, 0, 0},
        {"parts that never meet", 3, 0, 0, 0},
        {"windows too short to meet in the noise", 5, 128, 0, 0},
        {"a buffer that fills up", 4, 1u << 16, 30000, 0},
        {"an odd start", 3, 1u << 16, 0, 1},
        {"one thread", 1, 1u << 16, 0, 0},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        C_ADPCMEncDec one;
        // A room of 0 means the full GetEncodedSize under option 1.
        const uint32_t room = c.room ? c.room : one.GetEncodedSize(count, 1);
        std::vector<uint8_t> expected(room);
        const uint32_t size = one.Encode(count, samples.data(), expected.data(), room, 1, nullptr);

        C_PlainADPCMEncDec parallel;
        std::vector<uint8_t> out(room, 0xAA);
        parallel.BeginEncode(out.data(), room, 1);
        // The first c.lead samples are coded alone, so in the odd-start case the parallel parts
        // begin one sample in.
        parallel.EncodeMore(samples.data(), c.lead);
        C_PlainADPCMEncDec::S_Parallel plan;
        plan.threads = c.threads;
        plan.minPart = 20000;
        plan.window = c.window;
        // The parallel reader counts from after the lead, so first is shifted by c.lead.
        const C_PlainADPCMEncDec::SampleReader rest = [&](uint32_t first, uint32_t n, uint16_t* buffer) {
            return read(first + c.lead, n, buffer);
        };
        parallel.EncodeMoreInParallel(count - c.lead, rest, plan);
        // The parallel coder must finish at the same size as one Encode and write the same bytes
        // up to it.
        ASSERT_EQ(parallel.FinishEncode(), size);
        EXPECT_TRUE(std::equal(expected.begin(), expected.begin() + size, out.begin()));
    }
}
