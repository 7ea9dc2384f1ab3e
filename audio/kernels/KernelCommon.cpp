// Analysis functions shared by the speech kernels: window, autocorrelation, Levinson recursion,
// weighting filter, buffer skeleton and the frame-length choosers of the MD4S and N434 coders.
#pragma GCC diagnostic push
#pragma GCC diagnostic ignored "-Wmaybe-uninitialized"
#include <immintrin.h>
#pragma GCC diagnostic pop

#include <algorithm>
#include <cmath>
#include <cstdlib>
#include <cstring>

#include "audio/kernels/KernelCommon.h"
#include "audio/kernels/KernelTapLanes.h"
#include "audio/kernels/SpeechKernels.h"

namespace {

constexpr double kPi = 3.14159265358979323846;

constexpr int kChooserSpan = 65;   // samples a chooser looks at
constexpr int kChooserGroup = 15;  // four groups of 15 over its first 60 samples

}  // namespace

const int32_t kMd4sSteps[kMd4sTableSize] = {64,   128,  192,  256,  384,  512,  640,  768,  896,  1024, 1152,
                                            1280, 1408, 1536, 1664, 1792, 1920, 2048, 2176, 2304, 2432, 2560,
                                            2688, 2816, 2944, 3072, 3264, 3456, 3648, 3904, 4160};
// Each MD4S threshold is 7.5 times its step.
const int32_t kMd4sThresholds[kMd4sTableSize] = {
    480,   960,   1440,  1920,  2880,  3840,  4800,  5760,  6720,  7680,  8640,  9600,  10560, 11520, 12480, 13440,
    14400, 15360, 16320, 17280, 18240, 19200, 20160, 21120, 22080, 23040, 24480, 25920, 27360, 29280, 31200};
const int32_t kN434Thresholds[kN434TableSize] = {
    883,   1765,  2648,  3531,  4414,  5296,  6179,  7062,  7945,  8827,  9710,  10593, 11476, 12358, 13241, 14124,
    15007, 15889, 16772, 17655, 18538, 19420, 20303, 21186, 22068, 22951, 23834, 24717, 25599, 26482, 27365};
const int32_t kN434Steps[kN434TableSize] = {128,  256,  384,  512,  640,  768,  896,  1024, 1152, 1280, 1408,
                                            1536, 1664, 1792, 1920, 2048, 2176, 2304, 2432, 2560, 2688, 2816,
                                            2944, 3072, 3200, 3328, 3456, 3584, 3712, 3840, 3968};

void HammingWindow160(float* window) {
    for (int i = 0; i < kAnalysisWindow; ++i)
        window[i] = static_cast<float>(0.54 - 0.46 * std::cos(2.0 * kPi * i / (kAnalysisWindow - 1)));
}

bool Autocorrelation(const float* x, int order, float* r) {
    // All lags at once: every lag still sums its products in rising j, so each r[k] is the sum
    // it always was, but the sixteen running sums no longer wait on one another. The products
    // past the window's end meet zeros, and adding a zero product to a sum that started at +0
    // leaves it as it was.
    constexpr int kLanes = 16;
    static_assert(kernel_detail::kMaxOrder < kLanes);
    alignas(16) float padded[kAnalysisWindow + kLanes] = {};
    std::copy(x, x + kAnalysisWindow, padded);
    __m128 sums[kLanes / 4];
    for (__m128& sum : sums) sum = _mm_setzero_ps();
    for (int j = 0; j < kAnalysisWindow; ++j) {
        const __m128 xj = _mm_set1_ps(x[j]);
        for (int g = 0; g < kLanes / 4; ++g)
            sums[g] = _mm_add_ps(sums[g], _mm_mul_ps(xj, _mm_loadu_ps(padded + j + 4 * g)));
    }
    alignas(16) float lags[kLanes];
    for (int g = 0; g < kLanes / 4; ++g) _mm_store_ps(lags + 4 * g, sums[g]);
    std::copy(lags, lags + order + 1, r);
    if (r[0] <= 0.1f) {
        for (int k = 1; k <= order; ++k) r[k] = 0.0f;
        return false;
    }
    for (int k = 1; k <= order; ++k) r[k] /= r[0];
    r[0] = 1.0f;
    return true;
}

