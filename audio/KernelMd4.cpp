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

    float bound = 1e30f;
    for (int c1 = -kMaxTap; c1 <= kMaxTap; ++c1)
        for (int c2 = -kMaxTap; c2 <= kMaxTap; ++c2)
            bound = std::min(bound, LargestTapError(x, n, c1, c2, static_cast<float>(first), 0.0f, 2.0f, bound));
    int center = kTableSize - 1;
    for (int i = 0; i < kTableSize; ++i)
        if (static_cast<float>(thresholds[i]) >= bound) {
            center = i;
            break;
        }

    WeightingFilter& filter = g_md4.Filter();
    float best = 1e30f;
    int bestIndex = center, best1 = 0, best2 = 0;
    std::vector<int16_t> trialCodes(static_cast<size_t>(n), 0), bestCodes(static_cast<size_t>(n), 0);
    WeightingFilter bestFilter = filter;
    const int lo = std::max(0, center - kStepsBelow), hi = std::min(kTableSize - 1, center + kStepsAbove);
    for (int c1 = -kMaxTap; c1 <= kMaxTap; ++c1)
        for (int c2 = -kMaxTap; c2 <= kMaxTap; ++c2) {
            auto predict = [c1, c2](int s1, int s2, bool& ok) {
                const int p = RoundHalfAway(c2 * s2, 2) + RoundHalfAway(c1 * s1, 2);
                ok = p >= -kPredictionLimit && p <= kPredictionLimit;
                return p * 256;
            };
            for (int index = lo; index <= hi; ++index) {
                TapTrial trial;
                trial.step = steps[index];
                trial.codeMin = -kLargestCode;
                trial.codeMax = kLargestCode;
                trial.s1 = high;
                trial.s2 = 0;
                trial.firstValue = first;
                WeightingFilter f = filter;
                int last = 0;
                const float cost = RunTapTrial(x, n, trial, best, f, trialCodes.data(), &last, predict);
                if (cost < best) {
                    best = cost;
                    bestIndex = index;
                    best1 = c1;
                    best2 = c2;
                    bestCodes.swap(trialCodes);
                    bestFilter = f;
                }
            }
        }
    // Taps (0, 0) never leave the range, so some trial always succeeds.
    filter = bestFilter;

    codes[0] = static_cast<int16_t>(high < 0 ? 0x80 | -high : high);
    for (int i = 1; i < n; ++i) codes[i] = static_cast<int16_t>(CodeByte(bestCodes[static_cast<size_t>(i)]));
    *stepIndex = bestIndex;
    *length = n;
    *tap1Code = Md4TapCode(best1);
    *tap2Code = Md4TapCode(best2);
    g_md4.Drop();
    return flags | kKernelFrame;
}
