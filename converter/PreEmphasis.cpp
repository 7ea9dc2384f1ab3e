#include "PreEmphasis.h"

#include <algorithm>
#include <cmath>
#include <complex>
#include <cstring>
#include <memory>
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

// The inverse of the triangle filter {1,2,3,4,3,2,1}/16 after the gain of 4: y = 16 (4 x - acc)
// with acc = 0 + 2 y(-1)/16 + 3 y(-2)/16 + ... + y(-6)/16 summed in that order. 2 y(-1)/16 is
// twice the previous 4 x - acc exactly (scaling by powers of two is exact), so the next value
// waits on one addition instead of two products.
struct S_InverseTriangle {
    double u1 = 0.0;  // 4 x - acc of the previous value: y(-1) / 16
    double y[6] = {};  // y(-1) ... y(-6)

    double Next(double value) {
        static constexpr double kTriangle[7] = {1 / 16.0, 2 / 16.0, 3 / 16.0, 4 / 16.0, 3 / 16.0, 2 / 16.0, 1 / 16.0};
        double acc = u1 + u1;
        for (int j = 2; j <= 6; ++j) acc += kTriangle[j] * y[j - 1];
        const double u = value * 4.0 - acc;
        for (int j = 5; j > 0; --j) y[j] = y[j - 1];
        y[0] = 16.0 * u;
        u1 = u;
        return y[0];
    }
};

// The interpolation lowpass run as a wavefront, with the inverse triangle on its output. On
// every tick each section takes the value the section before it produced two ticks earlier, so
// section s works on value t - 2s at tick t and the 32 recurrences advance side by side (eight
// sections to a vector) instead of one after the other; the two-tick step lets a tick start
// before the previous one has finished. Each section still sees its values in order through the
// same operations (no fused multiply-add: the file is built without contraction), so every
// result is the one of running the sections one after another; only the last section's output
// comes kLatency ticks late. Sections ahead of the first value run on zeros from a zero state,
// which leaves them at zero.
constexpr int kLanes = 8;
constexpr int kGroups = kLowpassSections / kLanes;
static_assert(kLowpassSections % kLanes == 0);
using V8 = double __attribute__((vector_size(kLanes * sizeof(double))));

struct S_Wavefront {
    static constexpr int kStep = 2;
    static constexpr int kLatency = kStep * (kLowpassSections - 1);

    struct S_Coefficients {
        V8 g, b0, b1, b2, a1, a2;
    };
    struct S_History {
        V8 x1, x2, y1, y2;  // x'(-1), x'(-2), y(-1), y(-2)
    };
    S_Coefficients coef[kGroups]{};
    S_History history[kGroups]{};
    S_InverseTriangle triangle;
    uint64_t ticks = 0;
    bool unitB0 = true;

    S_Wavefront() {
        const auto& table = PreEmphasisLowpass();
        for (int s = 0; s < kLowpassSections; ++s) {
            const S_LowpassSection& c = table[s];
            S_Coefficients& v = coef[s / kLanes];
            const int l = s % kLanes;
            v.g[l] = c.g;
            v.b0[l] = c.b0;
            unitB0 = unitB0 && c.b0 == 1.0;
            v.b1[l] = c.b1;
            v.b2[l] = c.b2;
            v.a1[l] = c.a1;
            v.a2[l] = c.a2;
        }
    }
};

// Runs n ticks: in[i] enters the first section; out[i] is the last section's value of tick i
// through the inverse triangle (which only takes values from tick kLatency on). The histories
// stay in registers for the whole run. With kUnitB0 the b0 x products are left out: every
// section of the design has b0 = 1, and 1 x is x exactly.
template <bool kUnitB0>
inline __attribute__((always_inline)) void RunTicks(S_Wavefront& w, const double* in, double* out, size_t n) {
    S_Wavefront::S_History h[kGroups];
    for (int g = 0; g < kGroups; ++g) h[g] = w.history[g];
    uint64_t ticks = w.ticks;
    for (size_t i = 0; i < n; ++i) {
        // From the last group down, so each group still sees the outputs the group before it
        // gave two ticks ago (its y(-2), not yet moved on).
        for (int g = kGroups - 1; g >= 0; --g) {
            const S_Wavefront::S_Coefficients& c = w.coef[g];
            const V8 before = g ? h[g - 1].y2 : V8{} + in[i];
            const V8 input = __builtin_shufflevector(before, h[g].y2, 7, 8, 9, 10, 11, 12, 13, 14);
            const V8 x = c.g * input;
            const V8 bx = kUnitB0 ? x : c.b0 * x;
            const V8 y = bx + c.b1 * h[g].x1 + c.b2 * h[g].x2 - c.a1 * h[g].y1 - c.a2 * h[g].y2;
            h[g].x2 = h[g].x1;
            h[g].x1 = x;
            h[g].y2 = h[g].y1;
            h[g].y1 = y;
        }
        const double last = h[kGroups - 1].y1[kLanes - 1];
        out[i] = ticks++ >= static_cast<uint64_t>(S_Wavefront::kLatency) ? w.triangle.Next(last) : last;
    }
    for (int g = 0; g < kGroups; ++g) w.history[g] = h[g];
    w.ticks = ticks;
}

