/*
 * Implements the coder's fixed-point operations. The free functions in namespace clp clamp
 * silently. The C_ClpArith members send out-of-range 32-bit values through Saturate, which clamps
 * to kMin32 ... kMax32 and sets overflow. Each operation forms its exact result in 32 or 64 bits
 * before narrowing, so it can be compared against the limits first. Nothing here clears overflow
 * or analysisOverflow, so a caller resets a flag before any step it wants to check.
 */
#include "audio/ClpArith.h"

#include <cmath>
#include <cstdio>

namespace clp {

namespace {
int16_t Sat16(int32_t v) {
    if (v > INT16_MAX) return INT16_MAX;
    if (v < INT16_MIN) return INT16_MIN;
    return static_cast<int16_t>(v);
}
}  // namespace

int16_t Add16(int16_t a, int16_t b) { return Sat16(int32_t{a} + b); }
int16_t Sub16(int16_t a, int16_t b) { return Sat16(int32_t{a} - b); }

int16_t MultTrunc(int16_t a, int16_t b) {
    // The int64 product cannot overflow. Casting through uint16_t keeps the low 16 bits of the
    // shifted value, which is where -32768 x -32768 (2^31 >> 16 = 32768) wraps.
    return static_cast<int16_t>(static_cast<uint16_t>((2 * int64_t{a} * b) >> 16));
}

// Only -32768 x -32768 leaves the range: (2^30 + 0x4000) >> 15 = 32768, clamped to 32767.
int16_t MultRound(int16_t a, int16_t b) { return Sat16(static_cast<int32_t>((int64_t{a} * b + 0x4000) >> 15)); }

int16_t Neg16(int16_t a) { return a == INT16_MIN ? INT16_MAX : static_cast<int16_t>(-a); }
int16_t Abs16(int16_t a) { return a < 0 ? Neg16(a) : a; }
int32_t Abs32(int32_t a) {
    if (a == INT32_MIN) return INT32_MAX;
    return a < 0 ? -a : a;
}

int16_t Norm16(int16_t a) {
    if (a == 0) return 16;
    if (a < 0) return 0;
    int16_t n = 0;
    // Counted in int so the last doubling past 0x4000 stays representable; 1 takes 15 doublings.
    for (int v = a; v < 0x8000; v <<= 1) ++n;
    return n;
}

int16_t Round16(int32_t a) {
    const int64_t v = int64_t{a} + 0x8000;
    // The cap stops values from 0x7FFF8000 up carrying into bit 31: 0x7FFF8000 + 0x8000 is capped
    // to 0x7FFFFFFE, giving 0x7FFF.
    return static_cast<int16_t>((v > C_ClpArith::kMax32 ? C_ClpArith::kMax32 : v) >> 16);
}

int MaxIndex(const int16_t* values, int n, int stride) {
    // The strict comparison keeps the earliest index on ties; n of 0 or less returns 0 without
    // reading values.
    int best = 0;
    for (int i = 1; i < n; ++i)
        if (values[i * stride] > values[best * stride]) best = i;
    return best;
}

int MinIndex(const int16_t* values, int n, int stride) {
    int best = 0;
    for (int i = 1; i < n; ++i)
        if (values[i * stride] < values[best * stride]) best = i;
    return best;
}

}  // namespace clp

// 0x7FFFFFFF also clamps here, to 0x7FFFFFFE, with the flag raised.
int32_t C_ClpArith::Saturate(int64_t v) {
    if (v > kMax32) {
        overflow = true;
        return kMax32;
    }
    if (v < kMin32) {
        overflow = true;
        return kMin32;
    }
    return static_cast<int32_t>(v);
}

int32_t C_ClpArith::Product32(int16_t a, int16_t b) {
    const int32_t p = int32_t{a} * b;
    // Only -32768 x -32768 gives 0x40000000, whose double would be 2^31; every other product
    // doubles within range.
    if (p == 0x40000000) {
        overflow = true;
        return kMax32;
    }
    return p * 2;
}

// A sum saturates only when it leaves the 32-bit range (operands of one sign, a result of the
// other); 0x7FFFFFFF itself stands.
int32_t C_ClpArith::Add32(int32_t a, int32_t b) { return SaturateOutside(int64_t{a} + b); }
int32_t C_ClpArith::Sub32(int32_t a, int32_t b) { return SaturateOutside(int64_t{a} - b); }

int32_t C_ClpArith::SaturateOutside(int64_t v) {
    // Values inside int32 pass unflagged even above kMax32; only a true overflow reaches Saturate.
    return v > INT32_MAX || v < INT32_MIN ? Saturate(v) : static_cast<int32_t>(v);
}

