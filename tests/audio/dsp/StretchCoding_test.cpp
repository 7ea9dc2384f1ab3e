// Coding in stretches side by side: whatever the input lets the stretch coders agree on, the codes
// are those of one run from the start. A toy coder makes the cases plain: its state is a running
// sum that only a zero in the input brings back to a known value, so the stretch coders fall in
// step with the one run at the first zero after they start, or never.
#include "audio/dsp/StretchCoding.h"

#include <gtest/gtest.h>

#include <atomic>
#include <memory>
#include <type_traits>
#include <utility>
#include <new>
#include <optional>
#include <vector>

#include "OneProcessor.h"

namespace {

struct ToyState {
    uint32_t sum = 7;  // the start state
    // The code of x, and the state after it; a negative input makes the coder give up.
    bool Code(int x, uint32_t& code) {
        if (x < 0) return false;
        sum = x == 0 ? 0 : sum * 31 + static_cast<uint32_t>(x);
        code = sum;
        return true;
    }
};

class ToyPart {
public:
    ToyPart(ToyState* state, const std::vector<int>& in, uint32_t origin, uint32_t keepFrom, std::vector<uint32_t>& out,
            bool throws = false)
        : m_state(state ? state : &m_own), m_in(in), m_keepFrom(keepFrom), m_out(out), m_throws(throws), m_at(origin) {}
    bool CodeTo(uint32_t at) {
        if (m_throws && at > m_keepFrom) throw std::bad_alloc();
        for (uint32_t code = 0; m_at < at; ++m_at) {
            ++s_coded;
            if (!m_state->Code(m_in[m_at], code)) return false;
            if (m_at >= m_keepFrom) m_out[m_at] = code;
        }
        return true;
    }
    uint32_t StateMark() const { return m_state->sum; }
    uint32_t Sum() const { return m_state->sum; }
    static inline std::atomic<uint64_t> s_coded{0};  // by all parts

private:
    ToyState m_own;
    ToyState* m_state;
    const std::vector<int>& m_in;
    uint32_t m_keepFrom;
    std::vector<uint32_t>& m_out;
    bool m_throws;

protected:
    uint32_t m_at;
};

// A part whose coder can go beside another's: both code one sample in turn, as far as both
// have to go, then each goes on alone. Counts the samples coded side by side.
class ToySideBySidePart : public ToyPart {
public:
    using ToyPart::ToyPart;
    static std::pair<bool, bool> CodeSideBySide(ToySideBySidePart& a, uint32_t atA, ToySideBySidePart& b,
                                                uint32_t atB) {
        while (a.m_at < atA && b.m_at < atB) {
            if (!a.CodeTo(a.m_at + 1) || !b.CodeTo(b.m_at + 1)) break;
            s_together += 2;
        }
        const bool okA = a.CodeTo(atA);
        return {okA, b.CodeTo(atB)};
    }
    static inline std::atomic<uint64_t> s_together{0};
};

// Both kinds of part, in turn.
template <class Body>
void ForBothParts(Body body) {
    body(static_cast<ToyPart*>(nullptr));
    body(static_cast<ToySideBySidePart*>(nullptr));
}

}  // namespace

TEST(StretchCoding, CodesAreThoseOfOneRunWhereverTheStretchesFallInStep) {
    ForBothParts([](auto* kind) {
        using Part = std::remove_pointer_t<decltype(kind)>;
        constexpr uint32_t n = 10000;
        struct Case {
            const char* name;
            uint32_t zeroEvery;  // a zero in the input every this many samples (0: none)
        } cases[] = {{"in step at once", 3}, {"in step late", 1500}, {"never in step", 0}};
        // More stretches than processors: the threads (or the calling thread alone) take them in turn.
        for (bool pinned : {false, true}) {
            for (const Case& c : cases)
                for (unsigned stretches : {2u, 3u, 5u, 17u}) {
                    std::optional<testing_support::OneProcessor> pin;
                    if (pinned) pin.emplace();
                    std::vector<int> in(n);
                    for (uint32_t i = 0; i < n; ++i)
                        in[i] = c.zeroEvery && i % c.zeroEvery == 0 ? 0 : static_cast<int>(i % 13 + 1);
                    std::vector<uint32_t> oneRun(n);
                    ToyState whole;
                    for (uint32_t i = 0; i < n; ++i) ASSERT_TRUE(whole.Code(in[i], oneRun[i]));

                    ToyState first;
                    std::vector<uint32_t> out(n, 0xFFFFFFFFu);
                    uint32_t endSum = 0;
                    ToyPart::s_coded = 0;
                    ASSERT_TRUE(CodeInStretches(
                        n, stretches, 10, 300, 100,
                        [&](unsigned j, uint32_t origin, uint32_t keepFrom) {
                            return std::make_unique<Part>(j == 0 ? &first : nullptr, in, origin, keepFrom, out);
                        },
                        [&](const Part& end) { endSum = end.Sum(); }))
                        << c.name;
                    EXPECT_EQ(out, oneRun) << c.name << ", " << stretches << " stretches, pinned " << pinned;
                    EXPECT_EQ(endSum, whole.sum) << c.name << ", " << stretches << " stretches, pinned " << pinned;
                    // Where the parts fall in step at once, no stretch is coded twice: each part codes its
                    // warm-up and its stretch, the catch-up nothing.
                    if (c.zeroEvery == 3) {
                        EXPECT_EQ(ToyPart::s_coded, n + (stretches - 1) * 300) << stretches;
                    }
                }
        }
    });
    // Pinned, every stretch count went two at a time.
    EXPECT_GT(ToySideBySidePart::s_together.load(), 0u);
}

