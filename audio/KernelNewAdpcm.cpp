// The NewADPCM kernel: the 4-bit ADPCM stream of the chips, each code chosen among all sixteen by
// its weighted error. The LPC is redone for every 64-sample sub-block on the window that begins
// 48 samples before it, so a chunk waits until 160 samples are buffered behind it.
#include <cmath>

#include "audio/KernelCommon.h"
#include "audio/SpeechKernels.h"

using namespace kernel_detail;

namespace {

constexpr int kCapacity = 2210;
constexpr int kQueue = 100;
constexpr int kOrder = 12;
constexpr int kSubBlock = 64;
constexpr int kStepCount = 64;
constexpr int kMinimum = -2048;
constexpr int kMaximum = 2047;
constexpr float kOutOfRange = 1e6f;
constexpr int16_t kIndexAdjust[8] = {-1, -1, -1, -1, 2, 4, 6, 8};

struct NewAdpcmState {
    KernelSkeleton skeleton;
    int predicted = 0;
    int stepIndex = 0;
};
NewAdpcmState g_newAdpcm;

int StepOf(int index) { return (8 + index % 8) << (index / 8); }

// The reconstruction delta of a nibble at a step (not clamped).
int Delta(int nibble, int step) {
    int d = step >> 3;
    if (nibble & 1) d += step >> 2;
    if (nibble & 2) d += step >> 1;
    if (nibble & 4) d += step;
    return (nibble & 8) ? -d : d;
}

}  // namespace

void NewAdpcmInit() {
    g_newAdpcm.skeleton.Init(kCapacity, kQueue, kOrder, 0.95f, 0.55f);
    g_newAdpcm.predicted = 0;
    g_newAdpcm.stepIndex = 0;
}

int NewAdpcmAnalyse(int* stepIndex, int* length, int16_t* codes, int chunkLength, const int32_t* chunk) {
    NewAdpcmState& st = g_newAdpcm;
    KernelSkeleton& sk = st.skeleton;
    if (chunkLength > kNewAdpcmMaxChunk) return 0;
    const int flags = sk.Append(chunkLength, chunk, 0, st.stepIndex);
    if (!sk.Ready(chunkLength > 0, true)) return flags;

    const int n = sk.Oldest().length;
    const float* x = sk.ChunkSamples();
    *stepIndex = st.stepIndex;
    WeightingFilter& filter = sk.Filter();
    int subBlockEnd = n % kSubBlock;
    if (subBlockEnd == 0) subBlockEnd = kSubBlock;
    for (int i = 0; i < n; ++i) {
        if (i == 0 || i == subBlockEnd) {
            sk.Analyse(i);  // buffer position kKernelHistory + i, less the 48 samples in front
            if (i != 0) subBlockEnd += kSubBlock;
        }
        const int step = StepOf(st.stepIndex);
        const float stateTerm = filter.StateTerm();
        float best = kOutOfRange;
        int bestCode = -8;
        for (int code = -8; code <= 7; ++code) {
            const int v = st.predicted + Delta(code & 15, step);
            const float w = (v < kMinimum || v > kMaximum) ? kOutOfRange
                                                          : std::fabs(x[i] - static_cast<float>(v) + stateTerm);
            if (w < best) {
                best = w;
                bestCode = code;
            }
        }
        const int nibble = bestCode & 15;
        st.predicted += Delta(nibble, step);
        st.stepIndex = ClampInt(st.stepIndex + kIndexAdjust[nibble & 7], 0, kStepCount - 1);
        filter.Step(x[i] - static_cast<float>(st.predicted));
        codes[i] = static_cast<int16_t>(bestCode);
    }

    *length = n;
    sk.Drop();
    return flags | kKernelFrame;
}
