// Our frames through libavcodec's decoder of the same codec family ("siren"), an outside
// implementation treated as a black box.
//
// Our encoder and decoder both follow the standard's reversed MLT; libavcodec's decoder (59.37,
// as measured here) parses our envelope, categories and vector codes exactly as we do but
// synthesises each frame's coefficients X[k] (read at decoder scale d) with the plain MLT, as the
// 640 samples, oldest first,
//   theirs: 2^-d * (-1)^k X[k] * sin(pi (n + 1/2) / 640) * cos(pi / 320 (n + 160.5) (k + 1/2))
// where our decoder, as the procedure notes prescribe, gives
//   ours:   1.790 * 2^-d * X[k] * sin(pi (n + 1/2) / 640) * cos(pi / 320 (n - 159.5) (k + 1/2)).
// Since cos(pi / 320 (n - 159.5) (k + 1/2)) = (-1)^k sin(pi / 320 (n + 160.5) (k + 1/2)), its output
// is a copy of ours shifted by 90 degrees in phase at every frequency (at the level
// 1 / 1.790 = 0.559 of ours), not a time-reversed one: tones keep their frequency and place, an
// impulse comes back dispersed. The mapping test uses an identity of the two bases per 640-sample
// block: theirs(X) is ours of Y[k] = (-1)^(k+1) X[k] mirrored within the block and scaled by
// 1 / 1.790, so frames of the signal played backwards, taken in reverse order with the sign bits
// of the even coefficients flipped, decode to the signal through it. Its noise fill is its own
// (other signs, a small fraction of our amplitude), so noise-filled regions do not agree. It takes
// every 320-bit frame; of larger ones it rejects a share that depends on the sound: of the two
// speech clips 30-32 in 40 at 480 bits and 19-21 in 40 at 640 (the reference model's 640-bit
// frames of them 21 and 27), of a 1 kHz tone none.
#include "CodecTestSupport.h"
#include "codecs/transform/FrameParser.h"
#include "testkit/OutsideDecoder.h"
#include "codecs/transform/TransformEncoder.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <numbers>
#include <string>
#include <vector>

using namespace codec_test;

