// The skeleton every speech analysis kernel shares: the sample buffer with its 48-sample history,
// the queue of pending chunks, the LPC analysis of the buffered window and the perceptual
// weighting filter W(z) = A(z/g1) / A(z/g2). Private to the kernel sources.
#pragma once

#include <algorithm>
#include <array>
#include <atomic>
#include <cmath>
#include <cstdint>
#include <type_traits>
#include <vector>

#include "audio/kernels/SpeechKernels.h"

namespace kernel_detail {

constexpr int kMaxOrder = 12;

// W(z) = A(z/g1) / A(z/g2) applied to the coding error, one sample per Step. Copying the object
// saves its state, so candidates can be tried and the state restored.
class WeightingFilter {
public:
    void SetPowers(int order, float gamma1, float gamma2);
    // New coefficients a[0..order] (a[0] is taken as 1); the history stays.
    void SetCoefficients(const float* a);
    void Clear();

    // The part of the next output that the history alone contributes: the output for an error e
    // is e + StateTerm().
    float StateTerm() const {
        float s = 0.0f;
        for (int k = 0; k < m_order; ++k) s += m_num[k] * m_err[k] - m_den[k] * m_out[k];
        return s;
    }
    // Filters one error sample and answers the weighted error.
    float Step(float error) {
        const float y = error + StateTerm();
        for (int k = m_order - 1; k > 0; --k) {
            m_err[k] = m_err[k - 1];
            m_out[k] = m_out[k - 1];
        }
        if (m_order > 0) {
            m_err[0] = error;
            m_out[0] = y;
        }
        return y;
    }

    // For searches that run several trials side by side on copies of the state.
    int Order() const { return m_order; }
    const float* Numerator() const { return m_num.data(); }
    const float* Denominator() const { return m_den.data(); }
    const float* ErrorHistory() const { return m_err.data(); }
    const float* OutputHistory() const { return m_out.data(); }
    // Takes the history such a trial left (most recent first, Order() values each).
    void SetHistory(const float* err, const float* out) {
        std::copy(err, err + m_order, m_err.begin());
        std::copy(out, out + m_order, m_out.begin());
    }

private:
    int m_order = 0;
    std::array<float, kMaxOrder> m_pow1{}, m_pow2{};
    std::array<float, kMaxOrder> m_num{}, m_den{};  // a[k+1] g1^(k+1), a[k+1] g2^(k+1)
    std::array<float, kMaxOrder> m_err{}, m_out{};  // most recent first
};

struct PendingChunk {
    int length = 0;
    int blockMode = 0;
    int stepIndex = 0;
    int roundingType = 0;
};

// Buffer, queue and LPC state of one kernel.
class KernelSkeleton {
public:
    void Init(int capacity, int queueMax, int order, float gamma1, float gamma2);

    // Step 1 of a call: appends the chunk when it is given and fits. Answers kKernelAccepted or 0.
    int Append(int length, const int32_t* chunk, int blockMode = 0, int stepIndex = 0, int roundingType = 0);
    // Step 2: true when the oldest chunk is to be coded now. `lookahead` asks for 160 samples
    // behind the chunk (the NewADPCM rule) instead of 160 in all.
    bool Ready(bool inputGiven, bool lookahead) const;
    // Steps 3 and 4: LPC on the 160 samples from `start` and the weighting filter built from it.
    void Analyse(int start);
    // The LPC of Analyse(starts[0]), Analyse(starts[1]), ... in turn (count at most
    // kMaxAnalyses), the windows worked out side by side: a[w] receives the coefficients the
    // w-th would give the filter, and the fallback is left as after the last. The filter is not
    // touched (SetCoefficients(a[w]) builds it as the w-th call would). `wideVectors` (where the
    // processor has 512-bit ones) gives the same numbers faster.
    static constexpr int kMaxAnalyses = 16;
    using Lpc = std::array<float, kMaxOrder + 1>;
    void AnalyseSeveral(const int* starts, int count, Lpc* a, bool wideVectors);
    // Step 6: drops the oldest chunk; its last 48 samples stay as history.
    void Drop();

    const PendingChunk& Oldest() const { return m_queue.front(); }
    const PendingChunk& Queue(int i) const { return m_queue[static_cast<size_t>(i)]; }
    // The oldest chunk's samples start here.
    const float* ChunkSamples() const { return m_buffer.data() + kKernelHistory; }
    const float* Buffer() const { return m_buffer.data(); }
    int Fill() const { return m_fill; }
    WeightingFilter& Filter() { return m_filter; }
    const WeightingFilter& FilterState() const { return m_filter; }
    int Queued() const { return static_cast<int>(m_queue.size()); }
    // The coefficients an analysis falls back on when its own fail.
    const float* PreviousCoefficients() const { return m_previous.data(); }
    const float* Coefficients() const { return m_current.data(); }

private:
    int m_order = 10;
    int m_queueMax = 10;
    std::array<float, kAnalysisWindow> m_window{};
    std::vector<float> m_buffer;
    int m_fill = kKernelHistory;
    std::vector<PendingChunk> m_queue;
    std::array<float, kMaxOrder + 1> m_current{}, m_previous{};
    WeightingFilter m_filter;
};

// Fills the skeleton's share of a kernel's state mark (Mark::fill, queued, errors, outputs,
// previous, history): what is buffered and queued, the weighting filter's histories and the LPC
// an analysis falls back on, for a kernel of the mark's order.
template <class Mark>
void MarkSkeleton(const KernelSkeleton& sk, Mark& m) {
    constexpr size_t order = std::extent_v<decltype(Mark::errors)>;
    static_assert(std::extent_v<decltype(Mark::outputs)> == order &&
                  std::extent_v<decltype(Mark::previous)> == order + 1 &&
                  std::extent_v<decltype(Mark::history)> == kKernelHistory);
    m.fill = sk.Fill();
    m.queued = sk.Queued();
    std::copy_n(sk.FilterState().ErrorHistory(), order, m.errors);
    std::copy_n(sk.FilterState().OutputHistory(), order, m.outputs);
    std::copy_n(sk.PreviousCoefficients(), order + 1, m.previous);
    std::copy_n(sk.Buffer(), kKernelHistory, m.history);
}

// MarkSkeleton and the lengths of the chunks queued, for a kernel of order 10.
inline void MarkQueuedSkeleton(const KernelSkeleton& sk, S_QueuedKernelMark& m) {
    MarkSkeleton(sk, m);
    for (int i = 0; i < sk.Queued(); ++i) m.lengths[i] = sk.Queue(i).length;
}

// Answers the value clamped to lo ... hi.
inline int ClampInt(int v, int lo, int hi) { return v < lo ? lo : (v > hi ? hi : v); }

// Rounds half away from zero for the predictors' halving and quartering.
inline int RoundHalfAway(int p, int divisor) {
    return p >= 0 ? (p + divisor / 2) / divisor : -((-p + divisor / 2) / divisor);
}

// Which build of a kernel's vector loops runs: the wide one where the processor has its
// instructions, unless the plain one is asked for (both give the same bits).
class WideLaneChoice {
public:
    explicit WideLaneChoice(bool here) : m_here(here), m_use(here) {}
    bool Wide() const { return m_use.load(std::memory_order_relaxed); }
    // Asks for the wide build (granted only where the processor has it) or the plain one;
    // answers which one runs now.
    bool Choose(bool wide) {
        m_use = wide && m_here;
        return m_use;
    }

private:
    const bool m_here;
    std::atomic<bool> m_use;
};

}  // namespace kernel_detail
