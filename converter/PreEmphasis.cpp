#include "PreEmphasis.h"

#include <algorithm>
#include <cmath>
#include <complex>
#include <cstring>
#include <vector>

#include "common/Saturate.h"

namespace {

constexpr int kOrder = 63;
// Analog cutoff of the prototype in s = (z - 1)/(z + 1): 0.250489 of the fourfold Nyquist rate.
constexpr double kAnalogCutoff = 0.4151132135696794;
constexpr double kPi = 3.14159265358979323846;

// Sections whose input gain is fixed by the reference design; the gains of all the other
// sections are scaled by one common factor so that the cascade has unity gain at DC.
struct S_FixedSection {
    int section;
    int pole;  // prototype pole index k of s_k = W exp(j pi (2k + N + 1) / 2N)
    double g;
};
constexpr S_FixedSection kFixedSections[] = {
    {0, 2, 0.0333354},
    {1, 6, 0.0749129},
    {23, 31, 0.3303637688089},  // the real pole: the first-order section
    {31, 1, 0.139602},
};
constexpr int kRealPole = (kOrder - 1) / 2;

// The digital pole of prototype pole k after the bilinear transform z = (1 + s) / (1 - s).
std::complex<double> DigitalPole(int k) {
    const std::complex<double> s = kAnalogCutoff * std::exp(std::complex<double>(0.0, kPi * (2.0 * k + kOrder + 1) /
                                                                                         (2.0 * kOrder)));
    return (1.0 + s) / (1.0 - s);
}

S_LowpassSection SectionForPole(int k, double g) {
    const std::complex<double> z = DigitalPole(k);
    if (k == kRealPole) return {g, 1.0, 1.0, 0.0, -z.real(), 0.0};
    return {g, 1.0, 2.0, 1.0, -2.0 * z.real(), std::norm(z)};
}

double DcGain(const S_LowpassSection& s) { return s.g * (s.b0 + s.b1 + s.b2) / (1.0 + s.a1 + s.a2); }

std::array<S_LowpassSection, kLowpassSections> DesignLowpass() {
    std::array<S_LowpassSection, kLowpassSections> table{};
    std::array<bool, kLowpassSections> fixed{};
    std::vector<int> freePoles;
    for (int k = 0; k < kRealPole; ++k) freePoles.push_back(k);  // one pole of each conjugate pair
    double fixedGain = 1.0;
    for (const S_FixedSection& f : kFixedSections) {
        table[f.section] = SectionForPole(f.pole, f.g);
        fixed[f.section] = true;
        fixedGain *= DcGain(table[f.section]);
        freePoles.erase(std::remove(freePoles.begin(), freePoles.end(), f.pole), freePoles.end());
    }
    const int freeCount = static_cast<int>(freePoles.size());
    const double common = std::pow(1.0 / fixedGain, 1.0 / freeCount);
    size_t next = 0;
    for (int i = 0; i < kLowpassSections; ++i) {
        if (fixed[i]) continue;
        S_LowpassSection s = SectionForPole(freePoles[next++], 1.0);
        s.g = common / DcGain(s);
        table[i] = s;
    }
    return table;
}

// The filter state of one call: section histories, the inverse triangle's history.
class C_PreEmphasisFilter {
public:
    C_PreEmphasisFilter() : m_sections(PreEmphasisLowpass()) {}

    // Filters n input samples (n <= 32) into n values at the input rate.
    void Block(const int16_t* in, int n, double* out) {
        double up[4 * C_OutputLimiter::kBlock];
        for (int i = 0; i < 4 * n; ++i) up[i] = (i % 4 == 0) ? static_cast<double>(in[i / 4]) : 0.0;
        for (int s = 0; s < kLowpassSections; ++s) RunSection(s, up, 4 * n);
        for (int i = 0; i < 4 * n; ++i) {
            const double x = up[i] * 4.0;
            double acc = 0.0;
            for (int j = 1; j <= 6; ++j) acc += kTriangle[j] * m_history[j - 1];
            const double y = 16.0 * (x - acc);
            std::memmove(m_history + 1, m_history, 5 * sizeof(double));
            m_history[0] = y;
            up[i] = y;
        }
        for (int i = 0; i < n; ++i) out[i] = up[4 * i];
    }

private:
    static constexpr double kTriangle[7] = {1 / 16.0, 2 / 16.0, 3 / 16.0, 4 / 16.0, 3 / 16.0, 2 / 16.0, 1 / 16.0};

    void RunSection(int index, double* values, int count) {
        const S_LowpassSection& c = m_sections[index];
        double* h = m_state[index];  // x'(-1), x'(-2), y(-1), y(-2)
        for (int i = 0; i < count; ++i) {
            const double x = c.g * values[i];
            const double y = c.b0 * x + c.b1 * h[0] + c.b2 * h[1] - c.a1 * h[2] - c.a2 * h[3];
            h[1] = h[0];
            h[0] = x;
            h[3] = h[2];
            h[2] = y;
            values[i] = y;
        }
    }

    const std::array<S_LowpassSection, kLowpassSections>& m_sections;
    double m_state[kLowpassSections][4] = {};
    double m_history[6] = {};  // y(-1) ... y(-6)
};

}  // namespace

const std::array<S_LowpassSection, kLowpassSections>& PreEmphasisLowpass() {
    static const std::array<S_LowpassSection, kLowpassSections> table = DesignLowpass();
    return table;
}

C_OutputLimiter::C_OutputLimiter() : m_slope(1.0 / 12000.0), m_slopeUnits(32767.0 / 12000.0) {}

