/*
 * Turns the 160-sample frames into samples in floating point. Init checks the bit budget and
 * clears the overlap, the noise seeds and the last parse. DecodeFrame then parses the words with
 * the shared parser and runs a direct 160-by-160 inverse DCT-IV, scaled by kLevel and
 * 2^-scaleShift. It overlap-adds the result with the sine window against the half it kept from the
 * previous call. DecodeFrame refuses to run until an Init has accepted a budget.
 */
#include "FloatDecoder.h"

#include <algorithm>
#include <cmath>
#include <numbers>

namespace transform_tool {

namespace {

constexpr int kN = C_FloatDecoder::kFrameSize;
constexpr int kHalf = kN / 2;
// Undoes the analysis gain: the fold's window peak 18318 / 32768 and the 160-point transform's
// 32768 / 29828 (a DCT-IV applied twice gives N / 2, which the analysis's 2 / N cancels).
constexpr double kLevel = (32768.0 / 18318.0) * (29828.0 / 32768.0);

// Sine window over 2 * kN = 320 points, called only with n in [0, kN). Window(i) and Window(kN - 1
// - i) are sine and cosine of the same angle, so their squares sum to 1, which lets the fold below
// invert the encoder's.
double Window(int n) { return std::sin(std::numbers::pi * (n + 0.5) / (2 * kN)); }

}  // namespace

bool C_FloatDecoder::Init(int bitsPerFrame) {
    overlap_.fill(0);
    seeds_ = {};
    last_ = {};
    // A budget of 0 marks "not started". DecodeFrame tests it, so a refused Init leaves the
    // decoder unusable instead of decoding with a bad size.
    bitsPerFrame_ = transform::BudgetFits(transform::Geometry160(), bitsPerFrame) ? bitsPerFrame : 0;
    return bitsPerFrame_ != 0;
}

bool C_FloatDecoder::DecodeFrame(const uint16_t* words, int16_t* out) {
    if (!bitsPerFrame_ || !words || !out) return false;
    last_ =
        transform::ParseFrame(transform::Geometry160(), words, bitsPerFrame_, transform::FillCheck::kIgnore, seeds_);
    // Stays all zeros when the parse reports an error, so the output is the windowed overlap alone
    // and the next overlap becomes zero.
    std::array<double, kN> y{};
    if (!last_.error) {
        // The parser's shift undoes a block gain: scaleShift 2 gives kLevel / 4, and a negative
        // shift multiplies up.
        const double scale = std::ldexp(kLevel, -last_.scaleShift);
        for (int n = 0; n < kN; ++n) {
            double s = 0;
            for (int k = 0; k < kN; ++k)
                s += last_.coefficients[k] * std::cos(std::numbers::pi / kN * (n + 0.5) * (k + 0.5));
            y[n] = s * scale;
        }
    }
    // The same fold as the encoder's window, backwards.
    for (int i = 0; i < kHalf; ++i) {
        const double first = Window(i) * y[kHalf - 1 - i] + Window(kN - 1 - i) * overlap_[i];
        const double second = Window(kHalf + i) * y[i] - Window(kHalf - 1 - i) * overlap_[kHalf - 1 - i];
        // Rounded to the nearest integer, then clamped, so a peak of 40000.4 becomes 32767 rather
        // than wrapping.
        out[i] = static_cast<int16_t>(std::clamp(std::lround(first), -32768L, 32767L));
        out[kHalf + i] = static_cast<int16_t>(std::clamp(std::lround(second), -32768L, 32767L));
    }
    // The second half of this frame's transform is what the next frame's fold combines with its
    // first half.
    std::copy(y.begin() + kHalf, y.end(), overlap_.begin());
    return true;
}

}  // namespace transform_tool
