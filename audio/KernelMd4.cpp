// The MD4 kernel: a two-tap predictor in halves on 8-bit history, codes -7 ... 7, and the tap pair
// and step chosen by trial coding through the weighting filter.
#include <algorithm>
#include <cmath>
#include <cstdlib>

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

TapTrial Md4Trial(int step, int high, int first) {
    TapTrial trial;
    trial.step = step;
    trial.codeMin = -kLargestCode;
    trial.codeMax = kLargestCode;
    trial.s1 = high;
    trial.s2 = 0;
    trial.firstValue = first;
    return trial;
}

int Md4Prediction(int c1, int c2, int s1, int s2, bool& ok) {
    const int p = RoundHalfAway(c2 * s2, 2) + RoundHalfAway(c1 * s1, 2);
    ok = p >= -kPredictionLimit && p <= kPredictionLimit;
    return p * 256;
}

struct S_Md4Trial {
    int c1 = 0;
    int c2 = 0;
    int index = 0;
};

// Trials run side by side in this many lanes: one trial waits on its weighting sum at every
// sample, while the sums of independent trials overlap. A lane whose trial ends takes the next.
constexpr int kLanes = 8;

// The cost of every trial as RunTapTrial answers it against the best finished cost before it
// (kTrialDropped for a trial it drops), taken in `runOrder`. Each lane does the float operations
// of RunTapTrial in the same order, so finished costs are the same to the bit; a trial is dropped
// against the smallest cost finished so far, which drops none that could have won.
void RunMd4Trials(const float* x, int n, int high, int first, const WeightingFilter& filter,
                  const std::vector<S_Md4Trial>& trials, const std::vector<size_t>& runOrder, const int32_t* steps,
                  std::vector<float>& costs) {
    const int order = filter.Order();
    const float* num = filter.Numerator();
    const float* den = filter.Denominator();
    WeightingFilter start = filter;
    const float y0 = start.Step(x[0] - static_cast<float>(first));
    float cost0 = 0.0f;
    cost0 += y0 * y0;

    float err[kMaxOrder][kLanes] = {}, out[kMaxOrder][kLanes] = {};
    float cost[kLanes] = {}, state[kLanes] = {}, error[kLanes] = {}, weighted[kLanes] = {};
    int s1[kLanes] = {}, s2[kLanes] = {}, at[kLanes] = {};
    size_t trialOf[kLanes] = {};
    bool busy[kLanes] = {}, fresh[kLanes] = {};
    float finished = 1e30f;
    size_t next = 0;
    int working = 0;

    // Puts the next trial that gets past its first sample into lane l.
    const auto load = [&](int l) {
        busy[l] = false;
        while (next < runOrder.size()) {
            const size_t t = runOrder[next++];
            if (cost0 > finished) {
                costs[t] = kTrialDropped;
                continue;
            }
            if (n <= 1) {
                costs[t] = cost0;
                finished = std::min(finished, cost0);
                continue;
            }
            trialOf[l] = t;
            cost[l] = cost0;
            s1[l] = high;
            s2[l] = 0;
            at[l] = 1;
            busy[l] = fresh[l] = true;
            ++working;
            return;
        }
    };
    const auto end = [&](int l, float result) {
        costs[trialOf[l]] = result;
        if (result < kTrialDropped) finished = std::min(finished, result);
        --working;
        load(l);
    };
    for (int l = 0; l < kLanes; ++l) load(l);

    while (working > 0) {
        for (int l = 0; l < kLanes; ++l)
            if (fresh[l]) {
                for (int k = 0; k < order; ++k) {
                    err[k][l] = start.ErrorHistory()[k];
                    out[k][l] = start.OutputHistory()[k];
                }
                fresh[l] = false;
            }
        for (int l = 0; l < kLanes; ++l) state[l] = 0.0f;
        for (int k = 0; k < order; ++k)
            for (int l = 0; l < kLanes; ++l) state[l] += num[k] * err[k][l] - den[k] * out[k][l];
        for (int l = 0; l < kLanes; ++l) {
            if (!busy[l]) continue;
            const S_Md4Trial& t = trials[trialOf[l]];
            const int step = steps[t.index];
            const int i = at[l];
            bool ok = true;
            const int p = Md4Prediction(t.c1, t.c2, s1[l], s2[l], ok);
            const float target = x[i] + state[l] - static_cast<float>(p);
            int code = ClampInt(RoundedCode(target / static_cast<float>(step)), -kLargestCode, kLargestCode);
            int value = p + code * step;
            while (value > 32766 && code > -kLargestCode) value = p + --code * step;
            while (value < -32766 && code < kLargestCode) value = p + ++code * step;
            if (!ok || value > 32766 || value < -32766) {
                end(l, kTrialDropped);
                continue;
            }
            error[l] = x[i] - static_cast<float>(value);
            weighted[l] = error[l] + state[l];
            cost[l] += weighted[l] * weighted[l];
            if (cost[l] > finished) {
                end(l, kTrialDropped);
                continue;
            }
            s2[l] = s1[l];
            s1[l] = value >> 8;
            if (++at[l] == n) end(l, cost[l]);
        }
        for (int k = order - 1; k > 0; --k)
            for (int l = 0; l < kLanes; ++l) {
                err[k][l] = err[k - 1][l];
                out[k][l] = out[k - 1][l];
            }
        if (order > 0)
            for (int l = 0; l < kLanes; ++l) {
                err[0][l] = error[l];
                out[0][l] = weighted[l];
            }
    }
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
    float tapError[2 * kMaxTap + 1][2 * kMaxTap + 1];
    float bound = 1e30f;
    for (int c1 = -kMaxTap; c1 <= kMaxTap; ++c1)
        for (int c2 = -kMaxTap; c2 <= kMaxTap; ++c2) {
            const float worst = LargestTapError(x, n, c1, c2, static_cast<float>(first), 0.0f, 2.0f, 1e30f);
            tapError[c1 + kMaxTap][c2 + kMaxTap] = worst;
            bound = std::min(bound, worst);
        }
    int center = kTableSize - 1;
    for (int i = 0; i < kTableSize; ++i)
        if (static_cast<float>(thresholds[i]) >= bound) {
            center = i;
            break;
        }

    WeightingFilter& filter = g_md4.Filter();
    const int lo = std::max(0, center - kStepsBelow), hi = std::min(kTableSize - 1, center + kStepsAbove);
    std::vector<S_Md4Trial> trials;
    for (int c1 = -kMaxTap; c1 <= kMaxTap; ++c1)
        for (int c2 = -kMaxTap; c2 <= kMaxTap; ++c2)
            for (int index = lo; index <= hi; ++index) trials.push_back({c1, c2, index});

    // The winner is the first trial, in this order, with the smallest cost: one after another,
    // each trial is dropped once its cost passes the best so far and wins only below it. A trial
    // dropped against the cost of any finished trial cannot have won either, so the trials may be
    // run in any order: those of the taps that follow the input best (at steps near
    // the expected one) first make the bound tight early, and the rest
    // are dropped within a few samples. The choice is then made in the order above.
    std::vector<float> costs(trials.size(), kTrialDropped);
    std::vector<size_t> runOrder(trials.size());
    for (size_t t = 0; t < trials.size(); ++t) runOrder[t] = t;
    const auto likeliness = [&](size_t t) {
        const S_Md4Trial& c = trials[t];
        return std::make_pair(tapError[c.c1 + kMaxTap][c.c2 + kMaxTap], std::abs(c.index - center));
    };
    std::stable_sort(runOrder.begin(), runOrder.end(), [&](size_t a, size_t b) { return likeliness(a) < likeliness(b); });
    RunMd4Trials(x, n, high, first, filter, trials, runOrder, steps, costs);
    float best = 1e30f;
    size_t winner = trials.size();
    for (size_t t = 0; t < trials.size(); ++t)
        if (costs[t] < best) {
            best = costs[t];
            winner = t;
        }
    // The winner once more, for its codes and the filter state it leaves. Taps (0, 0) never
    // leave the range, so some trial always succeeds; without one the frame codes zeros.
    int bestIndex = center, best1 = 0, best2 = 0;
    std::vector<int16_t> bestCodes(static_cast<size_t>(n), 0);
    if (winner < trials.size()) {
        bestIndex = trials[winner].index;
        best1 = trials[winner].c1;
        best2 = trials[winner].c2;
        int last = 0;
        RunTapTrial(x, n, Md4Trial(steps[bestIndex], high, first), 1e30f, filter, bestCodes.data(), &last,
                    [best1, best2](int s1, int s2, bool& ok) { return Md4Prediction(best1, best2, s1, s2, ok); });
    }

    codes[0] = static_cast<int16_t>(high < 0 ? 0x80 | -high : high);
    for (int i = 1; i < n; ++i) codes[i] = static_cast<int16_t>(CodeByte(bestCodes[static_cast<size_t>(i)]));
    *stepIndex = bestIndex;
    *length = n;
    *tap1Code = Md4TapCode(best1);
    *tap2Code = Md4TapCode(best2);
    g_md4.Drop();
    return flags | kKernelFrame;
}
