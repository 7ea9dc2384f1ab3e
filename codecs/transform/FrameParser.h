// The decoder's reading of one frame, shared by both builds: the envelope from the region trees,
// the decoder's scale, the categorization with the 4-bit control, the coefficients from the
// category trees with their sign bits, the noise fill of categories 5 to 7, and the frame checks.
// Every read is bounded by the frame's budget, whatever the bits say.
#pragma once

#include "FrameGeometry.h"

#include <array>
#include <cstdint>

namespace transform {

// The four 16-bit seeds of the noise generator; all 1 in a fresh decoder.
struct S_NoiseSeeds {
    std::array<int16_t, 4> s{1, 1, 1, 1};
    // The next random word.
    int16_t Next();
};

enum class FillCheck {
    kIgnore,  // ours: the bits after the last coded bit are not examined
    kAllOnes  // the standard's: any 0 among them is a frame error
};

struct S_ParsedFrame {
    bool error = false;                         // the frame failed a check
    bool outOfBits = false;                     // the coefficient codes ran past the budget
    std::array<int, kMaxRegions> powerIndex{};  // as read (valid when !error or outOfBits)
    int control = 0;
    std::array<int, kMaxRegions> categories{};          // after any out-of-bits change to 7
    int scaleShift = 0;                                 // the decoder's scale, -1..9
    std::array<int16_t, kMaxFrameSize> coefficients{};  // frameSize values; the uncoded rest 0
};

// Reads one frame of `bits` bits (words hold bits / 16 values, first bit in the most significant
// bit of word 0). The seeds advance by the noise the frame drew.
S_ParsedFrame ParseFrame(const S_FrameGeometry& geometry, const uint16_t* words, int bits, FillCheck fill,
                         S_NoiseSeeds& seeds);

}  // namespace transform
