#include "PreEmphasis.h"

#include <algorithm>
#include <atomic>
#include <cmath>
#include <complex>
#include <cstring>
#include <deque>
#include <functional>
#include <memory>
#include <semaphore>
#include <vector>

#include "common/LeBytes.h"
#include "common/Saturate.h"
#include "platform/Processors.h"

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
    const std::complex<double> s =
        kAnalogCutoff * std::exp(std::complex<double>(0.0, kPi * (2.0 * k + kOrder + 1) / (2.0 * kOrder)));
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
// waits on one fused step (2 u(-1) + 3 y(-2)/16 rounded once, which is the rounding of the
// exact doubling followed by the addition) instead of a doubling and an addition. The chain of
// additions is the filter's critical path: the state lives in registers while a run lasts.
struct S_InverseTriangle {
    double u1 = 0.0;   // 4 x - acc of the previous value: y(-1) / 16
    double y[6] = {};  // y(-1) ... y(-6)
};

class C_TriangleRun {
public:
    explicit C_TriangleRun(const S_InverseTriangle& s)
        : m_u1(s.u1), m_y1(s.y[0]), m_y2(s.y[1]), m_y3(s.y[2]), m_y4(s.y[3]), m_y5(s.y[4]), m_y6(s.y[5]) {}

    void Save(S_InverseTriangle& s) const {
        s.u1 = m_u1;
        s.y[0] = m_y1, s.y[1] = m_y2, s.y[2] = m_y3, s.y[3] = m_y4, s.y[4] = m_y5, s.y[5] = m_y6;
    }

    inline __attribute__((always_inline)) double Next(double value) {
        double acc = __builtin_fma(m_u1, 2.0, 3 / 16.0 * m_y2);
        acc += 4 / 16.0 * m_y3;
        acc += 3 / 16.0 * m_y4;
        acc += 2 / 16.0 * m_y5;
        acc += 1 / 16.0 * m_y6;
        const double u = value * 4.0 - acc;
        m_y6 = m_y5, m_y5 = m_y4, m_y4 = m_y3, m_y3 = m_y2, m_y2 = m_y1;
        m_y1 = 16.0 * u;
        m_u1 = u;
        return m_y1;
    }

private:
    double m_u1, m_y1, m_y2, m_y3, m_y4, m_y5, m_y6;
};

// The interpolation lowpass run as a wavefront. On every tick each section takes the value the
// section before it produced two ticks earlier, so section s works on value t - 2s at tick t and
// the 32 recurrences advance side by side (eight sections to a vector) instead of one after the
// other; the two-tick step lets a tick start before the previous one has finished. Each section
// still sees its values in order through the same operations (no fused multiply-add: the file is
// built without contraction), so every result is the one of running the sections one after
// another; only the last section's output comes kLatency ticks late. Sections ahead of the first
// value run on zeros from a zero state, which leaves them at zero.
constexpr int kLanes = 8;
constexpr int kGroups = kLowpassSections / kLanes;
static_assert(kLowpassSections % kLanes == 0);
using V8 = double __attribute__((vector_size(kLanes * sizeof(double))));
constexpr int kUpsample = 4;  // ticks per input sample: the sample, then three zeros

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
    S_InverseTriangle triangle;  // used by the run that carries the triangle
    uint64_t ticks = 0;
    uint64_t triangleFrom = kLatency;  // the first tick with a value for the triangle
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

