// The MD4S and N434 kernels: two-tap predictors in quarters on 8-bit history, 31 steps, the
// frame's first sample companded to 8 bits; taps, step and code range chosen by trial coding
// through the weighting filter.
#include <algorithm>
#include <cmath>
#include <cstdlib>
#include <cstring>
#include <iterator>
#include <memory>

#include "audio/kernels/KernelCommon.h"
#include "audio/kernels/KernelTapLanes.h"
#include "audio/kernels/SpeechKernels.h"

using namespace kernel_detail;

namespace {

constexpr int kCapacity = 240;
constexpr int kQueue = 10;
constexpr int kOrder = 10;
constexpr int kTableSize = 31;
constexpr int kMaxTap = 7;
constexpr int kStepsBelow = 10;
constexpr int kStepsAbove = 2;

static_assert(kOrder == kTapLaneOrder && kCapacity - kKernelHistory <= kTapLaneMaxChunk);

// The chips' predictions in the 16-times domain from the taps and the two high bytes, lane by
// lane; `ok` is cleared where the chip could not form one.
struct S_Md4sPredict {
    template <class VI>
    [[gnu::always_inline]] void operator()(const VI& c1, const VI& c2, const VI& s1, const VI& s2, VI& p16,
                                           VI& ok) const {
        const VI p = c1 * s1 + c2 * s2;
        ok = (p >= -1023) & (p <= 1023);
        p16 = 64 * p;
    }
};

struct S_N434Predict {
    template <class VI>
    [[gnu::always_inline]] void operator()(const VI& c1, const VI& c2, const VI& s1, const VI& s2, VI& p16,
                                           VI& ok) const {
        const VI d = c1 * s1 + c2 * s2;
        ok = (d >= -1022) & (d <= 1023);
        p16 = (d >> 1) * 128;
    }
};

WideLaneChoice g_wideLanes(__builtin_cpu_supports("avx2"));

template <class Predict, bool kTwins>
__attribute__((target("avx2"))) void RunTrialsAvx2(const S_TapLaneFrame& frame, const WeightingFilter& filter,
                                                   const S_TapLaneTrial* trials, uint16_t* runOrder, size_t count,
                                                   const int32_t* steps, S_TapLaneWinner& winner) {
    RunTapTrialsIn<8, kTwins>(frame, filter, trials, runOrder, count, steps, winner, Predict{});
}

template <class Predict, bool kTwins>
void RunTrialsPlain(const S_TapLaneFrame& frame, const WeightingFilter& filter, const S_TapLaneTrial* trials,
                    uint16_t* runOrder, size_t count, const int32_t* steps, S_TapLaneWinner& winner) {
    RunTapTrialsIn<4, kTwins>(frame, filter, trials, runOrder, count, steps, winner, Predict{});
}

// RunTapTrialsIn built for the vector units chosen; both give the same bits.
template <class Predict, bool kTwins>
void RunTrials(const S_TapLaneFrame& frame, const WeightingFilter& filter, const S_TapLaneTrial* trials,
               uint16_t* runOrder, size_t count, const int32_t* steps, S_TapLaneWinner& winner) {
    (g_wideLanes.Wide() ? RunTrialsAvx2<Predict, kTwins>
                        : RunTrialsPlain<Predict, kTwins>)(frame, filter, trials, runOrder, count, steps, winner);
}

// Tap pairs (c1, c2) in the order the trials take them, c1 = pair / 15 - 7 and c2 = pair % 15 - 7.
constexpr int kLanes = 8;
constexpr int kPairs = (2 * kMaxTap + 1) * (2 * kMaxTap + 1);
constexpr int kPairSlots = TapPairSlots<kMaxTap, kLanes>();

// The largest prediction error of every tap pair from the input, in quarters.
__attribute__((target_clones("avx2", "default"))) void LargestTapErrors(const float* x, int n, float first,
                                                                        float before, float* errors) {
    LargestTapErrorsIn<kMaxTap, kLanes>(x, n, first, before, 4.0f, errors);
}

// What differs between the two chips' frame coders.
struct QuarterTapCoder {
    int shortLength;
    int limit;  // largest magnitude of a coded value
    bool twoCodeRanges;
    void (*run)(const S_TapLaneFrame&, const WeightingFilter&, const S_TapLaneTrial*, uint16_t*, size_t, const int32_t*,
                S_TapLaneWinner&);
};

constexpr QuarterTapCoder kMd4sCoder = {17, 32767, true, RunTrials<S_Md4sPredict, true>};
constexpr QuarterTapCoder kN434Coder = {15, 32766, false, RunTrials<S_N434Predict, false>};

struct QuarterTapFrame {
    int stepIndex = 0;
    int tap1 = 0;
    int tap2 = 0;
    int zeroCodeSign = 0;
};

// Trial codes the frame with every tap pair, the steps around the one the taps' errors suggest
// and each code range, and keeps the first trial in that order with the smallest cost.
QuarterTapFrame CodeFrame(KernelSkeleton& sk, int& previousHigh, const QuarterTapCoder& coder, int n, int16_t* codes,
                          const int32_t* thresholds, const int32_t* steps) {
    const float* x = sk.ChunkSamples();
    const uint8_t firstByte = Compand8(static_cast<int>(x[0]));
    const int first = Expand8(firstByte);
    const int s1 = first >> 8;
    const int s2 = n > coder.shortLength ? s1 : previousHigh;

    float tapError[kPairSlots];
    LargestTapErrors(x, n, static_cast<float>(first), static_cast<float>(s2 * 256), tapError);
    const auto [center, lo, hi] = StepWindow(tapError, kPairs, thresholds, kTableSize, kStepsBelow, kStepsAbove);
    const int ranges = coder.twoCodeRanges ? 2 : 1;
    S_TapLaneTrial trials[kPairs * (kStepsBelow + kStepsAbove + 1) * 2];
    size_t count = 0;
    for (int c1 = -kMaxTap; c1 <= kMaxTap; ++c1)
        for (int c2 = -kMaxTap; c2 <= kMaxTap; ++c2)
            for (int index = lo; index <= hi; ++index)
                for (int range = 0; range < ranges; ++range, ++count)
                    trials[count] = {c1,
                                     c2,
                                     index,
                                     range == 0 ? (coder.twoCodeRanges ? -8 : -7) : -7,
                                     range == 0 ? 7 : 8,
                                     range + 1 < ranges ? static_cast<int>(count) + 1 : -1};

    // The winner is the first trial, in this order, with the smallest cost, and a trial dropped
    // against the cost of any finished one cannot have won (see RunTapTrialsIn), so the trials
    // may run in any order: tap pairs by their largest error, each pair's steps from the expected
    // one outwards, make the bound tight early. Of the two code ranges, -8 ... 7 and -7 ... 8, the
    // second runs only where the first left -7 ... 7 (its twin).
    const int perPair = (hi - lo + 1) * ranges;
    int pairOrder[kPairs];
    for (int i = 0; i < kPairs; ++i) pairOrder[i] = i;
    std::stable_sort(pairOrder, pairOrder + kPairs, [&](int a, int b) { return tapError[a] < tapError[b]; });
    uint16_t runOrder[std::size(trials)];
    size_t at = 0;
    for (int pair : pairOrder) {
        runOrder[at++] = static_cast<uint16_t>(pair * perPair + (center - lo) * ranges);
        for (int d = 1; d < kTableSize; ++d)
            for (int index : {center - d, center + d})
                if (index >= lo && index <= hi)
                    runOrder[at++] = static_cast<uint16_t>(pair * perPair + (index - lo) * ranges);
    }
    S_TapLaneWinner winner;
    coder.run({x, n, s1, s2, first, coder.limit}, sk.Filter(), trials, runOrder, at, steps, winner);

    // Without a finished trial the frame codes zeros and the filter keeps its state.
    QuarterTapFrame frame;
    frame.stepIndex = center;
    previousHigh = s1;
    if (winner.trial < count) {
        const S_TapLaneTrial& t = trials[winner.trial];
        frame = {t.index, t.c1, t.c2, static_cast<int>(winner.trial % static_cast<size_t>(ranges))};
        previousHigh = winner.lastHigh;
        sk.Filter().SetHistory(winner.err, winner.out);
    }
    codes[0] = firstByte;
    for (int i = 1; i < n; ++i) codes[i] = winner.codes[i];
    return frame;
}

}  // namespace

