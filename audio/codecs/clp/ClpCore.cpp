/*
 * Implements what both coder directions must compute identically so their states track each other:
 * frame word packing, lag codes, LSF dequantisation and stabilisation, conversion of LSFs to Q12
 * direct-form coefficients, and the subframe excitation and synthesis filters. LSFs flow from
 * DequantiseLsf through InterpolateLsf into LsfToLpc, whose coefficients feed Synthesis and
 * Residual. A subframe's excitation is built by AdaptiveVector, scaled by ScaleByGain and then
 * extended by AddStage once per stage. Filter memories and excitation history belong to the caller
 * and are passed in by pointer.
 */
#include "audio/codecs/clp/ClpCore.h"

#include <algorithm>

#include "common/LeBytes.h"

namespace clp {

void S_ClpFrame::Read(const uint8_t* bytes, int mode) {
    const int words = kHeaderWords + 3 * mode;
    // Mode m uses 4 + 3m words (mode 2: 10 words, 20 bytes); the words past them are zeroed, so
    // stage words of stages the mode lacks read as 0.
    for (int i = 0; i < kMaxFrameWords; ++i) w[i] = i < words ? le::Get16(bytes + 2 * i) : 0;
}

void S_ClpFrame::Write(uint8_t* bytes, int mode) const {
    for (int i = 0; i < kHeaderWords + 3 * mode; ++i) le::Put16(bytes + 2 * i, w[i]);
}

// Example: lag 40 with fraction -1 gives 24 * 4 + (-1 & 3) = 99, which DecodeLag0 reads back as
// lag 40, code 3, fraction -1.
int Lag0Code(int lag, int frac) { return (lag - kMinLag) * 4 + (frac & 3); }

// Counts in thirds of a sample about the previous lag: lag 42 with fraction +1 after lag 40 gives
// 3 * 2 + 1 + 16 = 23.
int LagDeltaCode(int lag, int frac, int prevLag) { return (3 * (lag - prevLag) + frac + 16) & 31; }

namespace {
// Decoded lags stay where the excitation history reaches, whatever a frame holds.
int ClampLag(int lag) { return std::clamp(lag, kMinLag, kMaxLag); }
}  // namespace

void DecodeLag0(int code, int& lag, int& frac) {
    lag = ClampLag((code >> 2) + kMinLag);
    // Codes 0, 1, 3 stand for fractions 0, +1, -1; the unused code 2 reads as 0.
    static constexpr int kFraction[4] = {0, 1, 0, -1};
    frac = kFraction[code & 3];
}

void DecodeLagDelta(int code, int prevLag, int& lag, int& frac) {
    // Code 23: d = 7, delta = 8 / 3 = 2, frac = 1. Code 12: d = -4, delta = -5 / 3 = -1 (division
    // truncates toward zero), frac = -1. Across all 32 codes the fraction stays in -1..1 and the
    // delta in -5..5.
    const int d = (code & 31) - 16;
    const int delta = (d + (d >= 0 ? 1 : -1)) / 3;  // d / 3 rounded to the nearest
    frac = d - 3 * delta;
    lag = ClampLag(prevLag + delta);
}

void C_ClpCore::DequantiseLsf(const int16_t previous[kOrder], const int index[3], int16_t lsf[kOrder]) {
    for (int b = 0; b < 3; ++b) {
        const S_LsfSplit& split = kLsfSplits[b];
        for (int m = 0; m < split.width; ++m) {
            const int k = split.first + m;
            // Each LSF is the mean plus a prediction from the previous frame's deviation from the
            // mean plus the split's codebook value; the table values are divided by 8 here,
            // matching the encoder's target, which is multiplied by 8.
            const int16_t predicted = Round16(Product32(kLsfPrediction[k], Sub16(previous[k], kMeanLsf[k])));
            const int16_t code = static_cast<int16_t>(split.values[m * kCodebookSize + index[b]] >> 3);
            lsf[k] = Add16(Add16(kMeanLsf[k], predicted), code);
        }
    }
    Stabilise(lsf);
}

void C_ClpCore::Stabilise(int16_t lsf[kOrder]) {
    // Example: 300 followed by 250 swap to 250, 300, and the gap rule below then lifts 300 to 455.
    for (int k = 0; k + 1 < kOrder; ++k)
        if (lsf[k] > lsf[k + 1]) std::swap(lsf[k], lsf[k + 1]);
    constexpr int16_t kMinGap = 205;
    lsf[0] = std::max(lsf[0], kMinGap);
    for (int k = 1; k < kOrder; ++k) lsf[k] = std::max(lsf[k], Add16(lsf[k - 1], kMinGap));
}

void C_ClpCore::InterpolateLsf(const int16_t previous[kOrder], const int16_t current[kOrder], int subframe,
                               bool firstFrame, int16_t lsf[kOrder]) {
    // w weights the previous frame and 32767 - w this one; the first frame uses the current LSFs
    // unchanged.
    const int16_t w = kLsfInterpolation[subframe];
    for (int k = 0; k < kOrder; ++k)
        lsf[k] = firstFrame ? current[k]
                            : Add16(Round16(Product32(previous[k], w)),
                                    Round16(Product32(current[k], static_cast<int16_t>(32767 - w))));
}

namespace {

// Q24 coefficients f(0..5) of the symmetric polynomial of five LSPs (every other one from first).
void LspPolynomial(const int16_t* lsp, int first, int64_t f[6]) {
    f[0] = int64_t{1} << 24;
    // Each pass multiplies in one factor 1 - 2q z^-1 + z^-2; with q read as Q15, -2q in Q24 is
    // -1024q.
    f[1] = -1024 * int64_t{lsp[first]};
    for (int i = 2; i <= 5; ++i) {
        const int64_t q = lsp[first + 2 * (i - 1)];
        f[i] = f[i - 2];
        // The polynomial is symmetric, so f(i) of the old one equals f(i - 2) and the update
        // starts at j = i.
        for (int j = i; j >= 2; --j) f[j] += f[j - 2] - ((q * f[j - 1]) >> 14);
        f[1] -= 1024 * q;
    }
}

int32_t Clamp32(int64_t v) {
    return static_cast<int32_t>(std::clamp<int64_t>(v, C_ClpArith::kMin32, C_ClpArith::kMax32));
}

}  // namespace

void C_ClpCore::LsfToLpc(const int16_t lsf[kOrder], int16_t a[kOrder + 1]) {
    int16_t lsp[kOrder];
    for (int k = 0; k < kOrder; ++k) {
        // LSFs past pi (stabilisation has no upper limit) read as pi.
        const int v = std::clamp<int>(lsf[k], 0, 16383);
        // v splits into a table index and an 8-bit fraction for linear interpolation between
        // neighbouring cosines: v = 1000 gives i = 3 and 232/256 of the way from kCosine[3] to
        // kCosine[4].
        const int i = v >> 8;
        lsp[k] = Add16(kCosine[i],
                       High(Shl32(Product32(Sub16(kCosine[i + 1], kCosine[i]), static_cast<int16_t>(v & 255)), 7)));
    }
    int64_t f1[6], f2[6];
    LspPolynomial(lsp, 0, f1);
    LspPolynomial(lsp, 1, f2);
    // Multiplies the first polynomial by 1 + z^-1 and the second by 1 - z^-1, from the top down so
    // each coefficient still reads its neighbour's old value.
    for (int i = 5; i >= 1; --i) {
        f1[i] += f1[i - 1];
        f2[i] -= f2[i - 1];
    }
    a[0] = 4096;
    // Five pairs suffice: the sum gives a[i] and the difference its mirror a[11 - i]; Clamp32
    // brings the 64-bit sums into the 32-bit range the shift takes.
    for (int i = 1; i <= 5; ++i) {
        a[i] = Round16(Shl32(Clamp32(f1[i] + f2[i]), 3));
        a[kOrder + 1 - i] = Round16(Shl32(Clamp32(f1[i] - f2[i]), 3));
    }
}

void C_ClpCore::Synthesis(const int16_t a[kOrder + 1], const int16_t* x, int16_t* y, int n, int16_t memory[kOrder],
                          bool update) {
    // The last ten outputs at half scale, newest first, kept in registers through the loop (the
    // memory holds them oldest first).
    int16_t past[kOrder];
    for (int k = 0; k < kOrder; ++k) past[k] = static_cast<int16_t>(memory[kOrder - 1 - k] >> 1);
    int32_t coefficient[kOrder + 1];
    for (int k = 0; k <= kOrder; ++k) coefficient[k] = a[k];
    // a is Q12, so scaling by 16 and taking the rounded high half returns each output to the
    // half-scale domain kept in past; doubling on output restores full scale.
    for (int i = 0; i < n; ++i) {
        // The sum of eleven products stays far inside 2^35, so the scaling by 16 is exact.
        int64_t sum = -(coefficient[0] * (Neg16(x[i]) >> 1));
        for (int k = kOrder; k >= 1; --k) sum -= coefficient[k] * int32_t{past[k - 1]};
        const int16_t out = Round16(Saturate(sum * 16));
        for (int k = kOrder - 1; k > 0; --k) past[k] = past[k - 1];
        past[0] = out;
        y[i] = Shl16(out, 1);
    }
    // The memory takes full-scale outputs, halved again on the next entry; n must be at least 10
    // when update is set.
    if (update)
        for (int k = 0; k < kOrder; ++k) memory[k] = y[n - kOrder + k];
}

void C_ClpCore::Residual(const int16_t a[kOrder + 1], const int16_t* x, int16_t* e, int n) {
    int16_t reversed[kOrder + 1];
    // Reversing a turns the correlation into e[i] = sum of a[k] * x[i - k], which is why
    // x[-10..-1] is read; n may be at most 192, the size of sums.
    for (int k = 0; k <= kOrder; ++k) reversed[k] = a[kOrder - k];
    int64_t sums[kFrame];
    ExactCorrelate(x - kOrder, reversed, kOrder + 1, sums, n);
    for (int i = 0; i < n; ++i) e[i] = Round16(Saturate(sums[i] * 16));
}

void C_ClpCore::WeightCoefficients(const int16_t a[kOrder + 1], int16_t aw[kOrder + 1]) {
    // 15500 / 32768 is about 0.473, and g becomes that factor to the power i for aw[i].
    constexpr int16_t kGamma = 15500;
    int16_t g = kGamma;
    aw[0] = a[0];
    for (int i = 1; i <= kOrder; ++i) {
        aw[i] = MultRound(a[i], g);
        g = MultRound(g, kGamma);
    }
}

void C_ClpCore::AdaptiveVector(int16_t* cur, int lag, int frac) {
    // The current slots are zeroed first, so with a lag below 64 the later samples copy ones this
    // call has already built, repeating the period; lag 40 makes cur[45] a copy of cur[5].
    std::fill(cur, cur + kSubframe, int16_t{0});
    int n = 0;
    if (frac != 0) {
        // The samples whose filter reads only the history, all at once.
        const int batch = std::clamp(lag - kFracTaps / 2, 0, kSubframe);
        int16_t taps[kFracTaps];
        // A negative fraction runs the same filter with its taps reversed.
        for (int k = 0; k < kFracTaps; ++k) taps[k] = kFracFilter[frac > 0 ? k : kFracTaps - 1 - k];
        int64_t sums[kSubframe];
        ExactCorrelate(cur - lag - kFracTaps / 2, taps, kFracTaps, sums, batch);
        for (; n < batch; ++n) cur[n] = Round16(Saturate(sums[n] * 2));
    }
    for (; n < kSubframe; ++n) {
        if (frac == 0) {
            cur[n] = cur[n - lag];
            continue;
        }
        const int16_t* e = cur + n - lag - kFracTaps / 2;
        cur[n] = frac > 0 ? Round16(Dot(kFracFilter, 1, e, 1, kFracTaps))
                          : Round16(Dot(kFracFilter + kFracTaps - 1, -1, e, 1, kFracTaps));
    }
}

void C_ClpCore::ScaleByGain(int16_t* v, int16_t gain) {
    for (int n = 0; n < kSubframe; ++n) v[n] = High(Shl32(Product32(v[n], gain), 1));
}

void C_ClpCore::RepeatPeriod(int16_t* x, int lag, int16_t pitchGain, bool subtract) {
    if (lag >= kSubframe) return;
    for (int n = lag; n < kSubframe; ++n) {
        // With lag 20, x[45] adds gain times x[5], the first period's unchanged value, not x[25]
        // after its own update; lags of 64 or more return above with nothing to repeat.
        const int16_t echo = High(Shl32(Product32(pitchGain, x[n % lag]), 1));
        x[n] = subtract ? Sub16(x[n], echo) : Add16(x[n], echo);
    }
}

void C_ClpCore::AddStage(int16_t* cur, uint16_t stageWord, int lag, int16_t pitchGain) {
    // Bits 0-5 pick the pulse set, 6-11 the gain, 12-15 one sign per pulse; pulses that share a
    // position add up.
    const uint8_t* positions = kPulseSets[stageWord & 63];
    const int16_t gain = kCodebookGain[(stageWord >> 6) & 63];
    int16_t vector[kSubframe] = {};
    for (int i = 0; i < 4; ++i) {
        const int16_t amplitude = (stageWord >> (12 + i)) & 1 ? Neg16(gain) : gain;
        vector[positions[i]] = Add16(vector[positions[i]], amplitude);
    }
    // Sharpened with the pitch before joining the excitation, the same call in encoder and
    // decoder, so both build equal excitation.
    RepeatPeriod(vector, lag, pitchGain, false);
    for (int n = 0; n < kSubframe; ++n) cur[n] = Add16(cur[n], vector[n]);
}

}  // namespace clp
