/*
 * Codes 192-sample frames by analysis by synthesis while keeping the state the decoder rebuilds.
 * EncodeFrame scales and high-pass filters the input into speech_, derives LPC coefficients by
 * windowed autocorrelation and converts them to LSFs, quantises those through the shared
 * dequantiser, and estimates an open-loop lag on weighted speech. Then, for each of three
 * subframes, it searches the lag and pitch gain, picks the codebook stages and updates the
 * excitation history and filter memories, ORing each field into frame_. Gain control and activity
 * tracking carry energy between frames, and speech_ is shifted once per frame, after every read of
 * it.
 */
#include "audio/codecs/clp/ClpEncoder.h"

#include <algorithm>
#include <cmath>
#include <cstdlib>
#include <cstring>

#include "common/Saturate.h"

using namespace clp;

namespace {

constexpr int kBlock = 8;
constexpr int kBlocks = kFrame / kBlock;
constexpr int16_t kLowThreshold = 512;
constexpr int16_t kHighThreshold = 2048;
constexpr int16_t kMaxExponent = 6;
constexpr int16_t kMaxPitchGain = 22937;  // 1.4 in Q14

int32_t Clamp32(int64_t v) {
    return static_cast<int32_t>(std::clamp<int64_t>(v, C_ClpArith::kMin32, C_ClpArith::kMax32));
}

// Index of the first table value nearest to v.
int Nearest(const int16_t* table, int n, int v) {
    int best = 0;
    for (int i = 1; i < n; ++i)
        if (std::abs(v - table[i]) < std::abs(v - table[best])) best = i;
    return best;
}

// Adds each codebook entry's weighted squared error for one LSF to its running sum.
__attribute__((target_clones("arch=x86-64-v3", "default"))) void AddWeightedErrors(int16_t error[kCodebookSize],
                                                                                   const int16_t* column,
                                                                                   int16_t target, int16_t weight) {
    // target_clones builds this loop for x86-64-v3 and a default target and picks one at run time.
    for (int entry = 0; entry < kCodebookSize; ++entry) {
        const int16_t e = MultTrunc(Sub16(target, column[entry]), weight);
        error[entry] = Add16(error[entry], MultTrunc(e, e));
    }
}

}  // namespace

C_ClpEncoder::C_ClpEncoder(int mode) : mode_(mode) { std::copy(kMeanLsf, kMeanLsf + kOrder, prevQLsf_); }

// Runs the same pre-processing and buffer shift as EncodeFrame, so later frames see the same
// history, but quantises nothing.
void C_ClpEncoder::AnalyseFrame(const int16_t* samples, int16_t lsf[kOrder]) {
    PreProcess(samples);
    AnalyseLsf(lsf);
    ShiftBuffer();
}

void C_ClpEncoder::EncodeFrame(const int16_t* samples, uint8_t* bytes) {
    // Fields are ORed into the words during the frame, so they must start cleared.
    frame_ = S_ClpFrame{};
    PreProcess(samples);
    int16_t lsf[kOrder], qlsf[kOrder], a[kOrder + 1];
    AnalyseLsf(lsf);
    QuantiseLsf(lsf, qlsf);
    LsfToLpc(qlsf, a);
    OpenLoopPitch(a);
    // QuantiseLsf and the subframes read prevQLsf_ and firstFrame_ as the previous frame's, so
    // both are updated only after them.
    for (int j = 0; j < 3; ++j) Subframe(j, qlsf);

    std::copy(qlsf, qlsf + kOrder, prevQLsf_);
    firstFrame_ = false;
    // Sets the speech bit and keeps only the documented fields of the header words.
    frame_.w[0] = static_cast<uint16_t>((frame_.w[0] | 1) & 0x7FFF);
    frame_.w[2] &= 0x1FFF;
    frame_.w[3] &= 0x7FFF;
    frame_.Write(bytes, mode_);
    ShiftBuffer();
}

void C_ClpEncoder::ShiftBuffer() { std::memmove(speech_, speech_ + kFrame, sizeof(int16_t) * kKept); }

// ---- pre-processing and gain control ----

