// The skeleton every speech analysis kernel shares: the sample buffer with its 48-sample history,
// the queue of pending chunks, the LPC analysis of the buffered window and the perceptual
// weighting filter W(z) = A(z/g1) / A(z/g2). Private to the kernel sources.
#pragma once

#include <algorithm>
#include <array>
#include <cmath>
#include <cstdint>
#include <vector>

#include "audio/SpeechKernels.h"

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

// Answers the value clamped to lo ... hi.
inline int ClampInt(int v, int lo, int hi) { return v < lo ? lo : (v > hi ? hi : v); }

// Rounds half away from zero for the predictors' halving and quartering.
inline int RoundHalfAway(int p, int divisor) {
    return p >= 0 ? (p + divisor / 2) / divisor : -((-p + divisor / 2) / divisor);
}

// One trial of a two-tap frame coder: codes the samples x[1 .. n-1] after the frame's first value
// with taps (c1, c2) and one step, through a copy of the weighting filter, and answers the sum of
// the squared weighted errors. The trial is abandoned (answering kTrialDropped) once the sum passes
// `bound`, when `predict` refuses the history or when no code keeps the value inside +-limit.
// `predict(s1, s2, ok)` answers the prediction in the 16-times domain from the high bytes of the two
// previous values. codes[i] receives the code of sample i.
constexpr float kTrialDropped = 3e38f;

struct TapTrial {
    int step = 0;
    int codeMin = 0;
    int codeMax = 0;
    int limit = 32766;
    int s1 = 0;  // high byte of the frame's first value
    int s2 = 0;  // high byte of the value before it
    int firstValue = 0;
};

// static_cast<int>(std::lround(t)) without the library call in the range codes come from.
inline int RoundedCode(float t) {
    if (!(std::fabs(t) < 8388608.0f)) return static_cast<int>(std::lround(t));
    const int whole = static_cast<int>(t);
    const float rest = t - static_cast<float>(whole);  // exact below 2^23
    return rest >= 0.5f ? whole + 1 : (rest <= -0.5f ? whole - 1 : whole);
}

template <class Predict>
float RunTapTrial(const float* x, int n, const TapTrial& t, float bound, WeightingFilter& filter, int16_t* codes,
                  int* lastValue, Predict predict) {
    float cost = 0.0f;
    float y = filter.Step(x[0] - static_cast<float>(t.firstValue));
    cost += y * y;
    if (cost > bound) return kTrialDropped;
    int s1 = t.s1, s2 = t.s2;
    int value = t.firstValue;
    for (int i = 1; i < n; ++i) {
        bool ok = true;
        const int p = predict(s1, s2, ok);
        if (!ok) return kTrialDropped;
        const float target = x[i] + filter.StateTerm() - static_cast<float>(p);
        int code = RoundedCode(target / static_cast<float>(t.step));
        code = ClampInt(code, t.codeMin, t.codeMax);
        value = p + code * t.step;
        while (value > t.limit && code > t.codeMin) value = p + --code * t.step;
        while (value < -t.limit && code < t.codeMax) value = p + ++code * t.step;
        if (value > t.limit || value < -t.limit) return kTrialDropped;
        y = filter.Step(x[i] - static_cast<float>(value));
        cost += y * y;
        if (cost > bound) return kTrialDropped;
        codes[i] = static_cast<int16_t>(code);
        s2 = s1;
        s1 = value >> 8;
    }
    *lastValue = value;
    return cost;
}

// The largest prediction error of taps (c1, c2) over x[1 .. n-1], with y[0] = first and
// y[-1] = before, predicting (c1 y[i-1] + c2 y[i-2]) / divisor from the input itself.
inline float LargestTapError(const float* x, int n, int c1, int c2, float first, float before, float divisor,
                             float bound) {
    float worst = 0.0f;
    float y1 = first, y2 = before;
    for (int i = 1; i < n && worst < bound; ++i) {
        const float e = std::fabs(x[i] - (c1 * y1 + c2 * y2) / divisor);
        if (e > worst) worst = e;
        y2 = y1;
        y1 = x[i];
    }
    return worst;
}

}  // namespace kernel_detail
