// The NewADPCM kernel: the 4-bit ADPCM stream of the chips, each code chosen among all sixteen by
// its weighted error. The LPC is redone for every 64-sample sub-block on the window that begins
// 48 samples before it, so a chunk waits until 160 samples are buffered behind it.
#include <emmintrin.h>

#include <algorithm>
#include <cstring>

#include "audio/KernelCommon.h"
#include "audio/SpeechKernels.h"

using namespace kernel_detail;

namespace {

constexpr int kCapacity = 2210;
constexpr int kQueue = 100;
constexpr int kOrder = 12;
constexpr int kSubBlock = 64;
constexpr int kStepCount = kNewAdpcmSteps;
constexpr int kMinimum = -2048;
constexpr int kMaximum = 2047;
constexpr float kOutOfRange = 1e6f;
constexpr int16_t kIndexAdjust[8] = {-1, -1, -1, -1, 2, 4, 6, 8};

struct NewAdpcmState {
    KernelSkeleton skeleton;
    int predicted = 0;
    int stepIndex = 0;
};

constexpr int StepOf(int index) { return (8 + index % 8) << (index / 8); }

// The reconstruction delta of a nibble at a step (not clamped).
constexpr int Delta(int nibble, int step) {
    int d = step >> 3;
    if (nibble & 1) d += step >> 2;
    if (nibble & 2) d += step >> 1;
    if (nibble & 4) d += step;
    return (nibble & 8) ? -d : d;
}

constexpr std::array<std::array<int32_t, 16>, kNewAdpcmSteps> MakeDeltas() {
    std::array<std::array<int32_t, 16>, kNewAdpcmSteps> table{};
    for (int i = 0; i < kNewAdpcmSteps; ++i)
        for (int nibble = 0; nibble < 16; ++nibble) table[i][nibble] = Delta(nibble, StepOf(i));
    return table;
}

// The search tries the sixteen codes in four groups of four lanes; lane c holds code c - 8, so
// the lowest lane among equal errors is the code the scan from -8 upwards kept. Lanes 0-7 are
// the nibbles 8-15 and lanes 8-15 the nibbles 0-7.
constexpr int kCodes = 16;
constexpr int kGroups = kCodes / 4;
constexpr int NibbleGroup(int laneGroup) { return laneGroup ^ 2; }
// Terms 1 ... 11 of the state term, in three groups of four lanes (the last lane stays 0).
constexpr int kRestLanes = 12;

// The code deltas as floats, and the step index after each code from each step index, in lane order.
struct LaneTables {
    alignas(16) float delta[kNewAdpcmSteps][kCodes] = {};
    alignas(16) int32_t next[kNewAdpcmSteps][kCodes] = {};
    constexpr LaneTables() {
        for (int i = 0; i < kNewAdpcmSteps; ++i)
            for (int c = 0; c < kCodes; ++c) {
                delta[i][c] = static_cast<float>(Delta(c ^ 8, StepOf(i)));
                const int index = i + kIndexAdjust[(c ^ 8) & 7];
                next[i][c] = index < 0 ? 0 : (index > kNewAdpcmSteps - 1 ? kNewAdpcmSteps - 1 : index);
            }
    }
};
constexpr LaneTables kLanes;

}  // namespace

alignas(64) constexpr std::array<std::array<int32_t, 16>, kNewAdpcmSteps> kNewAdpcmDeltas = MakeDeltas();

