// The decoder against the reference model's decoded files, and the encoder and decoder together.
#include "CodecTestSupport.h"
#include "codecs/transform/FrameParser.h"
#include "codecs/transform/TransformDecoder.h"
#include "codecs/transform/TransformEncoder.h"
#include "test_support.h"

#include <gtest/gtest.h>

#include <cmath>
#include <numbers>
#include <set>
#include <string>
#include <vector>

using namespace transform;
using namespace codec_test;

namespace {

struct Mode {
    const char* name;
    bool standard;
};
constexpr Mode kModes[] = {{"part", false}, {"std", true}};

void ExpectSameSamples(const std::vector<int16_t>& got, const std::vector<int16_t>& want) {
    ASSERT_FALSE(want.empty());
    ASSERT_EQ(got.size(), want.size());
    for (size_t i = 0; i < got.size(); ++i)
        ASSERT_EQ(got[i], want[i]) << "sample " << i << " (frame " << i / 320 << ")";
}

TEST(TransformDecoder, EncoderFramesDecodeAsTheModelDoes) {
    for (const char* name : {"speech1_cut", "speech2_cut", "tone1k", "sweep"}) {
        for (const Mode& m : kModes) {
            for (int bits : {480, 640}) {
                const std::string stem = std::string(name) + "." + m.name + "." + std::to_string(bits);
                SCOPED_TRACE(stem);
                ExpectSameSamples(DecodeAll(ReadFrames(name, m.name, bits), bits, m.standard),
                                  ReadSamples(stem + ".decoded"));
            }
        }
    }
}

// Hand-built frames: noise fill in categories 5 to 7, a frame cut at categorization 15, the
// envelope's extremes, an index outside the tables, too few bits below categorization 15 twice in
// a row, zero fill bits, and output beyond 16 bits.
TEST(TransformDecoder, HandBuiltFramesDecodeAsTheModelDoes) {
    struct Case {
        const char* name;
        int bits;
    };
    const Case cases[] = {{"hand_noise", 640},      {"hand_cut15", 640},   {"hand_envelope", 640},
                          {"hand_badindex", 640},   {"hand_fewbits", 640}, {"hand_zerofill", 640},
                          {"hand_saturation", 960}, {"hand_single", 320}};
    for (const Case& c : cases) {
        const std::string frames = std::string(c.name) + "." + std::to_string(c.bits);
        const std::vector<uint8_t> bytes = testing_support::ReadFileBytes(
            testing_support::SourceDir() + "/tests/codecs/transform/data/" + frames + ".frames");
        for (const Mode& m : kModes) {
            SCOPED_TRACE(frames + " " + m.name);
            ExpectSameSamples(DecodeAll(bytes, c.bits, m.standard), ReadSamples(frames + "." + m.name + ".decoded"));
        }
    }
}

// The synthesis in closed form: a frame holding the one coefficient X[k], read at decoder scale d,
// adds to its own 320 output samples and the next frame's (oldest first, n = 0..639)
//   G * 2^-d * X[k] * sin(pi (n + 1/2) / 640) * cos(pi / 320 (n - 159.5) (k + 1/2)),
// the analysis's basis (Analysis_test). G = (18096 / 32768) * 4 (window table, doubled twice) *
// 0.5 * 0.9 * (2 * 18427 / 32768)^5 (first butterflies, core, rotation tables doubled) = 1.790.
TEST(TransformDecoder, AFrameOfOneCoefficientGivesTheLappedBasis) {
    const std::vector<uint8_t> sequence = SingleCoefficientSequence();
    const std::vector<S_SingleCoefficient> singles = SingleCoefficients(sequence);
    ASSERT_EQ(singles.size(), 40u);
    const std::vector<double> out = ToDouble(DecodeAll(sequence, kSingleBits, true));
    const double g = 18096.0 / 32768 * 4 * 0.5 * 0.9 * std::pow(2 * 18427.0 / 32768, 5);
    for (const S_SingleCoefficient& s : singles) {
        SCOPED_TRACE(::testing::Message()
                     << "frame " << s.frame << ": X[" << s.k << "] = " << s.value << ", d = " << s.scaleShift);
        ASSERT_LT(s.k, 320);
        std::vector<double> block(out.begin() + 320 * s.frame, out.begin() + 320 * s.frame + 640), basis(640);
        for (int n = 0; n < 640; ++n) basis[n] = LappedBasis(n, s.k, kOurPhase);
        const S_ShapeFit fit = FitShape(block, basis);
        const double want = std::ldexp(g * s.value, -s.scaleShift);
        // Beside 0.5%, a unit or two from the shift that truncates the transform before the window.
        EXPECT_NEAR(fit.gain, want, 0.005 * std::abs(want) + 2.0);
        // What is left is the rounding of the fixed-point stages and the synthesis bias (doubled
        // at d = -1): under 0.5% of the peak and 1.5 units.
        EXPECT_LT(fit.residualRms, 0.005 * std::abs(want) + 1.5);
    }
}

// Reads the hand-built sequence `name` frame by frame, answering each frame's parse.
std::vector<S_ParsedFrame> ParseSequence(const std::string& name, int bits, FillCheck fill) {
    const std::vector<uint8_t> bytes = testing_support::ReadFileBytes(
        testing_support::SourceDir() + "/tests/codecs/transform/data/" + name + "." + std::to_string(bits) + ".frames");
    C_TransformDecoder decoder(fill);
    decoder.Init(bits);
    std::vector<S_ParsedFrame> parsed;
    int16_t out[320];
    for (size_t at = 0; at + bits / 8 <= bytes.size(); at += bits / 8) {
        uint16_t words[60];
        for (int i = 0; i < bits / 16; ++i)
            words[i] = static_cast<uint16_t>(bytes[at + 2 * i] | (bytes[at + 2 * i + 1] << 8));
        decoder.DecodeFrame(words, out);
        parsed.push_back(decoder.LastFrame());
    }
    return parsed;
}

TEST(TransformDecoder, TheHandBuiltFramesReachTheirPaths) {
    std::set<int> categories;
    for (const S_ParsedFrame& f : ParseSequence("hand_noise", 640, FillCheck::kAllOnes)) {
        EXPECT_FALSE(f.error);
        categories.insert(f.categories.begin(), f.categories.end());
    }
    EXPECT_TRUE(categories.count(5) && categories.count(6) && categories.count(7));

    const auto cut = ParseSequence("hand_cut15", 640, FillCheck::kAllOnes);
    EXPECT_TRUE(cut[1].outOfBits);
    EXPECT_EQ(cut[1].control, 15);
    EXPECT_FALSE(cut[1].error) << "at categorization 15 running out is no error";

    const auto env = ParseSequence("hand_envelope", 640, FillCheck::kAllOnes);
    EXPECT_EQ(env[0].powerIndex[0], 24);
    EXPECT_EQ(env[1].powerIndex[0], -6);
    EXPECT_EQ(env[0].powerIndex[1] - env[0].powerIndex[0], -12);
    EXPECT_EQ(env[1].powerIndex[1] - env[1].powerIndex[0], 11);

    const auto bad = ParseSequence("hand_badindex", 640, FillCheck::kAllOnes);
    EXPECT_TRUE(bad[1].error);
    EXPECT_FALSE(bad[2].error);

    const auto few = ParseSequence("hand_fewbits", 640, FillCheck::kAllOnes);
    EXPECT_TRUE(few[1].error && few[2].error);
    EXPECT_LT(few[1].control, 15);

    EXPECT_FALSE(ParseSequence("hand_zerofill", 640, FillCheck::kIgnore)[1].error);
    EXPECT_TRUE(ParseSequence("hand_zerofill", 640, FillCheck::kAllOnes)[1].error);
}

TEST(TransformDecoder, ASecondErrorInARowGivesSilence) {
    // Two frames that fail their checks: the first repeats the good frame's coefficients, the
    // second has none, so after its overlap the output is silent.
    const std::vector<uint8_t> bytes = testing_support::ReadFileBytes(
        testing_support::SourceDir() + "/tests/codecs/transform/data/hand_fewbits.640.frames");
    const std::vector<int16_t> out = DecodeAll(std::vector<uint8_t>(bytes.begin(), bytes.begin() + 80 * 3), 640, false);
    ASSERT_EQ(out.size(), 960u);
    double second = 0, third = 0;
    for (int i = 320; i < 640; ++i) second += std::abs(out[i]);
    EXPECT_GT(second, 0);
    // The third frame's output is only the concealed frame's overlap.
    const std::vector<uint8_t> four(bytes.begin(), bytes.begin() + 80 * 4);
    C_TransformDecoder decoder;
    decoder.Init(640);
    int16_t samples[320];
    for (int f = 0; f < 3; ++f) {
        uint16_t words[40];
        for (int i = 0; i < 40; ++i)
            words[i] = static_cast<uint16_t>(four[80 * f + 2 * i] | (four[80 * f + 2 * i + 1] << 8));
        decoder.DecodeFrame(words, samples);
    }
    // Zero coefficients leave only the transform's bias and dither in the overlap.
    for (int16_t v : decoder.Overlap()) third = std::max(third, std::abs(double(v)));
    EXPECT_LE(third, 16) << "nothing is left to carry after the second error";
}

TEST(TransformDecoder, RefusesWhatTheEncoderRefuses) {
    C_TransformDecoder decoder;
    std::vector<int16_t> out(320, 77);
    uint16_t words[60] = {};
    for (int bits : {0, -16, 15, 961, 976}) {
        EXPECT_FALSE(decoder.Init(bits)) << bits;
        EXPECT_FALSE(decoder.DecodeFrame(words, out.data()));
    }
    EXPECT_EQ(out, std::vector<int16_t>(320, 77));
    ASSERT_TRUE(decoder.Init(480));
    EXPECT_FALSE(decoder.DecodeFrame(nullptr, out.data()));
    EXPECT_FALSE(decoder.DecodeFrame(words, nullptr));
}

// Encoder and decoder together, with the 3/4 input scaling of the export: one frame of delay, a
// level of 3/4, and a segmental SNR floor a few dB below the measured value (in the comment).
TEST(TransformCodec, RoundTripQuality) {
    std::vector<int16_t> sweep(16000), tone(16000);
    for (size_t i = 0; i < sweep.size(); ++i) {
        const double t = double(i) / 16000;
        tone[i] = static_cast<int16_t>(std::lround(10000 * std::sin(2 * std::numbers::pi * 1000 * t)));
        sweep[i] = static_cast<int16_t>(std::lround(10000 * std::sin(2 * std::numbers::pi * (100 * t + 3450 * t * t))));
    }
    struct Case {
        const char* what;
        std::vector<int16_t> pcm;
        int bits;
        double floorDb;  // measured value in the comment
        int period = 0;  // a periodic signal's delay is only found modulo its period
    };
    const Case cases[] = {
        {"speech1 480", ReadPcm("speech1_cut"), 480, 13.0},  // 15.9
        {"speech1 640", ReadPcm("speech1_cut"), 640, 14.0},  // 17.1
        {"speech2 480", ReadPcm("speech2_cut"), 480, 14.0},  // 16.8
        {"speech2 640", ReadPcm("speech2_cut"), 640, 14.5},  // 17.4
        {"tone 1 kHz 480", tone, 480, 28.0, 16},             // 31.3
        {"tone 1 kHz 640", tone, 640, 28.0, 16},             // 31.3
        {"sweep 480", sweep, 480, 18.0},                     // 21.3
        {"sweep 640", sweep, 640, 18.0},                     // 21.3
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        std::vector<int16_t> scaled = c.pcm;
        ScaleThreeQuarters(scaled.data(), static_cast<int>(scaled.size()));
        const std::vector<int16_t> decoded = DecodeAll(EncodeAll(Geometry320(), {}, c.bits, scaled), c.bits, false);
        const S_Alignment found = Align(ToDouble(c.pcm), ToDouble(decoded), 0, 640);
        if (c.period) {
            EXPECT_EQ((found.delay - 320) % c.period, 0) << found.delay;
        } else {
            EXPECT_EQ(found.delay, 320);
        }
        const S_Alignment a = Align(ToDouble(c.pcm), ToDouble(decoded), 320, 320);
        EXPECT_NEAR(a.gain, 0.75, 0.03);
        const double snr = SegmentalSnrDb(ToDouble(c.pcm), ToDouble(decoded), a, 320);
        RecordProperty(std::string(c.what) + " snr", std::to_string(snr));
        RecordProperty(std::string(c.what) + " gain", std::to_string(a.gain));
        EXPECT_GT(snr, c.floorDb) << "gain " << a.gain;
    }
}

}  // namespace
