#include "ImaRunEncoder.h"

#include <array>
#include <cstddef>
#include <cstring>

// How a sample is coded (the same arithmetic as ImaAdpcmEncodeSample, rearranged):
//   d = |x - p|; the magnitude bits take s, s >> 1 and s >> 2 off d in turn while d holds them,
//   leaving a rest r. The delta is (s >> 3) + (d - r), so the new predictor is
//   x + (s >> 3) - r when x >= p and x - (s >> 3) + r when x < p.
// Each take is one subtract and one conditional move, and the state the code leads to is picked
// by the same flags from a row of eight precomputed entries (one per magnitude) of the current
// step index, so no table look-up waits on the code just found.
//
// The predictor can only leave 16 bits when x is within s >> 3 (at most 4095) of either end: for
// x >= p the new predictor lies in [p, x + (s >> 3)], for x < p in [x - (s >> 3), p]. Groups of
// samples inside kNoClampLow..kNoClampHigh skip the clamp.

namespace {

// One entry per step index and code magnitude: the state after that magnitude was coded.
//   bits 0-15   the next step (kImaStepTable of the next index)
//   bits 16-18  the magnitude itself (for the code)
//   bits 20-31  byte offset of the next index's row in kNext
using Entry = uint32_t;
constexpr int kMagnitudes = 8;
constexpr int kMagnitudeShift = 16;
constexpr int kRowShift = 20;
constexpr size_t kRowBytes = kMagnitudes * sizeof(Entry);

struct NextTable {
    alignas(64) Entry rows[kImaStepCount][kMagnitudes];
};

constexpr Entry StateEntry(int index, int magnitude) {
    return static_cast<Entry>(kImaStepTable[static_cast<size_t>(index)]) |
           static_cast<Entry>(magnitude) << kMagnitudeShift |
           static_cast<Entry>(static_cast<size_t>(index) * kRowBytes) << kRowShift;
}

constexpr NextTable MakeNextTable() {
    NextTable t{};
    for (int i = 0; i < kImaStepCount; ++i)
        for (int m = 0; m < kMagnitudes; ++m) {
            const int next = i + kImaIndexAdjust[static_cast<size_t>(m)];
            t.rows[i][m] = StateEntry(next < 0 ? 0 : (next > kImaMaxStepIndex ? kImaMaxStepIndex : next), m);
        }
    return t;
}

constexpr NextTable kNext = MakeNextTable();
static_assert(kImaStepCount * kRowBytes <= (Entry{1} << (32 - kRowShift)), "row offsets must fit their bits");
static_assert(kImaStepTable.back() < (1 << kMagnitudeShift), "steps must fit their bits");

constexpr int kMaxStepEighth = kImaStepTable.back() >> 3;
constexpr int kNoClampHigh = 32767 - kMaxStepEighth;
constexpr int kNoClampLow = -32768 + kMaxStepEighth;

// The two data-dependent choices of a sample. On x86-64 they are written as conditional moves:
// the compiler turns the plain forms into branches, which the data mispredicts half the time.
#if defined(__x86_64__) && defined(__GNUC__) && !defined(IMA_RUN_PORTABLE)

// d = |x - p|; answers 1 when x < p.
inline unsigned AbsDiff(int x, int p, int& d) {
    d = x - p;
    const int negated = p - x;
    unsigned char below;
    asm("cmp %[p], %[x]\n\tcmovl %[n], %[d]\n\tsetl %[b]"
        : [d] "+&r"(d), [b] "=&q"(below)
        : [p] "r"(p), [x] "r"(x), [n] "r"(negated)
        : "cc");
    return below;
}

// Takes s, h and q off d while it holds them (leaving the rest in d) and answers the row's entry
// for the magnitude so found.
inline Entry TakeSteps(int& d, int s, int h, int q, const Entry* row) {
    Entry a0 = row[0], a1 = row[1], a2 = row[2], a3 = row[3];
    int t;
    asm("mov %[d], %[t]\n\tsub %[s], %[t]\n\tcmovns %[t], %[d]\n\t"
        "cmovns %[r4], %[a0]\n\tcmovns %[r5], %[a1]\n\tcmovns %[r6], %[a2]\n\tcmovns %[r7], %[a3]"
        : [d] "+&r"(d), [t] "=&r"(t), [a0] "+&r"(a0), [a1] "+&r"(a1), [a2] "+&r"(a2), [a3] "+&r"(a3)
        : [s] "r"(s), [r4] "m"(row[4]), [r5] "m"(row[5]), [r6] "m"(row[6]), [r7] "m"(row[7])
        : "cc");
    asm("mov %[d], %[t]\n\tsub %[h], %[t]\n\tcmovns %[t], %[d]\n\tcmovns %[a2], %[a0]\n\tcmovns %[a3], %[a1]"
        : [d] "+&r"(d), [t] "=&r"(t), [a0] "+&r"(a0), [a1] "+&r"(a1)
        : [h] "r"(h), [a2] "r"(a2), [a3] "r"(a3)
        : "cc");
    asm("mov %[d], %[t]\n\tsub %[q], %[t]\n\tcmovns %[t], %[d]\n\tcmovns %[a1], %[a0]"
        : [d] "+&r"(d), [t] "=&r"(t), [a0] "+&r"(a0)
        : [q] "r"(q), [a1] "r"(a1)
        : "cc");
    return a0;
}

// `below` ? down : up.
inline int PickPredictor(unsigned below, int up, int down) {
    asm("test %[b], %[b]\n\tcmovnz %[down], %[up]" : [up] "+r"(up) : [down] "r"(down), [b] "r"(below) : "cc");
    return up;
}

#else

inline unsigned AbsDiff(int x, int p, int& d) {
    d = x < p ? p - x : x - p;
    return x < p ? 1u : 0u;
}

inline Entry TakeSteps(int& d, int s, int h, int q, const Entry* row) {
    int m = 0;
    if (d >= s) d -= s, m = 4;
    if (d >= h) d -= h, m |= 2;
    if (d >= q) d -= q, m |= 1;
    return row[m];
}

inline int PickPredictor(unsigned below, int up, int down) { return below ? down : up; }

#endif

// The running state: the predictor and the entry of the current step index.
struct S_RunState {
    int predictor;
    Entry entry;