// Runs the sections of groups [kFrom, kTo) for one tick per value of `in` (kStride ticks each:
// the value, then zeros) and then `tail` ticks of zeros; out[i] is the last section's value of
// tick i, through the inverse triangle when kTriangle is set (which only takes values from tick
// w.triangleFrom on). `out` may be `in` when kStride is 1: a value is read before its tick's
// result is written. The histories stay in registers for the whole run. With kUnitB0 the b0 x
// products are left out: every section of the design has b0 = 1, and 1 x is x exactly.
template <int kFrom, int kTo, int kStride, bool kUnitB0, bool kTriangle>
inline __attribute__((always_inline)) void RunTicks(S_Wavefront& w, const double* in, size_t n, size_t tail,
                                                    double* out) {
    S_Wavefront::S_History h[kGroups];
    for (int g = kFrom; g < kTo; ++g) h[g] = w.history[g];
    C_TriangleRun triangle(w.triangle);
    uint64_t ticks = w.ticks;
    const uint64_t triangleFrom = w.triangleFrom;
    const auto tick = [&](double value) __attribute__((always_inline)) {
        // From the last group down, so each group still sees the outputs the group before it
        // gave two ticks ago (its y(-2), not yet moved on).
        for (int g = kTo - 1; g >= kFrom; --g) {
            const S_Wavefront::S_Coefficients& c = w.coef[g];
            const V8 before = g > kFrom ? h[g - 1].y2 : V8{} + value;
            const V8 input = __builtin_shufflevector(before, h[g].y2, 7, 8, 9, 10, 11, 12, 13, 14);
            const V8 x = c.g * input;
            const V8 bx = kUnitB0 ? x : c.b0 * x;
            const V8 y = bx + c.b1 * h[g].x1 + c.b2 * h[g].x2 - c.a1 * h[g].y1 - c.a2 * h[g].y2;
            h[g].x2 = h[g].x1;
            h[g].x1 = x;
            h[g].y2 = h[g].y1;
            h[g].y1 = y;
        }
        const double last = h[kTo - 1].y1[kLanes - 1];
        if constexpr (kTriangle) *out++ = ticks++ >= triangleFrom ? triangle.Next(last) : last;
        else *out++ = last;
    };
    for (size_t i = 0; i < n; ++i) {
        tick(in[i]);
        for (int z = 1; z < kStride; ++z) tick(0.0);
    }
    for (size_t i = 0; i < tail; ++i) tick(0.0);
    for (int g = kFrom; g < kTo; ++g) w.history[g] = h[g];
    if constexpr (kTriangle) triangle.Save(w.triangle);
    else ticks += kStride * n + tail;
    w.ticks = ticks;
}

// Which sections a run takes: all of them with the triangle in the loop, or the lowpass cut in
// two for two or three threads: the head runs the first kHeadGroups groups on the upsampled
// input, the tail the rest and the triangle on the head's values, one tick per value. On four
// threads the lowpass is cut in halves and the triangle runs on its own over the second half's
// values (it is the longest chain: alone it sets the pace).
enum class E_Part { Whole, Head, Tail, FirstHalf, SecondHalf, Triangle };
constexpr int kHeadGroups = kGroups - 1;
constexpr int kHalfGroups = kGroups / 2;

// The inverse triangle over n values of the last section, in place, from tick w.triangleFrom on.
inline __attribute__((always_inline)) void RunTriangle(S_Wavefront& w, double* values, size_t n) {
    C_TriangleRun triangle(w.triangle);
    const uint64_t from = w.triangleFrom;
    uint64_t tick = w.ticks;
    size_t i = 0;
    for (; i < n && tick < from; ++i, ++tick) {}
    for (; i < n; ++i) values[i] = triangle.Next(values[i]);
    triangle.Save(w.triangle);
    w.ticks += n;
}

template <bool kUnitB0>
inline __attribute__((always_inline)) void RunPart(S_Wavefront& w, E_Part part, const double* in, size_t n, size_t tail,
                                                   double* out) {
    switch (part) {
    case E_Part::Whole: return RunTicks<0, kGroups, kUpsample, kUnitB0, true>(w, in, n, tail, out);
    case E_Part::Head: return RunTicks<0, kHeadGroups, kUpsample, kUnitB0, false>(w, in, n, tail, out);
    case E_Part::Tail: return RunTicks<kHeadGroups, kGroups, 1, kUnitB0, true>(w, in, n, tail, out);
    default: return;
    }
}

template <bool kUnitB0>
inline __attribute__((always_inline)) void RunCutPart(S_Wavefront& w, E_Part part, const double* in, size_t n,
                                                      size_t tail, double* out) {
    switch (part) {
    case E_Part::FirstHalf: return RunTicks<0, kHalfGroups, kUpsample, kUnitB0, false>(w, in, n, tail, out);
    case E_Part::SecondHalf: return RunTicks<kHalfGroups, kGroups, 1, kUnitB0, false>(w, in, n, tail, out);
    case E_Part::Triangle: return RunTriangle(w, out, n);  // in place: `in` is `out`
    default: return;
    }
}

// RunTicks built for the vector units the processor has: the parts of up to three threads and
// those of four apart, each set in a function of its own (one function holding every loop
// is optimised worse).
__attribute__((target_clones("avx512f", "arch=x86-64-v3", "default"))) void RunJoinedParts(S_Wavefront& w, E_Part part,
                                                                                           const double* in, size_t n,
                                                                                           size_t tail, double* out) {
    if (w.unitB0) RunPart<true>(w, part, in, n, tail, out);
    else RunPart<false>(w, part, in, n, tail, out);
}

