#include "ImaRunEncoder.h"

#include <algorithm>
#include <atomic>
#include <cstddef>
#include <cstring>
#include <new>
#include <span>
#include <vector>

#include "audio/dsp/StretchCoding.h"

// How a sample is coded (the same arithmetic as ImaAdpcmEncodeSample, rearranged):
//   d = |x - p|; the magnitude bits take s, s >> 1 and s >> 2 off d in turn while d holds them,
//   leaving a rest r. The delta is (s >> 3) + (d - r), so the new predictor is
//   x + (s >> 3) - r when x >= p and x - (s >> 3) + r when x < p.
// Each take is one subtract and one conditional move. The same flags pick the state the code leads
// to (next step, next step index) from a row of eight precomputed entries, one per magnitude, of
// the current step index, so neither the index update nor the step look-up follows the code.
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

// The data-dependent choices of a sample. On x86-64 they are written as conditional moves:
// the compiler turns the plain forms into branches, which the data mispredicts half the time.
#if defined(__x86_64__) && defined(__GNUC__) && !defined(IMA_RUN_PORTABLE)

// d = |x - p|; `below` = 1 when x < p.
inline int AbsDiff(int x, int p, uint8_t& below) {
    const int negated = p - x;
    int d = x;
    asm("sub %[p], %[d]\n\tcmovl %[n], %[d]\n\tsetl %[b]"
        : [d] "+&r"(d), [b] "=m"(below)
        : [p] "r"(p), [n] "r"(negated)
        : "cc");
    return d;
}

// Takes s, h and q off d while it holds them (leaving the rest in d) and answers the row's entry
// for the magnitude so found. Two neighbouring entries ride in one 64-bit register, so each take
// moves half as many.
inline Entry TakeSteps(int& d, int s, int h, int q, const Entry* row) {
    static_assert(sizeof(Entry) == 4);
    uint64_t pair01, pair23, pair45, pair67;
    std::memcpy(&pair01, row, 8);
    std::memcpy(&pair23, row + 2, 8);
    std::memcpy(&pair45, row + 4, 8);
    std::memcpy(&pair67, row + 6, 8);
    int t;
    asm("mov %[d], %[t]\n\tsub %[s], %[t]\n\tcmovns %[t], %[d]\n\tcmovns %[p45], %[p01]\n\tcmovns %[p67], %[p23]"
        : [d] "+&r"(d), [t] "=&r"(t), [p01] "+&r"(pair01), [p23] "+&r"(pair23)
        : [s] "r"(s), [p45] "r"(pair45), [p67] "r"(pair67)
        : "cc");
    asm("mov %[d], %[t]\n\tsub %[h], %[t]\n\tcmovns %[t], %[d]\n\tcmovns %[p23], %[p01]"
        : [d] "+&r"(d), [t] "=&r"(t), [p01] "+&r"(pair01)
        : [h] "r"(h), [p23] "r"(pair23)
        : "cc");
    uint64_t odd = pair01 >> 32;
    asm("mov %[d], %[t]\n\tsub %[q], %[t]\n\tcmovns %[t], %[d]\n\tcmovns %[odd], %[p01]"
        : [d] "+&r"(d), [t] "=&r"(t), [p01] "+&r"(pair01)
        : [q] "r"(q), [odd] "r"(odd)
        : "cc");
    return static_cast<Entry>(pair01);
}

// x < p ? down : up.
inline int PickPredictor(int x, int p, int up, int down) {
    asm("cmp %[p], %[x]\n\tcmovl %[down], %[up]" : [up] "+r"(up) : [down] "r"(down), [p] "r"(p), [x] "r"(x) : "cc");
    return up;
}

#else

inline int AbsDiff(int x, int p, uint8_t& below) {
    below = x < p ? 1 : 0;
    return x < p ? p - x : x - p;
}

inline Entry TakeSteps(int& d, int s, int h, int q, const Entry* row) {
    int m = 0;
    if (d >= s) d -= s, m = 4;
    if (d >= h) d -= h, m |= 2;
    if (d >= q) d -= q, m |= 1;
    return row[m];
}

inline int PickPredictor(int x, int p, int up, int down) { return x < p ? down : up; }

#endif

constexpr int kGroup = 32;

// The running state: the predictor and the entry of the current step index.
struct S_RunState {
    int predictor;
    Entry entry;
};

// Codes one sample from state (p, entry): moves both on (the new entry also holds the code's
// magnitude) and sets `below` for the code's sign bit.
template <bool kMayClamp>
inline void CodeSample(int x, int& p, Entry& entry, uint8_t& below) {
    const int s = static_cast<int>(entry & 0xFFFF);
    const Entry* row = reinterpret_cast<const Entry*>(reinterpret_cast<const char*>(kNext.rows) + (entry >> kRowShift));
    int rest = AbsDiff(x, p, below);
    entry = TakeSteps(rest, s, s >> 1, s >> 2, row);
    const int reach = (s >> 3) - rest;
    int next = PickPredictor(x, p, x + reach, x - reach);
    if constexpr (kMayClamp) next = Saturate16(next);
    p = next;
}

