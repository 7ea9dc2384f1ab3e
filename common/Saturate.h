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
}  // namespace sample12

// The 12-bit sample nearest to v: values beyond 0..4095 stick at the ends.
//
//   uint16_t w = static_cast<uint16_t>(Saturate12(v / 16 + sample12::kMidpoint));
constexpr int Saturate12(int v) { return v < 0 ? 0 : (v > sample12::kFullScale ? sample12::kFullScale : v); }
