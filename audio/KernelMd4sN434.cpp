// The MD4S and N434 kernels: two-tap predictors in quarters on 8-bit history, 31 steps, the
// frame's first sample companded to 8 bits; taps, step and code range chosen by trial coding
// through the weighting filter.
#include <algorithm>
#include <cmath>
#include <cstdlib>
#include <vector>

#include "audio/KernelCommon.h"
#include "audio/SpeechKernels.h"

using namespace kernel_detail;

namespace {

constexpr int kCapacity = 240;
constexpr int kQueue = 10;
constexpr int kOrder = 10;
constexpr int kTableSize = 31;
constexpr int kMaxTap = 7;
constexpr int kStepsBelow = 10;
constexpr int kStepsAbove = 2;

// What differs between the two chips' frame coders.
struct QuarterTapCoder {
    int shortLength;
    int limit;  // largest magnitude of a coded value
    bool twoCodeRanges;
    // The prediction in the 16-times domain from the taps and the two high bytes; false in `ok`
    // when the chip could not form it.
    int (*predict)(int c1, int c2, int s1, int s2, bool& ok);
};

// Taps count in quarters and s1, s2 are high bytes, so c/4 × s×256 folds to 64 × (c × s). The sum
// must stay within ±1023 for `ok`. Example: c1 = 2, s1 = 100, c2 = -1, s2 = 50 gives p = 150 and a
// prediction of 9600.
int PredictMd4s(int c1, int c2, int s1, int s2, bool& ok) {
    const int p = c1 * s1 + c2 * s2;
    ok = p >= -1023 && p <= 1023;
    return 64 * p;
}

// Same sum, but the range is -1022 ... 1023 and the low bit is dropped before scaling. The
// arithmetic shift floors, so d = -3 gives -2 × 128 = -256, not -192.
int PredictN434(int c1, int c2, int s1, int s2, bool& ok) {
    const int d = c1 * s1 + c2 * s2;
    ok = d >= -1022 && d <= 1023;
    return (d >> 1) * 128;
}

// MD4S has 17-sample short frames, limit 32767 and both code ranges; N434 has 15, 32766 and only
// the first range.
constexpr QuarterTapCoder kMd4sCoder = {17, 32767, true, PredictMd4s};
constexpr QuarterTapCoder kN434Coder = {15, 32766, false, PredictN434};

struct QuarterTapState {
    KernelSkeleton skeleton;
    // Stands in for s2 at the start of a short frame; a long frame uses its own first sample
    // instead.
    int previousHigh = 0;  // high byte of the previous frame's last output
};
QuarterTapState g_md4s;
QuarterTapState g_n434;

// zeroCodeSign holds the index of the winning code range, 0 or 1.
struct QuarterTapFrame {
    int stepIndex = 0;
    int tap1 = 0;
    int tap2 = 0;
    int zeroCodeSign = 0;
};

// Codes the oldest chunk with every tap pair from -7 to 7 at up to thirteen steps and each code
// range. It keeps the trial with the least weighted cost, then commits that trial's filter, last
// high byte and codes.
QuarterTapFrame CodeFrame(QuarterTapState& st, const QuarterTapCoder& coder, int n, int16_t* codes,
                          const int32_t* thresholds, const int32_t* steps) {
    KernelSkeleton& sk = st.skeleton;
    const float* x = sk.ChunkSamples();
    const uint8_t firstByte = Compand8(static_cast<int>(x[0]));
    const int first = Expand8(firstByte);
    const int s1 = first >> 8;
    // With MD4S, n = 65 exceeds 17, so s2 = s1; n = 17 takes the previous frame's last high byte.
    const int s2 = n > coder.shortLength ? s1 : st.previousHigh;

    // The lowest LargestTapError over all 225 tap pairs; the current bound is passed along to each
    // call.
    float bound = 1e30f;
    for (int c1 = -kMaxTap; c1 <= kMaxTap; ++c1)
        for (int c2 = -kMaxTap; c2 <= kMaxTap; ++c2)
            bound = std::min(bound, LargestTapError(x, n, c1, c2, static_cast<float>(first),
                                                    static_cast<float>(s2 * 256), 4.0f, bound));
    // The first step whose threshold reaches the bound, or the last entry if none does.
    int center = kTableSize - 1;
    for (int i = 0; i < kTableSize; ++i)
        if (static_cast<float>(thresholds[i]) >= bound) {
            center = i;
            break;
        }

    WeightingFilter& filter = sk.Filter();
    WeightingFilter bestFilter = filter;
    QuarterTapFrame frame;
    frame.stepIndex = center;
    float best = 1e30f;
    int bestLast = first;
    std::vector<int16_t> trialCodes(static_cast<size_t>(n), 0), bestCodes(static_cast<size_t>(n), 0);
    // Steps from ten below to two above the center, kept within 0 ... 30. Example: center 5 gives
    // 0 ... 7, and center 29 gives 19 ... 30.
    const int lo = std::max(0, center - kStepsBelow), hi = std::min(kTableSize - 1, center + kStepsAbove);
    const int ranges = coder.twoCodeRanges ? 2 : 1;
    for (int c1 = -kMaxTap; c1 <= kMaxTap; ++c1)
        for (int c2 = -kMaxTap; c2 <= kMaxTap; ++c2) {
            auto predict = [&coder, c1, c2](int a, int b, bool& ok) { return coder.predict(c1, c2, a, b, ok); };
            for (int index = lo; index <= hi; ++index)
                for (int range = 0; range < ranges; ++range) {
                    TapTrial trial;
                    trial.step = steps[index];
                    // Range 0 is -8 ... 7 for MD4S and -7 ... 7 for N434; range 1 is -7 ... 8.
                    trial.codeMin = range == 0 ? (coder.twoCodeRanges ? -8 : -7) : -7;
                    trial.codeMax = range == 0 ? 7 : 8;
                    trial.limit = coder.limit;
                    trial.s1 = s1;
                    trial.s2 = s2;
                    trial.firstValue = first;
                    // Each trial starts from the filter as the previous frame left it, so trials
                    // cannot disturb one another.
                    WeightingFilter f = filter;
                    int last = first;
                    const float cost = RunTapTrial(x, n, trial, best, f, trialCodes.data(), &last, predict);
                    // Strict comparison: among equal costs the earliest trial in loop order wins.
                    if (cost < best) {
                        best = cost;
                        frame = {index, c1, c2, range};
                        bestLast = last;
                        // A swap, not a copy; the old best buffer becomes the next trial's
                        // scratch.
                        bestCodes.swap(trialCodes);
                        bestFilter = f;
                    }
                }
        }
    filter = bestFilter;
    st.previousHigh = bestLast >> 8;
    // Slot 0 carries the companded first sample, not a code.
    codes[0] = firstByte;
    for (int i = 1; i < n; ++i) codes[i] = bestCodes[static_cast<size_t>(i)];
    return frame;
}

}  // namespace

