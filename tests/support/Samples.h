// Test sounds made in code, shared by the test files that need the same kind.
//
//   std::vector<uint16_t> s = testing_support::Tone12(4000, 900, 0.3);  // 2048 +- 900
#pragma once

#include <cmath>
#include <cstdint>
#include <vector>

namespace testing_support {

// A 12-bit tone around the midpoint: sample i is 2048 + round(amplitude x sin(i x step)).
inline std::vector<uint16_t> Tone12(uint32_t count, double amplitude, double step) {
    std::vector<uint16_t> s(count);
    for (uint32_t i = 0; i < count; ++i)
        s[i] = static_cast<uint16_t>(2048 + std::lround(amplitude * std::sin(i * step)));
    return s;
}

}  // namespace testing_support
