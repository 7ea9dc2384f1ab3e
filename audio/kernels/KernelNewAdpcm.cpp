// The NewADPCM kernel: the 4-bit ADPCM stream of the chips, each code chosen among all sixteen by
// its weighted error. The LPC is redone for every 64-sample sub-block on the window that begins
// 48 samples before it, so a chunk waits until 160 samples are buffered behind it.
// GCC 12 takes the undefined lanes of some 512-bit intrinsics for uninitialised values.
#pragma GCC diagnostic push
#pragma GCC diagnostic ignored "-Wmaybe-uninitialized"
#include <immintrin.h>
#pragma GCC diagnostic pop

#include <algorithm>
#include <atomic>
#include <cstring>

#include "audio/dsp/ChipAdpcm.h"
#include "audio/kernels/KernelCommon.h"
#include "audio/kernels/SpeechKernels.h"

using namespace kernel_detail;

namespace {

constexpr int kCapacity = 2210;
constexpr int kQueue = 100;
constexpr int kOrder = 12;
constexpr int kSubBlock = 64;
constexpr int kMinimum = -2048;
constexpr int kMaximum = 2047;
constexpr float kOutOfRange = 1e6f;
constexpr auto& kIndexAdjust = kChipAdpcmIndexAdjust;

struct NewAdpcmState {
    KernelSkeleton skeleton;
    int predicted = 0;
    int stepIndex = 0;
};

constexpr int StepOf(int index) { return ChipAdpcmStep(index); }
constexpr int Delta(int nibble, int step) { return ChipAdpcmNibbleDelta(nibble, step); }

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
// Terms 1 ... 11 of the state term, in three groups of four lanes (the last lane stays 0).
constexpr int kRestLanes = 12;

// The code deltas as floats, and the step index after each code from each step index, in lane order.
struct LaneTables {
    alignas(64) float delta[kNewAdpcmSteps][kCodes] = {};
    alignas(64) int32_t next[kNewAdpcmSteps][kCodes] = {};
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

// The LPC of a chunk's sub-blocks, worked out before its coding (the analysis depends on the
// input alone, and the windows go faster side by side). The first sub-block is the chunk's
// length modulo 64 (64 when that is 0) long, the others 64.
class SubBlockLpc {
public:
    SubBlockLpc(KernelSkeleton& sk, int n, bool wideVectors) : m_filter(sk.Filter()) {
        int starts[KernelSkeleton::kMaxAnalyses];
        int count = 0;
        m_end = n % kSubBlock == 0 ? kSubBlock : n % kSubBlock;
        starts[count++] = 0;  // buffer position kKernelHistory, less the 48 samples in front
        for (int at = m_end; at < n; at += kSubBlock) starts[count++] = at;
        sk.AnalyseSeveral(starts, count, m_lpc, wideVectors);
        m_first = m_end;
        m_count = count;
        m_filter.SetCoefficients(m_lpc[0].data());
    }
    // True where sample i + 1 starts a sub-block: the filter then has that sub-block's LPC.
    bool NextBefore(int i) {
        if (i + 1 != m_end) return false;
        m_filter.SetCoefficients(m_lpc[++m_block].data());
        m_end += kSubBlock;
        return true;
    }
    int Count() const { return m_count; }
    const float* Lpc(int block) const { return m_lpc[block].data(); }
    int FirstEnd() const { return m_first; }

private:
    WeightingFilter& m_filter;
    KernelSkeleton::Lpc m_lpc[KernelSkeleton::kMaxAnalyses];
    int m_block = 0;
    int m_end = 0;
    int m_first = 0;
    int m_count = 0;
};

// Codes the oldest chunk's n samples. Per sample, every candidate's weighted error is
// y = (x - v) + s, where s is the filter's state term; the next sample's state term, sum over k
// of num[k] e[-k] - den[k] y[-k] added up from k = 0, is worked out for all sixteen candidates
// while the search picks one, so the pick and the 12-term sum behind it overlap instead of
// following each other. Every lane does the scalar filter's operations in its order, so the
// codes and the filter history are the same bit for bit.
//
// A stream holds one chunk's coding between samples, so that the coding of two chunks (of two
// kernels) can go step by step side by side: each pick waits on the one before it in its own
// stream only, and the two chains of waits overlap.
// The chunk a stream codes and where its results go.
struct S_StreamChunk {
    S_StreamChunk(NewAdpcmState& state, const float* samples, int count, int16_t* out, bool wideVectors)
        : st(state), sk(state.skeleton), lpc(state.skeleton, count, wideVectors), x(samples), n(count), codes(out) {}
    NewAdpcmState& st;
    KernelSkeleton& sk;
    SubBlockLpc lpc;
    const float* x;
    int n;
    int16_t* codes;
};

// A stream's values after the pick of `lane`: the picked lane's again, by its operations.
template <class Hot>
inline __attribute__((always_inline)) void Picked(Hot& h, int lane, float xNext, const float* laneNext) {
    const float delta = kLanes.delta[h.stepIndex][lane];
    const float error = h.ahead - delta;
    h.errors.Push(error);
    h.outputs.Push(error + h.s);
    h.predicted += delta;
    h.ahead = xNext - delta;
    h.stepIndex = kLanes.next[h.stepIndex][lane];
    h.s = laneNext[lane];
}

// What a stream's search changes every sample, kept in registers through the loop (nothing else
// sees it while the loop runs).
struct S_NarrowHot {
    HistoryWindow errors, outputs;
    float s, predicted, ahead;
    int stepIndex, i;
};

class NarrowStream {
public:
    NarrowStream(NewAdpcmState& st, const float* x, int n, int16_t* codes, S_NarrowHot& h)
        : m_c(st, x, n, codes, false) {
        WeightingFilter& filter = m_c.sk.Filter();
        h.errors.Load(filter.ErrorHistory());
        h.outputs.Load(filter.OutputHistory());
        m_coef.Load(filter);
        h.s = filter.StateTerm();
        // Values, deltas and errors are whole numbers far below 2^24, so they are exact as
        // floats and x - (p + d) may be worked out as (x - p) - d.
        h.predicted = static_cast<float>(st.predicted);
        h.stepIndex = st.stepIndex;
        h.ahead = x[0] - h.predicted;  // x - p of the sample being coded
        h.i = 0;
    }
    bool Done(const S_NarrowHot& h) const { return h.i >= m_c.n; }
    void Finish(const S_NarrowHot& h) {
        m_c.st.predicted = static_cast<int>(h.predicted);
        m_c.st.stepIndex = h.stepIndex;
        float e[kOrder], y[kOrder];
        h.errors.Store(e);
        h.outputs.Store(y);
        m_c.sk.Filter().SetHistory(e, y);
    }