namespace {

#ifdef HAVE_LIBAVCODEC

constexpr double kOurGain = 1.790;  // TransformDecoder_test derives it from the tables

struct S_OutsideRun {
    int frames = 0;
    int rejected = 0;
    std::vector<double> samples;  // a rejected frame counts as 320 zeros
};

S_OutsideRun DecodeOutside(const std::vector<uint8_t>& frames, int bits) {
    S_OutsideRun run;
    C_OutsideDecoder outside;
    EXPECT_TRUE(outside.Ready());
    for (size_t at = 0; at + bits / 8 <= frames.size(); at += bits / 8) {
        ++run.frames;
        if (!outside.Decode(frames.data() + at, bits / 8, run.samples)) {
            ++run.rejected;
            run.samples.resize(run.samples.size() + 320, 0.0);
        }
    }
    return run;
}

std::vector<uint16_t> Words(const uint8_t* frame, int bits) {
    std::vector<uint16_t> words(bits / 16);
    for (int i = 0; i < bits / 16; ++i) words[i] = static_cast<uint16_t>(frame[2 * i] | (frame[2 * i + 1] << 8));
    return words;
}

transform::S_ParsedFrame Parse(const std::vector<uint16_t>& words, int bits) {
    transform::S_NoiseSeeds seeds;
    return transform::ParseFrame(transform::Geometry320(), words.data(), bits, transform::FillCheck::kAllOnes, seeds);
}

// Flips the sign bit of every coded coefficient with an even index. A bit is a coefficient's sign
// bit when flipping it negates that coefficient and changes nothing else the parser reads.
void FlipEvenSigns(uint8_t* frame, int bits) {
    std::vector<uint16_t> words = Words(frame, bits);
    const transform::S_ParsedFrame base = Parse(words, bits);
    if (base.error) return;
    std::vector<uint16_t> flipped = words;
    for (int bit = 0; bit < bits; ++bit) {
        const uint16_t mask = static_cast<uint16_t>(0x8000u >> (bit % 16));
        words[bit / 16] ^= mask;
        const transform::S_ParsedFrame f = Parse(words, bits);
        words[bit / 16] ^= mask;
        if (f.error || f.categories != base.categories) continue;
        int changed = -1, count = 0;
        for (int k = 0; k < 320; ++k) {
            if (f.coefficients[k] == base.coefficients[k]) continue;
            ++count;
            changed = f.coefficients[k] == -base.coefficients[k] ? k : -1;
        }
        if (count == 1 && changed >= 0 && changed % 2 == 0) flipped[bit / 16] ^= mask;
    }
    const std::vector<uint8_t> bytes = WordsToBytes(flipped.data(), bits / 16);
    std::copy(bytes.begin(), bytes.end(), frame);
}

// The textbook formula of the header applied to what our parser reads from each frame (the
// outside decoder's output, were its noise fill ours).
std::vector<double> TextbookSynthesis(const std::vector<uint8_t>& frames, int bits) {
    const size_t count = frames.size() / (bits / 8);
    std::vector<double> out(320 * (count + 1), 0.0);
    std::vector<double> basis(640 * 320);
    for (int n = 0; n < 640; ++n) {
        for (int k = 0; k < 320; ++k) basis[n * 320 + k] = LappedBasis(n, k, kTextbookPhase);
    }
    transform::S_NoiseSeeds seeds;
    for (size_t t = 0; t < count; ++t) {
        const std::vector<uint16_t> words = Words(frames.data() + t * (bits / 8), bits);
        const transform::S_ParsedFrame f =
            transform::ParseFrame(transform::Geometry320(), words.data(), bits, transform::FillCheck::kAllOnes, seeds);
        if (f.error) continue;
        for (int n = 0; n < 640; ++n) {
            double s = 0;
            for (int k = 0; k < 280; ++k) s += (k % 2 ? -1.0 : 1.0) * f.coefficients[k] * basis[n * 320 + k];
            out[320 * t + n] += std::ldexp(s, -f.scaleShift);
        }
    }
    out.resize(320 * count);
    return out;
}

double SnrDb(const std::vector<double>& reference, const std::vector<double>& x) {
    double signal = 0, error = 0;
    for (size_t i = 0; i < reference.size() && i < x.size(); ++i) {
        signal += reference[i] * reference[i];
        error += std::pow(reference[i] - x[i], 2);
    }
    return 10 * std::log10(signal / (error + 1e-30));
}

std::vector<int16_t> ScaledClip(const char* clip) {
    std::vector<int16_t> pcm = ReadPcm(clip);
    transform::ScaleThreeQuarters(pcm.data(), static_cast<int>(pcm.size()));
    return pcm;
}

// The synthesis of each hand-built frame of one coefficient, fitted to both closed forms.
TEST(OutsideDecoder, ItsSynthesisIsTheTextbookBasisWithAlternateSigns) {
    const std::vector<uint8_t> sequence = SingleCoefficientSequence();
    const std::vector<S_SingleCoefficient> singles = SingleCoefficients(sequence);
    ASSERT_EQ(singles.size(), 40u);
    const S_OutsideRun run = DecodeOutside(sequence, kSingleBits);
    EXPECT_EQ(run.rejected, 0);
    double worstResidual = 0;
    for (const S_SingleCoefficient& s : singles) {
        SCOPED_TRACE(::testing::Message()
                     << "frame " << s.frame << ": X[" << s.k << "] = " << s.value << ", d = " << s.scaleShift);
        ASSERT_LT(s.k, 320);
        const std::vector<double> block(run.samples.begin() + 320 * s.frame, run.samples.begin() + 320 * s.frame + 640);
        std::vector<double> textbook(640), ours(640);
        for (int n = 0; n < 640; ++n) {
            textbook[n] = LappedBasis(n, s.k, kTextbookPhase);
            ours[n] = LappedBasis(n, s.k, kOurPhase);
        }
        const S_ShapeFit fit = FitShape(block, textbook);
        const double want = std::ldexp((s.k % 2 ? -1.0 : 1.0) * s.value, -s.scaleShift);
        // Within 0.5%: its region levels and centroids are floating point, ours rounded.
        EXPECT_NEAR(fit.gain, want, 0.005 * std::abs(want));
        // Only the quiet frames' faint noise is left (its float output is otherwise exact).
        EXPECT_LT(fit.residualRms, 0.03);  // measured at most 0.0098
        worstResidual = std::max(worstResidual, fit.residualRms);
        // Our basis does not describe it: most of the block is left over.
        EXPECT_GT(FitShape(block, ours).residualRms, 0.5 * fit.residualRms + 0.2 * std::abs(want));
    }
    RecordProperty("worst_residual_rms", std::to_string(worstResidual));
}

// Our encoder's frames as they are: it takes every 320-bit frame and its output is the textbook
// formula applied to our coefficients, up to its own noise fill. Of the larger budgets it rejects
// a good part whatever bit rate and block size it is given (at least one frame in four).
TEST(OutsideDecoder, OurFramesAsTheyAre) {
    for (const char* clip : {"speech1_cut", "speech2_cut"}) {
        const std::vector<int16_t> pcm = ScaledClip(clip);
        for (int bits : {320, 480, 640}) {
            SCOPED_TRACE(::testing::Message() << clip << ", " << bits << " bits");
            const std::vector<uint8_t> frames = EncodeAll(transform::Geometry320(), {true}, bits, pcm);
            const S_OutsideRun run = DecodeOutside(frames, bits);
            const std::string key = std::string(clip) + "." + std::to_string(bits);
            RecordProperty(key + ".rejected", std::to_string(run.rejected) + "/" + std::to_string(run.frames));
            if (bits != 320) {
                EXPECT_GT(run.rejected, run.frames / 4);
                continue;
            }
            EXPECT_EQ(run.rejected, 0);
            const double snr = SnrDb(TextbookSynthesis(frames, bits), run.samples);
            RecordProperty(key + ".snr_vs_textbook_formula", std::to_string(snr));
            // Measured 31.3 and 35.5 dB; loud frames agree to 35-47 dB, noise-filled quiet ones less.
            EXPECT_GT(snr, 28.0);
            // Against our decoder it agrees only loosely (a quarter period apart).
            const std::vector<double> ours = ToDouble(DecodeAll(frames, bits, true));
            const S_Alignment a = Align(ours, run.samples, 0, 0);
            RecordProperty(key + ".gain_vs_ours", std::to_string(a.gain));
            EXPECT_LT(SnrDb(ours, std::vector<double>(run.samples.begin(), run.samples.end())), 6.0);
        }
    }
}

// Under the mapping of the header it decodes our frames to the signal: the frames of each clip
// played backwards, in reverse order, even coefficients' sign bits flipped.
TEST(OutsideDecoder, UnderTheMappingItAgreesWithOurDecoder) {
    constexpr int bits = 320;
    for (const char* clip : {"speech1_cut", "speech2_cut"}) {
        SCOPED_TRACE(clip);
        const std::vector<int16_t> pcm = ScaledClip(clip);
        const std::vector<int16_t> backwards(pcm.rbegin(), pcm.rend());
        const std::vector<uint8_t> frames = EncodeAll(transform::Geometry320(), {true}, bits, backwards);
        const size_t bytes = bits / 8, count = frames.size() / bytes;
        std::vector<uint8_t> mapped;
        for (size_t t = count; t-- > 0;)
            mapped.insert(mapped.end(), frames.begin() + t * bytes, frames.begin() + (t + 1) * bytes);
        for (size_t t = 0; t < count; ++t) FlipEvenSigns(mapped.data() + t * bytes, bits);

        const S_OutsideRun theirs = DecodeOutside(mapped, bits);
        EXPECT_EQ(theirs.rejected, 0);
        // Our decoder on the same frames, played forwards again.
        const std::vector<int16_t> decoded = DecodeAll(frames, bits, true);
        const std::vector<double> ours(decoded.rbegin(), decoded.rend());

        const S_Alignment a = Align(ours, theirs.samples, 0, 640);
        const double agreement = SegmentalSnrDb(ours, theirs.samples, a, 320);
        const std::string key = std::string(clip);
        RecordProperty(key + ".delay", std::to_string(a.delay));
        RecordProperty(key + ".gain", std::to_string(a.gain));
        RecordProperty(key + ".agreement_snr", std::to_string(agreement));
        EXPECT_EQ(a.delay, 320);
        EXPECT_NEAR(a.gain, 1 / kOurGain, 0.005);
        // Measured 32.2 and 33.0 dB: what differs is the noise fill and our fixed-point rounding.
        EXPECT_GT(agreement, 29.0);

        // Each against the input: ours on the frames of the clip itself, delay 320; theirs on the
        // mapped frames, delay 0.
        const std::vector<double> input = ToDouble(pcm);
        const std::vector<double> forwards =
            ToDouble(DecodeAll(EncodeAll(transform::Geometry320(), {true}, bits, pcm), bits, true));
        const double oursSnr = SegmentalSnrDb(input, forwards, Align(input, forwards, 320, 320), 320);
        const S_Alignment ta = Align(input, theirs.samples, 0, 640);
        const double theirsSnr = SegmentalSnrDb(input, theirs.samples, ta, 320);
        RecordProperty(key + ".ours_snr", std::to_string(oursSnr));
        RecordProperty(key + ".theirs_snr", std::to_string(theirsSnr));
        RecordProperty(key + ".theirs_delay", std::to_string(ta.delay));
        EXPECT_EQ(ta.delay, 0);
        // Measured 12.8 / 13.5 dB against ours 13.1 / 13.3 dB.
        EXPECT_GT(theirsSnr, oursSnr - 1.0);
    }
}

#else

TEST(OutsideDecoder, NeedsLibavcodec) { GTEST_SKIP() << "libavcodec is not installed (tools/install-deps.sh adds it)"; }

#endif

}  // namespace