void C_ClpEncoder::PreProcess(const int16_t* samples) {
    int16_t* out = speech_ + kKept;
    for (int block = 0; block < kBlocks; ++block) {
        // The gain changes once per frame, from the energy the previous frame accumulated.
        if (block == 0) UpdateGain();
        int16_t* x = out + block * kBlock;
        for (int i = 0; i < kBlock; ++i) {
            // Scaled down by 8, then a first difference with leaky feedback of 32640 / 32768
            // (about 0.996) removes DC; dcState_ keeps the 32-bit filter output and x its rounded
            // high half.
            const int16_t scaled = static_cast<int16_t>(samples[block * kBlock + i] >> 3);
            const int64_t d = int64_t{scaled} - prevScaled_;
            prevScaled_ = scaled;
            const int64_t feedback = (int64_t{32640} * dcState_) >> 16;
            dcState_ = HoldAnalysis(d * 65536 + 2 * feedback);
            x[i] = Round16(dcState_);
        }
        // energy_ sums the frame's power before the gain; TrackActivity reads it at the frame's
        // end and UpdateGain at the next frame's start.
        energy_ = Add32(energy_, Dot(x, 1, x, 1, kBlock));
        for (int i = 0; i < kBlock; ++i) x[i] = Round16(Shl32(Product32(mantissa_, x[i]), exponent_));
    }
    TrackActivity();
}

void C_ClpEncoder::UpdateGain() {
    // current_ is the previous frame's energy; while inactive the gain stays frozen.
    current_ = High(energy_);
    energy_ = 0;
    if (!active_) return;
    const int16_t s[2] = {smoothed_, current_};
    // The weights sum to 32768: about 15/16 of the old smoothed energy and 1/16 of the new.
    static constexpr int16_t kSmoothing[2] = {30720, 2048};
    smoothed_ = High(Dot(s, 1, kSmoothing, 1, 2));

    const int16_t m2 = MultRound(mantissa_, mantissa_);
    // m2 scaled by 2^(2 * exponent_) stands for the squared gain, so both tests are on energies
    // after the gain; a current energy past the limit halves the gain at once through the
    // exponent.
    const int shift = 2 * exponent_ - 6;
    if (Add32(Shl32(Product32(current_, m2), shift), 0x8000) >= 0x40010000) {
        --exponent_;
        return;
    }
    const int16_t g = High(Add32(Shl32(Product32(smoothed_, m2), shift), 0x8000));
    // The other branches step the gain by under 1%: 32512 / 32768 = 0.992 down, and 16512 / 32768
    // = 0.504 followed by doubling, 1.008 up; trading between mantissa and exponent keeps the
    // mantissa above 16383.
    if (g > kHighThreshold) {
        const int16_t m = MultRound(mantissa_, 32512);
        if (m > 16383) {
            mantissa_ = m;
        } else {
            --exponent_;
            mantissa_ = static_cast<int16_t>(m * 2);
        }
    } else if (g < kLowThreshold && exponent_ < kMaxExponent) {
        const int16_t m = MultRound(mantissa_, 16512);
        if (m > 16383) {
            ++exponent_;
            mantissa_ = m;
        } else {
            mantissa_ = Shl16(m, 1);
        }
    }
}

void C_ClpEncoder::TrackActivity() {
    // level rises by 512 per Norm16 step of the frame energy; floor_ jumps to any higher level
    // and, once above 11264, decays by 13 per frame while the level stays above half of it.
    const int16_t level = static_cast<int16_t>(512 * Norm16(High(energy_)) - 512);
    floor_ = std::max(floor_, level);
    if (floor_ / 2 < level && floor_ > 11264) floor_ = static_cast<int16_t>(floor_ - 13);
    // Loud means more than two Norm16 steps below the floor; two loud frames in a row restart the
    // hang count, which keeps the coder active after loudness ends.
    const bool loud = level < floor_ - 1024;
    run_ = loud ? static_cast<int16_t>(run_ + 1) : int16_t{0};
    if (run_ >= 2) hangCount_ = hangLength_;
    active_ = loud || hangCount_ > 0;
    if (active_ && hangCount_ > 0) --hangCount_;
    if (!active_) hangLength_ = 1;
}

