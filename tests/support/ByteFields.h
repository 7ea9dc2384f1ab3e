// Little-endian fields of a byte vector, for tests that build or read a file's bytes by hand.
//
//   std::vector<uint8_t> b;
//   testing_support::Append16(b, 192);                  // C0 00
//   EXPECT_EQ(testing_support::U16At(b, 0), 192);
#pragma once

#include <cstddef>
#include <cstdint>
#include <vector>

#include "common/LeBytes.h"

namespace testing_support {

inline void Append16(std::vector<uint8_t>& b, uint16_t w) {
    b.push_back(static_cast<uint8_t>(w));
    b.push_back(static_cast<uint8_t>(w >> 8));
}

inline uint16_t U16At(const std::vector<uint8_t>& b, size_t at) { return le::Get16(b.data() + at); }
inline uint32_t U32At(const std::vector<uint8_t>& b, size_t at) { return le::Get32(b.data() + at); }

}  // namespace testing_support
