// Coding one long stream in stretches side by side, with the result of one run from the start.
//
// For coders whose state at a place (with the input from there on) decides everything they code
// after it. The stretch from start[j] on is coded by a part of its own that sets out `warmUp`
// samples earlier from a start state of its own. Its codes count only from the first of its marks
// (its state, looked at every `markEvery` samples over the stretch's first `window` samples) that
// equals, exactly, the state the coding before it arrives there with; up to that mark the part
// that coded the stretch before goes on itself, writing over what the new part wrote. A part that
// meets no mark, gave up, threw or found no thread leaves its whole stretch to the part before. So
// the codes are those of one run, whatever the timing. Coders that keep settling on the same state
// (as ADPCM coders do after a few quiet samples) gain nearly the number of stretches; where the
// states never meet, the work is done twice.
//
//   auto makePart = [&](unsigned j, uint32_t origin, uint32_t keepFrom) { return std::make_unique<Part>(...); };
//   bool ok = CodeInStretches(count, stretches, {.grid = 512, .warmUp = 16384, .markEvery = 4096}, makePart);
//
// Part: `bool CodeTo(uint32_t at)` codes on up to sample `at` (the stream's end when at is
// `count`), writing the codes of samples from `keepFrom` on, false when the coder gives up;
// `StateMark()` answers a value comparable with ==. Part 0 (origin 0) is the caller's own coder in
// its true state, run on the calling thread. Answers false when the stretches cannot be laid out
// (nothing coded) or when the coder that carries the one-run state gave up (as one run would).
// On success atEnd(part) is shown the part whose coder ended the stream, in the one-run end state.
//
// A coder that waits on its own results (each code on the one before) may code two stretches on
// one thread faster than one after the other. Its Part then has
//   static std::pair<bool, bool> CodeSideBySide(Part& a, uint32_t atA, Part& b, uint32_t atB)
// doing a.CodeTo(atA) and b.CodeTo(atB) together (answering what each would), and where there
// are at least two stretches for every processor, each thread takes them two at a time.
#pragma once

#include <algorithm>
#include <concepts>
#include <cstdint>
#include <functional>
#include <limits>
#include <memory>
#include <span>
#include <utility>
#include <vector>

#include "platform/Processors.h"

// Coders side by side at most where a file codes one long sound in parts (the WAM and WMD files):
// past this the parts' meeting and the output writes dominate.
constexpr int kMostCodersSideBySide = 8;

// Stretches per thread: a processor that runs late (the machine is shared) then holds up a small
// stretch, not a whole share of the stream.
constexpr unsigned kStretchesPerThread = 4;

// How many stretches a stream of `count` samples is coded in, each at least `least` samples long:
// one per processor (at most `most`), and where the stream is long enough a few per processor in
// whole rounds, so that each processor gets as many (1: one run, also on one processor).
// A coder that codes `sideBySide` stretches at once on a thread gets as many on one processor.
inline unsigned StretchCount(uint32_t count, uint32_t least, unsigned most, unsigned sideBySide = 1) {
    const unsigned threads = std::min(static_cast<unsigned>(std::max(1, platform::UsableProcessors())), most);
    const unsigned fit = std::max(1u, count / least);
    if (threads <= 1) return std::min(fit, std::max(1u, sideBySide));
    if (fit <= threads) return fit;
    return threads * std::min(kStretchesPerThread, fit / threads);
}

struct NothingAtTheEnd {
    template <class Part>
    void operator()(Part&) const {}
};

// Where the stretches start and where their parts look for the state of the run before them.
struct S_StretchPlan {
    uint32_t grid = 1;       // every stretch starts at phase + a multiple of grid
    uint32_t warmUp = 0;     // samples a part codes before its stretch, not kept
    uint32_t markEvery = 1;  // samples between marks (a multiple of grid keeps them on it)
    uint32_t phase = 0;
    uint32_t window = std::numeric_limits<uint32_t>::max();  // samples of a stretch that have marks
};

// The starts of `stretches` stretches of a stream of `count` samples, then `count`; empty when
// they cannot be laid out (a stretch empty or shorter than the warm-up before it).
inline std::vector<uint32_t> StretchStarts(uint32_t count, unsigned stretches, const S_StretchPlan& plan) {
    const uint32_t grid = std::max<uint32_t>(1, plan.grid);
    if (stretches == 0 || plan.phase >= count) return {};
    const uint64_t units = (uint64_t{count - plan.phase} + grid - 1) / grid;
    std::vector<uint32_t> start(stretches + 1);
    start[0] = 0;
    for (unsigned j = 1; j < stretches; ++j)
        start[j] = static_cast<uint32_t>(plan.phase + units * j / stretches * grid);
    start[stretches] = count;
    for (unsigned j = 1; j < stretches; ++j)
        if (start[j] < plan.warmUp || start[j] <= start[j - 1] || start[j] >= count) return {};
    return start;
}