// Must run before a stream's first chunk; it clears the skeleton and the carried high byte.
void Md4sInit() {
    g_md4s.skeleton.Init(kCapacity, kQueue, kOrder, 0.9f, 0.5f);
    g_md4s.previousHigh = 0;
}

// Returns only the append flags until the skeleton is ready. Then it codes the oldest buffered
// chunk, fills the outputs, drops that chunk and adds kKernelFrame. A chunkLength of 0 drains what
// is left.
int Md4sAnalyseFrame(int* stepIndex, int* length, int16_t* codes, int chunkLength, const int32_t* chunk,
                     const int32_t* thresholds, const int32_t* steps, int* tapA, int* tapB, int* zeroCodeSign) {
    KernelSkeleton& sk = g_md4s.skeleton;
    const int flags = sk.Append(chunkLength, chunk);
    if (!sk.Ready(chunkLength > 0, false)) return flags;
    sk.Analyse(0);
    const int n = sk.Oldest().length;
    const QuarterTapFrame f = CodeFrame(g_md4s, kMd4sCoder, n, codes, thresholds, steps);
    *stepIndex = f.stepIndex;
    *length = n;
    *tapA = f.tap1;
    *tapB = f.tap2;
    *zeroCodeSign = f.zeroCodeSign;
    sk.Drop();
    return flags | kKernelFrame;
}

void N434Md4InitAnalysis() {
    g_n434.skeleton.Init(kCapacity, kQueue, kOrder, 0.9f, 0.5f);
    g_n434.previousHigh = 0;
}

int N434Md4AnalyseFrame(int* stepIndex, int* length, int16_t* codes, int chunkLength, const int32_t* chunk,
                        const int32_t* thresholds, const int32_t* steps, int* tap1, int* tap2) {
    KernelSkeleton& sk = g_n434.skeleton;
    const int flags = sk.Append(chunkLength, chunk);
    if (!sk.Ready(chunkLength > 0, false)) return flags;
    sk.Analyse(0);
    const int n = sk.Oldest().length;
    const QuarterTapFrame f = CodeFrame(g_n434, kN434Coder, n, codes, thresholds, steps);
    *stepIndex = f.stepIndex;
    *length = n;
    *tap1 = f.tap1;
    *tap2 = f.tap2;
    sk.Drop();
    return flags | kKernelFrame;
}

// Replays the N434 prediction with s2 starting at previousHigh and fails at the first sum outside
// -1022 ... 1023. An empty frame passes and leaves lastHigh untouched.
bool N434CheckFrame(const int16_t* codes, int length, int tap1, int tap2, int step, int previousHigh, int* lastHigh) {
    if (length <= 0) return true;
    int s1 = Expand8(static_cast<uint8_t>(codes[0])) >> 8;
    int s2 = previousHigh;
    for (int i = 1; i < length; ++i) {
        const int d = tap1 * s1 + tap2 * s2;
        if (d < -1022 || d > 1023) return false;
        // Matches PredictN434; the result is not clamped here.
        const int value = step * codes[i] + (d >> 1) * 128;
        s2 = s1;
        s1 = value >> 8;
    }
    if (lastHigh) *lastHigh = s1;
    return true;
}
