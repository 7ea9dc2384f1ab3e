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

// Exact sum, saturated to 16 bits.
int16_t Add16(int16_t a, int16_t b);
int16_t Sub16(int16_t a, int16_t b);
// (2ab) >> 16 without rounding or saturation (-32768 x -32768 wraps to -32768).
int16_t MultTrunc(int16_t a, int16_t b);
// (ab + 0x4000) >> 15, saturated to 16 bits.
int16_t MultRound(int16_t a, int16_t b);
// -32768 gives 32767.
int16_t Neg16(int16_t a);
int16_t Abs16(int16_t a);
// 0x80000000 gives 0x7FFFFFFF.
int32_t Abs32(int32_t a);
// Doublings until bit 15 is set: 16 for 0, 0 for a negative value, 1 for 0x4000.
int16_t Norm16(int16_t a);
// High half of a 32-bit value.
inline int16_t High(int32_t a) { return static_cast<int16_t>(a >> 16); }
// High half of a + 0x8000 (saturating).
int16_t Round16(int32_t a);
// Index of the first largest (smallest) of n values read with a stride.
int MaxIndex(const int16_t* values, int n, int stride = 1);
int MinIndex(const int16_t* values, int n, int stride = 1);

}  // namespace clp

// The operations that report saturation, with the flags they raise.
class C_ClpArith {
public:
    // Set when a 32-bit result (or a 16-bit left shift) saturates; the analysis reads and clears it.
    bool overflow = false;
    // Set when a double-precision analysis value does not fit 32 bits.
    bool analysisOverflow = false;

    // 2ab; the single case ab = 0x40000000 gives 0x7FFFFFFE.
    int32_t Product32(int16_t a, int16_t b);
    // Sums saturating by the operands' signs.
    int32_t Add32(int32_t a, int32_t b);
    int32_t Sub32(int32_t a, int32_t b);
    // n > 0: left shift saturating by the sign of a; n <= 0: arithmetic right shift by -n with bit
    // 0 cleared. A count above 15 or below -16 is reported and the shift still done.
    int32_t Shl32(int32_t a, int n);
    // n > 0: left shift saturating to 32767 / -32768; n <= 0: arithmetic right shift.
    int16_t Shl16(int16_t a, int n);
    // a / (2b) in 14 halving steps, 1 ... 32767 (the Q15 ratio of a's high half to b). A negative
    // a gives 0 and b = 0 gives 0x7FFF, each with a report.
    static int16_t Divide(int32_t a, int16_t b);
    // (init >> 1 + sum of p[i*ps] * q[i*qs]) * 2^(shift + 1), truncated and saturated once.
    int32_t Dot(const int16_t* p, int ps, const int16_t* q, int qs, int n, int32_t init = 0, int shift = 0);
    // As Dot, subtracting the products.
    int32_t DotSub(const int16_t* p, int ps, const int16_t* q, int qs, int n, int32_t init = 0, int shift = 0);
    // The 32-by-16 dot product: per term y * hi(x) + ((x & 0xFFFE) * y >> 16), the sum doubled
    // and saturated once.
    int32_t Dot32x16(const int32_t* x, const int16_t* y, int n);

    // Double-precision analysis values: floor(v / 65536) saturated to 16 bits, and v truncated
    // toward zero and saturated to 32 bits (raising analysisOverflow).
    static int16_t DoubleTo16(double v);
    int32_t DoubleTo32(double v);

    // The limits of a saturated 32-bit result.
    static constexpr int32_t kMax32 = 0x7FFFFFFE;
    static constexpr int32_t kMin32 = INT32_MIN;

private:
    int32_t Saturate(int64_t v);
    int32_t SaturateOutside(int64_t v);
};