TEST(StretchCoding, AGivingUpPartOrAnUnsplittableStreamIsReported) {
    std::vector<int> in(1000, 1);
    in[900] = -1;
    std::vector<uint32_t> out(in.size());
    ToyState first;
    auto make = [&](unsigned j, uint32_t origin, uint32_t keepFrom) {
        return std::make_unique<ToyPart>(j == 0 ? &first : nullptr, in, origin, keepFrom, out);
    };
    EXPECT_FALSE(CodeInStretches(1000, 2, 10, 100, 50, make));
    {
        // The same two at a time: the one run gives up in the later stretch, or in the first.
        testing_support::OneProcessor pin;
        for (uint32_t at : {900u, 300u}) {
            std::fill(in.begin(), in.end(), 1);
            in[at] = -1;
            first = ToyState{};
            EXPECT_FALSE(CodeInStretches(1000, 2, 10, 100, 50, [&](unsigned j, uint32_t origin, uint32_t keepFrom) {
                return std::make_unique<ToySideBySidePart>(j == 0 ? &first : nullptr, in, origin, keepFrom, out);
            })) << at;
        }
    }
    std::fill(in.begin(), in.end(), 1);
    in[900] = -1;
    // A warm-up longer than the first stretch cannot be had: nothing is coded.
    in[900] = 1;
    first = ToyState{};
    EXPECT_FALSE(CodeInStretches(1000, 4, 10, 400, 50, make));
    EXPECT_EQ(first.sum, 7u);
}

TEST(StretchCoding, PhaseWindowAndFailingPartsStillGiveTheOneRun) {
    constexpr uint32_t n = 6000;
    std::vector<int> in(n);
    for (uint32_t i = 0; i < n; ++i) in[i] = i % 700 == 0 ? 0 : static_cast<int>(i % 13 + 1);
    std::vector<uint32_t> oneRun(n);
    ToyState whole;
    for (uint32_t i = 0; i < n; ++i) ASSERT_TRUE(whole.Code(in[i], oneRun[i]));

    struct Case {
        const char* name;
        S_StretchPlan plan;
        int throwIn;  // the stretch whose part throws (-1: none)
    } cases[] = {
        {"odd phase on an even grid", {.grid = 2, .markEvery = 50, .phase = 1}, -1},
        {"marks only at the stretch's start: never in step", {.grid = 10, .markEvery = 50, .window = 100}, -1},
        {"a part that throws on its thread", {.grid = 10, .warmUp = 100, .markEvery = 50}, 2},
    };
    // Four stretches: two at a time on up to two processors (pinned here, to be sure of it).
    ForBothParts([&](auto* kind) {
        using Part = std::remove_pointer_t<decltype(kind)>;
        testing_support::OneProcessor pin;
        for (const Case& c : cases) {
            ToyState first;
            std::vector<uint32_t> out(n, 0xFFFFFFFFu);
            uint32_t endSum = 0;
            std::vector<uint32_t> starts = StretchStarts(n, 4, c.plan);
            ASSERT_EQ(starts.size(), 5u) << c.name;
            for (unsigned j = 1; j < 4; ++j) EXPECT_EQ((starts[j] - c.plan.phase) % c.plan.grid, 0u) << c.name;
            ASSERT_TRUE(CodeInStretches(
                n, 4, c.plan,
                [&](unsigned j, uint32_t origin, uint32_t keepFrom) {
                    return std::make_unique<Part>(j == 0 ? &first : nullptr, in, origin, keepFrom, out,
                                                  static_cast<int>(j) == c.throwIn);
                },
                [&](const Part& end) { endSum = end.Sum(); }))
                << c.name;
            EXPECT_EQ(out, oneRun) << c.name;
            EXPECT_EQ(endSum, whole.sum) << c.name;
        }
    });
}

// A few stretches per processor in whole rounds, none shorter than asked; one run on one processor.
TEST(StretchCoding, StretchCountFollowsTheProcessorsAndTheLength) {
    const unsigned threads = std::min(static_cast<unsigned>(platform::UsableProcessors()), 8u);
    if (threads > 1) {
        EXPECT_EQ(StretchCount(1u << 30, 1000, 8), threads * kStretchesPerThread);
        EXPECT_EQ(StretchCount(1000 * (2 * threads + 1), 1000, 8), 2 * threads);  // whole rounds
        EXPECT_EQ(StretchCount(1000 * threads - 1, 1000, 8), threads - 1);
    }
    EXPECT_EQ(StretchCount(999, 1000, 8), 1u);
    EXPECT_EQ(StretchCount(1u << 30, 1000, 1), 1u);
    testing_support::OneProcessor pin;
    ASSERT_TRUE(pin.Pinned());
    EXPECT_EQ(StretchCount(1u << 30, 1000, 8), 1u);
    // A coder that goes two at a time gets two on one processor, where the length allows.
    EXPECT_EQ(StretchCount(1u << 30, 1000, 8, 2), 2u);
    EXPECT_EQ(StretchCount(1999, 1000, 8, 2), 1u);
}
