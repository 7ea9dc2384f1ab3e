// Trial coding of the two-tap frame coders (MD4, MD4S, N434) side by side in vector lanes: one
// trial waits on its weighting sum at every sample, while the sums, codes and limits of
// independent trials go through the vector units together. Private to the kernel sources; each
// kernel builds RunTapTrialsIn into its own processor-specific functions. Files including this
// are built without contraction (-ffp-contract=off), so every lane does a trial's float
// operations (below) to the bit.
//
// One trial codes the samples x[1 .. n-1] after the frame's first value with taps (c1, c2) and
// one step, through a copy of the weighting filter, and costs the sum of the squared weighted
// errors, starting with the first value's: cost = 0 + y0 * y0, y0 = W(x[0] - first). Then for each
// sample: p = the chip's prediction from the high bytes s1, s2 of the two previous values (the
// trial fails when the chip cannot form it); target = (x[i] + W's history term) - p; code =
// target / step rounded half away from zero, clamped to the trial's range, then moved towards the
// range's other end while p + code * step lies past +-limit (the trial fails if it still does);
// value = p + code * step; cost += y * y with y = (x[i] - value) + W's history term; s2 = s1,
// s1 = value >> 8. A trial also ends once its cost passes a bound.
#pragma once

#include <algorithm>
#include <bit>
#include <cmath>
#include <cstddef>
#include <cstdint>

#include "audio/kernels/KernelCommon.h"

namespace kernel_detail {

// The cost of a trial that failed or passed its bound.
constexpr float kTrialDropped = 3e38f;

// static_cast<int>(std::lround(t)) without the library call in the range codes come from.
inline int RoundedCode(float t) {
    if (!(std::fabs(t) < 8388608.0f)) return static_cast<int>(std::lround(t));
    const int whole = static_cast<int>(t);
    const float rest = t - static_cast<float>(whole);  // exact below 2^23
    return rest >= 0.5f ? whole + 1 : (rest <= -0.5f ? whole - 1 : whole);
}

constexpr int kTapLaneOrder = 10;  // weighting filter order of the two-tap coders
constexpr int kTapLaneMaxChunk = 240 - kKernelHistory;

// Vectors of W lanes: 8 where the processor has 256-bit integer vectors, else 4.
template <int W>
struct S_Vec;
template <>
struct S_Vec<4> {
    using F = float __attribute__((vector_size(16)));
    using I = int32_t __attribute__((vector_size(16)));
};
template <>
struct S_Vec<8> {
    using F = float __attribute__((vector_size(32)));
    using I = int32_t __attribute__((vector_size(32)));
};

// The lanes whose mask is set, one bit each (lane l is bit l).
template <class I>
[[gnu::always_inline]] inline unsigned LaneBits(const I& m) {
    constexpr int w = sizeof(I) / sizeof(int32_t);
    static_assert(w == 4 || w == 8);
    I b;
    for (int l = 0; l < w; ++l) b[l] = 1 << l;
    b &= m;
    if constexpr (w == 8) {
        b |= __builtin_shufflevector(b, b, 4, 5, 6, 7, 0, 1, 2, 3);
        b |= __builtin_shufflevector(b, b, 2, 3, 0, 1, 6, 7, 4, 5);
        b |= __builtin_shufflevector(b, b, 1, 0, 3, 2, 5, 4, 7, 6);
    } else {
        b |= __builtin_shufflevector(b, b, 2, 3, 0, 1);
        b |= __builtin_shufflevector(b, b, 1, 0, 3, 2);
    }
    return static_cast<unsigned>(b[0]);
}

template <class I>
[[gnu::always_inline]] inline bool AnyLane(const I& m) {
    return LaneBits(m) != 0;
}

// One trial: taps, step index and the codes allowed. `twin`, when not -1, is a later trial that
// differs only in its code range and so codes exactly as this one as long as every code, before
// and after the limits, stays inside both ranges, -kTwinSpan ... kTwinSpan (see RunTapTrialsIn).
// The steps a frame tries: around the first step whose threshold reaches the smallest of the tap
// pairs' errors (the last step when none does), `below` steps under it and `above` over it, within
// the table of `tableSize` steps.
struct S_StepWindow {
    int center, lo, hi;
};
inline S_StepWindow StepWindow(const float* tapError, int pairs, const int32_t* thresholds, int tableSize, int below,
                               int above) {
    float bound = 1e30f;
    for (int pair = 0; pair < pairs; ++pair) bound = std::min(bound, tapError[pair]);
    int center = tableSize - 1;
    for (int i = 0; i < tableSize; ++i)
        if (static_cast<float>(thresholds[i]) >= bound) {
            center = i;
            break;
        }
    return {center, std::max(0, center - below), std::min(tableSize - 1, center + above)};
}

struct S_TapLaneTrial {
    int c1 = 0;
    int c2 = 0;
    int index = 0;
    int codeMin = 0;
    int codeMax = 0;
    int twin = -1;
};
constexpr int kTwinSpan = 7;

// What the search keeps of its winner: the first trial, in trial order, with the smallest
// finished cost below 1e30, its codes, the high byte of its last value and the weighting filter
// history it leaves.
struct S_TapLaneWinner {
    size_t trial = SIZE_MAX;
    float cost = 1e30f;
    int lastHigh = 0;
    int16_t codes[kTapLaneMaxChunk] = {};
    float err[kTapLaneOrder] = {}, out[kTapLaneOrder] = {};
};

// The frame's part shared by all its trials.
struct S_TapLaneFrame {
    const float* x = nullptr;
    int n = 0;
    int s1 = 0;  // high bytes of the frame's first value and of the value before it
    int s2 = 0;
    int first = 0;
    int limit = 32766;  // largest magnitude of a coded value
};

// The state of the lanes.
template <int W>
struct S_TapLanes {
    using VF = typename S_Vec<W>::F;
    using VI = typename S_Vec<W>::I;
    // The newest kTapLaneOrder history values stand in a row from `pos`, newest first; each step
    // writes one place lower, and the row moves back to the top when the bottom is reached.
    static constexpr int kRing = 64 + kTapLaneOrder;
    // The codes of every step, for the winner: a lane's sample i is coded at step first + i - 1.
    static constexpr unsigned kCodeSteps = 256;
    static_assert(kTapLaneMaxChunk < static_cast<int>(kCodeSteps));

