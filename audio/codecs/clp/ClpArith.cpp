/*
 * Carries out the out-of-line pieces of the CLP fixed-point arithmetic: strided index searches,
 * exact 64-bit convolution, correlation and dot products, the bit-by-bit division and the
 * double-to-fixed conversions. The three exact loops are built once for an x86-64-v3 target and
 * once by default, the better picked at load time.
 */
#include "audio/codecs/clp/ClpArith.h"

#include <algorithm>
#include <cmath>
#include <cstdio>

namespace clp {

int MaxIndex(const int16_t* values, int n, int stride) {
    int best = 0;
    // Strict comparison keeps the first of equal values; n of 1 or less gives 0.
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

// Taps outer, outputs inner: the inner loop runs over consecutive samples for wide vectors. Every
// product fits 32 bits and the sums are exact, so the order does not change a result.
__attribute__((target_clones("arch=x86-64-v3", "default"))) void ExactConvolve(const int16_t* x, const int16_t* h,
                                                                               int64_t* y, int count) {
    for (int n = 0; n < count; ++n) y[n] = 0;
    for (int i = 0; i < count; ++i) {
        const int32_t tap = h[i];
        // from[n] is x[n - i], and n starts at i, so nothing before x is read.
        const int16_t* from = x - i;
        for (int n = i; n < count; ++n) y[n] += int32_t{from[n]} * tap;
    }
}

__attribute__((target_clones("arch=x86-64-v3", "default"))) void ExactCorrelate(const int16_t* x, const int16_t* c,
                                                                                int taps, int64_t* y, int count) {
    for (int n = 0; n < count; ++n) y[n] = 0;
    for (int k = 0; k < taps; ++k) {
        const int32_t tap = c[k];
        // Reads x[0] ... x[count + taps - 2].
        const int16_t* from = x + k;
        for (int n = 0; n < count; ++n) y[n] += int32_t{from[n]} * tap;
    }
}

__attribute__((target_clones("arch=x86-64-v3", "default"))) int64_t ExactDotLong(const int16_t* p, const int16_t* q,
                                                                                 int n) {
    int64_t sum = 0;
    for (int i = 0; i < n; ++i) sum += int32_t{p[i]} * q[i];
    return sum;
}

}  // namespace clp

void C_ClpArith::ReportShift(int n) { std::fprintf(stderr, "Shift Overflow %d\n", n); }

int16_t C_ClpArith::Divide(int32_t a, int16_t b) {
    if (a < 0) {
        std::fputs("rDiv : Negative Argument\n", stderr);
        return 0;
    }
    if (b == 0) {
        std::fputs("rDiv : Zero Denominator\n", stderr);
        return 0x7FFF;
    }
    // Each step halves; q ends as 16384 plus or minus each of 8192 ... 1, so it is always odd, 1
    // ... 32767, within one of half / b.
    int32_t q = 16384, step = 16384;
    const int64_t half = a >> 1;
    for (int i = 0; i < 14; ++i) {
        step >>= 1;
        if (half < int64_t{b} * q) q -= step;
        else q += step;
    }
    return static_cast<int16_t>(q);
}

int16_t C_ClpArith::DoubleTo16(double v) {
    const double f = std::floor(v / 65536.0);
    // Written as a negated test so a NaN also gives INT16_MAX.
    if (!(f < 32767.0)) return INT16_MAX;
    if (f < -32768.0) return INT16_MIN;
    return static_cast<int16_t>(f);
}

int32_t C_ClpArith::DoubleTo32(double v) {
    if (std::isnan(v)) return Hold(INT64_MAX, analysisOverflow);
    // Anything past 2^40 is held anyway; the bound keeps the conversion defined.
    return Hold(static_cast<int64_t>(std::clamp(std::trunc(v), -0x1p40, 0x1p40)), analysisOverflow);
}