namespace {

// The weighting filter's coefficients, copied out after each analysis: term 0 apart, and terms
// 11 ... 1 in lanes 1 ... 11 (lane 0 is spare, 0), so they meet a history window oldest first.
struct Coefficients {
    float num0 = 0.0f, den0 = 0.0f;
    alignas(16) float numRest[kRestLanes] = {};
    alignas(16) float denRest[kRestLanes] = {};
    void Load(const WeightingFilter& filter) {
        num0 = filter.Numerator()[0];
        den0 = filter.Denominator()[0];
        for (int k = 1; k < kOrder; ++k) {
            numRest[kOrder - k] = filter.Numerator()[k];
            denRest[kOrder - k] = filter.Denominator()[k];
        }
    }
};

// The last twelve errors (or outputs) in three registers, oldest in lane 0, newest in lane 11.
// Kept in registers rather than read back from memory, where a vector read of values just
// written one by one would wait for the writes to land.
struct HistoryWindow {
    __m128 lanes[kRestLanes / 4];
    // Newest first, as the filter keeps them.
    void Load(const float* newestFirst) {
        alignas(16) float v[kRestLanes];
        for (int k = 0; k < kOrder; ++k) v[kOrder - 1 - k] = newestFirst[k];
        for (int g = 0; g < kRestLanes / 4; ++g) lanes[g] = _mm_load_ps(v + 4 * g);
    }
    void Store(float* newestFirst) const {
        alignas(16) float v[kRestLanes];
        for (int g = 0; g < kRestLanes / 4; ++g) _mm_store_ps(v + 4 * g, lanes[g]);
        for (int k = 0; k < kOrder; ++k) newestFirst[k] = v[kOrder - 1 - k];
    }
    // Drops the oldest value and appends `value` as the newest.
    void Push(float value) {
        const __m128i a = _mm_castps_si128(lanes[0]), b = _mm_castps_si128(lanes[1]), c = _mm_castps_si128(lanes[2]);
        lanes[0] = _mm_castsi128_ps(_mm_or_si128(_mm_srli_si128(a, 4), _mm_slli_si128(b, 12)));
        lanes[1] = _mm_castsi128_ps(_mm_or_si128(_mm_srli_si128(b, 4), _mm_slli_si128(c, 12)));
        lanes[2] = _mm_castsi128_ps(
            _mm_or_si128(_mm_srli_si128(c, 4), _mm_slli_si128(_mm_castps_si128(_mm_set_ss(value)), 12)));
    }
};

// Lane `lane` of v in every lane.
template <int lane>
__m128 Broadcast(__m128 v) {
    return _mm_shuffle_ps(v, v, _MM_SHUFFLE(lane, lane, lane, lane));
}

// Codes the oldest chunk's n samples. Per sample, every candidate's weighted error is
// y = (x - v) + s, where s is the filter's state term; the next sample's state term, sum over k
// of num[k] e[-k] - den[k] y[-k] added up from k = 0, is worked out for all sixteen candidates
// while the search picks one, so the pick and the 12-term sum behind it overlap instead of
// following each other. Every lane does the scalar filter's operations in its order, so the
// codes and the filter history are the same bit for bit.
void CodeChunk(NewAdpcmState& st, const float* x, int n, int16_t* codes) {
    KernelSkeleton& sk = st.skeleton;
    WeightingFilter& filter = sk.Filter();
    HistoryWindow errors, outputs;
    errors.Load(filter.ErrorHistory());
    outputs.Load(filter.OutputHistory());
    int subBlockEnd = n % kSubBlock;
    if (subBlockEnd == 0) subBlockEnd = kSubBlock;
    sk.Analyse(0);  // buffer position kKernelHistory, less the 48 samples in front
    Coefficients coef;
    coef.Load(filter);
    float s = filter.StateTerm();

    const __m128 absMask = _mm_castsi128_ps(_mm_set1_epi32(0x7FFFFFFF));
    const __m128 outOfRange = _mm_set1_ps(kOutOfRange);
    const __m128 below = _mm_set1_ps(static_cast<float>(kMinimum));
    const __m128 above = _mm_set1_ps(static_cast<float>(kMaximum));
    alignas(16) float laneError[kCodes], laneOutput[kCodes], laneNext[kCodes], laneAhead[kCodes];
    // Values, deltas and errors are whole numbers far below 2^24, so they are exact as floats and
    // x - (p + d) may be worked out as (x - p) - d.
    float predicted = static_cast<float>(st.predicted);
    int stepIndex = st.stepIndex;
    float ahead = x[0] - predicted;  // x - p of the sample being coded
    for (int i = 0; i < n; ++i) {
        const bool more = i + 1 < n;
        // The analysis depends on the input alone: the next sub-block's may run ahead.
        if (more && i + 1 == subBlockEnd) {
            sk.Analyse(i + 1);
            coef.Load(filter);
            subBlockEnd += kSubBlock;
        }

        const float* deltas = kLanes.delta[stepIndex];
        const __m128 ps = _mm_set1_ps(predicted);
        const __m128 xp = _mm_set1_ps(ahead);
        const __m128 ss = _mm_set1_ps(s);
        // x - p of the next sample for every candidate, ready before the pick.
        const __m128 xNext = _mm_set1_ps((more ? x[i + 1] : 0.0f) - predicted);
        __m128 err[kGroups], out[kGroups], w[kGroups];
        for (int g = 0; g < kGroups; ++g) {
            const __m128 d = _mm_load_ps(deltas + 4 * g);
            const __m128 v = _mm_add_ps(ps, d);
            const __m128 outside = _mm_or_ps(_mm_cmplt_ps(v, below), _mm_cmpgt_ps(v, above));
            err[g] = _mm_sub_ps(xp, d);
            _mm_store_ps(laneAhead + 4 * g, _mm_sub_ps(xNext, d));
            out[g] = _mm_add_ps(err[g], ss);
            const __m128 size = _mm_and_ps(out[g], absMask);
            // An error that is not below the out-of-range cost (or not a number) never wins.
            const __m128 keep = _mm_andnot_ps(outside, _mm_cmplt_ps(size, outOfRange));
            w[g] = _mm_or_ps(_mm_and_ps(keep, size), _mm_andnot_ps(keep, outOfRange));
        }
        if (more) {
            // Terms 11 ... 1 of the next state term come from the history alone.
            __m128 rest[kRestLanes / 4];
            for (int g = 0; g < kRestLanes / 4; ++g)
                rest[g] = _mm_sub_ps(_mm_mul_ps(_mm_load_ps(coef.numRest + 4 * g), errors.lanes[g]),
                                     _mm_mul_ps(_mm_load_ps(coef.denRest + 4 * g), outputs.lanes[g]));
            const __m128 terms[kOrder - 1] = {
                Broadcast<3>(rest[2]), Broadcast<2>(rest[2]), Broadcast<1>(rest[2]), Broadcast<0>(rest[2]),
                Broadcast<3>(rest[1]), Broadcast<2>(rest[1]), Broadcast<1>(rest[1]), Broadcast<0>(rest[1]),
                Broadcast<3>(rest[0]), Broadcast<2>(rest[0]), Broadcast<1>(rest[0])};  // terms 1 ... 11
            // The scalar sum starts from 0 + term 0; leaving the 0 out can only turn a -0 into a
            // +0 while the sum is zero, and (x - v) + s is then the same either way.
            const __m128 num0 = _mm_set1_ps(coef.num0);
            const __m128 den0 = _mm_set1_ps(coef.den0);
            __m128 sum[kGroups];
            for (int g = 0; g < kGroups; ++g) sum[g] = _mm_sub_ps(_mm_mul_ps(num0, err[g]), _mm_mul_ps(den0, out[g]));
            for (const __m128& term : terms)
                for (int g = 0; g < kGroups; ++g) sum[g] = _mm_add_ps(sum[g], term);
            for (int g = 0; g < kGroups; ++g) _mm_store_ps(laneNext + 4 * g, sum[g]);
        }
        __m128 least = _mm_min_ps(_mm_min_ps(w[0], w[1]), _mm_min_ps(w[2], w[3]));
        least = _mm_min_ps(least, _mm_shuffle_ps(least, least, _MM_SHUFFLE(1, 0, 3, 2)));
        least = _mm_min_ps(least, _mm_shuffle_ps(least, least, _MM_SHUFFLE(2, 3, 0, 1)));
        unsigned mask = 0;
        for (int g = 0; g < kGroups; ++g)
            mask |= static_cast<unsigned>(_mm_movemask_ps(_mm_cmpeq_ps(w[g], least))) << (4 * g);
        const int lane = __builtin_ctz(mask);
        for (int g = 0; g < kGroups; ++g) {
            _mm_store_ps(laneError + 4 * g, err[g]);
            _mm_store_ps(laneOutput + 4 * g, out[g]);
        }

        predicted += deltas[lane];
        ahead = laneAhead[lane];
        stepIndex = kLanes.next[stepIndex][lane];
        errors.Push(laneError[lane]);
        outputs.Push(laneOutput[lane]);
        s = laneNext[lane];
        codes[i] = static_cast<int16_t>(lane - 8);
    }
    st.predicted = static_cast<int>(predicted);
    st.stepIndex = stepIndex;
    float e[kOrder], y[kOrder];
    errors.Store(e);
    outputs.Store(y);
    filter.SetHistory(e, y);
}

}  // namespace

