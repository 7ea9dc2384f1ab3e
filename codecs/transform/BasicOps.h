// The fixed-point operators the transform codec is written in: 16- and 32-bit two's complement
// arithmetic that saturates instead of wrapping, with the rounding of the standard's reference.
//
// Every multiply-accumulate saturates after each step (L_mac), so a sum of products depends on its
// order; the codec's loops keep the order of the standard.
#pragma once

#include <cstdint>

namespace transform::ops {

constexpr int32_t kMax32 = INT32_MAX;
constexpr int32_t kMin32 = INT32_MIN;

// Clamps to -32768..32767.
constexpr int16_t sat16(int32_t x) { return static_cast<int16_t>(x > 32767 ? 32767 : (x < -32768 ? -32768 : x)); }
// Clamps to the int32 range.
constexpr int32_t sat32(int64_t x) { return static_cast<int32_t>(x > kMax32 ? kMax32 : (x < kMin32 ? kMin32 : x)); }
constexpr int16_t add(int16_t a, int16_t b) { return sat16(int32_t{a} + b); }
constexpr int16_t sub(int16_t a, int16_t b) { return sat16(int32_t{a} - b); }
// -a, except -32768 gives 32767.
constexpr int16_t negate(int16_t a) { return a == -32768 ? int16_t{32767} : static_cast<int16_t>(-a); }
// |a|, except -32768 gives 32767.
constexpr int16_t abs16(int16_t a) { return a < 0 ? negate(a) : a; }
// 2 a b saturated (only -32768 * -32768 saturates).
constexpr int32_t L_mult(int16_t a, int16_t b) { return sat32(2 * int64_t{a} * b); }
// acc + 2 a b, the product and the sum each saturated.
constexpr int32_t L_mac(int32_t acc, int16_t a, int16_t b) { return sat32(int64_t{acc} + L_mult(a, b)); }
// acc + a b saturated (no doubling).
constexpr int32_t L_mac0(int32_t acc, int16_t a, int16_t b) { return sat32(int64_t{acc} + int32_t{a} * b); }
// The high 16 bits of acc + 0x8000, saturated.
constexpr int16_t rnd(int32_t acc) { return static_cast<int16_t>(sat32(int64_t{acc} + 0x8000) >> 16); }
// (a b) >> 15 with an arithmetic shift, saturated.
constexpr int16_t mult(int16_t a, int16_t b) { return sat16((int32_t{a} * b) >> 15); }
// a << n saturated to 16 bits (n >= 0).
constexpr int16_t shl(int16_t a, int n) { return sat16(static_cast<int32_t>(sat32(int64_t{a} << n))); }
// Arithmetic right shift (toward minus infinity), n >= 0.
constexpr int16_t shr(int16_t a, int n) { return static_cast<int16_t>(a >> (n > 15 ? 15 : n)); }
// acc << n saturated to 32 bits (n >= 0).
constexpr int32_t L_shl(int32_t acc, int n) {
    const int64_t wide = int64_t{acc} * (int64_t{1} << (n > 32 ? 32 : n));
    return sat32(wide);
}
// Left shifts that bring a positive a into 16384..32767 (a negative a: into -32768..-16385); 0 for 0.
constexpr int norm_s(int16_t a) {
    if (a == 0) return 0;
    if (a == -1) return 15;
    int v = a < 0 ? ~a : a;
    int n = 0;
    while (v < 0x4000) {
        v <<= 1;
        ++n;
    }
    return n;
}
// The low 16 bits reinterpreted as a signed value.
constexpr int16_t low16(int32_t x) { return static_cast<int16_t>(static_cast<uint16_t>(static_cast<uint32_t>(x))); }

}  // namespace transform::ops