// ---- LPC analysis and LSPs ----

void C_ClpEncoder::Autocorrelation(int16_t r[kOrder + 1]) {
    int16_t w[kAnalysis];
    for (int n = 0; n < kAnalysis; ++n) w[n] = MultRound(speech_[n], kLpcWindow[n]);
    auto lagSum = [&](int k) {
        int64_t sum = 0;
        for (int n = k; n < kAnalysis; ++n) sum += int64_t{w[n]} * w[n - k];
        return 2 * sum;
    };
    analysisOverflow = false;
    int32_t r0 = HoldAnalysis(lagSum(0));
    // While the energy overflows the hold, the windowed samples are quartered, dividing every
    // product by 16, and the energy is taken again.
    while (analysisOverflow) {
        for (int16_t& v : w) v = static_cast<int16_t>(v >> 2);
        analysisOverflow = false;
        r0 = HoldAnalysis(lagSum(0));
    }
    // total is the left shift that normalises r0: a zero high half first takes 15, then Norm16
    // adds the rest; every lag shares it, so their ratios hold.
    int total = High(r0) == 0 ? 15 : 0;
    total += Norm16(High(static_cast<int32_t>(int64_t{r0} << total))) - 1;
    // One unit more keeps silence from a zero energy.
    const int64_t extra = total != 0 ? 1 : 0;
    for (int k = 0; k <= kOrder; ++k) {
        int64_t v = (lagSum(k) + (k == 0 ? extra : 0)) * (int64_t{1} << total);
        if (k > 0) v = 2 * ((Clamp32(v) * int64_t{kLagWindow[k - 1]}) >> 16);
        r[k] = High(Clamp32(v));
    }
}

void C_ClpEncoder::Levinson(const int16_t r[kOrder + 1]) {
    // The recursion runs in double with fixed-point rounding at each step; the reflection
    // coefficient k is Q15 and alpha Q13, as its newest entry is k / 4.
    double e = r[0];
    int16_t alpha[kOrder + 1] = {}, next[kOrder + 1] = {};
    int16_t k1 = 0;
    for (int i = 1; i <= kOrder; ++i) {
        double t = r[i] * 16384.0;
        for (int j = 1; j < i; ++j) t += 2.0 * alpha[j] * r[i - j];
        analysisOverflow = false;
        const int32_t t32 = DoubleTo32(t * 4.0);
        if (std::fabs(static_cast<double>(t32)) >= e * 65536.0) return;  // unstable: keep the previous LPC
        int16_t k = Divide(Abs32(t32), static_cast<int16_t>(e));
        if (t32 >= 0) k = Neg16(k);
        if (i == 1) k1 = k;
        for (int j = 1; j < i; ++j)
            next[j] = Saturate16(std::lround(alpha[j] + k * static_cast<double>(alpha[i - j]) / 32768.0));
        next[i] = static_cast<int16_t>(std::lround(k / 4.0));
        std::copy(next + 1, next + i + 1, alpha + 1);
        e = std::round(e + static_cast<double>(t32) * k / 2147483648.0);
    }
    // A first reflection coefficient at full scale also keeps the previous LPC; otherwise halving
    // the Q13 alpha gives Q12 to match lpc_[0] = 4096.
    if (Abs16(k1) == 32767) return;
    lpc_[0] = 4096;
    for (int j = 1; j <= kOrder; ++j) lpc_[j] = static_cast<int16_t>(alpha[j] >> 1);
}

int16_t C_ClpEncoder::Chebyshev(int16_t x, const int16_t f[6]) {
    // Clenshaw's recurrence in Q26.
    auto times2x = [&](int32_t b) { return Shl32(Dot32x16(&b, &x, 1), 1); };
    int32_t b2 = 1024 << 16;
    int32_t b1 = Add32(times2x(b2), int32_t{f[1]} << 16);
    for (int i = 2; i < 5; ++i) {
        const int32_t b0 = Sub32(Add32(times2x(b1), int32_t{f[i]} << 16), b2);
        b2 = b1;
        b1 = b0;
    }
    // The last step takes x * b1 rather than 2x * b1 and only half of f[5], as a Chebyshev sum
    // does for its constant term.
    const int32_t t = Add32(Sub32(Dot32x16(&b1, &x, 1), b2), int32_t{f[5]} << 15);
    return High(Shl32(t, 5));
}