    inline __attribute__((always_inline)) void Step(S_NarrowHot& h) {
        const int i = h.i;
        const bool more = i + 1 < m_c.n;
        // The next state term is the next sub-block's where it starts one.
        if (more && m_c.lpc.NextBefore(i)) m_coef.Load(m_c.sk.Filter());
        const __m128 absMask = _mm_castsi128_ps(_mm_set1_epi32(0x7FFFFFFF));
        const __m128 outOfRange = _mm_set1_ps(kOutOfRange);
        const __m128 below = _mm_set1_ps(static_cast<float>(kMinimum));
        const __m128 above = _mm_set1_ps(static_cast<float>(kMaximum));

        const float* deltas = kLanes.delta[h.stepIndex];
        const __m128 ps = _mm_set1_ps(h.predicted);
        const __m128 xp = _mm_set1_ps(h.ahead);
        const __m128 ss = _mm_set1_ps(h.s);
        // x - p of the next sample, for every candidate's x - v there.
        const float xNext = (more ? m_c.x[i + 1] : 0.0f) - h.predicted;
        __m128 err[kGroups], out[kGroups], w[kGroups];
        for (int g = 0; g < kGroups; ++g) {
            const __m128 d = _mm_load_ps(deltas + 4 * g);
            const __m128 v = _mm_add_ps(ps, d);
            const __m128 outside = _mm_or_ps(_mm_cmplt_ps(v, below), _mm_cmpgt_ps(v, above));
            err[g] = _mm_sub_ps(xp, d);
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
                rest[g] = _mm_sub_ps(_mm_mul_ps(_mm_load_ps(m_coef.numRest + 4 * g), h.errors.lanes[g]),
                                     _mm_mul_ps(_mm_load_ps(m_coef.denRest + 4 * g), h.outputs.lanes[g]));
            const __m128 terms[kOrder - 1] = {Broadcast<3>(rest[2]), Broadcast<2>(rest[2]), Broadcast<1>(rest[2]),
                                              Broadcast<0>(rest[2]), Broadcast<3>(rest[1]), Broadcast<2>(rest[1]),
                                              Broadcast<1>(rest[1]), Broadcast<0>(rest[1]), Broadcast<3>(rest[0]),
                                              Broadcast<2>(rest[0]), Broadcast<1>(rest[0])};  // terms 1 ... 11
            // The scalar sum starts from 0 + term 0; leaving the 0 out can only turn a -0 into a
            // +0 while the sum is zero, and (x - v) + s is then the same either way.
            const __m128 num0 = _mm_set1_ps(m_coef.num0);
            const __m128 den0 = _mm_set1_ps(m_coef.den0);
            __m128 sum[kGroups];
            for (int g = 0; g < kGroups; ++g) sum[g] = _mm_sub_ps(_mm_mul_ps(num0, err[g]), _mm_mul_ps(den0, out[g]));
            for (const __m128& term : terms)
                for (int g = 0; g < kGroups; ++g) sum[g] = _mm_add_ps(sum[g], term);
            for (int g = 0; g < kGroups; ++g) _mm_store_ps(m_laneNext + 4 * g, sum[g]);
        }
        __m128 least = _mm_min_ps(_mm_min_ps(w[0], w[1]), _mm_min_ps(w[2], w[3]));
        least = _mm_min_ps(least, _mm_shuffle_ps(least, least, _MM_SHUFFLE(1, 0, 3, 2)));
        least = _mm_min_ps(least, _mm_shuffle_ps(least, least, _MM_SHUFFLE(2, 3, 0, 1)));
        unsigned mask = 0;
        for (int g = 0; g < kGroups; ++g)
            mask |= static_cast<unsigned>(_mm_movemask_ps(_mm_cmpeq_ps(w[g], least))) << (4 * g);
        const int lane = __builtin_ctz(mask);

        Picked(h, lane, xNext, m_laneNext);
        m_c.codes[i] = static_cast<int16_t>(lane - 8);
        h.i = i + 1;
    }

private:
    S_StreamChunk m_c;
    Coefficients m_coef;
    alignas(16) float m_laneNext[kCodes];
};

#define NEWADPCM_WIDE __attribute__((target("avx512f")))

// What a wide stream's search changes every sample, in registers through the loop (nothing
// else sees it while the loop runs).
// The last twelve errors (or outputs) in lanes 4 ... 15, oldest first.
struct S_WideWindow {
    __m512 lanes;
    // Drops the oldest lane and appends `value` as lane 15.
    NEWADPCM_WIDE void Push(float value) {
        lanes = _mm512_castsi512_ps(
            _mm512_alignr_epi32(_mm512_castps_si512(_mm512_set1_ps(value)), _mm512_castps_si512(lanes), 1));
    }
};

struct S_WideHot {
    S_WideWindow errors, outputs;
    __m512 numRest, denRest;
    float num0, den0, s, predicted, ahead;
    int stepIndex, i, subBlockEnd, block;
};

// NarrowStream with all sixteen candidates in one 512-bit register: fewer operations a sample,
// and the pick (one compare into a lane mask) a few steps shorter. The same operations lane by
// lane, so the same bits.
class WideStream {
public:
    NEWADPCM_WIDE WideStream(NewAdpcmState& st, const float* x, int n, int16_t* codes, S_WideHot& h)
        : m_c(st, x, n, codes, true) {
        // Every sub-block's filter coefficients in the search's lanes, ahead of the loop.
        WeightingFilter& filter = m_c.sk.Filter();
        for (int b = m_c.lpc.Count() - 1; b >= 0; --b) {
            filter.SetCoefficients(m_c.lpc.Lpc(b));
            alignas(64) float num[16] = {}, den[16] = {};
            for (int k = 1; k < kOrder; ++k) {
                num[16 - k] = filter.Numerator()[k];
                den[16 - k] = filter.Denominator()[k];
            }
            m_coef[b] = {_mm512_load_ps(num), _mm512_load_ps(den), filter.Numerator()[0], filter.Denominator()[0]};
        }
        h.errors.lanes = LoadHistory(filter.ErrorHistory());
        h.outputs.lanes = LoadHistory(filter.OutputHistory());
        h.block = 0;
        Load(h);
        h.s = filter.StateTerm();
        h.predicted = static_cast<float>(st.predicted);
        h.stepIndex = st.stepIndex;
        h.ahead = x[0] - h.predicted;
        h.i = 0;
        h.subBlockEnd = m_c.lpc.FirstEnd();
    }
    bool Done(const S_WideHot& h) const { return h.i >= m_c.n; }
    NEWADPCM_WIDE void Finish(const S_WideHot& h) {
        m_c.st.predicted = static_cast<int>(h.predicted);
        m_c.st.stepIndex = h.stepIndex;
        float e[kOrder], y[kOrder];
        StoreHistory(h.errors.lanes, e);
        StoreHistory(h.outputs.lanes, y);
        WeightingFilter& filter = m_c.sk.Filter();
        filter.SetHistory(e, y);
        filter.SetCoefficients(m_c.lpc.Lpc(m_c.lpc.Count() - 1));  // as the last sub-block left it
    }