    // Codes one sample; answers its 4-bit code.
    template <bool kMayClamp>
    unsigned Step(int x) {
        const int s = static_cast<int>(entry & 0xFFFF);
        const Entry* row = reinterpret_cast<const Entry*>(reinterpret_cast<const char*>(kNext.rows) + (entry >> kRowShift));
        int rest;
        const unsigned below = AbsDiff(x, predictor, rest);
        const int eighth = s >> 3;
        const int up = x + eighth, down = x - eighth;
        entry = TakeSteps(rest, s, s >> 1, s >> 2, row);
        int next = PickPredictor(below, up - rest, down + rest);
        if constexpr (kMayClamp) next = Saturate16(next);
        predictor = next;
        return below << 3 | ((entry >> kMagnitudeShift) & 7);
    }
};

constexpr int kGroup = 32;

template <bool kMayClamp>
void EncodeGroup(S_RunState& state, const int16_t* x, int count, uint8_t* codes) {
    int k = 0;
    for (; k + 1 < count; k += 2) {
        const unsigned low = state.Step<kMayClamp>(x[k]);
        const unsigned high = state.Step<kMayClamp>(x[k + 1]);
        codes[k >> 1] = static_cast<uint8_t>(low | high << 4);
    }
    if (k < count) codes[k >> 1] = static_cast<uint8_t>(state.Step<kMayClamp>(x[k]));
}

}  // namespace

void ImaEncodeRun(S_ImaAdpcmChannel& ch, const void* pcm, int count, uint8_t* codes) {
    S_RunState state{ch.predictor, StateEntry(ch.stepIndex, 0)};
    const auto* in = static_cast<const unsigned char*>(pcm);
    int16_t x[kGroup];
    for (int done = 0; done < count; done += kGroup) {
        const int n = count - done < kGroup ? count - done : kGroup;
        // Through memcpy, so the caller's samples need not be aligned for 16-bit access.
        std::memcpy(x, in + static_cast<size_t>(done) * sizeof(int16_t), static_cast<size_t>(n) * sizeof(int16_t));
        int low = 0, high = 0;
        for (int k = 0; k < n; ++k) {
            low = x[k] < low ? x[k] : low;
            high = x[k] > high ? x[k] : high;
        }
        uint8_t* out = codes + done / 2;
        if (low >= kNoClampLow && high <= kNoClampHigh)
            EncodeGroup<false>(state, x, n, out);
        else
            EncodeGroup<true>(state, x, n, out);
    }
    ch.predictor = static_cast<int16_t>(state.predictor);
    ch.stepIndex = static_cast<uint8_t>((state.entry >> kRowShift) / kRowBytes);
}