__attribute__((target_clones("avx512f", "arch=x86-64-v3", "default"))) void RunCutParts(S_Wavefront& w, E_Part part,
                                                                                        const double* in, size_t n,
                                                                                        size_t tail, double* out) {
    if (w.unitB0) RunCutPart<true>(w, part, in, n, tail, out);
    else RunCutPart<false>(w, part, in, n, tail, out);
}

void RunWavefront(S_Wavefront& w, E_Part part, const double* in, size_t n, size_t tail, double* out) {
    if (part == E_Part::Whole || part == E_Part::Head || part == E_Part::Tail)
        RunJoinedParts(w, part, in, n, tail, out);
    else RunCutParts(w, part, in, n, tail, out);
}

// One pass of the lowpass: the values of the ticks of up to kChunk input samples.
struct S_LowpassBlock {
    static constexpr size_t kChunk = 256 * C_OutputLimiter::kBlock;  // input samples per pass
    std::vector<double> low = std::vector<double>(kUpsample * kChunk + S_Wavefront::kLatency);
    uint64_t firstTick = 0;
    size_t runs = 0;   // ticks in low
    bool end = false;  // no pass: the input is used up
};

// Where the filter's samples come from and its results go. Take gives the input values from
// sample `from` on (the sound's samples below `count`, zeros past them; on the lowpass's thread);
// Put takes the results for samples first, first + 1, ... and Flush hands on what Put took (both
// on the limiter's thread). Samples in memory are read and written in place.
template <class T_Access>
struct S_InPlaceSamples {
    T_Access at;
    bool Take(size_t from, size_t n, size_t count, double* in) {
        for (size_t i = 0; i < n; ++i) in[i] = from + i < count ? static_cast<double>(at.Get(from + i)) : 0.0;
        return true;
    }
    void Put(size_t first, const int16_t* values, size_t n) {
        for (size_t i = 0; i < n; ++i) at.Put(first + i, values[i]);
    }
    bool Flush() { return true; }
};

// Samples in memory as 16-bit values, or as little-endian byte pairs (a WAV's data).
struct S_NativeAccess {
    int16_t* p;
    int16_t Get(size_t i) const { return p[i]; }
    void Put(size_t i, int16_t v) const { p[i] = v; }
};
struct S_LeAccess {
    uint8_t* p;
    int16_t Get(size_t i) const { return static_cast<int16_t>(le::Get16(p + 2 * i)); }
    void Put(size_t i, int16_t v) const { le::Put16(p + 2 * i, static_cast<uint16_t>(v)); }
};

// Samples read from and results written to a stream, a pass at a time. The input buffer is the
// lowpass's, the output buffer the limiter's: the two threads never share one.
struct S_StreamSamples {
    static constexpr size_t kChunk = S_LowpassBlock::kChunk;
    I_PreEmphasisStream* stream = nullptr;
    std::unique_ptr<int16_t[]> input = std::make_unique<int16_t[]>(kChunk);
    std::vector<int16_t> output;

    bool Take(size_t from, size_t n, size_t count, double* in) {
        const size_t k = from < count ? std::min(n, count - from) : 0;
        if (k > 0 && !stream->Read(input.get(), k)) return false;
        for (size_t i = 0; i < k; ++i) in[i] = static_cast<double>(input[i]);
        std::fill(in + k, in + n, 0.0);
        return true;
    }
    void Put(size_t, const int16_t* values, size_t n) { output.insert(output.end(), values, values + n); }
    bool Flush() {
        const bool ok = output.empty() || stream->Write(output.data(), output.size());
        output.clear();
        return ok;
    }
};

// The filter from input to output: the input is the sound followed by `pad` zeros; the first
// `skip` results are dropped and the next `count` are put where T_Samples keeps them (in
// memory over the sound: a result never comes before its sample has been read, so one buffer
// serves as input and output). On two threads the head of the lowpass runs on a worker; on
// three the rest of the lowpass with the triangle gets one of its own too; on four the second
// half of the lowpass and the triangle get one each. The results are the same bits on any
// number.
template <class T_Samples>
class C_PreEmphasisRun {
public:
    C_PreEmphasisRun(T_Samples samples, size_t count, size_t pad, size_t skip)
        : m_samples(std::move(samples)), m_count(count), m_total(count + pad), m_skip(skip) {
        // A pass gives at most a chunk of values and the tail's; the rest of a block waits.
        m_filtered.reserve(S_LowpassBlock::kChunk + S_Wavefront::kLatency / kUpsample + C_OutputLimiter::kBlock);
    }