void C_ClpEncoder::LpcToLsp(int16_t lsp[kOrder]) {
    int16_t f[2][6];
    f[0][0] = f[1][0] = 1024;
    for (int i = 0; i < 5; ++i) {
        // Dividing the sum polynomial by 1 + z^-1 and the difference by 1 - z^-1 leaves five
        // coefficients each, at a quarter of the Q12 scale so f(0) = 1024.
        f[0][i + 1] = static_cast<int16_t>(((lpc_[i + 1] + lpc_[kOrder - i]) >> 2) - f[0][i]);
        f[1][i + 1] = static_cast<int16_t>(((lpc_[i + 1] - lpc_[kOrder - i]) >> 2) + f[1][i]);
    }
    int found = 0, poly = 0;
    // Roots of the two polynomials alternate, so after each root the search switches polynomial
    // and carries on from that root.
    int16_t xlow = kRootGrid[0];
    int16_t ylow = Chebyshev(xlow, f[poly]);
    for (int j = 1; j <= 60 && found < kOrder;) {
        int16_t xhigh = xlow, yhigh = ylow;
        xlow = kRootGrid[j];
        ylow = Chebyshev(xlow, f[poly]);
        if ((ylow ^ yhigh) >= 0) {
            ++j;
            continue;
        }
        // Four halvings narrow the bracket to a sixteenth of the grid step before the
        // interpolation.
        for (int h = 0; h < 4; ++h) {
            const int16_t xmid = static_cast<int16_t>((xlow + xhigh) >> 1);
            const int16_t ymid = Chebyshev(xmid, f[poly]);
            if ((ylow ^ ymid) < 0) {
                xhigh = xmid;
                yhigh = ymid;
            } else {
                xlow = xmid;
                ylow = ymid;
            }
        }
        // Linear interpolation of the crossing through 1 / |yhigh - ylow|.
        const int16_t dy = Sub16(yhigh, ylow);
        const int16_t ady = Abs16(dy);
        const int n = Norm16(ady);
        const int16_t inverse = Divide(0x3FFFFFFF, Shl16(ady, n - 1));
        int64_t offset = (int64_t{xhigh - xlow} * ylow * inverse) >> (30 - n);
        if (dy < 0) offset = -offset;
        xlow = Saturate16(xlow - offset);
        lsp[found++] = xlow;
        poly ^= 1;
        ylow = Chebyshev(xlow, f[poly]);
        // The search goes on from the root, which still lies above grid point j.
    }
    // With fewer than ten roots the previous frame's LSPs are reused; prevLsp_ is updated either
    // way.
    if (found < kOrder) std::copy(prevLsp_, prevLsp_ + kOrder, lsp);
    std::copy(lsp, lsp + kOrder, prevLsp_);
}

void C_ClpEncoder::AnalyseLsf(int16_t lsf[kOrder]) {
    int16_t r[kOrder + 1];
    Autocorrelation(r);
    Levinson(r);
    int16_t lsp[kOrder];
    LpcToLsp(lsp);
    int i = 63;
    for (int k = kOrder - 1; k >= 0; --k) {
        while (i > 0 && kCosine[i] < lsp[k]) --i;
        lsf[k] = static_cast<int16_t>(i * 256 + Round16(Shl32(Product32(Sub16(lsp[k], kCosine[i]), kSlope[i]), 3)));
    }
}

// ---- LSF quantisation ----

