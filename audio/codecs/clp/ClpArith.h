// The fixed-point arithmetic of the CLP speech coder. Every signal step of the coder goes through
// these operations so that an encoder and a chip decoder agree to the bit:
//
//   - 16-bit results saturate to -32768 ... 32767; 32-bit results saturate to 0x80000000 ...
//     0x7FFFFFFE (one below the largest value) and raise the overflow flag;
//   - products are fractional: Product32(a, b) is 2ab, MultRound(a, b) is (ab + 0x4000) >> 15;
//   - Shl32 with a count of 0 or less shifts right and clears bit 0 of the result.
//
// The operations that can saturate are members, since the analysis reads and clears the flag they
// raise; the rest are free functions. Reports about bad arguments go to standard error.
//
//   C_ClpArith ops;
//   int32_t e = ops.Product32(0x4000, 0x4000);   // 0x7FFFFFFE, ops.overflow is now set
#pragma once

#include <cstdint>

namespace clp {

namespace detail {
// Branch-free, so that loops over samples can use wide vectors.
inline int16_t Sat16(int32_t v) {
    v = v > INT16_MAX ? INT16_MAX : v;
    return static_cast<int16_t>(v < INT16_MIN ? INT16_MIN : v);
}
}  // namespace detail

// Exact sum, saturated to 16 bits.
inline int16_t Add16(int16_t a, int16_t b) { return detail::Sat16(int32_t{a} + b); }
inline int16_t Sub16(int16_t a, int16_t b) { return detail::Sat16(int32_t{a} - b); }
// (2ab) >> 16 without rounding or saturation (-32768 x -32768 wraps to -32768).
// (ab fits 32 bits, and (2ab) >> 16 equals ab >> 15.)
inline int16_t MultTrunc(int16_t a, int16_t b) {
    return static_cast<int16_t>(static_cast<uint16_t>((int32_t{a} * b) >> 15));
}
// (ab + 0x4000) >> 15, saturated to 16 bits.
inline int16_t MultRound(int16_t a, int16_t b) { return detail::Sat16((int32_t{a} * b + 0x4000) >> 15); }
// -32768 gives 32767.
inline int16_t Neg16(int16_t a) { return a == INT16_MIN ? INT16_MAX : static_cast<int16_t>(-a); }
inline int16_t Abs16(int16_t a) { return a < 0 ? Neg16(a) : a; }
// 0x80000000 gives 0x7FFFFFFF.
inline int32_t Abs32(int32_t a) {
    if (a == INT32_MIN) return INT32_MAX;
    return a < 0 ? -a : a;
}
// Doublings until bit 15 is set: 16 for 0, 0 for a negative value, 1 for 0x4000.
inline int16_t Norm16(int16_t a) {
    if (a == 0) return 16;
    if (a < 0) return 0;
    return static_cast<int16_t>(__builtin_clz(static_cast<unsigned>(a)) - 16);
}
// High half of a 32-bit value.
inline int16_t High(int32_t a) { return static_cast<int16_t>(a >> 16); }
// High half of a + 0x8000 (saturating).
inline int16_t Round16(int32_t a) {
    const int64_t v = int64_t{a} + 0x8000;
    return static_cast<int16_t>((v > 0x7FFFFFFE ? 0x7FFFFFFE : v) >> 16);
}
// Index of the first largest (smallest) of n values read with a stride.
int MaxIndex(const int16_t* values, int n, int stride = 1);
int MinIndex(const int16_t* values, int n, int stride = 1);

// The exact sum of p[i] * q[i] over n terms, for long runs.
int64_t ExactDotLong(const int16_t* p, const int16_t* q, int n);

// The exact sum of p[i*ps] * q[i*qs] over n terms (at most 2^33 terms fit without overflow).
inline int64_t ExactDot(const int16_t* p, int ps, const int16_t* q, int qs, int n) {
    int64_t sum = 0;
    // Each product fits 32 bits (the largest is 2^30); the common strides get their own loops.
    if (ps == 1 && qs == 1) {
        if (n >= 32) return ExactDotLong(p, q, n);
        for (int i = 0; i < n; ++i) sum += int32_t{p[i]} * q[i];
    } else if (ps == 1 && qs == -1) {
        for (int i = 0; i < n; ++i) sum += int32_t{p[i]} * q[-i];
    } else if (ps == -1 && qs == 1) {
        for (int i = 0; i < n; ++i) sum += int32_t{p[-i]} * q[i];
    } else {
        for (int i = 0; i < n; ++i) sum += int32_t{p[i * ps]} * q[i * qs];
    }
    return sum;
}

// y[n] = the exact sum of x[n - i] * h[i] for i = 0 ... n, for n below count (nothing before x is
// read).
void ExactConvolve(const int16_t* x, const int16_t* h, int64_t* y, int count);

// y[n] = the exact sum of x[n + k] * c[k] for k below taps, for n below count.
void ExactCorrelate(const int16_t* x, const int16_t* c, int taps, int64_t* y, int count);

// sum * 2^up (up >= 0), truncated toward zero for a negative up.
inline int64_t ScaleSum(int64_t sum, int up) {
    if (up >= 0) {
        if (up > 62) up = 62;
        // Anything past 2^62 saturates anyway; keep the product inside 64 bits.
        if (sum > (INT64_MAX >> up)) return INT64_MAX;
        if (sum < (INT64_MIN >> up)) return INT64_MIN;
        return sum * (int64_t{1} << up);
    }
    const int down = -up > 62 ? 62 : -up;
    return sum / (int64_t{1} << down);  // toward zero
}

}  // namespace clp