    VF err[kRing] = {}, out[kRing] = {};
    VI codeAt[kCodeSteps];
    VF cost = {}, stepF = VF{} + 1.0f;
    VI c1 = {}, c2 = {}, s1 = {}, s2 = {}, codeMin = {}, codeMax = {}, at = VI{} + 1, busy = {}, fresh = {};
    VI apart = {};  // lanes whose trial left the twins' shared code range
    unsigned first[W] = {};
    size_t trialOf[W] = {};
};

// Runs the trials in `runOrder[0 .. count)` (each at most once) and keeps the winner. Each lane
// does the float operations of one trial in the order above, so finished costs are the same to
// the bit. A trial is dropped once its cost passes the smallest cost finished so far; costs only
// grow, so such a trial cannot have won, and the run order changes nothing.
// `predict(c1, c2, s1, s2, p, ok)` sets the lanes' predictions in the 16-times domain (whole
// numbers below 2^17) and sets `ok` only where the chip could form them. With kTwins, a trial's
// twin runs only when the trial left the shared code
// range (or its limits) before it ended: until then the twin makes the same codes and costs, so
// it ends where the trial ends, and with an equal cost the earlier trial wins. Such twins are
// put behind the others in `runOrder`, which has room for every trial. Built into each kernel's
// processor-specific functions.
template <int W, bool kTwins, class Predict>
[[gnu::always_inline]] inline void RunTapTrialsIn(const S_TapLaneFrame& fr, const WeightingFilter& filter,
                                                  const S_TapLaneTrial* trials, uint16_t* runOrder, size_t count,
                                                  const int32_t* steps, S_TapLaneWinner& winner, Predict predict) {
    constexpr int kOrder = kTapLaneOrder;
    static_assert(kOrder <= kMaxOrder);
    using VF = typename S_Vec<W>::F;
    using VI = typename S_Vec<W>::I;
    constexpr int kRing = S_TapLanes<W>::kRing;
    constexpr unsigned kCodeSteps = S_TapLanes<W>::kCodeSteps;
    const float* x = fr.x;
    const int n = fr.n;
    const float limit = static_cast<float>(fr.limit);
    WeightingFilter start = filter;
    const float y0 = start.Step(x[0] - static_cast<float>(fr.first));
    float cost0 = 0.0f;
    cost0 += y0 * y0;
    const float* errStart = start.ErrorHistory();
    const float* outStart = start.OutputHistory();

    VF num[kOrder], den[kOrder], errStartV[kOrder], outStartV[kOrder];
    for (int k = 0; k < kOrder; ++k) {
        num[k] = VF{} + filter.Numerator()[k];
        den[k] = VF{} + filter.Denominator()[k];
        errStartV[k] = VF{} + errStart[k];
        outStartV[k] = VF{} + outStart[k];
    }
    S_TapLanes<W> lanes;
    int pos = kRing - kOrder;
    unsigned tick = 0;
    float finished = 1e30f;
    size_t next = 0;
    int working = 0;

    // Lane l of the trial ends with `result`; l < 0 for a trial that ended on its first sample.
    const auto finish = [&](size_t t, float result, int l) {
        if constexpr (kTwins)
            if (l >= 0 && lanes.apart[l] && trials[t].twin >= 0)
                runOrder[count++] = static_cast<uint16_t>(trials[t].twin);
        if (result >= kTrialDropped) return;
        finished = std::min(finished, result);
        if (!(result < 1e30f) || result > winner.cost || (result == winner.cost && t > winner.trial)) return;
        winner.trial = t;
        winner.cost = result;
        winner.lastHigh = l >= 0 ? lanes.s1[l] : fr.s1;
        for (int k = 0; k < kOrder; ++k) {
            winner.err[k] = l >= 0 ? lanes.err[pos + k][l] : errStart[k];
            winner.out[k] = l >= 0 ? lanes.out[pos + k][l] : outStart[k];
        }
        if (l >= 0)
            for (int i = 1; i < n; ++i)
                winner.codes[i] =
                    static_cast<int16_t>(lanes.codeAt[(lanes.first[l] + static_cast<unsigned>(i) - 1) % kCodeSteps][l]);
    };
    // Puts the next trial that gets past its first sample into lane l.
    const auto load = [&](int l) {
        // An idle lane runs on, on taps (0, 0) from zeros, where every value stays small.
        lanes.busy[l] = lanes.c1[l] = lanes.c2[l] = lanes.s1[l] = lanes.s2[l] = 0;
        lanes.at[l] = 1;
        while (next < count) {
            const size_t t = runOrder[next++];
            if (cost0 > finished) continue;
            if (n <= 1) {
                finish(t, cost0, -1);
                continue;
            }
            const S_TapLaneTrial& trial = trials[t];
            lanes.trialOf[l] = t;
            lanes.first[l] = tick;
            lanes.cost[l] = cost0;
            lanes.c1[l] = trial.c1;
            lanes.c2[l] = trial.c2;
            lanes.codeMin[l] = trial.codeMin;
            lanes.codeMax[l] = trial.codeMax;
            lanes.stepF[l] = static_cast<float>(steps[trial.index]);
            lanes.s1[l] = fr.s1;
            lanes.s2[l] = fr.s2;
            lanes.busy[l] = lanes.fresh[l] = -1;
            if constexpr (kTwins) lanes.apart[l] = 0;
            ++working;
            return;
        }
    };
    for (int l = 0; l < W; ++l) load(l);

    while (working > 0) {
        if (AnyLane(lanes.fresh)) {
            for (int k = 0; k < kOrder; ++k) {
                lanes.err[pos + k] = lanes.fresh ? errStartV[k] : lanes.err[pos + k];
                lanes.out[pos + k] = lanes.fresh ? outStartV[k] : lanes.out[pos + k];
            }
            lanes.fresh = VI{};
        }
        VF xi;
        for (int l = 0; l < W; ++l) xi[l] = x[lanes.at[l]];
        // The sum starts from its newest term rather than from zero: the two differ at most in
        // the sign of a zero sum, which every use below adds to a value that is not -0.
        VF state = num[0] * lanes.err[pos] - den[0] * lanes.out[pos];
        for (int k = 1; k < kOrder; ++k) state += num[k] * lanes.err[pos + k] - den[k] * lanes.out[pos + k];

        VI predicted, ok;
        predict(lanes.c1, lanes.c2, lanes.s1, lanes.s2, predicted, ok);
        // Values and their parts are whole numbers far below 2^24: exact as floats.
        const VF p = __builtin_convertvector(predicted, VF);
        const VF target = xi + state - p;
        const VF t = target / lanes.stepF;
        // Codes round half away from zero; a quotient past 2^23 (never met in practice) takes the
        // library call lane by lane.
        const VI huge = ~((t < 8388608.0f) & (t > -8388608.0f));
        const VF tame = huge ? VF{} : t;
        const VI whole = __builtin_convertvector(tame, VI);
        const VF rest = tame - __builtin_convertvector(whole, VF);
        VI code = whole - (rest >= 0.5f) + (rest <= -0.5f);
        if (AnyLane(huge & lanes.busy))
            for (int l = 0; l < W; ++l)
                if (huge[l] & lanes.busy[l]) code[l] = RoundedCode(t[l]);
        if constexpr (kTwins) lanes.apart |= (code < -kTwinSpan) | (code > kTwinSpan);
        code = code < lanes.codeMin ? lanes.codeMin : code;
        code = code > lanes.codeMax ? lanes.codeMax : code;
        VF value = p + __builtin_convertvector(code, VF) * lanes.stepF;
        for (VI m; AnyLane(m = (value > limit) & (code > lanes.codeMin));) {
            code += m;
            value = p + __builtin_convertvector(code, VF) * lanes.stepF;
        }
        for (VI m; AnyLane(m = (value < -limit) & (code < lanes.codeMax));) {
            code -= m;
            value = p + __builtin_convertvector(code, VF) * lanes.stepF;
        }
        const VI outside = (value > limit) | (value < -limit);
        if constexpr (kTwins) lanes.apart |= outside | (code < -kTwinSpan) | (code > kTwinSpan);
        const VI failed = ~ok | outside;
        const VF error = xi - value;
        const VF weighted = error + state;
        lanes.cost += weighted * weighted;
        const VI dropped = failed | (lanes.cost > finished);
        lanes.codeAt[tick++ % kCodeSteps] = code;
        lanes.s2 = lanes.s1;
        lanes.s1 = __builtin_convertvector(value, VI) >> 8;
        lanes.at -= lanes.busy;
        if (pos == 0) {
            std::copy(lanes.err, lanes.err + kOrder, lanes.err + kRing - kOrder);
            std::copy(lanes.out, lanes.out + kOrder, lanes.out + kRing - kOrder);
            pos = kRing - kOrder;
        }
        --pos;
        lanes.err[pos] = error;
        lanes.out[pos] = weighted;

        for (unsigned bits = LaneBits(lanes.busy & (dropped | (lanes.at == n))); bits != 0; bits &= bits - 1) {
            const int l = std::countr_zero(bits);
            finish(lanes.trialOf[l], dropped[l] ? kTrialDropped : lanes.cost[l], l);
            --working;
            load(l);
        }
    }
}

// How closely each tap pair (c1, c2) in -kMaxTap ... kMaxTap follows the input: the largest
// |x[i] - (c1 y[i-1] + c2 y[i-2]) / divisor| over i = 1 ... n-1, predicting from the input itself
// with y[0] = first and y[-1] = before; a pair stops growing once it reaches 1e30. The pairs run
// side by side in vectors of W lanes: errors[pair] for pair (c1 + kMaxTap) * (2 kMaxTap + 1) +
// c2 + kMaxTap, `errors` holding the pairs rounded up to whole vectors.
template <int kMaxTap, int W>
constexpr int TapPairSlots() {
    constexpr int pairs = (2 * kMaxTap + 1) * (2 * kMaxTap + 1);
    return (pairs + W - 1) / W * W;
}

template <int kMaxTap, int W>
[[gnu::always_inline]] inline void LargestTapErrorsIn(const float* x, int n, float first, float before, float divisor,
                                                      float* errors) {
    using VF = typename S_Vec<W>::F;
    using VI = typename S_Vec<W>::I;
    constexpr int kSide = 2 * kMaxTap + 1;
    constexpr int kPairs = kSide * kSide;
    constexpr int kGroups = TapPairSlots<kMaxTap, W>() / W;
    VF c1[kGroups], c2[kGroups], worst[kGroups] = {};
    for (int pair = 0; pair < kGroups * W; ++pair) {
        const bool real = pair < kPairs;
        c1[pair / W][pair % W] = real ? static_cast<float>(pair / kSide - kMaxTap) : 0.0f;
        c2[pair / W][pair % W] = real ? static_cast<float>(pair % kSide - kMaxTap) : 0.0f;
    }
    float y1 = first, y2 = before;
    for (int i = 1; i < n; ++i) {
        for (int g = 0; g < kGroups; ++g) {
            const VF d = x[i] - (c1[g] * y1 + c2[g] * y2) / divisor;
            const VF e = __builtin_bit_cast(VF, __builtin_bit_cast(VI, d) & 0x7fffffff);
            worst[g] = ((e > worst[g]) & (worst[g] < 1e30f)) ? e : worst[g];
        }
        y2 = y1;
        y1 = x[i];
    }
    for (int pair = 0; pair < kGroups * W; ++pair) errors[pair] = worst[pair / W][pair % W];
}

}  // namespace kernel_detail