int32_t C_ClpArith::Shl32(int32_t a, int n) {
    if (n > 15 || n < -16) std::fprintf(stderr, "Shift Overflow %d\n", n);
    if (n <= 0) {
        const int right = -n > 31 ? 31 : -n;
        // Capping at 31 keeps the shift defined; 7 with n = -1 gives 3 & ~1 = 2.
        return (a >> right) & ~int32_t{1};
    }
    if (a == 0) return 0;
    // Shifts of 32 or more are undefined, so nonzero a saturates directly; one past the limit
    // makes Saturate clamp and flag.
    if (n >= 32) return Saturate(a < 0 ? int64_t{kMin32} - 1 : int64_t{kMax32} + 1);
    const auto shifted = static_cast<int32_t>(static_cast<uint32_t>(a) << n);
    // The unsigned cast keeps shifting a negative defined; shifting back exposes lost bits or a
    // sign change.
    if ((shifted >> n) != a) return Saturate(a < 0 ? int64_t{kMin32} - 1 : int64_t{kMax32} + 1);
    return shifted;
}

int16_t C_ClpArith::Shl16(int16_t a, int n) {
    if (n <= 0) return static_cast<int16_t>(a >> (-n > 15 ? 15 : -n));
    if (a == 0) return 0;
    // For n up to 15 the product fits (32767 x 32768 < 2^31); a larger n is forced to an extreme
    // of a's sign so the test below saturates it.
    const int32_t shifted = n >= 16 ? (a < 0 ? INT32_MIN : INT32_MAX) : int32_t{a} * (1 << n);
    if (shifted > INT16_MAX || shifted < INT16_MIN) {
        overflow = true;
        return a < 0 ? INT16_MIN : INT16_MAX;
    }
    return static_cast<int16_t>(shifted);
}

int16_t C_ClpArith::Divide(int32_t a, int16_t b) {
    if (a < 0) {
        std::fputs("rDiv : Negative Argument\n", stderr);
        return 0;
    }
    if (b == 0) {
        std::fputs("rDiv : Zero Denominator\n", stderr);
        return 0x7FFF;
    }
    // Binary search: step halves from 8192 to 1, moving q toward b*q = a/2, so q ends odd and
    // within 1 ... 32767.
    int32_t q = 16384, step = 16384;
    const int64_t half = a >> 1;
    for (int i = 0; i < 14; ++i) {
        step >>= 1;
        if (half < int64_t{b} * q)
            q -= step;
        else
            q += step;
    }
    return static_cast<int16_t>(q);
}

namespace {
// (init >> 1 + sum) * 2^(shift + 1), truncated toward zero.
int64_t ScaleSum(int64_t sum, int shift) {
    if (shift + 1 >= 0) {
        const int up = shift + 1 > 62 ? 62 : shift + 1;
        // Anything past 2^62 saturates anyway; keep the product inside 64 bits.
        if (sum > (INT64_MAX >> up)) return INT64_MAX;
        if (sum < (INT64_MIN >> up)) return INT64_MIN;
        return sum * (int64_t{1} << up);
    }
    // Division truncates toward zero, unlike an arithmetic right shift on negative sums.
    const int down = -(shift + 1) > 62 ? 62 : -(shift + 1);
    return sum / (int64_t{1} << down);  // toward zero
}
}  // namespace

int32_t C_ClpArith::Dot(const int16_t* p, int ps, const int16_t* q, int qs, int n, int32_t init, int shift) {
    // init is halved because the sum is later scaled by 2^(shift + 1): with shift 0, init 0 and p
    // = q = {0x4000}, 0x10000000 becomes 0x20000000.
    int64_t sum = init >> 1;
    for (int i = 0; i < n; ++i) sum += int64_t{p[i * ps]} * q[i * qs];
    return Saturate(ScaleSum(sum, shift));
}

int32_t C_ClpArith::DotSub(const int16_t* p, int ps, const int16_t* q, int qs, int n, int32_t init, int shift) {
    int64_t sum = init >> 1;
    for (int i = 0; i < n; ++i) sum -= int64_t{p[i * ps]} * q[i * qs];
    return Saturate(ScaleSum(sum, shift));
}

int32_t C_ClpArith::Dot32x16(const int32_t* x, const int16_t* y, int n) {
    int64_t sum = 0;
    for (int i = 0; i < n; ++i)
        sum += ((int64_t{x[i] & 0xFFFE} * y[i]) >> 16) + int64_t{y[i]} * (x[i] >> 16);
    return Saturate(sum * 2);
}

int16_t C_ClpArith::DoubleTo16(double v) {
    const double f = std::floor(v / 65536.0);
    // Written negated so NaN also yields INT16_MAX.
    if (!(f < 32767.0)) return INT16_MAX;
    if (f < -32768.0) return INT16_MIN;
    return static_cast<int16_t>(f);
}

int32_t C_ClpArith::DoubleTo32(double v) {
    const double t = std::trunc(v);
    // The negated test sends NaN and anything above kMax32 to kMax32 with the flag raised.
    if (!(t <= kMax32) || std::isnan(v)) {
        analysisOverflow = true;
        return kMax32;
    }
    if (t < kMin32) {
        analysisOverflow = true;
        return kMin32;
    }
    return static_cast<int32_t>(t);
}
