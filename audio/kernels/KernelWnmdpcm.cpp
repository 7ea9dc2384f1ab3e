// The WNMDPCM kernel: one step per frame from the largest difference, then per sample the code
// -15 ... 15 whose weighted error is smallest.
#include <algorithm>
#include <cmath>
#include <cstdlib>

#include "audio/kernels/KernelCommon.h"
#include "audio/kernels/SpeechKernels.h"

using namespace kernel_detail;

namespace {

constexpr int kCapacity = 240;
constexpr int kQueue = 10;
constexpr int kOrder = 10;
constexpr float kGamma1 = 0.9f;
constexpr int kTableSize = 16;
constexpr int kLargestCode = 15;
constexpr int kValueLimit = 32766;  // reconstructions are pulled back inside +-32766
constexpr int kPullBackSteps = 3;
// Starting score for the code search. A code replaces it only with a smaller weighted error, so if
// no code scores below 1e6, code 0 is kept.
constexpr float kNoCandidate = 1e6f;

struct WnmdpcmState {
    KernelSkeleton skeleton;
    int last = 0;  // reconstruction of the previous sample
};
WnmdpcmState g_wnmdpcm;

// Block mode 2 stores the frame's first value; its precision follows the rounding type.
int RoundFirstValue(int value, int roundingType) {
    // Rounds to a multiple of unit = 2^(16 - type), halves upward. For example, with type 9 the
    // unit is 128, and a value of 300 becomes floor(364 / 128) * 128 = 256. A result outside the
    // 16-bit range is then stepped back by whole units.
    if (roundingType < 5 || roundingType > 12) return value;
    const int unit = 1 << (16 - roundingType);
    int rounded = static_cast<int>(std::floor((value + unit / 2) / static_cast<double>(unit))) * unit;
    while (rounded > 32767) rounded -= unit;
    while (rounded < -32768) rounded += unit;
    return rounded;
}

// Five-bit sign and magnitude: -5 becomes 16 | 5 = 21, and 0 stays 0.
int SignMagnitude5(int code) { return code < 0 ? (16 | -code) : code; }

}  // namespace

void WnmdpcmInit() {
    g_wnmdpcm.skeleton.Init(kCapacity, kQueue, kOrder, kGamma1, 0.5f);
    g_wnmdpcm.last = 0;
}

int WnmdpcmFindStep(int largestDifference, const int32_t* thresholds, int tableSize) {
    for (int i = 0; i < tableSize; ++i)
        if (thresholds[i] >= largestDifference) return i;
    return tableSize - 1;
}

int WnmdpcmLastValue() { return g_wnmdpcm.last; }

void WnmdpcmSetLastValue(int value) { g_wnmdpcm.last = value; }

int WnmdpcmProcess(int* stepIndex, int* length, int16_t* codes, int chunkLength, const int32_t* chunk,
                   const int32_t* thresholds, const int32_t* steps, int blockMode, int roundingType) {
    WnmdpcmState& st = g_wnmdpcm;
    KernelSkeleton& sk = st.skeleton;
    const bool inputGiven = chunkLength > 0;
    int flags = sk.Append(chunkLength, chunk, blockMode, 0, roundingType);
    // When no frame is due, only the Append flags go back, so the caller still learns whether the
    // chunk was taken.
    if (!sk.Ready(inputGiven, false)) return flags;

    sk.Analyse(0);
    const PendingChunk chunkInfo = sk.Oldest();
    const int n = chunkInfo.length;
    const float* x = sk.ChunkSamples();
    const bool storeFirst = chunkInfo.blockMode == 2;
    const int rounding = chunkInfo.roundingType;

    // The frame's one step comes from its largest jump between truncated samples. The first jump
    // is measured from the previous frame's last reconstruction, clamped to +-32767.
    int largest = 0;
    int previous = ClampInt(st.last, -32767, 32767);
    for (int i = 0; i < n; ++i) {
        const int v = static_cast<int>(x[i]);
        largest = std::max(largest, std::abs(v - previous));
        previous = v;
    }
    const int index = WnmdpcmFindStep(largest, thresholds, kTableSize);
    const int step = steps[index];

    WeightingFilter& filter = sk.Filter();
    int value = st.last;
    for (int i = 0; i < n; ++i) {
        const bool first = storeFirst && i == 0;
        // Captures value by reference, so every candidate is built on the reconstruction of the
        // sample just before. In block mode 2 the first sample's candidates are rounded as stored.
        auto candidate = [&](int code) {
            const int v = value + code * step;
            return first ? RoundFirstValue(v, rounding) : v;
        };
        const float stateTerm = filter.StateTerm();
        float best = kNoCandidate;
        int bestCode = 0;
        // Strict < keeps the lowest code among equal scores. StateTerm is read before Step, so
        // every code is judged against the same filter history.
        for (int code = -kLargestCode; code <= kLargestCode; ++code) {
            const float w = std::fabs(x[i] - static_cast<float>(candidate(code)) + stateTerm);
            if (w < best) {
                best = w;
                bestCode = code;
            }
        }
        int v = candidate(bestCode);
        // At most three codes are moved back, so v can stay outside +-32766.
        for (int k = 0; k < kPullBackSteps && v > kValueLimit && bestCode > -kLargestCode; ++k)
            v = candidate(--bestCode);
        for (int k = 0; k < kPullBackSteps && v < -kValueLimit && bestCode < kLargestCode; ++k)
            v = candidate(++bestCode);
        filter.Step(x[i] - static_cast<float>(v));
        // In block mode 2 the first entry holds the rounded value itself, not a code.
        codes[i] = static_cast<int16_t>(first ? v : SignMagnitude5(bestCode));
        value = v;
    }
    st.last = value;

    *stepIndex = index;
    *length = n;
    sk.Drop();
    return flags | kKernelFrame;
}
