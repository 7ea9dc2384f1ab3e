// The CLP coder's fixed-point operations at their edges: saturation limits (0x7FFFFFFE is the
// positive 32-bit limit), the overflow flag, shift counts outside -16..15, normalisation,
// the halving division and its reports, and dot products with strides and one final saturation.
#include <gtest/gtest.h>

#include <cstdint>
#include <string>

#include "audio/codecs/clp/ClpArith.h"

using namespace clp;

namespace {

// Positive saturation gives this value, one below INT32_MAX, while INT32_MAX itself is still an
// exact result: Add32(kMax32, 1) returns 0x7FFFFFFF without setting the overflow flag.
constexpr int32_t kMax32 = 0x7FFFFFFE;

// Runs an operation and checks its result and what it reported: on standard error, never on
// standard output (the converter's line protocol).
template <class Op>
void ExpectResultAndReport(Op op, int32_t want, const char* report, const std::string& what) {
    // Both captures start before the operation runs, so anything it prints while running is
    // caught.
    testing::internal::CaptureStdout();
    testing::internal::CaptureStderr();
    // The operation is called exactly once, inside the capture, so its report belongs to this
    // result.
    EXPECT_EQ(op(), want) << what;
    // An empty expected report means the operation must print nothing at all.
    EXPECT_EQ(testing::internal::GetCapturedStderr(), report) << what;
    EXPECT_EQ(testing::internal::GetCapturedStdout(), "") << what;
}

TEST(ClpArith, SixteenBitOperations) {
    struct Case {
        const char* what;
        int16_t got, want;
    };
    // Every call runs when the table is built, so each row already holds its result and the loop
    // only compares. Worked rows: MultTrunc(16384, 16384) is 2^28 >> 15 = 8192. MultTrunc(3, -5)
    // floors -15 >> 15 to -1. MultTrunc(-32768, -32768) gives 2^30 >> 15 = 32768, which comes back
    // as -32768. MultRound(1, 16384) adds half an LSB: (16384 + 16384) >> 15 = 1. Round16(0x7FFF)
    // stays 0, since 0xFFFF >> 16 is 0. Norm16 gives 16 for zero and 0 for any negative input.
    const Case cases[] = {
        {"add saturates up", Add16(32767, 1), 32767},
        {"add saturates down", Add16(-32768, -1), -32768},
        {"add exact", Add16(100, -200), -100},
        {"sub saturates down", Sub16(-32768, 1), -32768},
        {"sub saturates up", Sub16(32767, -1), 32767},
        {"truncating product", MultTrunc(16384, 16384), 8192},
        {"truncating product floors", MultTrunc(3, -5), -1},
        {"truncating product does not saturate", MultTrunc(-32768, -32768), -32768},
        {"rounding product", MultRound(16384, 16384), 8192},
        {"rounding product rounds", MultRound(1, 16384), 1},
        {"rounding product saturates", MultRound(-32768, -32768), 32767},
        {"negate -32768", Neg16(-32768), 32767},
        {"abs -32768", Abs16(-32768), 32767},
        {"abs", Abs16(-5), 5},
        {"norm of 0", Norm16(0), 16},
        {"norm of 0x4000", Norm16(0x4000), 1},
        {"norm of 0x2000", Norm16(0x2000), 2},
        {"norm of 1", Norm16(1), 15},
        {"norm of 0x7FFF", Norm16(0x7FFF), 1},
        {"norm of a negative value", Norm16(-5), 0},
        {"norm of -32768", Norm16(-32768), 0},
        {"round 0x8000", Round16(0x8000), 1},
        {"round 0x7FFF", Round16(0x7FFF), 0},
        {"round saturates", Round16(0x7FFFFFFF), 0x7FFF},
        {"round negative", Round16(-0x8001), -1},
    };
    for (const Case& c : cases) EXPECT_EQ(c.got, c.want) << c.what;
    // The 32-bit absolute value saturates to INT32_MAX, not to kMax32 as the 32-bit adders and
    // shifts do.
    EXPECT_EQ(Abs32(INT32_MIN), INT32_MAX);
    EXPECT_EQ(Abs32(-7), 7);
}

TEST(ClpArith, ThirtyTwoBitOperationsAndTheOverflowFlag) {
    struct Case {
        const char* what;
        // A plain function pointer, which the captureless lambdas below convert to.
        int32_t (*op)(C_ClpArith&);
        int32_t want;
        bool overflow;
    };
    const Case cases[] = {
        {"0x40000000 x 2", [](C_ClpArith& o) { return o.Product32(-32768, -32768); }, kMax32, true},
        {"product", [](C_ClpArith& o) { return o.Product32(16384, 16384); }, 0x20000000, false},
        {"product negative", [](C_ClpArith& o) { return o.Product32(-32768, 32767); }, -2147418112, false},
        {"add reaches 0x7FFFFFFF", [](C_ClpArith& o) { return o.Add32(kMax32, 1); }, 0x7FFFFFFF, false},
        {"add saturates up", [](C_ClpArith& o) { return o.Add32(0x7FFFFFFF, 1); }, kMax32, true},
        {"add saturates down", [](C_ClpArith& o) { return o.Add32(INT32_MIN, -1); }, INT32_MIN, true},
        {"0 - 0x80000000", [](C_ClpArith& o) { return o.Sub32(0, INT32_MIN); }, kMax32, true},
        {"-1 - 0x80000000", [](C_ClpArith& o) { return o.Sub32(-1, INT32_MIN); }, 0x7FFFFFFF, false},
        {"right shift clears bit 0", [](C_ClpArith& o) { return o.Shl32(-7, -1); }, -4, false},
        {"shift by 0 clears bit 0", [](C_ClpArith& o) { return o.Shl32(7, 0); }, 6, false},
        {"left shift", [](C_ClpArith& o) { return o.Shl32(3, 4); }, 48, false},
        {"left shift saturates up", [](C_ClpArith& o) { return o.Shl32(0x40000000, 1); }, kMax32, true},
        {"left shift saturates down", [](C_ClpArith& o) { return o.Shl32(-0x40000001, 1); }, INT32_MIN, true},
        {"16-bit left shift saturates up", [](C_ClpArith& o) { return int32_t{o.Shl16(0x4000, 1)}; }, 32767, true},
        {"16-bit left shift saturates down", [](C_ClpArith& o) { return int32_t{o.Shl16(-0x4001, 1)}; }, -32768, true},
        {"16-bit left shift", [](C_ClpArith& o) { return int32_t{o.Shl16(3, 2)}; }, 12, false},
        {"16-bit right shift", [](C_ClpArith& o) { return int32_t{o.Shl16(-3, -1)}; }, -2, false},
    };
    // Worked rows: Product32 doubles the product, so 16384 x 16384 x 2 = 0x20000000, while -32768
    // x -32768 x 2 = 2^31 saturates. Shl32 clears bit 0 even with a count of 0 (7 becomes 6), and
    // -7 >> 1 floors to -4.
    for (const Case& c : cases) {
        // Each case gets a fresh object, so each overflow check sees only that case's operation.
        C_ClpArith ops;
        EXPECT_EQ(c.op(ops), c.want) << c.what;
        EXPECT_EQ(ops.overflow, c.overflow) << c.what;
    }
}

// Counts of 16 or more, and of -17 or less, are reported, but the shift is still carried out.
// -65536 >> 16 is -1, and clearing bit 0 gives -2. (1 << 20) >> 17 is 8.
TEST(ClpArith, ShiftCountsOutsideTheRangeAreReportedOnStandardError) {
    struct Case {
        int count;
        int32_t value, want;
        const char* report;
    };
    const Case cases[] = {
        {15, 1, 32768, ""},    {16, 1, 65536, "Shift Overflow 16\n"},     {17, 1, 131072, "Shift Overflow 17\n"},
        {-16, -65536, -2, ""}, {-17, 1 << 20, 8, "Shift Overflow -17\n"},
    };
    for (const Case& c : cases) {
        C_ClpArith ops;
        // The lambda captures ops and c by reference; both outlive the call.
        ExpectResultAndReport([&] { return ops.Shl32(c.value, c.count); }, c.want, c.report,
                              "shift by " + std::to_string(c.count));
    }
}

// Each exact row comes out one above floor(a / 2b): 1000 / 2 gives 501, 2^29 / 2^15 gives 16385,
// and 0 gives 1. 0x3FFFFFFF / 32768 would give 32768 and is held at 32767. A negative numerator
// returns 0 and a zero denominator returns 0x7FFF, each with its report.
TEST(ClpArith, HalvingDivision) {
    struct Case {
        int32_t a;
        int16_t b, want;
        const char* report;
    };
    const Case cases[] = {
        {1000, 1, 501, ""},  // a / 2b, found from above
        {0x20000000, 0x4000, 16385, ""},
        {0x3FFFFFFF, 16384, 32767, ""},  // the largest quotient
        {0, 5, 1, ""},                   // the smallest quotient
        {-1, 5, 0, "rDiv : Negative Argument\n"},
        {5, 0, 0x7FFF, "rDiv : Zero Denominator\n"},
    };
    for (const Case& c : cases)
        ExpectResultAndReport([&] { return C_ClpArith::Divide(c.a, c.b); }, c.want, c.report,
                              std::to_string(c.a) + " / " + std::to_string(c.b));
}

TEST(ClpArith, DotProducts) {
    C_ClpArith ops;
    const int16_t p[4] = {1, 2, 3, 4}, q[4] = {10, 20, 30, 40};
    // Each product is doubled: 10 + 40 + 90 + 160 = 300, and doubled that is 600.
    EXPECT_EQ(ops.Dot(p, 1, q, 1, 4), 600);
    // A stride of 2 on p pairs p[0] and p[2] with q[0] and q[1].
    EXPECT_EQ(ops.Dot(p, 2, q, 1, 2), 2 * (1 * 10 + 3 * 20));
    // A negative stride walks p backwards from its last element.
    EXPECT_EQ(ops.Dot(p + 3, -1, q, 1, 4), 2 * (4 * 10 + 3 * 20 + 2 * 30 + 1 * 40));
    // The sixth argument is added once to the doubled sum: 100 + 600 = 700.
    EXPECT_EQ(ops.Dot(p, 1, q, 1, 4, 100), 2 * (50 + 300));
    // The seventh argument shifts the final sum: -1 gives 600 >> 1 = 300, and 3 gives 600 << 3 =
    // 4800.
    EXPECT_EQ(ops.Dot(p, 1, q, 1, 4, 0, -1), 300);
    EXPECT_EQ(ops.Dot(p, 1, q, 1, 4, 0, 3), 300 * 16);
    EXPECT_EQ(ops.DotSub(p, 1, q, 1, 4, 0, -2), -150);
    const int16_t one = 1, three = 3;
    // 2 x 1 x 3 = 6, and 6 >> 2 is 1.5, truncated to 1. DotSub's -6 >> 2 gives -1, not the floor
    // -2, so the shift truncates toward zero.
    EXPECT_EQ(ops.Dot(&one, 1, &three, 1, 1, 0, -2), 1);  // truncated toward zero
    EXPECT_EQ(ops.DotSub(&one, 1, &three, 1, 1, 0, -2), -1);
    EXPECT_FALSE(ops.overflow);

    // Saturated once at the end: the partial sum 2^31 does not stick.
    const int16_t big[4] = {-32768, -32768, 32767, 32767}, low[4] = {-32768, -32768, -32768, -32768};
    // The doubled terms are 2^31, 2^31, -2147418112 and -2147418112, summing to 131072. The
    // running sum passes 2^32 after two terms without saturating.
    EXPECT_EQ(ops.Dot(big, 1, low, 1, 4), 131072);
    EXPECT_FALSE(ops.overflow);
    // Stopping after the first two terms leaves 2^32, which saturates to kMax32 and sets the flag.
    EXPECT_EQ(ops.Dot(big, 1, low, 1, 2), kMax32);
    EXPECT_TRUE(ops.overflow);

    const int32_t x[2] = {0x40000000, 0x00010001};
    const int16_t y[2] = {16384, 3};
    C_ClpArith wide;
    // The result is twice the high half times y: 16384 x 16384 x 2 = 0x20000000.
    EXPECT_EQ(wide.Dot32x16(x, y, 1), 0x20000000);
    // The high half 1 gives 1 x 3 x 2 = 6, and the low half 1 adds nothing.
    EXPECT_EQ(wide.Dot32x16(x + 1, y + 1, 1), 6);  // bit 0 of the low half is dropped
}

TEST(ClpArith, ExtremesAndDoubleConversions) {
    const int16_t values[6] = {1, 9, 5, 0, 5, 9};
    // Index 5 also holds 9, but the earlier index is returned.
    EXPECT_EQ(MaxIndex(values, 6), 1);     // the first maximum wins
    // The third argument is a stride. The index counts strided elements, so 1 is the first 5.
    EXPECT_EQ(MaxIndex(values, 3, 2), 1);  // 1, 5, 5
    EXPECT_EQ(MinIndex(values + 1, 5), 2);
    // The value is divided by 65536: 3.5 becomes 3, and -1.0 becomes -1, so the result is floored
    // and held in the 16-bit range.
    EXPECT_EQ(C_ClpArith::DoubleTo16(65536.0 * 3.5), 3);
    EXPECT_EQ(C_ClpArith::DoubleTo16(-1.0), -1);
    EXPECT_EQ(C_ClpArith::DoubleTo16(1e12), 32767);
    EXPECT_EQ(C_ClpArith::DoubleTo16(-1e12), -32768);
    C_ClpArith ops;
    // DoubleTo32 truncates toward zero. Out-of-range inputs set analysisOverflow and leave
    // overflow alone.
    EXPECT_EQ(ops.DoubleTo32(2.9), 2);
    EXPECT_EQ(ops.DoubleTo32(-2.9), -2);
    EXPECT_FALSE(ops.analysisOverflow);
    EXPECT_EQ(ops.DoubleTo32(3e9), kMax32);
    EXPECT_TRUE(ops.analysisOverflow);
    // The flag is cleared here so the next check shows the negative input sets it on its own.
    ops.analysisOverflow = false;
    EXPECT_EQ(ops.DoubleTo32(-3e9), INT32_MIN);
    EXPECT_TRUE(ops.analysisOverflow);
    EXPECT_FALSE(ops.overflow);
}

// The batched exact sums (wide-vector loops) against term-by-term 64-bit sums, over lengths that
// cover the vector tails and signals at the 16-bit extremes, where a 32-bit partial sum would wrap.
TEST(ClpArith, BatchedSumsEqualTermByTermSums) {
    struct Signal {
        const char* what;
        // at(i, which) gives sample i of p when which is 0 and of q when which is 1.
        int16_t (*at)(int i, int which);
    };
    const Signal signals[] = {
        {"all -32768", [](int, int) -> int16_t { return -32768; }},
        {"-32768 against 32767", [](int, int which) -> int16_t { return which ? 32767 : -32768; }},
        {"alternating extremes", [](int i, int which) -> int16_t { return (i + which) % 2 ? 32767 : -32768; }},
        {"pseudo-random",
         [](int i, int which) -> int16_t {
             // A xorshift generator, seeded differently per index and per array, so p and q
             // differ. The low 16 bits may come out negative.
             uint32_t s = static_cast<uint32_t>(i * 7919 + which * 104729 + 1);
             s ^= s << 13, s ^= s >> 17, s ^= s << 5;
             return static_cast<int16_t>(s & 0xFFFF);
         }},
    };
    // 334 covers the longest length and the correlation's reads up to p[63 + 18].
    constexpr int kLong = 334;
    for (const Signal& signal : signals) {
        int16_t p[kLong], q[kLong];
        for (int i = 0; i < kLong; ++i) p[i] = signal.at(i, 0), q[i] = signal.at(i, 1);
        // 31, 32 and 33 probe the boundary of a 32-wide batch, and 1 and 7 lengths shorter than
        // one batch.
        for (int n : {1, 7, 31, 32, 33, 64, 192, kLong}) {
            const std::string what = std::string(signal.what) + ", n " + std::to_string(n);
            int64_t forward = 0, backward = 0;
            for (int i = 0; i < n; ++i) {
                forward += int64_t{p[i]} * q[i];
                backward += int64_t{p[i]} * q[n - 1 - i];
            }
            EXPECT_EQ(ExactDot(p, 1, q, 1, n), forward) << what;
            // A stride of -1 starting at q's last element pairs p[i] with q[n - 1 - i], which is
            // the backward sum.
            EXPECT_EQ(ExactDot(p, 1, q + n - 1, -1, n), backward) << what;
            EXPECT_EQ(ExactDot(q + n - 1, -1, p, 1, n), backward) << what;
            EXPECT_EQ(ExactDot(p, 1, q, 1, n), ExactDotLong(p, q, n)) << what;

            // The saturating dot product saturates the exact sum once.
            C_ClpArith ops;
            const int64_t doubled = 2 * forward;
            // The reference saturates the doubled 64-bit sum once. Anything above kMax32 maps to
            // kMax32.
            const int32_t want = doubled > kMax32      ? kMax32
                                 : doubled < INT32_MIN ? INT32_MIN
                                                       : static_cast<int32_t>(doubled);
            EXPECT_EQ(ops.Dot(p, 1, q, 1, n), want) << what;
            // The flag must be set exactly when saturation changed the value.
            EXPECT_EQ(ops.overflow, doubled != want) << what;
        }

        constexpr int kCount = 64, kTaps = 19;
        int64_t convolved[kCount], correlated[kCount];
        // Output n is the causal sum of p[n - i] x q[i] for i = 0..n.
        ExactConvolve(p, q, convolved, kCount);
        // Output n is the sum of p[n + k] x q[k] over the 19 taps, so it reads p ahead of n.
        ExactCorrelate(p, q, kTaps, correlated, kCount);
        for (int n = 0; n < kCount; ++n) {
            int64_t c = 0, r = 0;
            for (int i = 0; i <= n; ++i) c += int64_t{p[n - i]} * q[i];
            for (int k = 0; k < kTaps; ++k) r += int64_t{p[n + k]} * q[k];
            EXPECT_EQ(convolved[n], c) << signal.what << ", convolution at " << n;
            EXPECT_EQ(correlated[n], r) << signal.what << ", correlation at " << n;
        }
    }
}

}  // namespace