enum class E_CatchUp { Met, Through, GaveUp };

// Carries `truth`, a part at `from` in the one-run state, into the stretch [from, to) that a later
// part coded from a state of its own, where it left `marks` (its state at from, from + every, ...):
// codes on until `same(truth's mark, mark)` (Met: the later part's codes stand from there on and
// its state is the one-run state), else through to `to` (Through); GaveUp when truth gave up.
template <class Part, class Mark, class Same = std::equal_to<>>
E_CatchUp CatchUp(Part& truth, std::span<const Mark> marks, uint32_t from, uint32_t to, uint32_t every,
                  Same same = {}) {
    uint32_t at = from;
    for (const Mark& mark : marks) {
        if (same(truth.StateMark(), mark)) return E_CatchUp::Met;
        at = std::min(at + every, to);
        if (!truth.CodeTo(at)) return E_CatchUp::GaveUp;
    }
    return truth.CodeTo(to) ? E_CatchUp::Through : E_CatchUp::GaveUp;
}

template <class Part>
concept SideBySideParts = requires(Part& part, uint32_t at) {
    { Part::CodeSideBySide(part, at, part, at) } -> std::same_as<std::pair<bool, bool>>;
};

// A place a part codes on to, and whether its state there is to be marked before it goes on.
struct S_Leg {
    uint32_t to = 0;
    bool markFirst = false;
};

// The legs of a part (origin `from`) over its stretch [start, end), as CodeInStretches walks them
// one part at a time, but with the warm-up cut at every mark's distance, so that two parts going
// side by side stay in step. Part 0 has no marks: it is given its whole stretch as the warm-up.
inline std::vector<S_Leg> StretchLegs(uint32_t from, uint32_t start, uint32_t end, const S_StretchPlan& plan,
                                      uint32_t every) {
    std::vector<S_Leg> legs;
    for (uint32_t at = from; at < start;) legs.push_back({at = std::min(at + every, start), false});
    for (uint32_t at = start; at < end;) {
        const bool marked = at - start < plan.window;
        legs.push_back({marked ? std::min(at + every, end) : end, marked});
        at = legs.back().to;
    }
    return legs;
}

// One stream coded in stretches: the parts, the marks they leave and which of them coded their
// whole stretch.
template <class Part>
class C_StretchRun {
public:
    using Mark = decltype(std::declval<const Part&>().StateMark());

    template <class MakePart>
    C_StretchRun(std::vector<uint32_t> start, unsigned stretches, const S_StretchPlan& plan, MakePart& makePart)
        : m_start(std::move(start)),
          m_stretches(stretches),
          m_plan(plan),
          m_every(std::max<uint32_t>(1, plan.markEvery)),
          m_marks(stretches),
          m_ok(stretches, 0) {
        for (unsigned j = 0; j < stretches; ++j)
            m_parts.push_back(j == 0 ? makePart(0u, 0u, 0u) : makePart(j, m_start[j] - plan.warmUp, m_start[j]));
    }

    // The later parts go to as many threads as there are processors for them; the calling thread
    // codes the first and then helps. Every thread is joined before the parts are looked at, also
    // when the first part throws (or, two at a time, the one beside it). False when part 0 gave up.
    bool CodeAll() {
        const bool twoEach = SideBySideParts<Part> &&
                             m_stretches >= 2 * static_cast<unsigned>(std::max(1, platform::UsableProcessors()));
        if (twoEach)
            return platform::ShareOut((m_stretches + 1) / 2, [&] { return TwoAtATime(0); },
                                      [&](size_t pair) {
                                          try {
                                              TwoAtATime(static_cast<unsigned>(2 * pair));
                                          } catch (...) {
                                              m_ok[2 * pair] = 0;
                                              if (2 * pair + 1 < m_stretches) m_ok[2 * pair + 1] = 0;
                                          }
                                      });
        return platform::ShareOut(
            m_stretches, [&] { return m_parts[0]->CodeTo(m_start[1]); },
            [&](size_t j) {
                try {
                    Later(static_cast<unsigned>(j));
                } catch (...) {
                    m_ok[j] = 0;  // the part before codes this stretch
                }
            });
    }