    NEWADPCM_WIDE inline void Step(S_WideHot& h) {
        const int i = h.i;
        const bool more = i + 1 < m_c.n;
        // The next state term is the next sub-block's where it starts one.
        if (more && i + 1 == h.subBlockEnd) {
            ++h.block;
            Load(h);
            h.subBlockEnd += kSubBlock;
        }
        const __m512 outOfRange = _mm512_set1_ps(kOutOfRange);
        const __m512 d = _mm512_load_ps(kLanes.delta[h.stepIndex]);
        const __m512 v = _mm512_add_ps(_mm512_set1_ps(h.predicted), d);
        const __mmask16 outside =
            static_cast<__mmask16>(_mm512_cmp_ps_mask(v, _mm512_set1_ps(static_cast<float>(kMinimum)), _CMP_LT_OS) |
                                   _mm512_cmp_ps_mask(v, _mm512_set1_ps(static_cast<float>(kMaximum)), _CMP_GT_OS));
        const __m512 err = _mm512_sub_ps(_mm512_set1_ps(h.ahead), d);
        const float xNext = (more ? m_c.x[i + 1] : 0.0f) - h.predicted;
        const __m512 out = _mm512_add_ps(err, _mm512_set1_ps(h.s));
        const __m512 size = _mm512_abs_ps(out);
        const __mmask16 keep =
            static_cast<__mmask16>(_mm512_cmp_ps_mask(size, outOfRange, _CMP_LT_OS) & ~static_cast<unsigned>(outside));
        const __m512 w = _mm512_mask_blend_ps(keep, outOfRange, size);
        if (more) {
            _mm512_store_ps(m_rest, _mm512_sub_ps(_mm512_mul_ps(h.numRest, h.errors.lanes),
                                                  _mm512_mul_ps(h.denRest, h.outputs.lanes)));
            // Read back from memory, each term broadcast by the load itself: cheaper than the
            // in-register permutes the compiler would put in its place.
            asm("" : "+m"(m_rest));
            __m512 sum =
                _mm512_sub_ps(_mm512_mul_ps(_mm512_set1_ps(h.num0), err), _mm512_mul_ps(_mm512_set1_ps(h.den0), out));
            for (int k = 1; k < kOrder; ++k) sum = _mm512_add_ps(sum, _mm512_set1_ps(m_rest[16 - k]));
            _mm512_store_ps(m_laneNext, sum);
        }
        // The least cost in every lane.
        __m512 least = _mm512_min_ps(w, _mm512_shuffle_f32x4(w, w, _MM_SHUFFLE(1, 0, 3, 2)));
        least = _mm512_min_ps(least, _mm512_shuffle_f32x4(least, least, _MM_SHUFFLE(2, 3, 0, 1)));
        least = _mm512_min_ps(least, _mm512_permute_ps(least, _MM_SHUFFLE(1, 0, 3, 2)));
        least = _mm512_min_ps(least, _mm512_permute_ps(least, _MM_SHUFFLE(2, 3, 0, 1)));
        const int lane = __builtin_ctz(static_cast<unsigned>(_mm512_cmp_ps_mask(w, least, _CMP_EQ_OQ)));

        Picked(h, lane, xNext, m_laneNext);
        m_c.codes[i] = static_cast<int16_t>(lane - 8);
        h.i = i + 1;
    }

private:
    struct S_Coefficients {
        __m512 numRest, denRest;
        float num0, den0;
    };
    // The current sub-block's coefficients.
    NEWADPCM_WIDE void Load(S_WideHot& h) const {
        const S_Coefficients& c = m_coef[h.block];
        h.numRest = c.numRest;
        h.denRest = c.denRest;
        h.num0 = c.num0;
        h.den0 = c.den0;
    }
    // The history, newest first, into lanes 15 ... 4 (lanes 0 ... 3 are 0): term k (k = 1 ...
    // 11) of the next state term meets lane 16 - k.
    NEWADPCM_WIDE static __m512 LoadHistory(const float* newestFirst) {
        alignas(64) float v[16] = {};
        for (int k = 0; k < kOrder; ++k) v[15 - k] = newestFirst[k];
        return _mm512_load_ps(v);
    }
    NEWADPCM_WIDE static void StoreHistory(__m512 lanes, float* newestFirst) {
        alignas(64) float v[16];
        _mm512_store_ps(v, lanes);
        for (int k = 0; k < kOrder; ++k) newestFirst[k] = v[15 - k];
    }

