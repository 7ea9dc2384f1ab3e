// Saturating conversion to a 16-bit sample, shared by every codec, filter and gain stage, and
// to a 12-bit chip sample.
//
//   int16_t s = Saturate16(prediction + delta);   // 40000 -> 32767, -40000 -> -32768
//   int16_t t = Saturate16(gain * x);              // a float is cut toward zero first
#pragma once

#include <cstdint>
#include <type_traits>

// The 16-bit sample nearest to v: values beyond -32768..32767 stick at the ends, a fraction is
// cut toward zero, and a NaN (which no range holds) gives 0.
template <class T>
constexpr int16_t Saturate16(T v) {
    static_assert(std::is_arithmetic_v<T>);
    if constexpr (std::is_floating_point_v<T>) {
        if (v != v) return 0;
    }
    if (v >= static_cast<T>(32767)) return 32767;
    if (v <= static_cast<T>(-32768)) return -32768;
    return static_cast<int16_t>(v);
}

// 12-bit chip samples: unsigned, 0 .. kFullScale, silence at kMidpoint.
namespace sample12 {
constexpr int kMidpoint = 2048;
constexpr int kFullScale = 4095;

// The 16-times domain the coders' kernels and the voice filters work in: a 12-bit sample w is
// (w - kMidpoint) * 16 there, which spans a 16-bit sample's range (0 -> -32768, 4095 -> 32752).
constexpr int kDomainScale = 16;
constexpr int ToDomain(int w) { return (w - kMidpoint) * kDomainScale; }
// Back to 12 bits, cut toward zero as the coders divide (-17 -> 2047); not held to 0..4095.
constexpr int FromDomain(int v) { return v / kDomainScale + kMidpoint; }
// Back to 12 bits, rounded down as the filters shift (-17 -> 2046); not held to 0..4095.
constexpr int FromDomainDown(int v) {
    static_assert(kDomainScale == 1 << 4);
    return (v >> 4) + kMidpoint;
}
}  // namespace sample12

// The 12-bit sample nearest to v: values beyond 0..4095 stick at the ends.
//
//   uint16_t w = static_cast<uint16_t>(Saturate12(sample12::FromDomain(v)));
constexpr int Saturate12(int v) { return v < 0 ? 0 : (v > sample12::kFullScale ? sample12::kFullScale : v); }