    // False when the samples could not be had or the results not be handed on.
    bool Run(int threads) {
        if (threads > 1) {
            // The tail takes the head's value of the same tick, not of two ticks before as the
            // whole wavefront does: its values come one step earlier.
            m_tail->triangleFrom = m_triangle->triangleFrom = m_latency = S_Wavefront::kLatency - S_Wavefront::kStep;
            const auto onTail = [this](E_Part part) {
                return [this, part](S_LowpassBlock& block) {
                    RunWavefront(*m_tail, part, block.low.data(), block.runs, 0, block.low.data());
                };
            };
            if (threads > 3)
                RunPipelined(E_Part::FirstHalf,
                             {onTail(E_Part::SecondHalf),
                              [this](S_LowpassBlock& block) {
                                  RunWavefront(*m_triangle, E_Part::Triangle, block.low.data(), block.runs, 0,
                                               block.low.data());
                              }},
                             2);
            else RunPipelined(E_Part::Head, {onTail(E_Part::Tail)}, threads - 2);
        } else {
            RunAlone();
        }
        FlushLimiter();
        return !m_failed.load(std::memory_order_relaxed);
    }

private:
    static constexpr int kBlock = C_OutputLimiter::kBlock;
    static constexpr size_t kSlots = 6;

    // Fills block with the next pass of the lowpass; false once every input sample has been taken.
    // A failure (here or in the limiter's stage) ends the input early; the stages still end as
    // at the input's end.
    bool Lowpass(S_LowpassBlock& block, E_Part part) {
        if (m_read == m_total || m_failed.load(std::memory_order_relaxed)) return false;
        const size_t n = std::min(S_LowpassBlock::kChunk, m_total - m_read);
        const bool last = m_read + n == m_total;
        double in[S_LowpassBlock::kChunk];
        if (!m_samples.Take(m_read, n, m_count, in)) {
            m_failed.store(true, std::memory_order_relaxed);
            return false;
        }
        block.firstTick = m_wavefront->ticks;
        block.runs = kUpsample * n + (last ? S_Wavefront::kLatency : 0);
        RunWavefront(*m_wavefront, part, in, n, block.runs - kUpsample * n, block.low.data());
        m_read += n;
        return true;
    }

    // Takes the decimated values of one pass (tick t gives value t - m_latency; every fourth
    // value, those of the input samples, is kept) and hands full blocks to the limiter.
    void Decimate(const S_LowpassBlock& block) {
        const uint64_t latency = m_latency;
        const uint64_t from = std::max<uint64_t>(block.firstTick, latency);
        const uint64_t to = std::min<uint64_t>(block.firstTick + block.runs, latency + kUpsample * uint64_t{m_total});
        for (uint64_t tick = from + (kUpsample - (from - latency) % kUpsample) % kUpsample; tick < to;
             tick += kUpsample)
            m_filtered.push_back(block.low[tick - block.firstTick]);
        size_t used = 0;
        for (; m_filtered.size() - used >= static_cast<size_t>(kBlock); used += kBlock)
            Limit(m_filtered.data() + used, kBlock);
        m_filtered.erase(m_filtered.begin(), m_filtered.begin() + static_cast<std::ptrdiff_t>(used));
        Flush();
    }

    void Limit(const double* values, int n) { Store(m_limiter.Process(values, n, m_released)); }

    // Puts the released samples that are results: past the first m_skip, up to m_count of them.
    void Store(int got) {
        const size_t from = m_written;
        m_written += static_cast<size_t>(std::max(got, 0));
        const size_t first = std::max(from, m_skip);
        const size_t end = std::min(m_written, m_skip + m_count);
        if (first < end && !m_failed.load(std::memory_order_relaxed))
            m_samples.Put(first - m_skip, m_released + (first - from), end - first);
    }

    void Flush() {
        if (!m_failed.load(std::memory_order_relaxed) && !m_samples.Flush())
            m_failed.store(true, std::memory_order_relaxed);
    }

    void FlushLimiter() {
        if (!m_filtered.empty()) Limit(m_filtered.data(), static_cast<int>(m_filtered.size()));
        for (;;) {
            const int got = m_limiter.Process(nullptr, 0, m_released);
            if (got < 0) break;
            Store(got);
        }
        Flush();
    }

    void RunAlone() {
        S_LowpassBlock block;
        while (Lowpass(block, E_Part::Whole)) Decimate(block);
    }