struct QuarterTapKernel::State {
    const QuarterTapCoder& coder;
    KernelSkeleton skeleton;
    int previousHigh = 0;  // high byte of the previous frame's last output
};

QuarterTapKernel::QuarterTapKernel(E_Chip chip)
    : m_state(std::make_unique<State>(State{chip == E_Chip::Md4s ? kMd4sCoder : kN434Coder, {}, 0})) {
    Init();
}

QuarterTapKernel::~QuarterTapKernel() = default;

void QuarterTapKernel::Init() {
    m_state->skeleton.Init(kCapacity, kQueue, kOrder, 0.9f, 0.5f);
    m_state->previousHigh = 0;
}

int QuarterTapKernel::Analyse(int* stepIndex, int* length, int16_t* codes, int chunkLength, const int32_t* chunk,
                              const int32_t* thresholds, const int32_t* steps, int* tap1, int* tap2,
                              int* zeroCodeSign) {
    KernelSkeleton& sk = m_state->skeleton;
    const int flags = sk.Append(chunkLength, chunk);
    if (!sk.Ready(chunkLength > 0, false)) return flags;
    sk.Analyse(0);
    const int n = sk.Oldest().length;
    const QuarterTapFrame f = CodeFrame(sk, m_state->previousHigh, m_state->coder, n, codes, thresholds, steps);
    *stepIndex = f.stepIndex;
    *length = n;
    *tap1 = f.tap1;
    *tap2 = f.tap2;
    if (zeroCodeSign) *zeroCodeSign = f.zeroCodeSign;
    sk.Drop();
    return flags | kKernelFrame;
}