void C_ClpEncoder::QuantiseLsf(const int16_t lsf[kOrder], int16_t q[kOrder]) {
    int16_t inverse[kOrder + 1];
    for (int k = 0; k <= kOrder; ++k) {
        // 0 and 16384 (0 and pi) bound the outer gaps: lsf[0] = 1000 gives a first gap of 1000.
        const int gap = k == 0 ? lsf[0] : k == kOrder ? 16384 - lsf[kOrder - 1] : lsf[k] - lsf[k - 1];
        // Roots are ordered; a gap of 0 (two equal roots) counts as the smallest gap.
        const int16_t d = static_cast<int16_t>(std::clamp(gap, 1, 32767));
        const int n = Norm16(d);
        inverse[k] = Shl16(Divide(0x3FFFFFFF, Shl16(d, n - 1)), n - 6);
    }
    int16_t weight[kOrder], target[kOrder];
    for (int k = 0; k < kOrder; ++k) {
        // inverse falls as the gap grows, so each weight, the sum of the inverses of the LSF's two
        // gaps, makes LSFs close together count more.
        weight[k] = Add16(inverse[k], inverse[k + 1]);
        const int16_t predicted = Round16(Product32(kLsfPrediction[k], Sub16(prevQLsf_[k], kMeanLsf[k])));
        // The target is what the codebook must supply after mean and prediction, multiplied by 8
        // to the scale of the table values.
        target[k] = Shl16(Sub16(Sub16(lsf[k], kMeanLsf[k]), predicted), 3);
    }
    int index[3];
    for (int b = 0; b < 3; ++b) {
        const S_LsfSplit& split = kLsfSplits[b];
        // The weighted errors of all entries at once, one LSF after the other (the saturating sum
        // keeps its order per entry).
        int16_t error[kCodebookSize] = {};
        for (int m = 0; m < split.width; ++m) {
            const int k = split.first + m;
            AddWeightedErrors(error, split.values + m * kCodebookSize, target[k], weight[k]);
        }
        index[b] = MinIndex(error, kCodebookSize);
    }
    frame_.w[1] = static_cast<uint16_t>(index[0] | (index[1] << 8));
    frame_.w[2] = static_cast<uint16_t>(index[2]);
    // The quantised LSFs come from the same dequantiser the decoder runs, so both sides predict
    // the next frame from equal values.
    DequantiseLsf(prevQLsf_, index, q);
}

// ---- pitch ----

void C_ClpEncoder::OpenLoopPitch(const int16_t a[kOrder + 1]) {
    int16_t aw[kOrder + 1];
    WeightCoefficients(a, aw);
    int16_t residual[kFrame];
    // The frame residual goes through 1/A(z / 0.473) from zero memory and lands after the weighted
    // history, so lags can reach back into earlier frames.
    Residual(a, speech_ + kCodedStart, residual, kFrame);
    int16_t zero[kOrder] = {};
    std::memmove(weighted_, weighted_ + kFrame, sizeof(int16_t) * kWeightedHistory);
    Synthesis(aw, residual, weighted_ + kWeightedHistory, kFrame, zero, false);

    constexpr int kAll = kWeightedHistory + kFrame;
    int16_t x[kAll];
    overflow = false;
    const int32_t energy = Add32(Dot(weighted_, 1, weighted_, 1, kAll), 0x8000);
    // Correlations multiply two samples, so the samples take half the energy's normalisation, or a
    // halving when the energy sum overflowed.
    const int shift = overflow ? -1 : (Norm16(High(energy)) - 1) >> 1;
    for (int n = 0; n < kAll; ++n) x[n] = Shl16(weighted_[n], shift);

    const int16_t* now = x + kWeightedHistory;
    auto correlation = [&](int k) { return Round16(Dot(now, 1, now - (k + kMinLag), 1, kFrame)); };
    int16_t even[64];
    for (int i = 0; i < 64; ++i) even[i] = correlation(2 * i);

    // Each later pass looks for a peak at about half the previous best offset and keeps it only
    // when its peak beats the previous one times kOpenLoopThreshold. Example: best offset 80 gives
    // count 21, so the next pass searches even offsets 0..40 and their neighbours.
    int best = 127, count = 63;
    int16_t previousPeak = 0;
    int recorded = best;
    for (;;) {
        recorded = best;
        const int at = 2 * MaxIndex(even, count);
        int16_t peak = even[at / 2];
        int b = at;
        if (at > 0) {
            const int16_t below = correlation(at - 1);
            if (below > peak) {
                peak = below;
                b = at - 1;
            }
        }
        if (at < 126) {
            const int16_t above = correlation(at + 1);
            if (above > peak) {
                peak = above;
                b = at + 1;
            }
        }
        best = b;
        count = (best + 4) >> 2;
        if (!(peak > Round16(Product32(previousPeak, kOpenLoopThreshold)) && count > 1)) break;
        previousPeak = peak;
    }
    // recorded trails best by one pass, so the lag kept is the last best whose shorter successor
    // failed; a first peak of 0 or less leaves offset 127.
    openLoopLag_ = recorded + kMinLag;
}