bool LevinsonDurbin(const float* r, int order, float* a) {
    float alpha[kernel_detail::kMaxOrder + 1] = {};
    float next[kernel_detail::kMaxOrder + 1] = {};
    float error = r[0];
    for (int i = 1; i <= order; ++i) {
        float partial = r[i];
        for (int j = 1; j < i; ++j) partial -= alpha[j] * r[i - j];
        // A reflection coefficient of magnitude 0.999 or more makes the synthesis filter unstable.
        if (std::fabs(partial) >= 0.999f * error) return false;
        const float k = partial / error;
        for (int j = 1; j < i; ++j) next[j] = alpha[j] - k * alpha[i - j];
        for (int j = 1; j < i; ++j) alpha[j] = next[j];
        alpha[i] = k;
        error *= 1.0f - k * k;
    }
    a[0] = 1.0f;
    for (int k = 1; k <= order; ++k) a[k] = -alpha[k];
    return true;
}

int ChooseFrameLengthFromIndexes(int hi, int lo, int k, int shortLength) {
    return k + hi / 16 < hi - lo ? shortLength : kChooserSpan;
}

namespace {

int FirstThresholdAtLeast(float error, const int32_t* thresholds, int size) {
    for (int i = 0; i < size; ++i)
        if (static_cast<float>(thresholds[i]) >= error) return i;
    return size - 1;
}

// The largest error of every quarter-tap pair over samples 2 ... 64 of the span, the pairs side
// by side (in the order c1 = pair / 15 - 7, c2 = pair % 15 - 7).
constexpr int kChooserLanes = 8;
constexpr int kChooserPairSlots = kernel_detail::TapPairSlots<7, kChooserLanes>();
__attribute__((target_clones("avx2", "default"))) void ChooserTapErrors(const float* x, float* errors) {
    kernel_detail::LargestTapErrorsIn<7, kChooserLanes>(x + 1, kChooserSpan - 1, x[1], x[0], 4.0f, errors);
}

// Both choosers: the best quarter-tap pair over the span, then the spread of the step indexes
// that its errors need in four groups.
int ChooseFrameLength(const int32_t* samples, int count, const int32_t* thresholds, int k, int shortLength) {
    float x[kChooserSpan] = {};
    for (int i = 0; i < kChooserSpan && i < count; ++i) x[i] = static_cast<float>(samples[i]);
    auto error = [&](int c1, int c2, int i) { return std::fabs(x[i] - (c1 * x[i - 1] + c2 * x[i - 2]) / 4.0f); };

    // The first pair with the smallest largest error.
    float errors[kChooserPairSlots];
    ChooserTapErrors(x, errors);
    int best = 0;
    for (int pair = 1; pair < 15 * 15; ++pair)
        if (errors[pair] < errors[best]) best = pair;
    const int b1 = best / 15 - 7, b2 = best % 15 - 7;

    int hi = 0, lo = 1 << 30;
    for (int g = 0; g < 4; ++g) {
        float worst = 0.0f;
        for (int i = std::max(2, g * kChooserGroup); i < (g + 1) * kChooserGroup; ++i)
            worst = std::max(worst, error(b1, b2, i));
        const int index = FirstThresholdAtLeast(worst, thresholds, kMd4sTableSize);
        hi = std::max(hi, index);
        lo = std::min(lo, index);
    }
    return ChooseFrameLengthFromIndexes(hi, lo, k, shortLength);
}

}  // namespace

int Md4sChooseFrameLength(const int32_t* samples, int count) {
    return ChooseFrameLength(samples, count, kMd4sThresholds, 4, 17);
}

int N434ChooseFrameLength(const int32_t* samples, int count) {
    return ChooseFrameLength(samples, count, kN434Thresholds, 7, 15);
}

