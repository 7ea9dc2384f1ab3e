/*
 * Summarises a bound 16-bit sound as one minimum/maximum pair per screen column. Attach binds
 * samples and format and records the capacity, while EnsurePeaks makes the array of capacity + 1
 * entries only when columns are first computed. SetDisplayEnabled and SetColumnCount both end in
 * Refresh, which recomputes every column only when zoomed out; ComputePeaks either fills one
 * column per sample or hands each column's span of samples to ComputeColumnPeak.
 */
#include "ledpwm/WaveformPresentation.h"

#include <algorithm>
#include <new>

#include "audio/model/WavData.h"
#include "common/Saturate.h"

namespace {

// The midpoint of two samples, truncated toward zero.
int Mid(int a, int b) { return (a + b) / 2; }

// One step from v toward target (v itself when they are equal).
int StepToward(int v, int target) { return v < target ? v + 1 : (v > target ? v - 1 : v); }

}  // namespace

uint32_t C_VXLWaveformPresentationData::GetSampleCount() const { return m_info ? m_info->GetSampleCount() : 0; }

int C_VXLWaveformPresentationData::Attach(I_WavData* data) {
    if (!data || !data->GetWavInfo()) return 2;
    m_data = data;
    m_samples = reinterpret_cast<const int16_t*>(data->GetSampleData());
    m_info = data->GetWavInfo();
    uint32_t n = m_info->GetSampleCount();
    if (n < 1) return 2;
    // The array is kept for a sound no longer than the capacity: with capacity 1000, an 800-sample
    // sound reuses it, and a 1200-sample one drops it and sets capacity 1200.
    if (n > m_capacity) {
        // The array is made when columns are first computed: every pin curve binds one of these
        // in the converter, which never draws, and the array would cost 5 bytes a sample each.
        m_peaks.reset();
        m_capacity = n;
    }
    return 0;
}

bool C_VXLWaveformPresentationData::EnsurePeaks() {
    if (m_peaks) return true;
    if (m_capacity == 0) return false;
    // One entry more than samples, counted in size_t so n + 1 cannot wrap.
    m_peaks.reset(new (std::nothrow) S_VXLColumnPeak[static_cast<size_t>(m_capacity) + 1]);
    return m_peaks != nullptr;
}

void C_VXLWaveformPresentationData::SetDisplayEnabled(int enabled) {
    m_displayEnabled = enabled;
    SetColumnCount(m_columnCount);
}

void C_VXLWaveformPresentationData::SetColumnCount(int count) {
    m_columnCount = count;
    Refresh();
}

void C_VXLWaveformPresentationData::Refresh() {
    // A zoom factor below 1 means fewer columns than samples: 640 columns over 48000 samples give
    // about 0.013.
    if (m_displayEnabled && GetZoomFactor() < 1.0L && m_columnCount > 0) ComputePeaks(0, m_columnCount);
}

long double C_VXLWaveformPresentationData::GetZoomFactor() const {
    uint32_t n = GetSampleCount();
    if (!m_samples || n == 0) return 1.0L;
    return static_cast<long double>(m_columnCount) / n;
}

int C_VXLWaveformPresentationData::WritableColumns() const {
    if (!m_peaks) return 0;
    // Computed in 64 bits so capacity + 1 cannot wrap.
    return static_cast<int>(std::min<int64_t>(m_columnCount, static_cast<int64_t>(m_capacity) + 1));
}

void C_VXLWaveformPresentationData::ComputePeaks(int first, int count) {
    if (m_columnCount < 2 || count < 1 || first < 0 || !m_samples || !EnsurePeaks()) return;
    const int64_t n = GetSampleCount();
    if (n < 1) return;
    const int columns = WritableColumns();
    if (first >= columns) return;
    count = std::min(count, columns - first);

    const int16_t* s = m_samples;
    const int64_t d = n - 1;
    const int64_t k = m_columnCount - 1;
    // When columns equal samples, column i is sample i and no span mapping is needed.
    if (k == d) {
        // One column per sample: the sample itself, widened halfway towards its neighbours.
        for (int i = 0; i < count; ++i) {
            int64_t at = first + i;
            int v = s[at];
            int lo = v, hi = v;
            if (at > 0) {
                int m = Mid(s[at - 1], v);
                // Example: before = 10 and v = 0 give a midpoint of 5, so hi becomes 4, one step
                // short of it.
                if (m - 1 > v) hi = m - 1;
                else if (m + 1 < v) lo = m + 1;
            }
            if (at + 1 < n) {
                int m = Mid(s[at + 1], v);
                if (m > hi) hi = m;
                else if (m < lo) lo = m + 1;
            }
            m_peaks[at] = {Saturate16(lo), Saturate16(hi), 0};
        }
        return;
    }

    // x(c) = floor(c x D / K), advanced by quotient and remainder.
    const int64_t q = d / k, r = d % k;
    // first is widened by the int64 d, so first × d cannot overflow int.
    int64_t x = first * d / k, rem = first * d % k;
    // Example: 11 samples and 4 columns give d = 10, k = 3, q = 3, r = 1 and boundaries 0, 3, 6,
    // 10, equal to floor(c × 10 / 3).
    auto next = [&] {
        x += q;
        rem += r;
        if (rem >= k) {
            ++x;
            rem -= k;
        }
    };
    int64_t from = x;
    next();
    // ComputeColumnPeak covers first + 1 to last, so from - 1 makes the first column include its
    // boundary sample; later columns start after theirs, which belongs to the column before.
    ComputeColumnPeak(first, static_cast<int>(from - 1), static_cast<int>(std::min(x, d)));
    for (int j = 1; j < count; ++j) {
        from = x;
        next();
        ComputeColumnPeak(first + j, static_cast<int>(std::min(from, d)), static_cast<int>(std::min(x, d)));
    }
    // The final column k is the last sample alone, set only when this run reaches it.
    if (first + count - 1 >= k) m_peaks[k] = {s[d], s[d], 0};
}

void C_VXLWaveformPresentationData::ComputeColumnPeak(int j, int first, int last) {
    const int64_t n = GetSampleCount();
    if (!m_samples || n < 1 || j < 0 || !EnsurePeaks() || j >= WritableColumns()) return;
    // Clamping to n - 2 keeps s[first + 1] inside the samples; -1 means no sample precedes the
    // range.
    first = static_cast<int>(std::min<int64_t>(first, n - 2));
    last = static_cast<int>(std::min<int64_t>(last, n - 1));
    if (first < -1) first = -1;
    const int16_t* s = m_samples;
    int d = s[first + 1];
    int lo = d, hi = d;
    if (first >= 0) {
        int before = s[first];
        int h = Mid(before, d);
        // When the midpoint rounds onto the earlier sample it is stepped toward d: before = 3 and
        // d = 4 give 3, stepped to 4, so the column does not reach its neighbour's value.
        if (h == before && h != d) h = StepToward(h, d);
        if (before >= d) hi = h;
        else lo = h;
    }
    for (int64_t i = static_cast<int64_t>(first) + 2; i <= last; ++i) {
        lo = std::min<int>(lo, s[i]);
        hi = std::max<int>(hi, s[i]);
    }
    if (last >= 0 && last + 1 < n) {
        int c = s[last], after = s[last + 1];
        int m = Mid(c, after);
        // Likewise a midpoint that rounds onto the following sample is stepped back toward the
        // last one.
        if (m == after && after != c) m = StepToward(m, c);
        if (c < after) {
            if (m > hi) hi = m;
        } else if (m < lo) {
            lo = m;
        }
    }
    m_peaks[j] = {Saturate16(lo), Saturate16(hi), 0};
}