int C_ClpEncoder::ClosedLoopPitch(const int16_t* x, const int16_t* h, int& frac) {
    // cur holds the subframe's residual, copied in by Subframe, so lags below 64 extend the past
    // excitation with it.
    const int16_t* cur = excitation_ + kPastExcitation;
    const int T = prevLag_;
    // Up to seven lags within 3 of prevLag_, clipped to the lag range.
    const int lo = std::max(T - 3, kMinLag), hi = std::min(T + 3, kMaxLag);
    int64_t y[kSubframe];
    int32_t corr[7];
    for (int lag = lo; lag <= hi; ++lag) {
        if (lag == lo) {
            ExactConvolve(cur - lag, h, y, kSubframe);
        } else {
            // One sample further back: shift the filtered vector and add the new sample's response.
            const int64_t e = cur[-lag];
            for (int n = kSubframe - 1; n > 0; --n) y[n] = y[n - 1] + e * h[n];
            y[0] = e * h[0];
        }
        int16_t y16[kSubframe];
        for (int n = 0; n < kSubframe; ++n) y16[n] = Round16(Clamp32(y[n] * 8));
        corr[lag - lo] = Dot(y16, 1, x, 1, kSubframe);
    }
    int best = 0;
    for (int i = 1; i <= hi - lo; ++i)
        if (corr[i] > corr[best]) best = i;
    frac = 0;
    // A fraction is tried only when the best lag has a neighbour on each side; when both
    // interpolated correlations beat the peak, +1 wins because it is tested second.
    if (best > 0 && best < hi - lo) {
        const int32_t c = corr[best];
        const int32_t below[3] = {corr[best - 1], c, corr[best + 1]};
        const int32_t above[3] = {corr[best + 1], c, corr[best - 1]};
        if (Dot32x16(below, kCorrInterpolation, 3) >= c) frac = -1;
        if (Dot32x16(above, kCorrInterpolation, 3) > c) frac = 1;
    }
    return lo + best;
}

int16_t C_ClpEncoder::PitchGain(const int16_t* x, const int16_t* h, int& index) {
    const int16_t* v = excitation_ + kPastExcitation;
    int64_t sums[kSubframe];
    // y is the adaptive vector through the impulse response; the gain sought is <x, y> / <y, y>.
    ExactConvolve(v, h, sums, kSubframe);
    int16_t y[kSubframe];
    for (int n = 0; n < kSubframe; ++n) y[n] = High(Saturate(ScaleSum(sums[n], 1)));
    return QuantisePitchGain(Dot(y, 1, x, 1, kSubframe), Dot(y, 1, y, 1, kSubframe), index);
}

int16_t C_ClpEncoder::QuantisePitchGain(int32_t a, int32_t b, int& index) {
    int16_t gain = 0;
    if (a > 0) {
        // Both terms are normalised like r0 in Autocorrelation; exponent is the power of two left
        // from the division, and past 1 the gain is capped at 1.4. A correlation of 0 or less
        // takes the table entry nearest 0.
        const int sa = High(a) == 0 ? 15 : 0, sb = High(b) == 0 ? 15 : 0;
        const int32_t a1 = Shl32(a, sa), b1 = Shl32(b, sb);
        const int na = Norm16(High(a1)), nb = Norm16(High(b1));
        const int exponent = nb + sb - na - sa - 1;
        gain = exponent > 1 ? kMaxPitchGain : Shl16(Divide(Shl32(a1, na - 2), High(Shl32(b1, nb - 1))), exponent);
    }
    index = Nearest(kPitchGain, 32, gain);
    return kPitchGain[index];
}