    S_StreamChunk m_c;
    S_Coefficients m_coef[KernelSkeleton::kMaxAnalyses];
    alignas(64) float m_rest[16];
    alignas(64) float m_laneNext[kCodes];
};

struct S_Chunk {
    NewAdpcmState* st;
    const float* x;
    int n;
    int16_t* codes;
};

// One chunk, or two chunks of two kernels side by side (the longer one goes on alone at the end).
template <class Stream, class Hot>
inline void CodeStreams(const S_Chunk& a, const S_Chunk* b) {
    Hot ha, hb;
    Stream sa(*a.st, a.x, a.n, a.codes, ha);
    if (b == nullptr) {
        while (!sa.Done(ha)) sa.Step(ha);
        return sa.Finish(ha);
    }
    Stream sb(*b->st, b->x, b->n, b->codes, hb);
    while (!sa.Done(ha) && !sb.Done(hb)) {
        sa.Step(ha);
        sb.Step(hb);
    }
    while (!sa.Done(ha)) sa.Step(ha);
    sa.Finish(ha);
    while (!sb.Done(hb)) sb.Step(hb);
    sb.Finish(hb);
}

void CodeNarrow(const S_Chunk& a, const S_Chunk* b) { CodeStreams<NarrowStream, S_NarrowHot>(a, b); }

// Built for the wider vectors: everything the loop calls is taken in (the steps need the wider
// vectors, so they cannot be taken in by a loop built without them).
NEWADPCM_WIDE __attribute__((flatten)) void CodeWide(const S_Chunk& a, const S_Chunk* b) {
    CodeStreams<WideStream, S_WideHot>(a, b);
}

WideLaneChoice g_wideLanes(__builtin_cpu_supports("avx512f"));

void CodeChunks(const S_Chunk& a, const S_Chunk* b) { (g_wideLanes.Wide() ? CodeWide : CodeNarrow)(a, b); }

}  // namespace

struct NewAdpcmKernel::State : NewAdpcmState {};

NewAdpcmKernel::NewAdpcmKernel() : m_state(new State) {}

NewAdpcmKernel::~NewAdpcmKernel() { delete m_state; }

void NewAdpcmKernel::Init() {
    m_state->skeleton.Init(kCapacity, kQueue, kOrder, 0.95f, 0.55f);
    m_state->predicted = 0;
    m_state->stepIndex = 0;
}

int NewAdpcmKernel::Take(int chunkLength, const int32_t* chunk) {
    KernelSkeleton& sk = m_state->skeleton;
    if (chunkLength > kNewAdpcmMaxChunk) return 0;
    const int flags = sk.Append(chunkLength, chunk, 0, m_state->stepIndex);
    return sk.Ready(chunkLength > 0, true) ? flags | kKernelFrame : flags;
}

namespace {

// The oldest chunk of a kernel to code now, and where its frame goes.
S_Chunk DueChunk(NewAdpcmState& st, int* stepIndex, int* length, int16_t* codes) {
    *stepIndex = st.stepIndex;
    *length = st.skeleton.Oldest().length;
    return {&st, st.skeleton.ChunkSamples(), *length, codes};
}

}  // namespace

void NewAdpcmKernel::Code(int* stepIndex, int* length, int16_t* codes) {
    CodeChunks(DueChunk(*m_state, stepIndex, length, codes), nullptr);
    m_state->skeleton.Drop();
}

void NewAdpcmKernel::CodeSideBySide(NewAdpcmKernel& a, int* stepIndexA, int* lengthA, int16_t* codesA,
                                    NewAdpcmKernel& b, int* stepIndexB, int* lengthB, int16_t* codesB) {
    const S_Chunk second = DueChunk(*b.m_state, stepIndexB, lengthB, codesB);
    CodeChunks(DueChunk(*a.m_state, stepIndexA, lengthA, codesA), &second);
    a.m_state->skeleton.Drop();
    b.m_state->skeleton.Drop();
}

int NewAdpcmKernel::Analyse(int* stepIndex, int* length, int16_t* codes, int chunkLength, const int32_t* chunk) {
    const int flags = Take(chunkLength, chunk);
    if (flags & kKernelFrame) Code(stepIndex, length, codes);
    return flags;
}

static_assert(kOrder == std::size(NewAdpcmKernel::Mark{}.errors));

NewAdpcmKernel::Mark NewAdpcmKernel::StateMark() const {
    const KernelSkeleton& sk = m_state->skeleton;
    Mark m;
    m.predicted = m_state->predicted;
    m.stepIndex = m_state->stepIndex;
    MarkSkeleton(sk, m);
    return m;
}

bool NewAdpcmKernel::Mark::operator==(const Mark& other) const {
    // Bit for bit: a -0 where the other has +0 counts as a difference.
    return std::memcmp(this, &other, sizeof(Mark)) == 0;
}

namespace {
NewAdpcmKernel g_newAdpcm;
}  // namespace

NewAdpcmKernel& NewAdpcmProcessKernel() { return g_newAdpcm; }

void NewAdpcmInit() { g_newAdpcm.Init(); }

bool NewAdpcmWideLanes(bool use) { return g_wideLanes.Choose(use); }

int NewAdpcmAnalyse(int* stepIndex, int* length, int16_t* codes, int chunkLength, const int32_t* chunk) {
    return g_newAdpcm.Analyse(stepIndex, length, codes, chunkLength, chunk);
}
