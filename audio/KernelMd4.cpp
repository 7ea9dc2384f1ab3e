// The MD4 kernel: a two-tap predictor in halves on 8-bit history, codes -7 ... 7, and the tap pair
// and step chosen by trial coding through the weighting filter.
#include <algorithm>
#include <bit>
#include <cmath>
#include <cstdint>
#include <cstdlib>
#include <iterator>

#include "audio/KernelCommon.h"
#include "audio/SpeechKernels.h"

using namespace kernel_detail;

namespace {

constexpr int kCapacity = 240;
constexpr int kQueue = 10;
constexpr int kOrder = 10;
constexpr int kTableSize = 16;
constexpr int kMaxTap = 3;
constexpr int kLargestCode = 7;
constexpr int kPredictionLimit = 255;  // on the 8-bit scale
constexpr int kStepsBelow = 5;
constexpr int kStepsAbove = 1;

KernelSkeleton g_md4;

// Tap code of each tap in halves, -3 ... 3.
constexpr int kTapCodes[7] = {7, 3, 5, 0, 4, 2, 6};
// Tap in halves of each code 0 ... 15.
constexpr int kTapsOfCode[16] = {0, -3, 2, -2, 1, -1, 3, -3, -3, -3, -3, -3, -3, -3, -3, -3};

int CodeByte(int code) { return code < 0 ? ((-code) << 1) | 1 : code << 1; }

struct S_Md4Trial {
    int c1 = 0;
    int c2 = 0;
    int index = 0;
};

// What the search keeps of its winner: the first trial in the original order with the smallest
// finished cost below 1e30, its codes and the weighting filter history it leaves.
struct S_Md4Winner {
    size_t trial = SIZE_MAX;
    float cost = 1e30f;
    int16_t codes[kMd4MaxChunk] = {};
    float err[kOrder] = {}, out[kOrder] = {};
};

// Trials run side by side in vector lanes: one trial waits on its weighting sum at every sample,
// while the sums, codes and limits of independent trials go through the vector units together.
// A lane whose trial ends takes the next. Vectors of W lanes: 8 where the processor has 256-bit
// integer vectors, else 4.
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
constexpr int kLanes = 8;
using VF = S_Vec<kLanes>::F;
using VI = S_Vec<kLanes>::I;

// The lanes whose mask is set, one bit each (lane l is bit l).
template <class I>
unsigned LaneBits(const I& m) {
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
bool AnyLane(const I& m) {
    return LaneBits(m) != 0;
}

// Adds RoundHalfAway(p, 2) to `sum` lane by lane.
template <class I>
void AddHalvedAway(const I& p, I& sum) {
    const I negative = p < 0;
    const I r = ((negative ? -p : p) + 1) >> 1;
    sum += negative ? -r : r;
}

// The state of the lanes.
template <int W>
struct S_Lanes {
    using VF = typename S_Vec<W>::F;
    using VI = typename S_Vec<W>::I;
    // The newest kOrder history values stand in a row from `pos`, newest first; each step writes
    // one place lower, and the row moves back to the top when the bottom is reached.
    static constexpr int kRing = 64 + kOrder;
    // The codes of every step, for the winner: a lane's sample i is coded at step first + i - 1.
    static constexpr unsigned kCodeSteps = 256;
    static_assert(kMd4MaxChunk < static_cast<int>(kCodeSteps));

    VF err[kRing] = {}, out[kRing] = {};
    VI codeAt[kCodeSteps];
    VF cost = {}, stepF = VF{} + 1.0f;
    VI c1 = {}, c2 = {}, s1 = {}, s2 = {}, at = VI{} + 1, busy = {}, fresh = {};
    unsigned first[W] = {};
    size_t trialOf[W] = {};
};

// Runs the trials in `runOrder` and keeps the winner. Each lane does the float operations of
// RunTapTrial in the same order (the file is built without contraction), so finished costs are
// the same to the bit. A trial is dropped once its cost passes the smallest cost finished so far;
// costs only grow, so such a trial cannot have won, and the run order changes nothing.
// Built into each of the processor-specific functions below.
template <int W>
[[gnu::always_inline]] inline void RunTrialsIn(const float* x, int n, int high, int first,
                                               const WeightingFilter& filter, const S_Md4Trial* trials,
                                               const uint16_t* runOrder, size_t count, const int32_t* steps,
                                               S_Md4Winner& winner) {
    static_assert(kOrder <= kMaxOrder);
    using VF = typename S_Vec<W>::F;
    using VI = typename S_Vec<W>::I;
    constexpr int kRing = S_Lanes<W>::kRing;
    constexpr unsigned kCodeSteps = S_Lanes<W>::kCodeSteps;
    WeightingFilter start = filter;
    const float y0 = start.Step(x[0] - static_cast<float>(first));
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
    S_Lanes<W> lanes;
    int pos = kRing - kOrder;
    unsigned tick = 0;
    float finished = 1e30f;
    size_t next = 0;
    int working = 0;

    // Lane l of the trial ends with `result`; l < 0 for a trial that ended on its first sample.
    const auto finish = [&](size_t t, float result, int l) {
        if (result >= kTrialDropped) return;
        finished = std::min(finished, result);
        if (!(result < 1e30f) || result > winner.cost || (result == winner.cost && t > winner.trial)) return;
        winner.trial = t;
        winner.cost = result;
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
            const S_Md4Trial& trial = trials[t];
            lanes.trialOf[l] = t;
            lanes.first[l] = tick;
            lanes.cost[l] = cost0;
            lanes.c1[l] = trial.c1;
            lanes.c2[l] = trial.c2;
            lanes.stepF[l] = static_cast<float>(steps[trial.index]);
            lanes.s1[l] = high;
            lanes.s2[l] = 0;
            lanes.busy[l] = lanes.fresh[l] = -1;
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

        VI predicted = {};
        AddHalvedAway(lanes.c2 * lanes.s2, predicted);
        AddHalvedAway(lanes.c1 * lanes.s1, predicted);
        const VI ok = (predicted >= -kPredictionLimit) & (predicted <= kPredictionLimit);
        // Values and their parts are whole numbers far below 2^24: exact as floats.
        const VF p = __builtin_convertvector(predicted * 256, VF);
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
        code = code < -kLargestCode ? VI{} - kLargestCode : code;
        code = code > kLargestCode ? VI{} + kLargestCode : code;
        VF value = p + __builtin_convertvector(code, VF) * lanes.stepF;
        for (VI m; AnyLane(m = (value > 32766.0f) & (code > -kLargestCode));) {
            code += m;
            value = p + __builtin_convertvector(code, VF) * lanes.stepF;
        }
        for (VI m; AnyLane(m = (value < -32766.0f) & (code < kLargestCode));) {
            code -= m;
            value = p + __builtin_convertvector(code, VF) * lanes.stepF;
        }
        const VI failed = ~ok | (value > 32766.0f) | (value < -32766.0f);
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

__attribute__((target("avx2"))) void RunMd4TrialsAvx2(const float* x, int n, int high, int first,
                                                     const WeightingFilter& filter, const S_Md4Trial* trials,
                                                     const uint16_t* runOrder, size_t count, const int32_t* steps,
                                                     S_Md4Winner& winner) {
    RunTrialsIn<8>(x, n, high, first, filter, trials, runOrder, count, steps, winner);
}

void RunMd4TrialsPlain(const float* x, int n, int high, int first, const WeightingFilter& filter,
                       const S_Md4Trial* trials, const uint16_t* runOrder, size_t count, const int32_t* steps,
                       S_Md4Winner& winner) {
    RunTrialsIn<4>(x, n, high, first, filter, trials, runOrder, count, steps, winner);
}

// RunTrialsIn built for the vector units the processor has; both give the same bits.
void RunMd4Trials(const float* x, int n, int high, int first, const WeightingFilter& filter,
                  const S_Md4Trial* trials, const uint16_t* runOrder, size_t count, const int32_t* steps,
                  S_Md4Winner& winner) {
    static const bool avx2 = __builtin_cpu_supports("avx2");
    (avx2 ? RunMd4TrialsAvx2 : RunMd4TrialsPlain)(x, n, high, first, filter, trials, runOrder, count, steps, winner);
}

// Tap pairs (c1, c2) in the order the trials take them, c1 = pair / 7 - 3 and c2 = pair % 7 - 3,
// in groups of one vector.
constexpr int kPairs = (2 * kMaxTap + 1) * (2 * kMaxTap + 1);
constexpr int kPairGroups = (kPairs + kLanes - 1) / kLanes;

// LargestTapError(x, n, c1, c2, first, 0, 2, 1e30) of every tap pair, the pairs side by side.
__attribute__((target_clones("avx2", "default"))) void LargestTapErrors(const float* x, int n, float first,
                                                                          float* errors) {
    VF c1[kPairGroups], c2[kPairGroups], worst[kPairGroups] = {};
    for (int pair = 0; pair < kPairGroups * kLanes; ++pair) {
        const bool real = pair < kPairs;
        c1[pair / kLanes][pair % kLanes] = real ? static_cast<float>(pair / (2 * kMaxTap + 1) - kMaxTap) : 0.0f;
        c2[pair / kLanes][pair % kLanes] = real ? static_cast<float>(pair % (2 * kMaxTap + 1) - kMaxTap) : 0.0f;
    }
    float y1 = first, y2 = 0.0f;
    for (int i = 1; i < n; ++i) {
        for (int g = 0; g < kPairGroups; ++g) {
            const VF d = x[i] - (c1[g] * y1 + c2[g] * y2) / 2.0f;
            const VF e = __builtin_bit_cast(VF, __builtin_bit_cast(VI, d) & 0x7fffffff);
            worst[g] = (e > worst[g]) & (worst[g] < 1e30f) ? e : worst[g];
        }
        y2 = y1;
        y1 = x[i];
    }
    for (int pair = 0; pair < kPairGroups * kLanes; ++pair) errors[pair] = worst[pair / kLanes][pair % kLanes];
}

}  // namespace

int Md4TapCode(int halves) { return kTapCodes[ClampInt(halves, -kMaxTap, kMaxTap) + kMaxTap]; }

int Md4TapFromCode(int code) { return kTapsOfCode[code & 15]; }

void Md4InitAnalysis() { g_md4.Init(kCapacity, kQueue, kOrder, 0.9f, 0.5f); }

int Md4AnalyseFrame(int* stepIndex, int* length, int16_t* codes, int chunkLength, const int32_t* chunk,
                    const int32_t* thresholds, const int32_t* steps, int* tap1Code, int* tap2Code) {
    const int flags = g_md4.Append(chunkLength, chunk);
    if (!g_md4.Ready(chunkLength > 0, false)) return flags;

    g_md4.Analyse(0);
    const int n = g_md4.Oldest().length;
    const float* x = g_md4.ChunkSamples();

    // The first value is stored as its high byte.
    const int high = ClampInt(static_cast<int>(std::lround(x[0] / 256.0f)), -127, 127);
    const int first = high * 256;

    // How closely each tap pair follows the input; the smallest decides the steps tried.
    float tapError[kPairGroups * kLanes];
    LargestTapErrors(x, n, static_cast<float>(first), tapError);
    float bound = 1e30f;
    for (int pair = 0; pair < kPairs; ++pair) bound = std::min(bound, tapError[pair]);
    int center = kTableSize - 1;
    for (int i = 0; i < kTableSize; ++i)
        if (static_cast<float>(thresholds[i]) >= bound) {
            center = i;
            break;
        }

    const int lo = std::max(0, center - kStepsBelow), hi = std::min(kTableSize - 1, center + kStepsAbove);
    S_Md4Trial trials[(2 * kMaxTap + 1) * (2 * kMaxTap + 1) * kTableSize];
    size_t count = 0;
    for (int c1 = -kMaxTap; c1 <= kMaxTap; ++c1)
        for (int c2 = -kMaxTap; c2 <= kMaxTap; ++c2)
            for (int index = lo; index <= hi; ++index) trials[count++] = {c1, c2, index};

    // The winner is the first trial, in this order, with the smallest cost: one after another,
    // each trial is dropped once its cost passes the best so far and wins only below it. A trial
    // dropped against the cost of any finished trial cannot have won either, so the trials may be
    // run in any order: those of the taps that follow the input best (at steps near
    // the expected one) first make the bound tight early, and the rest
    // are dropped within a few samples. The choice keeps the order above: of equal costs, the
    // earlier trial wins. Run order: tap pairs by their largest error, each pair's steps from the
    // expected one outwards.
    const int perPair = hi - lo + 1;
    int pairOrder[kPairs];
    for (int i = 0; i < kPairs; ++i) pairOrder[i] = i;
    std::stable_sort(pairOrder, pairOrder + kPairs,
                     [&](int a, int b) { return tapError[a] < tapError[b]; });
    uint16_t runOrder[std::size(trials)];
    size_t at = 0;
    for (int pair : pairOrder) {
        runOrder[at++] = static_cast<uint16_t>(pair * perPair + center - lo);
        for (int d = 1; d < kTableSize; ++d)
            for (int index : {center - d, center + d})
                if (index >= lo && index <= hi) runOrder[at++] = static_cast<uint16_t>(pair * perPair + index - lo);
    }
    S_Md4Winner winner;
    RunMd4Trials(x, n, high, first, g_md4.Filter(), trials, runOrder, count, steps, winner);
    // Taps (0, 0) never leave the range, so some trial always succeeds; without one the frame
    // codes zeros.
    int bestIndex = center, best1 = 0, best2 = 0;
    const int16_t* bestCodes = winner.codes;
    if (winner.trial < count) {
        bestIndex = trials[winner.trial].index;
        best1 = trials[winner.trial].c1;
        best2 = trials[winner.trial].c2;
        g_md4.Filter().SetHistory(winner.err, winner.out);
    }

    codes[0] = static_cast<int16_t>(high < 0 ? 0x80 | -high : high);
    for (int i = 1; i < n; ++i) codes[i] = static_cast<int16_t>(CodeByte(bestCodes[i]));
    *stepIndex = bestIndex;
    *length = n;
    *tap1Code = Md4TapCode(best1);
    *tap2Code = Md4TapCode(best2);
    g_md4.Drop();
    return flags | kKernelFrame;
}