void C_OutputLimiter::Analyse(const double* values, int n, S_BlockRecord& record) const {
    record.peak = 0;
    double peak = 32767.0;
    int peakPos = 0;
    double startValue = 32767.0, startMagnitude = 32767.0;
    int startPos = 0;
    double endValue = 32767.0, endMagnitude = 32767.0;
    int endPos = n - 1;
    for (int i = 0; i < n; ++i) {
        const double m = std::fabs(values[i]);
        if (!(m > 32767.0)) continue;
        record.peak = 1;
        if (m - m_slopeUnits * i > startValue) {
            startValue = m - m_slopeUnits * i;
            startMagnitude = m;
            startPos = i;
        }
        if (m - m_slopeUnits * (n - 1 - i) > endValue) {
            endValue = m - m_slopeUnits * (n - 1 - i);
            endMagnitude = m;
            endPos = i;
        }
        if (m > peak) {
            peak = m;
            peakPos = i;
        }
    }
    if (!record.peak) {
        record = S_BlockRecord{};
        return;
    }
    record.gp = 32767.0 / peak;
    record.gs = 32767.0 / startMagnitude;
    record.ge = 32767.0 / endMagnitude;
    record.rs = 32767.0 / startValue;
    record.re = 32767.0 / endValue;
    record.pp = static_cast<int16_t>(peakPos);
    record.ps = static_cast<int16_t>(startPos);
    record.pe = static_cast<int16_t>(endPos);
}

int C_OutputLimiter::Release(int16_t* out) {
    const int k = m_recordRead;
    const int size = m_buffered == 1 ? m_lastSize : kBlock;

    double past = 1.0;
    for (int d = 0; d < kDelayBlocks; ++d) {  // record K - 1 - d
        const S_BlockRecord& r = m_records[(k - 1 - d + kRecords) % kRecords];
        past = std::min(past, r.re + m_slope * (1 + kBlock * d));
    }
    double next = 1.0;
    for (int d = 0; d < kDelayBlocks; ++d) {  // record K + 1 + d
        const S_BlockRecord& r = m_records[(k + 1 + d) % kRecords];
        next = std::min(next, r.rs + m_slope * (1 + kBlock * d));
    }

    const S_BlockRecord& r = m_records[k];
    for (int i = 0; i < size; ++i) {
        double own;
        if (i < r.ps) own = r.gs + m_slope * (r.ps - i);
        else if (i < r.pp) own = r.gs + (i - r.ps) * (r.gp - r.gs) / (r.pp - r.ps);
        else if (i < r.pe) own = r.gp + (i - r.pp) * (r.ge - r.gp) / (r.pe - r.pp);
        else own = r.ge + m_slope * (i - r.pe);
        const double gain = std::min({1.0, past + m_slope * i, own, next + m_slope * (31 - i)});
        const double v = m_delay[m_readPos] * gain;
        out[i] = Saturate16(v);
        m_readPos = static_cast<int16_t>((m_readPos + 1) % kRingValues);
    }
    --m_buffered;
    m_recordRead = static_cast<int16_t>((m_recordRead + 1) % kRecords);
    return size;
}

int C_OutputLimiter::Process(const double* values, int n, int16_t* out) {
    n = std::clamp(n, 0, kBlock);
    S_BlockRecord& record = m_records[m_recordWrite];
    if (n > 0) {
        for (int i = 0; i < n; ++i) {
            m_delay[m_writePos] = values[i];
            m_writePos = static_cast<int16_t>((m_writePos + 1) % kRingValues);
        }
        ++m_buffered;
        m_lastSize = static_cast<int16_t>(n);
        Analyse(values, n, record);
    } else {
        record = S_BlockRecord{};
    }
    m_recordWrite = static_cast<int16_t>((m_recordWrite + 1) % kRecords);
    if (m_buffered > kDelayBlocks) m_started = 1;

    int released = 0;
    if ((m_started || n == 0) && m_buffered != 0) released = Release(out);
    if (m_buffered != 0) return released;
    // Everything is out: the last block's size once, then the end mark.
    if (released == 0) return -1;
    m_lastSize = 0;
    return released;
}

void ApplyPreEmphasis(int16_t* samples, size_t count) {
    if (!samples || count == 0) return;
    C_PreEmphasisFilter filter;
    C_OutputLimiter limiter;
    std::vector<int16_t> result;
    result.reserve(count);
    double filtered[C_OutputLimiter::kBlock];
    int16_t released[C_OutputLimiter::kBlock];
    for (size_t pos = 0; pos < count; pos += C_OutputLimiter::kBlock) {
        const int n = static_cast<int>(std::min<size_t>(C_OutputLimiter::kBlock, count - pos));
        filter.Block(samples + pos, n, filtered);
        const int got = limiter.Process(filtered, n, released);
        if (got > 0) result.insert(result.end(), released, released + got);
    }
    for (;;) {
        const int got = limiter.Process(nullptr, 0, released);
        if (got < 0) break;
        result.insert(result.end(), released, released + got);
    }
    std::copy_n(result.begin(), std::min(result.size(), count), samples);
}

void ApplyPreEmphasisShifted(int16_t* samples, size_t count) {
    if (!samples || count == 0) return;
    constexpr size_t kShift = 12;
    std::vector<int16_t> padded(samples, samples + count);
    padded.resize(count + kShift, 0);
    ApplyPreEmphasis(padded.data(), padded.size());
    std::copy_n(padded.begin() + kShift, count, samples);
}