static_assert(kQueue <= QuarterTapKernel::kMaxQueued && kOrder == std::size(QuarterTapKernel::Mark{}.errors));

QuarterTapKernel::Mark QuarterTapKernel::StateMark() const {
    Mark m;
    m.previousHigh = m_state->previousHigh;
    MarkQueuedSkeleton(m_state->skeleton, m);
    return m;
}

namespace {
QuarterTapKernel g_md4s(QuarterTapKernel::E_Chip::Md4s);
QuarterTapKernel g_n434(QuarterTapKernel::E_Chip::N434);
}  // namespace

void Md4sInit() { g_md4s.Init(); }

int Md4sAnalyseFrame(int* stepIndex, int* length, int16_t* codes, int chunkLength, const int32_t* chunk,
                     const int32_t* thresholds, const int32_t* steps, int* tapA, int* tapB, int* zeroCodeSign) {
    return g_md4s.Analyse(stepIndex, length, codes, chunkLength, chunk, thresholds, steps, tapA, tapB, zeroCodeSign);
}

void N434Md4InitAnalysis() { g_n434.Init(); }

int N434Md4AnalyseFrame(int* stepIndex, int* length, int16_t* codes, int chunkLength, const int32_t* chunk,
                        const int32_t* thresholds, const int32_t* steps, int* tap1, int* tap2) {
    return g_n434.Analyse(stepIndex, length, codes, chunkLength, chunk, thresholds, steps, tap1, tap2, nullptr);
}

bool Md4sN434WideLanes(bool use) { return g_wideLanes.Choose(use); }

bool N434CheckFrame(const int16_t* codes, int length, int tap1, int tap2, int step, int previousHigh, int* lastHigh) {
    if (length <= 0) return true;
    int s1 = Expand8(static_cast<uint8_t>(codes[0])) >> 8;
    int s2 = previousHigh;
    for (int i = 1; i < length; ++i) {
        const int d = tap1 * s1 + tap2 * s2;
        if (d < -1022 || d > 1023) return false;
        const int value = step * codes[i] + (d >> 1) * 128;
        s2 = s1;
        s1 = value >> 8;
    }
    if (lastHigh) *lastHigh = s1;
    return true;
}
