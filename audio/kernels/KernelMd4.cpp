// The MD4 kernel: a two-tap predictor in halves on 8-bit history, codes -7 ... 7, and the tap pair
// and step chosen by trial coding through the weighting filter.
#include <algorithm>
#include <bit>
#include <cmath>
#include <cstdint>
#include <cstdlib>
#include <iterator>

#include "audio/kernels/KernelCommon.h"
#include "audio/kernels/KernelTapLanes.h"
#include "audio/kernels/SpeechKernels.h"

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
static_assert(kOrder == kTapLaneOrder && kMd4MaxChunk <= kTapLaneMaxChunk);

// Tap code of each tap in halves, -3 ... 3.
constexpr int kTapCodes[7] = {7, 3, 5, 0, 4, 2, 6};
// Tap in halves of each code 0 ... 15.
constexpr int kTapsOfCode[16] = {0, -3, 2, -2, 1, -1, 3, -3, -3, -3, -3, -3, -3, -3, -3, -3};

int CodeByte(int code) { return code < 0 ? ((-code) << 1) | 1 : code << 1; }

// Adds RoundHalfAway(p, 2) to `sum` lane by lane.
template <class I>
[[gnu::always_inline]] inline void AddHalvedAway(const I& p, I& sum) {
    const I negative = p < 0;
    const I r = ((negative ? -p : p) + 1) >> 1;
    sum += negative ? -r : r;
}

// The prediction in the 16-times domain: the halves of both taps' products rounded away from
// zero, on the 8-bit scale; the chip refuses one past +-255.
struct S_Md4Predict {
    template <class VI>
    [[gnu::always_inline]] void operator()(const VI& c1, const VI& c2, const VI& s1, const VI& s2, VI& p16,
                                           VI& ok) const {
        VI predicted = {};
        AddHalvedAway(c2 * s2, predicted);
        AddHalvedAway(c1 * s1, predicted);
        ok = (predicted >= -kPredictionLimit) & (predicted <= kPredictionLimit);
        p16 = predicted * 256;
    }
};

__attribute__((target("avx2"))) void RunMd4TrialsAvx2(const S_TapLaneFrame& frame, const WeightingFilter& filter,
                                                      const S_TapLaneTrial* trials, uint16_t* runOrder, size_t count,
                                                      const int32_t* steps, S_TapLaneWinner& winner) {
    RunTapTrialsIn<8, false>(frame, filter, trials, runOrder, count, steps, winner, S_Md4Predict{});
}

void RunMd4TrialsPlain(const S_TapLaneFrame& frame, const WeightingFilter& filter, const S_TapLaneTrial* trials,
                       uint16_t* runOrder, size_t count, const int32_t* steps, S_TapLaneWinner& winner) {
    RunTapTrialsIn<4, false>(frame, filter, trials, runOrder, count, steps, winner, S_Md4Predict{});
}

// RunTapTrialsIn built for the vector units the processor has; both give the same bits.
void RunMd4Trials(const S_TapLaneFrame& frame, const WeightingFilter& filter, const S_TapLaneTrial* trials,
                  uint16_t* runOrder, size_t count, const int32_t* steps, S_TapLaneWinner& winner) {
    static const bool avx2 = __builtin_cpu_supports("avx2");
    (avx2 ? RunMd4TrialsAvx2 : RunMd4TrialsPlain)(frame, filter, trials, runOrder, count, steps, winner);
}

// Tap pairs (c1, c2) in the order the trials take them, c1 = pair / 7 - 3 and c2 = pair % 7 - 3.
constexpr int kLanes = 8;
constexpr int kPairs = (2 * kMaxTap + 1) * (2 * kMaxTap + 1);
constexpr int kPairSlots = TapPairSlots<kMaxTap, kLanes>();

// The largest prediction error of every tap pair from the input, in halves, y[-1] = 0.
__attribute__((target_clones("avx2", "default"))) void LargestTapErrors(const float* x, int n, float first,
                                                                        float* errors) {
    LargestTapErrorsIn<kMaxTap, kLanes>(x, n, first, 0.0f, 2.0f, errors);
}

}  // namespace