    // Carries the one-run state through the stretches; the part that coded the stream's end, or
    // null when the coder that carries it gave up.
    Part* Settle() {
        // `truth` is the part whose state is the one-run state at start[j].
        unsigned truth = 0;
        for (unsigned j = 1; j < m_stretches; ++j) {
            const std::span<const Mark> seen = m_ok[j] ? std::span<const Mark>(m_marks[j]) : std::span<const Mark>();
            switch (CatchUp(*m_parts[truth], seen, m_start[j], m_start[j + 1], m_every)) {
            case E_CatchUp::Met: truth = j; break;
            case E_CatchUp::Through: break;
            case E_CatchUp::GaveUp: return nullptr;
            }
        }
        return m_parts[truth].get();
    }

private:
    // Part j along its own stretch alone, marking its state every m_every samples of the window.
    void Later(unsigned j) {
        Part& part = *m_parts[j];
        if (!part.CodeTo(m_start[j])) return;
        for (uint32_t at = m_start[j]; at < m_start[j + 1];) {
            uint32_t next = m_start[j + 1];
            if (at - m_start[j] < m_plan.window) {
                m_marks[j].push_back(part.StateMark());
                next = std::min(at + m_every, m_start[j + 1]);
            }
            if (!part.CodeTo(next)) return;
            at = next;
        }
        m_ok[j] = 1;
    }

    struct S_Track {
        unsigned j;
        std::vector<S_Leg> legs;
        size_t next = 0;
        bool gaveUp = false;
        bool Going() const { return !gaveUp && next < legs.size(); }
        void Arrived(bool there) { there ? static_cast<void>(++next) : static_cast<void>(gaveUp = true); }
    };

    void MarkFirst(const S_Track& t) {
        if (t.legs[t.next].markFirst) m_marks[t.j].push_back(m_parts[t.j]->StateMark());
    }

    static bool FirstGaveUp(const std::vector<S_Track>& tracks) { return tracks[0].j == 0 && tracks[0].gaveUp; }

    // Both tracks one leg on at a time, side by side while both go on; false when part 0 gave up.
    bool SideBySide(std::vector<S_Track>& tracks) {
        if constexpr (SideBySideParts<Part>)
            while (tracks.size() == 2 && tracks[0].Going() && tracks[1].Going()) {
                S_Track &a = tracks[0], &b = tracks[1];
                MarkFirst(a);
                MarkFirst(b);
                const auto [thereA, thereB] =
                    Part::CodeSideBySide(*m_parts[a.j], a.legs[a.next].to, *m_parts[b.j], b.legs[b.next].to);
                a.Arrived(thereA);
                b.Arrived(thereB);
                if (FirstGaveUp(tracks)) return false;
            }
        return true;
    }

    // Parts j and j + 1 (when there is one) along their legs, side by side while both go on.
    // False when part 0 gave up; a later part that gave up leaves its stretch to the part before.
    bool TwoAtATime(unsigned j) {
        std::vector<S_Track> tracks;
        for (unsigned k = j; k < std::min(j + 2, m_stretches); ++k) {
            const uint32_t from = k == 0 ? 0 : m_start[k] - m_plan.warmUp;
            const uint32_t first = k == 0 ? m_start[1] : m_start[k];
            tracks.push_back({k, StretchLegs(from, first, m_start[k + 1], m_plan, m_every)});
        }
        if (!SideBySide(tracks)) return false;
        for (S_Track& t : tracks) {
            while (t.Going()) {
                MarkFirst(t);
                t.Arrived(m_parts[t.j]->CodeTo(t.legs[t.next].to));
            }
            if (FirstGaveUp(tracks)) return false;
        }
        for (const S_Track& t : tracks)
            if (t.j != 0) m_ok[t.j] = !t.gaveUp;
        return true;
    }

    std::vector<uint32_t> m_start;
    unsigned m_stretches;
    S_StretchPlan m_plan;
    uint32_t m_every;
    std::vector<std::unique_ptr<Part>> m_parts;
    std::vector<std::vector<Mark>> m_marks;
    std::vector<char> m_ok;  // set by a later part that coded its whole stretch
};

template <class MakePart, class AtEnd = NothingAtTheEnd>
bool CodeInStretches(uint32_t count, unsigned stretches, const S_StretchPlan& plan, MakePart makePart,
                     AtEnd atEnd = {}) {
    std::vector<uint32_t> start = StretchStarts(count, stretches, plan);
    if (start.empty()) return false;
    using Part = typename decltype(makePart(0u, 0u, 0u))::element_type;
    C_StretchRun<Part> run(std::move(start), stretches, plan, makePart);
    if (!run.CodeAll()) return false;  // no use: the one run gave up
    Part* end = run.Settle();
    if (end == nullptr) return false;
    atEnd(*end);  // the part that coded the stream's end
    return true;
}

// The same with a plan of grid, warm-up and marks alone.
template <class MakePart, class AtEnd = NothingAtTheEnd>
bool CodeInStretches(uint32_t count, unsigned stretches, uint32_t grid, uint32_t warmUp, uint32_t markEvery,
                     MakePart makePart, AtEnd atEnd = {}) {
    return CodeInStretches(count, stretches, S_StretchPlan{.grid = grid, .warmUp = warmUp, .markEvery = markEvery},
                           std::move(makePart), std::move(atEnd));
}