namespace kernel_detail {

void WeightingFilter::SetPowers(int order, float gamma1, float gamma2) {
    m_order = std::clamp(order, 0, kMaxOrder);
    float p1 = 1.0f, p2 = 1.0f;
    for (int k = 0; k < m_order; ++k) {
        p1 *= gamma1;
        p2 *= gamma2;
        m_pow1[k] = p1;
        m_pow2[k] = p2;
    }
    m_num.fill(0.0f);
    m_den.fill(0.0f);
    Clear();
}

void WeightingFilter::SetCoefficients(const float* a) {
    for (int k = 0; k < m_order; ++k) {
        m_num[k] = a[k + 1] * m_pow1[k];
        m_den[k] = a[k + 1] * m_pow2[k];
    }
}

void WeightingFilter::Clear() {
    m_err.fill(0.0f);
    m_out.fill(0.0f);
}

void KernelSkeleton::Init(int capacity, int queueMax, int order, float gamma1, float gamma2) {
    m_order = std::clamp(order, 1, kMaxOrder);
    m_queueMax = queueMax;
    HammingWindow160(m_window.data());
    m_buffer.assign(static_cast<size_t>(capacity), 0.0f);
    m_fill = kKernelHistory;
    m_queue.clear();
    m_queue.reserve(static_cast<size_t>(queueMax));
    m_current.fill(0.0f);
    m_previous.fill(0.0f);
    m_filter.SetPowers(m_order, gamma1, gamma2);
    m_filter.SetCoefficients(m_current.data());
}

int KernelSkeleton::Append(int length, const int32_t* chunk, int blockMode, int stepIndex, int roundingType) {
    if (length <= 0 || chunk == nullptr) return 0;
    if (static_cast<int>(m_buffer.size()) - m_fill < length) return 0;
    if (static_cast<int>(m_queue.size()) >= m_queueMax) return 0;
    for (int i = 0; i < length; ++i) m_buffer[static_cast<size_t>(m_fill + i)] = static_cast<float>(chunk[i]);
    m_fill += length;
    m_queue.push_back({length, blockMode, stepIndex, roundingType});
    return kKernelAccepted;
}

bool KernelSkeleton::Ready(bool inputGiven, bool lookahead) const {
    if (m_queue.empty()) return false;
    if (!inputGiven) return m_fill > kKernelHistory;
    return lookahead ? m_fill - m_queue.front().length >= kAnalysisWindow : m_fill >= kAnalysisWindow;
}

void KernelSkeleton::Analyse(int start) {
    float windowed[kAnalysisWindow];
    for (int i = 0; i < kAnalysisWindow; ++i) {
        const size_t at = static_cast<size_t>(start + i);
        windowed[i] = (at < m_buffer.size() ? m_buffer[at] : 0.0f) * m_window[static_cast<size_t>(i)];
    }
    float r[kMaxOrder + 1];
    float a[kMaxOrder + 1];
    if (Autocorrelation(windowed, m_order, r) && LevinsonDurbin(r, m_order, a)) {
        std::copy(a, a + m_order + 1, m_current.begin());
        m_previous = m_current;
    } else {
        m_current = m_previous;
    }
    m_filter.SetCoefficients(m_current.data());
}

}  // namespace kernel_detail

namespace {

using kernel_detail::kMaxOrder;
constexpr int kBatch = kernel_detail::KernelSkeleton::kMaxAnalyses;

// Autocorrelation of up to kBatch windows side by side, lags 0 ... 15 of window w in r[w]: each
// lag summed in rising j as Autocorrelation does, four windows' sums going at once so that none
// waits on its own additions.
__attribute__((target("avx512f"))) void WideAutocorrelations(const float (*windowed)[kAnalysisWindow + 16], int count,
                                                             float (*r)[16]) {
    for (int w0 = 0; w0 < count; w0 += 4) {
        __m512 sums[4];
        for (__m512& sum : sums) sum = _mm512_setzero_ps();
        const int group = std::min(4, count - w0);
        for (int j = 0; j < kAnalysisWindow; ++j)
            for (int w = 0; w < 4; ++w)
                if (w < group)
                    sums[w] = _mm512_add_ps(sums[w], _mm512_mul_ps(_mm512_set1_ps(windowed[w0 + w][j]),
                                                                   _mm512_loadu_ps(windowed[w0 + w] + j)));
        for (int w = 0; w < group; ++w) _mm512_storeu_ps(r[w0 + w], sums[w]);
    }
}

// LevinsonDurbin of up to kBatch windows in lanes: every lane does the scalar recursion's
// operations in its order; a lane whose recursion fails goes on with numbers nobody reads.
// r[k][w] is lag k of window w; answers the lanes that succeeded as bits.
__attribute__((target_clones("avx512f", "default"))) unsigned LevinsonLanes(const float (*r)[kBatch], int order,
                                                                            float (*a)[kBatch]) {
    float alpha[kMaxOrder + 1][kBatch] = {};
    float next[kMaxOrder + 1][kBatch] = {};
    float error[kBatch], k[kBatch];
    bool failed[kBatch] = {};
    for (int w = 0; w < kBatch; ++w) error[w] = r[0][w];
    for (int i = 1; i <= order; ++i) {
        float partial[kBatch];
        for (int w = 0; w < kBatch; ++w) partial[w] = r[i][w];
        for (int j = 1; j < i; ++j)
            for (int w = 0; w < kBatch; ++w) partial[w] -= alpha[j][w] * r[i - j][w];
        for (int w = 0; w < kBatch; ++w) {
            failed[w] |= std::fabs(partial[w]) >= 0.999f * error[w];
            k[w] = partial[w] / error[w];
        }
        for (int j = 1; j < i; ++j)
            for (int w = 0; w < kBatch; ++w) next[j][w] = alpha[j][w] - k[w] * alpha[i - j][w];
        for (int j = 1; j < i; ++j)
            for (int w = 0; w < kBatch; ++w) alpha[j][w] = next[j][w];
        for (int w = 0; w < kBatch; ++w) {
            alpha[i][w] = k[w];
            error[w] *= 1.0f - k[w] * k[w];
        }
    }
    for (int w = 0; w < kBatch; ++w) {
        a[0][w] = 1.0f;
        for (int j = 1; j <= order; ++j) a[j][w] = -alpha[j][w];
    }
    unsigned ok = 0;
    for (int w = 0; w < kBatch; ++w) ok |= failed[w] ? 0u : 1u << w;
    return ok;
}

}  // namespace