// One course of samples being coded: its state, where its samples are read and its codes written,
// and (when not null) where the state at each group start goes.
struct S_Lane {
    S_RunState state;
    const unsigned char* in;
    uint8_t* codes;
    S_RunState* marks;
};

// Codes one group of `count` samples in each lane, the lanes' samples interleaved: each lane's
// chain of dependent steps is long, so two chains side by side keep the processor busier. Then
// packs each lane's codes two a byte.
template <int kLanes, bool kMayClamp>
void CodeGroup(S_Lane* lanes, const int16_t (*x)[kGroup], int count, int group) {
    Entry entries[kLanes][kGroup];
    uint8_t below[kLanes][kGroup];
    int p[kLanes];
    Entry entry[kLanes];
    for (int l = 0; l < kLanes; ++l) {
        p[l] = lanes[l].state.predictor;
        entry[l] = lanes[l].state.entry;
    }
#pragma GCC unroll 2
    for (int k = 0; k < count; ++k)
        for (int l = 0; l < kLanes; ++l) {
            CodeSample<kMayClamp>(x[l][k], p[l], entry[l], below[l][k]);
            entries[l][k] = entry[l];
        }
    for (int l = 0; l < kLanes; ++l) {
        lanes[l].state = {p[l], entry[l]};
        uint8_t* codes = lanes[l].codes + group * (kGroup / 2);
        for (int k = 0; k < count; ++k) entries[l][k] = below[l][k] << 3 | ((entries[l][k] >> kMagnitudeShift) & 7);
        int k = 0;
        for (; k + 1 < count; k += 2) codes[k >> 1] = static_cast<uint8_t>(entries[l][k] | entries[l][k + 1] << 4);
        if (k < count) codes[k >> 1] = static_cast<uint8_t>(entries[l][k]);
    }
}

// Codes `count` samples of every lane group by group. Each lane's marks get its state at every
// group start and, last, the state after the run.
template <int kLanes>
void EncodeGroups(S_Lane* lanes, int count) {
    int16_t x[kLanes][kGroup];
    int group = 0;
    for (int done = 0; done < count; done += kGroup, ++group) {
        const int n = count - done < kGroup ? count - done : kGroup;
        bool clampFree = true;
        for (int l = 0; l < kLanes; ++l) {
            if (lanes[l].marks) lanes[l].marks[group] = lanes[l].state;
            // Through memcpy, so the caller's samples need not be aligned for 16-bit access.
            std::memcpy(x[l], lanes[l].in + static_cast<size_t>(done) * sizeof(int16_t),
                        static_cast<size_t>(n) * sizeof(int16_t));
            int low = 0, high = 0;
            for (int k = 0; k < n; ++k) {
                low = x[l][k] < low ? x[l][k] : low;
                high = x[l][k] > high ? x[l][k] : high;
            }
            clampFree = clampFree && low >= kNoClampLow && high <= kNoClampHigh;
        }
        if (clampFree) CodeGroup<kLanes, false>(lanes, x, n, group);
        else CodeGroup<kLanes, true>(lanes, x, n, group);
    }
    for (int l = 0; l < kLanes; ++l)
        if (lanes[l].marks) lanes[l].marks[group] = lanes[l].state;
}

// One lane over `count` samples from `state`.
void EncodeGroups(S_RunState& state, const unsigned char* in, int count, uint8_t* codes, S_RunState* marks) {
    S_Lane lane{state, in, codes, marks};
    EncodeGroups<1>(&lane, count);
    state = lane.state;
}

// Two states whose next codes are the same for any samples: the same predictor and step index
// (the magnitude an entry remembers for its code does not matter for what follows).
bool SameCourse(const S_RunState& a, const S_RunState& b) {
    return a.predictor == b.predictor && (a.entry >> kRowShift) == (b.entry >> kRowShift);
}

// Long runs are cut into parts, coded two at a time in one loop (see CodeGroup) and, where the
// machine has the processors, on several threads. A part after the first cannot know the state
// it starts from until the parts before it are done, so it starts from a guess: the state a fresh
// channel reaches over the samples just before it. A channel forgets where it started within a
// few hundred samples of speech, so the guess mostly is the true state, or the two courses meet
// soon. Afterwards, part by part in order, the true state is carried in: where it differs from the
// guess, groups are coded again from it until it meets the guessed course at a group start; from
// there on the guessed codes are the true ones. A part whose courses never meet is coded again
// whole, so the codes never depend on the guess, the threads or their timing.
constexpr int kMinPartSamples = 1 << 16;
constexpr int kMaxPartSamples = 1 << 20;
constexpr int kLeadSamples = 2048;

struct S_Part {
    int first = 0;  // sample
    int count = 0;
    std::vector<S_RunState> marks;  // state at each group start, then at the end
};