// ---- subframes ----

void C_ClpEncoder::Subframe(int j, const int16_t qlsf[kOrder]) {
    int16_t lsf[kOrder], a[kOrder + 1], aw[kOrder + 1];
    InterpolateLsf(prevQLsf_, qlsf, j, firstFrame_, lsf);
    LsfToLpc(lsf, a);
    WeightCoefficients(a, aw);

    int16_t* cur = excitation_ + kPastExcitation;
    int16_t residual[kSubframe], x[kSubframe], zir[kSubframe], h[kSubframe];
    Residual(a, speech_ + kCodedStart + j * kSubframe, residual, kSubframe);
    // The residual fills the current slots so ClosedLoopPitch can read it for lags below 64;
    // AdaptiveVector overwrites it afterwards.
    std::copy(residual, residual + kSubframe, cur);
    Synthesis(aw, residual, x, kSubframe, weightedMemory_, true);
    const int16_t zeros[kSubframe] = {};
    // The target is the weighted speech minus the ringing of the weighted filter from the previous
    // subframe's excitation, with that memory left unchanged.
    Synthesis(aw, zeros, zir, kSubframe, synthesisMemory_, false);
    for (int n = 0; n < kSubframe; ++n) x[n] = Sub16(x[n], zir[n]);
    int16_t impulse[kSubframe] = {16384};
    int16_t zeroMemory[kOrder] = {};
    Synthesis(aw, impulse, h, kSubframe, zeroMemory, false);

    // Subframe 0 searches around the open-loop lag and later subframes around the previous
    // subframe's lag, which is also the base of their delta codes.
    if (j == 0) prevLag_ = openLoopLag_;
    int frac = 0;
    const int lag = ClosedLoopPitch(x, h, frac);
    AdaptiveVector(cur, lag, frac);
    int gainIndex = 0;
    const int16_t gain = PitchGain(x, h, gainIndex);
    ScaleByGain(cur, gain);

    if (j == 0) {
        frame_.w[0] = static_cast<uint16_t>(frame_.w[0] | (Lag0Code(lag, frac) << 1));
    } else {
        const int code = LagDeltaCode(lag, frac, prevLag_);
        if (j == 1) frame_.w[0] = static_cast<uint16_t>(frame_.w[0] | (code << 10));
        else frame_.w[2] = static_cast<uint16_t>(frame_.w[2] | (code << 8));
    }
    frame_.w[3] = static_cast<uint16_t>(frame_.w[3] | (gainIndex << (5 * j)));
    prevLag_ = lag;

    int16_t target[kSubframe];
    for (int n = 0; n < kSubframe; ++n) target[n] = Sub16(residual[n], cur[n]);
    // Removing the adaptive part and then undoing the pitch repeat that AddStage applies lets the
    // stages be chosen before sharpening.
    RepeatPeriod(target, lag, gain, true);
    CodebookStages(j, target, h, lag, gain);

    int16_t scratch[kSubframe];
    // Filtering the final excitation updates synthesisMemory_, whose ringing the next subframe
    // subtracts.
    Synthesis(aw, cur, scratch, kSubframe, synthesisMemory_, true);
    std::memmove(excitation_, excitation_ + kSubframe, sizeof(int16_t) * kPastExcitation);
}

