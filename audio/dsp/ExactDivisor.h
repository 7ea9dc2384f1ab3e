// C_ExactDivisor: integer division by a divisor fixed for many quotients (an MDPCM frame's step),
// done by a multiplication where that is exact.
#pragma once

#include <cstdint>

// r / d truncated toward zero, as C++ divides, by a multiplication: with M = floor(2^32 / d) + 1,
// floor(n x M / 2^32) is floor(n / d) for every n with n x d below 2^32 (the error n x (M d - 2^32)
// / 2^32 stays below 1, and so below what the remainder leaves to the next multiple of d).
// Larger magnitudes, and divisors beyond 16 bits, divide.
class C_ExactDivisor {
public:
    explicit C_ExactDivisor(int d)
        : m_d(d), m_multiplier(d > 0 && d < 0x10000 ? (uint64_t{1} << 32) / static_cast<uint32_t>(d) + 1 : 0) {}
    int Quotient(int r) const {
        const uint32_t n = r < 0 ? 0u - static_cast<uint32_t>(r) : static_cast<uint32_t>(r);
        if (m_multiplier == 0 || n >= 0x10000) return r / m_d;
        const int q = static_cast<int>((uint64_t{n} * m_multiplier) >> 32);
        return r < 0 ? -q : q;
    }

private:
    int m_d;
    uint64_t m_multiplier;
};