// The guessed start of a part (the run's own start state for the first part).
S_RunState GuessStart(const S_Part& part, S_RunState start, const unsigned char* in) {
    if (part.first == 0) return start;
    const int lead = part.first < kLeadSamples ? part.first : kLeadSamples;
    uint8_t scratch[kLeadSamples / 2];
    S_RunState guess{0, StateEntry(0, 0)};
    EncodeGroups(guess, in + static_cast<size_t>(part.first - lead) * sizeof(int16_t), lead, scratch, nullptr);
    return guess;
}

// Codes parts a and b (b may be null) from their guessed starts, side by side as far as both go.
void GuessAndCode(S_Part& a, S_Part* b, S_RunState start, const unsigned char* in, uint8_t* codes) {
    auto laneOf = [&](S_Part& part) {
        return S_Lane{GuessStart(part, start, in), in + static_cast<size_t>(part.first) * sizeof(int16_t),
                      codes + part.first / 2, part.marks.data()};
    };
    S_Lane lanes[2] = {laneOf(a), b ? laneOf(*b) : S_Lane{}};
    int common = 0;
    if (b) {
        common = std::min(a.count, b->count) / kGroup * kGroup;
        EncodeGroups<2>(lanes, common);
    }
    for (int l = 0; l < (b ? 2 : 1); ++l) {
        S_Lane& lane = lanes[l];
        lane.in += static_cast<size_t>(common) * sizeof(int16_t);
        lane.codes += common / 2;
        lane.marks += common / kGroup;
        EncodeGroups<1>(&lane, (l == 0 ? a.count : b->count) - common);
    }
}

// The true state, carried group by group through the parts coded from a guess.
class C_Truth {
public:
    C_Truth(S_RunState& state, int at, const unsigned char* in, uint8_t* codes)
        : m_state(state), m_at(at), m_in(in), m_codes(codes) {}
    bool CodeTo(uint32_t at) {
        const int to = static_cast<int>(at);
        if (to > m_at)
            EncodeGroups(m_state, m_in + static_cast<size_t>(m_at) * sizeof(int16_t), to - m_at, m_codes + m_at / 2,
                         nullptr);
        m_at = to;
        return true;
    }
    const S_RunState& StateMark() const { return m_state; }

private:
    S_RunState& m_state;
    int m_at;
    const unsigned char* m_in;
    uint8_t* m_codes;
};

// Carries the true state `state` through a part coded from a guess; answers the state after it.
S_RunState Settle(const S_Part& part, S_RunState state, const unsigned char* in, uint8_t* codes) {
    C_Truth truth(state, part.first, in, codes);
    const std::span<const S_RunState> groupStarts(part.marks.data(), part.marks.size() - 1);
    const auto end = static_cast<uint32_t>(part.first + part.count);
    if (CatchUp(truth, groupStarts, static_cast<uint32_t>(part.first), end, kGroup, SameCourse) == E_CatchUp::Met)
        return part.marks.back();
    return state;
}

// Codes the run in parts on up to `threads` threads; false (nothing coded) when the parts' state
// records cannot be had.
bool EncodeInParts(S_RunState& state, const unsigned char* in, int count, uint8_t* codes, int threads) {
    const int partSamples = std::min(kMaxPartSamples, (count / 2 + kGroup - 1) / kGroup * kGroup);
    std::vector<S_Part> parts;
    try {
        parts.resize(static_cast<size_t>((count + partSamples - 1) / partSamples));
        for (size_t j = 0; j < parts.size(); ++j) {
            parts[j].first = static_cast<int>(j) * partSamples;
            parts[j].count = std::min(partSamples, count - parts[j].first);
            parts[j].marks.resize(static_cast<size_t>((parts[j].count + kGroup - 1) / kGroup + 1));
        }
    } catch (const std::bad_alloc&) {
        return false;
    }
    // Each thread takes the next pair of parts not yet taken; which thread codes a pair does not
    // matter.
    std::atomic<size_t> next{0};
    const S_RunState start = state;
    auto work = [&] {
        for (size_t j; (j = 2 * next.fetch_add(1)) < parts.size();)
            GuessAndCode(parts[j], j + 1 < parts.size() ? &parts[j + 1] : nullptr, start, in, codes);
    };
    {
        platform::JoiningThreads helpers;
        for (int t = 1; t < threads; ++t)
            if (!helpers.Start(work)) break;  // fewer threads than asked for: the ones there are take the rest
        work();
    }
    for (const S_Part& part : parts) state = Settle(part, state, in, codes);
    return true;
}

}  // namespace

void ImaEncodeRun(S_ImaAdpcmChannel& ch, const void* pcm, int count, uint8_t* codes, int threads) {
    S_RunState state{ch.predictor, StateEntry(ch.stepIndex, 0)};
    const auto* in = static_cast<const unsigned char*>(pcm);
    threads = std::clamp(threads, 1, kMaxEncodeThreads);
    if (count < 2 * kMinPartSamples || !EncodeInParts(state, in, count, codes, threads))
        EncodeGroups(state, in, count, codes, nullptr);
    ch.predictor = static_cast<int16_t>(state.predictor);
    ch.stepIndex = static_cast<uint8_t>((state.entry >> kRowShift) / kRowBytes);
}