int Md4TapCode(int halves) { return kTapCodes[ClampInt(halves, -kMaxTap, kMaxTap) + kMaxTap]; }

int Md4TapFromCode(int code) { return kTapsOfCode[code & 15]; }

struct Md4Kernel::State {
    KernelSkeleton skeleton;
};

Md4Kernel::Md4Kernel() : m_state(std::make_unique<State>()) { Init(); }

Md4Kernel::~Md4Kernel() = default;

void Md4Kernel::Init() { m_state->skeleton.Init(kCapacity, kQueue, kOrder, 0.9f, 0.5f); }

int Md4Kernel::Analyse(int* stepIndex, int* length, int16_t* codes, int chunkLength, const int32_t* chunk,
                       const int32_t* thresholds, const int32_t* steps, int* tap1Code, int* tap2Code) {
    KernelSkeleton& sk = m_state->skeleton;
    const int flags = sk.Append(chunkLength, chunk);
    if (!sk.Ready(chunkLength > 0, false)) return flags;

    sk.Analyse(0);
    const int n = sk.Oldest().length;
    const float* x = sk.ChunkSamples();

    // The first value is stored as its high byte.
    const int high = ClampInt(static_cast<int>(std::lround(x[0] / 256.0f)), -127, 127);
    const int first = high * 256;

    // How closely each tap pair follows the input; the smallest decides the steps tried.
    float tapError[kPairSlots];
    LargestTapErrors(x, n, static_cast<float>(first), tapError);
    const auto [center, lo, hi] = StepWindow(tapError, kPairs, thresholds, kTableSize, kStepsBelow, kStepsAbove);
    S_TapLaneTrial trials[(2 * kMaxTap + 1) * (2 * kMaxTap + 1) * kTableSize];
    size_t count = 0;
    for (int c1 = -kMaxTap; c1 <= kMaxTap; ++c1)
        for (int c2 = -kMaxTap; c2 <= kMaxTap; ++c2)
            for (int index = lo; index <= hi; ++index) trials[count++] = {c1, c2, index, -kLargestCode, kLargestCode};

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
    std::stable_sort(pairOrder, pairOrder + kPairs, [&](int a, int b) { return tapError[a] < tapError[b]; });
    uint16_t runOrder[std::size(trials)];
    size_t at = 0;
    for (int pair : pairOrder) {
        runOrder[at++] = static_cast<uint16_t>(pair * perPair + center - lo);
        for (int d = 1; d < kTableSize; ++d)
            for (int index : {center - d, center + d})
                if (index >= lo && index <= hi) runOrder[at++] = static_cast<uint16_t>(pair * perPair + index - lo);
    }
    S_TapLaneWinner winner;
    RunMd4Trials({x, n, high, 0, first, 32766}, sk.Filter(), trials, runOrder, count, steps, winner);
    // Taps (0, 0) never leave the range, so some trial always succeeds; without one the frame
    // codes zeros.
    int bestIndex = center, best1 = 0, best2 = 0;
    const int16_t* bestCodes = winner.codes;
    if (winner.trial < count) {
        bestIndex = trials[winner.trial].index;
        best1 = trials[winner.trial].c1;
        best2 = trials[winner.trial].c2;
        sk.Filter().SetHistory(winner.err, winner.out);
    }

    codes[0] = static_cast<int16_t>(high < 0 ? 0x80 | -high : high);
    for (int i = 1; i < n; ++i) codes[i] = static_cast<int16_t>(CodeByte(bestCodes[i]));
    *stepIndex = bestIndex;
    *length = n;
    *tap1Code = Md4TapCode(best1);
    *tap2Code = Md4TapCode(best2);
    sk.Drop();
    return flags | kKernelFrame;
}

static_assert(kQueue <= Md4Kernel::Mark::kMaxQueued && kOrder == std::size(Md4Kernel::Mark{}.errors));

Md4Kernel::Mark Md4Kernel::StateMark() const {
    Mark m;
    MarkQueuedSkeleton(m_state->skeleton, m);
    return m;
}