void C_ClpEncoder::CodebookStages(int j, const int16_t* target, const int16_t* h, int lag, int16_t pitchGain) {
    // Autocorrelation of the impulse response over its first 10 samples, normalised.
    int32_t r32[kOrder];
    for (int k = 0; k < kOrder; ++k) r32[k] = Dot(h, 1, h + k, 1, kOrder - k);
    const int shift = Norm16(High(r32[0])) - 1;
    int16_t rh[kOrder];
    for (int k = 0; k < kOrder; ++k) rh[k] = High(Shl32(r32[k], shift));
    // rh mirrored around its middle: symmetric[9 + k] = rh(|k|).
    int16_t symmetric[2 * kOrder - 1];
    for (int k = 0; k < 2 * kOrder - 1; ++k) symmetric[k] = rh[std::abs(k - (kOrder - 1))];

    // d[n] = 2 * sum of target[m] * rh(|m - n|), the target padded with zeros on both sides.
    int16_t padded[kOrder - 1 + kSubframe + kOrder - 1] = {};
    std::copy(target, target + kSubframe, padded + kOrder - 1);
    int64_t sums[kSubframe];
    ExactCorrelate(padded, symmetric, 2 * kOrder - 1, sums, kSubframe);
    int32_t d[kSubframe];
    for (int n = 0; n < kSubframe; ++n) d[n] = Saturate(sums[n] * 2);
    int16_t* cur = excitation_ + kPastExcitation;
    for (int s = 0; s < mode_; ++s) {
        int bestSet = 0;
        int64_t bestSum = -1;
        int32_t magnitude[kSubframe];
        // Pulses are chosen by magnitude alone, with signs from d; the >= below lets the last of
        // equal sets win.
        for (int n = 0; n < kSubframe; ++n) magnitude[n] = Shl32(Abs32(d[n]), -1);
        for (int set = 0; set < 64; ++set) {
            int64_t sum = 0;
            for (int i = 0; i < 4; ++i) sum += magnitude[kPulseSets[set][i]];
            if (sum >= bestSum) {
                bestSum = sum;
                bestSet = set;
            }
        }
        const uint8_t* p = kPulseSets[bestSet];
        int32_t energy = 0;
        // An estimate of the filtered pattern's energy: each pulse adds rh(0) / 16 and each pair
        // closer than 10 adds or subtracts rh(distance) / 8 as their signs agree or differ.
        for (int i = 0; i < 4; ++i) {
            energy += rh[0] >> 4;
            for (int k = i + 1; k < 4; ++k) {
                const int distance = std::abs(p[k] - p[i]);
                if (distance >= kOrder) continue;
                const int16_t term = static_cast<int16_t>(rh[distance] >> 3);
                energy += (d[p[i]] < 0) == (d[p[k]] < 0) ? term : -term;
            }
        }
        // The energy of a pulse pattern is never below zero; rounding must not make it so.
        const int16_t e = static_cast<int16_t>(std::clamp(energy, 1, 32767));
        const int32_t c = Clamp32(bestSum);
        const int sc = High(c) == 0 ? 15 : 0;
        const int32_t c1 = Shl32(c, sc);
        const int nc = Norm16(High(c1)), ne = Norm16(e);
        // The gain is the summed correlation over that energy, both normalised and the exponents
        // put back by the shift, then rounded to the nearest table gain.
        const int16_t q = Divide(Shl32(c1, nc - 2), Shl16(e, ne - 1));
        const int16_t gain = Shl16(q, ne - nc - sc - 2);
        const int gainIndex = Nearest(kCodebookGain, 64, gain);

        int signs = 0;
        for (int i = 0; i < 4; ++i)
            if (d[p[i]] < 0) signs |= 1 << i;
        const auto word = static_cast<uint16_t>(bestSet | (gainIndex << 6) | (signs << 12));
        frame_.StageWord(j, s) = word;
        // The stage joins the excitation at once, pitch-sharpened, just as the decoder will add
        // it.
        AddStage(cur, word, lag, pitchGain);

        // Take this stage's pulses out of the correlation for the next stage.
        for (int i = 0; i < 4; ++i) {
            const int16_t amplitude = (signs >> i) & 1 ? Neg16(kCodebookGain[gainIndex]) : kCodebookGain[gainIndex];
            // rh has ten taps, so a pulse changes d only within 9 samples of it.
            for (int n = std::max(0, p[i] - 9); n <= std::min(kSubframe - 1, p[i] + 9); ++n)
                d[n] = Sub32(d[n], Product32(amplitude, rh[std::abs(n - p[i])]));
        }
    }
}