// The operations that report saturation, with the flags they raise.
class C_ClpArith {
public:
    // Set when a 32-bit result (or a 16-bit left shift) saturates; the analysis reads and clears it.
    bool overflow = false;
    // Set when a double-precision analysis value does not fit 32 bits.
    bool analysisOverflow = false;

    // 2ab; the single case ab = 0x40000000 gives 0x7FFFFFFE.
    int32_t Product32(int16_t a, int16_t b) {
        const int32_t p = int32_t{a} * b;
        if (p == 0x40000000) {
            overflow = true;
            return kMax32;
        }
        return p * 2;
    }
    // Sums saturating by the operands' signs: only a sum leaving the 32-bit range saturates
    // (0x7FFFFFFF itself stands).
    int32_t Add32(int32_t a, int32_t b) { return SaturateOutside(int64_t{a} + b); }
    int32_t Sub32(int32_t a, int32_t b) { return SaturateOutside(int64_t{a} - b); }
    // n > 0: left shift saturating by the sign of a; n <= 0: arithmetic right shift by -n with bit
    // 0 cleared. A count above 15 or below -16 is reported and the shift still done.
    int32_t Shl32(int32_t a, int n) {
        if (n > 15 || n < -16) ReportShift(n);
        if (n <= 0) {
            const int right = -n > 31 ? 31 : -n;
            return (a >> right) & ~int32_t{1};
        }
        if (a == 0) return 0;
        if (n >= 32) return Saturate(a < 0 ? int64_t{kMin32} - 1 : int64_t{kMax32} + 1);
        const auto shifted = static_cast<int32_t>(static_cast<uint32_t>(a) << n);
        if ((shifted >> n) != a) return Saturate(a < 0 ? int64_t{kMin32} - 1 : int64_t{kMax32} + 1);
        return shifted;
    }
    // n > 0: left shift saturating to 32767 / -32768; n <= 0: arithmetic right shift.
    int16_t Shl16(int16_t a, int n) {
        if (n <= 0) return static_cast<int16_t>(a >> (-n > 15 ? 15 : -n));
        if (a == 0) return 0;
        const int32_t shifted = n >= 16 ? (a < 0 ? INT32_MIN : INT32_MAX) : int32_t{a} * (1 << n);
        if (shifted > INT16_MAX || shifted < INT16_MIN) {
            overflow = true;
            return a < 0 ? INT16_MIN : INT16_MAX;
        }
        return static_cast<int16_t>(shifted);
    }
    // a / (2b) in 14 halving steps, 1 ... 32767 (the Q15 ratio of a's high half to b). A negative
    // a gives 0 and b = 0 gives 0x7FFF, each with a report.
    static int16_t Divide(int32_t a, int16_t b);
    // (init >> 1 + sum of p[i*ps] * q[i*qs]) * 2^(shift + 1), truncated and saturated once.
    int32_t Dot(const int16_t* p, int ps, const int16_t* q, int qs, int n, int32_t init = 0, int shift = 0) {
        return Saturate(clp::ScaleSum((init >> 1) + clp::ExactDot(p, ps, q, qs, n), shift + 1));
    }
    // As Dot, subtracting the products.
    int32_t DotSub(const int16_t* p, int ps, const int16_t* q, int qs, int n, int32_t init = 0, int shift = 0) {
        return Saturate(clp::ScaleSum((init >> 1) - clp::ExactDot(p, ps, q, qs, n), shift + 1));
    }
    // The 32-by-16 dot product: per term y * hi(x) + ((x & 0xFFFE) * y >> 16), the sum doubled
    // and saturated once.
    int32_t Dot32x16(const int32_t* x, const int16_t* y, int n) {
        int64_t sum = 0;
        for (int i = 0; i < n; ++i) sum += ((int64_t{x[i] & 0xFFFE} * y[i]) >> 16) + int64_t{y[i]} * (x[i] >> 16);
        return Saturate(sum * 2);
    }

    // Double-precision analysis values: floor(v / 65536) saturated to 16 bits, and v truncated
    // toward zero and saturated to 32 bits (raising analysisOverflow).
    static int16_t DoubleTo16(double v);
    int32_t DoubleTo32(double v);
    // An exact 64-bit analysis value held to 32 bits as DoubleTo32 holds it (raising
    // analysisOverflow), without the trip through a double.
    int32_t HoldAnalysis(int64_t v) { return Hold(v, analysisOverflow); }

    // The limits of a saturated 32-bit result.
    static constexpr int32_t kMax32 = 0x7FFFFFFE;
    static constexpr int32_t kMin32 = INT32_MIN;

protected:
    // v held to the 32-bit limits, raising overflow when it is outside them.
    int32_t Saturate(int64_t v) { return Hold(v, overflow); }

private:
    // v held to the 32-bit limits, raising the flag when it is outside them.
    static int32_t Hold(int64_t v, bool& flag) {
        if (v > kMax32) {
            flag = true;
            return kMax32;
        }
        if (v < kMin32) {
            flag = true;
            return kMin32;
        }
        return static_cast<int32_t>(v);
    }
    int32_t SaturateOutside(int64_t v) {
        return v > INT32_MAX || v < INT32_MIN ? Saturate(v) : static_cast<int32_t>(v);
    }
    // Reports a shift count out of range on standard error.
    [[gnu::cold]] static void ReportShift(int n);
};
