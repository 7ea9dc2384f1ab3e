// The encoder's fixed-point transform against floating point: the window fold, the block scaling
// rule and the fast DCT-IV.
#include "codecs/transform/Analysis.h"
#include "CodecTestSupport.h"
#include "codecs/transform/BasicOps.h"
#include "codecs/transform/Tables.h"

#include <gtest/gtest.h>

#include <cmath>
#include <numbers>
#include <random>
#include <vector>

using namespace transform;

namespace {

std::vector<int16_t> Random(int n, int amplitude, unsigned seed) {
    std::mt19937 gen(seed);
    std::uniform_int_distribution<int> dist(-amplitude, amplitude);
    std::vector<int16_t> v(n);
    for (auto& x : v) x = static_cast<int16_t>(dist(gen));
    return v;
}

// X[k] = sum_n x[n] cos(pi / N (n + 1/2) (k + 1/2)).
std::vector<double> DirectDct4(const std::vector<double>& x) {
    const size_t n = x.size();
    std::vector<double> out(n);
    for (size_t k = 0; k < n; ++k) {
        double s = 0;
        for (size_t i = 0; i < n; ++i) s += x[i] * std::cos(std::numbers::pi / n * (i + 0.5) * (k + 0.5));
        out[k] = s;
    }
    return out;
}

struct DctError {
    double gain, residualRms, signalRms;
};

// Least-squares gain of `fixed` against the direct transform of `input`, and what is left over.
DctError CompareWithDirect(const std::vector<int16_t>& input, const std::vector<int16_t>& fixed) {
    const std::vector<double> direct = DirectDct4(std::vector<double>(input.begin(), input.end()));
    double num = 0, den = 0;
    for (size_t k = 0; k < direct.size(); ++k) {
        num += fixed[k] * direct[k];
        den += direct[k] * direct[k];
    }
    const double gain = num / den;
    double res = 0, sig = 0;
    for (size_t k = 0; k < direct.size(); ++k) {
        res += std::pow(fixed[k] - gain * direct[k], 2);
        sig += std::pow(double(fixed[k]), 2);
    }
    return {gain, std::sqrt(res / direct.size()), std::sqrt(sig / direct.size())};
}

TEST(Analysis, WindowFoldsBothFramesAsTheFloatingPointFormula) {
    const S_FrameGeometry& g = Geometry320();
    const std::vector<int16_t> history = Random(320, 30000, 1), input = Random(320, 30000, 2);
    std::vector<int16_t> out(320);
    WindowFrame(g, history.data(), input.data(), out.data());
    const auto w = [](int n) { return std::floor(18318 * std::sin(std::numbers::pi * (n + 0.5) / 640)); };
    for (int i = 0; i < 160; ++i) {
        const double lo = (w(159 - i) * history[159 - i] + w(160 + i) * history[160 + i]) / 32768.0;
        const double hi = (w(319 - i) * input[i] - w(i) * input[319 - i]) / 32768.0;
        EXPECT_NEAR(out[i], std::clamp(lo, -32768.0, 32767.0), 1.0) << i;
        EXPECT_NEAR(out[160 + i], std::clamp(hi, -32768.0, 32767.0), 1.0) << i;
    }
}

TEST(Analysis, BlockScalingShift) {
    struct Case {
        const char* what;
        int largest;  // one value of this magnitude
        int others;   // every other value
        int shift;
    };
    const Case cases[] = {
        {"14000 or more is left alone", 14000, 0, 0},
        {"just below 14000", 13999, 0, 1},
        {"an all-zero frame", 0, 0, 9},
        // Below 438 the magnitude counts one more: 437 acts as 438 (437 alone would give 6).
        {"437 counts as 438", 437, 0, 5},
        {"438", 438, 0, 5},
        {"54 + 1 makes q = 1 (54 alone would give 9)", 54, 0, 8},
        {"53 + 1 still gives q = 0", 53, 0, 9},
        {"8000", 8000, 0, 1},
        {"1000", 1000, 0, 4},
        // 319 values of 100 sum to 31900 + 1000; shifted by 7 that is 257, below 1000: no change.
        {"sum test not met", 1000, 100, 4},
        // 319 values of 500: (159500 + 1000) >> 7 = 1253 > 1000: one less.
        {"largest below the shifted sum", 1000, 500, 3},
        {"a loud block can go to -1", 14000, 6000, -1},
    };
    const S_FrameGeometry& g = Geometry320();
    for (const Case& c : cases) {
        std::vector<int16_t> v(320, static_cast<int16_t>(c.others));
        v[17] = static_cast<int16_t>(-c.largest);
        EXPECT_EQ(BlockScalingShift(g, v.data()), c.shift) << c.what;
    }
}

TEST(Analysis, ShiftSaturatesUpAndFloorsDown) {
    int16_t v[] = {20000, -3, 3, -32768};
    ApplyShift(v, 4, 1);
    EXPECT_EQ(v[0], 32767);
    EXPECT_EQ(v[1], -6);
    ApplyShift(v, 4, -2);
    EXPECT_EQ(v[1], -2);
    EXPECT_EQ(v[2], 1);
}

// The fast transform is a scaled DCT-IV: gain 2 / N for 320 points; each rotation stage gains
// 29828 / 32768, so the 160-point transform, one stage shorter, is 32768 / 29828 louder. The
// errors are a few units from the rounding of each stage.
TEST(Analysis, DctMatchesTheDirectTransform) {
    for (const S_FrameGeometry* g : {&Geometry320(), &Geometry160()}) {
        const int n = g->frameSize;
        for (unsigned seed : {3u, 4u, 5u}) {
            SCOPED_TRACE(::testing::Message() << "N=" << n << " seed " << seed);
            std::vector<int16_t> v = Random(n, 8000, seed);
            std::vector<int16_t> biased = v;
            if (g->analysisBias) {
                for (int i = 0; i < n; ++i) biased[i] = ops::add(v[i], g->analysisBias[i]);
            }
            std::vector<int16_t> out = v;
            AnalysisDct(*g, g->halving, out.data());
            const DctError e = CompareWithDirect(biased, out);
            const double gain = 2.0 / n * std::pow(32768.0 / 29828.0, 5 - g->splittingStages);
            EXPECT_NEAR(e.gain, gain, 0.002 * gain);
            EXPECT_LT(e.residualRms, 2.0) << "signal rms " << e.signalRms;
        }
    }
}

// Windowing, block scaling and the transform together against floating point.
TEST(Analysis, WholeAnalysisOfAQuietFrame) {
    const S_FrameGeometry& g = Geometry320();
    const std::vector<int16_t> history = Random(320, 300, 6), input = Random(320, 300, 7);
    std::vector<int16_t> v(320);
    WindowFrame(g, history.data(), input.data(), v.data());
    const int shift = BlockScalingShift(g, v.data());
    EXPECT_GT(shift, 0);
    std::vector<double> folded(320);
    const auto w = [](int n) { return std::floor(18318 * std::sin(std::numbers::pi * (n + 0.5) / 640)); };
    for (int i = 0; i < 160; ++i) {
        folded[i] = (w(159 - i) * history[159 - i] + w(160 + i) * history[160 + i]) / 32768.0;
        folded[160 + i] = (w(319 - i) * input[i] - w(i) * input[319 - i]) / 32768.0;
    }
    ApplyShift(v.data(), 320, shift);
    AnalysisDct(g, g.halving, v.data());
    const std::vector<double> direct = DirectDct4(folded);
    // Scaled up by 2^shift before the transform, so its rounding is small against the signal.
    const double gain = std::ldexp(2.0 / 320, shift);
    double res = 0, sig = 0;
    for (int k = 0; k < 320; ++k) {
        res += std::pow(v[k] - gain * direct[k], 2);
        sig += std::pow(gain * direct[k], 2);
    }
    EXPECT_LT(std::sqrt(res / sig), 0.01);
}

// The lapped transform in closed form: a sample at position m of the 640-sample block (the
// previous frame, then the new one) gives the coefficients
//   X[k] = 2^shift * (2 / 320) * (18318 / 32768) * x[m] * sin(pi (m + 1/2) / 640) * cos(pi / 320 (m - 159.5) (k + 1/2))
// (the window fold, then the DCT-IV of the folded block). The decoder's synthesis is the same
// basis (TransformDecoder_test). (At the block's very ends the window is a few units, too coarse for a
// gain within 1%.)
TEST(Analysis, AnImpulseGivesTheLappedBasis) {
    const S_FrameGeometry& g = Geometry320();
    for (int m : {2, 5, 150, 159, 160, 300, 319, 320, 333, 480, 630, 637}) {
        for (int amplitude : {12000, -7000}) {
            SCOPED_TRACE(::testing::Message() << "sample " << m << " = " << amplitude);
            std::vector<int16_t> history(320), input(320), v(320);
            (m < 320 ? history[m] : input[m - 320]) = static_cast<int16_t>(amplitude);
            WindowFrame(g, history.data(), input.data(), v.data());
            const int shift = BlockScalingShift(g, v.data());
            ApplyShift(v.data(), 320, shift);
            AnalysisDct(g, g.halving, v.data());
            std::vector<double> got(v.begin(), v.end()), basis(320);
            for (int k = 0; k < 320; ++k) basis[k] = codec_test::LappedBasis(m, k, codec_test::kOurPhase);
            const codec_test::S_ShapeFit fit = codec_test::FitShape(got, basis);
            const double want = std::ldexp(2.0 / 320 * 18318 / 32768 * amplitude, shift);
            EXPECT_NEAR(fit.gain, want, 0.01 * std::abs(want));
            EXPECT_LT(fit.residualRms, 0.01 * std::abs(want) + 2.0);
        }
    }
}

}  // namespace