// RunTicks built for the vector units the processor has.
__attribute__((target_clones("avx512f", "avx", "default"))) void RunWavefront(S_Wavefront& w, const double* in,
                                                                            double* out, size_t n) {
    if (w.unitB0) RunTicks<true>(w, in, out, n);
    else RunTicks<false>(w, in, out, n);
}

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

    // The ring positions step by one; wrapping by comparison spares a division per record.
    double past = 1.0;
    for (int d = 0, at = k - 1 < 0 ? kRecords - 1 : k - 1; d < kDelayBlocks; ++d) {  // record K - 1 - d
        past = std::min(past, m_records[at].re + m_slope * (1 + kBlock * d));
        at = at == 0 ? kRecords - 1 : at - 1;
    }
    double next = 1.0;
    for (int d = 0, at = k + 1 == kRecords ? 0 : k + 1; d < kDelayBlocks; ++d) {  // record K + 1 + d
        next = std::min(next, m_records[at].rs + m_slope * (1 + kBlock * d));
        at = at + 1 == kRecords ? 0 : at + 1;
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
        m_readPos = static_cast<int16_t>(m_readPos + 1 == kRingValues ? 0 : m_readPos + 1);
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
            m_writePos = static_cast<int16_t>(m_writePos + 1 == kRingValues ? 0 : m_writePos + 1);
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
    constexpr int kBlock = C_OutputLimiter::kBlock;
    constexpr size_t kChunk = 64 * kBlock;  // input samples filtered per pass
    constexpr size_t kLatency = S_Wavefront::kLatency;
    auto wavefront = std::make_unique<S_Wavefront>();
    C_OutputLimiter limiter;
    std::vector<int16_t> result;
    result.reserve(count);
    std::vector<double> up(4 * kChunk + kLatency), low(up.size());
    std::vector<double> filtered;  // decimated values not yet given to the limiter
    filtered.reserve(kChunk + kBlock);
    int16_t released[kBlock];
    auto limit = [&](const double* values, int n) {
        const int got = limiter.Process(values, n, released);
        if (got > 0) result.insert(result.end(), released, released + got);
    };
    for (size_t pos = 0;; pos += kChunk) {
        // Every sample followed by three zeros; after the last one, zeros until the cascade has
        // given out every value.
        const size_t n = std::min(kChunk, count - pos);
        const bool last = pos + n == count;
        const size_t runs = 4 * n + (last ? kLatency : 0);
        const uint64_t firstTick = wavefront->ticks;
        std::fill_n(up.begin(), runs, 0.0);
        for (size_t i = 0; i < n; ++i) up[4 * i] = static_cast<double>(samples[pos + i]);
        RunWavefront(*wavefront, up.data(), low.data(), runs);
        // Tick t gives value t - kLatency; every fourth value (those of the input samples) is kept.
        const uint64_t from = std::max<uint64_t>(firstTick, kLatency);
        const uint64_t to = std::min<uint64_t>(firstTick + runs, kLatency + 4 * uint64_t{count});
        for (uint64_t tick = from + (4 - (from - kLatency) % 4) % 4; tick < to; tick += 4)
            filtered.push_back(low[tick - firstTick]);
        size_t used = 0;
        for (; filtered.size() - used >= static_cast<size_t>(kBlock); used += kBlock)
            limit(filtered.data() + used, kBlock);
        filtered.erase(filtered.begin(), filtered.begin() + static_cast<std::ptrdiff_t>(used));
        if (last) break;
    }
    if (!filtered.empty()) limit(filtered.data(), static_cast<int>(filtered.size()));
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