namespace kernel_detail {

void KernelSkeleton::AnalyseSeveral(const int* starts, int count, Lpc* a, bool wideVectors) {
    count = std::clamp(count, 0, kMaxAnalyses);
    // Each window with room for the lags that run past its end (zeros); a window that runs past
    // the buffer meets zeros there, as in Analyse.
    alignas(64) float windowed[kMaxAnalyses][kAnalysisWindow + 16];
    for (int w = 0; w < count; ++w) {
        const int inside = std::clamp(static_cast<int>(m_buffer.size()) - starts[w], 0, kAnalysisWindow);
        const float* x = m_buffer.data() + starts[w];
        float* out = windowed[w];
        for (int i = 0; i < inside; ++i) out[i] = x[i] * m_window[static_cast<size_t>(i)];
        for (int i = inside; i < kAnalysisWindow; ++i) out[i] = 0.0f * m_window[static_cast<size_t>(i)];
        std::fill(out + kAnalysisWindow, out + kAnalysisWindow + 16, 0.0f);
    }
    float lags[kMaxAnalyses][16];
    if (wideVectors) {
        WideAutocorrelations(windowed, count, lags);
    } else {
        for (int w = 0; w < count; ++w) {
            // Autocorrelation's own sums, normalised below as it would.
            const float* padded = windowed[w];
            __m128 sums[4];
            for (__m128& sum : sums) sum = _mm_setzero_ps();
            for (int j = 0; j < kAnalysisWindow; ++j) {
                const __m128 xj = _mm_set1_ps(padded[j]);
                for (int g = 0; g < 4; ++g)
                    sums[g] = _mm_add_ps(sums[g], _mm_mul_ps(xj, _mm_loadu_ps(padded + j + 4 * g)));
            }
            for (int g = 0; g < 4; ++g) _mm_storeu_ps(lags[w] + 4 * g, sums[g]);
        }
    }
    // Normalised as Autocorrelation does; a window it refuses never reaches the recursion.
    float r[kMaxOrder + 1][kBatch] = {};
    unsigned usable = 0;
    for (int w = 0; w < count; ++w) {
        if (lags[w][0] <= 0.1f) continue;
        usable |= 1u << w;
        for (int k = 1; k <= m_order; ++k) r[k][w] = lags[w][k] / lags[w][0];
        r[0][w] = 1.0f;
    }
    float lpc[kMaxOrder + 1][kBatch];
    usable &= LevinsonLanes(r, m_order, lpc);
    for (int w = 0; w < count; ++w) {
        if (usable & (1u << w)) {
            for (int k = 0; k <= m_order; ++k) m_current[static_cast<size_t>(k)] = lpc[k][w];
            m_previous = m_current;
        } else {
            m_current = m_previous;
        }
        a[w] = m_current;
    }
}

void KernelSkeleton::Drop() {
    if (m_queue.empty()) return;
    const int length = m_queue.front().length;
    std::copy(m_buffer.begin() + length, m_buffer.begin() + m_fill, m_buffer.begin());
    std::fill(m_buffer.begin() + (m_fill - length), m_buffer.begin() + m_fill, 0.0f);
    m_fill -= length;
    m_queue.erase(m_queue.begin());
}

}  // namespace kernel_detail

bool S_QueuedKernelMark::operator==(const S_QueuedKernelMark& other) const {
    // Bit for bit, over a struct without padding.
    static_assert(sizeof(S_QueuedKernelMark) ==
                  sizeof(int32_t) * (2 + kMaxQueued) + sizeof(float) * (10 + 10 + 11 + kKernelHistory));
    return std::memcmp(this, &other, sizeof(S_QueuedKernelMark)) == 0;
}