    // The head of the lowpass (`head`) on a worker thread, then the `middle` stages, each on a
    // worker of its own while `apart` more threads can be had and here otherwise, the limiter and
    // the writing here. Each pass goes round a ring of kSlots blocks from stage to stage, every
    // stage taking the passes in order, so the results are those of RunAlone. A stage reads what
    // it needs of a slot before handing the slot on: once handed on, the slot may already hold a
    // later pass. Nothing here throws; were anything to, the process stops (noexcept) rather than
    // wait for ever on the joins of workers blocked on the ring.
    using T_Stage = std::function<void(S_LowpassBlock&)>;
    void RunPipelined(E_Part head, const std::vector<T_Stage>& middle, int apart) noexcept {
        std::vector<S_LowpassBlock> ring(kSlots);
        // taken[k]: the passes stage k may take (stage 0, the head: the empty slots).
        std::deque<std::counting_semaphore<kSlots>> taken;
        taken.emplace_back(kSlots);
        for (size_t k = 0; k <= middle.size(); ++k) taken.emplace_back(0);
        platform::JoiningThreads workers;  // joined when the passes are through
        const bool headApart = workers.Start([&] {
            for (size_t slot = 0;; slot = (slot + 1) % kSlots) {
                taken[0].acquire();
                const bool end = !Lowpass(ring[slot], head);
                ring[slot].end = end;
                taken[1].release();
                if (end) return;
            }
        });
        if (!headApart) {
            m_latency = S_Wavefront::kLatency;
            RunAlone();  // no thread to be had: nothing has been filtered yet
            return;
        }
        size_t here = 0;  // the first middle stage that runs here
        for (; here < middle.size() && static_cast<int>(here) < apart; ++here) {
            const size_t k = here + 1;
            if (!workers.Start([&, k] {
                    for (size_t slot = 0;; slot = (slot + 1) % kSlots) {
                        taken[k].acquire();
                        const bool end = ring[slot].end;
                        if (!end) middle[k - 1](ring[slot]);
                        taken[k + 1].release();
                        if (end) return;
                    }
                }))
                break;
        }
        for (size_t slot = 0;; slot = (slot + 1) % kSlots) {
            taken[here + 1].acquire();
            S_LowpassBlock& block = ring[slot];
            if (block.end) break;
            for (size_t k = here; k < middle.size(); ++k) middle[k](block);
            Decimate(block);
            taken[0].release();
        }
    }

    T_Samples m_samples;
    const size_t m_count;
    const size_t m_total;
    const size_t m_skip;
    std::unique_ptr<S_Wavefront> m_wavefront = std::make_unique<S_Wavefront>();
    std::unique_ptr<S_Wavefront> m_tail = std::make_unique<S_Wavefront>();      // the tail's state when cut
    std::unique_ptr<S_Wavefront> m_triangle = std::make_unique<S_Wavefront>();  // the triangle's, when apart
    uint64_t m_latency = S_Wavefront::kLatency;
    C_OutputLimiter m_limiter;
    std::vector<double> m_filtered;  // decimated values not yet given to the limiter
    int16_t m_released[kBlock];
    size_t m_read = 0;     // input samples taken by the lowpass
    size_t m_written = 0;  // results released by the limiter
    // A Take or Flush failed: set by either stage, read by both, so the head stops reading.
    std::atomic<bool> m_failed{false};
};

}  // namespace

const std::array<S_LowpassSection, kLowpassSections>& PreEmphasisLowpass() {
    static const std::array<S_LowpassSection, kLowpassSections> table = DesignLowpass();
    return table;
}

C_OutputLimiter::C_OutputLimiter() : m_slope(1.0 / 12000.0), m_slopeUnits(32767.0 / 12000.0) {}