struct NewAdpcmKernel::State : NewAdpcmState {};

NewAdpcmKernel::NewAdpcmKernel() : m_state(new State) {}

NewAdpcmKernel::~NewAdpcmKernel() { delete m_state; }

void NewAdpcmKernel::Init() {
    m_state->skeleton.Init(kCapacity, kQueue, kOrder, 0.95f, 0.55f);
    m_state->predicted = 0;
    m_state->stepIndex = 0;
}

int NewAdpcmKernel::Analyse(int* stepIndex, int* length, int16_t* codes, int chunkLength, const int32_t* chunk) {
    NewAdpcmState& st = *m_state;
    KernelSkeleton& sk = st.skeleton;
    if (chunkLength > kNewAdpcmMaxChunk) return 0;
    const int flags = sk.Append(chunkLength, chunk, 0, st.stepIndex);
    if (!sk.Ready(chunkLength > 0, true)) return flags;

    const int n = sk.Oldest().length;
    const float* x = sk.ChunkSamples();
    *stepIndex = st.stepIndex;
    CodeChunk(st, x, n, codes);

    *length = n;
    sk.Drop();
    return flags | kKernelFrame;
}

NewAdpcmKernel::Mark NewAdpcmKernel::StateMark() const {
    const KernelSkeleton& sk = m_state->skeleton;
    Mark m;
    m.predicted = m_state->predicted;
    m.stepIndex = m_state->stepIndex;
    m.fill = sk.Fill();
    m.queued = sk.Queued();
    std::copy(sk.FilterState().ErrorHistory(), sk.FilterState().ErrorHistory() + kOrder, m.errors);
    std::copy(sk.FilterState().OutputHistory(), sk.FilterState().OutputHistory() + kOrder, m.outputs);
    std::copy(sk.PreviousCoefficients(), sk.PreviousCoefficients() + kOrder + 1, m.previous);
    std::copy(sk.Buffer(), sk.Buffer() + kKernelHistory, m.history);
    return m;
}

bool NewAdpcmKernel::Mark::operator==(const Mark& other) const {
    // Bit for bit: a -0 where the other has +0 counts as a difference.
    return std::memcmp(this, &other, sizeof(Mark)) == 0;
}

namespace {
NewAdpcmKernel g_newAdpcm;
}  // namespace

void NewAdpcmInit() { g_newAdpcm.Init(); }

int NewAdpcmAnalyse(int* stepIndex, int* length, int16_t* codes, int chunkLength, const int32_t* chunk) {
    return g_newAdpcm.Analyse(stepIndex, length, codes, chunkLength, chunk);
}