void C_OutputLimiter::Analyse(const double* values, int n, S_BlockRecord& record) const {
    // Most blocks hold no value beyond the 16-bit range: one pass that the compiler can run
    // on vectors settles those.
    bool any = false;
    for (int i = 0; i < n; ++i) any |= std::fabs(values[i]) > 32767.0;
    if (!any) {
        record = S_BlockRecord{};
        return;
    }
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
    // Without a peak anywhere in the ring every requirement is 1, and so are both bounds.
    double past = 1.0;
    double next = 1.0;
    if (m_peakRecords > 0) {
        for (int d = 0, at = k - 1 < 0 ? kRecords - 1 : k - 1; d < kDelayBlocks; ++d) {  // record K - 1 - d
            past = std::min(past, m_records[at].re + m_slope * (1 + kBlock * d));
            at = at == 0 ? kRecords - 1 : at - 1;
        }
        for (int d = 0, at = k + 1 == kRecords ? 0 : k + 1; d < kDelayBlocks; ++d) {  // record K + 1 + d
            next = std::min(next, m_records[at].rs + m_slope * (1 + kBlock * d));
            at = at + 1 == kRecords ? 0 : at + 1;
        }
    }

    const S_BlockRecord& r = m_records[k];
    int readPos = m_readPos;
    if (!r.peak && past >= 1.0 && next >= 1.0) {
        // Nothing to limit near this block: every bound is at least 1, so the gain is 1 and
        // each value passes as it is (v 1 = v exactly).
        for (int i = 0; i < size; ++i) {
            out[i] = Saturate16(m_delay[readPos]);
            readPos = readPos + 1 == kRingValues ? 0 : readPos + 1;
        }
    } else {
        for (int i = 0; i < size; ++i) {
            double own;
            if (i < r.ps) own = r.gs + m_slope * (r.ps - i);
            else if (i < r.pp) own = r.gs + (i - r.ps) * (r.gp - r.gs) / (r.pp - r.ps);
            else if (i < r.pe) own = r.gp + (i - r.pp) * (r.ge - r.gp) / (r.pe - r.pp);
            else own = r.ge + m_slope * (i - r.pe);
            const double gain = std::min({1.0, past + m_slope * i, own, next + m_slope * (31 - i)});
            out[i] = Saturate16(m_delay[readPos] * gain);
            readPos = readPos + 1 == kRingValues ? 0 : readPos + 1;
        }
    }
    m_readPos = static_cast<int16_t>(readPos);
    --m_buffered;
    m_recordRead = static_cast<int16_t>((m_recordRead + 1) % kRecords);
    return size;
}

int C_OutputLimiter::Process(const double* values, int n, int16_t* out) {
    n = std::clamp(n, 0, kBlock);
    S_BlockRecord& record = m_records[m_recordWrite];
    m_peakRecords -= record.peak;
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
    m_peakRecords += record.peak;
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

namespace {

// The delay the shifted filter removes.
constexpr size_t kShift = 12;
// Below this many samples a second thread costs more than it saves.
constexpr size_t kPipelineFrom = 16 * S_LowpassBlock::kChunk;

int ThreadsFor(size_t count, E_PreEmphasisThreads threads) {
    switch (threads) {
    case E_PreEmphasisThreads::One: return 1;
    case E_PreEmphasisThreads::Two: return 2;
    case E_PreEmphasisThreads::Three: return 3;
    case E_PreEmphasisThreads::Four: return 4;
    case E_PreEmphasisThreads::Auto: break;
    }
    return count >= kPipelineFrom ? std::min(platform::UsableProcessors(), 4) : 1;
}

}  // namespace

void ApplyPreEmphasis(int16_t* samples, size_t count, E_PreEmphasisThreads threads) {
    if (!samples || count == 0) return;
    C_PreEmphasisRun(S_InPlaceSamples<S_NativeAccess>{{samples}}, count, 0, 0).Run(ThreadsFor(count, threads));
}

void ApplyPreEmphasisShifted(int16_t* samples, size_t count, E_PreEmphasisThreads threads) {
    if (!samples || count == 0) return;
    C_PreEmphasisRun(S_InPlaceSamples<S_NativeAccess>{{samples}}, count, kShift, kShift)
        .Run(ThreadsFor(count, threads));
}

void ApplyPreEmphasisToLeSamples(uint8_t* bytes, size_t count, bool shifted) {
    if (!bytes || count == 0) return;
    const size_t pad = shifted ? kShift : 0;
    C_PreEmphasisRun(S_InPlaceSamples<S_LeAccess>{{bytes}}, count, pad, pad)
        .Run(ThreadsFor(count, E_PreEmphasisThreads::Auto));
}

bool ApplyPreEmphasisStream(I_PreEmphasisStream& stream, size_t count, bool shifted, E_PreEmphasisThreads threads) {
    if (count == 0) return true;
    const size_t pad = shifted ? kShift : 0;
    S_StreamSamples samples;
    samples.stream = &stream;
    samples.output.reserve(S_StreamSamples::kChunk + S_Wavefront::kLatency / kUpsample + 2 * C_OutputLimiter::kBlock);
    return C_PreEmphasisRun(std::move(samples), count, pad, pad).Run(ThreadsFor(count, threads));
}
